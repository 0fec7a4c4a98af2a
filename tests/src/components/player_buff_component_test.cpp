/*
 * Checks how timed buffs and debuffs are stored, merged, expired and carried between bodies, and
 * how they combine with standing bonuses into the final stats. A virtual clock and SceneTree steps
 * drive time, so expiry is repeatable without waiting. The fakes stand in for the player body and
 * the bonus sources; tests hang the sources under the root, and the component has to find them
 * there by itself. A change to the buff list refreshes the body first and then emits
 * buffs_changed, which the fixture counts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace {

// Records what the component pushes to the body. Membership in "player" is what earns the refresh,
// so the constructor joins that group.
class FakeBody : public PlayerBody {
public:
    int refreshes = 0;
    // -1 is no bonus any test produces, so it shows that nothing has been pushed yet.
    int64_t defence_buff_bonus = -1;
    std::shared_ptr<ItemData> tool;
    FakeBody() { add_to_group("player"); }
    void set_defence(int64_t) override {}
    void set_defence_buff_bonus(int64_t b) override { defence_buff_bonus = b; }
    void refresh_stats_from_buffs() override { ++refreshes; }
    std::shared_ptr<ItemData> get_equipped_tool_data() const override { return tool; }
};

// Reports weapon kind 3 and pays its weapon bonuses for kind 3 only. A component that passed on
// any other kind would get 0, so the sums below also prove the kind is handed through.
class FakeSkills : public Node, public SkillTreeBonusSource {
public:
    double flat = 0, pct = 0, lifesteal = 0, cooldown = 0, move = 0, reduction = 0;
    int64_t defence = 0;
    // The name is how the source can be found in the tree, since no test passes a pointer to the
    // component.
    FakeSkills() { set_name(NODE_NAME); }
    int64_t weapon_kind_from_player(Node*) const override { return 3; }
    double get_attack_flat_bonus(int64_t k) const override { return k == 3 ? flat : 0; }
    double get_attack_percent_bonus(int64_t k) const override { return k == 3 ? pct : 0; }
    double get_lifesteal_percent_bonus(int64_t k) const override { return k == 3 ? lifesteal : 0; }
    double get_skill_cooldown_reduction_percent_bonus(int64_t k) const override { return k == 3 ? cooldown : 0; }
    int64_t get_defence_bonus() const override { return defence; }
    double get_move_speed_percent_bonus() const override { return move; }
    double get_damage_reduction_percent_bonus() const override { return reduction; }
};

class FakePets : public Node, public PetBonusSource {
public:
    // Handed out by reference, so a test can replace the object and the next stat query sees the
    // new bonuses.
    Json bonuses = Json::object();
    FakePets() { set_name(NODE_NAME); }
    const Json& get_combined_bonuses() const override { return bonuses; }
};

// Only `total` and `pct` can be set; the other getters return 0, so they add nothing to the sums
// if they are read.
class FakeUpgrades : public Node, public PermanentUpgradeSource {
public:
    double total = 0, pct = 0;
    FakeUpgrades() { set_name("PlayerManager"); }
    double get_permanent_attack_total() override { return total; }
    double get_permanent_attack_percent_bonus() override { return pct; }
    int64_t get_permanent_attack_flat() override { return 0; }
    double get_permanent_attack_bonus() override { return 0; }
    int64_t get_permanent_max_health_flat() override { return 0; }
};

class FakeAds : public Node, public DailyAttackBonusSource {
public:
    double bonus = 0;
    FakeAds() { set_name(NODE_NAME); }
    double get_daily_random_attack_percent_bonus() const override { return bonus; }
};

class FakeSets : public Node, public BossSetBonusSource {
public:
    double lifesteal = 0;
    FakeSets() { set_name(NODE_NAME); }
    double get_lifesteal_percent() const override { return lifesteal; }
};

class BuffTest : public ::testing::Test {
protected:
    // A value member, so the tree exists before SetUp and outlives the raw pointers below, which
    // it owns through its nodes.
    SceneTree tree;
    FakeBody* body = nullptr;
    PlayerBuffComponent* buffs = nullptr;
    int signals = 0;

    void SetUp() override {
        // Comes before any node is made, so that all times in a test are taken from the same
        // virtual clock.
        Time::use_virtual_clock(true);
        body = tree.get_root()->make_child<FakeBody>();
        buffs = add_component(body);
        buffs->buffs_changed.connect([this]() { ++signals; });
    }

    // Also used for further bodies, whose signals are not counted by the fixture. The owner is set
    // before the node enters the tree, so it is known by the time the component starts running.
    static PlayerBuffComponent* add_component(Node* owner) {
        auto c = std::make_unique<PlayerBuffComponent>();
        c->set_owner(owner);
        return owner->add_child(std::move(c));
    }
    // The tier number is written into name, description and icon, so a test can read off which
    // item supplied the look: "name 3" comes from tier 3.
    static std::shared_ptr<ItemDataConsumableBuff> item(const std::string& id, double duration = 10.0,
                                                        ConsumableTier::Tier tier = ConsumableTier::COMMON) {
        auto it = std::make_shared<ItemDataConsumableBuff>();
        it->buff_id = id;
        it->duration_sec = duration;
        it->tier = tier;
        it->name = "name " + std::to_string(int(tier));
        it->description = "text " + std::to_string(int(tier));
        it->texture = "res://icon" + std::to_string(int(tier)) + ".png";
        return it;
    }
    // The game's own gear rules know the gatling by its name.
    void wield_gatling() {
        auto gun = std::make_shared<ItemDataTool>();
        gun->name = "加特林";
        body->tool = gun;
    }
};

TEST_F(BuffTest, ABuffLastsItsDurationOnTheGameClockAndAZeroDurationTenMilliseconds) {
    buffs->apply_consumable_buff(*item("a", 1.0));
    buffs->apply_consumable_buff(*item("zero", 0.0));
    EXPECT_EQ(signals, 2);
    EXPECT_EQ(body->refreshes, 2) << "each change refreshes the body's stats first";
    const int64_t start = buffs->get_game_time_msec();
    // The clock does not move between the two calls and the read, so the expiry is exactly 10 ms
    // after `start`.
    EXPECT_EQ(buffs->get_buffs()[1].expires_at_msec, start + 10);
    // The stated duration is stored as given; the minimum of 10 ms applies to the expiry alone.
    EXPECT_DOUBLE_EQ(buffs->get_buffs()[1].duration_sec, 0.0);
    // One step lasts longer than 10 ms and much less than a second, so it ends "zero" and leaves
    // "a". Expiry emits the signal too, which brings the count to 3.
    tree.step(1);
    EXPECT_FALSE(buffs->has_buff("zero"));
    EXPECT_TRUE(buffs->has_buff("a"));
    EXPECT_EQ(signals, 3);
    tree.advance(1.0);
    EXPECT_FALSE(buffs->has_buff("a"));
    EXPECT_EQ(signals, 4);
}

TEST_F(BuffTest, TheClockStandsStillWhilePaused) {
    buffs->apply_consumable_buff(*item("a", 5.0));
    tree.advance(1.0);
    const double before = buffs->get_remaining_sec("a");
    // The tolerance allows for whole frames: 5.0 minus about 1.0 leaves roughly 4.0.
    EXPECT_NEAR(before, 4.0, 0.05);
    tree.set_paused(true);
    tree.advance(5.0);
    const double frozen = buffs->get_remaining_sec("a");
    EXPECT_NEAR(frozen, before, 0.02) << "it stops at the first frame that sees the pause";
    tree.advance(5.0);
    // The first paused stretch may lose a frame, the second may not, hence the exact comparison
    // here.
    EXPECT_DOUBLE_EQ(buffs->get_remaining_sec("a"), frozen);
    EXPECT_TRUE(buffs->has_buff("a"));
    tree.set_paused(false);
    tree.advance(2.0);
    EXPECT_NEAR(buffs->get_remaining_sec("a"), frozen - 2.0, 0.04);
    // Two pauses of 5 seconds were skipped. Game time leaves them out, so the buff lost only the 2
    // seconds that ran after the pause.
    EXPECT_NEAR(double(buffs->get_paused_ms_accumulated()), 10000.0, 40.0);
    EXPECT_DOUBLE_EQ(buffs->get_remaining_sec("missing"), 0.0);
}

TEST_F(BuffTest, ALowerTierItemMergesItsBestStatsButKeepsTheStrongerLook) {
    auto strong = item("food", 30.0, ConsumableTier::SACRED);
    strong->attack_damage_flat = 5;
    strong->crit_chance = 0.1;
    strong->roll_reload_mult = 0.8;
    strong->skill_cooldown_mult = 0.9;
    buffs->apply_consumable_buff(*strong);
    const int64_t first_expiry = buffs->get_buffs()[0].expires_at_msec;
    // Leaves the strong buff about 29 seconds. The weak one would end 5 seconds from now, so a
    // merge that took the newer expiry would show up as a shorter one.
    tree.advance(1.0);

    auto weak = item("food", 5.0, ConsumableTier::COMMON);
    weak->attack_damage_flat = 2;
    weak->crit_chance = 0.3;
    weak->defence_bonus = 4;
    weak->roll_reload_mult = 1.2;
    weak->skill_cooldown_mult = 0.7;
    buffs->apply_consumable_buff(*weak);
    ASSERT_EQ(buffs->get_buffs().size(), 1u);
    const auto& e = buffs->get_buffs()[0];
    // Each stat is merged on its own: the larger bonus wins (5 over 2, 0.3 over 0.1), and for a
    // cooldown factor the smaller one does (0.7 under 0.9).
    EXPECT_EQ(e.attack_damage_flat, 5);
    EXPECT_DOUBLE_EQ(e.crit_chance, 0.3);
    EXPECT_EQ(e.defence_bonus, 4);
    EXPECT_DOUBLE_EQ(e.roll_reload_mult, 0.8) << "a factor of 1 or more leaves it";
    EXPECT_DOUBLE_EQ(e.skill_cooldown_mult, 0.7);
    EXPECT_EQ(e.expires_at_msec, first_expiry) << "a merge never shortens";
    // The duration follows the latest item even though the expiry did not, so the two need not
    // agree after a merge.
    EXPECT_DOUBLE_EQ(e.duration_sec, 5.0);
    EXPECT_EQ(e.tier, ConsumableTier::SACRED);
    EXPECT_EQ(e.display_name, "name 3");
    EXPECT_EQ(e.icon, "res://icon3.png");

    // An equal or higher tier takes over the look.
    auto top = item("food", 60.0, ConsumableTier::MYSTERIOUS);
    buffs->apply_consumable_buff(*top);
    EXPECT_EQ(buffs->get_buffs()[0].display_name, "name 5");
    // 60 seconds from now lies beyond the first expiry, which was 30 seconds from the start, so
    // here the merge does extend the time.
    EXPECT_GT(buffs->get_buffs()[0].expires_at_msec, first_expiry);
}

TEST_F(BuffTest, BuffItemsWithoutAnIdAreRefusedWithAWarning) {
    LogCapture capture;
    auto nameless = item("");
    nameless->name = "药水";
    buffs->apply_consumable_buff(*nameless);
    // The warning names the item because there is no id to report. The refusal happens before any
    // change, so neither a signal nor an entry follows.
    EXPECT_TRUE(capture.contains("ItemDataConsumableBuff missing buff_id: 药水"));
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(buffs->get_buffs().empty());
}

TEST_F(BuffTest, DebuffsRefreshTheirTimeTheirSlowAndTheirReduction) {
    // An empty id or a duration of 0 is dropped silently. This differs from consumables, where a
    // zero duration still makes a short buff.
    buffs->apply_debuff("", 3.0, "x");
    buffs->apply_debuff("burn", 0.0, "x");
    EXPECT_EQ(signals, 0);

    buffs->apply_debuff("burn", 5.0, "灼烧", "", "res://burn.png", 0.7, 0.1);
    const int64_t five = buffs->get_buffs()[0].expires_at_msec;
    buffs->apply_debuff("burn", 2.0, "灼烧2", "d", "", 0.9, 0.05);
    // Takes a copy, so the later calls on the same id cannot alter what is checked here.
    auto e = buffs->get_buffs()[0];
    EXPECT_EQ(e.expires_at_msec, five) << "without replace the later expiry wins";
    EXPECT_EQ(e.display_name, "灼烧2");
    // The second call passed an empty icon, which keeps the old one, whereas the new name replaced
    // the first.
    EXPECT_EQ(e.icon, "res://burn.png");
    // The harsher slow stays, 0.7 against 0.9, and so does the larger reduction, 0.1 against 0.05.
    EXPECT_DOUBLE_EQ(e.move_speed_mult, 0.7);
    EXPECT_DOUBLE_EQ(e.damage_reduction_percent, 0.1);
    EXPECT_TRUE(e.is_debuff);
    buffs->apply_debuff("burn", 2.0, "灼烧", "", "", 1.0, 0.0, true);
    // The new expiry is 2 seconds away instead of 5. No time has passed between the calls, so the
    // two can be compared directly.
    EXPECT_LT(buffs->get_buffs()[0].expires_at_msec, five) << "replace may end it earlier";

    // Removing by id works for buffs too, and an unknown id is silent.
    buffs->apply_consumable_buff(*item("food"));
    // Read after the buff was added, so the counts below measure the removals alone: none for an
    // unknown or empty id, one for a hit.
    const int before = signals;
    buffs->remove_debuff("nothing");
    buffs->remove_debuff("");
    EXPECT_EQ(signals, before);
    buffs->remove_debuff("food");
    EXPECT_FALSE(buffs->has_buff("food"));
    EXPECT_EQ(signals, before + 1);
}

TEST_F(BuffTest, StatGettersFoldBuffsAndStandingBonusesWithinTheirBounds) {
    auto* skills = tree.get_root()->make_child<FakeSkills>();
    auto* pets = tree.get_root()->make_child<FakePets>();
    auto* upgrades = tree.get_root()->make_child<FakeUpgrades>();
    auto* ads = tree.get_root()->make_child<FakeAds>();
    auto* sets = tree.get_root()->make_child<FakeSets>();

    auto a = item("a");
    a->attack_damage_flat = 2;
    a->attack_damage_percent = 0.1;
    a->attack_speed_mult = 1.2;
    a->move_speed_mult = 1.2;
    a->roll_reload_mult = 0.6;
    a->skill_cooldown_mult = 0.5;
    a->damage_reduction_percent = 0.5;
    a->lifesteal_percent = 0.1;
    a->crit_chance = 0.2;
    a->defence_bonus = 3;
    auto b = item("b");
    b->attack_speed_mult = 1.5;
    b->roll_reload_mult = 0.7;
    b->skill_cooldown_mult = 0.5;
    b->crit_chance = 0.5;
    buffs->apply_consumable_buff(*a);
    buffs->apply_consumable_buff(*b);
    // A debuff shares the list with the buffs and its 0.5 enters the same product as their speed
    // factors.
    buffs->apply_debuff("slow", 5.0, "slow", "", "", 0.5);
    skills->flat = 1.4;
    skills->pct = 0.05;
    skills->reduction = 0.4;
    skills->defence = 2;
    skills->move = 0.1;
    skills->lifesteal = 0.05;
    pets->bonuses = {
        {"attack_flat", 1}, {"attack_percent", 0.05}, {"crit_chance", 0.1}, {"defence", 4}, {"lifesteal", 0.05}};
    upgrades->total = 3.0;
    upgrades->pct = 0.1;
    ads->bonus = 0.2;
    sets->lifesteal = 0.05;

    // Buff 2, skills 1.4, pets 1 and upgrades 3 make 7.4; the integer getter below gives 7.
    EXPECT_DOUBLE_EQ(buffs->get_attack_damage_flat_precise(), 7.4);
    EXPECT_EQ(buffs->get_attack_damage_flat(), 7);
    // Buff 0.1, skills 0.05, pets 0.05, upgrades 0.1 and the daily bonus 0.2 add up to 0.5.
    EXPECT_NEAR(buffs->get_attack_damage_percent(), 0.5, 1e-9);
    // Speed factors multiply, 1.2 * 1.5, while the chances and percentages around them add: crit
    // is 0.2 + 0.5 + 0.1.
    EXPECT_NEAR(buffs->get_attack_speed_mult(), 1.8, 1e-9);
    EXPECT_NEAR(buffs->get_crit_chance(), 0.8, 1e-9);
    // Four sources take part: the buff's 0.1 plus 0.05 each from skills, pets and the boss set.
    EXPECT_NEAR(buffs->get_lifesteal_percent(), 0.25, 1e-9);
    // The getter sums buff 3, skills 2 and pets 4.
    EXPECT_EQ(buffs->get_defence_bonus(), 9);
    // Buffs and the slow give 1.2 * 1.2 only if the debuff is forgotten; the real product is 1.2 *
    // 0.5 = 0.6, which the skill bonus then raises by a tenth.
    EXPECT_NEAR(buffs->get_move_speed_mult(), 0.6 * 1.1, 1e-9) << "a slow lowers the product";
    EXPECT_DOUBLE_EQ(buffs->get_roll_reload_mult(), 0.5) << "0.42 floors at 0.5";
    EXPECT_DOUBLE_EQ(buffs->get_damage_reduction_percent(), 0.8) << "0.9 caps at 0.8";
    // The product 0.5 * 0.5 = 0.25 lies below the lower bound, so 0.35 comes out.
    EXPECT_DOUBLE_EQ(buffs->get_skill_cooldown_duration_mult(), 0.35);
    // Skills and pets received their defence only after the last apply, so their 2 and 4 cannot be
    // in this value.
    EXPECT_EQ(body->defence_buff_bonus, 3) << "pushed when the buffs last changed";

    // Changes the wielded tool without touching the buffs. The getters must therefore read the
    // tool on each call, as no refresh happens in between.
    wield_gatling();
    EXPECT_DOUBLE_EQ(buffs->get_attack_damage_flat_precise(), 4.0) << "7 halved, 3.5 rounded up";
    EXPECT_NEAR(buffs->get_attack_damage_percent(), 0.25, 1e-9);
    // Not every stat is halved: speed drops from 1.8 to 1.5 and crit from 0.8 to 0.5, while attack
    // percent and lifesteal go to exactly half.
    EXPECT_DOUBLE_EQ(buffs->get_attack_speed_mult(), 1.5);
    EXPECT_DOUBLE_EQ(buffs->get_crit_chance(), 0.5);
    EXPECT_NEAR(buffs->get_lifesteal_percent(), 0.125, 1e-9);
    EXPECT_NEAR(buffs->get_lifesteal_percent_before_gatling(), 0.25, 1e-9);
    // The cooldown factor rises from 0.35 to 0.5, so less of the reduction survives with this
    // weapon.
    EXPECT_DOUBLE_EQ(buffs->get_skill_cooldown_duration_mult(), 0.5);

    // The crit chance is a fraction within 0..1 and lifesteal heals at least 1 of any damage.
    pets->bonuses = {{"crit_chance", 5.0}};
    body->tool = nullptr;
    // Buffs and pets now add up to 0.2 + 0.5 + 5.0 = 5.7, which is cut to 1.
    EXPECT_DOUBLE_EQ(buffs->get_crit_chance(), 1.0);
    // A lifesteal of 0.2 on 1 damage would be 0.2, so the minimum of 1 applies; damage of 0 still
    // heals nothing.
    EXPECT_EQ(buffs->get_lifesteal_heal(1), 1);
    // The whole bonus object was replaced, which removed its lifesteal too: 0.1 + 0.05 + 0.05 =
    // 0.2 of 100.
    EXPECT_EQ(buffs->get_lifesteal_heal(100), 20) << "the pets' share is gone";
    EXPECT_EQ(buffs->get_lifesteal_heal(0), 0);
}

TEST_F(BuffTest, OutgoingDamageAddsFlatThenPercentAndRollsCriticals) {
    auto a = item("a", 60.0);
    a->attack_damage_flat = 5;
    a->attack_damage_percent = 0.2;
    buffs->apply_consumable_buff(*a);
    // (10 + 5) * 1.2 = 18; the percentage applies to the flat bonus as well.
    EXPECT_EQ(buffs->compute_damage(10), 18);
    EXPECT_FALSE(buffs->compute_damage_detailed(10).is_critical) << "no chance, no roll";

    auto c = item("crit", 60.0);
    c->crit_chance = 0.5;
    buffs->apply_consumable_buff(*c);
    RandomNumberGenerator rng(7);
    buffs->set_random_generator(&rng);
    int crits = 0;
    for (int i = 0; i < 200; ++i) {
        // A copy of the generator in its present state foretells the next draw without consuming
        // it. It must be taken before the call, which advances `rng`.
        RandomNumberGenerator twin = rng;
        const bool expect_crit = twin.randf() < 0.5;
        const DamageHitResult r = buffs->compute_damage_detailed(10);
        EXPECT_EQ(r.is_critical, expect_crit);
        // A critical hit multiplies the finished 18 by 1.5.
        EXPECT_EQ(r.damage, expect_crit ? 27 : 18);
        crits += r.is_critical;
    }
    // With a chance of 0.5 about 100 of the 200 hits are critical; the wide bounds only rule out a
    // roll that is stuck on one side.
    EXPECT_GT(crits, 50);
    EXPECT_LT(crits, 150);
    // (-100 + 5) * 1.2 is negative, and damage is held at 0 rather than turned into healing.
    EXPECT_EQ(buffs->compute_damage(-100), 0);
}

TEST_F(BuffTest, BuffsTravelToTheNextBodyWithTheirRemainingTime) {
    buffs->apply_consumable_buff(*item("long", 20.0, ConsumableTier::PREMIUM));
    buffs->apply_consumable_buff(*item("short", 2.0));
    buffs->apply_debuff("burn", 8.0, "灼烧", "", "", 0.8, 0.0);
    // The pause gives the component a non-zero pause count, so the restore has to carry that count
    // over for the remaining times to match.
    tree.set_paused(true);
    tree.advance(3.0);
    tree.set_paused(false);
    tree.advance(1.0);
    const Json carried = buffs->serialize_buffs();
    // All three are still alive here: about 19, 1 and 7 seconds are left.
    ASSERT_EQ(carried["buffs"].size(), 3u);
    const double long_left = buffs->get_remaining_sec("long");

    // The old level goes; the new body starts empty and takes the carried state.
    tree.advance(1.5);
    // Another 1.5 seconds have passed since serializing, more than "short" had left. The time
    // between saving and restoring counts against the buffs.
    auto* next_body = tree.get_root()->make_child<FakeBody>();
    PlayerBuffComponent* next = add_component(next_body);
    int next_signals = 0;
    next->buffs_changed.connect([&]() { ++next_signals; });
    next->deserialize_buffs(carried);
    // The restore reports once, not once for each entry.
    EXPECT_EQ(next_signals, 1);
    EXPECT_FALSE(next->has_buff("short")) << "expired meanwhile";
    ASSERT_EQ(next->get_buffs().size(), 2u);
    EXPECT_NEAR(next->get_remaining_sec("long"), long_left - 1.5, 0.04);
    // The old component still runs in the same tree, so equal remaining times show that both now
    // share one game time.
    EXPECT_NEAR(next->get_remaining_sec("long"), buffs->get_remaining_sec("long"), 1e-9);
    EXPECT_EQ(next->get_buffs()[0].tier, ConsumableTier::PREMIUM);
    // The list keeps its order, so with "short" gone the debuff moves up to index 1.
    EXPECT_TRUE(next->get_buffs()[1].is_debuff);
    EXPECT_DOUBLE_EQ(next->get_buffs()[1].move_speed_mult, 0.8);
    EXPECT_EQ(next->get_buffs()[0].icon, "") << "an icon that does not load is left out";

    // A copy from a live component keeps the same times.
    auto* third_body = tree.get_root()->make_child<FakeBody>();
    PlayerBuffComponent* third = add_component(third_body);
    third->copy_state_from(buffs);
    EXPECT_EQ(third->get_game_time_msec(), buffs->get_game_time_msec());
    EXPECT_EQ(third->get_buffs().size(), 2u);
    third->copy_state_from(nullptr);
    // Copying from null is ignored and leaves the current buffs in place.
    EXPECT_EQ(third->get_buffs().size(), 2u);
}

TEST_F(BuffTest, RestoringAcceptsTheOlderFormsAndSkipsWhatItCannotRead) {
    const int64_t now = buffs->get_game_time_msec();
    buffs->deserialize_buffs(Json{{"paused_ms_accumulated", 0}});
    // Read back after the restore, so the next check compares with the actual count rather than an
    // assumed one.
    const int64_t p = buffs->get_paused_ms_accumulated();
    // A bare list leaves the pause count untouched; bad entries are skipped, missing keys defaulted.
    Json list = Json::array({Json{{"buff_id", "old"}, {"expires_at_msec", now + 5000}}, 42, "x",
                             Json{{"buff_id", "gone"}, {"expires_at_msec", now}}});
    buffs->deserialize_buffs(list);
    EXPECT_EQ(buffs->get_paused_ms_accumulated(), p);
    // The numbers, the text and "gone" drop out: an expiry equal to the present time already
    // counts as expired.
    ASSERT_EQ(buffs->get_buffs().size(), 1u);
    const auto& e = buffs->get_buffs()[0];
    EXPECT_EQ(e.buff_id, "old");
    // A missing factor becomes 1.0, which is neutral in a product; 0 would wipe out the stat.
    EXPECT_DOUBLE_EQ(e.attack_speed_mult, 1.0);
    EXPECT_DOUBLE_EQ(e.skill_cooldown_mult, 1.0);
    EXPECT_FALSE(e.is_debuff);
    buffs->deserialize_buffs(Json("nonsense"));
    // A value that is neither object nor list still counts as a restore, so the earlier buffs are
    // cleared instead of kept.
    EXPECT_TRUE(buffs->get_buffs().empty());
}

TEST_F(BuffTest, AnOwnerOutsideThePlayerGroupGetsNoRefreshButTheSignalStillComes) {
    body->remove_from_group("player");
    buffs->apply_consumable_buff(*item("a"));
    EXPECT_EQ(body->refreshes, 0);
    EXPECT_EQ(signals, 1);
}

TEST_F(BuffTest, SnapshotsCopyEveryEntryWithTheGameTime) {
    auto a = item("a", 4.0, ConsumableTier::ADVANCED);
    a->defence_bonus = 6;
    buffs->apply_consumable_buff(*a);
    buffs->apply_debuff("poison", 2.0, "中毒");
    tree.advance(1.0);
    const auto snaps = buffs->get_status_snapshots();
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].buff_id, "a");
    EXPECT_EQ(snaps[0].defence_bonus, 6);
    EXPECT_EQ(snaps[0].tier, ConsumableTier::ADVANCED);
    // The snapshot carries the game time it was taken at, so remaining_sec() needs no component: 4
    // seconds minus the 1 that passed leaves 3.
    EXPECT_EQ(snaps[0]._game_time_msec, buffs->get_game_time_msec());
    EXPECT_NEAR(snaps[0].remaining_sec(), 3.0, 0.05);
    EXPECT_TRUE(snaps[1].is_debuff);
}

} // namespace
