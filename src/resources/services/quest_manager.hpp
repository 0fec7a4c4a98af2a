#pragma once
// QuestManager: the global quest service (node "QuestManager", reached with autoload<QuestManager>()).
// What stands of it so far is its change notice: `quests_changed`, which the characters, the rescue
// prerequisites and the home island's rescued characters listen to, raised when a character is rescued.
// The quest catalog, the quest states and their saving are not part of the game yet: callers that ask
// about a quest go through the interfaces they name (and find none here, so they skip the step).

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class QuestManager : public Node {
    QM_CLASS(QuestManager, Node)

public:
    static constexpr const char* NODE_NAME = "QuestManager";

    QuestManager() { set_name(NODE_NAME); }

    // After any change of quest states, and when a character is rescued. No arguments: listeners read
    // what they need again.
    Signal<> quests_changed;

    // A character has just been saved rescued (RescueNpc::mark_rescued): the rescue prerequisites and
    // every character's lines follow it.
    void notify_npc_rescued() { quests_changed.emit(); }
};
