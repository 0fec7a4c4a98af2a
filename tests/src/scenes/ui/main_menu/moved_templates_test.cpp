// A save written before the mushrooms took their present names ("红色蘑菇", "蓝色蘑菇") holds them under
// their old template paths: the game reads those stacks as today's mushrooms, in the backpack and the
// warehouse alike, and writes them back under the new paths.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "tests/src/scenes/ui/main_menu/menu_test_support.hpp"

namespace {

constexpr const char* OLD_RED = "res://resources/items/ingredients/红蘑菇";
constexpr const char* OLD_BLUE = "res://resources/items/ingredients/蓝蘑菇";

class MovedTemplates : public menu_test::MenuWorld {};

int64_t count_in(const std::shared_ptr<InventoryData>& inv, const char* path) {
    return ForgeInventoryUtil::count_item(inv, ItemTemplates::load_item(path, "test").get());
}

TEST_F(MovedTemplates, AnOldSavesMushroomsLoadAsTodaysAndAreWrittenBackUnderTheNewPaths) {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::INVENTORY_SLOTS, Json::array({Json{{"item_path", OLD_RED}, {"quantity", 7}},
                                          Json{{"item_path", CookingCatalog::RED_MUSHROOM}, {"quantity", 2}},
                                          Json{{"item_path", OLD_BLUE}, {"quantity", 3}, {"is_locked", true}}})},
        {K::WAREHOUSE_SLOTS, Json::array({Json{{"item_path", OLD_BLUE}, {"quantity", 4}}})},
    };
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, JsonUtil::stringify(profile, true)));
    ASSERT_NE(enter_menu(), nullptr);
    auto* containers = autoload<InventoryContainerManager>();
    ASSERT_NE(containers, nullptr);
    const auto backpack = containers->get_backpack();
    ASSERT_NE(backpack, nullptr);
    ASSERT_TRUE(backpack->slot_datas[0] && backpack->slot_datas[0]->has_item());
    const auto& red = backpack->slot_datas[0]->get_item_data();
    EXPECT_EQ(red->get_template_path(), CookingCatalog::RED_MUSHROOM);
    EXPECT_EQ(red->name, "红色蘑菇");
    EXPECT_EQ(ItemDisplay::get_value(red.get()), 3);
    EXPECT_EQ(count_in(backpack, CookingCatalog::RED_MUSHROOM), 9) << "old and new stacks are one item";
    EXPECT_EQ(count_in(backpack, CookingCatalog::BLUE_MUSHROOM), 3);
    EXPECT_TRUE(backpack->slot_datas[2]->is_locked);
    ASSERT_NE(containers->get_warehouse(), nullptr);
    EXPECT_EQ(count_in(containers->get_warehouse(), CookingCatalog::BLUE_MUSHROOM), 4);

    // Written back: the save names the mushrooms by their new paths.
    manager()->persist_player_inventories_immediately();
    ASSERT_TRUE(store()->flush_full_sync());
    const Json saved = manager()->get_persisted_profile();
    EXPECT_EQ(saved[K::INVENTORY_SLOTS][0]["item_path"], CookingCatalog::RED_MUSHROOM);
    EXPECT_EQ(saved[K::INVENTORY_SLOTS][2]["item_path"], CookingCatalog::BLUE_MUSHROOM);

    // An item read alone (a forge record, a cloud import) takes the new path too.
    const auto alone = ItemPersistence::deserialize_item(Json{{"item_path", OLD_RED}, {"quantity", 1}});
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->get_template_path(), CookingCatalog::RED_MUSHROOM);
    EXPECT_EQ(ItemTemplates::current_template_path("res://resources/items/coal"), "res://resources/items/coal");
}

} // namespace
