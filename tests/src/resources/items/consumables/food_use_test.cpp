// Eating a food: the share of the maximum health at once, the heal over time ticking once a second on a
// timer the player owns, and what may be eaten at full health.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {
class FoodUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // On the virtual clock, time moves with the tree's steps and not with the speed of the
        // machine, so 60 steps make one second in these tests.
        Time::use_virtual_clock(true);
        // Added under its fixed name before the player enters the tree, so it can already be found
        // while the player sets itself up.
        auto* events = tree.get_root()->make_child<GameEvents>();
        events->set_name(GameEvents::NODE_NAME);
        auto* level = tree.get_root()->make_child<Node2D>();
        level->set_name("Level");
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The raw pointer is taken before ownership moves to the level; from then on the tree
        // keeps the player alive.
        player = dynamic_cast<Player*>(node.get());
        ASSERT_NE(player, nullptr);
        level->add_child(std::move(node));
        tree.step(1);
        ASSERT_NE(player->health_component, nullptr);
    }
    // The clock setting is global, so it is put back for whatever test runs next in the same
    // process.
    void TearDown() override { Time::use_virtual_clock(false); }
    // The maximum is set first, so that the current value is judged against the new maximum and
    // not the previous one.
    void set_health(int64_t current, int64_t max) {
        player->health_component->set_max_health(max);
        player->health_component->set_current_health(current);
    }
    int64_t health() const { return player->health_component->get_current_health(); }

    SceneTree tree;
    Player* player = nullptr;
};
} // namespace

TEST_F(FoodUseTest, APercentHealIsAShareOfTheMaximumAndAtLeastOne) {
    struct Case {
        double share;
        int64_t max;
        int64_t healed;
    };
    // A quarter of 2 is 0.5 and a thousandth of 10 is 0.01; both are raised to 1. Health starts at
    // 1, so even with a maximum of 2 there is room for the whole heal.
    for (const Case& c : {Case{0.25, 400, 100}, Case{0.25, 2, 1}, Case{0.15, 1000, 150}, Case{0.001, 10, 1}}) {
        set_health(1, c.max);
        ItemDataFood food;
        food.heal_percent = c.share;
        food.use(player);
        EXPECT_EQ(health() - 1, c.healed) << c.share << " of " << c.max;
    }
}

TEST_F(FoodUseTest, HealOverTimeTicksOnceASecondForTheWholeSeconds) {
    set_health(10, 1000);
    ItemDataFood soup;
    soup.heal_per_sec = 50;
    // The half second earns no tick: five ticks of 50 add 250. The cooldown, however, keeps the
    // full 5.5 seconds.
    soup.hot_duration_sec = 5.5;
    EXPECT_DOUBLE_EQ(soup.get_effective_use_cooldown_sec(), 5.5);
    soup.use(player);
    EXPECT_EQ(health(), 10) << "nothing at once";
    int64_t last = health();
    // Runs two seconds past the last tick. After 3 s the health is 160, after 5 s it is 260, and
    // it must still be 260 after 6 and 7 s.
    for (int second = 1; second <= 7; ++second) {
        tree.step(60);
        const int64_t expected = 10 + 50 * std::min(second, 5);
        EXPECT_EQ(health(), expected) << "after " << second << " s";
        last = health();
    }
    EXPECT_EQ(last, 260);
    EXPECT_EQ(player->get_node_or_null(ItemDataFood::HOT_TIMER_NAME), nullptr) << "the timer is gone after its ticks";
}

TEST(FoodRulesTest, WhatMayBeEatenAtFullHealth) {
    struct Case {
        int64_t heal;
        double percent;
        const char* buff;
        int64_t permanent_attack;
        bool blocked;
    };
    // Only food that heals and gives nothing else is refused at full health. A permanent attack
    // gain lets the fourth row through despite its 200 healing; the third and last rows do not
    // heal at all.
    for (const Case& c : {Case{50, 0.0, "", 0, true}, Case{0, 0.25, "", 0, true}, Case{0, 0.0, "food_power", 0, false},
                          Case{200, 0.0, "", 1, false}, Case{0, 0.0, "", 0, false}}) {
        ItemDataFood food;
        food.heal_value = c.heal;
        food.heal_percent = c.percent;
        food.buff_id = c.buff;
        food.permanent_attack_flat = c.permanent_attack;
        EXPECT_EQ(food.blocks_use_at_full_hp() && food.is_healing_consumable(), c.blocked)
            << c.heal << " " << c.percent << " " << c.buff << " " << c.permanent_attack;
    }
}
