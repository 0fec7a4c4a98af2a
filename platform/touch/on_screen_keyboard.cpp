#include "platform/touch/on_screen_keyboard.hpp"

#include <SDL.h>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"

namespace {
std::shared_ptr<OnScreenKeyboard>& installed() {
    static std::shared_ptr<OnScreenKeyboard> keyboard;
    return keyboard;
}
} // namespace

std::shared_ptr<OnScreenKeyboard> OnScreenKeyboard::get() {
    if (installed()) return installed();
    static auto absent = std::make_shared<OnScreenKeyboardAbsent>();
    static auto system = std::make_shared<SystemOnScreenKeyboard>();
    if (OS::is_phone()) return system;
    return absent;
}

void OnScreenKeyboard::set(std::shared_ptr<OnScreenKeyboard> keyboard) { installed() = std::move(keyboard); }

bool SystemOnScreenKeyboard::is_present() const {
    // Without a video driver there is no display, and so no keyboard on it.
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasScreenKeyboardSupport() == SDL_TRUE;
}

int SystemOnScreenKeyboard::get_height() const {
    if (!is_present()) return 0;
    int h = Input::get_singleton().get_virtual_keyboard_height();
    return h > 0 ? h : 0;
}

void SystemOnScreenKeyboard::hide() {
    // Ending text input is what puts the system keyboard away.
    Input::get_singleton().stop_text_input();
    Input::get_singleton().set_virtual_keyboard_height(0);
}
