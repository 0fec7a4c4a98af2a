// Consumable tiers and use contract, the value tables, rare drops and the name catalog.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "item_test_fixture.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/items/material_economy.hpp"
#include "src/resources/items/rare/rare_gather_drops.hpp"

using namespace item_test;

namespace {

// Stands in for whoever uses an item and records what was done to it. Healing adds up over several
// uses, so later checks compare running totals; switching the player flag off makes it a target
// that is not a player.
struct Target : ItemUseTarget {
    bool player = true;
    int64_t healed = 0;
    int hands = 0;
    int buffs = 0;
    bool is_player() const override { return player; }
    void heal(int64_t amount) override { healed += amount; }
    void equip_hand() override { ++hands; }
    bool apply_consumable_buff(const ItemDataConsumableBuff&) override {
        ++buffs;
        return true;
    }
};

class Consumables : public ItemTest {};

TEST_F(Consumables, FoodFullHealthGateAndCooldownFollowWhatTheFoodGives) {
    struct Case {
        const char* what;
        int64_t heal, heal_per_sec;
        double heal_percent, hot_sec;
        int64_t perm_attack;
        const char* buff;
        double use_cd, buff_sec;
        bool healing, blocks;
        double cooldown;
    };
    // The cooldown is the longest of the use cooldown and the effects that are really present:
    // healing for 8 s beats a use cooldown of 2, and a buff of 30 s beats 1. The 60 s buff
    // duration in the other rows counts for nothing, because they have no buff id.
    const Case cases[] = {
        {"plain heal", 20, 0, 0.0, 0.0, 0, "", 1.0, 60.0, true, true, 1.0},
        {"percent heal", 0, 0, 0.3, 0.0, 0, "", 0.0, 60.0, true, true, 0.0},
        {"heal over time", 0, 5, 0.0, 8.0, 0, "", 2.0, 60.0, true, true, 8.0},
        {"heal with a permanent gain", 20, 0, 0.0, 0.0, 2, "", 1.0, 60.0, true, false, 1.0},
        {"heal with a buff", 20, 0, 0.0, 0.0, 0, "swift", 1.0, 30.0, true, false, 30.0},
        {"nothing healing", 0, 0, 0.0, 0.0, 0, "", 0.5, 60.0, false, false, 0.5},
    };
    for (const Case& c : cases) {
        ItemDataFood food;
        food.heal_value = c.heal;
        food.heal_per_sec = c.heal_per_sec;
        food.heal_percent = c.heal_percent;
        food.hot_duration_sec = c.hot_sec;
        food.permanent_attack_flat = c.perm_attack;
        food.buff_id = c.buff;
        food.use_cooldown_sec = c.use_cd;
        food.duration_sec = c.buff_sec;
        EXPECT_EQ(food.is_healing_consumable(), c.healing) << c.what;
        EXPECT_EQ(food.blocks_use_at_full_hp(), c.blocks) << c.what;
        EXPECT_DOUBLE_EQ(food.get_effective_use_cooldown_sec(), c.cooldown) << c.what;
    }
}

TEST_F(Consumables, TiersAndUnknownValues) {
    EXPECT_EQ(ConsumableTier::display_name(ConsumableTier::COMMON), "普通");
    EXPECT_EQ(ConsumableTier::display_name(ConsumableTier::MYSTERIOUS), "神秘");
    // A tier outside the table, above or below, gets the name for unknown and is not moved to the
    // nearest tier.
    EXPECT_EQ(ConsumableTier::display_name(6), "未知");
    EXPECT_EQ(ConsumableTier::display_name(-1), "未知");
    EXPECT_EQ(ConsumableTier::power(ConsumableTier::SACRED), 3);
    EXPECT_EQ(load_as<ItemDataConsumableBuff>(MIGHT)->get_tier_display_name(), "极品");
}

TEST_F(Consumables, UseContract) {
    Target target;
    auto potion = load_as<ItemDataConsumable>(POTION_A);
    EXPECT_TRUE(potion->is_healing_consumable());
    EXPECT_TRUE(potion->blocks_use_at_full_hp());
    EXPECT_FALSE(potion->requires_use_confirmation());
    EXPECT_EQ(potion->get_use_confirm_message(), "确定要使用【治疗药水】吗？");
    potion->use(&target);
    EXPECT_EQ(target.healed, 40);
    potion->use(nullptr); // a use without target does nothing harmful

    auto blank = std::make_shared<ItemDataConsumable>();
    // A negative cooldown counts as none.
    blank->use_cooldown_sec = -3.0;
    EXPECT_DOUBLE_EQ(blank->get_effective_use_cooldown_sec(), 0.0);
    EXPECT_FALSE(blank->is_healing_consumable());

    // Without a buff id the item acts as a plain heal: this use adds 5 to the 40 already healed
    // and applies no buff.
    auto buff = std::make_shared<ItemDataConsumableBuff>();
    buff->heal_value = 5;
    buff->use_cooldown_sec = 10.0;
    EXPECT_DOUBLE_EQ(buff->get_effective_use_cooldown_sec(), 10.0); // no buff id: only heals
    buff->use(&target);
    EXPECT_EQ(target.buffs, 0);
    // With an id the buff's own duration takes part: left at its default it gives 60 over the 10
    // set above, while a use cooldown of 90 outlasts it.
    buff->buff_id = "might";
    EXPECT_DOUBLE_EQ(buff->get_effective_use_cooldown_sec(), 60.0);
    buff->use_cooldown_sec = 90.0;
    EXPECT_DOUBLE_EQ(buff->get_effective_use_cooldown_sec(), 90.0);
    buff->use(&target);
    EXPECT_EQ(target.buffs, 1);
    // 40 from the potion and twice 5 from this item; the heal comes along with the buff.
    EXPECT_EQ(target.healed, 50);
    // A target that is not a player gets no buff, so the count stays at 1.
    target.player = false;
    buff->use(&target);
    EXPECT_EQ(target.buffs, 1);

    // A plain item's use puts the player's tool away.
    target.player = true;
    load(IRON)->use(&target);
    EXPECT_EQ(target.hands, 1);
    // The chest item does not follow the plain item's rule: using it leaves the hand count at 1.
    load(CHEST)->use(&target);
    EXPECT_EQ(target.hands, 1);
}

class Tables : public ItemTest {};

TEST_F(Tables, MineralsRareMaterialsAndCollectibles) {
    write("res://resources/items/rock", item("ItemData", "石块", {{"stackable", true}}));
    // The same stone is written in two folders, because its table value of 500 has to be found
    // under either path.
    write("res://resources/items/rare/重铸之石", item("ItemData", "重铸之石"));
    write("res://resources/items/consumables/重铸之石", item("ItemData", "重铸之石"));
    // Its own value of 3 is far from the table's 500000, so the check below shows which of the two
    // is used.
    write("res://resources/items/collectibles/迷雾之心", item("ItemData", "迷雾之心", {{"value", 3}}));
    auto iron_copy = copy_of(IRON);
    EXPECT_TRUE(MineralEconomy::is_mineral(iron_copy.get()));
    EXPECT_EQ(MineralEconomy::tier_for_item(iron_copy.get()), MineralEconomy::UNCOMMON);
    EXPECT_EQ(MineralEconomy::value_for_mineral(iron_copy.get()), 24);
    EXPECT_EQ(MineralEconomy::value_for_mineral(load("res://resources/items/rock").get()), 8);
    EXPECT_EQ(MineralEconomy::value_for_mineral(load(GEM).get()), 10);
    EXPECT_EQ(MineralEconomy::value_for_mineral(nullptr), 0);
    EXPECT_EQ(MineralEconomy::get_type_detail_label(load("res://resources/items/rock").get()), "矿石 · 普通");
    // The source path comes first for minerals...
    auto renamed = load(GEM)->duplicate_item(true);
    renamed->set_path(GEM);
    renamed->template_item_path = IRON;
    EXPECT_FALSE(MineralEconomy::is_mineral(renamed.get()));
    EXPECT_EQ(RareMaterialEconomy::value_for_item(load("res://resources/items/rare/重铸之石").get()), 500);
    EXPECT_EQ(RareMaterialEconomy::value_for_item(load("res://resources/items/consumables/重铸之石").get()), 500);
    EXPECT_EQ(RareMaterialEconomy::tier_for_item(load(GEM).get()), RareMaterialEconomy::RARE);
    EXPECT_EQ(RareMaterialEconomy::value_for_item(load(IRON).get()), 24); // its own value
    // ...the template path first for collectibles.
    auto heart = load("res://resources/items/collectibles/迷雾之心");
    // The loaded template must be recognised, and the table's worth then replaces the value of 3
    // written in the item.
    EXPECT_TRUE(CollectibleEconomy::is_collectible(heart.get()));
    EXPECT_EQ(CollectibleEconomy::value_for_item(heart.get()), 500000);
    EXPECT_EQ(CollectibleEconomy::tier_for_item(heart.get()), CollectibleEconomy::UNIQUE);
    EXPECT_EQ(CollectibleEconomy::get_type_detail_label(heart.get()), "收藏品 · 顶级");
    // With neither a source path nor a template path there is nothing to look up, so the item is
    // no collectible and keeps its own value of 7.
    auto pathless = std::make_shared<ItemData>();
    pathless->value = 7;
    EXPECT_FALSE(CollectibleEconomy::is_collectible(pathless.get()));
    EXPECT_EQ(CollectibleEconomy::value_for_item(pathless.get()), 7);
    // An unknown rarity gives an empty label here, unlike the consumable tiers, which have a word
    // for it.
    EXPECT_EQ(MineralEconomy::get_rarity_display_name(9), "");
    EXPECT_EQ(CollectibleEconomy::rows().size(), 20u);
}

// The bounds are checked against the first draw of each seeded generator.
TEST_F(Tables, LootTierBoundsFollowTheChestTier) {
    struct Case {
        int64_t chest_tier;
        double fine, heirloom;
    };
    // Better chests lower both bounds. A draw of 0.6 is fine at tier 5 but an heirloom at tier 6,
    // and 0.92 is an heirloom at tier 5 but unique at tier 6. Tiers 12 and 40 share their bounds,
    // so they no longer move up there.
    for (const Case& c : std::vector<Case>{{5, 0.65, 0.95}, {6, 0.52, 0.90}, {12, 0.45, 0.87}, {40, 0.45, 0.87}}) {
        SCOPED_TRACE(c.chest_tier);
        // Find seeds whose first draw lands on each side of the bounds.
        int seen[3] = {0, 0, 0};
        for (uint64_t seed = 1; seed < 400; ++seed) {
            // Two generators with the same seed give the same first number: one shows the draw to
            // the test, the other is used up by the roll. This holds only while the roll takes its
            // tier from its first randf().
            RandomNumberGenerator probe(seed);
            double r = probe.randf();
            RandomNumberGenerator rng(seed);
            auto tier = CollectibleEconomy::roll_loot_tier(rng, c.chest_tier);
            auto expected = r < c.fine               ? CollectibleEconomy::FINE
                            : r < c.heirloom - 1e-12 ? CollectibleEconomy::HEIRLOOM
                                                     : CollectibleEconomy::UNIQUE;
            // A draw practically on the upper bound may fall on either side through rounding, so
            // it is not judged.
            if (std::abs(r - c.heirloom) < 1e-9) continue;
            EXPECT_EQ(tier, expected);
            // The tier is used as an index, so the three loot tiers must be numbered 0 to 2.
            ++seen[tier];
        }
        // Every tier must have turned up, or the comparison above would have shown nothing about
        // it. Even the narrowest band, 5% at chest tier 5, can expect about twenty of the 399
        // seeds.
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
    }
}

TEST_F(Tables, LootPoolsAndRareDrops) {
    RandomNumberGenerator rng(7);
    // Counts how often each path is drawn. Two equally likely paths get about 200 of the 400 draws
    // each, so 150 leaves ample room for chance while still catching a lopsided choice.
    std::map<std::string, int> unique;
    for (int i = 0; i < 400; ++i)
        unique[CollectibleEconomy::random_path_for_loot_tier(CollectibleEconomy::UNIQUE, rng)]++;
    EXPECT_EQ(unique.size(), 2u);
    EXPECT_GT(unique["res://resources/items/collectibles/诸神信物"], 150);
    EXPECT_GT(unique["res://resources/items/collectibles/迷雾之心"], 150);
    // A tier without a pool gives an empty path.
    EXPECT_EQ(CollectibleEconomy::random_path_for_loot_tier(9, rng), "");

    // The chance starts at 0.04, also for negative input, and is capped at 0.11. 62.5 lands
    // halfway between them: 0.04 + 0.035 = 0.075.
    EXPECT_DOUBLE_EQ(RareGatherDrops::tree_rare_chance(0), 0.04);
    EXPECT_DOUBLE_EQ(RareGatherDrops::tree_rare_chance(-10), 0.04);
    EXPECT_DOUBLE_EQ(RareGatherDrops::tree_rare_chance(500), 0.11);
    EXPECT_NEAR(RareGatherDrops::tree_rare_chance(62.5), 0.075, 1e-12);
    // The boundary lies between 67 and 68, and a roll as high as 199 still gives the second wood.
    EXPECT_STREQ(RareGatherDrops::pick_rare_wood(67), RareGatherDrops::ZITAN_WOOD);
    EXPECT_STREQ(RareGatherDrops::pick_rare_wood(68), RareGatherDrops::GOLDEN_NANMU_WOOD);
    EXPECT_STREQ(RareGatherDrops::pick_rare_wood(199), RareGatherDrops::GOLDEN_NANMU_WOOD);

    write(RareGatherDrops::ILMENITE, item("ItemData", "钛铁矿", {{"stackable", true}}));
    RandomNumberGenerator seeded(11);
    // The mineral roll takes no generator and draws from the global one, so a seeded one is put in
    // its place to make the count repeatable.
    RandomNumberGenerator::set_global(&seeded);
    int drops = 0;
    for (int i = 0; i < 2000; ++i) {
        auto drop = RareGatherDrops::roll_rare_mineral("Iron");
        if (drop) {
            ++drops;
            EXPECT_EQ(drop, load(RareGatherDrops::ILMENITE)); // the template itself
        }
        // Neither of these two sources may ever yield the rare mineral, whatever is drawn.
        EXPECT_FALSE(RareGatherDrops::roll_rare_mineral("Rock"));
        EXPECT_FALSE(RareGatherDrops::roll_rare_mineral("Coal"));
    }
    // Has to happen before the local generator goes out of scope, or the global pointer would be
    // left dangling.
    RandomNumberGenerator::set_global(nullptr);
    // The limits lie evenly around 200, one drop in ten over 2000 tries.
    EXPECT_GT(drops, 140);
    EXPECT_LT(drops, 260);
}

class Catalog : public ItemTest {
protected:
    // The catalog is static and would carry the names and paths of this test's items into later
    // tests, so it is emptied before the fixture ends.
    void TearDown() override {
        ItemNameCatalog::reset();
        ItemTest::TearDown();
    }
};

TEST_F(Catalog, FindsTemplatesByAnyOfTheirNames) {
    // Forgets the names gathered earlier, so that the next lookup collects them anew from this
    // test's items.
    ItemNameCatalog::reset();
    // A name of blanks alone is empty once trimmed and matches nothing.
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("   "), "");
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("铁矿石"), IRON);
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("  IRON\u3000"), IRON); // file name, any case
    // A zero-width space inside the name and a byte order mark at its end are both ignored.
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("铁\u200B矿石\uFEFF"), IRON);
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("长剑"), SWORD);
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("table"), ""); // not an item
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("不存在"), "");
    EXPECT_EQ(ItemNameCatalog::normalize_name("\t AbC \u3000"), "abc");
}

TEST_F(Catalog, DuplicatesKeepTheFirstPath) {
    // potion_a and potion_b share the raw name "治疗药水"; the folder walk meets potion_a first.
    ItemNameCatalog::reset();
    // The capture must start before the lookup, because the warning is logged when the first
    // lookup after a reset gathers the names.
    LogCapture log;
    EXPECT_EQ(ItemNameCatalog::find_item_path_by_name("治疗药水"), POTION_A);
    EXPECT_TRUE(log.contains("ItemNameCatalog: duplicate item name '治疗药水'"));
    EXPECT_EQ(ItemNameCatalog::as_item_data(nullptr), nullptr);
}

} // namespace
