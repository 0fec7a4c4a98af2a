#pragma once
// InputDialog: asks the player for a short text (a nameplate, a weapon's name). It opens itself on its
// own overlay layer (the screen stack's text input layer), pauses the game through the screen stack unless
// told not to, and closes by being freed: after an accepted text, on cancel, on the interface cancel action or a press
// on the dimmed backdrop. An empty or blank text is refused with a status line unless empty texts are allowed.

#include <optional>
#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/ui/screen_popup/screen_popup.hpp"

class Label;
class Button;
class LineEdit;
class ColorRect;
class PanelContainer;

class InputDialog : public ScreenPopup {
    QM_CLASS(InputDialog, ScreenPopup)
public:
    static constexpr const char* LAYER_NAME = "InputDialogLayer";
    static constexpr const char* PAUSE_REASON = "input_dialog";
    static constexpr int DEFAULT_MAX_LENGTH = 24;

    struct Config {
        std::optional<std::string> title;    // "输入", translated
        std::string hint;                    // hidden when empty
        int max_length = DEFAULT_MAX_LENGTH; // 0 or less: the default
        std::string placeholder;
        std::optional<std::string> confirm_text; // shown as passed; "确定", translated, when missing
        std::optional<std::string> cancel_text;  // shown as passed; "取消", translated, when missing
        bool allow_empty = false;
        bool dismiss_on_backdrop = true;
        std::string current_text; // put into the field at opening when not empty
        bool pause_game = true;
    };

    InputDialog();
    ~InputDialog() override;

    // Creates the dialog on a new overlay layer under `parent`; null when `parent` is missing.
    static InputDialog* open(Node* parent, const Config& config);
    static InputDialog* open(Node* parent); // with the default configuration
    void setup(const Config& config);

    // The text with white space stripped from both ends (also the ideographic space of Chinese input).
    static std::string strip_blank(const std::string& text);

    // The confirm button's action (Enter in the field does the same).
    void confirm();
    // The cancel button's action (backdrop press and the cancel input do the same).
    void cancel();

    LineEdit* get_line_edit() const { return _field; }
    Label* get_title_label() const { return _title; }
    Label* get_hint_label() const { return _hint; }
    Label* get_status_label() const { return _status; }
    Button* get_confirm_button() const { return _confirm; }
    Button* get_cancel_button() const { return _cancel; }
    Control* get_backdrop() const;

    Signal<const std::string&> confirmed;
    Signal<> cancelled;

    void _ready() override;

private:
    void _on_cancel_action() override { cancel(); }

    bool _allow_empty = false;
    bool _dismiss_on_backdrop = true;

    ColorRect* _dim = nullptr;
    PanelContainer* _panel = nullptr;
    Label* _title = nullptr;
    Label* _hint = nullptr;
    LineEdit* _field = nullptr;
    Button* _cancel = nullptr;
    Button* _confirm = nullptr;
    Label* _status = nullptr;
};
