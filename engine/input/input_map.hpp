#pragma once
// The named input actions and the events bound to them. `load_defaults()` gives every action of the
// game and of the interface with its default keyboard and mouse bindings.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/input_event.hpp"

class InputMap {
public:
    static constexpr float DEFAULT_DEADZONE = 0.2f;

    static InputMap& get_singleton();

    void add_action(const std::string& action, float deadzone = DEFAULT_DEADZONE);
    void erase_action(const std::string& action);
    bool has_action(const std::string& action) const;
    std::vector<std::string> get_actions() const; // sorted by name
    void clear();

    void action_set_deadzone(const std::string& action, float deadzone);
    float action_get_deadzone(const std::string& action) const; // 0 for an unknown action
    // Binds a copy of `event`; adding an equal binding twice keeps one. Refused (with a warning) for an
    // unknown action.
    bool action_add_event(const std::string& action, const InputEvent& event);
    void action_erase_events(const std::string& action);
    std::vector<const InputEvent*> action_get_events(const std::string& action) const;

    // Does `event` belong to `action`? Exact: modifiers must match exactly too.
    bool event_is_action(const InputEvent& event, const std::string& action, bool exact = false) const;
    // As above, also telling whether the event presses or releases the action and how strongly.
    bool event_get_action_status(const InputEvent& event, const std::string& action, bool exact, bool* pressed,
                                 float* strength, float* raw_strength) const;
    // Every action `event` belongs to, sorted by name.
    std::vector<std::string> get_actions_for_event(const InputEvent& event, bool exact = false) const;

    // Replaces the map with the game's actions and the interface actions and their default bindings.
    void load_defaults();
    // The names `load_defaults` creates.
    static const std::vector<std::string>& default_action_names();

private:
    struct Action {
        float deadzone = DEFAULT_DEADZONE;
        std::vector<std::unique_ptr<InputEvent>> events;
    };
    std::map<std::string, Action> _actions;
};
