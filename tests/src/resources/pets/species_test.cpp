// Species, milestones and stars: the XP curve, heals, the five tables and their extension past level
// 100, the star multiplier and the star-upgrade reasons, the catalog and its packaged files.
#include "src/resources/pets/species_data.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/game_item_kinds.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/pets/item_data_incubator.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"
#include "src/resources/pets/pet_milestone_catalog.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"
#include "tests/src/resources/pets/pet_test_support.hpp"

using namespace pet_test;

namespace {
// Builds a species from template data alone, so the tests see the same defaults and range checks
// that read_template applies. The three fixed keys are written after `extra` is copied in, so an
// id, type or subtype given in `extra` is overwritten.
PetSpeciesData species(int64_t type, int64_t subtype, Json extra = Json::object()) {
    PetSpeciesData s;
    Json data = extra;
    data["species_id"] = "test_kind";
    data["pet_type"] = type;
    data["support_subtype"] = subtype;
    s.read_template(data);
    return s;
}
} // namespace

// The level cap follows the stars: the rows show 100 at no stars, 200 at two and 250 at three.
// Totals stop at the XP for the cap plus one, so a target of 500 without stars gives xp_for(101) =
// 100 x 666 = 66600.
TEST(PetSpecies, XpCurveIsHeldToTheCapPlusOne) {
    const PetSpeciesData s = species(PetSpeciesData::COMBAT, PetSpeciesData::NONE);
    struct Case {
        int64_t target, stars, want;
    };
    // Levels 0 and 1 cost nothing; level 2 costs 1 x (60 + 12) = 72 and level 3 costs 2 x (60 +
    // 18) = 156. Nine stars count as three, which is why a target of 400 is held to 251.
    for (const Case& c : std::vector<Case>{{0, 0, 0},
                                           {1, 0, 0},
                                           {2, 0, 72},
                                           {3, 0, 156},
                                           {260, 2, xp_for(201)},
                                           {101, 0, xp_for(101)},
                                           {500, 0, xp_for(101)},
                                           {400, 9, xp_for(251)}})
        EXPECT_EQ(s.get_total_xp_for_level(c.target, c.stars), c.want) << c.target << " at " << c.stars;
}

// A healer's amount is its base plus the heal rows reached by its level. The interval moves the
// other way: rows take seconds off the starting 8 until the floor stops them.
TEST(PetSpecies, HealNumbersByRole) {
    const PetSpeciesData heal = species(PetSpeciesData::SUPPORT, PetSpeciesData::HEAL, {{"base_heal_per_tick", 4}});
    // Level 100: 2+3+5+8+10+15+20 = 63 more per tick; two interval rows take 2 s off 8.
    EXPECT_EQ(heal.get_heal_tick_amount(100, 0), 4 + 63);
    EXPECT_DOUBLE_EQ(heal.get_heal_interval_sec(100, 0), 6.0);
    EXPECT_DOUBLE_EQ(heal.get_heal_interval_sec(250, 3), 3.0) << "the floor of 3 s";
    // Stars multiply the milestone part and leave the base of 4 as it is. Multiplying the whole
    // sum by 1.30 would add another 1.2 before rounding.
    const int64_t h3 = heal.get_heal_tick_amount(250, 3);
    const Json unlocked = heal.get_unlocked_bonus_totals(250, 3);
    EXPECT_EQ(h3, 4 + int64_t(std::round(double(JsonUtil::get_int(unlocked, "heal_amount")) * 1.30)));
    EXPECT_EQ(species(PetSpeciesData::SUPPORT, PetSpeciesData::HEAL).get_heal_tick_amount(1, 0), 1)
        << "a healer heals at least 1";

    // A mixed pet without a base heals nothing until its table gives it a row, unlike the healer
    // above, which gets its minimum of 1 from level 1.
    const PetSpeciesData mixed = species(PetSpeciesData::SUPPORT, PetSpeciesData::MIXED);
    EXPECT_EQ(mixed.get_heal_tick_amount(69, 0), 0);
    EXPECT_EQ(mixed.get_heal_tick_amount(70, 0), 2) << "the mixed table's first heal row is at level 70";
    // The role outranks the subtype and the base: a combat pet with a base of 50 per tick still
    // heals 0 under each of these subtypes.
    for (int64_t sub : {PetSpeciesData::NONE, PetSpeciesData::DEFENSE, PetSpeciesData::MAX_HP})
        EXPECT_EQ(species(PetSpeciesData::COMBAT, sub, {{"base_heal_per_tick", 50}}).get_heal_tick_amount(100), 0);
}

// Out-of-range template values are handled in two ways. A max level is moved to the nearest end of
// its range, while a scale of zero or less and a NaN interval give way to the default.
TEST(PetSpecies, BadDataIsHeldInRange) {
    const double nan = std::nan("");
    PetSpeciesData s;
    s.read_template(Json{{"max_level", -5}, {"pet_visual_scale", 0.0}, {"heal_interval_sec", nan}});
    EXPECT_EQ(s.max_level, 1);
    EXPECT_DOUBLE_EQ(s.pet_visual_scale, 0.32);
    EXPECT_DOUBLE_EQ(s.heal_interval_sec, 8.0);
    // The same object is read again, so the max level of 1 from the first read has to be replaced.
    // 1e30 is far beyond int64_t, and converting such a double directly is undefined behaviour, so
    // the ceiling must be applied before the conversion.
    s.read_template(Json{{"pet_visual_scale", -2.0}, {"max_level", 1e30}});
    EXPECT_DOUBLE_EQ(s.pet_visual_scale, 0.32);
    EXPECT_EQ(s.max_level, PetSpeciesData::MAX_LEVEL_CEILING);

    struct ChanceCase {
        Json value;
        double want;
    };
    // Finite numbers are clamped to 0..1, while NaN and text fall back to 0.1. NaN needs its own
    // check because ordered comparisons with it are false, so a plain clamp can let it through.
    for (const ChanceCase& c : std::vector<ChanceCase>{{1.7, 1.0}, {-0.2, 0.0}, {Json(nan), 0.1}, {"x", 0.1}}) {
        // A new incubator for each row keeps the chance read from one row from standing in for the
        // default in the next.
        ItemDataIncubator inc;
        inc.read_template(Json{{"hatch_success_chance", c.value}});
        EXPECT_DOUBLE_EQ(inc.hatch_success_chance, c.want) << c.value.dump();
    }
    ItemDataPetFood food;
    // The lower bound of 1 applies to what xp_per_unit() returns, so code dividing an XP need by
    // it does not divide by zero.
    food.read_template(Json{{"pet_xp_amount", 0}});
    EXPECT_EQ(food.xp_per_unit(), 1);
    food.read_template(Json{{"pet_xp_amount", 1e40}});
    EXPECT_EQ(food.pet_xp_amount, ItemDataPetFood::MAX_XP_AMOUNT);
    // Neither template above names these two fields, so they show what a food has without being
    // told.
    EXPECT_TRUE(food.stackable);
    EXPECT_EQ(food.max_stack_size, 99);
}

// Totals sum the milestone rows at or below the pet's level, and the level itself is first held to
// the cap its stars allow. Rows past 100 therefore count only once the pet has stars.
TEST(PetMilestones, UnlockedTotalsAndTheExtensionPastLevel100) {
    const PetSpeciesData combat = species(PetSpeciesData::COMBAT, PetSpeciesData::NONE);
    const Json t = combat.get_unlocked_bonus_totals(100, 0);
    EXPECT_EQ(JsonUtil::get_int(t, "attack_flat"), 55);
    EXPECT_NEAR(JsonUtil::get_float(t, "attack_percent"), 0.16, 1e-9);
    EXPECT_NEAR(JsonUtil::get_float(t, "lifesteal"), 0.05, 1e-9);
    EXPECT_NEAR(JsonUtil::get_float(t, "crit_chance"), 0.03, 1e-9);
    // The size check catches a bonus key added to or lost from the totals, which the single reads
    // above would miss.
    EXPECT_EQ(t.size(), 9u);
    // Rows of 12.75 and 21.25 round per row: 55 + 13 + 21.
    EXPECT_EQ(JsonUtil::get_int(combat.get_unlocked_bonus_totals(150, 1), "attack_flat"), 89);
    EXPECT_EQ(JsonUtil::get_int(combat.get_unlocked_bonus_totals(0, 0), "attack_flat"), 0);
    EXPECT_EQ(JsonUtil::get_int(combat.get_unlocked_bonus_totals(9999, 0), "attack_flat"), 55) << "held to the cap";
    // A scale below 0.1 counts as 0.1: 5 x 0.1 rounds away from zero to 1.
    EXPECT_EQ(JsonUtil::get_int(species(0, 0, {{"bonus_scale", 0.05}}).get_unlocked_bonus_totals(10), "attack_flat"),
              1);

    struct Count {
        int64_t stars;
        size_t rows;
    };
    // There is one row per ten levels: ten up to level 100, then five more for the fifty levels
    // each star adds.
    for (const Count& c : std::vector<Count>{{0, 10}, {1, 15}, {2, 20}, {3, 25}})
        EXPECT_EQ(combat.get_milestones(c.stars).size(), c.rows) << c.stars;
    // Index i holds level (i + 1) x 10, so rows[10] is level 110 and rows[24] is level 250. Levels
    // 110 and 170 both repeat level 50, six rows apart, with the factor rising from 0.85 to 0.90
    // in the second cycle.
    const auto rows = combat.get_milestones(3);
    EXPECT_DOUBLE_EQ(rows[10].value, 15 * 0.85); // level 110 repeats level 50
    EXPECT_DOUBLE_EQ(rows[16].value, 15 * 0.90); // level 170, the second cycle
    EXPECT_EQ(rows[24].level, 250);

    // A support pet without a subtype has no table. Its next milestone comes back with level 0,
    // the same answer a pet at its cap gets, so callers must read level 0 as "nothing further".
    const PetSpeciesData none = species(PetSpeciesData::SUPPORT, PetSpeciesData::NONE);
    EXPECT_TRUE(none.get_milestones(3).empty());
    EXPECT_EQ(none.get_next_milestone(1).level, 0);
    EXPECT_EQ(combat.get_next_milestone(100, 0).level, 0);
    // With no next row, the preview leaves out the part after the bar instead of printing "Lv.0".
    EXPECT_EQ(combat.get_bonus_preview(100, 0).find("| Lv."), std::string::npos);
    EXPECT_EQ(combat.get_next_milestone(15, 0).level, 20);
    EXPECT_EQ(combat.get_milestone_path_hint(2), "每10级解锁一档加成(最高200级)");
    // Row values stay fractional and are rounded for display: level 110 holds 15 x 0.85 = 12.75
    // and prints as 13.
    EXPECT_EQ(combat.format_milestone_line(combat.get_milestones(1)[10]), "Lv.110  攻击+13");
    EXPECT_EQ(species(1, PetSpeciesData::DEFENSE).get_bonus_preview(1, 0), "无加成 | Lv.10:防御+16");
    // A damage reduction above 1.0 passes through both the totals and the star step, so neither
    // result may be taken as already limited to 100%.
    EXPECT_GT(JsonUtil::get_float(PetStarUtil::apply_star_to_bonus_totals(
                                      species(1, PetSpeciesData::DEFENSE).get_unlocked_bonus_totals(250, 3), 3),
                                  "damage_reduction"),
              1.0)
        << "not clamped here";
}

// The three figures describe one curve: the percent is the multiplier less one, and the increment
// is the step from the star before. For two stars that is 1.18, 18% and 1.18 - 1.08 = 0.10.
TEST(PetStars, MultipliersAndTheStarredTotals) {
    struct Case {
        int64_t stars;
        double mult, percent, increment;
    };
    for (const Case& c :
         std::vector<Case>{{0, 1.0, 0, 0}, {1, 1.08, 8, 0.08}, {2, 1.18, 18, 0.10}, {3, 1.30, 30, 0.12}}) {
        EXPECT_NEAR(PetStarUtil::get_stat_multiplier(c.stars), c.mult, 1e-9);
        EXPECT_NEAR(PetStarUtil::get_total_bonus_percent(c.stars), c.percent, 1e-9);
        EXPECT_NEAR(PetStarUtil::get_star_increment_fraction(c.stars), c.increment, 1e-9);
    }
    EXPECT_NEAR(PetStarUtil::get_stat_multiplier(7), 1.30, 1e-9) << "held to 3 stars";
    const Json base{{"attack_flat", 55}, {"heal_amount", 175}, {"lifesteal", 0.05}, {"other", "kept"}};
    EXPECT_EQ(PetStarUtil::apply_star_to_bonus_totals(base, 0), base);
    // Flat bonuses are rounded to whole numbers after the multiplier: 55 x 1.08 = 59.4 gives 59,
    // and at three stars 55 x 1.30 = 71.5 gives 72. Fractions such as lifesteal keep their
    // decimals.
    EXPECT_EQ(JsonUtil::get_int(PetStarUtil::apply_star_to_bonus_totals(base, 1), "attack_flat"), 59);
    const Json three = PetStarUtil::apply_star_to_bonus_totals(base, 3);
    EXPECT_EQ(JsonUtil::get_int(three, "attack_flat"), 72);
    EXPECT_EQ(JsonUtil::get_int(three, "heal_amount"), 228) << "227.5 rounds away from zero";
    EXPECT_NEAR(JsonUtil::get_float(three, "lifesteal"), 0.065, 1e-9);
    // Keys the star step does not know are copied as they are, and a bonus missing from the input
    // is not created.
    EXPECT_EQ(three["other"], "kept");
    EXPECT_FALSE(three.contains("defence"));
    EXPECT_EQ(PetStarUtil::format_star_suffix(2), " ★★");
    EXPECT_EQ(PetStarUtil::format_star_suffix(0), "");
    EXPECT_EQ(PetStarUtil::format_star_label(0), "无星");
    // The key joins the species and the star count after it is held to 3, so a pet with bad data
    // of nine stars still matches other three-star pets.
    EXPECT_EQ(PetStarUtil::get_fusion_match_key(make_pet("a", "x_combat", 1, 0, 9).get()), "pet_star:x_combat:3");
}

// A pet can fail several checks, and the first one decides the text. The low pet and the active
// one also lack fusion partners, yet they are told about level and deployment, so the partner
// count must come last.
TEST(PetStars, UpgradeReasonsInOrder) {
    PetCollectionData col;
    const int64_t cap = 100;
    col.pets = {make_pet("full", "minotaur_combat", 250, xp_for(250), 3), make_pet("low", "minotaur_combat", 60),
                make_pet("a", "minotaur_combat", cap, xp_for(cap)), make_pet("b", "minotaur_combat", cap, xp_for(cap)),
                make_pet("odd", "no_such_species", 100)};
    // Deploying "b" blocks its own upgrade and also removes it from the partners of "a". That
    // leaves "a" counting itself, hence the 1 in its message.
    col.active_pet_ids = {"b"};
    struct Case {
        const char* id;
        std::string want;
    };
    for (const Case& c : std::vector<Case>{
             {"full", "该宠物已满星（最高 3 星）"},
             {"low", "需先培养至 Lv.100 满级（当前 Lv.60）"},
             {"b", "出战中的宠物无法升星，请先取消出战"},
             {"odd", "宠物数据异常"},
             {"a", "可用于升星的宠物不足：需要 3 只同物种、同星级、Lv.100 满级且未出战的宠物（当前 1 只）"}})
        EXPECT_EQ(PetStarUtil::get_star_upgrade_block_reason(&col, col.get_pet_by_id(c.id).get()), c.want) << c.id;
    // With "b" withdrawn and "c" added, the three needed pets are "a", "b" and "c": the pet being
    // upgraded is one of the three.
    col.active_pet_ids.clear();
    col.pets.push_back(make_pet("c", "minotaur_combat", cap, xp_for(cap)));
    EXPECT_EQ(PetStarUtil::get_star_upgrade_block_reason(&col, col.get_pet_by_id("a").get()), "");
    EXPECT_EQ(PetStarUtil::count_star_fusion_candidates(&col, col.get_pet_by_id("a").get()), 3);
    EXPECT_EQ(PetStarUtil::get_star_upgrade_block_reason(nullptr, nullptr), "请选择宠物");
}

// Each species is checked against the resources it names, so a renamed egg, picture or boss scene
// fails here with its path in the message.
TEST(PetCatalogFiles, FortySpeciesWithTheirEggsAndBosses) {
    const auto all = PetCatalog::get_all_species();
    ASSERT_EQ(all.size(), 40u);
    const auto& gift_eggs = TapGiftRewardService::pet_egg_item_paths();
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& s = all[i];
        EXPECT_EQ("res://resources/pets/species/" + s->species_id, PetCatalog::SPECIES_PATHS()[i]);
        const auto egg = ItemTemplates::load_as<ItemDataPetEgg>(s->egg_item_path, "test");
        ASSERT_NE(egg, nullptr) << s->egg_item_path;
        // This compares pointers: the egg must lead to the same species object the catalog listed,
        // not to an equal copy.
        EXPECT_EQ(PetCatalog::get_species_for_egg_item(egg.get()), s);
        EXPECT_TRUE(ResourceLoader::exists(egg->texture + ".svg") || ResourceLoader::exists(egg->texture))
            << egg->texture;
        EXPECT_TRUE(SceneRegistry::has(s->boss_visual_source)) << s->boss_visual_source;
        // The id suffix and the role must agree in both directions: a combat pet without "_combat"
        // fails, and so does a support pet with it.
        const bool combat_role = s->species_id.ends_with("_combat");
        EXPECT_EQ(s->pet_type == PetSpeciesData::COMBAT, combat_role) << s->species_id;
    }
    // Every egg the gift codes hand out is a packaged egg of a species.
    for (const std::string& path : gift_eggs)
        EXPECT_NE(PetCatalog::get_species_for_egg_item(item(path).get()), nullptr) << path;
    // The family is the id without its role suffix; an id without one is its own family.
    EXPECT_EQ(PetCatalog::get_species_family_id("hell_cat_hybrid"), "hell_cat");
    EXPECT_EQ(PetCatalog::get_species_family_id("loner"), "loner");
    EXPECT_EQ(PetCatalog::get_species_boss_unlock_depth(PetCatalog::get_species("cursed_spirit_support").get()), 90);
    // An egg naming a species the catalog lacks is not matched by its path.
    auto stray = std::dynamic_pointer_cast<ItemDataPetEgg>(item(MINOTAUR_EGG)->duplicate_item());
    // Changing a duplicate leaves the loaded egg alone. The path still belongs to a real species'
    // egg, so a null result shows that the stated id decides.
    stray->species_id = "no_such_species";
    EXPECT_EQ(PetCatalog::get_species_for_egg_item(stray.get()), nullptr);
}

// The input runs against the expected order, and each pet settles one rule: "u" leads at level 1
// through its family, "w" at level 9 beats the level 50 support pet by role, and "t" comes last at
// level 99 because its species is unknown.
TEST(PetCatalogFiles, DisplayOrder) {
    // Deeper family first, then role, level, name, id.
    std::vector<PetRef> pets = {make_pet("z", "minotaur_combat", 5, 0, 0, "乙"),
                                make_pet("y", "minotaur_combat", 5, 0, 0, "乙"),
                                make_pet("x", "minotaur_combat", 5, 0, 0, "甲"),
                                make_pet("w", "minotaur_combat", 9),
                                make_pet("v", "minotaur_support", 50),
                                make_pet("u", "cursed_spirit_hybrid", 1),
                                make_pet("t", "no_such_species", 99)};
    // std::sort does not keep equal elements in order, so the final comparison by id is what makes
    // "y" before "z" repeatable.
    std::sort(pets.begin(), pets.end(),
              [](const PetRef& a, const PetRef& b) { return PetCatalog::compare_pets_for_display(*a, *b); });
    std::string order;
    for (const PetRef& p : pets) order += p->instance_id;
    EXPECT_EQ(order, "uwyzxvt"); // 乙 (U+4E59) before 甲 (U+7532)
}

TEST(PetItems, KindsAreRegisteredAndDoNothingWhenUsed) {
    EXPECT_NE(ItemTemplates::load_as<ItemDataIncubator>(WEAK_INCUBATOR, "test"), nullptr);
    EXPECT_NE(ItemTemplates::load_as<ItemDataPetFood>(DELICACY, "test"), nullptr) << "the festival's delicacy is food";
    // The game's one set of item kinds (installed at start-up) knows pet food.
    GameItemKinds::install();
    const auto food = item(CHOW);
    EXPECT_TRUE(ItemDisplay::kinds().is_pet_food(*food));
    EXPECT_FALSE(ItemDisplay::kinds().is_pet_food(*item(MINOTAUR_EGG)));
}
