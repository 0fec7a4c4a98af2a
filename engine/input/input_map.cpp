/*
 * Keeps the table of named actions, each with a dead zone and a list of owned bindings, and
 * answers whether an event belongs to an action, pressed or released and how strongly. The
 * singleton fills itself from the default table on first use, and load_defaults can restore that
 * state later. Queries meet in event_get_action_status, which handles named action events directly
 * and otherwise asks the action's bindings in order. The InputEvent helpers at the end put their
 * questions to the singleton, so a change to its bindings affects the answers for events that
 * already exist.
 */
#include "engine/input/input_map.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/input/input_events.hpp"

InputMap& InputMap::get_singleton() {
    // Built once, on the first call, and never deleted, so it stays usable while other static
    // objects are being destroyed. The defaults are loaded through the local pointer because
    // calling get_singleton from within this initializer would re-enter it.
    static InputMap* map = [] {
        auto* m = new InputMap();
        m->load_defaults();
        return m;
    }();
    return *map;
}

void InputMap::add_action(const std::string& action, float deadzone) {
    if (action.empty()) {
        push_error("InputMap: an action needs a name");
        return;
    }
    // Adding an existing name keeps its bindings and just replaces the dead zone.
    auto& a = _actions[action];
    a.deadzone = deadzone;
}

void InputMap::erase_action(const std::string& action) { _actions.erase(action); }

bool InputMap::has_action(const std::string& action) const { return _actions.count(action) != 0; }

std::vector<std::string> InputMap::get_actions() const {
    std::vector<std::string> out;
    out.reserve(_actions.size());
    for (const auto& [name, a] : _actions) out.push_back(name);
    return out;
}

void InputMap::clear() { _actions.clear(); }

void InputMap::action_set_deadzone(const std::string& action, float deadzone) {
    auto it = _actions.find(action);
    if (it != _actions.end()) it->second.deadzone = deadzone;
}

float InputMap::action_get_deadzone(const std::string& action) const {
    auto it = _actions.find(action);
    return it == _actions.end() ? 0.0f : it->second.deadzone;
}

// Stores a clone, so the caller keeps its own event and may pass a local one, as load_defaults
// does. Returns false just for an unknown action; a binding that is already there counts as
// success and is not added twice.
bool InputMap::action_add_event(const std::string& action, const InputEvent& event) {
    auto it = _actions.find(action);
    if (it == _actions.end()) {
        push_warning("InputMap: no action named \"" + action + "\"");
        return false;
    }
    for (const auto& e : it->second.events) {
        // Key and button text includes the modifiers but not the press state, so Tab and Shift+Tab
        // are two bindings, while a press and a release of Tab are one.
        if (e->as_text() == event.as_text() && e->get_class() == event.get_class()) return true;
    }
    it->second.events.push_back(event.clone());
    return true;
}

void InputMap::action_erase_events(const std::string& action) {
    auto it = _actions.find(action);
    if (it != _actions.end()) it->second.events.clear();
}

// The pointers still belong to the map. They dangle once the binding is removed, be it by
// action_erase_events, erase_action, clear or load_defaults, so they should not be kept across
// such calls.
std::vector<const InputEvent*> InputMap::action_get_events(const std::string& action) const {
    std::vector<const InputEvent*> out;
    auto it = _actions.find(action);
    if (it == _actions.end()) return out;
    for (const auto& e : it->second.events) out.push_back(e.get());
    return out;
}

// The outputs are written just when the result is true, so callers set their own starting values.
// An action that is not in the map matches nothing, including an InputEventAction carrying its
// name.
bool InputMap::event_get_action_status(const InputEvent& event, const std::string& action, bool exact, bool* pressed,
                                       float* strength, float* raw_strength) const {
    auto it = _actions.find(action);
    if (it == _actions.end()) return false;
    // Events made by code name their action, so the bindings, the dead zone and the exact flag are
    // not consulted. A press with strength 0.6 reports 0.6 for both strengths; a release reports 0
    // whatever strength it carries.
    if (const auto* ae = dynamic_cast<const InputEventAction*>(&event)) {
        if (ae->action != action) return false;
        if (pressed) *pressed = ae->pressed;
        float s = ae->pressed ? ae->strength : 0.0f;
        if (strength) *strength = s;
        if (raw_strength) *raw_strength = s;
        return true;
    }
    for (const auto& binding : it->second.events) {
        bool p = false;
        float s = 0.0f, raw = 0.0f;
        // The first binding that matches decides, and later ones are not asked, so the order in
        // which bindings were added matters when several fit the same event.
        if (binding->action_match(event, exact, it->second.deadzone, &p, &s, &raw)) {
            if (pressed) *pressed = p;
            if (strength) *strength = s;
            if (raw_strength) *raw_strength = raw;
            return true;
        }
    }
    return false;
}

// True for a release as well as a press, since just the match is asked for.
bool InputMap::event_is_action(const InputEvent& event, const std::string& action, bool exact) const {
    return event_get_action_status(event, action, exact, nullptr, nullptr, nullptr);
}

// One event can belong to several actions: with the defaults, Space yields both "roll" and
// "ui_accept". Without exact, Shift+Tab also yields the plain Tab actions, "inventory" and
// "ui_focus_next".
std::vector<std::string> InputMap::get_actions_for_event(const InputEvent& event, bool exact) const {
    std::vector<std::string> out;
    for (const auto& [name, a] : _actions) {
        if (event_is_action(event, name, exact)) out.push_back(name);
    }
    return out;
}

namespace {

// One row gives one key or one button, and an action with several bindings takes several rows. The
// modifiers use the bits of set_modifiers_mask. If both key and button are set, load_defaults uses
// the button.
struct DefaultBinding {
    const char* action;
    Key key;
    int modifiers;
    MouseButton button;
};

// Default controls: WASD or the arrows to move, the mouse to fight, letters for the panels.
const DefaultBinding DEFAULTS[] = {
    {"move_left", Key::A, 0, MouseButton::NONE},
    {"move_left", Key::LEFT, 0, MouseButton::NONE},
    {"move_right", Key::D, 0, MouseButton::NONE},
    {"move_right", Key::RIGHT, 0, MouseButton::NONE},
    {"move_up", Key::W, 0, MouseButton::NONE},
    {"move_up", Key::UP, 0, MouseButton::NONE},
    {"move_down", Key::S, 0, MouseButton::NONE},
    {"move_down", Key::DOWN, 0, MouseButton::NONE},
    {"sprint", Key::SHIFT, 0, MouseButton::NONE},
    {"walk", Key::CTRL, 0, MouseButton::NONE},
    {"roll", Key::SPACE, 0, MouseButton::NONE},
    {"attack", Key::NONE, 0, MouseButton::LEFT},
    {"skill", Key::NONE, 0, MouseButton::RIGHT},
    {"skill", Key::Q, 0, MouseButton::NONE},
    // No control enters a parry: the action exists (a scene may use it) with no default binding.
    {"parry", Key::NONE, 0, MouseButton::NONE},
    {"interact", Key::E, 0, MouseButton::NONE},
    {"inventory", Key::TAB, 0, MouseButton::NONE},
    {"inventory", Key::I, 0, MouseButton::NONE},
    {"player_stats", Key::C, 0, MouseButton::NONE},
    {"toggle_minimap", Key::M, 0, MouseButton::NONE},
    {"cook", Key::K, 0, MouseButton::NONE},
    {"next_hair", Key::PERIOD, 0, MouseButton::NONE},
    {"previous_hair", Key::COMMA, 0, MouseButton::NONE},
    {"escape", Key::ESCAPE, 0, MouseButton::NONE},
    {"inventory_quick_transfer", Key::F, 0, MouseButton::NONE},
    {"inventory_quick_drop", Key::X, 0, MouseButton::NONE},
    {"hot_bar_1", Key::KEY_1, 0, MouseButton::NONE},
    {"hot_bar_2", Key::KEY_2, 0, MouseButton::NONE},
    {"hot_bar_3", Key::KEY_3, 0, MouseButton::NONE},
    {"hot_bar_4", Key::KEY_4, 0, MouseButton::NONE},
    {"hot_bar_5", Key::KEY_5, 0, MouseButton::NONE},
    {"hot_bar_6", Key::KEY_6, 0, MouseButton::NONE},
    {"hot_bar_7", Key::KEY_7, 0, MouseButton::NONE},
    {"hot_bar_8", Key::KEY_8, 0, MouseButton::NONE},
    {"scroll_up", Key::NONE, 0, MouseButton::WHEEL_UP},
    {"scroll_down", Key::NONE, 0, MouseButton::WHEEL_DOWN},
    {"quick_use_consumable", Key::R, 0, MouseButton::NONE},
    {"ui_accept", Key::ENTER, 0, MouseButton::NONE},
    {"ui_accept", Key::KP_ENTER, 0, MouseButton::NONE},
    {"ui_accept", Key::SPACE, 0, MouseButton::NONE},
    {"ui_cancel", Key::ESCAPE, 0, MouseButton::NONE},
    {"ui_cancel", Key::BACK, 0, MouseButton::NONE},
    {"ui_up", Key::UP, 0, MouseButton::NONE},
    {"ui_down", Key::DOWN, 0, MouseButton::NONE},
    {"ui_left", Key::LEFT, 0, MouseButton::NONE},
    {"ui_right", Key::RIGHT, 0, MouseButton::NONE},
    {"ui_focus_next", Key::TAB, 0, MouseButton::NONE},
    {"ui_focus_prev", Key::TAB, 1, MouseButton::NONE}, // shift + tab
};

} // namespace

const std::vector<std::string>& InputMap::default_action_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& d : DEFAULTS) {
            // Keeps the first appearance of a name, so the list follows the table's order with no
            // repeats.
            if (std::find(v.begin(), v.end(), d.action) == v.end()) v.push_back(d.action);
        }
        return v;
    }();
    return names;
}

void InputMap::load_defaults() {
    // Drops whatever was added or rebound before, along with the bindings that earlier
    // action_get_events results point to.
    _actions.clear();
    for (const auto& d : DEFAULTS) {
        // The action is created before its binding because action_add_event refuses unknown names.
        // A row with neither key nor button still gets this far, so its action exists with no
        // binding.
        if (!has_action(d.action)) add_action(d.action);
        if (d.button != MouseButton::NONE) {
            InputEventMouseButton mb;
            mb.button_index = d.button;
            mb.pressed = true;
            mb.set_modifiers_mask(d.modifiers);
            action_add_event(d.action, mb);
        } else if (d.key != Key::NONE) {
            InputEventKey k(d.key, true, d.modifiers);
            action_add_event(d.action, k);
        }
    }
}

// ---- InputEvent action tests ----------------------------------------------------------------------

bool InputEvent::is_action(const std::string& action, bool exact) const {
    return InputMap::get_singleton().event_is_action(*this, action, exact);
}

bool InputEvent::is_action_pressed(const std::string& action, bool allow_echo, bool exact) const {
    bool pressed = false;
    if (!InputMap::get_singleton().event_get_action_status(*this, action, exact, &pressed, nullptr, nullptr))
        return false;
    // Echoes are the repeats of a held key; they count as presses just when the caller allows
    // them.
    return pressed && (allow_echo || !is_echo());
}

bool InputEvent::is_action_released(const std::string& action, bool exact) const {
    // Starts as true so that the event counts as a release just when the match reports one.
    bool pressed = true;
    if (!InputMap::get_singleton().event_get_action_status(*this, action, exact, &pressed, nullptr, nullptr))
        return false;
    return !pressed;
}

// Gives 0 both for an event that does not match and for a release, so the result alone cannot tell
// these apart.
float InputEvent::get_action_strength(const std::string& action, bool exact) const {
    float strength = 0.0f;
    if (!InputMap::get_singleton().event_get_action_status(*this, action, exact, nullptr, &strength, nullptr))
        return 0.0f;
    return strength;
}
