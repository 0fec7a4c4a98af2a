/*
 * Checks how the health component turns incoming damage and healing into a new health value, and
 * when it announces that. Most tests build an owner under a shared world node, which fills the
 * component on entry, and then call it directly. Listeners are connected either before the entry,
 * to see the fill, or after it, to count later changes alone. The last test carries wounded
 * monsters out of the tree and back.
 */
#include <gtest/gtest.h>

#include "tests/src/components/combat_test_support.hpp"

using namespace combat_test;

namespace {

class Boss : public Enemy {
public:
    // A switchable answer lets one class play both the boss and the ordinary enemy in the healing
    // table.
    bool boss = true;
    bool is_boss() const override { return boss; }
};

class HealthTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node* world = nullptr;
    void SetUp() override { world = tree.get_root()->make_child<Node2D>(); }

    // The maximum, the owner and the group are set before the component enters the tree, because
    // entering fills the health from the maximum. The tree owns both objects; the returned
    // pointers only observe them.
    template <class T = Node2D>
    std::pair<T*, HealthComponent*> entity(int64_t max_health, const char* group = nullptr) {
        auto* owner = world->make_child<T>();
        if (group) owner->add_to_group(group);
        auto hc = std::make_unique<HealthComponent>();
        hc->set_max_health(max_health);
        hc->set_owner(owner);
        return {owner, owner->add_child(std::move(hc))};
    }
};

TEST_F(HealthTest, ThePlayersDamageIsReducedThenArmouredWithAFloor) {
    struct Case {
        int64_t raw;
        double reduction;
        int64_t defence;
        int64_t taken;
    };
    // Reduction comes first, then defence, then a floor of 5 % of the reduced amount. 100 at 0.2
    // is 80, less 30 is 50. 1000 less 990 would be 10, but the floor lifts it to 50. 10 less 30 is
    // below zero and ends at 1. With 1 at 0.6 the reduced 0.4 rounds to 0, and the floor does not
    // raise that.
    const Case cases[] = {
        {100, 0.2, 30, 50}, {10, 0.0, 30, 1}, {10, 0.8, 0, 2},   {1, 0.6, 0, 0},
        {0, 0.0, 0, 0},     {-5, 0.0, 0, 0},  {40, 0.0, 10, 30}, {1000, 0.0, 990, 50},
    };
    auto [player, health] = entity<FakePlayer>(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " r" << c.reduction << " d" << c.defence);
        player->reduction = c.reduction;
        player->defence = c.defence;
        EXPECT_EQ(health->compute_damage_taken(c.raw), c.taken);
    }
    // Any other owner takes the raw amount whatever its fields.
    auto [enemy, enemy_health] = entity<FakePlayer>(100, "enemy");
    // The class is still the fake player, so the result shows that group membership, not the type,
    // brings in reduction and defence.
    enemy->remove_from_group("player");
    enemy->reduction = 0.5;
    enemy->defence = 1000;
    EXPECT_EQ(enemy_health->compute_damage_taken(37), 37);
    // A component with neither owner nor tree passes the raw amount through.
    HealthComponent loose;
    EXPECT_EQ(loose.compute_damage_taken(12), 12);
}

TEST_F(HealthTest, DamageSignalsEveryChangeAndDeathOnce) {
    auto [owner, health] = entity(30);
    std::vector<std::pair<int64_t, int64_t>> changes;
    int deaths = 0;
    // Connected after the entry, so the first fill is not among the recorded changes.
    health->health_changed.connect([&](int64_t c, int64_t m) { changes.push_back({c, m}); });
    health->died.connect([&]() { ++deaths; });

    health->take_damage(10);
    health->take_damage(0);
    // 20 less 50 stops at 0, and the announced value is the clamped one. The two hits after it
    // find a dead owner and signal nothing.
    health->take_damage(50);
    health->take_damage(5);
    health->take_true_damage(5);
    EXPECT_EQ(changes, (std::vector<std::pair<int64_t, int64_t>>{{20, 30}, {0, 30}}));
    EXPECT_EQ(deaths, 1);

    health->heal(10);
    EXPECT_EQ(health->get_current_health(), 0) << "the dead are not healed";
    // A restore brings it back, and it can die again.
    health->set_current_health(30);
    health->set_current_health(30);
    health->set_max_health(60);
    health->take_true_damage(100);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(changes.size(), 4u) << "setting the same value or the maximum announces nothing";
}

TEST_F(HealthTest, TrueDamageSkipsReductionAndDefence) {
    auto [player, health] = entity<FakePlayer>(100);
    player->defence = 1000;
    player->reduction = 0.8;
    health->take_damage(50);
    // 50 at 0.8 leaves 10, and 5 % of 10 is 0.5, which counts as 1. A floor taken from the raw 50
    // would cost more than 1.
    EXPECT_EQ(health->get_current_health(), 99) << "reduced to 10, armoured down to its 5 % floor";
    health->take_true_damage(50);
    EXPECT_EQ(health->get_current_health(), 49);
    health->take_true_damage(-3);
    EXPECT_EQ(health->get_current_health(), 49);
}

TEST_F(HealthTest, ABurningBossHealsAtHalfRate) {
    struct Case {
        const char* name;
        bool boss;
        const char* marker_parent; // "", "Visuals" or null for no burn
        const char* marker;
        int64_t heal;
        int64_t healed;
    };
    // Half rates round upwards: 1 gives 0.5 and heals 1, 3 gives 1.5 and heals 2. The burn is
    // recognised by the name of a marker node, either directly under the boss or under its
    // "Visuals" child.
    const Case cases[] = {
        {"burning boss heals 1", true, "", "AffixBurnDebuff", 1, 1},
        {"burning boss heals 3", true, "", "DayBurnDebuff", 3, 2},
        {"burn under the visuals", true, "Visuals", "AffixBurnDebuff", 10, 5},
        {"boss not burning", true, nullptr, "", 10, 10},
        {"burning enemy that is no boss", false, "", "AffixBurnDebuff", 10, 10},
        {"another marker", true, "", "AffixPoisonDebuff", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [boss, health] = entity<Boss>(100, "enemy");
        boss->boss = c.boss;
        // Null means no marker at all, while an empty string means a marker directly under the
        // boss, so the null test must come before the first character is read.
        if (c.marker_parent) {
            Node* host = boss;
            if (c.marker_parent[0]) {
                host = boss->make_child<Node2D>();
                host->set_name(c.marker_parent);
            }
            host->make_child<Node2D>()->set_name(c.marker);
        }
        // Starting at 50 of 100 leaves room for the largest heal in the table, so the cap cannot
        // hide a wrong rate.
        health->set_current_health(50);
        health->heal(c.heal);
        EXPECT_EQ(health->get_current_health(), 50 + c.healed);
    }
    auto [owner, health] = entity(100);
    health->set_current_health(95);
    // Adding the largest 64-bit value to 95 would overflow; the result must still be the maximum.
    health->heal(INT64_MAX);
    EXPECT_EQ(health->get_current_health(), 100);
}

TEST_F(HealthTest, EnteringTheTreeFillsHealthAndAnnouncesItOnce) {
    auto owner = std::make_unique<Node2D>();
    auto* health = owner->make_child<HealthComponent>();
    // Both the maximum and the listener have to be in place before the owner enters the tree,
    // since the entry itself does the filling and announcing.
    health->set_max_health(80);
    std::vector<std::pair<int64_t, int64_t>> changes;
    health->health_changed.connect([&](int64_t c, int64_t m) { changes.push_back({c, m}); });
    world->add_child(std::move(owner));
    EXPECT_EQ(changes, (std::vector<std::pair<int64_t, int64_t>>{{80, 80}}));
    EXPECT_EQ(health->get_name(), "HealthComponent");

    auto empty = std::make_unique<Node2D>();
    auto* none = empty->make_child<HealthComponent>();
    // With a maximum of 0 the fill changes nothing, so nothing is announced.
    none->set_max_health(0);
    int calls = 0;
    none->health_changed.connect([&](int64_t, int64_t) { ++calls; });
    world->add_child(std::move(empty));
    EXPECT_EQ(calls, 0);
}

// A level taken out of the tree and put back (a detached level) keeps its monsters' wounds and its dead.
TEST_F(HealthTest, ADetachedAndReattachedLevelKeepsItsMonstersHealth) {
    struct Case {
        int64_t max, damage, after;
    };
    const Case cases[] = {{100, 30, 70}, {50, 50, 0}, {80, 0, 80}};
    auto made = std::make_unique<Node2D>();
    // A plain pointer keeps the level reachable after the unique pointer has been moved into the
    // tree; the same pointer later names the child to remove.
    Node* level = made.get();
    std::vector<HealthComponent*> healths;
    for (const Case& c : cases) {
        auto* h = level->make_child<Enemy>()->make_child<HealthComponent>();
        h->set_max_health(c.max);
        healths.push_back(h);
    }
    // The first entry fills them.
    world->add_child(std::move(made));
    for (size_t i = 0; i < healths.size(); ++i) {
        ASSERT_EQ(healths[i]->get_current_health(), cases[i].max);
        healths[i]->take_true_damage(cases[i].damage, false);
    }
    int changes = 0;
    // Connected after the wounds were dealt, so the counter sees just what the second entry does,
    // and that must be nothing.
    for (HealthComponent* h : healths) h->health_changed.connect([&](int64_t, int64_t) { ++changes; });
    // The returned pointer now owns the level and keeps its monsters alive through the steps
    // outside the tree. A refill on re-entry would turn 70 into 100 and bring the monster at 0
    // back to life.
    std::unique_ptr<Node> held = world->remove_child(level);
    tree.step(3);
    world->add_child(std::move(held));
    tree.step(1);
    for (size_t i = 0; i < healths.size(); ++i) EXPECT_EQ(healths[i]->get_current_health(), cases[i].after) << i;
    EXPECT_EQ(changes, 0);
}

} // namespace
