/*
 * Gives each test its own player world. SetUp points the user and resource folders at fresh
 * temporary ones, clears the shared registries and caches, writes the item templates and creates
 * an empty tree. The services join only when a test calls start(), so a save file can be written
 * in between for them to load. TearDown takes everything down with the tree first. FakeBody
 * answers the manager from plain public fields and records the calls it gets, so tests set up and
 * inspect a player without its real scene.
 */
#pragma once
// A scene tree with the real profile store, the real container service and the player manager, in their
// start-up order, over a fresh user folder and a temporary packaged-data folder with a few item
// templates; and a fake player body.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace player_test {

// Template paths carry no extension, because write() adds ".json". The sword and the helmet have
// non-ASCII file names, so such paths are exercised too.
inline constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
inline constexpr const char* WOOD = "res://resources/items/wood";
inline constexpr const char* STONE = "res://resources/items/stone";
inline constexpr const char* GEM = "res://resources/items/gem";
inline constexpr const char* POTION = "res://resources/items/consumables/potion";
inline constexpr const char* HELMET = "res://resources/equip/helmet/铁盔";

// A saved slot entry naming a template.
inline Json entry(const char* path, int64_t quantity = 1) { return Json{{"item_path", path}, {"quantity", quantity}}; }

// The player body as far as the manager sees it.
class FakeBody : public PlayerBody {
    QM_CLASS(FakeBody, PlayerBody)
public:
    std::shared_ptr<InventoryData> backpack = std::make_shared<InventoryData>();
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    double skill_factor = 1.0;
    // Maps a buff's id to its remaining seconds. Presence in the map decides has_buff(), so an
    // entry at 0.0 still counts as active.
    std::map<std::string, double> buffs;
    // When false, the body reports no health component, though the health fields can still be
    // read.
    bool with_health = true;
    int64_t health = 100, max_health = 100;
    // Goes up with each set_defence() call, also when the value stays the same, so tests can count
    // how often the manager refreshes the equipment.
    int refreshes = 0;
    // -1 means that no defence was ever set, since 0 is a real result for a body without armour.
    int64_t defence = -1;
    std::shared_ptr<ItemDataEquip> helmet;

    FakeBody() {
        set_name("FakeBody");
        // The equipment slots exist from the start, so a test can fill one by index straight away.
        equip->ensure_slot_count();
    }
    std::shared_ptr<InventoryData> get_inventory_data() const override { return backpack; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { backpack = std::move(inv); }
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return equip; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> inv) override { equip = std::move(inv); }
    // The manager's tests hold bodies outside any tree too.
    bool is_holder_valid() const override { return !is_queued_for_deletion(); }

    double get_skill_cooldown_multiplier() const override { return skill_factor; }
    bool has_buff_component() const override { return true; }
    bool has_buff(const std::string& id) const override { return buffs.count(id) != 0; }
    double get_buff_remaining_sec(const std::string& id) const override {
        auto it = buffs.find(id);
        return it == buffs.end() ? 0.0 : it->second;
    }
    bool has_health_component() const override { return with_health; }
    int64_t get_current_health() const override { return health; }
    int64_t get_max_health() const override { return max_health; }
    // Healing stops at the maximum: 90 + 30 with a maximum of 100 gives 100.
    void heal(int64_t amount) override { health = std::min(max_health, health + amount); }
    int hands = 0;
    void equip_hand() override { ++hands; }
    // Starts false, so a call that passes true leaves a visible trace.
    bool can_take_damage = false;
    void set_can_take_damage(bool can) override { can_take_damage = can; }
    bool dead_state = false;
    int idle_requests = 0, bar_shows = 0;
    // -1 stands for a bar that was never given a value, as 0 would be a valid one.
    int64_t bar_value = -1;
    bool is_in_dead_state() const override { return dead_state; }
    void request_idle_state() override { ++idle_requests; }
    void show_health_bar() override { ++bar_shows; }
    void change_health_bar_value(int64_t value) override {
        bar_value = value;
        ++bar_changes;
    }
    // The health bar and what the skill tree's recomputation of the maximum gives (-1: unchanged).
    bool with_bar = false;
    int bar_changes = 0;
    // Keeps each maximum the bar was set up with, in call order, so both the number and the order
    // of setups can be checked.
    std::vector<int64_t> bar_setups;
    int64_t next_max = -1, next_health = -1;
    bool has_health_bar() const override { return with_bar; }
    void setup_health_bar(int64_t max) override { bar_setups.push_back(max); }
    // Applies next_max and next_health independently and does not limit one by the other: with
    // next_max at 80 and next_health at -1, health stays at 100, above the new maximum. A test
    // that wants both lowered has to set both. Zero counts as a value to apply.
    void apply_skill_tree_max_health() override {
        if (next_max >= 0) max_health = next_max;
        if (next_health >= 0) health = next_health;
    }
    void set_defence(int64_t d) override {
        defence = d;
        ++refreshes;
    }
    // The item is shared with the caller, not copied, so tests can compare pointers. Passing null
    // leaves the body without a helmet visual.
    void equip_helmet(const std::shared_ptr<ItemDataEquip>& h) override { helmet = h; }
    bool has_helmet_visual() const override { return helmet != nullptr; }
    void clear_helmet_visual() override { helmet.reset(); }
};

// A fixture that overrides SetUp must call this one before start(), which needs the tree. The raw
// service pointers belong to the tree and are null until start() runs.
class PlayerWorld : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    ProfileStorageManager* store = nullptr;
    // Stays null when start(false) is used.
    InventoryContainerManager* containers = nullptr;
    PlayerManager* manager = nullptr;
    std::string res_dir;
    std::string saved_res_root;

    void SetUp() override {
        namespace fs = std::filesystem;
        // Cooldowns, throttled notices and the game clock read the engine clock: the virtual one.
        Time::use_virtual_clock(true);
        user = std::make_unique<ScopedUserDir>();
        // The resource root is process-wide, so the previous one is kept for TearDown to put back.
        saved_res_root = FileAccess::get_res_root();
        // mkdtemp replaces the six X characters in place, so it needs a writable string of its own
        // rather than a temporary.
        std::string templ = (fs::temp_directory_path() / "quelmor-player-XXXXXX").string();
        res_dir = mkdtemp(templ.data());
        FileAccess::set_res_root(res_dir);
        ResourceLoader::clear_cache();
        ItemServices::reset();
        ProfileMigrations::reset_hooks();
        ItemTemplates::ensure_kinds_registered();
        // write() builds its paths from res_dir, so the templates can be written only after the
        // folder exists.
        write_templates();
        tree = std::make_unique<SceneTree>();
    }

    void TearDown() override {
        // The tree goes first, so the nodes are destroyed while the services, hooks and folders
        // they may use are still there.
        tree.reset();
        ItemServices::reset();
        ProfileMigrations::reset_hooks();
        ResourceLoader::clear_cache();
        FileAccess::set_res_root(saved_res_root);
        // With an error code remove_all does not report failure by throwing, so a leftover folder
        // cannot fail a test.
        std::error_code ec;
        std::filesystem::remove_all(res_dir, ec);
        // The user folder outlives the tree, so anything written while the nodes are destroyed
        // still lands in the temporary folder.
        user.reset();
    }

    // The services in their start-up order; the container service is optional.
    void start(bool with_containers = true) {
        Node* root = tree->get_root();
        store = root->make_child<ProfileStorageManager>();
        if (with_containers) containers = root->make_child<InventoryContainerManager>();
        manager = root->make_child<PlayerManager>();
    }

    void write(const std::string& res_path, const Json& data) {
        std::filesystem::path file = std::filesystem::path(res_dir) / (res_path.substr(6) + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << JsonUtil::stringify(data, true);
    }

    void write_templates() {
        // Wood, stone and the potion are marked stackable; the sword, the gem and the helmet are
        // not. Tests also rely on the numbers given here, such as the potion's 30 points of
        // healing and its cooldown of 2 seconds.
        write(SWORD, {{"class", "ItemDataTool"},
                      {"name", "长剑"},
                      {"tool_scene_path", "res://scenes/tools/sword_scene/sword"},
                      {"base_damage", 12}});
        write(WOOD, {{"class", "ItemData"}, {"name", "木材"}, {"stackable", true}});
        write(STONE, {{"class", "ItemData"}, {"name", "石头"}, {"stackable", true}});
        write(GEM, {{"class", "ItemData"}, {"name", "宝石"}});
        write(POTION, {{"class", "ItemDataConsumable"},
                       {"name", "治疗药水"},
                       {"stackable", true},
                       {"heal_value", 30},
                       {"use_cooldown_sec", 2.0}});
        write(HELMET, {{"class", "ItemDataEquipHelmet"}, {"name", "铁盔"}, {"defence", 6}});
    }

    // Writes the save file as a plain profile.
    void write_save(const Json& profile) {
        // A failed ASSERT leaves only this helper. The test is marked as failed, but its own body
        // goes on after the call.
        ASSERT_TRUE(
            ProfileSaveCodec::write_file_text(ProfileKeys::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile)));
    }

    Json read_save() {
        Json parsed;
        ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &parsed);
        return parsed;
    }

    static SlotRef slot(const char* path, int64_t quantity = 1) {
        // Builds the slot by the same route as a saved entry, so the item comes from the template
        // files and SetUp must have run.
        return ItemPersistence::deserialize_slot(entry(path, quantity));
    }

    static std::shared_ptr<InventoryData> inventory(std::vector<SlotRef> slots, int64_t size = 32) {
        auto inv = std::make_shared<InventoryData>();
        inv->slot_datas = std::move(slots);
        // Fills up with null slots or cuts the tail: two given slots at the default size of 32 are
        // followed by 30 empty ones, while a list longer than size loses its last entries.
        inv->slot_datas.resize(size_t(size));
        return inv;
    }

    static int64_t count_items(const std::shared_ptr<InventoryData>& inv) {
        int64_t n = 0;
        // Counts occupied slots, not quantities: one stack of five wood adds 1.
        for (const SlotRef& s : inv->slot_datas) n += (s && s->has_item()) ? 1 : 0;
        return n;
    }

    static std::vector<std::string> paths(const Json& slots) {
        std::vector<std::string> out;
        for (const Json& e : slots) {
            // Empty slots are saved as null and are skipped, so the result gives the order of the
            // items but not their slot numbers.
            if (e.is_object()) out.push_back(JsonUtil::get_string(e, "item_path"));
        }
        return out;
    }
};

} // namespace player_test
