#include "src/scenes/ui/pause_menu/pause_menu.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(PauseMenu::SCENE_PATH, PauseMenu)

PauseMenu::PauseMenu() {
    set_name("PauseMenu");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    auto* dim = make_child<ColorRect>(UiStyle::BACKDROP);
    dim->set_name("Dim");
    dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    auto* center = make_child<CenterContainer>();
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _panel = center->make_child<PanelContainer>();
    _panel->set_name("Panel");
    UiStyle::style_panel(_panel, 10);
    auto* column = _panel->make_child<VBoxContainer>();
    column->set_separation(5);
    _title = column->make_child<Label>("暂停");
    _title->set_name("TitleLabel");
    _title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    UiStyle::style_label(_title, 11, UiStyle::TITLE);
    auto add_button = [column](const char* name, const char* text) {
        auto* b = column->make_child<Button>(text);
        b->set_name(name);
        UiStyle::style_button(b, 9);
        b->set_custom_minimum_size({120, 22});
        return b;
    };
    resume_button = add_button("ResumeButton", "继续游戏");
    guide_button = add_button("GuideButton", "游戏指南");
    settings_button = add_button("SettingsButton", "设置");
    quit_button = add_button("QuitButton", "返回主菜单");
    resume_button->pressed.connect([this] { resume_requested.emit(); }, this);
    guide_button->pressed.connect([this] { guide_requested.emit(); }, this);
    settings_button->pressed.connect([this] { settings_requested.emit(); }, this);
    quit_button->pressed.connect([this] { quit_requested.emit(); }, this);
    _resume = WeakRef<Button>(resume_button);
}

void PauseMenu::_ready() {
    set_process_mode(PROCESS_MODE_WHEN_PAUSED);
    hide();
}

void PauseMenu::open_menu() {
    if (ScreenStack* stack = ScreenStack::of(this)) stack->push_screen(this, {PAUSE_REASON, [this] { resume_requested.emit(); }});
    show();
    focus_first_button();
}

void PauseMenu::close_menu() {
    hide();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}

void PauseMenu::focus_first_button() {
    // A resume button freed by someone else is simply not there.
    if (Button* b = _resume.get(); b && !b->is_queued_for_deletion()) b->grab_focus();
}

void PauseMenu::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("escape") || event.is_action_pressed("ui_cancel")) {
        event.set_handled(true);
        resume_requested.emit();
    }
}
