#pragma once
// CopyableDebugDialog: a small dialog that shows a text (a raw store reply, a log excerpt) and copies it
// to the clipboard. Nothing in the game opens it by itself.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class Button;
class Label;
class TextEdit;

class CopyableDebugDialog : public PanelContainer {
    QM_CLASS(CopyableDebugDialog, PanelContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/copyable_debug_dialog/copyable_debug_dialog";
    CopyableDebugDialog();
    void show_content(const std::string& title, const std::string& text);
    void hide_dialog();
    void copy_content();
    Signal<> closed;
    Label* title_label = nullptr;
    TextEdit* content_text = nullptr;
    Button* copy_button = nullptr;
    Button* close_button = nullptr;
    void _ready() override;
};
