#pragma once
// Key codes, mouse buttons and modifier masks. Key values are the SDL key codes, so the window backend
// passes them through unchanged; game code only ever names them through this enum.

#include <SDL_keycode.h>

#include <cstdint>
#include <string>

enum class Key : int32_t {
    NONE = 0,
    ESCAPE = SDLK_ESCAPE,
    TAB = SDLK_TAB,
    BACKSPACE = SDLK_BACKSPACE,
    ENTER = SDLK_RETURN,
    KP_ENTER = SDLK_KP_ENTER,
    SPACE = SDLK_SPACE,
    DELETE = SDLK_DELETE,
    INSERT = SDLK_INSERT,
    HOME = SDLK_HOME,
    END = SDLK_END,
    PAGEUP = SDLK_PAGEUP,
    PAGEDOWN = SDLK_PAGEDOWN,
    LEFT = SDLK_LEFT,
    RIGHT = SDLK_RIGHT,
    UP = SDLK_UP,
    DOWN = SDLK_DOWN,
    SHIFT = SDLK_LSHIFT,
    SHIFT_RIGHT = SDLK_RSHIFT,
    CTRL = SDLK_LCTRL,
    CTRL_RIGHT = SDLK_RCTRL,
    ALT = SDLK_LALT,
    ALT_RIGHT = SDLK_RALT,
    META = SDLK_LGUI,
    META_RIGHT = SDLK_RGUI,
    COMMA = SDLK_COMMA,
    PERIOD = SDLK_PERIOD,
    MINUS = SDLK_MINUS,
    EQUAL = SDLK_EQUALS,
    SLASH = SDLK_SLASH,
    BRACKETLEFT = SDLK_LEFTBRACKET,
    BRACKETRIGHT = SDLK_RIGHTBRACKET,
    SEMICOLON = SDLK_SEMICOLON,
    APOSTROPHE = SDLK_QUOTE,
    BACKQUOTE = SDLK_BACKQUOTE,
    BACK = SDLK_AC_BACK, // the phone's back key
    KEY_0 = SDLK_0,
    KEY_1 = SDLK_1,
    KEY_2 = SDLK_2,
    KEY_3 = SDLK_3,
    KEY_4 = SDLK_4,
    KEY_5 = SDLK_5,
    KEY_6 = SDLK_6,
    KEY_7 = SDLK_7,
    KEY_8 = SDLK_8,
    KEY_9 = SDLK_9,
    A = SDLK_a,
    B = SDLK_b,
    C = SDLK_c,
    D = SDLK_d,
    E = SDLK_e,
    F = SDLK_f,
    G = SDLK_g,
    H = SDLK_h,
    I = SDLK_i,
    J = SDLK_j,
    K = SDLK_k,
    L = SDLK_l,
    M = SDLK_m,
    N = SDLK_n,
    O = SDLK_o,
    P = SDLK_p,
    Q = SDLK_q,
    R = SDLK_r,
    S = SDLK_s,
    T = SDLK_t,
    U = SDLK_u,
    V = SDLK_v,
    W = SDLK_w,
    X = SDLK_x,
    Y = SDLK_y,
    Z = SDLK_z,
    F1 = SDLK_F1,
    F2 = SDLK_F2,
    F3 = SDLK_F3,
    F4 = SDLK_F4,
    F5 = SDLK_F5,
    F6 = SDLK_F6,
    F7 = SDLK_F7,
    F8 = SDLK_F8,
    F9 = SDLK_F9,
    F10 = SDLK_F10,
    F11 = SDLK_F11,
    F12 = SDLK_F12,
};

// The readable name of a key ("Escape", "A", "F1"); "Unknown" for codes without one.
std::string key_get_name(Key key);

enum class MouseButton : int {
    NONE = 0,
    LEFT = 1,
    RIGHT = 2,
    MIDDLE = 3,
    WHEEL_UP = 4,
    WHEEL_DOWN = 5,
    WHEEL_LEFT = 6,
    WHEEL_RIGHT = 7,
};

inline bool mouse_button_is_wheel(MouseButton b) {
    return b == MouseButton::WHEEL_UP || b == MouseButton::WHEEL_DOWN || b == MouseButton::WHEEL_LEFT ||
           b == MouseButton::WHEEL_RIGHT;
}

// Bits of a held-button mask: bit (button - 1).
enum MouseButtonMask : int {
    MOUSE_BUTTON_MASK_LEFT = 1 << 0,
    MOUSE_BUTTON_MASK_RIGHT = 1 << 1,
    MOUSE_BUTTON_MASK_MIDDLE = 1 << 2,
};

inline int mouse_button_to_mask(MouseButton b) { return b == MouseButton::NONE ? 0 : 1 << (int(b) - 1); }
