#pragma once
// GiftRedeemPanel: the main menu's modal panel for gift codes (CDKs). The player types or pastes a code
// and presses redeem; the panel submits it to the store, waits at most 20 s for the reply, grants the
// prizes through TapGiftRewardService, persists the menu inventories and lists what was and was not
// granted. The main menu hears `rewards_granted` (a toast and a save) and `closed`.
//
// Every submission awaits its one reply, also after the 20 s or after the panel closed: the code was
// spent at the store, so a late success is still granted (quietly, its summary through
// `rewards_granted`), while the timed-out panel shows "CDK不正确". A reply nobody asked for grants nothing.
//
// One hidden test code (configuration: res://resources/tap_gift/gift_config.json), allowed for one store
// account or on a desktop debug build, asks the menu to open its test-items container instead.

#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"

class Button;
class CopyableDebugDialog;
class InventoryData;
class InventoryDataEquip;
class Label;
class LineEdit;
class PanelContainer;
class ScrollContainer;
class Timer;
class VBoxContainer;

class GiftRedeemPanel : public Control {
    QM_CLASS(GiftRedeemPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/gift_redeem_panel/gift_redeem_panel";
    static constexpr const char* CONFIG_PATH = "res://resources/tap_gift/gift_config.json";
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static constexpr Vector2 PANEL_PREFERRED_SIZE{280.0f, 228.0f};
    static constexpr double REDEEM_TIMEOUT_SEC = 20.0;
    static constexpr int CODE_MAX_LENGTH = 32;
    // Space kept between the code box and the phone's on-screen keyboard.
    static constexpr float KEYBOARD_CLEARANCE = 8.0f;

    static constexpr const char* MSG_WAITING = "正在兑换，请稍候…";
    static constexpr const char* MSG_EMPTY_CODE = "请输入CDK";
    static constexpr const char* MSG_CLIPBOARD_EMPTY = "剪贴板为空";
    static constexpr const char* MSG_NOT_PERMITTED = "无权使用此CDK";
    static constexpr const char* MSG_LOGIN_FIRST = "请先登录 TapTap 账号";
    static constexpr const char* MSG_NO_PRIZES = "兑换成功，但未收到奖励内容\n请在 Tap 后台检查奖品配置";
    static constexpr const char* MSG_PERSIST_FAILED = "奖励已发放，但存档失败\n请检查设备存储空间";

    GiftRedeemPanel();

    void set_inventories(std::shared_ptr<InventoryData> backpack, std::shared_ptr<InventoryData> warehouse,
                         std::shared_ptr<InventoryDataEquip> equip = nullptr);
    void open();
    void close();

    Signal<> closed;
    Signal<const std::string&> rewards_granted;
    Signal<> test_container_open_requested;

    LineEdit* code_input = nullptr;
    Button* paste_button = nullptr;
    Label* status_label = nullptr;
    ScrollContainer* reward_scroll = nullptr;
    VBoxContainer* reward_list = nullptr;
    Button* redeem_button = nullptr;
    Button* close_button = nullptr;
    PanelContainer* frame = nullptr;
    CopyableDebugDialog* debug_dialog = nullptr;

    bool is_awaiting_submit() const { return _awaiting_submit; }
    int get_outstanding_replies() const { return _outstanding_replies; }
    static std::string test_items_gift_code();
    static std::string test_items_allowed_unionid();

    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    // The frame's vertical shift that keeps the code box above the on-screen keyboard (negative: up).
    float get_panel_keyboard_offset() const { return _panel_keyboard_offset; }
    // Phones: moves the frame so the code box stays KEYBOARD_CLEARANCE above the keyboard (0 without one).
    void _update_keyboard_offset();

    void _on_redeem_pressed();
    void _on_paste_pressed();
    void _on_gift_return(int code, const std::string& message);
    void _on_redeem_timeout();

private:
    void _bind_gift_reply();
    void _try_redeem_test_items();
    void _handle_gift_success(const std::string& message, bool shown);
    void _set_status(const std::string& text, bool error);
    void _show_reward_list(const TapGiftRewardService::GrantResult& result);
    void _apply_panel_layout();
    void _stop_waiting();

    std::shared_ptr<InventoryData> _player_inventory;
    std::shared_ptr<InventoryData> _warehouse_inventory;
    std::shared_ptr<InventoryDataEquip> _equip_inventory;
    bool _awaiting_submit = false;
    int _outstanding_replies = 0;
    bool _gift_bound = false;
    Timer* _redeem_timeout_timer = nullptr;
    float _panel_keyboard_offset = 0.0f;
};
