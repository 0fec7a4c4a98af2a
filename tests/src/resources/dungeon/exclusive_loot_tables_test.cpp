// The exclusive drops by enemy kind: the packaged rows, the keys by class, the one roll per kill, the
// guaranteed boss piece and the questions by path.

#include <gtest/gtest.h>

#include <map>

#include "engine/core/rng.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"

namespace {

using ELT = ExclusiveLootTables;
// Checks which exclusive item an enemy's death gives, from the packaged table or from small tables
// parsed in the test. An enemy resolves to a key, the key to weighted rows, and one row is picked
// and then tested against its chance. Elites roll a shared drop first, and bosses also have a
// guaranteed piece chosen among equipment. The last test asks whether a path or an item counts as
// a boss drop. A table set by a test stays in force for later calls until the fixture clears it.
constexpr const char* AXE = "res://resources/tools/unique/牛头人的巨斧";
// An ordinary weapon that belongs to no boss: it stands in for the shared elite drop and later
// serves as the counterexample to boss gear.
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

struct ExclusiveLoot : ::testing::Test {
    RandomNumberGenerator rng{4646};
    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        RandomNumberGenerator::set_global(&rng);
    }
    // Some tests hand over a pointer to a local table. Clearing it brings the packaged rows back
    // for the next test, which would otherwise read a table that no longer exists.
    void TearDown() override {
        ELT::set_table_for_tests(nullptr);
        RandomNumberGenerator::set_global(nullptr);
    }
};

// The counts pin the packaged data, so adding or removing a row means changing them here as well.
TEST_F(ExclusiveLoot, PackagedRowsHoldEveryKindWithItsWeightedChance) {
    const ELT::Table& t = ELT::table();
    size_t entries = 0;
    for (const auto& [key, list] : t.drops) entries += list.size();
    EXPECT_EQ(t.drops.size(), 18u);
    EXPECT_EQ(entries, 121u);
    ASSERT_EQ(t.elite_shared.size(), 1u);
    EXPECT_EQ(t.elite_shared[0].item_path, "res://resources/tools/fishing_rod");
    EXPECT_DOUBLE_EQ(t.elite_shared[0].chance, 0.05);
    EXPECT_EQ(t.boss_weapons.size(), 13u);

    struct Case {
        const char* key;
        bool boss, elite;
        double chance;
    };
    // One row is picked by weight and then rolled, so a kind's chance is the weighted mean of its
    // rows. For the elite shooter that is (0.18 * 100 + 0.16 * 70) / 170 = 29.2 / 170, about
    // 0.172. Rows whose boss or elite condition is not met drop out: the minotaur without the boss
    // flag has 0, as has a plain shooter.
    const Case cases[] = {
        {"EnemyBossMinotaur", true, false, 45.96 / 118},
        {"EnemyBossCaster", true, false, 55.2 / 140},
        {"EnemyBossStoneStatue", true, false, 58.52 / 148},
        {"EnemyBossHellCat", true, false, 49.28 / 126},
        {"CrystalKnight", true, true, 49.28 / 126},
        {"EnemyBossMinotaur", false, true, 0.0},
        {"EnemyShooter", false, true, (0.18 * 100 + 0.16 * 70) / 170},
        {"EnemyShooter", false, false, 0.0},
        {"EnemyJumper", false, false, 0.0},
        {"EnemyCharger", false, true, 0.16},
        {"EnemySkull", true, true, 0.0},
        {"EnemySwordFish", false, false, 0.5},
        {"Enemy", true, true, 0.0},
        {"EnemyBossSkullKing", true, false, 0.1},
    };
    for (const Case& c : cases) EXPECT_NEAR(ELT::own_drop_chance(c.key, c.boss, c.elite), c.chance, 1e-9) << c.key;
}

TEST_F(ExclusiveLoot, KeyIsTheKindsOwnClass) {
    EnemyBossSkullKing king;
    EnemySwordFish fish;
    EnemyLavaSwordFish lava;
    // The key comes from the object's own class: the lava swordfish must not fall back to the
    // swordfish's rows. Null gives an empty key and no drop.
    EXPECT_EQ(ELT::resolve_enemy_loot_id(&king), "EnemyBossSkullKing");
    EXPECT_EQ(ELT::resolve_enemy_loot_id(&fish), "EnemySwordFish");
    EXPECT_EQ(ELT::resolve_enemy_loot_id(&lava), "EnemyLavaSwordFish");
    EXPECT_EQ(ELT::resolve_enemy_loot_id(nullptr), "");
    EXPECT_EQ(ELT::try_roll_for_enemy(nullptr), nullptr);
    // A skull king is no skull: the skull's empty list would never give the staff.
    king.set_is_boss(true);
    int staffs = 0;
    for (int i = 0; i < 400; ++i)
        if (auto item = ELT::try_roll_for_enemy(&king))
            staffs += item->get_source_path() == "res://resources/tools/unique/骷髅王法杖";
    // At 0.1 a roll, 400 rolls give about 40 staffs; the bounds lie more than three standard
    // deviations away on either side.
    EXPECT_GT(staffs, 20);
    EXPECT_LT(staffs, 70);
    // The guaranteed piece skips the chance, so a single call must give the staff.
    auto guaranteed = ELT::roll_guaranteed_boss_equipment(&king);
    ASSERT_NE(guaranteed, nullptr);
    EXPECT_EQ(guaranteed->get_source_path(), "res://resources/tools/unique/骷髅王法杖");
}

// The shared elite drop and the kind's own drop exclude each other within one kill, so the first
// one's chance is taken out of the second one's.
TEST_F(ExclusiveLoot, OneRollPerKillWithTheEliteRodFirst) {
    // Rows over packaged templates so every pick loads: the rod is a sword here, the fish's own drop the axe.
    ELT::Table t;
    ELT::parse(std::string(R"({"elite_shared": [{"item_path": ")") + SWORD +
                   R"(", "chance": 0.05, "weight": 100}],
               "drops": {"EnemySwordFish": [{"item_path": ")" +
                   AXE + R"(", "chance": 0.5, "weight": 100}],
                         "EnemyShooter": [{"item_path": ")" +
                   AXE + R"(", "chance": 1.0, "weight": 100, "require_elite": true}]}})",
               t);
    ELT::set_table_for_tests(&t);
    struct Case {
        const char* key;
        bool boss, elite;
        double rod, own;
    };
    // An elite swordfish gets the shared drop at 0.05 and its own at 0.95 * 0.5 = 0.475. The elite
    // shooter's own chance of 1.0 likewise shrinks to 0.95. Without the elite flag the shooter's
    // row is out and nothing drops.
    const Case cases[] = {
        {"EnemySwordFish", false, false, 0.0, 0.5}, {"EnemySwordFish", false, true, 0.05, 0.475},
        {"EnemySwordFish", true, true, 0.0, 0.5}, // a boss never rolls the shared drop
        {"EnemyShooter", false, false, 0.0, 0.0},   {"EnemyShooter", false, true, 0.05, 0.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.elite ? " elite" : "") + (c.boss ? " boss" : ""));
        const int n = 20000;
        int rods = 0, own = 0;
        for (int i = 0; i < n; ++i) {
            auto item = ELT::try_roll_for(c.key, c.boss, c.elite, 0.0);
            if (item == nullptr) continue;
            (item->get_source_path() == SWORD ? rods : own) += 1;
        }
        // Over 20000 rolls these margins are more than three standard deviations wide, yet 0.012
        // is still narrow enough to tell 0.475 from the 0.5 that two independent rolls would give.
        EXPECT_NEAR(double(rods) / n, c.rod, 0.01);
        EXPECT_NEAR(double(own) / n, c.own, 0.012);
    }
}

// Bad values are repaired and the row kept, but a row without a path is dropped, as there would be
// nothing to give.
TEST_F(ExclusiveLoot, BadRowsAreTamedAndBonusNeverPassesOne) {
    ELT::Table t;
    const int skipped = ELT::parse(std::string(R"({"drops": {"K": [
        {"item_path": ")") + AXE + R"(", "chance": 7, "weight": 0, "require_boss": true},
        {"item_path": "", "chance": 1},
        {"chance": 1},
        {"item_path": "res://resources/tools/unique/没有这件", "chance": "x", "weight": -4, "require_boss": true}],
        "L": "not a list"}})",
                                   t);
    // The three skipped are the empty path, the missing path and the value of L, which is no list.
    // The unknown template is kept: parsing does not look the path up.
    EXPECT_EQ(skipped, 3);
    ASSERT_EQ(t.drops.at("K").size(), 2u);
    // A chance of 7 is cut to 1, a chance that is no number becomes 0, and weights of 0 and -4 are
    // raised to 1. Both rows thus weigh the same, on which the even split below depends.
    EXPECT_DOUBLE_EQ(t.drops.at("K")[0].chance, 1.0);
    EXPECT_EQ(t.drops.at("K")[0].weight, 1);
    EXPECT_DOUBLE_EQ(t.drops.at("K")[1].chance, 0.0);
    EXPECT_EQ(t.drops.at("K")[1].weight, 1);
    ELT::set_table_for_tests(&t);
    int got = 0;
    for (int i = 0; i < 400; ++i) got += ELT::try_roll_for("K", true, false, 3.0) != nullptr;
    // Half the picks are the unknown path, whose chance 0 a bonus cannot lift (no bonus target) and
    // whose missing template gives nothing anyway; the other half drop every time.
    EXPECT_GT(got, 150);
    EXPECT_LT(got, 250);
    ELT::Table broken;
    // Text that is no JSON at all counts as one skipped entry and leaves the table empty.
    EXPECT_EQ(ELT::parse("{not json", broken), 1);
    EXPECT_TRUE(broken.drops.empty());

    const std::vector<const ELT::DropEntry*> none;
    EXPECT_EQ(ELT::pick_weighted_entry(none, 1), nullptr);
    ELT::DropEntry a{"a", 1, 3}, b{"b", 1, 0};
    const std::vector<const ELT::DropEntry*> two = {&a, &b};
    // The roll counts from 1 here: with a weighing 3, rolls 1 to 3 give a and roll 4 reaches b,
    // even though b was built with weight 0.
    EXPECT_EQ(ELT::pick_weighted_entry(two, 1), &a);
    EXPECT_EQ(ELT::pick_weighted_entry(two, 3), &a);
    EXPECT_EQ(ELT::pick_weighted_entry(two, 4), &b);
}

TEST_F(ExclusiveLoot, GuaranteedPieceByWeightAmongEquipmentOnly) {
    std::map<std::string, int> counts;
    // The minotaur's equipment weighs 108 in all, so 21600 draws give about 200 for each unit of
    // weight: 6000 axes at weight 30 and 3600 armours at weight 18. The ordinary drop chance
    // divides by 118 instead, because rows that are not equipment take part there.
    const int n = 21600;
    for (int i = 0; i < n; ++i)
        if (auto item = ELT::roll_guaranteed_for("EnemyBossMinotaur")) ++counts[item->get_source_path()];
    EXPECT_NEAR(double(counts[AXE]) / n, 30.0 / 108, 0.012);
    EXPECT_NEAR(double(counts["res://resources/equip/unique/牛头人的战铠"]) / n, 18.0 / 108, 0.01);
    for (const auto& [path, count] : counts) EXPECT_TRUE(ELT::is_boss_equipment_path(path)) << path;
    // A kind with no piece to give returns null, as does a null enemy, so callers must check the
    // result even for a boss.
    EXPECT_EQ(ELT::roll_guaranteed_for("EnemyBossEye"), nullptr);
    EXPECT_EQ(ELT::roll_guaranteed_for("EnemyNormal"), nullptr);
    EXPECT_EQ(ELT::roll_guaranteed_boss_equipment(nullptr), nullptr);
}

TEST_F(ExclusiveLoot, PathQuestionsThroughOwnPathTemplatePathAndBaseTool) {
    struct Case {
        const char* path;
        bool exclusive, equipment, bonus_target;
    };
    // The three answers are separate: the egg and the toy are exclusive to a boss but are neither
    // equipment nor raised by the drop bonus. The folder does not decide either, since one item
    // under tools/unique is no boss drop at all.
    const Case cases[] = {
        {AXE, true, true, true},
        {"res://resources/tools/weapons/gun/AK12", true, true, true},
        {"res://resources/equip/unique/火莽的项链", true, true, true},
        {"res://resources/items/pets/eggs/牛头人战宠蛋", true, false, false},
        {"res://resources/items/rare/Vhorrun之眼玩具", true, false, false},
        {"res://resources/tools/unique/火球枪", false, false, false}, // an elite's drop, not a boss's
        {"res://resources/tools/fishing_rod", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ELT::is_boss_exclusive_path(c.path), c.exclusive);
        EXPECT_EQ(ELT::is_boss_equipment_path(c.path), c.equipment);
        EXPECT_EQ(ELT::is_boss_drop_rate_bonus_target_path(c.path), c.bonus_target);
    }

    // An item is asked about in three ways below: as the loaded template, as a copy that carries
    // the template path, and through the tool it was built on.
    std::shared_ptr<ItemData> axe = ItemTemplates::load_item(AXE, "test");
    ASSERT_NE(axe, nullptr);
    EXPECT_TRUE(ELT::is_boss_exclusive_weapon(axe.get()));
    EXPECT_TRUE(ELT::is_boss_equipment_item(axe.get()));
    // A tool copy is known by its template path.
    std::shared_ptr<ItemData> copy = axe->duplicate_item(true);
    copy->template_item_path = AXE;
    EXPECT_TRUE(ELT::is_boss_exclusive_weapon(copy.get()));
    EXPECT_TRUE(ELT::is_boss_exclusive_item(copy.get()));
    EXPECT_TRUE(ELT::is_boss_equipment_item(copy.get()));
    // An affixed copy made at run time through its base tool.
    auto affixed = std::make_shared<ItemDataAffixedTool>();
    // Neither path is set on this item, so the base tool is what links it to the boss. The cast
    // yields null if the axe is not a tool, and the check below would then fail.
    affixed->base_tool = std::dynamic_pointer_cast<ItemDataTool>(axe);
    affixed->affix_id = "sharp";
    EXPECT_TRUE(ELT::is_boss_exclusive_weapon(affixed.get()));
    // A forged drop carries an ordinary template path: no boss gear.
    std::shared_ptr<ItemData> sword = ItemTemplates::load_item(SWORD, "test")->duplicate_item(true);
    sword->template_item_path = SWORD;
    EXPECT_FALSE(ELT::is_boss_exclusive_weapon(sword.get()));
    EXPECT_FALSE(ELT::is_boss_equipment_item(sword.get()));
    // Null items are answered with false, so callers need no check of their own.
    EXPECT_FALSE(ELT::is_boss_exclusive_weapon(nullptr));
    EXPECT_FALSE(ELT::is_boss_equipment_item(nullptr));
    EXPECT_FALSE(ELT::is_boss_exclusive_item(nullptr));
}

} // namespace
