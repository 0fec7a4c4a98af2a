/*
 * Routes a talk with the island lord to his rescue, his menu or ordinary dialogue. interact()
 * makes that choice, and open_lord_menu() builds its entries from the challenge and quest services
 * as they stand when it opens. The entries call back into the dialogue methods, the challenge
 * service or the running Game. A weak reference remembers the popup without owning it.
 */
#include "src/scenes/entities/npc/island_lord.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

QM_REGISTER_SCENE(IslandLordNpc::SCENE_PATH, IslandLordNpc)

namespace {
// May be null; interact() then falls through to ordinary dialogue.
IslandLordChallengeLink* raid() { return autoload<IslandLordChallengeLink>(IslandLordChallengeLink::NODE_NAME); }
} // namespace

IslandLordNpc::IslandLordNpc() : RescueNpc("res://assets/Characters/npc/island_lord") { set_name("IslandLord"); }

void IslandLordNpc::_ready() {
    // Unlike his wife and daughter he has no assist to switch, so no preference signal is passed.
    _ready_as("island_lord", "岛主", "你来了……请带我回岛，我女儿还在等我。", false, nullptr);
}

void IslandLordNpc::_refresh_dialogue_lines() {
    if (is_rescue_instance) return;
    PlayerManager* manager = autoload<PlayerManager>();
    QuestManager* quests = autoload<QuestManager>();
    // Until his wife is rescued he keeps asking for her, and the early return skips the quest
    // lines below. A missing player manager counts as not rescued.
    if (manager == nullptr || !manager->is_npc_rescued("island_lady")) {
        dialogue_lines = {"多亏了你，我们才能重聚。", "我的妻子还在迷雾丛林深处……若你愿意，请帮我把她带回来。",
                          "这片迷雾丛林比想象中更危险，以后要多加小心。"};
        return;
    }
    dialogue_lines = {"多亏了你，我们一家才能团聚。", "这片迷雾丛林比想象中更危险，以后要多加小心。",
                      "若你有空，常来岛上坐坐。", "听说附近还有其他岛主，随时都可以向他们发起挑战。"};
    // The later stage is tested first, so with both quests completed only the open-passage line is
    // added. Either way the list grows from four lines to at most five.
    if (quests && quests->is_quest_completed("island_lord_other_world"))
        dialogue_lines.push_back("异界通道已开。传送石碑可送你前往那片焦土异界。");
    else if (quests && quests->is_quest_completed("island_lord_prosperity"))
        dialogue_lines.push_back("若你觅得迷雾之心，来找我开启异界通道。");
}

// The order matters: the rescue instance is handled before the challenge check, so unlocked
// challenges cannot replace the rescue with a menu. The last case calls Npc::interact() directly.
void IslandLordNpc::interact() {
    if (!_can_interact) return;
    if (is_rescue_instance) {
        _perform_rescue_interact();
        return;
    }
    if (IslandLordChallengeLink* challenges = raid(); challenges && challenges->is_challenge_unlocked()) {
        open_lord_menu();
        return;
    }
    Npc::interact();
}

// Reads the weak reference, so it gives nullptr before the first menu and once the popup no longer
// exists.
ActionSelectPopup* IslandLordNpc::get_open_menu() const { return _menu.get(); }

// Small talk is listed in both states. A running challenge adds only the entry that ends it;
// otherwise the quest and the opponents follow, so a second challenge cannot be started from here
// while one is active.
ActionSelectPopup* IslandLordNpc::open_lord_menu() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return nullptr;
    IslandLordChallengeLink* challenges = raid();
    const bool active = challenges && challenges->is_active();
    ActionSelectPopup::Config config;
    config.title = LocaleManager::tr(npc_name);
    config.hint = LocaleManager::tr(MENU_HINT);
    config.operations.push_back(ActionSelectPopup::op("chat", LocaleManager::tr("闲聊"), [this] { _show_dialogue(); }));
    if (active) {
        config.operations.push_back(ActionSelectPopup::op("end", LocaleManager::tr("结束挑战"), [this] {
            if (SceneTree* t = get_tree())
                for (Node* node : t->get_nodes_in_group(GameGroups::GAME))
                    if (auto* game = dynamic_cast<Game*>(node)) {
                        // Only the first Game node in the group is told to end the challenge; the
                        // break keeps the call from being repeated on another.
                        game->end_player_challenge(false);
                        break;
                    }
        }));
    } else {
        QuestManager* quests = autoload<QuestManager>();
        if (quests && !offered_quest_ids.empty()) {
            // The quest entry appears only if there is a quest with dialogue text to show, so
            // choosing it does not lead to an empty dialogue.
            QuestDefinitionRef quest = quests->get_npc_interaction_quest(offered_quest_ids);
            if (quest && !quests->get_npc_dialogue_for_quest(quest).text.empty())
                config.operations.push_back(
                    ActionSelectPopup::op("quest", LocaleManager::tr("任务"), [this] { _try_show_quest_dialogue(); }));
        }
        if (challenges)
            for (const IslandLordChallengeLink::Challenge& c : challenges->get_island_lord_challenges()) {
                // The save file is what starts a challenge, so an opponent without one gets no
                // entry. A missing display name only falls back to a generic label.
                if (c.save_file.empty()) continue;
                const std::string name = LocaleManager::tr(c.display_name.empty() ? "对手" : c.display_name);
                // Copied because the callback runs after the loop, when the reference to the list
                // element may no longer be valid. The file also makes the entry id distinct, e.g.
                // "challenge_a" for a file named "a".
                const std::string file = c.save_file;
                config.operations.push_back(
                    ActionSelectPopup::op("challenge_" + file, LocaleManager::tr_fmt("挑战\"{0}\"", {name}), [file] {
                        // The service is looked up again at the press, so the entry does nothing
                        // if it has gone since the menu opened.
                        if (IslandLordChallengeLink* r = raid()) r->start_challenge_by_save_file(file);
                    }));
            }
    }
    ActionSelectPopup* popup = ActionSelectPopup::open(tree->get_root(), config);
    // Assigned on every call, so a failed open replaces an older reference with an empty one.
    _menu = WeakRef<ActionSelectPopup>(popup);
    return popup;
}
