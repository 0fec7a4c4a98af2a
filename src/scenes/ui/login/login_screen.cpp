/*
 * Leads the player from the login screen to the main menu, either directly or through a store
 * login and an account check. _ready picks the button for the platform. A login press waits, asks
 * the store and ends in _on_login_return; a success then compares the local save with the account,
 * and either enters the menu or asks the mismatch question first. _login_handled blocks further
 * presses while a request is under way, and _pending_login_unionid carries the account id from the
 * question to its answer.
 */
#include "src/scenes/ui/login/login_screen.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/main_menu/kept_confirm_dialog.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

QM_REGISTER_SCENE(LoginScreen::SCENE_PATH, LoginScreen)

LoginScreen::LoginScreen() {
    set_name("LoginScreen");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);

    auto* backdrop = make_child<TextureRect>();
    backdrop->set_name("Backdrop");
    backdrop->set_texture(TextureLoader::load(BACKDROP, {480, 270}));
    backdrop->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    backdrop->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_COVERED);
    backdrop->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    backdrop->set_mouse_filter(MOUSE_FILTER_IGNORE);

    auto* centre = make_child<CenterContainer>();
    centre->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    auto* panel = centre->make_child<PanelContainer>();
    panel->set_name("Panel");
    panel->set_theme_type_variation(GameTheme::PANEL);
    auto* column = UiKit::column(panel, 8);
    auto* title = UiKit::title(column, "Quelmor", "GameTitle");
    title->add_theme_font_size_override("font_size", 20);
    UiKit::label(column, "岛屿求生", GameTheme::DIM_LABEL, "Subtitle")
        ->set_horizontal_alignment(HorizontalAlignment::CENTER);
    login_button = UiKit::menu_button(column, "LoginButton", "TapTap 登录");
    play_button = UiKit::menu_button(column, "PlayButton", "开始游戏");

    version_label = UiKit::label(this, OS::get_version_text(), GameTheme::DIM_LABEL, "VersionLabel");
    version_label->set_anchors_and_offsets_preset(PRESET_BOTTOM_RIGHT, PRESET_MODE_MINSIZE, 4);

    login_button->pressed.connect([this] { _on_login_button_pressed(); }, this);
    play_button->pressed.connect([this] { _on_play_button_pressed(); }, this);
}

// Null when the dialog could not be made or has been freed since.
PanelConfirmDialog* LoginScreen::get_save_mismatch_dialog() const { return _save_mismatch_dialog.get(); }

void LoginScreen::_ready() {
    // 1. Which button leads on. A phone profile without the store's plug-in (the phone layout run on a
    // desktop) could never log in, so it plays on as a desktop does.
    if ((PlatformConfig::is_ios() && !PlatformConfig::tapsdk_enabled()) ||
        (PlatformConfig::is_phone() && !StoreServices::get()->is_plugin_present())) {
        login_button->hide();
        play_button->show();
    } else if (PlatformConfig::is_phone()) {
        // A phone with the plug-in gets the login button alone, so the account check cannot be
        // skipped from here.
        play_button->hide();
    } else {
        login_button->hide();
    }
    // 2. Version.
    version_label->set_text(OS::get_version_text());
    // 3. The mismatch question.
    if (PanelConfirmDialog* dialog = KeptConfirmDialog::create(this, "SaveMismatchDialog", "SaveMismatchLayer")) {
        // The dialog was handed over to a popup layer, so the screen keeps only a weak reference
        // and looks it up again at each use.
        _save_mismatch_dialog = WeakRef<PanelConfirmDialog>(dialog);
        dialog->confirmed.connect([this] { _on_save_mismatch_confirmed(); }, this);
        dialog->cancelled.connect([this] { _on_save_mismatch_cancelled(); }, this);
    }
    // 4. The store's login reply, on phones that use it.
    std::shared_ptr<StoreServices> store = StoreServices::get();
    // The reply is connected before any press can send a request. Where the store is not used,
    // nothing is connected and the play button does not need it.
    if (store->is_plugin_present() && PlatformConfig::uses_store_on_phone()) {
        store->login_reply.connect([this](int code, const std::string& message) { _on_login_return(code, message); },
                                   this);
    }
    print_line("LoginScreen: ready on " + OS::get_name() + (login_button->is_visible() ? " (store login)" : " (play)"));
    if (play_button->is_visible())
        play_button->grab_focus();
    else
        login_button->grab_focus();
}

void LoginScreen::_on_login_button_pressed() {
    // Set from the press until the reply, or until an attempt fails to start. A second press in
    // that time is dropped, so only one request is pending.
    if (_login_handled) return;
    _login_handled = true;
    SceneTree* tree = get_tree();
    if (tree == nullptr) {
        _login_handled = false;
        return;
    }
    // The timer belongs to the tree and can fire after the screen has gone, so the callback checks
    // that the screen still exists and is still in the tree.
    WeakRef<LoginScreen> weak(this);
    tree->create_timer(LOGIN_DELAY_SEC)->timeout.connect([weak] {
        if (LoginScreen* screen = weak.get(); screen != nullptr && screen->is_inside_tree())
            screen->_login_after_delay();
    });
}

void LoginScreen::_login_after_delay() {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    // Without the plug-in no reply would come, so the button is released here.
    if (!store->is_plugin_present()) {
        _login_handled = false;
        return;
    }
    if (!store->login()) _login_handled = false; // nothing took the request, so no reply will come
}

void LoginScreen::_on_login_return(int code, const std::string& /*message*/) {
    // Released for success and failure alike, so the player can try again after an error or after
    // declining the mismatch question.
    _login_handled = false;
    if (code != StoreReplyCode::LOGIN_SUCCESS) {
        GameNotificationHub::toast(MSG_LOGIN_FAILED, GameNotificationHub::WARNING);
        return;
    }
    _handle_login_success();
}

void LoginScreen::_handle_login_success() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) {
        push_warning("LoginScreen: no player manager; the account cannot be checked");
        return;
    }
    // Loaded before the comparison, since the check below concerns the save on this device.
    manager->ensure_persisted_profile_loaded();
    const std::string unionid = manager->get_current_tap_unionid();
    if (!manager->local_save_matches_tap_unionid(unionid)) {
        // The login stops here. The menu is entered later, from the confirm handler, or not at all
        // if the player cancels.
        _show_save_mismatch_dialog(unionid);
        return;
    }
    // Reached only after the match check has passed, so a save that belongs to another account is
    // not bound to this one.
    manager->bind_save_unionid_if_empty(unionid);
    MenuStoreLinks::sync_achievements_to_store();
    _enter_main_menu();
}

void LoginScreen::_show_save_mismatch_dialog(const std::string& unionid) {
    // Remembered because the answer arrives in a later call, which is not given the id.
    _pending_login_unionid = unionid;
    PanelConfirmDialog* dialog = _save_mismatch_dialog.get();
    if (dialog == nullptr) {
        GameNotificationHub::toast(MSG_MISMATCH_NO_DIALOG, GameNotificationHub::WARNING);
        return;
    }
    // Uses the default answer mode, so a back press counts as cancelling and leaves the local save
    // alone.
    KeptConfirmDialog::show(dialog, MISMATCH_TITLE, MISMATCH_MESSAGE, MISMATCH_CONFIRM);
}

void LoginScreen::_on_save_mismatch_confirmed() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // Copied, because the member is cleared before the function ends. If it is empty, the account
    // logged in at this moment is used instead.
    std::string unionid = _pending_login_unionid;
    if (unionid.empty()) unionid = manager->get_current_tap_unionid();
    // The menu is entered only once the old save has been cleared. On failure the player stays
    // here with a warning and must log in again to repeat the question.
    if (!manager->clear_local_save_for_account_switch(unionid)) {
        GameNotificationHub::toast(MSG_CLEAR_FAILED, GameNotificationHub::WARNING);
        _pending_login_unionid.clear();
        return;
    }
    _pending_login_unionid.clear();
    _enter_main_menu();
}

void LoginScreen::_on_save_mismatch_cancelled() {
    // Cancelling changes no save data and leaves the player on this screen; a new login starts
    // with a fresh id.
    _pending_login_unionid.clear();
    GameNotificationHub::toast(MSG_MISMATCH_CANCELLED, GameNotificationHub::WARNING);
}

// This path makes no store call and no account check.
void LoginScreen::_on_play_button_pressed() { _enter_main_menu(); }

void LoginScreen::_enter_main_menu() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) {
        push_warning("LoginScreen: no player manager; the main menu cannot be entered");
        return;
    }
    manager->change_scene_to_file(MAIN_MENU_SCENE);
}
