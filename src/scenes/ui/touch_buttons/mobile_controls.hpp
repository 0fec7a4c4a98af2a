#pragma once
// MobileControls: the phone's layer of touch controls ("UI/Mobile" in the game scene's HUD, the same class
// in the player's dev room). Ten controls, by these node names and in this order the ones the player may
// move, size and fade in the layout editor (`draggable_buttons()`): the left virtual joystick, attack,
// roll, weapon skill, interact, recover (quick use of a consumable), backpack, map, player stats and pause.
// Attack, interact and skill have behaviour of their own (mobile_touch_buttons.hpp); the others hold
// their input action while a finger is on them and send its press and release as events, as its key would.
// Interact and map start hidden.
//
// The layout: `capture_default_offsets()` records every control's default place, scale and opacity (and
// the joystick's clamp and dead zone); `apply_button_layout(layout)` then puts each control where the
// saved layout's entry for its name says, else at its default, with the settings' button scale and
// opacity for what the entry leaves out. Saved entries are read defensively (`read_layout_entry`).

#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

class VirtualJoystick;

// A round touch button that holds one input action while pressed (and sends its press and release as
// input events), with an icon.
class MobileActionButton : public MobileTouchPanel {
    QM_CLASS(MobileActionButton, MobileTouchPanel)
public:
    MobileActionButton(const std::string& node_name, const std::string& action, const std::string& icon_path,
                       float size);
    const std::string& get_action() const { return _action; }

    void _ready() override;

private:
    std::string _action;
    std::string _icon_path;
    float _size;
};

class MobileControls : public Control {
    QM_CLASS(MobileControls, Control)
public:
    static constexpr const char* NODE_NAME = "Mobile";
    static constexpr const char* JOYSTICK_NAME = "Virtual joystick left";
    static constexpr float JOYSTICK_DEFAULT_CLAMPZONE = 35.0f;
    static constexpr float JOYSTICK_DEFAULT_DEADZONE = 5.0f;
    static constexpr float MIN_BUTTON_SCALE = 0.5f, MAX_BUTTON_SCALE = 2.0f;
    static constexpr float MIN_BUTTON_ALPHA = 0.2f, MAX_BUTTON_ALPHA = 1.0f;
    // The actions of the controls that only hold an action.
    static constexpr const char* ROLL_ACTION = "roll";
    static constexpr const char* RECOVER_ACTION = "quick_use_consumable";
    static constexpr const char* BACKPACK_ACTION = "inventory";
    static constexpr const char* MAP_ACTION = "toggle_minimap";
    static constexpr const char* PLAYER_STATS_ACTION = "player_stats";
    static constexpr const char* PAUSE_ACTION = "escape";

    // The editable controls, in the editor's order.
    static const std::vector<std::string>& draggable_buttons();

    // One saved layout entry read defensively: a key of the wrong type or a non-finite number counts as
    // missing; scale and opacity are held to the editor's ranges.
    struct LayoutEntry {
        bool has_l = false, has_t = false, has_r = false, has_b = false, has_s = false, has_a = false;
        float l = 0, t = 0, r = 0, b = 0, s = 1, a = 1;
        bool empty() const { return !(has_l || has_t || has_r || has_b || has_s || has_a); }
    };
    static LayoutEntry read_layout_entry(const Json& entry);

    // Builds the ten controls at their default places.
    MobileControls();

    void capture_default_offsets();
    const Json& get_default_offsets() const { return _defaults; }
    // `global_scale` and `global_alpha` are the settings' button scale and opacity (held to the ranges).
    void apply_button_layout(const Json& layout, float global_scale, float global_alpha);
    void set_fixed_joystick(bool fixed);

    VirtualJoystick* get_joystick() const { return _joystick; }
    MobileAttackButton* get_attack_button() const { return _attack; }
    MobileSkillButton* get_skill_button() const { return _skill; }
    MobileInteractButton* get_interact_button() const { return _interact; }
    MobileActionButton* get_map_button() const { return _map; }

private:
    VirtualJoystick* _joystick = nullptr;
    MobileAttackButton* _attack = nullptr;
    MobileSkillButton* _skill = nullptr;
    MobileInteractButton* _interact = nullptr;
    MobileActionButton* _map = nullptr;
    Json _defaults = Json::object();
};
