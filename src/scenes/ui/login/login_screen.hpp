#pragma once
// LoginScreen: the first screen after the boot screen. It leads to the main menu; on a phone that uses
// the store's services it first logs the player into the store account and makes sure the local save
// belongs to that account (binding an unbound save, or offering to clear a save bound to another account).
//
// Desktop, and iOS while the store is switched off: PlayButton enters the menu at once with no store call.
// Phones with the store: LoginButton waits 1.0 s, asks the store to log in and checks the account on the
// reply. Entering the menu goes through PlayerManager::change_scene_to_file (a complete save first).

#include <memory>
#include <string>

#include "engine/ui/control.hpp"

class Button;
class Label;
class PanelConfirmDialog;

class LoginScreen : public Control {
    QM_CLASS(LoginScreen, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/login/login";
    static constexpr const char* MAIN_MENU_SCENE = "res://scenes/ui/main_menu/main_menu";
    static constexpr const char* BACKDROP = "res://assets/UI/menu/login_backdrop";
    static constexpr double LOGIN_DELAY_SEC = 1.0;

    // Player-facing texts (translation keys).
    static constexpr const char* MSG_LOGIN_FAILED = "登录失败，请重试";
    static constexpr const char* MSG_MISMATCH_NO_DIALOG = "存档与当前 TapTap 账号不匹配";
    static constexpr const char* MSG_MISMATCH_CANCELLED = "存档与用户不匹配！";
    static constexpr const char* MSG_CLEAR_FAILED = "清除本地存档失败，请重试";
    static constexpr const char* MISMATCH_TITLE = "存档不匹配";
    static constexpr const char* MISMATCH_MESSAGE =
        "本地存档与当前 TapTap 账号不匹配。\n继续登录将清除本地存档，是否继续？";
    static constexpr const char* MISMATCH_CONFIRM = "继续登录";

    LoginScreen();

    Button* login_button = nullptr;
    Button* play_button = nullptr;
    Label* version_label = nullptr;

    bool is_login_handled() const { return _login_handled; }
    PanelConfirmDialog* get_save_mismatch_dialog() const;
    const std::string& get_pending_login_unionid() const { return _pending_login_unionid; }

    void _ready() override;

    // Handlers (public for the tests that drive them as the buttons and the store would).
    void _on_login_button_pressed();
    void _on_login_return(int code, const std::string& message);
    void _on_play_button_pressed();
    void _on_save_mismatch_confirmed();
    void _on_save_mismatch_cancelled();

private:
    void _login_after_delay();
    void _handle_login_success();
    void _show_save_mismatch_dialog(const std::string& unionid);
    void _enter_main_menu();

    bool _login_handled = false;
    WeakRef<PanelConfirmDialog> _save_mismatch_dialog;
    std::string _pending_login_unionid;
};
