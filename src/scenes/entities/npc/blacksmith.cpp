/*
 * Sets up an island NPC who trades and forges, and picks his dialogue from the rescue progress
 * held by PlayerManager. The lines are chosen once in _ready and again whenever QuestManager emits
 * quests_changed. The goods he sells belong to InventoryContainerManager; opening the trade only
 * passes that shared inventory on through GameEvents.
 */
#include "src/scenes/entities/npc/blacksmith.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(BlacksmithNpc::SCENE_PATH, BlacksmithNpc)

BlacksmithNpc::BlacksmithNpc() : Npc("res://assets/Characters/npc/blacksmith") { set_name("Blacksmith"); }

// The fields are filled before Npc::_ready so that the base starts with them in place. npc_id must
// come first, because the quest lookup uses it.
void BlacksmithNpc::_ready() {
    npc_id = "blacksmith";
    npc_name = "铁匠";
    interact_detection_radius = 16.0;
    can_trade = true;
    can_forge = true;
    shop_title = "铁匠铺";
    offered_quest_ids = QuestCatalog::offered_ids_for(npc_id);
    _refresh_lines();
    Npc::_ready();
    // _ready may run more than once on the same node; the flag keeps a second run from connecting
    // the signal again.
    if (_connected) return;
    _connected = true;
    if (QuestManager* quests = autoload<QuestManager>())
        quests->quests_changed.connect([this] { _refresh_lines(); }, this);
}

// The butcher's rescue is tested before the island lord's: once both are rescued, the reverse
// order would keep him asking for help. Without a PlayerManager he falls back to the plain
// greeting.
void BlacksmithNpc::_refresh_lines() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager != nullptr && manager->is_npc_rescued("butcher"))
        dialogue_lines = {"我弟弟平安回来了，谢谢你！", "他守在屠宰台旁，手艺比我强多了。",
                          "缺武器装备的话，还是来我这儿买。"};
    else if (manager != nullptr && manager->is_npc_rescued("island_lord"))
        dialogue_lines = {"我弟弟是岛上的屠夫，进迷雾丛林深处后再没消息。", "若你愿意帮忙寻找，我会感激不尽。",
                          "缺材料的话也可以在我这买，价格公道。"};
    else
        dialogue_lines = {"你好，旅行者！我这里专卖武器、装备、工具和锻造材料。",
                          "铁制银制护甲都有现货，偶尔也能遇到带词条的精品。", "缺材料的话也可以在我这买，价格公道。"};
}

void BlacksmithNpc::_open_trade() {
    if (!can_trade) return;
    InventoryContainerManager* containers = autoload<InventoryContainerManager>();
    std::shared_ptr<InventoryData> shop = containers ? containers->get_blacksmith_shop() : nullptr;
    // With no container service or no stock, nothing opens and the prompt is left untouched.
    if (!shop) return;
    if (auto* events = autoload<GameEvents>())
        events->emit_transaction(LocaleManager::tr(shop_title.empty() ? npc_name : shop_title), shop);
    _show_interact_prompt();
}
