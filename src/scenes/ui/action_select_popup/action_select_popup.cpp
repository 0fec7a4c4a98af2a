/*
 * Builds a modal list of actions in code: a dimmed backdrop and a centred panel with title, hint,
 * scrolling option buttons and a cancel row. The constructor makes the fixed nodes, and open()
 * hands the popup to the screen stack before setup() fills it from a Config. The press handlers
 * read _config and _operations at the time of the press, so a later setup() changes what they do.
 * Options are tied to their operations by id alone.
 */
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {
// Passes empty text through without a lookup, so an absent hint stays empty whatever the locale
// manager would return for it.
std::string tr_nonempty(const std::string& text) { return text.empty() ? text : LocaleManager::tr(text); }

// Counts only the press, not the release or motion, so one click or tap gives one dismissal.
bool is_backdrop_press(const InputEvent& e) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e))
        return mb->pressed && mb->button_index == MouseButton::LEFT;
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e)) return t->pressed;
    return false;
}
} // namespace

ActionSelectPopup::ActionSelectPopup() {
    set_name("ActionSelectPopup");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _dim = make_child<ColorRect>(UiStyle::BACKDROP);
    _dim->set_name("Dim");
    _dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _dim->gui_input.connect(
        [this](InputEvent& e) {
            if (!is_backdrop_press(e)) return;
            // The press is marked handled even when dismiss_on_backdrop is off, so the backdrop
            // uses it up either way.
            e.set_handled(true);
            if (_config.dismiss_on_backdrop) _on_cancel_pressed();
        },
        this);
    auto* center = make_child<CenterContainer>();
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    // This container covers the whole screen above the dim, so it must ignore the pointer or
    // presses beside the panel would not reach the backdrop.
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _panel = center->make_child<PanelContainer>();
    _panel->set_name("Panel");
    _panel->set_theme_type_variation(GameTheme::PANEL);
    _panel->set_custom_minimum_size({200, 0});
    _keep_pointer_over(*_panel);
    auto* column = _panel->make_child<VBoxContainer>();
    column->set_separation(5);
    _title = _add_centred_label(*column, "TitleLabel", GameTheme::TITLE_LABEL);
    _hint = _add_centred_label(*column, "HintLabel", GameTheme::DIM_LABEL);
    _hint->set_autowrap_mode(TextWrap::WORD_SMART);
    auto scroll = std::make_unique<TouchDragScrollContainer>();
    scroll->set_name("OptionsScroll");
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    _options = scroll->make_child<VBoxContainer>();
    _options->set_name("OptionsBox");
    _options->set_separation(OPTION_SEPARATION);
    _options->set_h_size_flags(SIZE_EXPAND_FILL);
    // Moving the unique_ptr hands over ownership without moving the object, so the _options
    // pointer taken above stays valid.
    _scroll = column->add_child(std::move(scroll));
    _cancel_row = column->make_child<VBoxContainer>();
    _cancel_row->set_name("CancelRow");
}

ActionSelectPopup::~ActionSelectPopup() = default;

ActionSelectPopup::Operation ActionSelectPopup::op(const std::string& action_id, const std::string& label,
                                                   std::function<void()> callback, const VariantMap& extras) {
    Operation o;
    // The whole map is kept, including keys not read below, so listeners of action_selected get it
    // with the operation. A key whose value has another type than expected leaves the field at its
    // default.
    o.extras = extras;
    // Record keys passed among the extras take effect like the fields they name.
    auto text = [&](const char* key, std::string& field) {
        if (auto it = extras.find(key); it != extras.end() && it->second.is<std::string>())
            field = it->second.as_string();
    };
    auto flag = [&](const char* key, bool& field) {
        if (auto it = extras.find(key); it != extras.end() && it->second.is<bool>()) field = it->second.as_bool();
    };
    flag("disabled", o.disabled);
    flag("danger", o.danger);
    text("disabled_hint", o.disabled_hint);
    text("disabled_reason", o.disabled_reason);
    text("description", o.description);
    o.id = action_id;
    o.label = label;
    // An empty callback leaves the field's default in place.
    if (callback) o.callback = std::move(callback);
    return o;
}

ActionSelectPopup* ActionSelectPopup::open(Node* parent, const Config& config) {
    if (!parent) return nullptr;
    auto made = std::make_unique<ActionSelectPopup>();
    // The raw pointer is taken before the move, which empties `made`. setup() follows the
    // hand-over because it looks up the stack from the popup itself. Callers get null for a
    // missing parent or when the stack does not take the popup, and do not own what they get
    // otherwise.
    ActionSelectPopup* popup = made.get();
    if (!ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::ACTION_LIST, LAYER_NAME))
        return nullptr;
    popup->setup(config);
    return popup;
}

void ActionSelectPopup::_ready() {
    // Keeps the popup working while the tree is paused, which pause_game may ask for.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void ActionSelectPopup::setup(const Config& config) {
    _config = config;
    _operations.clear();
    for (const Operation& o : config.operations) {
        // An entry without an id is dropped, since a press finds its operation by id. An entry
        // with id "sell" and no label shows "sell".
        if (o.id.empty()) continue;
        Operation copy = o;
        if (copy.label.empty()) copy.label = copy.id;
        _operations.push_back(std::move(copy));
    }
    // The has_screen() test lets setup() run again on an open popup without pushing it twice. Such
    // a second run refreshes texts and rows, but its pause_game is not passed on.
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->has_screen(this)) {
        ScreenStack::ScreenOptions options;
        if (config.pause_game) options.pause_reason = PAUSE_REASON;
        options.on_back = [this] { _on_cancel_pressed(); };
        stack->push_screen(this, std::move(options));
    }
    // Only a missing title gets the default; a title given as empty text does not.
    _title->set_text(LocaleManager::tr(config.title.value_or("选择操作")));
    _hint->set_text(tr_nonempty(config.hint));
    _hint->set_visible(!config.hint.empty());
    _populate_options();
    _build_cancel_button();
    // Comes after the rows and the cancel button are built, so that they are in the tree it is
    // applied to.
    ScreenStack::apply_process_always(this);
}

std::vector<Button*> ActionSelectPopup::get_option_buttons() const {
    std::vector<Button*> out;
    for (Node* n : _options->get_children())
        if (auto* b = dynamic_cast<Button*>(n); b && !b->is_queued_for_deletion()) out.push_back(b);
    return out;
}

Button* ActionSelectPopup::get_cancel_button() const {
    // After a rebuild the old cancel button is still a child until the deletion queue is flushed,
    // and it comes before the new one. Without the queued test it would be returned.
    for (Node* n : _cancel_row->get_children())
        if (auto* b = dynamic_cast<Button*>(n); b && !b->is_queued_for_deletion()) return b;
    return nullptr;
}

void ActionSelectPopup::_populate_options() {
    for (Node* n : _options->get_children()) {
        _options->remove_child(n); // freed now: the new entries take their places at once
    }
    // _create_option_button() returns an unowned raw pointer; wrapping it here gives it to the
    // tree.
    for (const Operation& o : _operations) _options->add_child(std::unique_ptr<Node>(_create_option_button(o)));
    _scroll->set_visible(!_operations.empty());
    _fit_scroll_height();
    _scroll->bind_content_container(_options);
    // Every rebuild makes new buttons, so the registration has to be repeated each time.
    for (Button* b : get_option_buttons()) _scroll->register_draggable_surface(b);
}

// Sums the minimum heights of the first VISIBLE_ROWS options, with a gap before each row but the
// first; further rows are reached by scrolling. For instance, rows of 24, 40 and 24 with a gap of
// 4 give 24 + 44 + 28 = 96, if three rows may show. No options give 0. It reads minimum sizes, not
// laid-out ones, so it works before the first layout and must run again when a button grows.
void ActionSelectPopup::_fit_scroll_height() {
    float height = 0.0f;
    int rows = 0;
    for (Button* b : get_option_buttons()) {
        if (rows == VISIBLE_ROWS) break;
        height += b->get_custom_minimum_size().y + (rows > 0 ? float(OPTION_SEPARATION) : 0.0f);
        ++rows;
    }
    _scroll->set_custom_minimum_size({0, height});
}

Button* ActionSelectPopup::_create_option_button(const Operation& o) {
    auto* button = new Button();
    button->set_name("Option_" + o.id);
    button->set_custom_minimum_size({0, OPTION_HEIGHT});
    button->set_h_size_flags(SIZE_EXPAND_FILL);
    button->set_focus_mode(FOCUS_NONE);
    button->set_process_mode(PROCESS_MODE_ALWAYS);
    if (o.disabled) button->set_disabled_look(true); // greyed, yet pressable to show its hint
    // The label and icon sit centred in the button; a description wraps to the button's width inside a small
    // side margin, and the button grows to hold its lines.
    auto* center = button->make_child<MarginContainer>();
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    center->add_theme_constant_override("margin_left", OPTION_TEXT_MARGIN);
    center->add_theme_constant_override("margin_right", OPTION_TEXT_MARGIN);
    auto* row = center->make_child<HBoxContainer>();
    row->set_separation(6);
    row->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    // Disabled wins over danger, so an option that is both is drawn in the disabled colour.
    const Color label_color = o.disabled ? COLOR_DISABLED : (o.danger ? COLOR_DANGER : UiStyle::TEXT);
    if (o.icon) {
        auto* icon = row->make_child<TextureRect>();
        icon->set_texture(o.icon);
        icon->set_custom_minimum_size({14, 14});
        // Lets the 14 by 14 box set the size instead of the texture. With the aspect kept, a 32 by
        // 16 texture is drawn 14 by 7.
        icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
        icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
        icon->set_v_size_flags(SIZE_SHRINK_CENTER);
        if (o.disabled) icon->set_modulate(COLOR_DISABLED);
    }
    auto* column = row->make_child<VBoxContainer>();
    column->set_separation(0);
    column->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* label = column->make_child<Label>(o.label);
    label->set_name("Label");
    label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    label->add_theme_font_size_override("font_size", 9);
    label->add_theme_color_override("font_color", label_color);
    if (!o.description.empty()) {
        auto* desc = column->make_child<Label>(o.description);
        desc->set_name("Description");
        desc->set_horizontal_alignment(HorizontalAlignment::CENTER);
        desc->add_theme_font_size_override("font_size", 7);
        desc->add_theme_color_override("font_color", o.disabled ? COLOR_DISABLED : COLOR_DESCRIPTION);
        desc->set_autowrap_mode(TextWrap::WORD_SMART);
        // Wrapped text needs a width to wrap to, so the column takes the row's width; without a
        // description it stays as narrow as its label.
        column->set_h_size_flags(SIZE_EXPAND_FILL);
        // Sized from the button's own width, so the text laid out before the first layout never counts.
        button->resized.connect(
            [this, button, label, desc] {
                const float width = button->get_size().x - 2.0f * float(OPTION_TEXT_MARGIN);
                // Before the first layout the button may be narrower than its margins, which gives
                // no width to measure the text with.
                if (width <= 0.0f) return;
                const float lines = label->get_combined_minimum_size().y + desc->get_content_height_at(width);
                // A label 12.4 high over text 17.2 high makes 29.6, rounded up to 30, plus
                // OPTION_TEXT_PAD above and below. OPTION_HEIGHT is the floor for short texts.
                const Vector2 size{0, std::max(OPTION_HEIGHT, std::ceil(lines) + 2.0f * OPTION_TEXT_PAD)};
                // A new minimum size can resize the button and bring control back here; stopping
                // at an unchanged size ends that loop.
                if (size == button->get_custom_minimum_size()) return;
                button->set_custom_minimum_size(size);
                // The visible height is summed from these minimum sizes, so it is out of date once
                // one changes.
                _fit_scroll_height();
            },
            button);
        // The text box is anchored to the button: once the wrapped lines settle it is fitted to the button again
        // (a box grows to fit a taller text but does not shrink back by itself).
        WeakRef<Button> weak(button);
        desc->minimum_size_changed.connect(
            [weak, center] {
                // The button may be freed before the deferred call runs, for example when the
                // options are rebuilt. `center` is its child, so a live button means that pointer
                // is good too.
                call_deferred([weak, center] {
                    if (Button* owner = weak.get()) center->set_rect({{0, 0}, owner->get_size()});
                });
            },
            button);
    }
    // Presses must reach the button itself, not the labels and icon lying over it. It runs after
    // all the children are made, since it covers just those present.
    center->set_mouse_filter_recursive(MOUSE_FILTER_IGNORE);
    // The handler keeps a copy of the id because `o` refers to an entry of _operations, which
    // setup() clears.
    const std::string id = o.id;
    button->pressed.connect([this, id] { _on_option_pressed(id); }, this);
    return button;
}

void ActionSelectPopup::_build_cancel_button() {
    // The old button goes before the show_cancel test, so turning the row off also removes a
    // button from an earlier setup().
    for (Node* n : _cancel_row->get_children()) n->queue_free();
    _cancel_row->set_visible(_config.show_cancel);
    if (!_config.show_cancel) return;
    auto* button = _cancel_row->make_child<Button>(_config.cancel_text.value_or(LocaleManager::tr("取消")));
    button->set_name("CancelButton");
    button->set_custom_minimum_size({0, 22});
    button->set_h_size_flags(SIZE_EXPAND_FILL);
    button->set_process_mode(PROCESS_MODE_ALWAYS);
    button->pressed.connect([this] { _on_cancel_pressed(); }, this);
    _scroll->register_interactive_control(button);
}

void ActionSelectPopup::_on_option_pressed(const std::string& id) {
    if (_closing) return;
    // Ids need to be unique: with two equal ids, both buttons would run the first operation. An id
    // no longer in the list is ignored.
    auto it = std::find_if(_operations.begin(), _operations.end(), [&](const Operation& o) { return o.id == id; });
    if (it == _operations.end()) return;
    // A disabled option leaves the popup open and runs nothing. disabled_hint is preferred to
    // disabled_reason, and with both empty no toast appears.
    if (it->disabled) {
        const std::string hint = !it->disabled_hint.empty() ? it->disabled_hint : it->disabled_reason;
        if (!hint.empty()) GameNotificationHub::toast(LocaleManager::tr(hint), GameNotificationHub::WARNING, 2.0);
        return;
    }
    const Operation chosen = *it; // the handlers may change the list
    WeakRef<ActionSelectPopup> self(this);
    // Listeners hear of the choice before its own callback runs, and the popup has not been closed
    // by this method yet. Either may free the popup, so members are reached only through the weak
    // reference afterwards. close_on_action is read last, so a handler that calls setup() again
    // decides with its new config whether the popup stays.
    action_selected.emit(chosen.id, chosen);
    if (chosen.callback) chosen.callback();
    if (ActionSelectPopup* s = self.get(); s && s->_config.close_on_action) s->_close();
}

// The backdrop, the cancel button and the stack's back action all end here, so listeners get the
// same signal whichever was used.
void ActionSelectPopup::_on_cancel_pressed() { _emit_then_close(cancelled); }
