// The lords' packaged saves turned into clone profiles: difficulty by depth, the weapon pick (hot bar,
// best score, fallback), the combat numbers of a loadout, the copies a profile hands out, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"

namespace {
using Catalog = RaidPlayerSaveCatalog;

constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* DAGGER = "res://resources/tools/weapons/sword/匕首";
constexpr const char* SPEAR = "res://resources/tools/weapons/spear";
constexpr const char* BOW = "res://resources/tools/weapons/bow/猎弓";
constexpr const char* GATLING = "res://resources/tools/weapons/gun/gatling";
constexpr const char* PICKAXE = "res://resources/tools/pickaxe";

Json light(const char* path) { return Json{{"item_path", path}, {"quantity", 1}}; }

// Hands out a copy of the template, so that a test can set fields such as attack_speed without
// changing what later loads of the same path see. Null when the path does not load as a tool.
std::shared_ptr<ItemDataTool> tool(const char* path) {
    auto t = ItemTemplates::load_as<ItemDataTool>(path, "test");
    return t ? std::dynamic_pointer_cast<ItemDataTool>(t->duplicate_item(true)) : nullptr;
}

// The steps at 150 and 300 belong to the higher difficulty: 149.9 is still 1, 150 is 2, 300 is 3.
TEST(RaidPlayerSaveCatalogTest, DifficultyFollowsTheBestDungeonDepth) {
    struct Case {
        Json depth;
        int difficulty;
    } cases[] = {{149.9, 1}, {150, 2}, {299, 2}, {300, 3}, {nullptr, 1}, {-400, 1}, {std::nan(""), 1}};
    for (const Case& c : cases) {
        Json save = Json::object();
        // Null stands for a save without the key. NaN is not null, so it does go into the save and
        // has to come out as difficulty 1 like the negative depth.
        if (!c.depth.is_null()) save["best_dungeon_depth"] = c.depth;
        EXPECT_EQ(Catalog::difficulty_from_save(save), c.difficulty) << c.depth.dump();
    }
}

TEST(RaidPlayerSaveCatalogTest, WeaponPickPrefersTheBackpackThenTheBestWarehouseWeaponThenTheFallback) {
    // Tools that are no combat weapon, then two equal warehouse swords: the earlier one.
    Json tools_only = {{"inventory_slots", {light(PICKAXE), nullptr}},
                       {"warehouse_slots", {light(SWORD), Json{{"item_path", SWORD}, {"quantity", 1}}}}};
    auto picked = Catalog::pick_weapon(tools_only, 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->template_item_path, SWORD);

    // A weapon in the last backpack slot wins over a stronger one in the warehouse.
    Json last = {{"inventory_slots", Json::array()}, {"warehouse_slots", {light(SPEAR)}}};
    // Seven empty slots put the dagger at index 7; the pick has to pass over them and not stop at
    // the first.
    for (int i = 0; i < 7; ++i) last["inventory_slots"].push_back(nullptr);
    last["inventory_slots"].push_back(light(DAGGER));
    picked = Catalog::pick_weapon(last, 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->template_item_path, DAGGER);

    // Nothing to fight with at depth 320: a fresh copy of the spear template.
    Json none = {{"best_dungeon_depth", 320}, {"inventory_slots", {light(PICKAXE)}}};
    // 320 lies past 300, so the pick is asked with difficulty 3; the pickaxe does not count as a
    // weapon and there is no warehouse.
    picked = Catalog::pick_weapon(none, Catalog::difficulty_from_save(none));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->template_item_path, SPEAR);
    // Compares pointers: load_as gives the template, and a clone that fought with that very object
    // could change it for everything else that loads the path.
    EXPECT_NE(picked, ItemTemplates::load_as<ItemDataTool>(SPEAR, "test"));
    EXPECT_FALSE(picked->is_template());
}

TEST(RaidPlayerSaveCatalogTest, ProfilesComeOnlyFromObjectSavesOfTheLordsTable) {
    // An array is no save, and an object with nothing in it gives no profile either, even under a
    // file name from the table.
    EXPECT_FALSE(Catalog::build_profile_from_save(Json::array({1, 2}), "player1.json"));
    EXPECT_FALSE(Catalog::build_profile_from_save(Json::object(), "player1.json"));
    EXPECT_FALSE(Catalog::build_challenge_profile_by_save_file(""));
    // A name outside the table never reaches the file system.
    EXPECT_FALSE(Catalog::build_challenge_profile_by_save_file("../../save/profile.json"));
    // The path ends in a table name, but that is not enough to have it read; the loader answers
    // with empty JSON.
    EXPECT_TRUE(Catalog::load_save_json("../PlayerSave/player1.json").empty());

    // The packaged lords: a sword, a bow, a staff at difficulties 1 to 3, coins 2 + 3 x difficulty.
    struct Case {
        const char* file;
        const char* name;
        int difficulty;
        bool ranged;
    } lords[] = {
        {"player1.json", "Tovrin", 1, false}, {"player2.json", "Velka", 2, true}, {"player3.json", "Marrek", 3, true}};
    ASSERT_EQ(Catalog::get_island_lord_challenges().size(), 3u);
    for (const Case& c : lords) {
        RaidTargetProfileRef p = Catalog::build_challenge_profile_by_save_file(c.file);
        ASSERT_TRUE(p) << c.file;
        EXPECT_EQ(p->display_name, c.name);
        EXPECT_EQ(p->difficulty, c.difficulty);
        EXPECT_EQ(p->player_save_id, c.file);
        // The fallback is the opposite of the expected value, so a missing is_ranged fails instead
        // of passing by chance.
        EXPECT_EQ(p->defender_stats.value("is_ranged", !c.ranged), c.ranged) << c.file;
        // Gives 5, 8 and 11 coins; a missing number would read 0 and fail.
        EXPECT_EQ(p->defender_stats.value("coin_drop_amount", 0), 2 + 3 * c.difficulty);
        // 100 is what an empty loadout has, so anything above it must come from the save.
        EXPECT_GT(p->defender_stats.value("max_health", 0), 100) << "skills and armour count";
        EXPECT_TRUE(p->defender_weapon);
        EXPECT_EQ(p->defender_spawn_offset, Vector2(40.0f, 0.0f));
    }
}

TEST(RaidPlayerSaveCatalogTest, CopiesShareTheWeaponButNoListOrNumbers) {
    RaidTargetProfileRef a = Catalog::build_challenge_profile_by_save_file("player1.json");
    RaidTargetProfileRef b = Catalog::build_challenge_profile_by_save_file("player1.json");
    ASSERT_TRUE(a && b);
    // Each build makes its own weapon object, while duplicate_profile hands on the same pointer. A
    // change to a copy's weapon therefore shows in the original, but its stats and slots can be
    // changed freely, as the lines below do.
    EXPECT_NE(a->defender_weapon, b->defender_weapon);
    auto copy = a->duplicate_profile();
    EXPECT_EQ(copy->defender_weapon, a->defender_weapon);
    copy->defender_stats["max_health"] = 1;
    copy->defender_equip_slots.clear();
    EXPECT_NE(a->defender_stats["max_health"], 1);
    EXPECT_FALSE(a->defender_equip_slots.empty());
}

TEST(RaidPlayerSaveCatalogTest, EmptyLoadoutGivesThePlayersBaseNumbers) {
    const Json s = Catalog::build_defender_stats_from_loadout(nullptr, Json::array());
    EXPECT_EQ(s["attack_damage"], 12);
    // In the result a smaller attack_speed means a faster attack, as the weapon's own speed
    // divides the 0.38.
    EXPECT_DOUBLE_EQ(s["attack_speed"].get<double>(), 0.38);
    EXPECT_DOUBLE_EQ(s["attack_range"].get<double>(), 26.0);
    EXPECT_EQ(s["speed"], 85);
    EXPECT_EQ(s["sprint_speed"], 125);
    EXPECT_EQ(s["max_health"], 100);
    EXPECT_EQ(s["defence"], 0);
    EXPECT_EQ(s["is_ranged"], false);
    EXPECT_DOUBLE_EQ(s["retreat_range"].get<double>(), 42.0);
    EXPECT_DOUBLE_EQ(s["optimal_range"].get<double>(), 26.0);
    EXPECT_DOUBLE_EQ(s["strafe_range"].get<double>(), 38.0);
    EXPECT_EQ(s["coin_drop_amount"], 2);
}

TEST(RaidPlayerSaveCatalogTest, LoadoutNumbersFollowTheirRules) {
    // Attack speed: 0.38 / max(0.65, speed), held to 0.1..0.45.
    auto slow = tool(SWORD);
    // 0.5 is raised to 0.65, and 0.38 / 0.65 is about 0.585, which the upper limit brings down to
    // 0.45.
    slow->attack_speed = 0.5;
    EXPECT_DOUBLE_EQ(
        Catalog::build_defender_stats_from_loadout(slow.get(), Json::array())["attack_speed"].get<double>(), 0.45);
    auto fast = tool(SWORD);
    // 0.38 / 10 is 0.038, below the lower limit, so 0.1 comes out.
    fast->attack_speed = 10.0;
    EXPECT_DOUBLE_EQ(
        Catalog::build_defender_stats_from_loadout(fast.get(), Json::array())["attack_speed"].get<double>(), 0.1);

    // Health 155 with a daily and a permanent 10 %: 170.5 -> 171, 188.1 -> 188.
    RaidLoadoutInputs hp;
    // The flat 55 joins the base 100 before the two multipliers; added after them the result would
    // be 176.
    hp.permanent_max_health_flat = 55;
    hp.daily_hp_multiplier = 1.1;
    hp.permanent_hp_multiplier = 1.1;
    EXPECT_EQ(Catalog::build_defender_stats_from_loadout(nullptr, Json::array(), hp)["max_health"], 188);

    // The gatling keeps half of a flat 7: rnd(3.5) = 4.
    auto gatling = ItemTemplates::load_as<ItemDataTool>(GATLING, "test");
    // The template itself serves here because nothing is written to it; cases that set a field
    // take a copy from tool().
    ASSERT_TRUE(gatling);
    RaidLoadoutInputs flat;
    flat.permanent_attack_flat = 7;
    EXPECT_DOUBLE_EQ(Catalog::build_defender_stats_from_loadout(gatling.get(), Json::array(), flat)["attack_flat_total"]
                         .get<double>(),
                     4.0);

    // Ranges: a ranged weapon 240 whatever its multiplier, a spear 76 x m.
    struct RangeCase {
        const char* path;
        double mult;
        double range;
    } ranges[] = {{BOW, 1.5, 240.0}, {SPEAR, 1.5, 114.0}, {SWORD, 1.0, 32.0}, {SWORD, 0.1, 16.0}};
    for (const RangeCase& c : ranges) {
        auto t = tool(c.path);
        // A sword's 32 x 0.1 would be 3.2, which is held up to 16. The bow ignores the 1.5 it is
        // given.
        t->range_multiplier = c.mult;
        EXPECT_DOUBLE_EQ(Catalog::_attack_range_for_weapon(t.get()), c.range) << c.path;
    }

    // Speeds are held to twice the player's.
    RaidLoadoutInputs quick;
    // 85 x 5 is 425 and 125 x 5 is 625; both are cut to the limits of 170 and 250.
    quick.boss_set_bonuses.move_speed_mult = 5.0;
    const Json q = Catalog::build_defender_stats_from_loadout(nullptr, Json::array(), quick);
    EXPECT_EQ(q["speed"], 170);
    EXPECT_EQ(q["sprint_speed"], 250);
}

TEST(RaidPlayerSaveCatalogTest, BadSaveNumbersCountAsAbsentAndSaturate) {
    Json save = {{"permanent_attack_flat", -50},
                 {"permanent_max_health_flat", 1e300},
                 {"permanent_max_health_percent", -90},
                 {"daily_ad_random_bonus_hp_percent", "lots"},
                 {"skill_tree_ranks", {{"mist_heart", 1e12}, {"basic_life", -3}}},
                 {"pet_collection", Json::array({1, 2})},
                 {"equip_slots", Json::array()}};
    // Nine helmets, of which the slot reader keeps six.
    for (int i = 0; i < 9; ++i) save["equip_slots"].push_back(light("res://resources/equip/helmet/铁盔"));
    EXPECT_EQ(Catalog::equip_slots_from_save(save).size(), 6u);
    const RaidLoadoutInputs in = Catalog::loadout_inputs_from_save(save, Catalog::equip_slots_from_save(save));
    EXPECT_EQ(in.permanent_attack_flat, 0);
    // A percentage of -90 is dropped and not applied, which would have left a multiplier of 0.1.
    EXPECT_DOUBLE_EQ(in.permanent_hp_multiplier, 1.0);
    EXPECT_DOUBLE_EQ(in.daily_hp_multiplier, 1.0);
    EXPECT_EQ(in.pet_bonuses.max_hp, 0);
    const Json s = Catalog::build_defender_stats_from_loadout(nullptr, Catalog::equip_slots_from_save(save), in);
    // mist_heart is held to its 3 ranks of 12; the huge flat health saturates instead of wrapping.
    EXPECT_EQ(s["max_health"].get<int64_t>() > 0, true);
    // Ranks are tested apart from the save above, whose huge flat health would hide them: 3 x 12
    // on the base 100 gives 136.
    const Json ranks_only = Catalog::build_defender_stats_from_loadout(nullptr, Json::array(), [] {
        RaidLoadoutInputs r;
        r.skill_tree_ranks = {{"mist_heart", 1e12}};
        return r;
    }());
    EXPECT_EQ(ranks_only["max_health"], 136);
}

} // namespace
