// The skill tree service over the real profile store, player manager and progression: the point budget,
// unlock rules and their reasons, upgrades, both resets and their price, the bonus sums by weapon kind,
// rank snapshots, weapon kinds of the tool classes, the maximum-health formula, and saved ranks of the wrong
// kind or for ids the catalog no longer holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/components/health_component.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/tools/axe_scene/axe.hpp"
#include "src/scenes/tools/bow_scene/bow.hpp"
#include "src/scenes/tools/gun_scene/gun.hpp"
#include "src/scenes/tools/hand_scene/hand.hpp"
#include "src/scenes/tools/pickaxe_scene/pickaxe.hpp"
#include "src/scenes/tools/spear_scene/spear.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"
#include "src/scenes/tools/sword_scene/katana_sword.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"
#include "tests/src/scenes/entities/player/player_test_support.hpp"

namespace {

using Ids = std::vector<std::string>;

// Replaces the pet service with a plain number that a test can set. The constructor gives the node
// the interface's own NODE_NAME, so it needs no separate set_name as the real services in SetUp
// do.
class FakePets : public Node, public PetMaxHealthSource {
    QM_CLASS(FakePets, Node)
public:
    int64_t bonus = 0;
    FakePets() { set_name(PetMaxHealthSource::NODE_NAME); }
    int64_t get_total_max_hp_bonus() const override { return bonus; }
};

class FakeDailyAds : public Node, public DailyHealthBonusSource {
    QM_CLASS(FakeDailyAds, Node)
public:
    // The neutral factor: at 1.0 the day leaves the maximum health as it is.
    double hp = 1.0;
    FakeDailyAds() { set_name(DailyHealthBonusSource::NODE_NAME); }
    double get_daily_random_hp_multiplier() const override { return hp; }
};

// A fishing rod built on a staff: still general.
class FakeFishingRod : public Staff, public FishingRodTool {
    QM_CLASS(FakeFishingRod, Staff)
};

// Tests put the profile into a state with load, act through skills, and then compare the live
// getters with saved_ranks. A change made in memory but not saved shows up as a difference between
// the two.
class SkillTreeTest : public player_test::PlayerWorld {
protected:
    PlayerProgression* prog = nullptr;
    SkillTreeManager* skills = nullptr;
    // Counts skills_changed. The reload inside load is counted as well, so a test that checks this
    // number sets it to 0 first.
    int changes = 0;

    void SetUp() override {
        PlayerWorld::SetUp();
        // Resource paths go back to the root kept by the base class. The cache is cleared right
        // after, so that nothing loaded under another root is handed out when the services start.
        FileAccess::set_res_root(saved_res_root);
        ResourceLoader::clear_cache();
        // GameEvents joins the root before start, and progression joins before the skill service.
        // Keep this order: a service can find those already under the root while it starts up, but
        // not those added after it.
        tree->get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        start(false);
        prog = tree->get_root()->make_child<PlayerProgression>();
        prog->set_name(PlayerProgression::NODE_NAME);
        skills = tree->get_root()->make_child<SkillTreeManager>();
        skills->set_name(SkillTreeManager::NODE_NAME);
        // Connected last, so signals sent while the service starts are not counted.
        skills->skills_changed.connect([this] { ++changes; });
    }

    // Level and ranks as the profile holds them, read again by the service.
    void load(int64_t level, const Json& ranks, const Json& reset_count = 0) {
        // Ranks and the reset count come in as Json and not as numbers, so a test can plant a
        // value of the wrong kind. The ranks are replaced as a whole, so nothing is left over from
        // an earlier load in the same test.
        Json& p = manager->profile_data();
        p["player_level"] = level;
        p["skill_tree_ranks"] = ranks;
        p["skill_tree_reset_count"] = reset_count;
        skills->reload_from_profile();
    }
    // Reads the persisted profile and not profile_data, so it shows what an upgrade or a reset has
    // saved.
    Json saved_ranks() { return JsonUtil::get_object(manager->get_persisted_profile(), "skill_tree_ranks"); }
};

TEST_F(SkillTreeTest, BudgetFromLevel) {
    // Each level above the first gives 2 points, and every fifth of them gives 1 more: level 6 has
    // 5*2 + 1 = 11, level 16 has 15*2 + 3 = 33, level 1000 has 999*2 + 199 = 2197. Levels 5 and 6,
    // and 10 and 11, stand on both sides of a step. A negative level gives 0, not a negative
    // budget.
    const std::pair<int64_t, int64_t> table[] = {{1, 0},   {2, 2},   {5, 8},     {6, 11},      {10, 19},
                                                 {11, 22}, {16, 33}, {100, 217}, {1000, 2197}, {-3, 0}};
    for (const auto& [level, budget] : table) {
        EXPECT_EQ(SkillTreeManager::skill_point_budget_for_level(level), budget) << level;
    }
    load(6, Json::object());
    EXPECT_EQ(skills->get_skill_point_budget(), 11);
    // At level 1 the root skill is open but its first rank cannot be paid for, so the upgrade
    // fails for lack of points alone.
    load(1, Json::object());
    EXPECT_EQ(skills->get_available_skill_points(), 0);
    EXPECT_FALSE(skills->try_upgrade("mist_heart"));
}

TEST_F(SkillTreeTest, UnlockRulesAndReasons) {
    struct Case {
        const char* what;
        int64_t level;
        Json ranks;
        const char* id;
        bool unlocked;
        const char* reason;
    };
    // The maximum is checked before the prerequisites: shadow_roll at 8 without mist_slip reports
    // that it is full, not what is missing. The locked cases have points to spare, so a short
    // budget cannot hide the rule under test; level 30, for example, gives 29*2 + 5 = 63.
    const Case cases[] = {
        {"unknown id", 10, Json::object(), "no_such_skill", false, "未知技能"},
        {"the root is open", 10, Json::object(), "mist_heart", true, ""},
        {"no point at level 1", 1, Json::object(), "mist_heart", true, "技能点不足（升级角色可获得）"},
        {"rank 1 of the root opens its five", 10, {{"mist_heart", 1}}, "farm_gateway", true, ""},
        {"locked", 10, Json::object(), "mist_body", false, "需要：迷雾之心 (0/1)"},
        {"rank 3 rule, at 2", 10, {{"mist_heart", 1}, {"thorn_skin", 2}}, "lumber_axe", false, "需要：硬化皮肤 (2/3)"},
        {"rank 3 rule, at 3", 10, {{"mist_heart", 1}, {"thorn_skin", 3}}, "lumber_axe", true, ""},
        {"full rank rule, at 7",
         10,
         {{"mist_heart", 1}, {"thorn_skin", 7}},
         "iron_will",
         false,
         "需要：硬化皮肤 (7/8)"},
        {"full rank rule, at 8", 20, {{"mist_heart", 1}, {"thorn_skin", 8}}, "gun_drill", true, ""},
        {"two prerequisites, both short",
         30,
         {{"mist_slip", 2}},
         "shadow_roll",
         false,
         "需要：雾中滑步 (2/8)，幽影步 (0/8)"},
        {"one of two short", 30, {{"mist_slip", 8}}, "shadow_roll", false, "需要：幽影步 (0/8)"},
        {"full and locked reports full", 30, {{"shadow_roll", 8}}, "shadow_roll", false, "已达最高等级"},
        {"ranks above the maximum stay", 30, {{"mist_heart", 9}}, "mist_heart", true, "已达最高等级"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.level, c.ranks);
        // Being unlocked depends on the prerequisites only. The root at level 1 and the root at
        // rank 9 both count as unlocked, although neither can be raised.
        EXPECT_EQ(skills->is_unlocked(c.id), c.unlocked);
        EXPECT_EQ(skills->get_upgrade_block_reason(c.id), c.reason);
        // An empty reason is the only sign that an upgrade is allowed, so can_upgrade and the text
        // must agree in each case.
        EXPECT_EQ(skills->can_upgrade(c.id), std::string(c.reason).empty());
    }
}

TEST_F(SkillTreeTest, UpgradeRaisesOneRankSavesAndSignals) {
    // Level 2 gives exactly 2 points. Two ranks of the root use them up, so the third upgrade has
    // to fail on the budget; mist_body itself is open by then, as the reason checked at the end
    // shows.
    load(2, Json::object());
    std::vector<std::string> events;
    skills->skill_upgraded.connect(
        [&](const std::string& id, int64_t r) { events.push_back(id + "=" + std::to_string(r)); });
    skills->skills_changed.connect([&] { events.push_back("changed"); });
    EXPECT_TRUE(skills->try_upgrade("mist_heart"));
    EXPECT_TRUE(skills->try_upgrade("mist_heart"));
    // Listeners get skill_upgraded with the new rank first and skills_changed after it, once per
    // upgrade. Both signals write into one list because separate counters would not show their
    // order.
    EXPECT_EQ(events, (Ids{"mist_heart=1", "changed", "mist_heart=2", "changed"}));
    EXPECT_EQ(saved_ranks(), (Json{{"mist_heart", 2}}));
    EXPECT_FALSE(skills->try_upgrade("mist_body")) << "the budget of level 2 is spent";
    EXPECT_EQ(skills->get_rank("mist_body"), 0);
    EXPECT_EQ(skills->get_upgrade_block_reason("mist_body"), "技能点不足（升级角色可获得）");
}

TEST_F(SkillTreeTest, BonusSumsByWeaponKind) {
    // The ranks go straight into the profile, so prerequisites are not met: mist_heart has no
    // rank, yet farm_gateway has 2. The bonuses count all the same, since the sums follow the
    // ranks and not the unlock rules.
    load(100, {{"wind_cleave", 2},
               {"spear_pierce", 3},
               {"triple_slash", 1},
               {"thorn_skin", 2},
               {"blood_hunt", 4},
               {"spear_drill", 1},
               {"lumber_axe", 5},
               {"basic_vigor", 3},
               {"farm_gateway", 2},
               {"shadow_roll", 1},
               {"iron_will", 5},
               {"gun_drill", 2}});
    const int64_t G = SkillDefinition::GENERAL, SPEAR = SkillDefinition::SPEAR, SWORD = SkillDefinition::SWORD,
                  AXE = SkillDefinition::AXE, GUN = SkillDefinition::GUN;
    // The general kind gets 0.14, the part that holds for any weapon. Spear and sword start from
    // that sum and add their own: 0.14 + 0.075 + 0.01 = 0.225 and 0.14 + 0.02 = 0.16. The
    // tolerance is needed because such decimal fractions have no exact binary form.
    EXPECT_NEAR(skills->get_attack_percent_bonus(G), 0.06 + 0.08, 1e-12);
    EXPECT_NEAR(skills->get_attack_percent_bonus(SPEAR), 0.14 + 0.075 + 0.01, 1e-12);
    EXPECT_NEAR(skills->get_attack_percent_bonus(SWORD), 0.14 + 0.02, 1e-12);
    // The checks for 0 with the general kind here and below make sure that a bonus bound to one
    // weapon, such as the gun's 4.0, does not leak into the sums for other tools.
    EXPECT_NEAR(skills->get_attack_flat_bonus(G), 0.0, 1e-12);
    EXPECT_NEAR(skills->get_attack_flat_bonus(GUN), 4.0, 1e-12);
    EXPECT_NEAR(skills->get_skill_cooldown_reduction_percent_bonus(G), 0.0, 1e-12);
    EXPECT_NEAR(skills->get_skill_cooldown_reduction_percent_bonus(SPEAR), 0.06, 1e-12);
    EXPECT_NEAR(skills->get_skill_cooldown_reduction_percent_bonus(SWORD), 0.05, 1e-12);
    EXPECT_NEAR(skills->get_lifesteal_percent_bonus(SPEAR), 0.02, 1e-12);
    EXPECT_NEAR(skills->get_gather_efficiency_bonus(G), 0.0, 1e-12);
    EXPECT_NEAR(skills->get_gather_efficiency_bonus(AXE), 1.0, 1e-12);
    // No weapon kind is passed from here on: these bonuses belong to the body and hold whatever is
    // in hand.
    EXPECT_EQ(skills->get_total_max_health_bonus(), 12 + 20 + 40);
    EXPECT_EQ(skills->get_defence_bonus(), 2);
    EXPECT_NEAR(skills->get_damage_reduction_percent_bonus(), 0.04, 1e-12);
    EXPECT_NEAR(skills->get_move_speed_percent_bonus(), 0.015, 1e-12);
    EXPECT_NEAR(skills->get_roll_reload_reduction_percent_bonus(), 0.04, 1e-12);
    EXPECT_NEAR(skills->get_health_regen_bonus(), 1.5, 1e-12);
    EXPECT_NEAR(skills->get_crop_speed_percent_bonus(), 0.02, 1e-12);
    EXPECT_NEAR(skills->get_ranch_speed_percent_bonus(), 0.02, 1e-12);

    // The same ranks as a snapshot, for the spear.
    const Json snap =
        skills->compute_bonuses_from_rank_snapshot(skills->get_progression_profile_patch()["skill_tree_ranks"], SPEAR);
    // The snapshot must agree with the getters above for the same ranks: 12 + 20 + 40 = 72 health,
    // and the spear's 0.225 attack with the general part already included.
    EXPECT_EQ(JsonUtil::get_int(snap, "max_health_bonus"), 72);
    EXPECT_NEAR(JsonUtil::get_float(snap, "attack_percent"), 0.225, 1e-12);
    EXPECT_NEAR(JsonUtil::get_float(snap, "skill_cdr_percent"), 0.06, 1e-12);
    EXPECT_NEAR(JsonUtil::get_float(snap, "health_regen"), 1.5, 1e-12);
    // Fixes the number of entries, so a bonus added to the snapshot or dropped from it has to be
    // matched here.
    EXPECT_EQ(snap.size(), 10u);
}

TEST_F(SkillTreeTest, SnapshotsReadRanksLikeTheProfile) {
    struct Case {
        const char* what;
        Json ranks;
        int64_t health;
    };
    // mist_heart gives 12 health a rank, mist_body 8 and basic_life 2. The text "3" counts as rank
    // 0, which leaves the 8 of mist_body; -3 counts as 0 too; 2.7 is cut to 2 and gives 24; 1e300
    // is held at 1000000000 and gives 2000000000.
    const Case cases[] = {
        {"not an object", Json::array({1, 2}), 0},
        {"a text", "mist_heart", 0},
        {"a rank that is no number", {{"mist_heart", "3"}, {"mist_body", 1}}, 8},
        {"negative", {{"mist_heart", -3}}, 0},
        {"cut", {{"mist_heart", 2.7}}, 24},
        {"huge", {{"basic_life", 1e300}}, 2000000000},
        {"ids outside the catalog", {{"gone", 5}, {"mist_heart", 1}}, 12},
    };
    // There is no load here: the sums come from the ranks passed in, not from those the service
    // holds.
    for (const Case& c : cases)
        EXPECT_EQ(JsonUtil::get_int(skills->compute_bonuses_from_rank_snapshot(c.ranks), "max_health_bonus"), c.health)
            << c.what;
}

TEST_F(SkillTreeTest, ResetAllAndItsPrice) {
    load(30, {{"mist_heart", 3}, {"mist_body", 2}});
    // One coin less than the second reset costs, so the same purse shows both the free first reset
    // and the refusal of the next.
    manager->coins = 499;
    EXPECT_EQ(skills->get_skill_reset_cost(), 0);
    EXPECT_TRUE(skills->reset_all_ranks()) << "the first reset is free";
    EXPECT_EQ(manager->coins, 499);
    EXPECT_EQ(skills->get_total_ranks_spent(), 0);
    EXPECT_EQ(skills->get_skill_reset_count(), 1);
    // The price is 500 for each reset already made: 0 at first, 500 after one, 1000 after two.
    EXPECT_EQ(skills->get_skill_reset_cost(), 500);
    // 499 coins would not pay the price either, so this text shows that having nothing to reset is
    // checked before the money.
    EXPECT_EQ(skills->get_skill_reset_block_reason(), "尚未学习任何技能");
    EXPECT_FALSE(skills->reset_all_ranks());

    ASSERT_TRUE(skills->try_upgrade("mist_heart"));
    EXPECT_EQ(skills->get_skill_reset_block_reason(), "金币不足（需要 500）");
    // A refusal must leave the rank, the count and the coins alone. A count raised here would also
    // raise the next price.
    EXPECT_FALSE(skills->reset_all_ranks());
    EXPECT_EQ(skills->get_rank("mist_heart"), 1);
    EXPECT_EQ(skills->get_skill_reset_count(), 1);
    EXPECT_EQ(manager->coins, 499);

    manager->coins = 1200;
    EXPECT_TRUE(skills->reset_all_ranks());
    // 1200 - 500 = 700: the price follows the count before this reset. Taken from the count after
    // it, the price would have been 1000.
    EXPECT_EQ(manager->coins, 700);
    EXPECT_EQ(skills->get_skill_reset_count(), 2);
    EXPECT_EQ(skills->get_skill_reset_cost(), 1000);
    EXPECT_EQ(JsonUtil::get_int(manager->get_persisted_profile(), "skill_tree_reset_count"), 2);
}

TEST_F(SkillTreeTest, SingleResetTakesEveryDependant) {
    load(200, {{"mist_heart", 3},
               {"mist_body", 8},
               {"thorn_skin", 1},
               {"bear_blood", 8},
               {"ghost_step", 8},
               {"survivor_crown", 2},
               {"field_survival", 1},
               {"spear_stance", 3},
               {"blade_awakening", 8},
               {"wind_cleave", 8}});
    // The set holds dependants whether they are learned or not: mist_overlord, basic_vigor and
    // eternal_vigor have no rank here and are still listed. The chosen skill stands first, which
    // is why the downstream list equals the set without its first entry.
    const Ids set = skills->get_skill_ids_to_reset_from("mist_body");
    // Fatal on failure, because front on an empty vector is undefined.
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.front(), "mist_body");
    for (const char* id : {"bear_blood", "ghost_step", "survivor_crown", "field_survival", "spear_stance",
                           "mist_overlord", "basic_vigor", "eternal_vigor"})
        EXPECT_NE(std::find(set.begin(), set.end(), id), set.end()) << id;
    // Only prerequisites count: the drawn links from field_survival to the farm skills do not.
    for (const char* id : {"thorn_skin", "crop_seedling", "wind_cleave"})
        EXPECT_EQ(std::find(set.begin(), set.end(), id), set.end()) << id;
    EXPECT_EQ(skills->get_skill_ids_downstream("mist_body"), Ids(set.begin() + 1, set.end()));

    EXPECT_TRUE(skills->reset_skill_from("mist_body"));
    for (const char* id : {"mist_body", "bear_blood", "ghost_step", "survivor_crown", "field_survival", "spear_stance"})
        EXPECT_EQ(skills->get_rank(id), 0) << id;
    EXPECT_EQ(skills->get_rank("mist_heart"), 3);
    EXPECT_EQ(skills->get_rank("thorn_skin"), 1);
    EXPECT_EQ(skills->get_rank("wind_cleave"), 8);
    // Skills that were reset lose their key in the saved object instead of staying there with rank
    // 0.
    EXPECT_EQ(saved_ranks(), (Json{{"mist_heart", 3}, {"thorn_skin", 1}, {"blade_awakening", 8}, {"wind_cleave", 8}}));
    // Both kinds of reset share one count. This one was free and raised it to 1, so the next costs
    // 500, as the reason for mist_heart below shows.
    EXPECT_EQ(skills->get_skill_reset_count(), 1);

    // With no coins at all, a skill with nothing learned and an unknown id still report their own
    // reasons ahead of the money. mist_heart keeps its 3 ranks, so its check gets as far as the
    // price.
    manager->coins = 0;
    EXPECT_EQ(skills->get_single_skill_reset_block_reason("roll_instinct"), "该技能及下级尚未学习");
    EXPECT_FALSE(skills->reset_skill_from("roll_instinct"));
    EXPECT_EQ(skills->get_single_skill_reset_block_reason("nope"), "未知技能");
    EXPECT_EQ(skills->get_single_skill_reset_block_reason("mist_heart"), "金币不足（需要 500）");
    EXPECT_TRUE(skills->get_skill_ids_to_reset_from("nope").empty());
}

TEST_F(SkillTreeTest, UpstreamBreadthFirst) {
    // Direct prerequisites come first, then theirs, up to the root, and the skill asked about is
    // left out. The order is part of the result, so the lists are compared as sequences and not as
    // sets.
    EXPECT_EQ(skills->get_skill_ids_upstream("shadow_roll"),
              (Ids{"mist_slip", "ghost_step", "roll_instinct", "mist_body", "mist_heart"}));
    EXPECT_EQ(skills->get_skill_ids_upstream("mist_heart"), Ids{});
    EXPECT_EQ(skills->get_skill_ids_upstream("nope"), Ids{});
}

TEST_F(SkillTreeTest, SavedRanksOfTheWrongKindAndUnknownIds) {
    // Level 4 has a budget of 3*2 = 6. old_skill takes 5 and mist_heart 1, while the text, the
    // negative number and the bool count as 0, so nothing is left. The reset count is given as
    // text and reads as 0.
    load(4, {{"old_skill", 5}, {"mist_heart", 1}, {"text", "abc"}, {"neg", -3}, {"thorn_skin", true}}, Json("5"));
    EXPECT_EQ(skills->get_rank("mist_heart"), 1);
    EXPECT_EQ(skills->get_rank("thorn_skin"), 0);
    EXPECT_EQ(skills->get_rank("old_skill"), 0);
    EXPECT_EQ(skills->get_skill_reset_count(), 0);
    EXPECT_EQ(skills->get_total_ranks_spent(), 6) << "an unknown id's ranks count as spent";
    EXPECT_EQ(skills->get_available_skill_points(), 0);
    // Saved back as they were read.
    EXPECT_EQ(JsonUtil::get_int(skills->get_progression_profile_patch()["skill_tree_ranks"], "old_skill"), 5);
    // Not an object: empty.
    load(4, "mist_heart");
    EXPECT_EQ(skills->get_total_ranks_spent(), 0);
    // Ranks of unknown ids alone are enough to allow a full reset, and it clears them too.
    // Otherwise their points would stay spent with no skill in the catalog to free them through.
    load(4, {{"old_skill", 5}});
    EXPECT_TRUE(skills->reset_all_ranks());
    EXPECT_TRUE(skills->get_unknown_ranks().empty());
    EXPECT_EQ(saved_ranks(), Json::object());
    // Huge values are bounded.
    load(4, {{"basic_life", 1e300}}, 1e300);
    // Converting 1e300 straight to int64_t would be undefined, so the bound has to come first.
    // 2^53 is the limit up to which a double holds every whole number exactly.
    EXPECT_EQ(skills->get_rank("basic_life"), 1000000000);
    EXPECT_EQ(skills->get_skill_reset_count(), int64_t(1) << 53);
}

TEST_F(SkillTreeTest, MaximumHealthFormula) {
    // 100 + 30 from skills + 30 from pets + 5 permanent = 165, a day factor of 1.1 gives 182, a permanent
    // factor of 1.05 gives 191; at 50 of 100 the body ends at 96 of 191.
    load(10, {{"mist_heart", 2}, {"thorn_skin", 1}});
    auto* pets = tree->get_root()->make_child<FakePets>();
    pets->bonus = 30;
    auto* ads = tree->get_root()->make_child<FakeDailyAds>();
    ads->hp = 1.1;
    // These two fields are written after load and without another reload, so they take effect only
    // because the formula reads the profile when it is applied.
    Json& p = manager->profile_data();
    p["permanent_max_health_flat"] = 5;
    p["permanent_max_health_percent"] = 5;
    auto* health = tree->get_root()->make_child<HealthComponent>();
    health->set_max_health(100);
    health->set_current_health(50);
    skills->apply_to_health_component(health);
    EXPECT_EQ(health->get_max_health(), 191);
    EXPECT_EQ(health->get_current_health(), 96);
    // Full stays full, empty stays empty.
    health->set_current_health(191);
    // The factor is read anew on each call: 165 * 1.05 = 173.25 gives 173. The body was full at
    // 191, so its current health comes down with the maximum.
    ads->hp = 1.0;
    skills->apply_to_health_component(health);
    EXPECT_EQ(health->get_max_health(), 173);
    EXPECT_EQ(health->get_current_health(), 173);
    // A dead body must not be revived by a new maximum, so the lower limit of 1 in the next test
    // is for living bodies only.
    health->set_current_health(0);
    skills->apply_to_health_component(health);
    EXPECT_EQ(health->get_current_health(), 0);
    skills->apply_to_health_component(nullptr);
}

// Taking off a piece worth 200 maximum health at 1 of 300: the share rounds to 0, and the body would die.
TEST_F(SkillTreeTest, ALivingBodyKeepsAtLeastOneHealth) {
    auto* health = tree->get_root()->make_child<HealthComponent>();
    health->set_max_health(300);
    health->set_current_health(1);
    int deaths = 0;
    health->died.connect([&] { ++deaths; });
    // 1 of 300 carried over to 100 is about 0.33, which rounds to 0 and is raised to 1. The died
    // signal is watched as well, because passing through 0 on the way to 1 would end on the right
    // number and still report a death.
    skills->apply_to_health_component(health);
    EXPECT_EQ(health->get_max_health(), 100);
    EXPECT_EQ(health->get_current_health(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST_F(SkillTreeTest, WeaponKindsOfTheToolClasses) {
    struct Case {
        const char* what;
        std::unique_ptr<Node> tool;
        int64_t kind;
    };
    // Case owns its tool through a unique_ptr and cannot be copied. An initializer list would need
    // copies, so the cases are moved in one by one.
    std::vector<Case> cases;
    cases.push_back({"spear", std::make_unique<Spear>(), SkillDefinition::SPEAR});
    cases.push_back({"sword", std::make_unique<Sword>(), SkillDefinition::SWORD});
    cases.push_back({"a class built on the sword", std::make_unique<KatanaSword>(), SkillDefinition::SWORD});
    cases.push_back({"bow", std::make_unique<Bow>(), SkillDefinition::BOW});
    cases.push_back({"gun", std::make_unique<Gun>(), SkillDefinition::GUN});
    cases.push_back({"axe", std::make_unique<Axe>(), SkillDefinition::AXE});
    cases.push_back({"pickaxe", std::make_unique<Pickaxe>(), SkillDefinition::PICKAXE});
    cases.push_back({"staff", std::make_unique<Staff>(), SkillDefinition::STAFF});
    // The class is also a Staff, so this holds only if the FishingRodTool check wins over the
    // staff check.
    cases.push_back({"a fishing rod on a staff", std::make_unique<FakeFishingRod>(), SkillDefinition::GENERAL});
    cases.push_back({"bare hand", std::make_unique<Hand>(), SkillDefinition::GENERAL});
    cases.push_back({"a plain node", std::make_unique<Node>(), SkillDefinition::GENERAL});
    for (const Case& c : cases) EXPECT_EQ(SkillTreeManager::weapon_kind_from_tool(c.tool.get()), c.kind) << c.what;
    EXPECT_EQ(SkillTreeManager::weapon_kind_from_tool(nullptr), SkillDefinition::GENERAL);
    // No tool, no player and a node that is not a player all fall back to the general kind, so
    // callers need no check of their own.
    EXPECT_EQ(SkillTreeManager::player_weapon_kind(nullptr), SkillDefinition::GENERAL);
    Node not_a_player;
    EXPECT_EQ(skills->weapon_kind_from_player(&not_a_player), SkillDefinition::GENERAL);
}

TEST_F(SkillTreeTest, LevelChangesAndReloadsSignal) {
    changes = 0;
    // 320 experience is enough for level 2, whose budget is 2. Only the progression is called, so
    // the new budget shows that the service follows level changes without a reload.
    prog->_grant_xp(320);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(skills->get_skill_point_budget(), 2);
    // Writing the profile and reloading it add exactly one signal between them, which takes the
    // count from 1 to 2.
    manager->profile_data()["skill_tree_ranks"] = Json{{"mist_heart", 2}};
    skills->reload_from_profile();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(skills->get_rank("mist_heart"), 2);
    // These counts mirror the catalog, so adding or removing a skill or a link means changing them
    // here.
    EXPECT_EQ(skills->get_definitions().size(), 68u);
    EXPECT_EQ(skills->get_edges().size(), 74u);
    EXPECT_EQ(skills->get_definition("nope"), nullptr);
    // Fatal on failure, because the next line dereferences the pointer.
    ASSERT_NE(skills->get_definition("warlord"), nullptr);
    EXPECT_EQ(skills->get_definition("warlord")->display_name, "战帅之魂");
}

} // namespace
