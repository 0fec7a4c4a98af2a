#pragma once
// Buttons. BaseButton holds the pressing logic every kind shares: press on the left button (or
// ui_accept while focused), toggle mode, disabled state, firing on press-down or on release, and
// `release_without_firing` for touch scrolling that started on a button.
//
// A button acts only on a press that began on it while it was shown: a release whose press came
// before the button (or its menu) appeared does nothing, a press that leaves the button is over
// even if the pointer comes back, and a press during which the button or an ancestor was hidden
// is over too. So a menu that opens over play never takes a click that was meant for the game.

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

class BaseButton : public Control {
    QM_CLASS(BaseButton, Control)
public:
    enum ActionMode { ACTION_MODE_BUTTON_PRESS, ACTION_MODE_BUTTON_RELEASE };
    enum DrawMode { DRAW_NORMAL, DRAW_PRESSED, DRAW_HOVER, DRAW_DISABLED, DRAW_HOVER_PRESSED };

    BaseButton();

    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    // Looks disabled but still presses (an entry that explains why it cannot be used).
    void set_disabled_look(bool on) {
        _disabled_look = on;
        queue_redraw();
    }
    bool has_disabled_look() const { return _disabled_look; }
    void set_toggle_mode(bool on) { _toggle_mode = on; }
    bool is_toggle_mode() const { return _toggle_mode; }
    // Toggle state (toggle mode only); emits `toggled` when it changes.
    void set_pressed(bool pressed);
    void set_pressed_no_signal(bool pressed);
    bool is_pressed() const;
    void set_action_mode(ActionMode mode) { _action_mode = mode; }
    ActionMode get_action_mode() const { return _action_mode; }
    void set_keep_pressed_outside(bool keep) { _keep_pressed_outside = keep; }
    // Ends the press under way: the button looks released and its release fires nothing.
    void release_without_firing();
    bool is_hovered() const { return _is_hovered(); }
    // Being held down right now.
    bool is_pressing() const { return _press_attempt && _pressing_inside; }
    DrawMode get_draw_mode() const;

    // Emitted when the button fires, in this order: button_down (on press), pressed/toggled, button_up.
    Signal<> pressed;
    Signal<> button_down;
    Signal<> button_up;
    Signal<bool> toggled;

    void _gui_input(InputEvent& event) override;
    void _focus_changed(bool focused) override;

protected:
    virtual void _pressed() {}
    virtual void _toggled(bool /*on*/) {}

private:
    void _fire();
    void _down();
    void _up(bool inside);
    // Ends the press when the button or an ancestor is hidden while it is held.
    void _watch_visibility();
    void _unwatch_visibility();

    bool _disabled = false;
    bool _disabled_look = false;
    bool _toggle_mode = false;
    bool _toggled_on = false;
    ActionMode _action_mode = ACTION_MODE_BUTTON_RELEASE;
    bool _keep_pressed_outside = false;
    bool _press_attempt = false;
    bool _pressing_inside = false;
    std::vector<Connection> _hide_watch;
};

// A push button with text and an optional icon. Theme style boxes "normal", "hover", "pressed",
// "disabled", "focus"; colours "font_color", "font_hover_color", "font_pressed_color",
// "font_disabled_color"; constant "h_separation" between icon and text, "icon_max_width".
class Button : public BaseButton {
    QM_CLASS(Button, BaseButton)
public:
    Button() = default;
    explicit Button(std::string text) : _text(std::move(text)) {}

    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    void set_icon(Ref<Texture2D> icon);
    const Ref<Texture2D>& get_icon() const { return _icon; }
    void set_flat(bool flat) {
        _flat = flat;
        queue_redraw();
    }
    bool is_flat() const { return _flat; }
    void set_text_alignment(HorizontalAlignment a) {
        _align = a;
        queue_redraw();
    }
    void set_clip_text(bool clip) {
        _clip_text = clip;
        update_minimum_size();
    }
    // The icon fills the height the button has instead of keeping its own size.
    void set_expand_icon(bool e) {
        _expand_icon = e;
        update_minimum_size();
    }

    Vector2 get_minimum_size() const override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"Button", "Control"}; }
    // The text as drawn at the button's present size: a clipped text too wide for its room ends in "…"
    // with as many of its characters as fit, never running past the button's edge.
    std::string get_drawn_text() const;

protected:
    // Room the subclass draws in front of the text (check boxes).
    virtual float _lead_width() const { return 0.0f; }
    Color _font_color() const;
    void _draw_content(Rect2 content);
    // The room the text has inside `content` beside the icon and the lead.
    float _text_room(Rect2 content) const;
    std::string _fit_text(float room) const;

private:
    std::string _text;
    Ref<Texture2D> _icon;
    bool _flat = false;
    HorizontalAlignment _align = HorizontalAlignment::CENTER;
    bool _clip_text = false;
    bool _expand_icon = false;
};

// A toggle with a box and check mark before its text.
class CheckBox : public Button {
    QM_CLASS(CheckBox, Button)
public:
    CheckBox();
    explicit CheckBox(std::string text);
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"CheckBox", "Button", "Control"}; }

protected:
    float _lead_width() const override;
};

// A button drawn from textures per state.
class TextureButton : public BaseButton {
    QM_CLASS(TextureButton, BaseButton)
public:
    void set_texture_normal(Ref<Texture2D> t) {
        _normal = std::move(t);
        update_minimum_size();
        queue_redraw();
    }
    void set_texture_pressed(Ref<Texture2D> t) {
        _pressed_tex = std::move(t);
        queue_redraw();
    }
    void set_texture_hover(Ref<Texture2D> t) {
        _hover = std::move(t);
        queue_redraw();
    }
    void set_texture_disabled(Ref<Texture2D> t) {
        _disabled_tex = std::move(t);
        queue_redraw();
    }
    void set_texture_focused(Ref<Texture2D> t) {
        _focused = std::move(t);
        queue_redraw();
    }
    const Ref<Texture2D>& get_texture_normal() const { return _normal; }
    // Stretch the textures over the button instead of sizing it by them.
    void set_ignore_texture_size(bool ignore) {
        _ignore_size = ignore;
        update_minimum_size();
    }
    Vector2 get_minimum_size() const override;
    void _draw() override;

private:
    Ref<Texture2D> _normal, _pressed_tex, _hover, _disabled_tex, _focused;
    bool _ignore_size = false;
};

class OptionPopup;

// A button showing the chosen entry; pressing it opens a list of entries (text, icon, id).
class OptionButton : public Button {
    QM_CLASS(OptionButton, Button)
public:
    OptionButton();
    ~OptionButton() override;

    // `id` -1 takes the item's index.
    void add_item(const std::string& text, int id = -1);
    void add_icon_item(Ref<Texture2D> icon, const std::string& text, int id = -1);
    void remove_item(int index);
    void clear();
    int get_item_count() const { return int(_items.size()); }
    std::string get_item_text(int index) const;
    void set_item_text(int index, const std::string& text);
    Ref<Texture2D> get_item_icon(int index) const;
    void set_item_icon(int index, Ref<Texture2D> icon);
    int get_item_id(int index) const;
    int get_item_index(int id) const; // -1 when no item has it
    void set_item_disabled(int index, bool disabled);
    bool is_item_disabled(int index) const;
    // The selected entry shows a radio mark in the list unless switched off here.
    void set_item_as_checkable(int index, bool checkable);
    bool is_item_checkable(int index) const;

    // Selects without emitting; -1 selects nothing.
    void select(int index);
    int get_selected() const { return _selected; }
    int get_selected_id() const { return _selected >= 0 ? get_item_id(_selected) : -1; }
    // The button is as wide as its longest entry (on by default).
    void set_fit_to_longest_item(bool fit) {
        _fit_longest = fit;
        update_minimum_size();
    }

    void show_popup();
    void hide_popup();
    bool is_popup_open() const;

    Signal<int> item_selected; // chosen by the player (index)
    Signal<int> item_focused;

    Vector2 get_minimum_size() const override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"OptionButton", "Button", "Control"}; }

    void _choose(int index);

    struct Item {
        std::string text;
        Ref<Texture2D> icon;
        int id = 0;
        bool disabled = false;
        bool checkable = true;
    };
    const std::vector<Item>& _get_items() const { return _items; }

protected:
    void _pressed() override;

private:
    void _refresh_shown();

    std::vector<Item> _items;
    int _selected = -1;
    bool _fit_longest = true;
    WeakRef<OptionPopup> _popup;
};

// The open list of an OptionButton: on the overlay layer, running while paused, closing when the
// pointer is pressed outside it.
class OptionPopup : public Control {
    QM_CLASS(OptionPopup, Control)
public:
    explicit OptionPopup(OptionButton* owner);
    Vector2 get_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& event) override;
    bool _is_popup() const override { return true; }
    std::vector<std::string> get_theme_type_chain() const override { return {"PopupPanel", "Control"}; }
    int get_hovered_index() const { return _hover; }
    float item_height() const;

private:
    int _index_at(Vector2 local) const;
    WeakRef<OptionButton> _owner;
    int _hover = -1;
};
