#include "src/scenes/dev/dungeon_loot.hpp"

#include <string>

#include "engine/core/os.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"

QM_REGISTER_SCENE(DungeonLootDevScene::SCENE_PATH, DungeonLootDevScene)

namespace {
constexpr const char* CAVE_SCROLLS[] = {"res://resources/items/rare/神秘洞窟传送卷轴",
                                        "res://resources/items/rare/Vastrel洞窟传送卷轴",
                                        "res://resources/items/rare/恐怖洞窟传送卷轴"};
}

DungeonLootDevScene::DungeonLootDevScene() {
    set_name("DungeonLootDevScene");
    _page = OS::get_environment(PAGE_ENV);
    if (_page == "3") {
        int64_t depth = 10;
        if (const std::string d = OS::get_environment(DEPTH_ENV); !d.empty())
            depth = std::max<int64_t>(1, std::atoll(d.c_str()));
        auto level = std::make_unique<BossChallengeLevel>();
        level->configure_boss_challenge(depth);
        current_dungeon_depth = depth;
        get_level_container()->add_child(std::move(level));
        is_in_hub = false;
    } else if (_page == "4") {
        auto level = std::make_unique<MysteriousCaveLevel>();
        level->configure_cave("神秘洞窟", 0, 100);
        get_level_container()->add_child(std::move(level));
        is_in_hub = false;
    }
}

void DungeonLootDevScene::_ready() {
    Game::_ready();
    if (_page == "2") {
        PlayerBody* player = get_player();
        std::shared_ptr<InventoryData> bag = player != nullptr ? player->get_inventory_data() : nullptr;
        if (bag != nullptr)
            for (const char* path : CAVE_SCROLLS)
                if (auto item = ItemTemplates::load_item(path, "DungeonLootDevScene")) bag->pick_up_item(item, 1);
    }
}
