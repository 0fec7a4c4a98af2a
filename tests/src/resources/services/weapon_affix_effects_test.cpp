// The weapon affix service on a real player body: which procs a damaging hit sets off (thunder at its
// chance and damage, flame and venom from the weapon or a set grant, the tool's own hook), the damage over
// time they leave on enemies (stacks, tick counts, rhythm, a death by a tick) and on the player (debuff
// entries, the boss burn's halved healing, clearing).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/effects/poison_debuff/poison_debuff_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

// An enemy stand-in: it loses health on every hit and logs each amount.
class Target : public Node2D, public CombatDamageTarget {
public:
    std::vector<int64_t> hits;
    HealthComponent* health = nullptr;
    // The large default keeps the target alive through long series of ticks; the test about a
    // death passes a small value instead.
    explicit Target(int64_t max_health = 100000) {
        health = make_child<HealthComponent>();
        health->set_name("HealthComponent");
        health->set_max_health(max_health);
        health->set_current_health(max_health);
    }
    void _ready() override { add_to_group(GameGroups::ENEMY); }
    // Logs the amount before health changes, so the hit that kills is recorded too. The flag is
    // ignored.
    void take_damage(int64_t amount, bool) override {
        hits.push_back(amount);
        health->set_current_health(health->get_current_health() - amount);
    }
};

constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

class WeaponAffixTest : public ::testing::Test {
protected:
    // The virtual clock is switched on before any node exists. Every node is owned by the tree,
    // and the members below are only views into it.
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        // The lambda reads the member on each call, so a test decides the next chance roll just by
        // assigning to roll.
        fx->set_random_source([this] { return roll; });
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The raw pointer has to be taken before add_child receives ownership, because node is
        // null afterwards.
        player = dynamic_cast<Player*>(node.get());
        player->set_position({100, 100});
        level->add_child(std::move(node));
        target = level->make_child<Target>();
        target->set_position({140, 100});
        tree.step(1);
    }
    // The clock switch is static and outlives the fixture, so it is turned back for the tests that
    // follow.
    void TearDown() override { Time::use_virtual_clock(false); }

    // Works on a duplicate, so that the affix is written to this test's item and not to the loaded
    // template. The step after equipping comes before any hit is applied.
    void wield(const std::string& affix, double power = 1.0) {
        auto item =
            std::dynamic_pointer_cast<ItemDataTool>(ItemTemplates::load_item(SWORD, "test")->duplicate_item(true));
        item->affix_id = affix;
        item->affix_power_mult = power;
        player->equip_tool(item);
        tree.step(1);
    }
    // Runs the service's update in frames of 1/8 s (exact in binary, so tick counts come out whole).
    void run(double seconds) {
        // Calls the service directly instead of stepping the tree. Times are rounded to whole
        // frames: run(1.0) makes 8 calls, and run(3.1) makes 25, which is 3.125 s.
        for (int i = 0, n = int(std::lround(seconds * 8.0)); i < n; ++i) fx->update_damage_over_time(0.125);
    }

    SceneTree tree;
    WeaponAffixEffects* fx = nullptr;
    Node2D* level = nullptr;
    Player* player = nullptr;
    Target* target = nullptr;
    double roll = 0.0;
};

TEST_F(WeaponAffixTest, ThunderStrikesAtItsChanceForItsDamage) {
    struct Case {
        double power, chance;
        int64_t damage;
    };
    // Chance and damage both grow in proportion to power, from 0.12 and 80: a power of 5.5 gives
    // 0.66 and 440. The hit's own damage of 10 plays no part in the strike.
    for (const Case c : {Case{1.0, 0.12, 80}, Case{1.25, 0.15, 100}, Case{2.0, 0.24, 160}, Case{5.5, 0.66, 440}}) {
        SCOPED_TRACE(c.power);
        wield("thunder", c.power);
        target->hits.clear();
        // Rolling just below and then just above the chance pins the threshold from both sides;
        // the second hit must leave the count at one.
        roll = c.chance - 0.001;
        fx->apply_player_weapon_hit_effects(player, target, 10);
        ASSERT_EQ(target->hits.size(), 1u);
        EXPECT_EQ(target->hits[0], c.damage);
        roll = c.chance + 0.001;
        fx->apply_player_weapon_hit_effects(player, target, 10);
        EXPECT_EQ(target->hits.size(), 1u);
    }
}

TEST_F(WeaponAffixTest, NothingProcsWithoutHealthTakenOrWithoutAWeapon) {
    wield("flame");
    // Zero damage means the hit took no health, so even a flame weapon leaves no entry on the
    // target.
    fx->apply_player_weapon_hit_effects(player, target, 0);
    EXPECT_EQ(fx->find_enemy_dot(target), nullptr);
    player->equip_hand();
    tree.step(1);
    fx->apply_player_weapon_hit_effects(player, target, 10);
    EXPECT_EQ(fx->find_enemy_dot(target), nullptr);
}

// A tool that counts its own hook.
class HookTool : public ToolScene {
public:
    int hooked = 0;
    int64_t last = 0;
    void on_weapon_hit(Node*, int64_t damage) override {
        ++hooked;
        last = damage;
    }
};

TEST_F(WeaponAffixTest, TheWieldedToolHearsEachDamagingHit) {
    // Equipping builds the tool from its scene path, so the class has to be registered under that
    // path before equip_tool runs.
    SceneRegistry::register_scene("res://tests/hook_tool",
                                  [] { return std::unique_ptr<Node>(std::make_unique<HookTool>()); });
    auto item = std::make_shared<ItemDataTool>();
    item->tool_scene_path = "res://tests/hook_tool";
    player->equip_tool(item);
    tree.step(1);
    auto* hook = dynamic_cast<HookTool*>(player->get_current_tool());
    ASSERT_NE(hook, nullptr);
    fx->apply_player_weapon_hit_effects(player, target, 17);
    // A hit of zero is not passed on, so the counter stays at 1 and the last damage at 17.
    fx->apply_player_weapon_hit_effects(player, target, 0);
    EXPECT_EQ(hook->hooked, 1);
    EXPECT_EQ(hook->last, 17);
}

TEST_F(WeaponAffixTest, VenomStacksAndTicksTenTimes) {
    wield("venom");
    fx->apply_player_weapon_hit_effects(player, target, 10);
    EXPECT_TRUE(PoisonDebuffVfx::has_marker(target, WeaponAffixEffects::AFFIX_POISON_NODE_NAME));
    run(10.0);
    // One stack deals 3 a second for ten seconds. Entry and marker must both be gone by then, or
    // the second half would start with a leftover stack.
    EXPECT_EQ(target->hits, std::vector<int64_t>(10, 3));
    EXPECT_EQ(fx->find_enemy_dot(target), nullptr);
    EXPECT_FALSE(PoisonDebuffVfx::has_marker(target, WeaponAffixEffects::AFFIX_POISON_NODE_NAME));

    // Three hits a second apart: three stacks, ticks of 9, the ten counted again from the third hit.
    target->hits.clear();
    fx->apply_player_weapon_hit_effects(player, target, 10);
    run(1.0);
    fx->apply_player_weapon_hit_effects(player, target, 10);
    run(1.0);
    fx->apply_player_weapon_hit_effects(player, target, 10);
    run(10.0);
    // Each of the first two seconds ends in one tick, at one stack (3) and at two (6). The third
    // hit starts the count of ten anew, which makes twelve ticks in all.
    std::vector<int64_t> expected = {3, 6};
    expected.insert(expected.end(), 10, 9);
    EXPECT_EQ(target->hits, expected);
}

TEST_F(WeaponAffixTest, PoisonCapsAtAHundredStacksAndTakesTheLatestPower) {
    wield("venom");
    for (int i = 0; i < 105; ++i) fx->apply_player_weapon_hit_effects(player, target, 10);
    // 105 hits are capped at 100 stacks, and 100 x 3 gives the tick of 300.
    EXPECT_EQ(fx->find_enemy_dot(target)->poison_stacks, 100);
    EXPECT_EQ(fx->find_enemy_dot(target)->poison_tick_damage, 300);

    // A second target is needed because the first is already at the cap.
    auto* other = level->make_child<Target>();
    tree.step(1);
    for (int i = 0; i < 10; ++i) fx->_apply_venom(other, 1.0);
    fx->_apply_venom(other, 2.0);
    // The newest power applies to all the stacks, old ones included: 11 stacks x 3 x 2.0 = 66.
    // Stacks that kept their own power would give 10 x 3 + 6 = 36.
    EXPECT_EQ(fx->find_enemy_dot(other)->poison_tick_damage, 66);
}

TEST_F(WeaponAffixTest, ARepeatedPoisonKeepsItsTickRhythm) {
    fx->_apply_venom(target, 1.0);
    run(1.0);
    run(0.625);
    ASSERT_EQ(target->hits.size(), 1u);
    // Poison is renewed at 1.625 s, between the ticks at 1 s and 2 s. Nothing may happen up to
    // 1.875 s, and the second tick must still come at 2.0 s; a timer restarted by the new hit
    // would delay it to 2.625 s.
    fx->_apply_venom(target, 1.0);
    run(0.25);
    EXPECT_EQ(target->hits.size(), 1u);
    run(0.125);
    EXPECT_EQ(target->hits.size(), 2u);
}

TEST_F(WeaponAffixTest, FlameBurnsByItsPower) {
    struct Case {
        double power;
        size_t ticks;
        int64_t tick;
    };
    // Power raises both the tick and the number of ticks, rounded to whole numbers: 30 x 1.25 =
    // 37.5 becomes 38, and 10 x 1.25 = 12.5 becomes 13.
    for (const Case c : {Case{1.0, 10, 30}, Case{1.25, 13, 38}}) {
        SCOPED_TRACE(c.power);
        target->hits.clear();
        wield("flame", c.power);
        fx->apply_player_weapon_hit_effects(player, target, 10);
        EXPECT_TRUE(BurnDebuffVfx::is_burning(target));
        // 100 frames of 0.05 s make 5 s, by which time all the ticks have fallen and the marker is
        // gone at either power.
        for (int i = 0; i < 100; ++i) fx->update_damage_over_time(0.05);
        EXPECT_EQ(target->hits, std::vector<int64_t>(c.ticks, c.tick));
        EXPECT_FALSE(BurnDebuffVfx::is_burning(target));
    }
}

TEST_F(WeaponAffixTest, AnEnemyKilledByPoisonGetsNoBurnTickThatFrame) {
    // Three points of health are exactly one poison tick, so the first tick kills.
    auto* frail = level->make_child<Target>(3);
    tree.step(1);
    fx->_apply_venom(frail, 1.0);
    fx->_apply_flame(frail, 1.0);
    // One long frame makes both effects due together. Poison is dealt first, and the burn must
    // then see the dead body and add no second hit.
    fx->update_damage_over_time(1.0);
    EXPECT_EQ(frail->hits, std::vector<int64_t>({3}));
    // The next update is what the test allows for removing the dead enemy's entry and its burn
    // marker.
    fx->update_damage_over_time(0.1);
    EXPECT_EQ(fx->find_enemy_dot(frail), nullptr);
    EXPECT_FALSE(BurnDebuffVfx::is_burning(frail));
}

TEST_F(WeaponAffixTest, PlayerPoisonShowsItsDebuffEntryAndTicks) {
    const int64_t before = player->get_current_health();
    fx->apply_enemy_attack_poison_to_player(player, 4.0, 3.0, 5);
    fx->apply_enemy_attack_poison_to_player(player, 4.0, 3.0, 5);
    ASSERT_NE(player->buff_component, nullptr);
    EXPECT_TRUE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_POISON_DEBUFF_ID));
    // Two applications of 4 stack to a tick of 8.
    EXPECT_EQ(fx->find_player_dot(player)->poison_tick_damage, 8);
    run(3.0);
    EXPECT_LT(player->get_current_health(), before);
    EXPECT_EQ(fx->find_player_dot(player), nullptr);
    EXPECT_FALSE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_POISON_DEBUFF_ID));
    // Ignored: no damage, or no player.
    fx->apply_enemy_attack_poison_to_player(player, 0.0);
    fx->apply_enemy_attack_poison_to_player(nullptr, 5.0);
    EXPECT_EQ(fx->get_player_dot_count(), 0u);
}

TEST_F(WeaponAffixTest, ABossBurnHalvesHealingUntilItEnds) {
    // Leaves room below full health, so that the healing measured is not cut off by the maximum.
    player->health_component->set_current_health(50);
    fx->apply_enemy_attack_burn_to_player(player, 5.0, 3.0);
    EXPECT_TRUE(fx->is_player_boss_burn_active(player));
    EXPECT_TRUE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_BOSS_BURN_DEBUFF_ID));
    int64_t h = player->get_current_health();
    player->heal(15);
    // Half of 15 is 7.5, and the fraction is dropped.
    EXPECT_EQ(player->get_current_health() - h, 7);
    // Rounds to 3.125 s, just past the burn's 3 s.
    run(3.1);
    EXPECT_FALSE(fx->is_player_boss_burn_active(player));
    // Health is read again because the burn has changed it since the first reading.
    h = player->get_current_health();
    player->heal(15);
    EXPECT_EQ(player->get_current_health() - h, 15);
}

TEST_F(WeaponAffixTest, ADefendersFlameBurnsWithoutTheHealingPenalty) {
    fx->apply_weapon_burn_to_player(player, 1.0);
    // Either marker will do: the common burning state or the affix's own node under the player's
    // visuals.
    EXPECT_TRUE(
        BurnDebuffVfx::is_burning(player) ||
        player->find_child("Visuals", false)->find_child(WeaponAffixEffects::PLAYER_AFFIX_BURN_NODE_NAME, false));
    EXPECT_FALSE(fx->is_player_boss_burn_active(player));
    EXPECT_FALSE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_BOSS_BURN_DEBUFF_ID));
    EXPECT_DOUBLE_EQ(fx->get_player_healing_mult(player), 1.0);
}

TEST_F(WeaponAffixTest, ClearingEndsThePlayersEffectsAndDropsFreedBodies) {
    fx->apply_enemy_attack_poison_to_player(player, 5.0);
    fx->apply_enemy_attack_burn_to_player(player, 5.0);
    // Despite its name, this call ends the burn too, so both debuff entries must disappear.
    fx->clear_player_poison(player);
    EXPECT_EQ(fx->get_player_dot_count(), 0u);
    EXPECT_FALSE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_POISON_DEBUFF_ID));
    EXPECT_FALSE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_BOSS_BURN_DEBUFF_ID));

    fx->apply_enemy_attack_poison_to_player(player, 5.0);
    // The player is taken out while its poison still runs. The call with null names no body but
    // must still drop the stale entry. The pointer is not used again after this line.
    player->get_parent()->remove_child(player);
    fx->clear_player_poison(nullptr);
    EXPECT_EQ(fx->get_player_dot_count(), 0u);
}

TEST_F(WeaponAffixTest, AffixPowerBelowOneOrNotFiniteCountsAsOne) {
    ItemDataTool item;
    // NaN has its own place in the list because it compares false with everything, so a plain test
    // for values below one would let it through.
    for (double p : {0.0, -3.0, 0.5, std::nan(""), double(INFINITY)}) {
        item.affix_power_mult = p;
        EXPECT_DOUBLE_EQ(WeaponAffixEffects::affix_power_of(&item), 1.0) << p;
    }
    item.affix_power_mult = 2.5;
    EXPECT_DOUBLE_EQ(WeaponAffixEffects::affix_power_of(&item), 2.5);
}

// A raid defender as the procs see it: a clone in the group "raid_defender" with its weapon item.
class Defender : public Enemy, public AiWeaponWielder {
public:
    // Tests swap this between hits, so one clone can play all the affixes in turn.
    std::shared_ptr<ItemDataTool> weapon;
    double set_venom = 0.0;
    std::shared_ptr<ItemDataTool> get_weapon_tool_data() const override { return weapon; }
    double get_boss_set_venom_power_mult() const override { return set_venom; }
    void _ready() override { add_to_group(GameGroups::RAID_DEFENDER); }
};

TEST_F(WeaponAffixTest, ARaidDefendersHitBurnsPoisonsOrStrikesThePlayer) {
    auto* defender = level->make_child<Defender>();
    tree.step(1);
    auto weapon = [](const std::string& affix, double power) {
        auto item = std::make_shared<ItemDataTool>();
        item->affix_id = affix;
        item->affix_power_mult = power;
        return item;
    };
    // Flame: the weapon burn, without the boss burn's healing penalty.
    defender->weapon = weapon("flame", 1.0);
    fx->apply_defender_weapon_hit_effects(defender, player, 10, {});
    ASSERT_NE(fx->find_player_dot(player), nullptr);
    EXPECT_EQ(fx->find_player_dot(player)->burn_tick_damage, 30);
    EXPECT_FALSE(fx->is_player_boss_burn_active(player));
    // Clears the burn, so that the venom part starts without an entry.
    fx->clear_player_poison(player);
    // Venom: the clone's own set venom counts when it is stronger.
    defender->weapon = weapon("venom", 1.0);
    defender->set_venom = 2.0;
    fx->apply_defender_weapon_hit_effects(defender, player, 10, {});
    // The stronger of the two powers counts, not their sum: 3 x 2.0 = 6, where adding them would
    // give 9.
    EXPECT_EQ(fx->find_player_dot(player)->poison_tick_damage, 6);
    fx->clear_player_poison(player);
    // Thunder through the player's intake.
    defender->weapon = weapon("thunder", 1.0);
    defender->set_venom = 0.0;
    // A roll of 0 lies below the chance at any power, so the strike is certain.
    roll = 0.0;
    const int64_t before = player->get_current_health();
    fx->apply_defender_weapon_hit_effects(defender, player, 10, {});
    // Only a loss is required, not the full amount, because the damage goes through the player's
    // own handling.
    EXPECT_LT(player->get_current_health(), before);
    // A hit that dealt nothing procs nothing.
    defender->weapon = weapon("flame", 1.0);
    fx->apply_defender_weapon_hit_effects(defender, player, 0, {});
    EXPECT_EQ(fx->find_player_dot(player), nullptr);
}

} // namespace
