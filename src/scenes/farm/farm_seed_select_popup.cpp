/*
 * Builds a full-screen choice list in code and reports the outcome through two signals.
 * `show_popup` hands the new node to the ScreenStack and then calls `setup`, which registers the
 * screen and makes the buttons. A button leads to `choose`; a press on the dim or the stack's back
 * action leads to `cancel`. Both emit their signal first and then go through `close`, where
 * `_closing` makes sure the screen is popped and the node freed once.
 */
#include "src/scenes/farm/farm_seed_select_popup.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scripts/button_effect_module.hpp"

QM_REGISTER_SCENE(FarmSeedSelectPopup::SCENE_PATH, FarmSeedSelectPopup)

FarmSeedSelectPopup::FarmSeedSelectPopup() {
    set_name("FarmSeedSelectPopup");
    // The popup, its dim and the centring box cover the whole screen: a press beside the list cancels.
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _dim = make_child<ColorRect>(Color(0.0f, 0.0f, 0.0f, 0.45f));
    _dim->set_name("Dim");
    _dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _dim->set_mouse_filter(MOUSE_FILTER_STOP);
    _dim->gui_input.connect(
        [this](InputEvent& event) {
            auto* press = dynamic_cast<InputEventMouseButton*>(&event);
            // Other mouse buttons and the release of the left one do not cancel.
            if (press && press->pressed && press->button_index == MouseButton::LEFT) cancel();
        },
        this);
    auto* center = make_child<CenterContainer>();
    center->set_name("Center");
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    // The centring box lies over the dim on the whole screen, so it has to let presses through for
    // the dim to receive them.
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* panel = center->make_child<PanelContainer>();
    panel->set_name("Panel");
    panel->set_custom_minimum_size({120.0f, 0.0f});
    _options = panel->make_child<VBoxContainer>();
    _options->set_name("OptionsBox");
    _options->add_theme_constant_override("separation", 3);
}

void FarmSeedSelectPopup::_ready() { set_process_mode(PROCESS_MODE_ALWAYS); }

// Ownership passes to the stack with the move, and the raw pointer is used further just when
// opening succeeded. Callers get null for a missing opener or a refused popup.
FarmSeedSelectPopup* FarmSeedSelectPopup::show_popup(Node* opener, const std::vector<FarmPlantableEntry>& options) {
    if (opener == nullptr) return nullptr;
    auto made = std::make_unique<FarmSeedSelectPopup>();
    FarmSeedSelectPopup* popup = made.get();
    if (!ScreenStack::open_popup_for(opener, std::move(made), ScreenStack::Layer::ACTION_LIST, LAYER_NAME))
        return nullptr;
    // The options are filled in after the popup has been opened, because `setup` looks up the
    // stack through this node.
    popup->setup(options);
    return popup;
}

void FarmSeedSelectPopup::setup(const std::vector<FarmPlantableEntry>& options) {
    // The `has_screen` test lets `setup` run again with new options without registering the screen
    // twice. When no stack is found the list is still built, but nothing pauses the game.
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->has_screen(this)) {
        ScreenStack::ScreenOptions screen;
        screen.pause_reason = PAUSE_REASON;
        screen.on_back = [this] { cancel(); };
        stack->push_screen(this, std::move(screen));
    }
    // The old buttons are freed later, so they can still be children next to the new ones for a
    // while; `get_option_buttons` filters them out.
    for (Node* child : _options->get_children()) child->queue_free();
    for (const FarmPlantableEntry& option : options) {
        // An entry without a crop has neither id nor name to offer and gets no button.
        if (!option.crop) continue;
        auto* button = _options->make_child<Button>();
        button->set_name("Option_" + option.crop->id);
        button->set_custom_minimum_size({0.0f, 24.0f});
        button->set_h_size_flags(SIZE_EXPAND_FILL);
        button->set_process_mode(PROCESS_MODE_ALWAYS);
        button->make_child<ButtonEffectModule>();
        auto* row = button->make_child<HBoxContainer>();
        row->set_name("Row");
        // The row fills the button whatever size the list gives it later: icon and label on one line,
        // centred in the button.
        row->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
        row->set_alignment(BoxContainer::ALIGNMENT_CENTER);
        row->add_theme_constant_override("separation", 4);
        // The row covers the button, so it and its icon and label ignore the mouse; otherwise they
        // would take the press meant for the button.
        row->set_mouse_filter(MOUSE_FILTER_IGNORE);
        if (option.crop->crop_item) {
            if (Ref<Texture2D> icon = ItemDisplay::get_texture(option.crop->crop_item.get())) {
                auto* rect = row->make_child<TextureRect>();
                rect->set_name("Icon");
                rect->set_texture(icon);
                rect->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
                rect->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
                rect->set_custom_minimum_size({14.0f, 14.0f});
                rect->set_v_size_flags(SIZE_SHRINK_CENTER); // on the row's middle line, beside its label
                rect->set_mouse_filter(MOUSE_FILTER_IGNORE);
            }
        }
        auto* label = row->make_child<Label>();
        label->set_name("Label");
        label->set_text(TextFormat::fill(
            "%s x%d", {LocaleManager::tr(option.crop->display_name), std::to_string(option.seed_count)}));
        label->add_theme_font_size_override("font_size", 8);
        label->set_v_size_flags(SIZE_SHRINK_CENTER);
        label->set_vertical_alignment(VerticalAlignment::CENTER);
        label->set_mouse_filter(MOUSE_FILTER_IGNORE);
        // The handler owns a copy of the id, since `options` belongs to the caller and may be gone
        // when the button is pressed.
        const std::string crop_id = option.crop->id;
        button->pressed.connect([this, crop_id] { choose(crop_id); }, this);
    }
}

std::vector<Button*> FarmSeedSelectPopup::get_option_buttons() const {
    std::vector<Button*> out;
    for (Node* child : _options->get_children())
        if (auto* b = dynamic_cast<Button*>(child); b && !b->is_queued_for_deletion()) out.push_back(b);
    return out;
}

void FarmSeedSelectPopup::choose(const std::string& crop_id) {
    if (_closing) return;
    // Listeners run while the popup still exists. `_closing` is not yet set, so a listener may
    // call `close` itself, and the call below then does nothing.
    crop_selected.emit(crop_id);
    close();
}

void FarmSeedSelectPopup::cancel() {
    if (_closing) return;
    cancelled.emit();
    close();
}

// Closes without emitting a signal, which lets an opener leaving the tree drop the popup without a
// choice being made. The flag is set before the pop, so a call back into `choose`, `cancel` or
// `close` returns at once.
void FarmSeedSelectPopup::close() {
    if (_closing) return;
    _closing = true;
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    queue_free();
}
