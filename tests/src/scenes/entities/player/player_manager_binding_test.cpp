// The live player binding: the equipment signal follows the body's equipment inventory, foods give their
// permanent gains, the combat state revives.
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

class Binding : public PlayerWorld {
protected:
    FakeBody* body = nullptr;
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        body = tree->get_root()->make_child<FakeBody>();
    }
};

} // namespace

TEST_F(Binding, EquipmentChangesRefreshTheBoundBody) {
    manager->set_player(body);
    EXPECT_EQ(body->refreshes, 1);
    EXPECT_EQ(body->defence, 0);
    body->equip->slot_datas[InventoryDataEquip::HELMET] = slot(HELMET);
    body->equip->emit_inventory_updated();
    EXPECT_EQ(body->defence, 6);
    ASSERT_TRUE(body->helmet);
    EXPECT_EQ(body->helmet->name, "铁盔");
    // Stars count: a two-star copy of the same helmet guards more than its base 6.
    auto starred = slot(HELMET);
    auto copy = starred->get_item_data()->duplicate_item(true);
    copy->star_level = 2;
    starred->set_item_data(copy);
    body->equip->slot_datas[InventoryDataEquip::HELMET] = starred;
    body->equip->emit_inventory_updated();
    EXPECT_GT(body->defence, 6);
    body->equip->slot_datas[InventoryDataEquip::HELMET] = slot(HELMET);
    body->equip->emit_inventory_updated();
    EXPECT_EQ(body->defence, 6);

    // A replaced equipment inventory: the signal moves, the old one no longer refreshes.
    auto old_equip = body->equip;
    body->equip = std::make_shared<InventoryDataEquip>();
    manager->set_player(body);
    EXPECT_EQ(body->equip->get_slot_count(), 6);
    EXPECT_EQ(body->defence, 0);
    EXPECT_FALSE(body->helmet);
    const int before = body->refreshes;
    old_equip->emit_inventory_updated();
    EXPECT_EQ(body->refreshes, before);
    body->equip->emit_inventory_updated();
    EXPECT_EQ(body->refreshes, before + 1);

    // A body without equipment disconnects and refreshes nothing.
    auto kept = body->equip;
    body->equip = nullptr;
    manager->set_player(body);
    kept->emit_inventory_updated();
    EXPECT_EQ(body->refreshes, before + 1);
    EXPECT_EQ(manager->get_active_equip_inventory(), nullptr);
}

// The refresh's health step: the bar is set up again only for a new maximum, and shown at the current
// health only when the maximum or the current value changed.
TEST_F(Binding, RefreshTouchesTheHealthBarOnlyWhenHealthChanged) {
    struct Case {
        const char* name;
        int64_t next_max, next_health;
        std::vector<int64_t> setups;
        int changes;
    } cases[] = {
        {"nothing changed", -1, -1, {}, 0},
        {"new maximum", 150, 150, {150}, 1},
        {"current only", -1, 80, {}, 1},
    };
    body->with_bar = true;
    manager->set_player(body);
    for (const Case& c : cases) {
        body->max_health = 100;
        body->health = 100;
        body->bar_setups.clear();
        body->bar_changes = 0;
        body->next_max = c.next_max;
        body->next_health = c.next_health;
        manager->refresh_defence_from_equipment();
        EXPECT_EQ(body->bar_setups, c.setups) << c.name;
        EXPECT_EQ(body->bar_changes, c.changes) << c.name;
        if (c.changes) {
            EXPECT_EQ(body->bar_value, body->health) << c.name;
        }
    }
}

TEST_F(Binding, FoodsGiveTheirPermanentGainsAndSaveThemOnce) {
    manager->set_player(body);
    manager->use_slot_data(nullptr);
    EXPECT_EQ(body->hands, 1);

    auto food = std::make_shared<ItemDataFood>();
    food->name = "大力丸";
    food->heal_value = 10;
    food->permanent_attack_bonus = 0.5;
    body->health = 50;
    manager->use_slot_data(std::make_shared<SlotData>(food, 1));
    EXPECT_DOUBLE_EQ(manager->get_permanent_attack_bonus(), 0.5);
    EXPECT_EQ(body->health, 60);
    const Json profile = store->get_profile();
    for (const char* key : {K::PERMANENT_ATTACK_FLAT, K::PERMANENT_ATTACK_BONUS, K::PERMANENT_ATTACK_PERCENT,
                            K::PERMANENT_MAX_HEALTH_FLAT, K::PERMANENT_MAX_HEALTH_PERCENT}) {
        EXPECT_TRUE(profile.contains(key)) << key;
    }
    EXPECT_TRUE(store->is_dirty());

    // At the cap the flat attack adds nothing, the rest still applies.
    store->get_profile_mutable()[K::PERMANENT_ATTACK_FLAT] = 10;
    food->permanent_attack_bonus = 0.0;
    food->permanent_attack_flat = 2;
    EXPECT_TRUE(manager->is_permanent_attack_food_blocked_at_cap(food.get()));
    manager->use_slot_data(std::make_shared<SlotData>(food, 1));
    EXPECT_EQ(manager->get_permanent_attack_flat(), 10);
    EXPECT_EQ(body->health, 70);

    // A food raising the maximum health: recomputed and shown on the bar first, so its heal reaches the
    // raised maximum.
    auto feast = std::make_shared<ItemDataFood>();
    feast->name = "大餐";
    feast->heal_value = 200;
    feast->permanent_max_health_flat = 20;
    body->with_bar = true;
    body->next_max = 120;
    manager->use_slot_data(std::make_shared<SlotData>(feast, 1));
    EXPECT_EQ(manager->get_permanent_max_health_flat(), 20);
    EXPECT_EQ(body->bar_setups, std::vector<int64_t>{120});
    EXPECT_EQ(body->health, 120);
}

TEST_F(Binding, CombatStateAndPosition) {
    // Reviving the combat state: the dead flag and damage always come back; a body with health shows its
    // bar at its health; only a body standing in DEAD is asked back to IDLE (a living one keeps its state).
    struct Case {
        const char* name;
        int64_t health;
        bool dead_state;
        int bar_shows, idle_requests;
    } cases[] = {
        {"no health left, dead", 0, true, 0, 0},
        {"alive, walking", 40, false, 1, 0},
        {"health back, still dead", 40, true, 1, 1},
    };
    for (const Case& c : cases) {
        FakeBody* revived = tree->get_root()->make_child<FakeBody>();
        revived->health = c.health;
        revived->dead_state = c.dead_state;
        manager->is_player_dead = true;
        manager->reset_combat_engagement_state(revived);
        EXPECT_FALSE(manager->is_player_dead) << c.name;
        EXPECT_TRUE(revived->can_take_damage) << c.name;
        EXPECT_EQ(revived->bar_shows, c.bar_shows) << c.name;
        EXPECT_EQ(revived->bar_value, c.bar_shows ? c.health : -1) << c.name;
        EXPECT_EQ(revived->idle_requests, c.idle_requests) << c.name;
        revived->queue_free();
    }
    tree->step(1);

    manager->is_player_dead = true;
    body->health = 0;
    manager->reset_combat_engagement_state(body);
    EXPECT_FALSE(manager->is_player_dead);
    EXPECT_TRUE(body->can_take_damage);
    EXPECT_EQ(manager->get_global_position().x, 0.0f);
    manager->set_player(body);
    body->queue_free();
    tree->step(1);
    EXPECT_EQ(manager->get_player(), nullptr);
    EXPECT_EQ(manager->get_player_body(), nullptr);
    manager->refresh_defence_from_equipment(); // a freed body is never touched
    EXPECT_FALSE(manager->is_movement_input_blocked());
    manager->is_player_stats_panel_open = true;
    EXPECT_TRUE(manager->is_movement_input_blocked());
}
