#pragma once
// ChatBubble: the speech bubble above a character's head. It shows either a one-line interaction prompt
// (the E key on desktop, a tap on phones) or a speech panel with the speaker's name and a line, with the
// trade, forge and quest buttons and two free action buttons under it. The bubble only shows things and
// reports presses; what a press does is the character's business. It sits with its bottom centre on its
// parent's origin (the character's BubbleAnchor) and shrinks to what it shows one frame after each show.
// It draws above the whole world round its character: props, the room tints and effects of every level,
// whatever they stand at, and below the damage numbers alone.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class AnimationPlayer;
class Button;
class Label;

class ChatBubble : public VBoxContainer {
    QM_CLASS(ChatBubble, VBoxContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/chat_bubble/chat_bubble";
    static constexpr const char* PROMPT_TEXT_DESKTOP = "[E] 交谈";
    static constexpr const char* PROMPT_TEXT_MOBILE = "点击交谈";
    static constexpr const char* PROMPT_TEXT = PROMPT_TEXT_DESKTOP;
    // A line wider than this wraps.
    static constexpr float MAX_LINE_WIDTH = 150.0f;
    static constexpr double SHOW_ANIMATION_SEC = 0.15;
    // The bubble's drawing order, not relative to its character's: a prop standing in front of the
    // character (lower on the screen, or raised like a dungeon room's decorations) never covers the text.
    static constexpr int WORLD_Z_INDEX = 100;

    enum QuestDialogMode { NONE, ACCEPT, TURN_IN };

    ChatBubble();

    void set_trade_enabled(bool enabled);
    void set_forge_enabled(bool enabled);
    void set_action_buttons(bool primary_enabled, const std::string& primary_text = "", bool secondary_enabled = false,
                            const std::string& secondary_text = "");
    void set_action_button(bool enabled, const std::string& text = "");
    bool is_trade_enabled() const { return _trade_enabled; }
    bool is_forge_enabled() const { return _forge_enabled; }

    void show_prompt(const std::string& text = PROMPT_TEXT);
    void hide_prompt();
    void show_text(const std::string& text, const std::string& speaker_name = "");
    void show_quest_dialog(const std::string& text, const std::string& speaker_name, QuestDialogMode mode);
    void hide_bubble();

    bool is_panel_showing() const;
    bool is_prompt_showing() const;
    // A fit to the content is due at the next frame.
    bool is_fit_pending() const { return _fit_pending; }

    Signal<> trade_pressed;
    Signal<> forge_pressed;
    Signal<> quest_accept_pressed;
    Signal<> quest_turn_in_pressed;
    Signal<> action_pressed;
    Signal<> secondary_action_pressed;

    // The elements of the bubble, by their names.
    PanelContainer* speech_panel = nullptr; // "SpeechPanel"
    Label* name_label = nullptr;
    Label* text_label = nullptr;
    Label* prompt_label = nullptr;
    Button* trade_button = nullptr;
    Button* forge_button = nullptr;
    Button* accept_quest_button = nullptr;
    Button* turn_in_quest_button = nullptr;
    Button* action_button = nullptr;
    Button* secondary_action_button = nullptr;
    AnimationPlayer* animation_player = nullptr; // holds "show"

    void _ready() override;
    void _process(double delta) override;

private:
    void _show_panel(const std::string& text, const std::string& speaker_name, QuestDialogMode mode);
    void _apply_action_rule();
    void _request_fit();
    void _fit_now();
    void _place_on_anchor();
    void _set_line(const std::string& text);

    bool _trade_enabled = false;
    bool _forge_enabled = false;
    bool _primary_enabled = false;
    bool _secondary_enabled = false;
    std::string _primary_text;
    std::string _secondary_text;
    bool _fit_pending = false;
};
