// The pause-aware game clock and the weapon-skill and consumable cooldowns on it.
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

using namespace player_test;

namespace {

// Fixture for the cooldown tests: on top of the player world it starts the manager, binds a fake
// body and runs one frame, so each test begins with a bound player. Time then moves only when a
// test steps or advances the tree, so a remaining time can be read exactly right after a cooldown
// starts.
class Clock : public PlayerWorld {
protected:
    FakeBody* body = nullptr;
    // The sword carries only a template path, and that path is the key its cooldown is stored
    // under.
    std::shared_ptr<ItemDataTool> sword = std::make_shared<ItemDataTool>();

    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        body = tree->get_root()->make_child<FakeBody>();
        manager->set_player(body);
        sword->template_item_path = SWORD;
        tree->step(1);
    }

    // Every potion made here has the same name, so two of them differ only in cooldown group and
    // buff id. An empty buff id ties the potion to no running buff.
    static std::shared_ptr<ItemDataConsumableBuff> buff_potion(const char* group, const char* buff_id = "") {
        auto potion = std::make_shared<ItemDataConsumableBuff>();
        potion->name = "高级疾风药水";
        potion->use_cooldown_sec = 1.0;
        potion->duration_sec = 20.0;
        potion->buff_id = buff_id;
        potion->cooldown_group = group;
        return potion;
    }
};

} // namespace

TEST_F(Clock, CooldownsStandStillWhileTheGameIsPaused) {
    manager->notify_weapon_skill_used(sword.get(), 10.0);
    tree->advance(5.0);
    EXPECT_NEAR(manager->get_weapon_skill_cooldown_remaining_sec(sword.get()), 5.0, 0.05);

    tree->set_paused(true);
    // One frame passes under the pause before the clock is read, so the frozen value is taken with
    // the pause already in effect.
    tree->step(1);
    const int64_t frozen = manager->get_game_time_msec();
    // 30 s is far more than the 5 s still left, so a deadline measured in unpaused time would have
    // run out here.
    tree->advance(30.0);
    EXPECT_EQ(manager->get_game_time_msec(), frozen);
    EXPECT_NEAR(manager->get_weapon_skill_cooldown_remaining_sec(sword.get()), 5.0, 0.05);
    EXPECT_FALSE(manager->can_use_weapon_skill_for(sword.get()));

    tree->set_paused(false);
    tree->step(1);
    EXPECT_NEAR(manager->get_weapon_skill_cooldown_remaining_sec(sword.get()), 5.0, 0.05);
    // 5 s were left, so 5.1 s passes the deadline; the 30 paused seconds count for nothing.
    tree->advance(5.1);
    EXPECT_TRUE(manager->can_use_weapon_skill_for(sword.get()));
    // Pauses only hold the game clock back, so it may lag behind the tick counter but never lead
    // it.
    EXPECT_LE(manager->get_game_time_msec(), int64_t(Time::get_ticks_msec()));
}

TEST_F(Clock, WeaponSkillKeysAndDeadlines) {
    const int64_t now = manager->get_game_time_msec();
    manager->notify_weapon_skill_used(sword.get(), 1.2345);
    // Deadlines are kept in whole milliseconds: 1.2345 s is 1234.5 ms and becomes 1235 ms, read
    // back as 1.235 s.
    EXPECT_DOUBLE_EQ(manager->get_weapon_skill_cooldown_remaining_sec(sword.get()), 1.235);
    (void)now;
    // Another copy of the same template shares the deadline; the body's factor applies.
    auto copy = std::make_shared<ItemDataTool>();
    copy->template_item_path = SWORD;
    EXPECT_FALSE(manager->can_use_weapon_skill_for(copy.get()));
    body->skill_factor = 0.5;
    manager->notify_weapon_skill_used(copy.get(), 4.0);
    // 4.0 s times the factor 0.5 gives 2.0 s. It was started through the copy and is read through
    // the sword, because both resolve to one key.
    EXPECT_DOUBLE_EQ(manager->get_weapon_skill_cooldown_remaining_sec(sword.get()), 2.0);
    // A negative duration leaves no cooldown and overwrites the 2 s still running, so a new use
    // replaces the deadline instead of keeping the later one.
    manager->notify_weapon_skill_used(copy.get(), -3.0);
    EXPECT_TRUE(manager->can_use_weapon_skill_for(sword.get()));
    EXPECT_FALSE(manager->can_use_weapon_skill_for(nullptr));

    struct Case {
        const char* name;
        std::function<void(ItemDataTool&)> set;
        std::string key;
    } cases[] = {
        {"scene path", [](ItemDataTool& t) { t.tool_scene_path = "res://scenes/tools/bow"; }, "res://scenes/tools/bow"},
        {"name", [](ItemDataTool& t) { t.name = "短弓"; }, "weapon_tool|短弓"},
    };
    // Without a template path the key comes from the scene path as it stands, or from the name
    // behind a "weapon_tool|" prefix.
    for (const Case& c : cases) {
        ItemDataTool tool;
        c.set(tool);
        EXPECT_EQ(PlayerManager::weapon_skill_lock_key(&tool), c.key) << c.name;
    }
    ItemDataTool nameless;
    // With nothing to identify the tool, only the "tool_" prefix of the key is fixed; rfind from
    // position 0 is a prefix test.
    EXPECT_EQ(PlayerManager::weapon_skill_lock_key(&nameless).rfind("tool_", 0), 0u);

    manager->reset_combat_cooldowns();
    manager->notify_weapon_skill_used(sword.get(), 3.0);
    manager->reset_combat_cooldowns();
    EXPECT_EQ(manager->get_weapon_skill_cooldown_remaining_sec(sword.get()), 0.0);
}

TEST_F(Clock, ConsumableRules) {
    auto potion = ItemTemplates::load_as<ItemDataConsumable>(POTION, "test");
    ASSERT_TRUE(potion);
    std::vector<double> started;
    manager->consumable_cooldown_started.connect(
        [&started](double s, const ItemDataConsumable*) { started.push_back(s); });

    EXPECT_TRUE(manager->can_use_consumable(*potion));
    manager->notify_consumable_used(*potion);
    // The signal fires once per use and carries the cooldown length in seconds.
    EXPECT_EQ(started, std::vector<double>{2.0});
    EXPECT_FALSE(manager->can_use_consumable(*potion));
    EXPECT_DOUBLE_EQ(manager->get_consumable_cooldown_remaining_sec(potion.get()), 2.0);
    const std::string key = PlayerManager::consumable_cooldown_key(potion.get());
    EXPECT_EQ(key, POTION);
    EXPECT_DOUBLE_EQ(manager->get_managed_cooldown_remaining_by_key(key), 2.0);
    tree->advance(2.1);
    EXPECT_TRUE(manager->can_use_consumable(*potion));
    // An expired consumable entry answers 0 without looking at the weapon map.
    manager->notify_weapon_skill_used(sword.get(), 50.0);
    EXPECT_EQ(manager->get_managed_cooldown_remaining_by_key(key), 0.0);
    // The weapon's 50 s entry is found by its template path through the same lookup, so one call
    // serves both kinds of cooldown.
    EXPECT_GT(manager->get_managed_cooldown_remaining_by_key(SWORD), 49.0);
    EXPECT_EQ(manager->get_managed_cooldown_remaining_by_key("nothing"), 0.0);

    // One cooldown group shares a deadline; another group does not.
    auto a = buff_potion("speed"), b = buff_potion("speed"), c = buff_potion("power");
    manager->notify_consumable_used(*a);
    EXPECT_FALSE(manager->can_use_consumable(*b));
    // The third potion has the same name as the blocked ones, so its group alone keeps it usable.
    EXPECT_TRUE(manager->can_use_consumable(*c));

    // A running buff blocks its potion past the potion's own deadline; its time is then the buff's.
    auto swift = buff_potion("", "swift");
    swift->duration_sec = 0.0;
    body->buffs["swift"] = 42.0;
    // This potion was never used, so no deadline of its own exists; the block comes only from the
    // buff running on the body.
    EXPECT_FALSE(manager->can_use_consumable(*swift));
    EXPECT_DOUBLE_EQ(manager->get_consumable_cooldown_remaining_sec(swift.get()), 42.0);

    // The main menu allows only the time fixes; a zero cooldown never starts one.
    manager->is_main_menu_context = true;
    // The same potion was usable a few lines earlier and no time has passed, so the menu flag
    // alone refuses it.
    EXPECT_FALSE(manager->can_use_consumable(*c));
    manager->is_main_menu_context = false;
    ItemDataConsumable free_item;
    free_item.name = "草";
    started.clear();
    manager->notify_consumable_used(free_item);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(manager->can_use_consumable(free_item));
}

TEST_F(Clock, FullHealthBlocksOnlyPlainHealing) {
    auto potion = ItemTemplates::load_as<ItemDataConsumable>(POTION, "test");
    // An item that heals but says it may be used at full health (a meal with a permanent gain).
    struct Meal : ItemDataConsumable {
        bool blocks_use_at_full_hp() const override { return false; }
    } meal;
    // The heal value makes the meal a healing item, so at full health it is let through by its
    // override and not for lack of healing.
    meal.heal_value = 20;
    body->health = body->max_health;
    EXPECT_TRUE(manager->is_healing_consumable_blocked_at_full_hp(*potion));
    EXPECT_FALSE(manager->is_healing_consumable_blocked_at_full_hp(meal));
    body->health = 50;
    EXPECT_FALSE(manager->is_healing_consumable_blocked_at_full_hp(*potion));
    manager->set_player(nullptr);
    body->remove_from_group("player");
    EXPECT_FALSE(manager->is_player_hp_full_for_healing());
}

TEST_F(Clock, InventoryCloseGuardHoldsForOneFrame) {
    manager->mark_inventory_closed_this_frame();
    EXPECT_TRUE(manager->should_block_inventory_open());
    // The guard is tied to the frame of the closing, so a single step lifts it.
    tree->step(1);
    EXPECT_FALSE(manager->should_block_inventory_open());
}

TEST_F(Clock, FoodsOfOneCooldownGroupShareOneCooldownOfTheEatenFoodsLength) {
    // A soup healing over 5.5 s and a plain dish of the same group; a third food of no group.
    auto soup = std::make_shared<ItemDataFood>();
    soup->name = "蔬菜浓汤";
    soup->heal_per_sec = 20;
    soup->hot_duration_sec = 5.5;
    soup->use_cooldown_sec = 1.0;
    soup->cooldown_group = "meal";
    auto dish = std::make_shared<ItemDataFood>();
    dish->name = "烤鱼";
    dish->heal_value = 40;
    dish->use_cooldown_sec = 1.0;
    dish->cooldown_group = "meal";
    auto other = std::make_shared<ItemDataFood>();
    other->name = "粽子";
    other->heal_value = 40;
    other->use_cooldown_sec = 1.0;
    // The names differ, so the equal keys come from the shared group.
    EXPECT_EQ(PlayerManager::consumable_cooldown_key(soup.get()), PlayerManager::consumable_cooldown_key(dish.get()));

    manager->notify_consumable_used(*soup);
    EXPECT_FALSE(manager->can_use_consumable(*dish)) << "the group's one cooldown";
    // The soup's cooldown is its 5.5 s of healing, not its 1.0 s use cooldown. The dish alone
    // would ask for 1.0 s, yet it reports 5.5 s because the deadline belongs to the group's key
    // and was set by the food eaten.
    EXPECT_DOUBLE_EQ(manager->get_consumable_cooldown_remaining_sec(dish.get()), 5.5) << "as long as the soup's";
    EXPECT_TRUE(manager->can_use_consumable(*other));
    tree->advance(5.6);
    EXPECT_TRUE(manager->can_use_consumable(*dish));
}
