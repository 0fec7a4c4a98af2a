#pragma once
// DeathMenu: the panel the game scene shows, with the game paused, when the player has died: try again,
// back to the main menu, and a few lines on what the run earned. The menu only shows the summary and
// reports which button was pressed; the game scene does the work. It takes input only while the game is
// paused.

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

    // Fills and shows the summary from the last run settlement, or empties and hides it when the run
    // earned no XP. Missing keys count as 0.
    void show_run_summary(const Json& summary);
    // The summary's lines for a settlement (empty when nothing is shown).
    static std::string format_run_summary(const Json& summary);
    // Gives keyboard focus to the reload button.
    void focus_first_button();

    Signal<> Reload_button_requested;
    Signal<> back_main_menu_requested;

    Button* get_reload_button() const;
    Button* get_back_main_menu_button() const;
    Label* get_run_summary_label() const;

    void _ready() override;
};
