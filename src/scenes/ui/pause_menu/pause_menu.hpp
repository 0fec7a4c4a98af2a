#pragma once
// PauseMenu: the in-game menu of the game scene: resume, gameplay guide, settings and back to the main
// menu. Its host opens it with open_menu() (a screen of the screen stack that pauses the game; the back
// button asks to resume) and closes it with close_menu(); the menu only reports which button was pressed.
// It processes only while the game is paused, and while it is visible Escape or the interface cancel
// action asks to resume.

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class Label;
class PanelContainer;

class PauseMenu : public Control {
    QM_CLASS(PauseMenu, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/pause_menu/pause_menu";

    PauseMenu();

    static constexpr const char* PAUSE_REASON = "pause_menu";

    // Shows the menu on top of the screen stack, pauses the game through it and focuses resume.
    void open_menu();
    // Hides the menu and gives its pause back (a pause that was there before stays).
    void close_menu();

    // Gives keyboard focus to the resume button (nothing when it is gone).
    void focus_first_button();

    // A panel opened from the menu (the guide, the settings) lies over it: the menu's box of buttons steps
    // back and takes no key, its dim stays over the paused world. come_forward shows the menu whole again.
    void step_back();
    void come_forward();
    // Whether its buttons show (open and not stepped back).
    bool is_menu_shown() const;

    Signal<> resume_requested;
    Signal<> guide_requested;
    Signal<> settings_requested;
    Signal<> quit_requested;

    Button* resume_button = nullptr;
    Button* guide_button = nullptr;
    Button* settings_button = nullptr;
    Button* quit_button = nullptr;

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

private:
    PanelContainer* _panel = nullptr;
    Label* _title = nullptr;
    WeakRef<Button> _resume;
};
