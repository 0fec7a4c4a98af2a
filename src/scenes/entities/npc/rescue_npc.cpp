/*
 * Splits a character into two roles, chosen by is_rescue_instance: a copy that is rescued once and
 * then frees itself, and a hub copy that talks and offers quests. Derived characters go through
 * _ready_as, which fills the fields before the base start step and links the hub signals after it.
 * Progress lives in the player manager, and the quest service is told after it has been updated.
 */
#include "src/scenes/entities/npc/rescue_npc.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

RescueNpc::RescueNpc(const std::string& texture, float bubble_height) : Npc(texture, bubble_height) {
    set_name("RescueNpc");
}

bool RescueNpc::mark_rescued(const std::string& npc_id) {
    PlayerManager* manager = autoload<PlayerManager>();
    // An id already rescued answers false, so the quest service is not notified twice.
    if (manager == nullptr || manager->is_npc_rescued(npc_id)) return false;
    manager->mark_npc_rescued(npc_id);
    if (!manager->is_npc_rescued(npc_id)) return false; // an id of blanks only
    if (QuestManager* quests = autoload<QuestManager>()) quests->notify_npc_rescued();
    return true;
}

void RescueNpc::interact() {
    if (is_rescue_instance) {
        _perform_rescue_interact();
        return;
    }
    Npc::interact();
}

void RescueNpc::_perform_rescue_interact() {
    // The copy stays in the scene during its farewell, so this flag stops further presses from
    // repeating the rescue and its toast.
    if (_rescuing || npc_id.empty()) return;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager != nullptr && manager->is_npc_rescued(npc_id)) {
        queue_free();
        return;
    }
    _rescuing = true;
    // Must come before the thanks are shown: losing the target runs close_chest, which hides the
    // bubble.
    set_can_interact(false);
    if (_bubble)
        _bubble->show_text(LocaleManager::tr(rescue_dialogue.empty() ? FALLBACK_RESCUE_DIALOGUE : rescue_dialogue),
                           LocaleManager::tr(npc_name));
    // Recorded before the notification, so listeners that query the rescue state find it updated.
    if (manager != nullptr) manager->mark_npc_rescued(npc_id);
    if (QuestManager* quests = autoload<QuestManager>()) quests->notify_npc_rescued();
    _notify_rescued();
    if (SceneTree* tree = get_tree()) {
        Ref<SceneTreeTimer> timer = tree->create_timer(FREE_DELAY_SEC, true);
        timer->timeout.connect([this] { queue_free(); }, this);
    } else {
        // Without a tree there is no timer to wait for, so the copy is freed directly.
        queue_free();
    }
}

void RescueNpc::_notify_rescued() {
    const std::string name = npc_name.empty() ? std::string("NPC") : LocaleManager::tr(npc_name);
    GameNotificationHub::toast(LocaleManager::tr_fmt(MSG_RESCUED, {name}), GameNotificationHub::SUCCESS);
}

void RescueNpc::set_shown(bool shown) {
    set_visible(shown);
    // Visibility alone would leave a hidden character processing, so both are switched together.
    set_process_mode(shown ? PROCESS_MODE_INHERIT : PROCESS_MODE_DISABLED);
}

bool RescueNpc::is_shown() const { return is_visible() && get_process_mode() != PROCESS_MODE_DISABLED; }

void RescueNpc::_ready_as(const char* id, const char* name, const char* rescue_line, bool with_actions,
                          Signal<>* preference_changed) {
    interact_detection_radius = 16.0;
    npc_id = id;
    npc_name = name;
    if (is_rescue_instance) {
        rescue_dialogue = rescue_line;
    } else {
        // Uses npc_id, which therefore has to be assigned first.
        offered_quest_ids = QuestCatalog::offered_ids_for(npc_id);
        _refresh_dialogue_lines();
    }
    Npc::_ready();
    // Rescue copies take no hub links; their lines and buttons are not refreshed by quest changes.
    if (is_rescue_instance) return;
    // Needs the bubble that Npc::_ready has just created.
    _connect_hub_signals(with_actions, preference_changed);
}

void RescueNpc::_connect_hub_signals(bool with_actions, Signal<>* preference_changed) {
    // Guards against a repeated _ready, which would otherwise make each signal call its handler
    // twice.
    if (_hub_signals_connected) return;
    _hub_signals_connected = true;
    if (with_actions && _bubble) {
        _bubble->action_pressed.connect([this] { _on_action_pressed(); }, this);
        _bubble->secondary_action_pressed.connect([this] { _on_secondary_action_pressed(); }, this);
    }
    if (QuestManager* quests = autoload<QuestManager>())
        quests->quests_changed.connect([this] { _refresh_dialogue_lines(); }, this);
    if (preference_changed) preference_changed->connect([this] { _refresh_dialogue_lines(); }, this);
}

void RescueNpc::_show_feedback(const std::string& text) {
    // The lines are refreshed first, so the next small talk already fits the state that this
    // feedback reports.
    _refresh_dialogue_lines();
    if (_bubble) _bubble->show_text(LocaleManager::tr(text), LocaleManager::tr(npc_name));
    _refresh_dialogue_actions();
}
