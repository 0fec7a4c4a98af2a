#pragma once
// PanelConfirmDialog: a yes-or-no question, or a notice with one button, that its host places, shows and
// pauses for. Each button hides the dialog before its signal, so a handler may ask the next question at
// once. Every text it shows passes through the translator (source texts and translated texts alike).
//
// A question placed inside a panel (the forge's "放弃锻造") is the topmost thing while it shows: it is a
// screen of the screen stack from show_dialog to hide_dialog, and Escape or the back button answers it
// as its cancel button does (cancelled), leaving the panel beneath open. A dialog opened as a popup of the
// stack gets its screen and its back action from whoever opened it.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class Label;
class Button;

class PanelConfirmDialog : public PanelContainer {
    QM_CLASS(PanelConfirmDialog, PanelContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/panel_confirm_dialog/panel_confirm_dialog";

    PanelConfirmDialog();

    void show_dialog(const std::string& title, const std::string& message, const std::string& confirm_text = "确定",
                     bool can_confirm = true, bool info_only = false, const std::string& extra_text = "");
    void hide_dialog();

    Signal<> confirmed;
    Signal<> cancelled;
    Signal<> extra_pressed;

    Label* title_label = nullptr;
    Label* message_label = nullptr;
    Button* confirm_button = nullptr;
    Button* cancel_button = nullptr;
    Button* extra_button = nullptr;

    void _ready() override;
    void _input(InputEvent& event) override;
    void _exit_tree() override;

private:
    void _on_confirm();
    // Escape, the back button: what the cancel button does (the notice's one button has no cancel).
    void _cancel_by_key();
    bool _own_screen = false; // pushed as a screen by show_dialog (a question inside a panel)
};
