#pragma once
// PhonePanel: the in-game phone, opened by using the phone item. It pauses the game, shows a phone body
// scaled to the screen with a clock and a home screen of two apps (the lucky wheel and the tile puzzle)
// and runs at most one app at a time inside its screen. The phone grants nothing itself.

#include <functional>

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"

class Button;
class Control;
class Label;
class PlayerBody;
class TextureRect;

class PhonePanel : public Control {
    QM_CLASS(PhonePanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/phone_panel/phone_panel";
    static constexpr const char* PAUSE_REASON = "phone";
    static constexpr Vector2 DEFAULT_DESIGN_SIZE{151.0f, 247.0f};

    PhonePanel();

    // Opens the phone over the player's current scene.
    static PhonePanel* open(PlayerBody* player);
    // The open phone (null when none is open): the game's back chain closes it before its pause menu.
    static PhonePanel* current();
    void setup(PlayerBody* player);
    void close();
    // The phone's scale for a view size, from the frame's design size.
    static float scale_for(Vector2 view, Vector2 design);

    void _on_lucky_wheel_pressed();
    void _on_2048_pressed();
    Control* get_open_app() const;
    Control* get_home_screen() const { return _home; }
    Label* get_time_label() const { return _time_label; }
    Control* get_body() const { return _body; }

    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;
    // The cancel and back press: the open app first, then the phone.
    void handle_cancel();

private:
    void _open_app(const char* path, const char* name, WeakRef<Control>& slot);
    void _close_app(WeakRef<Control>& slot);
    void _apply_scale();
    void _release();

    Control* _body = nullptr;
    TextureRect* _frame = nullptr;
    TextureRect* _wallpaper = nullptr;
    Control* _home = nullptr;
    Button* _close_button = nullptr;
    Label* _time_label = nullptr;
    WeakRef<Control> _hot_bar;
    WeakRef<Control> _wheel;
    WeakRef<Control> _puzzle;
    bool _released = false;
};
