#pragma once
// PanelConfirmDialog: a yes-or-no question, or a notice with one button, that its host places, shows and
// pauses for. Each button hides the dialog before its signal, so a handler may ask the next question at
// once. Every text it shows passes through the translator (source texts and translated texts alike).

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

private:
    void _on_confirm();
};
