#pragma once
// The phone's on-screen keyboard as the game sees it: whether the display has one, how tall it is now
// (screen pixels, 0 while it is hidden), and a way to hide it. A text panel uses these to keep its text
// field above the keyboard and to put the keyboard away.
//
// Desktop builds answer OnScreenKeyboardAbsent (no keyboard, height 0, hiding does nothing). Phones use
// SystemOnScreenKeyboard: presence from SDL, the height the window backend reports to Input, hiding by
// ending text input. Tests install a FakeOnScreenKeyboard.

#include <memory>

class OnScreenKeyboard {
public:
    virtual ~OnScreenKeyboard() = default;
    virtual bool is_present() const = 0;
    virtual int get_height() const = 0;
    virtual void hide() = 0;

    // The keyboard the game uses: the installed one, else the system's on a phone, else the absent one.
    static std::shared_ptr<OnScreenKeyboard> get();
    static void set(std::shared_ptr<OnScreenKeyboard> keyboard); // nullptr puts the default back
};

class OnScreenKeyboardAbsent : public OnScreenKeyboard {
public:
    bool is_present() const override { return false; }
    int get_height() const override { return 0; }
    void hide() override {}
};

class SystemOnScreenKeyboard : public OnScreenKeyboard {
public:
    bool is_present() const override;
    int get_height() const override;
    void hide() override;
};

// Scripted by tests: presence and height are set, hiding is counted and drops the height to 0.
class FakeOnScreenKeyboard : public OnScreenKeyboard {
public:
    bool is_present() const override { return _present; }
    int get_height() const override { return _present ? _height : 0; }
    void hide() override {
        ++_hide_count;
        _height = 0;
    }

    void set_present(bool present) { _present = present; }
    void set_height(int px) { _height = px < 0 ? 0 : px; }
    int get_hide_count() const { return _hide_count; }

private:
    bool _present = true;
    int _height = 0;
    int _hide_count = 0;
};
