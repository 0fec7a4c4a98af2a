// The world chests' contents: the item roll's bands by tier, placement, one seed one chest (also across
// tiers where the tier must not matter), the extras' draws at every tier, legendary chests, and a chest
// recorded for one seed.

#include <gtest/gtest.h>

#include <map>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/dungeon/dungeon_loot_service.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/material_economy.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/resources/world/other_world_chest_loot.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"

namespace {

using J = JungleDeepChestLoot;
using O = OtherWorldChestLoot;
using Cat = J::Category;

std::string describe(const ChestSlots::Slots& slots) {
    std::string out;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] != nullptr && slots[i]->get_item_data() != nullptr)
            out += std::to_string(i) + ":" + slots[i]->get_item_data()->get_template_path() + "x" +
                   std::to_string(slots[i]->get_quantity()) + ";";
    return out;
}

// Recorded from the packaged data of this tree; a change of the draws' order or of the tables shows here.
constexpr const char* RECORDED_JUNGLE =
    "0:res://resources/items/pets/food/灵宠珍馐x1;5:res://resources/items/diamondx3;6:res://resources/items/food/"
    "烤鱼x2;"
    "15:res://resources/items/pets/food/灵宠珍馐x1;18:res://resources/tools/pickaxex1;"
    "20:res://resources/items/fragments/传送石碑碎片_3x1;26:res://resources/items/pets/food/灵宠珍馐x2;";
constexpr const char* RECORDED_OTHER =
    "0:res://resources/items/consumables/普通力量药水x1;9:res://resources/items/pets/food/神宠琼筵x2;"
    "18:res://resources/tools/fishing/传说鱼竿x1;26:res://resources/items/consumables/高级生命药水x1;";

struct ChestLoot : ::testing::Test {
    void SetUp() override { ItemTemplates::ensure_kinds_registered(); }
    void TearDown() override { J::set_bait_source({}); }
};

TEST(ChestLootRules, ItemRollBandsByTier) {
    struct Case {
        double r;
        int64_t tier;
        bool offered;
        Cat want;
    };
    const Case cases[] = {
        {0.0, 0, false, Cat::FOOD},         {0.379, 0, false, Cat::FOOD},    {0.38, 0, false, Cat::PET_FOOD},
        {0.679, 0, true, Cat::PET_FOOD},    {0.68, 0, true, Cat::EQUIPMENT}, {0.78, 0, false, Cat::WEAPON},
        {0.939, 0, false, Cat::WEAPON},     {0.94, 0, false, Cat::BAIT},     {0.78, 5, true, Cat::COLLECTIBLE},
        {0.899, 5, true, Cat::COLLECTIBLE}, {0.9, 5, true, Cat::WEAPON},     {0.95, 5, true, Cat::BAIT},
        {0.95, 6, true, Cat::COLLECTIBLE},  {0.96, 11, true, Cat::BAIT},     {0.999, 12, true, Cat::COLLECTIBLE},
        {0.999, 12, false, Cat::BAIT},      {0.8, 12, false, Cat::WEAPON},   {0.999, 1000, true, Cat::COLLECTIBLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(J::category_for_draw(c.r, c.tier, c.offered), c.want) << c.r << " tier " << c.tier;

    struct Tier {
        int64_t tier;
        double share, band, peek;
        int material;
    };
    for (const Tier& t : {Tier{-7, 0.3, 0.12, 0.0, 0}, Tier{5, 0.3, 0.12, 0.0, 0}, Tier{6, 0.4, 0.18, 0.03, 1},
                          Tier{11, 0.4, 0.18, 0.03, 1}, Tier{12, 0.5, 0.22, 0.03, 2}, Tier{5000, 0.5, 0.22, 0.03, 2}}) {
        EXPECT_DOUBLE_EQ(J::collectible_chest_share(t.tier), t.share) << t.tier;
        EXPECT_DOUBLE_EQ(J::collectible_band(t.tier), t.band) << t.tier;
        EXPECT_DOUBLE_EQ(J::peek_eye_chance(t.tier), t.peek) << t.tier;
        EXPECT_EQ(J::max_equip_material_tier(t.tier), t.material) << t.tier;
    }
    EXPECT_EQ(J::clamp_tier(-1), 0);
    EXPECT_EQ(J::clamp_tier(1001), 1000);

    const double potions[6] = {42, 28, 15, 8, 5, 2};
    EXPECT_EQ(O::pick_weighted_index(potions, 6, 0.0), 0);
    EXPECT_EQ(O::pick_weighted_index(potions, 6, 0.42), 0);
    EXPECT_EQ(O::pick_weighted_index(potions, 6, 0.4201), 1);
    EXPECT_EQ(O::pick_weighted_index(potions, 6, 0.99), 5);
    const double zero[3] = {0, -4, 0};
    EXPECT_EQ(O::pick_weighted_index(zero, 3, 0.7), 0);
}

TEST(ChestLootRules, PlacementDrawsTwelveThenTakesTheLowestFree) {
    ItemTemplates::ensure_kinds_registered();
    auto item = ItemTemplates::load_item("res://resources/items/diamond", "test");
    ASSERT_NE(item, nullptr);
    ChestSlots::Chest chest;
    for (int i = 0; i < ChestSlots::SLOT_COUNT; ++i) chest.used[size_t(i)] = i != 17 && i != 29;
    RandomNumberGenerator rng(1);
    // With two free cells of 32, twelve draws usually miss both: the lowest free one is taken.
    int lowest = 0;
    for (int round = 0; round < 40; ++round) {
        ChestSlots::Chest c = chest;
        ChestSlots::place(c, ChestSlots::slot_of(item, 1), rng);
        EXPECT_TRUE(c.slots[17] != nullptr || c.slots[29] != nullptr);
        lowest += c.slots[17] != nullptr;
    }
    EXPECT_GT(lowest, 25);
    ChestSlots::Chest full;
    full.used.fill(true);
    ChestSlots::place(full, ChestSlots::slot_of(item, 1), rng);
    for (const auto& s : full.slots) EXPECT_EQ(s, nullptr);
    ChestSlots::place(chest, nullptr, rng);
    EXPECT_EQ(chest.slots[17], nullptr);
}

TEST_F(ChestLoot, OneSeedOneJungleChestWithItsCountsAtEveryTier) {
    int peek_low = 0, peek_high = 0;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        for (int64_t tier : {0, 3, 6, 12, 40}) {
            RandomNumberGenerator a(seed), b(seed);
            const ChestSlots::Slots first = J::generate_slots(tier, a);
            ASSERT_EQ(first.size(), 32u);
            EXPECT_EQ(describe(first), describe(J::generate_slots(tier, b))) << seed;
            int diamonds = 0, collectibles = 0, items = 0;
            for (const auto& s : first) {
                if (s == nullptr) continue;
                const std::string path = s->get_item_data()->get_template_path();
                EXPECT_GE(s->get_quantity(), 1);
                if (path == J::DIAMOND) {
                    ++diamonds;
                    EXPECT_GE(s->get_quantity(), 3);
                    EXPECT_LE(s->get_quantity(), 5);
                } else if (path == J::PEEK_EYE) {
                    (tier >= 6 ? peek_high : peek_low) += 1;
                } else if (path != J::EYE_SUMMON_CRYSTAL && path != J::COMPASS &&
                           path.find("传送石碑碎片") == std::string::npos) {
                    ++items;
                    collectibles += CollectibleEconomy::is_collectible(s->get_item_data().get());
                }
            }
            EXPECT_EQ(diamonds, 1);
            EXPECT_LE(items, 5);
            EXPECT_LE(collectibles, 1) << "a chest never holds two collectibles";
        }
    }
    EXPECT_EQ(peek_low, 0) << "below tier 6 the peek eye is never placed";
    EXPECT_GT(peek_high, 0);
}

TEST_F(ChestLoot, TiersWithTheSameBandsDrawTheSameNumbers) {
    // Tiers 0 and 5 share every band and the eye's chance of 0; the eye's draw is made at both, so a
    // seed leaves both generators at the same place and fills the same chest.
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        RandomNumberGenerator low(seed), high(seed);
        EXPECT_EQ(describe(J::generate_slots(0, low)), describe(J::generate_slots(5, high))) << seed;
        EXPECT_EQ(low.get_state(), high.get_state()) << seed;
    }
}

TEST_F(ChestLoot, ThePeekEyesDrawIsMadeBelowTierSixToo) {
    // Tier 0 never places the eye, tier 12 sometimes: where tier 12 placed none, both made the very same
    // draws, so the compass, crystal and stele that follow are the same.
    int compared = 0, eyes = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        ChestSlots::Chest low, high;
        RandomNumberGenerator a(seed), b(seed);
        J::place_extras(low, 0, a);
        J::place_extras(high, 12, b);
        bool eye = false;
        for (const auto& s : high.slots) eye |= s != nullptr && s->get_item_data()->get_template_path() == J::PEEK_EYE;
        for (const auto& s : low.slots)
            EXPECT_FALSE(s != nullptr && s->get_item_data()->get_template_path() == J::PEEK_EYE);
        if (eye) {
            ++eyes;
            continue;
        }
        ++compared;
        EXPECT_EQ(describe(low.slots), describe(high.slots)) << seed;
        EXPECT_EQ(a.get_state(), b.get_state()) << seed;
    }
    EXPECT_GT(eyes, 0);
    EXPECT_GT(compared, 300);
}

TEST_F(ChestLoot, LegendaryChestsHoldTheirFixedGoods) {
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        RandomNumberGenerator rng(seed);
        int diamonds = 0, others = 0;
        for (const auto& s : J::generate_legendary_slots(20, rng)) {
            if (s == nullptr) continue;
            if (s->get_item_data()->get_template_path() == J::DIAMOND) {
                ++diamonds;
                EXPECT_GE(s->get_quantity(), 15);
                EXPECT_LE(s->get_quantity(), 30);
            } else {
                ++others;
            }
        }
        EXPECT_EQ(diamonds, 1);
        EXPECT_LE(others, 2); // the shadow blade (when packaged) and one collectible or food
        RandomNumberGenerator orng(seed);
        int collectibles = 0;
        for (const auto& s : O::generate_legendary_slots(orng))
            if (s != nullptr) collectibles += CollectibleEconomy::is_collectible(s->get_item_data().get());
        EXPECT_LE(collectibles, 1);
    }
}

TEST_F(ChestLoot, OtherWorldChestsIgnoreTheTierAndHoldNoDiamond) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        RandomNumberGenerator a(seed), b(seed);
        const ChestSlots::Slots chest = O::generate_slots(0, a);
        EXPECT_EQ(describe(chest), describe(O::generate_slots(999, b)));
        int rods = 0, rolled = 0;
        for (const auto& s : chest) {
            if (s == nullptr) continue;
            EXPECT_NE(s->get_item_data()->get_template_path(), "res://resources/items/diamond");
            rods += O::is_fishing_rod_item(s->get_item_data().get());
            rolled += s->get_item_data()->get_template_path().rfind(O::CONSUMABLE_DIR, 0) == 0;
        }
        EXPECT_LE(rods, 1);
        EXPECT_LE(rolled, 4);
    }
    // The reforge stone's old template and the nameplate lie in the consumables folder but are no potions.
    for (const auto& tier : O::potion_tiers())
        for (const auto& item : tier) {
            EXPECT_NE(item->name, "重铸之石");
            EXPECT_NE(item->name, "命名牌");
        }
}

// The two unique weapons of the other world's chests come at their chances of 0.03 each, every one a
// copy of its own that remembers its template (upgrading one never changes the next chest's).
TEST_F(ChestLoot, OtherWorldChestsGiveTheirUniqueWeaponsAtTheirChances) {
    const std::string bow = O::PIERCING_CLOUD_BOW_PATH, sword = O::PURPLE_LIGHTNING_SWORD_PATH;
    const auto bow_template = ItemTemplates::load_item(bow, "test");
    ASSERT_NE(bow_template, nullptr) << "the piercing cloud bow is packaged";
    const int chests = 6000;
    int bows = 0, swords = 0;
    for (uint64_t seed = 1; seed <= uint64_t(chests); ++seed) {
        RandomNumberGenerator rng(seed * 7919u);
        for (const auto& s : O::generate_slots(0, rng)) {
            if (s == nullptr) continue;
            const auto& item = s->get_item_data();
            if (item->get_template_path() == bow) {
                ++bows;
                EXPECT_NE(item, bow_template);
                EXPECT_EQ(s->get_quantity(), 1);
            }
            swords += item->get_template_path() == sword;
        }
    }
    EXPECT_NEAR(double(bows) / chests, O::PIERCING_CLOUD_BOW_CHANCE, 0.007);
    EXPECT_NEAR(double(swords) / chests, O::PURPLE_LIGHTNING_SWORD_CHANCE, 0.007);
}

TEST_F(ChestLoot, BaitComesFromTheFishingLinkAndOnlyBelowLegendary) {
    auto bait = ItemTemplates::load_item("res://resources/items/iron", "test");
    ASSERT_NE(bait, nullptr);
    std::map<J::BaitGrade, int> asked;
    J::set_bait_source({[&](J::BaitGrade key) {
                            ++asked[key];
                            return bait;
                        },
                        [](const ItemData&) { return true; }});
    int baits = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        RandomNumberGenerator rng(seed);
        for (const auto& s : J::generate_slots(12, rng))
            if (s != nullptr && s->get_item_data() == bait) {
                ++baits;
                EXPECT_LE(s->get_quantity(), 3);
            }
    }
    EXPECT_GT(baits, 0);
    EXPECT_GT(asked[J::BaitGrade::EPIC], 0) << "tier 12 adds the epic bait";
    // A source that finds only legendary bait turns the roll into food: no bait at all.
    J::set_bait_source({[&](J::BaitGrade) { return bait; }, [](const ItemData&) { return false; }});
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        RandomNumberGenerator rng(seed);
        for (const auto& s : J::generate_slots(12, rng)) EXPECT_FALSE(s != nullptr && s->get_item_data() == bait);
    }
}

// Without a test's stand-in the bait is the fishing catalog's, one grade each, and the cooking catalog's
// unlock levels mark a dish of level 20 or more legendary: such a dish never lies in a chest, even where
// nothing else about it says so (the legend feast's hot dog has a file and no lasting bonus).
TEST_F(ChestLoot, TheBaitCatalogAndTheCookingLevelsAreTheGamesOwn) {
    const std::pair<J::BaitGrade, const char*> grades[] = {{J::BaitGrade::COMMON, BaitCatalog::BAIT_普通鱼饵},
                                                           {J::BaitGrade::GOOD, BaitCatalog::BAIT_优良鱼饵},
                                                           {J::BaitGrade::PRECIOUS, BaitCatalog::BAIT_珍贵鱼饵},
                                                           {J::BaitGrade::EPIC, BaitCatalog::BAIT_史诗鱼饵}};
    for (const auto& [grade, path] : grades) {
        auto bait = J::catalog_bait(grade);
        ASSERT_NE(bait, nullptr) << path;
        EXPECT_EQ(bait->get_source_path(), path);
        EXPECT_TRUE(J::is_bait_below_legendary(*bait)) << path;
    }
    auto legendary_bait = ItemTemplates::load_item(BaitCatalog::BAIT_传说鱼饵, "test");
    ASSERT_NE(legendary_bait, nullptr);
    EXPECT_FALSE(J::is_bait_below_legendary(*legendary_bait));

    struct Dish {
        const char* path;
        int64_t level;
        bool legendary;
    };
    const Dish dishes[] = {{"res://resources/items/food/传说热狗", 20, true},
                           {"res://resources/items/food/极品灵炖", 12, false},
                           {"res://resources/items/food/烤鱼", 1, false}};
    for (const Dish& dish : dishes) {
        auto food = ItemTemplates::load_item(dish.path, "test");
        ASSERT_NE(food, nullptr) << dish.path;
        EXPECT_EQ(J::recipe_unlock_level_for(dish.path), dish.level) << dish.path;
        EXPECT_EQ(J::is_legendary_food(food.get()), dish.legendary) << dish.path;
    }
    EXPECT_EQ(J::recipe_unlock_level_for("res://resources/items/iron"), 0) << "no dish";
}

TEST_F(ChestLoot, ARecordedChestPerSeed) {
    RandomNumberGenerator jungle(20261231);
    EXPECT_EQ(describe(J::generate_slots(10, jungle)), RECORDED_JUNGLE);
    RandomNumberGenerator other(20261231);
    EXPECT_EQ(describe(O::generate_slots(0, other)), RECORDED_OTHER);
}

// The worlds' spawners reach these tables through the loot service: while it is in the tree both worlds
// have a table that rolls what the tables above roll for the same seed (the other world at tier 0,
// whatever tier its spawner passes); once it leaves, neither has one (and no chest is placed).
TEST_F(ChestLoot, TheLootServiceInstallsBothWorldsTablesWhileInTheTree) {
    using W = WorldChestLootTables::World;
    auto tree = std::make_unique<SceneTree>();
    tree->get_root()->add_child(std::make_unique<DungeonLootService>());
    WorldChestLoot* jungle = WorldChestLootTables::get(W::DEEP_JUNGLE);
    WorldChestLoot* other = WorldChestLootTables::get(W::OTHER_WORLD);
    ASSERT_NE(jungle, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_DOUBLE_EQ(jungle->legendary_chest_chance(), J::LEGENDARY_CHEST_CHANCE);
    EXPECT_DOUBLE_EQ(other->legendary_chest_chance(), O::LEGENDARY_CHEST_CHANCE);
    for (uint64_t seed : {1u, 7u, 20261231u}) {
        RandomNumberGenerator a(seed), b(seed), c(seed), d(seed), e(seed), f(seed);
        EXPECT_EQ(describe(jungle->generate_slots(10, a)), describe(J::generate_slots(10, b))) << seed;
        EXPECT_EQ(describe(jungle->generate_legendary_slots(10, c)), describe(J::generate_legendary_slots(10, d)));
        EXPECT_EQ(describe(other->generate_slots(7, e)), describe(O::generate_slots(0, f))) << seed;
    }
    RandomNumberGenerator g(3), h(3);
    EXPECT_EQ(describe(other->generate_legendary_slots(5, g)), describe(O::generate_legendary_slots(h)));
    tree.reset();
    EXPECT_EQ(WorldChestLootTables::get(W::DEEP_JUNGLE), nullptr);
    EXPECT_EQ(WorldChestLootTables::get(W::OTHER_WORLD), nullptr);
}

} // namespace
