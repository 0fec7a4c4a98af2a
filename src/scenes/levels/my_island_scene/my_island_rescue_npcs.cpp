/*
 * refresh() looks the siblings up by name through the parent, so an absent character is skipped;
 * entering the tree runs it once and links it to the quest signal.
 */
#include "src/scenes/levels/my_island_scene/my_island_rescue_npcs.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

MyIslandRescueNpcs::MyIslandRescueNpcs() { set_name("MyIslandRescueNpcs"); }

void MyIslandRescueNpcs::refresh() {
    Node* parent = get_parent();
    if (parent == nullptr) return;
    // With no player manager, the characters that are found get hidden.
    PlayerManager* manager = autoload<PlayerManager>();
    for (const RescuedCharacter& c : CHARACTERS)
        if (auto* npc = dynamic_cast<RescueNpc*>(parent->find_child(c.node_name, false)))
            npc->set_shown(manager != nullptr && manager->is_npc_rescued(c.rescue_id));
}

void MyIslandRescueNpcs::_enter_tree() {
    Node::_enter_tree();
    refresh();
    // A live link is kept, so one signal cannot run refresh() twice.
    if (_quests_link.is_connected()) return;
    if (QuestManager* quests = autoload<QuestManager>())
        _quests_link = quests->quests_changed.connect([this] { refresh(); }, this);
}

void MyIslandRescueNpcs::_exit_tree() {
    _quests_link.disconnect();
    Node::_exit_tree();
}
