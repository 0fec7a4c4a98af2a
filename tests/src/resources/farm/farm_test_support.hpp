#pragma once
// The farm's test world: a scene tree started the way the game starts its profile, interface and player
// services, plus the farm service, over a fresh user folder, with the farm clock on a fake clock, the
// farm's draws scripted, a backpack and a planting box of chosen sizes.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_random.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

namespace farm_test {

inline constexpr int64_t T0 = 1'800'000'000; // the device clock at the start of every test

// The device clock and a counter that runs with it; `sleep` moves the device clock alone, as a device
// whose counter stops during sleep would see it.
class FakeFarmClock final : public FarmClockSource {
public:
    int64_t sys = T0;
    int64_t ticks_msec = 5'000'000;
    bool through_sleep = true;
    int64_t system_unix() override { return sys; }
    int64_t monotonic_msec() override { return ticks_msec; }
    bool counts_through_sleep() const override { return through_sleep; }
    void pass(int64_t seconds) {
        sys += seconds;
        ticks_msec += seconds * 1000;
    }
};

// Draws taken from queues; an empty queue gives the low end of the range and 0.99 for reals (no seed
// back, no bait).
class ScriptedRandom final : public FarmRandom {
public:
    std::deque<int64_t> ints;
    std::deque<double> reals;
    int64_t randi_range(int64_t from, int64_t to) override {
        if (ints.empty()) return from;
        const int64_t v = ints.front();
        ints.pop_front();
        return std::clamp(v, std::min(from, to), std::max(from, to));
    }
    double randf() override {
        if (reals.empty()) return 0.99;
        const double v = reals.front();
        reals.pop_front();
        return v;
    }
};

class FakeWorkbench final : public Node, public FarmWorkbenchRates {
public:
    double crop = 1.0, ranch = 1.0, livestock = 1.0;
    FakeWorkbench() { set_name(FarmWorkbenchRates::NODE_NAME); }
    double get_crop_speed_multiplier() const override { return crop; }
    double get_ranch_speed_multiplier() const override { return ranch; }
    double get_livestock_speed_multiplier() const override { return livestock; }
};

class FakeQuests final : public FarmQuestStates {
public:
    bool daughter = false, lady = false;
    Signal<const std::string&> turned_in;
    bool is_quest_completed(const std::string& id) const override {
        return id == FarmManager::DAUGHTER_FARM_ASSIST_QUEST_ID
                   ? daughter
                   : id == FarmManager::LADY_LIVESTOCK_ASSIST_QUEST_ID && lady;
    }
    Signal<const std::string&>& quest_turned_in_signal() override { return turned_in; }
};

class FakeLevel final : public Node, public FarmPlayerLevel {
public:
    int64_t level = 1;
    FakeLevel() { set_name(FarmPlayerLevel::NODE_NAME); }
    int64_t get_level() const override { return level; }
};

inline std::shared_ptr<ItemData> item(const std::string& path) { return ItemTemplates::load_item(path, "farm_test"); }
inline const char* WHEAT = "res://resources/items/ingredients/小麦";
inline const char* EGG = "res://resources/items/ingredients/鸡蛋";
inline const char* WHEAT_SEED = "res://resources/items/farm/小麦种子";
inline const char* POTATO_SEED = "res://resources/items/farm/土豆种子";
inline const char* POTATO = "res://resources/items/ingredients/土豆";
inline const char* BEEF = "res://resources/items/ingredients/牛肉";
inline const char* PORK = "res://resources/items/ingredients/猪肉";
inline const char* COAL = "res://resources/items/coal";

inline std::shared_ptr<InventoryData> make_inventory(int64_t slots) {
    auto inv = std::make_shared<InventoryData>();
    inv->resize_slot_count(slots);
    return inv;
}

// Puts a stack into slot `index`.
inline SlotRef put(const std::shared_ptr<InventoryData>& inv, int64_t index, const char* path, int64_t qty,
                   bool locked = false) {
    auto slot = std::make_shared<SlotData>(item(path), qty);
    slot->is_locked = locked;
    inv->slot_datas[size_t(index)] = slot;
    return slot;
}

inline int64_t count(const std::shared_ptr<InventoryData>& inv, const char* path) {
    return ForgeInventoryUtil::count_item(inv, item(path).get());
}

class FarmWorld : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    FakeFarmClock clock;
    ScriptedRandom rng;
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryData> box;

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        FarmTrustedTime::set_source(&clock);
        start();
    }
    void TearDown() override {
        tree.reset();
        user.reset();
    }

    // A new tree over the same user folder: the game started again.
    void start(int64_t backpack_slots = 10, int64_t box_slots = 0) {
        tree.reset();
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        PlayerServicesOptions options;
        options.add_container_service = false;
        register_player_services(root, options);
        add_autoload<FarmManager>(root);
        farm()->set_random(&rng);
        tree->step(2);
        backpack = make_inventory(backpack_slots);
        box = box_slots > 0 ? make_inventory(box_slots) : nullptr;
        if (box) manager()->register_planting_box_inventory(box);
    }
    // Writes the profile to disk as closing the window does.
    void quit() { store()->notify_window_close_requested(); }

    FarmManager* farm() const { return autoload<FarmManager>(); }
    PlayerManager* manager() const { return autoload<PlayerManager>(); }
    ProfileStorageManager* store() const { return autoload<ProfileStorageManager>(); }
    Json saved_farm() const { return store()->get_profile()["farm_data"]; }
};

} // namespace farm_test
