// The packaged item templates, their icons and their translation rows.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "engine/core/files.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/material_economy.hpp"
#include "src/resources/items/rare/rare_gather_drops.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

std::vector<std::string> packaged_item_paths() {
    std::vector<std::string> out;
    for (const std::string& rel : FileAccess::list_dir("res://resources/items", true)) {
        // The length test comes first so that size() - 5 cannot wrap below zero on a short name.
        // It also drops a file called just .json, which would leave an empty item name.
        if (rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".json") == 0) {
            out.push_back("res://resources/items/" + rel.substr(0, rel.size() - 5));
        }
    }
    return out;
}

// The loader's cache outlives a single test, so it is emptied on both sides: templates are read
// from the packaged files here, and nothing loaded here reaches a later test.
class PackagedItems : public ::testing::Test {
protected:
    void SetUp() override {
        ResourceLoader::clear_cache();
        ItemTemplates::ensure_kinds_registered();
    }
    void TearDown() override { ResourceLoader::clear_cache(); }
};

TEST_F(PackagedItems, EveryTemplateIsACompleteItemWithItsIconAndTranslations) {
    std::string table_text;
    ASSERT_TRUE(FileAccess::read_text(LocaleManager::CSV_PATH, table_text));
    // The tables are not const because the lookups below use operator[]. A locale missing from the
    // table then gives an empty map, and its keys fail one by one with the key and locale printed.
    LocaleManager::Tables tables = LocaleManager::parse_table(table_text);
    std::vector<std::string> paths = packaged_item_paths();
    // Without a lower bound an empty listing would run the loop zero times and the test would pass
    // having checked nothing.
    ASSERT_GE(paths.size(), 40u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto item = ItemTemplates::load_item(path, "test");
        // An ASSERT because the lines below dereference the item. It ends the whole test at the
        // first template that fails to load, while the EXPECT checks go on to the next one.
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->name.empty());
        EXPECT_FALSE(item->description.empty());
        EXPECT_GT(item->value, 0);
        // The icon of resources/X is assets/Icons/X.
        EXPECT_EQ(item->texture, "res://assets/Icons/" + path.substr(std::string("res://resources/").size()));
        // The texture holds no extension, so the suffix is added just for the check on disk.
        EXPECT_TRUE(FileAccess::exists(item->texture + ".svg"));
        for (const std::string& key : {item->name, item->description}) {
            for (const char* locale : {"zh_CN", "zh_TW", "en"}) {
                auto found = tables[locale].find(key);
                // The end test must stand before the read of second. A missing row and a row with
                // an empty cell both count as untranslated.
                EXPECT_TRUE(found != tables[locale].end() && !found->second.empty()) << key << " " << locale;
            }
        }
        // Every packaged template can be saved light and read back.
        auto slot = std::make_shared<SlotData>(item, 1);
        // The slot goes out to its saved form and back, and the restored item must name the same
        // template path it was loaded from, since that path is what links a saved item to its
        // template.
        SlotRef back = ItemPersistence::deserialize_slot(ItemPersistence::serialize_slot(slot));
        ASSERT_TRUE(back && back->has_item());
        EXPECT_EQ(back->get_item_data()->get_template_path(), path);
    }
}

TEST_F(PackagedItems, TablesNameExistingTemplates) {
    for (const auto& [path, entry] : MineralEconomy::table()) EXPECT_TRUE(ItemTemplates::template_exists(path)) << path;
    for (const auto& row : CollectibleEconomy::rows())
        EXPECT_TRUE(ItemTemplates::template_exists(row.path)) << row.path;
    for (const char* path :
         {RareGatherDrops::ZITAN_WOOD, RareGatherDrops::GOLDEN_NANMU_WOOD, RareGatherDrops::ILMENITE,
          RareGatherDrops::MOON_SILVER_CRYSTAL, RareGatherDrops::NATIVE_GOLD, RareGatherDrops::DIAMOND_CORE,
          ItemData::COIN_CURRENCY_PATH, ItemPersistence::DALI_PILL_ITEM_PATH}) {
        EXPECT_TRUE(ItemTemplates::template_exists(path)) << path;
    }
    // Existence was checked above; this checks that the value lookup recognises the loaded item
    // and gives the row's own number. The temporary shared pointer lives until the end of the full
    // expression, so the raw pointer stays valid during the call.
    for (const auto& row : CollectibleEconomy::rows()) {
        EXPECT_EQ(CollectibleEconomy::value_for_item(ItemTemplates::load_item(row.path, "test").get()), row.value);
    }
    // Every rare material the table names ships, except the reforge stone's older path, which only
    // old saves still hold.
    for (const auto& [path, entry] : RareMaterialEconomy::table()) {
        if (path == "res://resources/items/consumables/重铸之石") continue;
        SCOPED_TRACE(path);
        auto item = ItemTemplates::load_item(path, "test");
        ASSERT_TRUE(item);
        EXPECT_TRUE(RareMaterialEconomy::is_rare_material(item.get()));
        EXPECT_EQ(RareMaterialEconomy::value_for_item(item.get()), entry.value);
        // The value is held twice, in the template file and in the table. A change to one has to
        // be made in the other or this line fails.
        EXPECT_EQ(item->value, entry.value);
    }
}

TEST_F(PackagedItems, StartingInventories) {
    auto backpack = ResourceLoader::load_as<InventoryData>(InventoryContainerManager::BACKPACK_TEMPLATE_PATH);
    ASSERT_TRUE(backpack);
    EXPECT_EQ(backpack->get_slot_count(), 32);
    // The pointer is tested before has_item because a slot entry can be null. A new backpack must
    // not start with its first slot empty.
    ASSERT_TRUE(backpack->slot_datas[0] && backpack->slot_datas[0]->has_item());
    auto equip = ResourceLoader::load_as<InventoryDataEquip>(InventoryContainerManager::EQUIP_TEMPLATE_PATH);
    ASSERT_TRUE(equip);
    EXPECT_EQ(equip->get_slot_count(), 6);
}

// The icons are checked as plain text with regular expressions, not parsed as XML, so they have to
// keep to the exact spelling the patterns expect.
TEST_F(PackagedItems, IconsFollowTheDrawingRules) {
    // Matches opening tags only: in a closing tag the slash follows the bracket, so no letter is
    // found there. From "<path d=" the captured name is path.
    const std::regex element("<([a-zA-Z]+)[\\s>/]");
    const std::set<std::string> allowed = {"svg",     "g",    "path",     "rect",   "circle",
                                           "ellipse", "line", "polyline", "polygon"};
    // The equals sign must come right after the word, so stroke-width is not taken for a colour.
    // Group 2 is the value between the quotes.
    const std::regex colour("(fill|stroke)=\"([^\"]*)\"");
    // Used with regex_match, so the whole value must fit: #1A2B3C and none pass, while #1a2b3c,
    // #FFF and red fail.
    const std::regex hex("#[0-9A-F]{6}|none");
    int icons = 0;
    // There is no filter on the extension, so any other file put in this folder is held to the
    // icon rules too and fails.
    for (const std::string& rel : FileAccess::list_dir("res://assets/Icons/items", true)) {
        SCOPED_TRACE(rel);
        std::string text;
        ASSERT_TRUE(FileAccess::read_text("res://assets/Icons/items/" + rel, text));
        ++icons;
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix. The size and the attribute order are therefore fixed, and nothing may stand
        // before the svg tag.
        EXPECT_EQ(text.rfind(
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">", 0),
                  0u);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(allowed.count((*it)[1].str())) << (*it)[1].str();
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), colour); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(std::regex_match((*it)[2].str(), hex)) << (*it)[2].str();
        }
        EXPECT_EQ(text.find("<!--"), std::string::npos);
    }
    EXPECT_GE(icons, 40);
}

} // namespace

// What a tooltip's type line calls an item: the gadgets a player uses from the hot bar (the phone, the
// compass, the scarecrow remote, the eye toy) are 道具 by their data, never 材料; a plain material still is.
TEST_F(PackagedItems, HotBarGadgetsAreNotMaterials) {
    for (const char* path : {"res://resources/items/phone/手机", "res://resources/items/rare/指南针",
                             "res://resources/items/稻草人的遥控器", "res://resources/items/rare/Vhorrun之眼玩具"}) {
        SCOPED_TRACE(path);
        auto item = ItemTemplates::load_item(path, "test");
        ASSERT_NE(item, nullptr);
        // Searched for the word and not compared whole, so a longer label that merely contains 材料
        // fails as well.
        const std::string type = ItemDisplay::get_type_detail_label(item.get());
        EXPECT_EQ(type.find("材料"), std::string::npos) << type;
    }
    EXPECT_EQ(
        ItemDisplay::get_type_detail_label(ItemTemplates::load_item("res://resources/items/phone/手机", "test").get()),
        "道具");
    // The counter-example: a plain material does get this label, so the absence of the word above
    // is a real result and not a label that has gone out of use.
    EXPECT_EQ(ItemDisplay::get_type_detail_label(ItemTemplates::load_item("res://resources/items/wood", "test").get()),
              "材料");
}
