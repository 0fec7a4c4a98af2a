#pragma once
// A temporary packaged-data folder with small item templates, and fakes of the services the item
// code asks of the player manager, the placed objects, achievements and the feedback layer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"

namespace item_test {

// The paths carry no extension, because write() appends it when it creates the file behind each of
// them.
inline constexpr const char* IRON = "res://resources/items/iron";
inline constexpr const char* COAL = "res://resources/items/coal";
inline constexpr const char* COIN = "res://resources/items/coin";
inline constexpr const char* GEM = "res://resources/items/gem";
inline constexpr const char* FISH = "res://resources/items/fish";
inline constexpr const char* EGG = "res://resources/items/egg";
inline constexpr const char* POTION_A = "res://resources/items/consumables/potion_a";
inline constexpr const char* POTION_B = "res://resources/items/consumables/potion_b";
inline constexpr const char* VIGOUR = "res://resources/items/consumables/vigour";
inline constexpr const char* SCROLL = "res://resources/items/consumables/scroll";
inline constexpr const char* MIGHT = "res://resources/items/consumables/might";
inline constexpr const char* DALI = "res://resources/items/food/大力丸";
inline constexpr const char* CHEST = "res://resources/items/placeables/chest";
inline constexpr const char* SWORD = "res://resources/tools/sword";
inline constexpr const char* HAND = "res://resources/tools/hand";
inline constexpr const char* HELMET = "res://resources/equip/helmet";
inline constexpr const char* ARMOR = "res://resources/equip/armor";
inline constexpr const char* SHOES = "res://resources/equip/shoes";
inline constexpr const char* NECKLACE = "res://resources/equip/necklace";
inline constexpr const char* NOT_ITEM = "res://resources/items/table";

// Recorded calls have no further effect: use_slot_data, for instance, notes the slot but takes
// nothing from its quantity. The pointers start null, so a test that needs a player or an equip
// inventory sets them first.
struct FakePlayerManager : PlayerManagerHooks {
    int64_t coins = 0;
    int autosaves = 0;
    std::vector<SlotRef> used_slots;
    std::vector<std::string> cooldowns_started;
    bool allow_consumables = true;
    bool full_hp_block = false;
    int blocked_notices = 0;
    std::shared_ptr<InventoryDataEquip> equip;
    PlayerInventoryHolder* player = nullptr;
    Signal<int64_t> coins_changed;
    std::vector<std::string> chest_saves;
    std::vector<std::string> looted;

    // Zero and negative amounts change nothing and emit nothing. The signal carries the new total,
    // not the increase: with 10 coins, adding 5 emits 15.
    void add_coins(int64_t amount) override {
        if (amount <= 0) return;
        coins += amount;
        coins_changed.emit(coins);
    }
    Signal<int64_t>* coins_changed_signal() override { return &coins_changed; }
    PlayerInventoryHolder* get_player() const override { return player; }
    void set_player(PlayerInventoryHolder* p) override { player = p; }
    // This equip inventory is separate from the one in FakeHolder; a test that reaches it both
    // ways must set both to the same object.
    std::shared_ptr<InventoryDataEquip> get_active_equip_inventory() const override { return equip; }
    bool can_use_consumable(const ItemDataConsumable&) override { return allow_consumables; }
    void notify_consumable_use_blocked(const ItemDataConsumable&) override { ++blocked_notices; }
    // full_hp_block plays the part of a player at full health. It blocks only items that both heal
    // and declare the block, and works independently of allow_consumables.
    bool is_healing_consumable_blocked_at_full_hp(const ItemDataConsumable& c) override {
        return full_hp_block && c.is_healing_consumable() && c.blocks_use_at_full_hp();
    }
    void use_slot_data(const SlotRef& slot) override { used_slots.push_back(slot); }
    // Entries are names, not paths, so POTION_A and POTION_B leave identical records.
    void notify_consumable_used(const ItemDataConsumable& c) override { cooldowns_started.push_back(c.name); }
    void schedule_profile_autosave() override { ++autosaves; }
    // Any region other than the two tested here reads as "heaven".
    static std::string region_name(WorldRegion region) {
        return region == WorldRegion::DEEP_JUNGLE ? "deep" : region == WorldRegion::OTHER_WORLD ? "other" : "heaven";
    }
    void save_region_chest_state(WorldRegion region, const std::string& key,
                                 const std::vector<SlotRef>& slots) override {
        // Joins region, key and slot count, for example "deep:chest_1:3". The count is the length
        // of the list, so empty positions are included.
        chest_saves.push_back(region_name(region) + ":" + key + ":" + std::to_string(slots.size()));
    }
    void mark_region_chest_looted(WorldRegion region, const std::string& key) override {
        looted.push_back(region_name(region) + ":" + key);
    }
};

struct FakeHolder : PlayerInventoryHolder {
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryDataEquip> equip;
    // Set to false to act out a holder that is no longer usable while the pointer to it still
    // works.
    bool valid = true;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return backpack; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { backpack = std::move(inv); }
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return equip; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> inv) override { equip = std::move(inv); }
    bool is_holder_valid() const override { return valid; }
};

struct FakeAchievements : AchievementHooks {
    int64_t eggs = 0;
    int mist_hearts = 0;
    // Eggs are recognised by template path, so another item named "鸡蛋" does not count.
    bool is_egg_item(const ItemData& item) const override { return item.get_template_path() == EGG; }
    void notify_eggs_collected(int64_t amount) override { eggs += amount; }
    // Recognised by name alone. None of the default templates has this name, so a test has to
    // supply such an item itself.
    bool is_mist_heart_item(const ItemData& item) const override { return item.name == "迷雾之心"; }
    void notify_mist_heart_obtained() override { ++mist_hearts; }
};

struct FakeFeedback : InventoryFeedbackHooks {
    int pickup_sounds = 0;
    int move_sounds = 0;
    bool feed_active = true;
    std::vector<std::pair<std::string, int64_t>> feed;
    bool dialogs_available = false;
    std::function<void()> pending_confirm;
    std::string last_title, last_message, last_button;
    void play_item_pickup_sfx() override { ++pickup_sounds; }
    void play_item_move_sfx() override { ++move_sounds; }
    // With feed_active false the call reports failure and records nothing, which lets a test
    // follow the caller's path for a missing feed.
    bool push_pickup(const std::shared_ptr<ItemData>& item, int64_t quantity) override {
        if (!feed_active) return false;
        feed.emplace_back(item->name, quantity);
        return true;
    }
    // The callback is stored, not run; a test calls pending_confirm to act as the player pressing
    // the button. A second dialog replaces the first one's texts and callback. While
    // dialogs_available is false, the default, nothing is stored and the caller gets false.
    bool show_consumable_confirm(const std::string& title, const std::string& message, const std::string& button,
                                 std::function<void()> on_confirm) override {
        if (!dialogs_available) return false;
        last_title = title;
        last_message = message;
        last_button = button;
        pending_confirm = std::move(on_confirm);
        return true;
    }
};

// Translates every raw name into a language in which several names read the same.
struct CollidingTranslation : ItemGearHooks {
    // POTION_A and VIGOUR have different raw names but both read "Potion" here, which separates
    // code that compares raw names from code that compares displayed ones. SetUp does not install
    // this hook.
    std::string translate(const std::string& text) const override {
        if (text == "治疗药水" || text == "活力药水") return "Potion";
        return text;
    }
};

class ItemTest : public ::testing::Test {
protected:
    std::string res_dir;
    // The root in force before the test. TearDown restores it, and write_default_templates reads
    // the real price table from it.
    std::string saved_res_root;
    FakePlayerManager manager;
    FakeAchievements achievements;
    FakeFeedback feedback;

    // The order matters. The old root is saved before it is replaced, the cache is cleared so that
    // templates from an earlier test with the same paths are not reused, and the services are
    // reset before the fakes go in. Templates come last because write() needs res_dir.
    void SetUp() override {
        namespace fs = std::filesystem;
        saved_res_root = FileAccess::get_res_root();
        // mkdtemp overwrites the six X characters in place, so the path has to sit in a modifiable
        // string. The unique name keeps test processes running side by side out of each other's
        // files.
        std::string templ = (fs::temp_directory_path() / "quelmor-items-XXXXXX").string();
        res_dir = mkdtemp(templ.data());
        FileAccess::set_res_root(res_dir);
        ResourceLoader::clear_cache();
        ItemServices::reset();
        ItemTemplates::ensure_kinds_registered();
        ItemServices::set_player_manager(&manager);
        ItemServices::set_achievements(&achievements);
        ItemServices::set_feedback(&feedback);
        write_default_templates();
    }

    void TearDown() override {
        // The services hold pointers to members of this fixture, so they are dropped before those
        // members are destroyed.
        ItemServices::reset();
        ResourceLoader::clear_cache();
        FileAccess::set_res_root(saved_res_root);
        // The error_code overload keeps a failed deletion from throwing and failing the test.
        std::error_code ec;
        std::filesystem::remove_all(res_dir, ec);
    }

    // Writes `data` as the packaged file of a res:// path (".json" unless `ext` is given).
    void write(const std::string& res_path, const Json& data, const std::string& ext = ".json") {
        std::string rel = res_path.substr(6);
        std::filesystem::path file = std::filesystem::path(res_dir) / (rel + ext);
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything loads it.
        std::ofstream(file) << JsonUtil::stringify(data, true);
    }

    static Json item(const char* cls, const char* name, Json extra = Json::object()) {
        Json j = {{"class", cls}, {"name", name}, {"description", std::string(name) + "。"}};
        // Extras are applied last and can therefore replace the class, name or description set
        // above.
        for (auto& [k, v] : extra.items()) j[k] = v;
        return j;
    }

    void write_default_templates() {
        write(IRON, item("ItemData", "铁矿石", {{"stackable", true}, {"value", 24}}));
        write(COAL, item("ItemData", "煤炭", {{"stackable", true}}));
        write(COIN, item("ItemData", "金币", {{"stackable", true}, {"max_stack_size", 9999}}));
        write(GEM, item("ItemData", "宝石"));
        write(FISH, item("ItemData", "鲫鱼", {{"stackable", true}}));
        write(EGG, item("ItemData", "鸡蛋", {{"stackable", true}}));
        write(POTION_A, item("ItemDataConsumable", "治疗药水", {{"stackable", true}, {"heal_value", 40}}));
        // Shares its name with POTION_A but heals 80 instead of 40, so only the path or the values
        // tell the two apart.
        write(POTION_B, item("ItemDataConsumable", "治疗药水", {{"stackable", true}, {"heal_value", 80}}));
        write(VIGOUR, item("ItemDataConsumable", "活力药水", {{"stackable", true}, {"heal_value", 60}}));
        write(SCROLL, item("ItemDataConsumable", "回城卷轴", {{"stackable", true}}));
        write(MIGHT, item("ItemDataConsumableBuff", "力量药水",
                          {{"stackable", true},
                           {"buff_id", "might"},
                           {"tier", 2},
                           {"use_cooldown_sec", 10.0},
                           {"attack_damage_percent", 0.1}}));
        write(DALI, item("ItemDataFood", "大力丸", {{"stackable", true}, {"permanent_attack_flat", 1}}));
        write(CHEST, item("ItemDataPlaceable", "储物箱", {{"placeable_id", "storage_chest"}}));
        write(SWORD, item("ItemDataTool", "长剑",
                          {{"tool_scene_path", "res://scenes/tools/sword_scene/sword"},
                           {"base_damage", 12},
                           {"current_level", 1}}));
        write(HAND, item("ItemDataTool", "空手", {{"tool_scene_path", "res://scenes/tools/hand_scene/hand"}}));
        write(HELMET, item("ItemDataEquipHelmet", "铁盔", {{"defence", 6}}));
        write(ARMOR, item("ItemDataEquipArmor", "铁甲", {{"defence", 9}}));
        write(SHOES, item("ItemDataEquipShoes", "铁靴", {{"defence", 3}}));
        write(NECKLACE, item("ItemDataEquipNecklace", "项链"));
        // A readable file whose class is not an item, for loads that should not yield one.
        write(NOT_ITEM, Json{{"class", "SomeTable"}, {"rows", Json::array()}});
        // The packaged price table of minerals, rare materials and collectibles.
        std::ifstream packaged(std::filesystem::path(saved_res_root) / "resources/economy/material_economy.json");
        // With exceptions off, a missing or malformed file gives a discarded value, which is not
        // an object, so the table is simply not copied. The read goes through saved_res_root
        // because the active root is already the temporary folder.
        Json parsed = Json::parse(packaged, nullptr, false);
        if (parsed.is_object()) write("res://resources/economy/material_economy", parsed);
    }

    std::shared_ptr<ItemData> load(const std::string& path) { return ItemTemplates::load_item(path, "test"); }
    // Gives null when the template is of another type, as load_as<ItemDataFood>(IRON) does.
    template <class T>
    std::shared_ptr<T> load_as(const std::string& path) {
        return std::dynamic_pointer_cast<T>(load(path));
    }
    // A run-time copy of a template, as the game makes them.
    std::shared_ptr<ItemData> copy_of(const std::string& path) {
        auto copy = load(path)->duplicate_item(true);
        // Records the origin explicitly, so the copy can be traced back to its template.
        copy->template_item_path = path;
        return copy;
    }
    // The slot wraps the loaded template itself; use copy_of when a test needs a separate run-time
    // item.
    SlotRef slot(const std::string& path, int64_t quantity) { return std::make_shared<SlotData>(load(path), quantity); }
    std::shared_ptr<InventoryData> inventory(int64_t size) {
        auto inv = std::make_shared<InventoryData>();
        // Every position starts as a null slot, and size must not be negative.
        inv->slot_datas.resize(static_cast<size_t>(size));
        return inv;
    }
    // Quantities by position, 0 for an empty position.
    static std::vector<int64_t> quantities(const InventoryData& inv) {
        std::vector<int64_t> out;
        // A null slot and a slot without an item both give 0, so positions stay aligned: five
        // iron, nothing, two coal reads {5, 0, 2}.
        for (const auto& s : inv.slot_datas) out.push_back(s && s->has_item() ? s->get_quantity() : 0);
        return out;
    }
    // Suits checks that moving or merging stacks loses no units; the example of {5, 0, 2} totals 7
    // however it is rearranged.
    static int64_t total_units(const InventoryData& inv) {
        int64_t total = 0;
        for (const auto& s : inv.slot_datas) total += s && s->has_item() ? s->get_quantity() : 0;
        return total;
    }
};

} // namespace item_test
