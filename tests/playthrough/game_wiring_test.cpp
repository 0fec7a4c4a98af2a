// The booted game does the work of links that other tests install by hand: the game's own services and
// rules answer where one part of the game asks another.
//
// - The deep jungle's chests, as its spawner reaches their table, hold the fishing catalog's bait: every
//   grade in its tier band, one to three at a time, never the legendary one; and the cooking catalog's
//   late dishes count as legendary food, which no chest holds.
//
// On the desktop profile (playthrough.game_wiring).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace island_script;
using K = ProfileKeys;

namespace {

constexpr const char* IRON = "res://resources/items/iron";
constexpr const char* DIAMOND = "res://resources/items/diamond";
constexpr const char* ACCOUNT = "union-wiring";

} // namespace

// The deep jungle's chests as its spawner rolls them in the running game: the table the loot service
// installed gives the fishing catalog's bait, grade by grade from the tier on which the catalog's band
// holds it, one to three at a time, never legendary; a late dish of the cooking catalog is legendary food.
TEST(GameWiring, DeepJungleChestsHoldTheFishingCatalogsBait) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    WorldChestLoot* table = WorldChestLootTables::get(WorldChestLootTables::World::DEEP_JUNGLE);
    ASSERT_NE(table, nullptr) << "the deep jungle's spawner finds no chest table";

    const std::map<std::string, int64_t> grade_from_tier = {{BaitCatalog::BAIT_普通鱼饵, 0},
                                                            {BaitCatalog::BAIT_优良鱼饵, 0},
                                                            {BaitCatalog::BAIT_珍贵鱼饵, 6},
                                                            {BaitCatalog::BAIT_史诗鱼饵, 12}};
    for (const int64_t tier : {int64_t(0), int64_t(6), int64_t(12)}) {
        std::map<std::string, int> found;
        int chests_with_bait = 0;
        constexpr int CHESTS = 300;
        for (uint64_t seed = 1; seed <= CHESTS; ++seed) {
            RandomNumberGenerator rng(seed * 7919 + uint64_t(tier));
            bool any = false;
            for (const auto& slot : table->generate_slots(tier, rng)) {
                if (slot == nullptr || slot->get_item_data() == nullptr) continue;
                const std::string path = slot->get_item_data()->get_template_path();
                if (path.find("/items/bait/") == std::string::npos) continue;
                any = true;
                ++found[path];
                EXPECT_GE(slot->get_quantity(), 1) << path;
                EXPECT_LE(slot->get_quantity(), 3) << path;
                EXPECT_NE(path, BaitCatalog::BAIT_传说鱼饵) << "tier " << tier << ": legendary bait in a chest";
            }
            chests_with_bait += any;
        }
        // A bait roll is 6 % of each of two to five rolls (the collectible band takes some at tier 12).
        EXPECT_GT(chests_with_bait, CHESTS / 20)
            << "tier " << tier << ": " << chests_with_bait << " of " << CHESTS << " chests held bait";
        for (const auto& [path, from] : grade_from_tier) {
            if (tier >= from)
                EXPECT_GT(found[path], 0) << "tier " << tier << " never gave " << path;
            else
                EXPECT_EQ(found[path], 0) << "tier " << tier << " gave " << path << " before tier " << from;
        }
    }
    // The legend feast's hot dog waits for cooking level 20: legendary food, never in a chest.
    auto hot_dog = ItemTemplates::load_item("res://resources/items/food/传说热狗", "GameWiring");
    ASSERT_NE(hot_dog, nullptr);
    EXPECT_TRUE(JungleDeepChestLoot::is_legendary_food(hot_dog.get()));
}
