/*
 * Shows the pause buttons in a modal box and turns each press into a signal, leaving the action to
 * the host. The root control and _panel are hidden separately: open_menu and close_menu switch the
 * root and its entry on the screen stack, while step_back hides just the box. Key handling needs
 * both of them visible.
 */
#include "src/scenes/ui/pause_menu/pause_menu.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(PauseMenu::SCENE_PATH, PauseMenu)

PauseMenu::PauseMenu() {
    set_name("PauseMenu");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _panel = UiKit::modal(this).panel;
    VBoxContainer* column = UiKit::column(_panel);
    _title = UiKit::title(column, "暂停");
    resume_button = UiKit::menu_button(column, "ResumeButton", "继续游戏");
    guide_button = UiKit::menu_button(column, "GuideButton", "游戏指南");
    settings_button = UiKit::menu_button(column, "SettingsButton", "设置");
    quit_button = UiKit::menu_button(column, "QuitButton", "返回主菜单");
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
    // The back action only asks to resume; the menu stays on the stack until close_menu is called.
    if (ScreenStack* stack = ScreenStack::of(this))
        stack->push_screen(this, {PAUSE_REASON, [this] { resume_requested.emit(); }});
    _panel->show();
    show();
    focus_first_button();
}

void PauseMenu::close_menu() {
    hide();
    // Undoes a step_back, so a menu closed while another panel lay over it is whole again.
    _panel->show();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}

// The root stays visible and on the stack, so the pause holds while the box is away.
void PauseMenu::step_back() { _panel->hide(); }

void PauseMenu::come_forward() {
    _panel->show();
    show();
}

bool PauseMenu::is_menu_shown() const { return is_visible() && _panel->is_visible(); }

void PauseMenu::focus_first_button() {
    // A resume button freed by someone else is simply not there.
    if (Button* b = _resume.get(); b && !b->is_queued_for_deletion()) b->grab_focus();
}

void PauseMenu::_unhandled_input(InputEvent& event) {
    // While the menu is stepped back the key stays unhandled, free for the panel lying over it.
    if (!is_menu_shown()) return;
    if (event.is_action_pressed("escape") || event.is_action_pressed("ui_cancel")) {
        event.set_handled(true);
        resume_requested.emit();
    }
}
