/*
 * Builds the on-screen touch controls and positions them from a saved layout. The constructor
 * creates each control at a fixed corner offset, capture_default_offsets() snapshots those places
 * by node name, and apply_button_layout() merges saved entries over the snapshot. The snapshot has
 * to be taken before the first apply, since a later one would record already changed values as
 * defaults. Input takes a separate path: a touch button's press and release signals are turned
 * into action events and pushed into the scene tree.
 */
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_events.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"

namespace {

constexpr const char* ICON_FOLDER = "res://assets/UI/touch/";

// A control anchored to a corner of the screen at the given offsets.
template <class T>
T* place(T* control, Control::LayoutPreset corner, float l, float t, float r, float b) {
    // The offsets are measured from the anchored corner, so at the right and bottom they are
    // negative to reach inward: -84 to -24 is a 60 unit box ending 24 units from the edge.
    control->set_anchors_preset(corner);
    control->set_offset(Control::SIDE_LEFT, l);
    control->set_offset(Control::SIDE_TOP, t);
    control->set_offset(Control::SIDE_RIGHT, r);
    control->set_offset(Control::SIDE_BOTTOM, b);
    return control;
}

// Writes to out only on success, so callers can preload it with a fallback and ignore the result.
bool read_number(const Json& entry, const char* key, float* out) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number() || it->is_boolean()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    *out = float(v);
    return true;
}

} // namespace

// ---- MobileActionButton -----------------------------------------------------------------------------

MobileActionButton::MobileActionButton(const std::string& node_name, const std::string& action,
                                       const std::string& icon_path, float size)
    : MobileTouchPanel(Vector2(size, size), true), _action(action), _icon_path(icon_path), _size(size) {
    set_name(node_name);
}

void MobileActionButton::_ready() {
    if (TouchScreenButton* touch = get_touch_button()) {
        touch->set_texture_normal(nullptr);
        // The touch area is a circle inscribed in the square panel. With centring off, the offset
        // moves its centre to the panel's middle: size 40 gives radius 20 at (20, 20).
        touch->set_shape(std::make_shared<CircleShape2D>(_size * 0.5f));
        touch->set_shape_centered(false);
        touch->set_shape_offset(Vector2(_size, _size) * 0.5f);
        touch->set_action(_action);
        // Held, the action reads as held; its press and its release also arrive as input events, as the
        // key's do, so what listens for the key (the pause menu's escape, the backpack, the map, the
        // player's stats) hears the button too. The held state is the touch button's, not the events'.
        const std::string action = _action;
        // The handlers outlive this method, so the lambda holds its own copy of the action name.
        // Outside a scene tree nothing is sent.
        auto send = [this, action](bool down) {
            InputEventAction event(action, down);
            if (SceneTree* tree = get_tree()) tree->push_input(event);
        };
        touch->pressed.connect([send] { send(true); }, this);
        touch->released.connect([send] { send(false); }, this);
    }
    if (TextureRect* icon = get_icon()) icon->set_texture(TextureLoader::load(_icon_path, {24, 24}));
}

// ---- MobileControls ---------------------------------------------------------------------------------

const std::vector<std::string>& MobileControls::draggable_buttons() {
    // These strings serve as node names for the lookups and as keys in both the defaults and the
    // saved layout, so changing one orphans saved entries under the old name.
    static const std::vector<std::string> names = {JOYSTICK_NAME, "Attack",   "Roll", "Skill",       "Interac",
                                                   "Recover",     "Backpack", "Map",  "PlayerStats", "Pause"};
    return names;
}

// A value that is not an object yields an entry with no flags set, which empty() reports as true.
// The numbers mean something only when their has_ flag is set.
MobileControls::LayoutEntry MobileControls::read_layout_entry(const Json& entry) {
    LayoutEntry e;
    if (!entry.is_object()) return e;
    e.has_l = read_number(entry, "l", &e.l);
    e.has_t = read_number(entry, "t", &e.t);
    e.has_r = read_number(entry, "r", &e.r);
    e.has_b = read_number(entry, "b", &e.b);
    e.has_s = read_number(entry, "s", &e.s);
    e.has_a = read_number(entry, "a", &e.a);
    // Clamping happens at reading, so a saved scale of 3 becomes 2 and an opacity of 0.05 becomes
    // 0.2.
    if (e.has_s) e.s = std::clamp(e.s, MIN_BUTTON_SCALE, MAX_BUTTON_SCALE);
    if (e.has_a) e.a = std::clamp(e.a, MIN_BUTTON_ALPHA, MAX_BUTTON_ALPHA);
    return e;
}

MobileControls::MobileControls() {
    set_name(NODE_NAME);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    const std::string icons = ICON_FOLDER;
    _joystick = make_child<VirtualJoystick>();
    _joystick->set_name(JOYSTICK_NAME);
    place(_joystick, PRESET_BOTTOM_LEFT, 16, -136, 136, -16);
    // The fighting thumb's cluster, bottom right.
    _attack = place(make_child<MobileAttackButton>(), PRESET_BOTTOM_RIGHT, -84, -84, -24, -24);
    // The size argument must match the box spanned by the offsets, because the touch circle is
    // built from it: -132 to -92 is 40 wide.
    place(make_child<MobileActionButton>("Roll", ROLL_ACTION, icons + "roll.svg", 40.0f), PRESET_BOTTOM_RIGHT, -132,
          -132, -92, -92);
    _skill = place(make_child<MobileSkillButton>(), PRESET_BOTTOM_RIGHT, -141, -67, -97, -23);
    _interact = place(make_child<MobileInteractButton>(), PRESET_BOTTOM_RIGHT, -80, -150, -40, -110);
    // Above the hot bar's row, which runs along the bottom centre.
    place(make_child<MobileActionButton>("Recover", RECOVER_ACTION, icons + "recover.svg", 40.0f), PRESET_BOTTOM_RIGHT,
          -188, -112, -148, -72);
    // The panels, top right.
    place(make_child<MobileActionButton>("Backpack", BACKPACK_ACTION, icons + "backpack.svg", 32.0f), PRESET_TOP_RIGHT,
          -40, 48, -8, 80);
    _map = place(make_child<MobileActionButton>("Map", MAP_ACTION, icons + "map.svg", 32.0f), PRESET_TOP_RIGHT, -120, 8,
                 -88, 40);
    place(make_child<MobileActionButton>("PlayerStats", PLAYER_STATS_ACTION, icons + "player_stats.svg", 32.0f),
          PRESET_TOP_RIGHT, -80, 8, -48, 40);
    place(make_child<MobileActionButton>("Pause", PAUSE_ACTION, icons + "pause.svg", 32.0f), PRESET_TOP_RIGHT, -40, 8,
          -8, 40);
    // Hidden controls can still be found by name, so they are captured and laid out too; neither
    // step changes visibility.
    _interact->hide();
    _map->hide();
}

// Starts from an empty record each time and skips names without a matching Control. One scale
// number is enough, as the layout sets x and y alike.
void MobileControls::capture_default_offsets() {
    _defaults = Json::object();
    for (const std::string& name : draggable_buttons()) {
        auto* control = dynamic_cast<Control*>(get_node_or_null(name));
        if (control == nullptr) continue;
        Json record = {{"l", control->get_offset(SIDE_LEFT)},  {"t", control->get_offset(SIDE_TOP)},
                       {"r", control->get_offset(SIDE_RIGHT)}, {"b", control->get_offset(SIDE_BOTTOM)},
                       {"s", control->get_scale().x},          {"a", control->get_modulate().a}};
        // The zones are stored unscaled. Capturing after a layout at scale 2 would store 70 for a
        // zone of 35, and the next apply would double it again.
        if (auto* stick = dynamic_cast<VirtualJoystick*>(control)) {
            record["cz"] = stick->get_clampzone_size();
            record["dz"] = stick->get_deadzone_size();
        }
        _defaults[name] = record;
    }
}

// Can be called repeatedly: offsets, scale and zones are set from the defaults and the saved
// entry, not from the control's current state, so nothing accumulates.
void MobileControls::apply_button_layout(const Json& layout, float global_scale, float global_alpha) {
    // Checked before the clamps below, since std::clamp passes NaN through.
    if (!std::isfinite(global_scale)) global_scale = 1.0f;
    if (!std::isfinite(global_alpha)) global_alpha = 1.0f;
    for (const std::string& name : draggable_buttons()) {
        auto* control = dynamic_cast<Control*>(get_node_or_null(name));
        if (control == nullptr) continue;
        // The saved entry, with what it lacks or holds unreadably (a wrong type, a non-finite number) taken
        // from the control's default place: a broken entry never strands a control.
        const LayoutEntry fallback = _defaults.contains(name) ? read_layout_entry(_defaults[name]) : LayoutEntry{};
        LayoutEntry entry = fallback;
        if (layout.is_object() && layout.contains(name)) {
            const LayoutEntry saved = read_layout_entry(layout[name]);
            // Scale and opacity are taken over together with their flags, even when missing. A
            // saved entry without "s" thus drops the captured scale and lets the global one apply,
            // while a missing side keeps its default.
            entry.has_s = saved.has_s;
            entry.s = saved.s;
            entry.has_a = saved.has_a;
            entry.a = saved.a;
            if (saved.has_l) entry.l = saved.l, entry.has_l = true;
            if (saved.has_t) entry.t = saved.t, entry.has_t = true;
            if (saved.has_r) entry.r = saved.r, entry.has_r = true;
            if (saved.has_b) entry.b = saved.b, entry.has_b = true;
        }
        // The entry's own value was clamped when read; only the global one still needs it here.
        const float scale = entry.has_s ? entry.s : std::clamp(global_scale, MIN_BUTTON_SCALE, MAX_BUTTON_SCALE);
        const float alpha = entry.has_a ? entry.a : std::clamp(global_alpha, MIN_BUTTON_ALPHA, MAX_BUTTON_ALPHA);
        // Without captured defaults or a saved entry no side is known, and the control stays where
        // it is.
        if (!entry.empty()) {
            if (entry.has_l) control->set_offset(SIDE_LEFT, entry.l);
            if (entry.has_t) control->set_offset(SIDE_TOP, entry.t);
            if (entry.has_r) control->set_offset(SIDE_RIGHT, entry.r);
            if (entry.has_b) control->set_offset(SIDE_BOTTOM, entry.b);
        }
        control->set_scale({scale, scale});
        control->set_modulate(Color(1, 1, 1, alpha));
        if (auto* stick = dynamic_cast<VirtualJoystick*>(control)) {
            // The constants stand in when nothing was captured. Both zones follow the scale: 35
            // and 5 at scale 1.5 become 52.5 and 7.5.
            float cz = JOYSTICK_DEFAULT_CLAMPZONE, dz = JOYSTICK_DEFAULT_DEADZONE;
            if (_defaults.contains(name)) {
                read_number(_defaults[name], "cz", &cz);
                read_number(_defaults[name], "dz", &dz);
            }
            stick->set_clampzone_size(cz * scale);
            stick->set_deadzone_size(dz * scale);
        }
    }
}

// Changes only the joystick's mode; its place and zones stay as the layout set them.
void MobileControls::set_fixed_joystick(bool fixed) {
    if (_joystick != nullptr)
        _joystick->set_joystick_mode(fixed ? VirtualJoystick::JOYSTICK_FIXED : VirtualJoystick::JOYSTICK_DYNAMIC);
}
