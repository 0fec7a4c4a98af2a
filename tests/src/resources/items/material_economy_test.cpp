// One economy type reads the minerals, rare materials and collectibles from one table.
#include <gtest/gtest.h>

#include "src/resources/items/item_data.hpp"
#include "src/resources/items/material_economy.hpp"

namespace {

std::shared_ptr<ItemData> item_at(const std::string& source, const std::string& templ, int64_t value = 0) {
    auto item = std::make_shared<ItemData>();
    item->set_path(source);
    item->template_item_path = templ;
    item->value = value;
    return item;
}

TEST(MaterialEconomy, ASectionGivesRowsTiersAndValues) {
    Json section = Json::parse(R"({"type_label": "矿石", "match": "source_first",
		"tiers": [{"rarity": "普通", "value": 10}, {"rarity": "稀有", "value": 40}],
		"items": [{"path": "res://a", "tier": 1, "value": 33}, {"path": "res://a", "tier": 0, "value": 1},
		          {"path": 7, "tier": 1}, {"tier": 1}, {"path": "res://b", "tier": "high", "value": "much"}]})");
    MaterialEconomy e = MaterialEconomy::from_json(section);
    ASSERT_EQ(e.rows().size(), 2u); // the repeated path and the rows without a path are dropped
    EXPECT_EQ(e.rows()[0].value, 33);
    EXPECT_EQ(e.rows()[1].tier, 0);  // a mistyped tier keeps the lowest
    EXPECT_EQ(e.rows()[1].value, 0); // a mistyped value counts as none
    auto a = item_at("res://a", "");
    EXPECT_EQ(e.value_for_item(a.get()), 33);
    EXPECT_EQ(e.tier_for_item(a.get()), 1);
    EXPECT_EQ(e.raw_rarity_name(1), "稀有");
    EXPECT_EQ(e.raw_rarity_name(5), "");
    // Not in the table: the lowest tier's value, since these tiers carry values.
    EXPECT_EQ(e.value_for_item(item_at("res://c", "", 99).get()), 10);
    // Source first: a copy of "a" named by its template counts, a loaded "c" copied from "a" does not.
    EXPECT_TRUE(e.contains(item_at("", "res://a").get()));
    EXPECT_FALSE(e.contains(item_at("res://c", "res://a").get()));
    EXPECT_EQ(e.value_for_item(nullptr), 0);
}

TEST(MaterialEconomy, TiersWithoutValuesLeaveUnlistedItemsTheirOwnValue) {
    Json section = Json::parse(R"({"type_label": "收藏品", "match": "template_first",
		"tiers": [{"rarity": "较低"}, {"rarity": "顶级"}], "items": [{"path": "res://t", "tier": 1, "value": 500}]})");
    MaterialEconomy e = MaterialEconomy::from_json(section);
    EXPECT_EQ(e.value_for_item(item_at("res://x", "", 7).get()), 7);
    // Template first: the template names the row even when the source path is another.
    EXPECT_EQ(e.value_for_item(item_at("res://x", "res://t").get()), 500);
    EXPECT_EQ(e.value_for_tier(1), 0);
    EXPECT_TRUE(MaterialEconomy::from_json(Json("not a section")).rows().empty());
}

TEST(MaterialEconomy, ThePackagedTableHoldsTheThreeKinds) {
    EXPECT_EQ(MineralEconomy::table().size(), 6u);
    EXPECT_EQ(MineralEconomy::value_for_tier(MineralEconomy::LEGENDARY), 175);
    EXPECT_EQ(RareMaterialEconomy::table().size(), 11u);
    EXPECT_EQ(CollectibleEconomy::rows().size(), 20u);
    EXPECT_EQ(CollectibleEconomy::rows().front().path, "res://resources/items/collectibles/古代金币袋");
    EXPECT_EQ(MineralEconomy::economy().type_label(), MineralEconomy::TYPE_LABEL);
    EXPECT_EQ(RareMaterialEconomy::economy().type_label(), RareMaterialEconomy::TYPE_LABEL);
    EXPECT_EQ(CollectibleEconomy::economy().type_label(), CollectibleEconomy::TYPE_LABEL);
}

} // namespace
