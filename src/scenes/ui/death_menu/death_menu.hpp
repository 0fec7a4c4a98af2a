#pragma once
// DeathMenu: the panel the game scene opens with open_menu() when the player has died: try again, back
// to the main menu, and a few lines on what the run earned. It is then the screen stack's top screen and
// pauses the game through it (the back button does nothing: the player picks one of the two); close_menu()
// gives the pause back. The menu only shows the summary and reports which button was pressed; the game
// scene does the work. It takes input only while the game is paused, and its buttons take a press only
// when it begins PRESS_GUARD_SEC or more after the menu showed: a player clicking (or tapping) to fight as
// they fall does not press a button that appears under the pointer. The roll key never answers it, though
// it is also the focused button's accept key (Space): Enter or a click on a button does.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class Label;

class DeathMenu : public Control {
    QM_CLASS(DeathMenu, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/death_menu/death_menu";

    DeathMenu();

    static constexpr const char* PAUSE_REASON = "death_menu";
    // How long after the menu shows a press must begin to count (about half a second: a click or two of
    // a fight in flight, short enough that a deliberate press never meets it).
    static constexpr double PRESS_GUARD_SEC = 0.45;

    // Fills the summary, shows the menu on top of the screen stack, pauses the game and focuses reload.
    void open_menu(const Json& summary);
    // Hides the menu and gives its pause back.
    void close_menu();

    // Fills and shows the summary from the last run settlement, or empties and hides it when the run
    // earned no XP. Missing keys count as 0.
    void show_run_summary(const Json& summary);
    // The summary's lines for a settlement (empty when nothing is shown).
    static std::string format_run_summary(const Json& summary);
    // Gives keyboard focus to the reload button.
    void focus_first_button();
    // Whether a press beginning now counts: the menu shows and has shown for PRESS_GUARD_SEC.
    bool accepts_presses() const;

    Signal<> Reload_button_requested;
    Signal<> back_main_menu_requested;

    Button* get_reload_button() const;
    Button* get_back_main_menu_button() const;
    Label* get_run_summary_label() const;

    void _ready() override;
    void _input(InputEvent& event) override;

private:
    uint64_t _shown_at_usec = 0; // when the menu last showed (engine clock); 0 while hidden
};
