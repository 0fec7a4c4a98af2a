/*
 * Builds the bubble's widgets once in code and afterwards only switches their visibility and
 * texts. Callers store which trade, forge and action buttons are allowed, and the show methods
 * combine those flags with what is on screen to decide which buttons appear. Each show also marks
 * a fit as pending, which the next _process carries out by shrinking the box and placing it on the
 * anchor again. Texts given by callers pass through set_translated, so the source survives beside
 * the translation shown.
 */
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

#include <memory>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(ChatBubble::SCENE_PATH, ChatBubble)

namespace {
// Shows `text` translated (an empty text stays empty) and keeps the source, so that a change of language
// translates the text now shown and not the first one the control ever had.
void set_translated(Node* node, const std::string& text) {
    const std::string shown = text.empty() ? text : LocaleManager::tr(text);
    node->set_meta(LocaleManager::SOURCE_META, text);
    // Both casts are tried, so one helper serves labels and buttons; a node of another kind would
    // get the source meta and no text.
    if (auto* l = dynamic_cast<Label*>(node)) l->set_text(shown);
    if (auto* b = dynamic_cast<Button*>(node)) b->set_text(shown);
}

Button* add_button(Node* parent, const char* name, const char* text) {
    auto* b = parent->make_child<Button>(text);
    b->set_name(name);
    b->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    b->set_custom_minimum_size({0, 18});
    // Without focus, a clicked button does not hold on to the keyboard, so later key presses are
    // not taken as presses of it.
    b->set_focus_mode(Control::FOCUS_NONE);
    return b;
}
} // namespace

ChatBubble::ChatBubble() {
    set_name("ChatBubble");
    GameTheme::apply(this);
    set_separation(2);
    set_alignment(ALIGNMENT_END);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    set_z_as_relative(false);
    set_z_index(WORLD_Z_INDEX);

    speech_panel = make_child<PanelContainer>();
    speech_panel->set_name("SpeechPanel");
    speech_panel->set_h_size_flags(SIZE_SHRINK_CENTER);
    speech_panel->add_theme_stylebox_override(
        "panel", UiStyle::box(Color(0.98f, 0.96f, 0.9f, 0.96f), Color::from_html("#5A4A3A"), 1, 4, 6, 4));
    auto* column = speech_panel->make_child<VBoxContainer>();
    column->set_separation(1);
    name_label = column->make_child<Label>();
    name_label->set_name("NameLabel");
    name_label->add_theme_font_size_override("font_size", 8);
    name_label->add_theme_color_override("font_color", Color::from_html("#8A4B1C"));
    text_label = column->make_child<Label>();
    text_label->set_name("TextLabel");
    text_label->add_theme_font_size_override("font_size", 9);
    text_label->add_theme_color_override("font_color", Color::from_html("#2A2622"));

    prompt_label = make_child<Label>();
    prompt_label->set_name("PromptLabel");
    prompt_label->set_h_size_flags(SIZE_SHRINK_CENTER);
    prompt_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    prompt_label->add_theme_font_size_override("font_size", 8);
    prompt_label->add_theme_stylebox_override(
        "normal", UiStyle::box(Color(0.08f, 0.09f, 0.1f, 0.8f), Color(0, 0, 0, 0), 0, 3, 4, 1));

    auto* row = make_child<HBoxContainer>();
    row->set_name("ButtonRow");
    row->set_separation(3);
    row->set_h_size_flags(SIZE_SHRINK_CENTER);
    trade_button = add_button(row, "TradeButton", "交易");
    forge_button = add_button(row, "ForgeButton", "锻造");
    accept_quest_button = add_button(row, "AcceptQuestButton", "接受任务");
    turn_in_quest_button = add_button(row, "TurnInQuestButton", "提交任务");
    action_button = add_button(row, "ActionButton", "");
    secondary_action_button = add_button(row, "SecondaryActionButton", "");
    // What the bubble shows stands in the world, in no screen: marked, so a toast that answers it (a quest
    // taken, a purchase) lies clear of the line and the buttons under it.
    for (Control* shown : {static_cast<Control*>(speech_panel), static_cast<Control*>(prompt_label),
                           static_cast<Control*>(trade_button), static_cast<Control*>(forge_button),
                           static_cast<Control*>(accept_quest_button), static_cast<Control*>(turn_in_quest_button),
                           static_cast<Control*>(action_button), static_cast<Control*>(secondary_action_button)})
        KeepClear::mark_box(shown);

    // "show": the panel fades in.
    animation_player = make_child<AnimationPlayer>();
    animation_player->set_name("AnimationPlayer");
    auto show = std::make_shared<Animation>();
    show->set_length(SHOW_ANIMATION_SEC);
    // The callback lives in the animation, not in the panel, so it holds a weak reference and does
    // nothing once the panel is gone.
    WeakRef<PanelContainer> panel(speech_panel);
    const int fade = show->add_value_track(
        "SpeechPanel", "modulate:a",
        [panel](const Variant& v) {
            if (PanelContainer* p = panel.get()) p->set_modulate(Color(1, 1, 1, float(v.as_float())));
        },
        Animation::INTERPOLATION_LINEAR);
    // Two keys with linear interpolation: alpha is 0 at the start, 0.5 after 0.075 s and 1 at 0.15
    // s. The last key sits at the animation's length, so the fade ends fully opaque.
    show->insert_value_key(fade, 0.0, Variant(0.0));
    show->insert_value_key(fade, SHOW_ANIMATION_SEC, Variant(1.0));
    animation_player->add_animation("show", show);
}

void ChatBubble::_ready() {
    // The bubble hides before the signal goes out: a handler may answer with a new line or quest
    // dialog, and hiding afterwards would wipe that answer. The forge and quest buttons keep the
    // same order.
    trade_button->pressed.connect(
        [this] {
            hide_bubble();
            trade_pressed.emit();
        },
        this);
    forge_button->pressed.connect(
        [this] {
            hide_bubble();
            forge_pressed.emit();
        },
        this);
    accept_quest_button->pressed.connect(
        [this] {
            hide_bubble();
            quest_accept_pressed.emit();
        },
        this);
    turn_in_quest_button->pressed.connect(
        [this] {
            hide_bubble();
            quest_turn_in_pressed.emit();
        },
        this);
    // The two free action buttons only report: the bubble stays up until a listener hides it or
    // shows something else.
    action_button->pressed.connect([this] { action_pressed.emit(); }, this);
    secondary_action_button->pressed.connect([this] { secondary_action_pressed.emit(); }, this);
    // The bubble grows upwards from the anchor and stays centred on it whatever it shows.
    resized.connect([this] { _place_on_anchor(); }, this);
    hide_bubble();
    hide_prompt();
    _place_on_anchor();
}

bool ChatBubble::is_panel_showing() const { return speech_panel->is_visible(); }

bool ChatBubble::is_prompt_showing() const { return prompt_label->is_visible(); }

// The button is hidden whatever the flag says; enabling trade while a prompt or line is up takes
// effect with the next show_prompt() or _show_panel(), which read the flag.
void ChatBubble::set_trade_enabled(bool enabled) {
    _trade_enabled = enabled;
    trade_button->hide();
}

void ChatBubble::set_forge_enabled(bool enabled) {
    _forge_enabled = enabled;
    forge_button->hide();
}

// Unlike the trade and forge flags, these take effect at once through _apply_action_rule(), so a
// button can appear under a line that is already showing.
void ChatBubble::set_action_buttons(bool primary_enabled, const std::string& primary_text, bool secondary_enabled,
                                    const std::string& secondary_text) {
    _primary_enabled = primary_enabled;
    _primary_text = primary_text;
    _secondary_enabled = secondary_enabled;
    _secondary_text = secondary_text;
    // A disabled button keeps its old label.
    if (primary_enabled) set_translated(action_button, primary_text);
    if (secondary_enabled) set_translated(secondary_action_button, secondary_text);
    _apply_action_rule();
}

// Sets the primary button and switches the secondary one off, dropping what an earlier
// set_action_buttons() enabled there.
void ChatBubble::set_action_button(bool enabled, const std::string& text) {
    set_action_buttons(enabled, text, false, "");
}

// An action button needs both its flag and an open speech panel, so it stays hidden beside a
// prompt. The panel's visibility is read here: show or hide the panel before calling this.
void ChatBubble::_apply_action_rule() {
    const bool panel = speech_panel->is_visible();
    action_button->set_visible(_primary_enabled && panel);
    secondary_action_button->set_visible(_secondary_enabled && panel);
}

// A prompt replaces an open speech panel. Trade and forge may stand beside it, the quest buttons
// may not.
void ChatBubble::show_prompt(const std::string& text) {
    speech_panel->hide();
    set_translated(prompt_label, text);
    prompt_label->show();
    trade_button->set_visible(_trade_enabled);
    forge_button->set_visible(_forge_enabled);
    accept_quest_button->hide();
    turn_in_quest_button->hide();
    _apply_action_rule();
    _request_fit();
}

void ChatBubble::hide_prompt() {
    prompt_label->hide();
    // While a speech panel is up the buttons belong to it and stay; without one they leave
    // together with the prompt.
    if (!speech_panel->is_visible()) {
        trade_button->hide();
        forge_button->hide();
        accept_quest_button->hide();
        turn_in_quest_button->hide();
        _apply_action_rule();
    }
}

void ChatBubble::show_text(const std::string& text, const std::string& speaker_name) {
    _show_panel(text, speaker_name, NONE);
}

void ChatBubble::show_quest_dialog(const std::string& text, const std::string& speaker_name, QuestDialogMode mode) {
    _show_panel(text, speaker_name, mode);
}

// Common path of plain lines and quest dialogs. The mode picks at most one quest button, and NONE
// hides both.
void ChatBubble::_show_panel(const std::string& text, const std::string& speaker_name, QuestDialogMode mode) {
    prompt_label->hide();
    name_label->set_visible(!speaker_name.empty());
    set_translated(name_label, speaker_name);
    _set_line(text);
    speech_panel->set_scale({1, 1});
    speech_panel->show();
    trade_button->set_visible(_trade_enabled);
    forge_button->set_visible(_forge_enabled);
    accept_quest_button->set_visible(mode == ACCEPT);
    turn_in_quest_button->set_visible(mode == TURN_IN);
    _apply_action_rule();
    _request_fit();
    // Stopping first makes play() begin the fade anew for a line that arrives while the previous
    // one is still fading in.
    animation_player->stop();
    animation_player->play("show");
}

// Clears what is visible but leaves the enabled flags alone, so the next show brings the allowed
// buttons back.
void ChatBubble::hide_bubble() {
    speech_panel->hide();
    for (Button* b : {trade_button, forge_button, accept_quest_button, turn_in_quest_button, action_button,
                      secondary_action_button})
        b->hide();
    prompt_label->hide();
}

void ChatBubble::_set_line(const std::string& text) {
    // A short line keeps to one line at its own width; a long one wraps at MAX_LINE_WIDTH.
    text_label->set_autowrap_mode(TextWrap::OFF);
    // The wrapping and minimum width of an earlier long line must go before measuring; a minimum
    // left at 150 would keep a short line in a wide box.
    text_label->set_custom_minimum_size({0, 0});
    set_translated(text_label, text);
    if (text_label->get_minimum_size().x > MAX_LINE_WIDTH) {
        text_label->set_autowrap_mode(TextWrap::WORD_SMART);
        text_label->set_custom_minimum_size({MAX_LINE_WIDTH, 0});
        text_label->set_size({MAX_LINE_WIDTH, text_label->get_size().y});
    }
}

// Only a flag is set, so several shows within one frame share a single fit.
void ChatBubble::_request_fit() { _fit_pending = true; }

void ChatBubble::_process(double) {
    if (_fit_pending) _fit_now();
}

void ChatBubble::_fit_now() {
    _fit_pending = false;
    // Asking for less than a pixel lets the layout settle on what the content needs, so the bubble also
    // shrinks after a longer line.
    set_size({0.5f, 0.5f});
    // The resized handler places the bubble when the size changes; this call also covers a fit
    // that leaves the size as it was.
    _place_on_anchor();
}

void ChatBubble::_place_on_anchor() {
    const Vector2 size = get_size();
    // A bubble of 80 x 30 goes to (-40, -30), which puts its bottom centre on the parent's origin.
    const Vector2 target(-size.x * 0.5f, -size.y);
    if (get_position() != target) set_position(target);
}
