/*
 * Lets the player rearrange a set of named touch controls on the screen and stores the result
 * through GameSettings. open() records each control's state and makes it inert, pointer events
 * then move a control or open the size popup for it, and done_editing() or cancel_editing()
 * finishes the session through _close(). The recorded state, keyed by instance id, is what both
 * endings draw on: cancelling puts offsets, scale and opacity back from it, while every ending
 * puts back visibility, touch shapes and joystick mode. Controls are held only by weak reference,
 * so each use must check that they still exist. Outside a session the pointer handler and the
 * save, reset, done and cancel actions return at once.
 */
#include "src/scenes/ui/button_layout_editor/button_layout_editor.hpp"

#include <cmath>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(ButtonLayoutEditor::SCENE_PATH, ButtonLayoutEditor)

namespace {
constexpr double SCALE_MIN = 0.5, SCALE_MAX = 2.0;
// The lower bound stays above zero so that the slider cannot make a control wholly invisible.
constexpr double ALPHA_MIN = 0.2, ALPHA_MAX = 1.0;
constexpr double SLIDER_STEP = 0.05;

// A canvas layer is not a canvas item, so each kind needs its own cast. A node of neither kind has
// no visibility flag and counts as visible.
bool node_visible(const Node* node) {
    if (const auto* layer = dynamic_cast<const CanvasLayer*>(node)) return layer->is_visible();
    if (const auto* item = dynamic_cast<const CanvasItem*>(node)) return item->is_visible();
    return true;
}

// Counterpart of node_visible(): a node that is neither a layer nor a canvas item is left as it
// is.
void set_node_visible(Node* node, bool visible) {
    if (auto* layer = dynamic_cast<CanvasLayer*>(node))
        layer->set_visible(visible);
    else if (auto* item = dynamic_cast<CanvasItem*>(node))
        item->set_visible(visible);
}

// A node queued for deletion can still be reached through a pointer until it is really freed, so a
// null test alone would let a dying control be edited.
bool is_live(const Node* node) { return node != nullptr && !node->is_queued_for_deletion(); }

// Goes through the whole subtree depth first and appends to `out` without clearing it. The
// starting node itself is not tested, only its descendants, and the search continues below a
// button it has found.
void collect_touch_buttons(Node* node, std::vector<TouchScreenButton*>& out) {
    for (Node* child : node->get_children()) {
        if (auto* b = dynamic_cast<TouchScreenButton*>(child)) out.push_back(b);
        collect_touch_buttons(child, out);
    }
}

// Rounds instead of truncating because steps of 0.05 are not exact in binary: 1.15 * 100 comes out
// just under 115, and a plain cast would show 114%.
std::string percent_text(double value) { return std::to_string(int64_t(std::llround(value * 100.0))) + "%"; }

void set_label(Label* label, const std::string& text) {
    if (label) label->set_text(text);
}
} // namespace

// Builds the whole overlay in code, wires its signals and leaves it hidden; nothing is edited
// until open() is called.
ButtonLayoutEditor::ButtonLayoutEditor() {
    set_name("ButtonLayoutEditor");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    // Works while the game is paused and keeps the pointer from what lies under it.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_mouse_filter(MOUSE_FILTER_STOP);

    // The buttons across the top and the hint along the bottom, each centred on the screen's full width,
    // so that neither runs off the screen whatever the language makes their width; the hint stays clear
    // of the level's own HUD at the top centre.
    auto* bar = make_child<HBoxContainer>();
    bar->set_name("ButtonBar");
    bar->set_anchors_and_offsets_preset(PRESET_TOP_WIDE);
    bar->set_offset(SIDE_TOP, BAR_TOP);
    bar->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    bar->set_separation(6);
    // The bar spans the full width, so it must let the pointer through; otherwise controls lying
    // beneath the gaps between its buttons could not be pressed or dragged.
    bar->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* hint = make_child<Label>("拖动按钮调整位置，点按按钮调整大小和透明度");
    hint->set_name("HintLabel");
    hint->set_theme_type_variation(GameTheme::DIM_LABEL);
    hint->set_anchors_and_offsets_preset(PRESET_BOTTOM_WIDE);
    // Offsets count from the bottom edge, so upward is negative: with a margin of 4 and a height
    // of 12 the line runs from -16 to -4.
    hint->set_offset(SIDE_TOP, -HINT_BOTTOM_MARGIN - HINT_HEIGHT);
    hint->set_offset(SIDE_BOTTOM, -HINT_BOTTOM_MARGIN);
    hint->set_horizontal_alignment(HorizontalAlignment::CENTER);
    hint->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto add_button = [](Control* parent, const char* name, const char* text) {
        auto* b = parent->make_child<Button>(text);
        b->set_name(name);
        b->set_custom_minimum_size({44, 20});
        return b;
    };
    save_button = add_button(bar, "SaveButton", "保存");
    reset_button = add_button(bar, "ResetButton", "重置");
    done_button = add_button(bar, "DoneButton", "完成");
    cancel_button = add_button(bar, "CancelButton", "取消");

    auto* center = make_child<CenterContainer>();
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    // This container covers the full screen just to centre the popup. If it took the pointer, no
    // press would reach _gui_input().
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    size_popup = center->make_child<PanelContainer>();
    size_popup->set_name("SizePopup");
    size_popup->set_theme_type_variation(GameTheme::PANEL);
    auto* column = size_popup->make_child<VBoxContainer>();
    column->set_separation(4);
    title_label = column->make_child<Label>();
    title_label->set_name("TitleLabel");
    title_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    title_label->add_theme_font_size_override("font_size", 10);
    title_label->add_theme_color_override("font_color", UiStyle::TITLE);
    // Builds one row of caption, slider and percentage. The last two parameters are references to
    // the member pointers, which is how the size and opacity rows fill different members from the
    // same code.
    auto add_slider_row = [column](const char* caption, const char* slider_name, const char* label_name, double lo,
                                   double hi, HSlider*& slider, Label*& percent) {
        auto* row = column->make_child<HBoxContainer>();
        row->set_separation(4);
        auto* name = row->make_child<Label>(caption);
        name->set_custom_minimum_size({36, 0});
        slider = row->make_child<HSlider>();
        slider->set_name(slider_name);
        slider->set_min(lo);
        slider->set_max(hi);
        slider->set_step(SLIDER_STEP);
        slider->set_custom_minimum_size({110, 14});
        percent = row->make_child<Label>("100%");
        percent->set_name(label_name);
        percent->set_custom_minimum_size({32, 0});
    };
    add_slider_row("大小", "SizeSlider", "SizePercentLabel", SCALE_MIN, SCALE_MAX, size_slider, size_percent_label);
    add_slider_row("透明度", "AlphaSlider", "AlphaPercentLabel", ALPHA_MIN, ALPHA_MAX, alpha_slider,
                   alpha_percent_label);
    size_close_button = add_button(column, "SizeCloseButton", "关闭");
    size_popup->hide();

    // The buttons run the same public methods that other code may call, so the checks for an open
    // session sit in those methods and not in these handlers.
    save_button->pressed.connect([this] { save_layout(); }, this);
    reset_button->pressed.connect([this] { reset_layout(); }, this);
    done_button->pressed.connect([this] { done_editing(); }, this);
    cancel_button->pressed.connect([this] { cancel_editing(); }, this);
    // Closing the popup only hides it. That is enough to let pointer gestures through again, since
    // _gui_input() tests the popup's visibility.
    size_close_button->pressed.connect([this] { size_popup->hide(); }, this);
    size_slider->value_changed.connect([this](double v) { _on_size_changed(v); }, this);
    alpha_slider->value_changed.connect([this](double v) { _on_alpha_changed(v); }, this);
    hide();
}

ButtonLayoutEditor::~ButtonLayoutEditor() = default;

// ---- Reading and placing controls ------------------------------------------------------------------

Rect2 ButtonLayoutEditor::control_screen_rect(const Control* control) {
    const Control* shown = control;
    // A joystick is recognised by its name or its type. Its "Base" child stands for it on screen;
    // without such a child the control's own rectangle is used.
    if (control->get_name() == JOYSTICK_NAME || dynamic_cast<const VirtualJoystick*>(control)) {
        if (const auto* base = dynamic_cast<const Control*>(control->get_node_or_null("Base"))) shown = base;
    }
    // The size is in the control's own units, so it has to be multiplied by the accumulated scale:
    // a 40 by 40 button at scale 1.5 gives a rectangle of 60 by 60.
    const Transform2D xform = shown->get_global_transform_with_canvas();
    return Rect2(xform.get_origin(), shown->get_size() * xform.get_scale());
}

// Leaves has_mode false and m at 0; _begin_editing() fills those in for joysticks.
ButtonLayoutEditor::Entry ButtonLayoutEditor::read_entry(const Control* control) {
    Entry e;
    e.l = control->get_offset(SIDE_LEFT);
    e.t = control->get_offset(SIDE_TOP);
    e.r = control->get_offset(SIDE_RIGHT);
    e.b = control->get_offset(SIDE_BOTTOM);
    // Scaling is treated as uniform: x is read for both axes, and the editor writes the same value
    // to both.
    e.s = control->get_scale().x;
    e.a = control->get_modulate().a;
    return e;
}

// The joystick mode is left out because it is needed only to undo the change made for the session,
// not as part of the layout.
Json ButtonLayoutEditor::entry_to_json(const Entry& e) {
    return Json{{"l", e.l}, {"t", e.t}, {"r", e.r}, {"b", e.b}, {"s", e.s}, {"a", e.a}};
}

// Applies the motion first, then measures where the control ended up and shifts it back by
// whatever it overshot. Measuring through control_screen_rect() means a joystick is kept inside by
// its base, not by its whole area.
void ButtonLayoutEditor::move_control(Control* control, Vector2 motion) const {
    // All four offsets move by the same amount, so the control changes place without changing
    // size.
    auto shift = [control](Vector2 d) {
        control->set_offset(SIDE_LEFT, control->get_offset(SIDE_LEFT) + d.x);
        control->set_offset(SIDE_RIGHT, control->get_offset(SIDE_RIGHT) + d.x);
        control->set_offset(SIDE_TOP, control->get_offset(SIDE_TOP) + d.y);
        control->set_offset(SIDE_BOTTOM, control->get_offset(SIDE_BOTTOM) + d.y);
    };
    shift(motion);
    const Rect2 rect = control_screen_rect(control);
    const Vector2 screen = get_viewport_rect().size;
    // For a screen 640 wide and a control 60 wide, x may be at most 580, so a control dragged to
    // 600 is shifted by -20. The inner max keeps the upper limit from going below 0 when the
    // control is larger than the screen; it then sits at 0.
    const Vector2 clamped(Math::clamp(rect.position.x, 0.0f, std::max(0.0f, screen.x - rect.size.x)),
                          Math::clamp(rect.position.y, 0.0f, std::max(0.0f, screen.y - rect.size.y)));
    shift(clamped - rect.position);
}

// The scale is set before the base is looked up, so a joystick without a "Base" child is still
// resized, only without the compensating shift.
void ButtonLayoutEditor::resize_joystick(Control* joystick, float new_scale) {
    const float old_scale = joystick->get_scale().x;
    joystick->set_scale({new_scale, new_scale});
    const auto* base = dynamic_cast<const Control*>(joystick->get_node_or_null("Base"));
    if (base == nullptr) return;
    // The base's centre stays where it was on screen.
    const Vector2 centre = base->get_position() + base->get_size() * 0.5f;
    // The base's centre lies at centre * scale from the joystick's origin, so the origin must move
    // by the difference. With a centre of 50 and a scale going from 1.0 to 1.5 the shift is -25,
    // and -25 + 75 is again 50.
    const Vector2 d = centre * (old_scale - new_scale);
    joystick->set_offset(SIDE_LEFT, joystick->get_offset(SIDE_LEFT) + d.x);
    joystick->set_offset(SIDE_TOP, joystick->get_offset(SIDE_TOP) + d.y);
}

// Builds a fresh list at each call and drops controls that have died since the session began. The
// raw pointers are meant for immediate use and should not be kept.
std::vector<Control*> ButtonLayoutEditor::get_edit_entries() const {
    std::vector<Control*> out;
    for (const WeakRef<Control>& ref : _edit_entries)
        if (Control* c = ref.get(); is_live(c)) out.push_back(c);
    return out;
}

// The control's name is the key, so names have to be unique among the edited controls; with two
// alike, the later one would replace the earlier.
Json ButtonLayoutEditor::build_layout() const {
    Json layout = Json::object();
    for (Control* c : get_edit_entries()) layout[c->get_name()] = entry_to_json(read_entry(c));
    return layout;
}

// ---- Opening and closing ----------------------------------------------------------------------------

void ButtonLayoutEditor::open(Node* mobile_ui, const std::vector<std::string>& button_names) {
    // A second call during a session must stop here, since starting again would record the already
    // altered controls as their original state.
    if (!is_live(mobile_ui) || _editing) return;
    _mobile_ui = WeakRef<Node>(mobile_ui);
    _button_names = button_names;
    // Has to be read before the layer is forced visible on the next line, as _close() returns the
    // layer to this value.
    _prev_mobile_visible = node_visible(mobile_ui);
    set_node_visible(mobile_ui, true);
    // Paired with pop_screen() in _close(). The callback makes leaving through the stack behave
    // exactly like the cancel button.
    if (ScreenStack* stack = ScreenStack::of(this))
        stack->push_screen(this, {PAUSE_REASON, [this] { cancel_editing(); }});
    _begin_editing();
    show();
}

// For each named control, records the original state first and only then alters it. The names must
// be distinct: a second pass over one control would record its forced visibility and its empty
// touch shape as the originals.
void ButtonLayoutEditor::_begin_editing() {
    _edit_entries.clear();
    _orig_visibility.clear();
    _orig_state.clear();
    _orig_shapes.clear();
    _press_target = _drag_target = _resize_target = WeakRef<Control>();
    Node* layer = _mobile_ui.get();
    for (const std::string& name : _button_names) {
        auto* control = dynamic_cast<Control*>(layer->get_node_or_null(name));
        // A name with no matching control on the layer is skipped, so the list may name controls
        // that are not present.
        if (!is_live(control)) continue;
        const ObjectID id = control->get_instance_id();
        _orig_visibility[id] = control->is_visible();
        Entry entry = read_entry(control);
        if (auto* joystick = dynamic_cast<VirtualJoystick*>(control)) {
            entry.has_mode = true;
            // The mode must be read before the next line overwrites it. Fixed mode and disabled
            // input keep the joystick still while it is being dragged as a layout item.
            entry.m = int(joystick->get_joystick_mode());
            joystick->set_joystick_mode(VirtualJoystick::JOYSTICK_FIXED);
            joystick->set_input_enabled(false);
        }
        _orig_state[id] = entry;
        control->show();
        // Touch areas of radius 0 cannot be pressed while editing.
        std::vector<TouchScreenButton*> buttons;
        collect_touch_buttons(control, buttons);
        for (TouchScreenButton* b : buttons) {
            // Let go before the shape is swapped, so that a button held down as the editor opens
            // does not stay pressed.
            b->release();
            // The map shares ownership of the shape, which keeps the original available while the
            // button carries the substitute.
            _orig_shapes[b->get_instance_id()] = b->get_shape();
            b->set_meta(ORIG_SHAPE_META, true);
            b->set_shape(std::make_shared<CircleShape2D>(0.0f));
        }
        _edit_entries.emplace_back(control);
    }
    // Set last, so the pointer handler and the session's actions stay inactive until every control
    // has been recorded.
    _editing = true;
}

// Undoes only what _begin_editing() did to make the controls visible and inert. Offsets, scale and
// opacity are left alone, which is what lets done_editing() keep the player's changes.
void ButtonLayoutEditor::_end_editing() {
    _editing = false;
    _drag_target = _press_target = WeakRef<Control>();
    for (Control* control : get_edit_entries()) {
        const ObjectID id = control->get_instance_id();
        if (auto* joystick = dynamic_cast<VirtualJoystick*>(control)) {
            joystick->set_input_enabled(true);
            auto it = _orig_state.find(id);
            if (it != _orig_state.end() && it->second.has_mode)
                joystick->set_joystick_mode(VirtualJoystick::JoystickMode(it->second.m));
        }
        std::vector<TouchScreenButton*> buttons;
        collect_touch_buttons(control, buttons);
        for (TouchScreenButton* b : buttons) {
            auto it = _orig_shapes.find(b->get_instance_id());
            // A button that joined the control during the session has no recorded shape and keeps
            // the one it has.
            if (it == _orig_shapes.end()) continue;
            b->set_shape(it->second);
            b->remove_meta(ORIG_SHAPE_META);
        }
        auto vis = _orig_visibility.find(id);
        if (vis != _orig_visibility.end()) control->set_visible(vis->second);
    }
    // The records may be cleared only after the loop, which needs the control list and all three
    // maps.
    _edit_entries.clear();
    _orig_visibility.clear();
    _orig_state.clear();
    _orig_shapes.clear();
}

// Common end of Done and Cancel. The signal comes last, so its listeners find the session over,
// the layer's visibility restored and the editor hidden.
void ButtonLayoutEditor::_close() {
    _end_editing();
    // The layer is held weakly and may have gone during the session; the editor still closes
    // normally then.
    if (Node* layer = _mobile_ui.get()) set_node_visible(layer, _prev_mobile_visible);
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    if (size_popup) size_popup->hide();
    _resize_target = WeakRef<Control>();
    hide();
    closed.emit();
}

// ---- The buttons -------------------------------------------------------------------------------------

void ButtonLayoutEditor::save_layout() {
    if (!_editing) return;
    if (GameSettings* settings = autoload<GameSettings>()) settings->set_button_layout(build_layout());
    GameNotificationHub::toast("按钮布局已保存", GameNotificationHub::INFO);
}

void ButtonLayoutEditor::reset_layout() {
    if (!_editing) return;
    _resize_target = WeakRef<Control>();
    for (Control* c : get_edit_entries()) {
        c->set_scale({1, 1});
        c->set_modulate(Color(1, 1, 1, 1));
    }
    if (GameSettings* settings = autoload<GameSettings>()) {
        settings->set_button_layout(Json::object());
        settings->set_button_scale(1.0);
    }
    if (size_popup && size_popup->is_visible()) {
        // Set without a signal, so that _on_size_changed() and _on_alpha_changed() do not run; for
        // that reason the percentages are written by hand below.
        if (size_slider) size_slider->set_value_no_signal(1.0);
        if (alpha_slider) alpha_slider->set_value_no_signal(1.0);
        set_label(size_percent_label, percent_text(1.0));
        set_label(alpha_percent_label, percent_text(1.0));
    }
    GameNotificationHub::toast("已恢复默认布局", GameNotificationHub::INFO);
}

// The values have to be put back before _close(), because _end_editing() clears _orig_state.
void ButtonLayoutEditor::cancel_editing() {
    if (!_editing) return;
    for (Control* c : get_edit_entries()) {
        auto it = _orig_state.find(c->get_instance_id());
        if (it == _orig_state.end()) continue;
        const Entry& e = it->second;
        c->set_offset(SIDE_LEFT, e.l);
        c->set_offset(SIDE_TOP, e.t);
        c->set_offset(SIDE_RIGHT, e.r);
        c->set_offset(SIDE_BOTTOM, e.b);
        c->set_scale({e.s, e.s});
        c->set_modulate(Color(1, 1, 1, e.a));
    }
    _close();
}

void ButtonLayoutEditor::done_editing() {
    if (!_editing) return;
    // The layout must be built before _close(): that call empties the control list, and
    // build_layout() would then return an empty object.
    if (GameSettings* settings = autoload<GameSettings>()) settings->set_button_layout(build_layout());
    _close();
}

// ---- The size popup ----------------------------------------------------------------------------------

void ButtonLayoutEditor::open_size_popup(Control* target) {
    if (!is_live(target) || size_popup == nullptr) return;
    // From here on the slider handlers act on this control. The reference is weak, so moving a
    // slider after the control is gone changes only the percentage.
    _resize_target = WeakRef<Control>(target);
    set_label(title_label, LocaleManager::tr_fmt("%s 大小", {target->get_name()}));
    const double scale = target->get_scale().x;
    const double alpha = target->get_modulate().a;
    // Filling the sliders changes nothing on the control.
    if (size_slider) size_slider->set_value_no_signal(scale);
    if (alpha_slider) alpha_slider->set_value_no_signal(alpha);
    set_label(size_percent_label, percent_text(scale));
    set_label(alpha_percent_label, percent_text(alpha));
    size_popup->show();
}

// Runs when the size slider moves. A joystick goes through resize_joystick() so that its visible
// base stays in place, while other controls simply take the new scale.
void ButtonLayoutEditor::_on_size_changed(double value) {
    Control* target = _resize_target.get();
    if (is_live(target)) {
        if (dynamic_cast<VirtualJoystick*>(target) != nullptr || target->get_name() == JOYSTICK_NAME)
            resize_joystick(target, float(value));
        else
            target->set_scale({float(value), float(value)});
    }
    set_label(size_percent_label, percent_text(value));
}

void ButtonLayoutEditor::_on_alpha_changed(double value) {
    Control* target = _resize_target.get();
    if (is_live(target)) target->set_modulate(Color(1, 1, 1, float(value)));
    set_label(alpha_percent_label, percent_text(value));
}

bool ButtonLayoutEditor::_popup_visible() const { return size_popup != nullptr && size_popup->is_visible(); }

// ---- Pointer input -------------------------------------------------------------------------------------

Vector2 ButtonLayoutEditor::_to_screen(Vector2 local) const { return get_global_transform_with_canvas().xform(local); }

// A motion is a difference between two points, so only the scale and rotation apply. With a scale
// of 2 and an origin at 10, a motion of 3 becomes 6; the full transform would wrongly give 16.
Vector2 ButtonLayoutEditor::_to_screen_motion(Vector2 local) const {
    return get_global_transform_with_canvas().basis_xform(local);
}

void ButtonLayoutEditor::_gui_input(InputEvent& event) {
    if (!_editing) return;
    // A finger also arrives as an emulated mouse (and the mouse as an emulated finger): each gesture is
    // taken once, from its own kind of event.
    if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event)) {
        accept_event();
        // The event has already been accepted, so it is consumed even when ignored here. While the
        // popup is open, gestures beside it therefore neither move nor select a control.
        if (touch->emulated || _popup_visible()) return;
        if (touch->pressed)
            _on_press(_to_screen(touch->position));
        else
            _on_release();
        return;
    }
    if (auto* drag = dynamic_cast<InputEventScreenDrag*>(&event)) {
        accept_event();
        if (drag->emulated || _popup_visible()) return;
        _on_drag(_to_screen_motion(drag->relative));
        return;
    }
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        // Other mouse buttons are left unaccepted, as is motion without the left button held
        // further down.
        if (mb->button_index != MouseButton::LEFT) return;
        accept_event();
        if (mb->emulated || _popup_visible()) return;
        if (mb->pressed)
            _on_press(_to_screen(mb->position));
        else
            _on_release();
        return;
    }
    if (auto* motion = dynamic_cast<InputEventMouseMotion*>(&event)) {
        if ((motion->button_mask & MOUSE_BUTTON_MASK_LEFT) == 0) return;
        accept_event();
        if (motion->emulated || _popup_visible()) return;
        _on_drag(_to_screen_motion(motion->relative));
    }
}

// Starts a gesture by resetting the drag measure and choosing its control. Where controls overlap,
// the first one in list order wins.
void ButtonLayoutEditor::_on_press(Vector2 at) {
    _press_pos = at;
    _drag_moved = false;
    _drag_distance = 0.0f;
    Control* picked = nullptr;
    for (Control* c : get_edit_entries()) {
        // The rectangle is widened by 12 on each side to make small controls easier to hit: one
        // reaching from 100 to 144 responds from 88 to 156.
        if (control_screen_rect(c).grow(TAP_SELECT_GROW).has_point(at)) {
            picked = c;
            break;
        }
    }
    // A press on empty space stores an empty reference, which makes the following drag and release
    // do nothing.
    _press_target = _drag_target = WeakRef<Control>(picked);
}

// The control follows from the first motion on, even below the tap threshold; the threshold only
// decides whether the release still counts as a tap.
void ButtonLayoutEditor::_on_drag(Vector2 relative) {
    Control* target = _drag_target.get();
    if (!is_live(target)) return;
    move_control(target, relative);
    // Adds up the path travelled, not the distance from the start: 4 to the right and 4 back make
    // 8, which exceeds 6 and counts as a drag although the pointer is back where it began.
    _drag_distance += relative.length();
    if (_drag_distance > TAP_MOVE_THRESHOLD) _drag_moved = true;
}

// Opens the popup only if a control was pressed and the gesture stayed a tap, then forgets the
// target so that later motion cannot move it.
void ButtonLayoutEditor::_on_release() {
    Control* target = _press_target.get();
    if (is_live(target) && !_drag_moved) open_size_popup(target);
    _press_target = _drag_target = WeakRef<Control>();
}
