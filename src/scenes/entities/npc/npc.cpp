/*
 * Runs a talking character: its figure and breathing, its reach zone, its bubble, and the
 * dialogue, quest and shop flows behind the bubble's buttons. The flow starts when
 * set_can_interact makes the character the current target and the prompt appears. Then interact
 * tries a quest first and falls back to small talk. The quest shown is remembered in
 * _pending_quest_id, which links the later accept or turn-in press to it. Losing the target resets
 * that state through close_chest. The fields must be filled before _ready, which reads the radius
 * and the trade and forge flags once.
 */
#include "src/scenes/entities/npc/npc.hpp"

#include <cmath>

#include "engine/core/os.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/touch_buttons/mobile_interact_icon_util.hpp"

Npc::Npc(const std::string& texture, float bubble_height) {
    set_name("Npc");
    auto* shadow = make_child<Sprite2D>();
    shadow->set_name("Shadow");
    shadow->set_texture(TextureLoader::load("res://assets/Characters/Human/shadow", ArtUse::WORLD));
    auto* visuals = make_child<Node2D>();
    visuals->set_name("Visuals");
    _sprite = visuals->make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    if (!texture.empty()) _sprite->set_texture(TextureLoader::load(texture, ArtUse::WORLD));
    // The sprite is raised by FIGURE_RISE so that the feet, 12 units below the frame's centre,
    // rest on the node's origin.
    _sprite->set_position({0.0f, -FIGURE_RISE});
    auto* anchor = make_child<Node2D>();
    anchor->set_name("BubbleAnchor");
    anchor->set_position({0.0f, -bubble_height});
}

std::string Npc::platform_prompt() { return _is_mobile_platform() ? PROMPT_MOBILE : PROMPT_DESKTOP; }

bool Npc::_is_mobile_platform() {
    const std::string os = OS::get_name();
    return os == "Android" || os == "iOS";
}

Ref<Texture2D> Npc::get_mobile_interact_icon() const {
    return MobileInteractIconUtil::load_icon(MobileInteractIconUtil::BUBBLE_ICON);
}

// ------------------------------------------------------------------------------------------------ start step

void Npc::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // A radius of 0 leaves the body's own collision layers as they are and builds no zone.
    if (interact_detection_radius > 0.0) {
        _setup_interact_detection_area(interact_detection_radius);
        _disable_body_physics_collision();
    }
    _setup_chat_bubble();
}

void Npc::_disable_body_physics_collision() {
    set_collision_layer(0);
    set_collision_mask(0);
}

void Npc::_setup_interact_detection_area(double radius) { InteractDetectionZone::build(this, float(radius)); }

void Npc::_setup_chat_bubble() {
    // A second call must not add another bubble, because the button signals would then be
    // connected twice.
    if (_bubble != nullptr) return;
    // The constructor already makes this anchor; a new one is added at the origin if it is gone.
    Node* anchor = find_child("BubbleAnchor", false);
    if (anchor == nullptr) {
        anchor = make_child<Node2D>();
        anchor->set_name("BubbleAnchor");
    }
    _bubble = anchor->make_child<ChatBubble>();
    // The flags are copied into the bubble here, so changing can_trade or can_forge later does not
    // update its buttons.
    _bubble->set_trade_enabled(can_trade);
    _bubble->set_forge_enabled(can_forge);
    _bubble->trade_pressed.connect([this] { _open_trade(); }, this);
    _bubble->forge_pressed.connect([this] { _open_forge(); }, this);
    _bubble->quest_accept_pressed.connect([this] { _on_quest_accept_pressed(); }, this);
    _bubble->quest_turn_in_pressed.connect([this] { _on_quest_turn_in_pressed(); }, this);
}

void Npc::_process(double delta) {
    // A slow breath: the figure swells a little and settles, its feet kept on the ground.
    _idle_time = std::fmod(_idle_time + delta, IDLE_PERIOD_SEC);
    // Runs smoothly from 0 to 1 and back in one period: 0 at 0 s, 1 at 1.2 s and 0 again at 2.4 s.
    // At the peak sy is 1.04.
    const double breath = 0.5 - 0.5 * std::cos(_idle_time / IDLE_PERIOD_SEC * 2.0 * M_PI);
    const float sy = float(1.0 + 0.04 * breath);
    _sprite->set_scale({1.0f, sy});
    // The rise is scaled with the figure, otherwise the feet would sink as it stretches. At the
    // peak the centre is at -12.48, and the feet, 12 x 1.04 below it, still land on 0.
    _sprite->set_position({0.0f, -FIGURE_RISE * sy});
}

// ------------------------------------------------------------------------------------------------ talking

void Npc::set_can_interact(bool can) {
    // Repeating the same state does nothing, so a dialogue in progress is not replaced by the
    // prompt.
    if (can == _can_interact) return;
    _can_interact = can;
    if (can)
        _show_interact_prompt();
    else
        close_chest();
}

void Npc::_show_interact_prompt() {
    if (_can_interact && _bubble != nullptr) _bubble->show_prompt(platform_prompt());
}

void Npc::interact() {
    if (!_can_interact) return;
    // Small talk is reached when no quest text was shown, so the line index does not move during
    // quest dialogue.
    if (_try_show_quest_dialogue()) return;
    _show_dialogue();
}

void Npc::_show_dialogue() {
    if (dialogue_lines.empty() || _bubble == nullptr) return;
    const int64_t count = int64_t(dialogue_lines.size());
    // The double modulo gives a valid index even if _line_index is negative or the list has since
    // become shorter. With 3 lines, -1 gives 2 and 4 gives 1.
    const std::string& line = dialogue_lines[size_t(((_line_index % count) + count) % count)];
    // Advances to the next line and wraps: with 3 lines, index 2 becomes 3 and then 0.
    _line_index = (_line_index % count) + 1;
    if (_line_index >= count) _line_index = 0;
    _bubble->show_text(LocaleManager::tr(line), LocaleManager::tr(npc_name));
    _refresh_dialogue_actions();
}

int Npc::_resolve_quest_dialog_mode(const std::string& mode) {
    if (mode == QuestManager::MODE_ACCEPT) return ChatBubble::ACCEPT;
    if (mode == QuestManager::MODE_TURN_IN) return ChatBubble::TURN_IN;
    return ChatBubble::NONE;
}

// Answers true only when quest text was put in the bubble; on false the pending id is left
// untouched.
bool Npc::_try_show_quest_dialogue() {
    if (offered_quest_ids.empty() || _bubble == nullptr) return false;
    QuestManager* quests = autoload<QuestManager>();
    if (quests == nullptr) return false;
    QuestDefinitionRef quest = quests->get_npc_interaction_quest(offered_quest_ids);
    if (!quest) return false;
    const QuestManager::Dialogue dialogue = quests->get_npc_dialogue_for_quest(quest);
    if (dialogue.text.empty()) return false;
    // Kept for the accept and turn-in handlers, which receive no quest id from their signals.
    _pending_quest_id = quest->id;
    _bubble->show_quest_dialog(dialogue.text, LocaleManager::tr(npc_name),
                               ChatBubble::QuestDialogMode(_resolve_quest_dialog_mode(dialogue.mode)));
    _refresh_dialogue_actions();
    return true;
}

void Npc::_on_quest_accept_pressed() {
    if (_pending_quest_id.empty()) return;
    QuestManager* quests = autoload<QuestManager>();
    // A refused acceptance leaves the bubble and the pending id as they are.
    if (quests == nullptr || !quests->accept_quest(_pending_quest_id)) return;
    if (QuestDefinitionRef quest = quests->get_definition(_pending_quest_id)) {
        if (_bubble)
            _bubble->show_quest_dialog(quests->build_quest_accept_ack_text(quest), LocaleManager::tr(npc_name),
                                       ChatBubble::NONE);
        // The id stays pending while the acknowledgement shows. It is replaced by the next quest
        // dialogue, or cleared by close_on_escape or close_chest.
        _refresh_dialogue_actions();
        return;
    }
    _pending_quest_id.clear();
    _show_interact_prompt();
}

void Npc::_on_quest_turn_in_pressed() {
    if (_pending_quest_id.empty()) return;
    QuestManager* quests = autoload<QuestManager>();
    if (quests == nullptr || !quests->try_turn_in(_pending_quest_id)) return;
    QuestDefinitionRef quest = quests->get_definition(_pending_quest_id);
    // A quest without closing text, or without a definition, goes straight back to the prompt.
    if (quest && !quest->completed_dialogue.empty()) {
        if (_bubble)
            _bubble->show_quest_dialog(LocaleManager::tr(quest->completed_dialogue), LocaleManager::tr(npc_name),
                                       ChatBubble::NONE);
        _refresh_dialogue_actions();
    } else {
        _show_interact_prompt();
    }
    // Cleared last, since the definition lookup above still needs the id.
    _pending_quest_id.clear();
}

// ------------------------------------------------------------------------------------------------ trade and forge

void Npc::_open_trade() {
    if (!can_trade || !inventory_data) return;
    // Characters without an id use their instance id, so two unnamed traders do not share a key.
    const std::string key = "npc:" + (npc_id.empty() ? std::to_string(get_instance_id().value) : npc_id);
    std::shared_ptr<InventoryData> stock = inventory_data;
    // Outside an active container session the character's own stock is traded directly.
    if (auto* containers = autoload<InventoryContainerManager>(); containers && containers->is_session_active()) {
        std::shared_ptr<InventoryData> own = inventory_data;
        // The factory hands over the existing stock instead of building a new one. A null answer
        // keeps the character's own stock.
        if (auto shop = containers->create_runtime_shop(key, [own] { return own; })) stock = shop;
    }
    if (auto* events = autoload<GameEvents>())
        events->emit_transaction(LocaleManager::tr(shop_title.empty() ? npc_name : shop_title), stock);
    _show_interact_prompt();
}

void Npc::_open_forge() {
    if (!can_forge) return;
    if (auto* events = autoload<GameEvents>()) events->emit_forge_open_requested();
    _show_interact_prompt();
}

bool Npc::close_on_escape() {
    // False tells the caller that no speech panel was open and nothing was closed.
    if (_bubble == nullptr || !_bubble->is_panel_showing()) return false;
    _pending_quest_id.clear();
    if (_can_interact)
        _show_interact_prompt();
    else
        _bubble->hide_bubble();
    return true;
}

// Also reached from set_can_interact(false), so walking away restarts the small talk at the first
// line.
void Npc::close_chest() {
    _line_index = 0;
    _pending_quest_id.clear();
    if (_bubble) _bubble->hide_bubble();
    if (auto* events = autoload<GameEvents>()) events->emit_transaction_close();
}
