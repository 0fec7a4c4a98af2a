/*
 * Takes a code from typing or the clipboard, sends it to the store and turns the reply into
 * inventory items. A press on redeem either takes the test-code branch, which needs neither store
 * nor login, or submits and starts the timeout. The reply comes back through the signal connected
 * in _bind_gift_reply and runs on through _on_gift_return to _handle_gift_success.
 * `_awaiting_submit` says whether the player is still being kept waiting, while
 * `_outstanding_replies` counts submissions not yet answered. The inventories must be handed over
 * with set_inventories before a reply arrives, since granting and saving use them.
 */
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/copyable_debug_dialog/copyable_debug_dialog.hpp"

QM_REGISTER_SCENE(GiftRedeemPanel::SCENE_PATH, GiftRedeemPanel)

namespace {
const Color STATUS_EMPTY(1, 1, 1, 0.65f);
const Color STATUS_ERROR(1, 0.55f, 0.45f, 1);
const Color STATUS_OK(0.75f, 1, 0.7f, 1);
const Color SECTION_TITLE(1, 0.88f, 0.45f, 1);

// The reference points at one static object whose contents a later call may replace, so callers
// copy what they need, as config_text does.
const Json& gift_config() {
    // Kept once read; while the file cannot be read the panel shows no configured texts and reads it
    // again the next time it asks.
    static Json config;
    static bool read = false;
    // The static initialiser registers this hook once, on the first call. The hook only lowers
    // `read`; the old contents stay until the next call reads the file again.
    static const bool forgets = PackagedCache::on_clear([] { read = false; });
    (void)forgets;
    if (!read) {
        std::string text;
        Json data;
        // A file that parses to something other than an object counts as unreadable, because
        // config_text looks its values up by key.
        if (FileAccess::read_text(GiftRedeemPanel::CONFIG_PATH, text) && JsonUtil::parse(text, data) &&
            data.is_object()) {
            config = std::move(data);
            read = true;
        } else {
            config = Json::object();
        }
    }
    return config;
}

// A missing key and a value that is not a string both give an empty text, so callers need only one
// test for "not configured".
std::string config_text(const char* key) {
    const Json& c = gift_config();
    return c.contains(key) && c[key].is_string() ? c[key].get<std::string>() : "";
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    size_t a = s.find_first_not_of(ws);
    // Without this return a text of nothing but white space would pass npos to substr as the
    // start, which throws.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The first `n` characters of a UTF-8 text.
std::string utf8_prefix(const std::string& s, int n) {
    // `i` walks over bytes and `count` over characters. For "兑换A" and n = 2 it steps 3 + 3 bytes
    // and returns the first 6, so a character is not split.
    size_t i = 0;
    int count = 0;
    while (i < s.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length of the sequence: 110 means 2 bytes, 1110 means
        // 3, 11110 means 4. A stray continuation byte counts as one character of one byte, so the
        // loop still advances on malformed text.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        i += len;
        ++count;
    }
    // A sequence cut off at the end of the text can push `i` past the size, hence the min.
    return s.substr(0, std::min(i, s.size()));
}

// Store texts shown to the player are cut to 200 characters.
std::string clip(const std::string& s) { return utf8_prefix(s, 200); }

// The store's part for this system is ready: the exact opposite of the offline test.
bool store_ready() { return !TapGiftRewardService::is_offline_gift_context(); }
} // namespace

std::string GiftRedeemPanel::test_items_gift_code() { return config_text("test_items_gift_code"); }
std::string GiftRedeemPanel::test_items_allowed_unionid() { return config_text("test_items_allowed_unionid"); }

GiftRedeemPanel::GiftRedeemPanel() {
    set_name("GiftRedeemPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The modal's panel becomes `frame`, and _apply_panel_layout later moves the parent of this
    // panel to shift the whole dialog.
    UiKit::Modal modal = UiKit::modal(this);
    frame = modal.panel;
    auto* column = UiKit::column(frame, 5);
    UiKit::title(column, "礼包兑换");
    UiKit::label(column, "输入CDK兑换奖励", GameTheme::DIM_LABEL, "HintLabel");
    auto* row = column->make_child<HBoxContainer>();
    row->set_separation(4);
    code_input = row->make_child<LineEdit>();
    code_input->set_name("CodeInput");
    code_input->set_max_length(CODE_MAX_LENGTH);
    code_input->set_placeholder(LocaleManager::tr("请输入CDK"));
    code_input->set_h_size_flags(SIZE_EXPAND_FILL);
    code_input->set_custom_minimum_size({0, UiKit::BUTTON_HEIGHT});
    paste_button = UiKit::button(row, "PasteButton", "粘贴", GameTheme::SMALL_BUTTON);
    status_label = UiKit::label(column, "", "", "StatusLabel");
    status_label->set_autowrap_mode(TextWrap::WORD_SMART);
    status_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    reward_scroll = column->make_child<ScrollContainer>();
    reward_scroll->set_name("RewardScroll");
    reward_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    reward_list = reward_scroll->make_child<VBoxContainer>();
    reward_list->set_name("RewardList");
    reward_list->set_h_size_flags(SIZE_EXPAND_FILL);
    reward_scroll->hide();
    auto* buttons = UiKit::button_row(column);
    redeem_button = UiKit::button(buttons, "RedeemButton", "兑换");
    close_button = UiKit::button(buttons, "CloseButton", "关闭");
    debug_dialog = make_child<CopyableDebugDialog>();
    debug_dialog->set_name("GiftReturnDebugDialog");

    redeem_button->pressed.connect([this] { _on_redeem_pressed(); }, this);
    // Submitting from the text box bypasses the button, so disabling the button alone does not
    // stop a second request; _on_redeem_pressed checks `_awaiting_submit` for that.
    code_input->text_submitted.connect([this](const std::string&) { _on_redeem_pressed(); }, this);
    close_button->pressed.connect([this] { close(); }, this);
    paste_button->pressed.connect([this] { _on_paste_pressed(); }, this);
    resized.connect([this] { _apply_panel_layout(); }, this);
    // The keyboard rises once the focus is in: look again at the end of that frame; once the focus has
    // left and the keyboard is gone, the frame goes back.
    code_input->focus_entered.connect(
        [this] {
            // The panel may be gone by the time the deferred call runs, so it holds a weak
            // reference and tests it first.
            WeakRef<GiftRedeemPanel> weak(this);
            ::call_deferred([weak] {
                if (GiftRedeemPanel* p = weak.get()) p->_update_keyboard_offset();
            });
        },
        this);
    code_input->focus_exited.connect(
        [this] {
            WeakRef<GiftRedeemPanel> weak(this);
            ::call_deferred([weak] {
                GiftRedeemPanel* p = weak.get();
                // If the keyboard is still up, the offset stays for now; on a phone _process keeps
                // measuring while the panel is open and brings it back to 0 when the height drops.
                if (p == nullptr || Input::get_singleton().get_virtual_keyboard_height() > 0) return;
                p->_panel_keyboard_offset = 0.0f;
                p->_apply_panel_layout();
            });
        },
        this);

    _redeem_timeout_timer = make_child<Timer>();
    _redeem_timeout_timer->set_name("RedeemTimeout");
    _redeem_timeout_timer->set_one_shot(true);
    _redeem_timeout_timer->set_wait_time(REDEEM_TIMEOUT_SEC);
    _redeem_timeout_timer->timeout.connect([this] { _on_redeem_timeout(); }, this);
}

void GiftRedeemPanel::_ready() {
    // The panel and its timeout go on working while the game is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    // A hidden panel must not take the pointer from the menu beneath; open() switches to STOP and
    // close() switches back.
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    if (SceneTree* tree = get_tree()) {
        WeakRef<GiftRedeemPanel> weak(this);
        tree->call_deferred([weak] {
            if (GiftRedeemPanel* p = weak.get()) p->_bind_gift_reply();
        });
    }
}

// Takes shared ownership of the three inventories. Without `equip`, which defaults to null,
// _handle_gift_success can still grant prizes but reports the save as failed and does not emit
// `rewards_granted`.
void GiftRedeemPanel::set_inventories(std::shared_ptr<InventoryData> backpack, std::shared_ptr<InventoryData> warehouse,
                                      std::shared_ptr<InventoryDataEquip> equip) {
    _player_inventory = std::move(backpack);
    _warehouse_inventory = std::move(warehouse);
    _equip_inventory = std::move(equip);
}

// Called once after _ready and again on each open(), so a plugin that was absent at first is
// picked up later. The flag keeps it to one connection: with two, a single reply would be handled
// twice and lower the counter twice.
void GiftRedeemPanel::_bind_gift_reply() {
    if (_gift_bound) return;
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store->is_plugin_present()) return;
    store->gift_reply.connect([this](int code, const std::string& message) { _on_gift_return(code, message); }, this);
    _gift_bound = true;
}

// Resets what the player sees but leaves `_outstanding_replies` alone, as replies to submissions
// from an earlier opening may still be due.
void GiftRedeemPanel::open() {
    _bind_gift_reply();
    ItemNameCatalog::ensure_loaded();
    _apply_panel_layout();
    _set_status("", false);
    _awaiting_submit = false;
    redeem_button->set_disabled(false);
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    // On a phone it watches the on-screen keyboard every frame while open.
    set_process(OS::is_phone());
    code_input->set_text("");
    code_input->release_focus();
    reward_scroll->hide();
}

// Ends only the visible wait. `_outstanding_replies` is left as it is, which is what lets a reply
// after a timeout or a close still pass the check in _on_gift_return.
void GiftRedeemPanel::_stop_waiting() {
    _awaiting_submit = false;
    redeem_button->set_disabled(false);
    _redeem_timeout_timer->stop();
}

void GiftRedeemPanel::close() {
    // A second call does nothing, so `closed` is emitted once per opening.
    if (!is_visible()) return;
    _stop_waiting();
    set_process(false);
    // The shift is cleared and laid out here because _process stops with the panel and would no
    // longer undo it.
    _panel_keyboard_offset = 0.0f;
    _apply_panel_layout();
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

void GiftRedeemPanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        event.set_handled(true);
        close();
    }
}

void GiftRedeemPanel::_on_paste_pressed() {
    // Copied codes often carry a trailing line break or spaces; a clipboard holding only those is
    // reported as empty.
    const std::string text = trim(OS::get_clipboard());
    if (text.empty()) {
        _set_status(LocaleManager::tr(MSG_CLIPBOARD_EMPTY), true);
        return;
    }
    // The limit counts characters, not bytes: 32 Chinese characters take 96 bytes and still fit. A
    // box without a positive limit falls back to CODE_MAX_LENGTH.
    code_input->set_text(
        utf8_prefix(text, code_input->get_max_length() > 0 ? code_input->get_max_length() : CODE_MAX_LENGTH));
    code_input->set_caret_column(int(code_input->get_text().size()));
    code_input->grab_focus();
    _set_status("", false);
}

void GiftRedeemPanel::_on_redeem_pressed() {
    print_line("[GiftRedeemPanel] redeem pressed");
    code_input->release_focus();
    if (_awaiting_submit) {
        _set_status(LocaleManager::tr(MSG_WAITING), false);
        return;
    }
    const std::string code = trim(code_input->get_text());
    if (code.empty()) {
        _set_status(LocaleManager::tr(MSG_EMPTY_CODE), true);
        return;
    }
    const std::string test_code = test_items_gift_code();
    // Compared before the store and login checks, so the test code works offline. An unset test
    // code switches this branch off.
    if (!test_code.empty() && code == test_code) {
        _try_redeem_test_items();
        return;
    }
    if (!store_ready()) {
        _set_status(TapGiftRewardService::INVALID_GIFT_CODE_MESSAGE, true);
        return;
    }
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store->is_logged_in()) {
        _set_status(LocaleManager::tr(MSG_LOGIN_FIRST), true);
        return;
    }
    // The waiting state, the status and the timer are set before the request goes out; a refusal
    // takes the first and last back through _stop_waiting.
    _awaiting_submit = true;
    redeem_button->set_disabled(true);
    _set_status(LocaleManager::tr(MSG_WAITING), false);
    _redeem_timeout_timer->start(REDEEM_TIMEOUT_SEC);
    if (store->submit_gift_code(code)) {
        // Only an accepted request adds to the count, since each one counted must be matched by a
        // reply in _on_gift_return.
        ++_outstanding_replies;
    } else {
        // Nothing took the request: no reply will come.
        _stop_waiting();
        _set_status(TapGiftRewardService::INVALID_GIFT_CODE_MESSAGE, true);
    }
}

void GiftRedeemPanel::_try_redeem_test_items() {
    bool permitted = false;
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        // The saved account id is read from the profile, so the profile has to be loaded before
        // the comparison.
        manager->ensure_persisted_profile_loaded();
        const std::string allowed = test_items_allowed_unionid();
        // An unset allowed id permits no account; otherwise a profile without an id would match
        // it.
        permitted = !allowed.empty() && manager->get_save_unionid() == allowed;
    }
    if (!PlatformConfig::is_phone() && OS::is_debug_build()) permitted = true;
    if (!permitted) {
        _set_status(LocaleManager::tr(MSG_NOT_PERMITTED), true);
        return;
    }
    // Listeners hear this request before `closed`, which close() emits afterwards.
    test_container_open_requested.emit();
    code_input->set_text("");
    close();
}

// Handles one store reply. Example: a code times out, leaving `_awaiting_submit` false and the
// count at 1; the late reply lowers it to 0, `shown` is false, and a success still grants its
// prizes without touching the panel.
void GiftRedeemPanel::_on_gift_return(int code, const std::string& message) {
    const int64_t business_error = TapGiftRewardService::get_business_error_code(message);
    print_line("[GiftRedeemPanel] on_gift_return sdk_code=" + std::to_string(code) +
               " business_error=" + std::to_string(business_error) + " msg=" + clip(message));
    if (_outstanding_replies <= 0) return; // nothing was submitted
    --_outstanding_replies;
    // Must be worked out before _stop_waiting, which clears `_awaiting_submit`.
    const bool shown = _awaiting_submit && is_visible();
    if (shown) _stop_waiting();
    if (code != StoreReplyCode::GIFT_CODE_SUBMITTED) {
        if (shown) _set_status(TapGiftRewardService::INVALID_GIFT_CODE_MESSAGE, true);
        return;
    }
    // The submission code alone does not mean success: the message can still carry an error of its
    // own, and then nothing is granted.
    if (business_error != 0) {
        if (shown)
            _set_status(
                clip(TapGiftRewardService::get_error_message(message, TapGiftRewardService::INVALID_GIFT_CODE_MESSAGE)),
                true);
        return;
    }
    _handle_gift_success(message, shown);
}

void GiftRedeemPanel::_on_redeem_timeout() {
    if (!_awaiting_submit) return;
    // The reply may still come: the code is spent at the store, so it is granted then (quietly).
    _stop_waiting();
    _set_status(TapGiftRewardService::INVALID_GIFT_CODE_MESSAGE, true);
}

// Grants, notifies, saves and then announces, in that order. `shown` decides only what the panel
// displays; granting and saving are the same for a late reply.
void GiftRedeemPanel::_handle_gift_success(const std::string& message, bool shown) {
    const Json prizes = TapGiftRewardService::parse_prize_entries(message);
    if (prizes.empty()) {
        if (shown) _set_status(LocaleManager::tr(MSG_NO_PRIZES), true);
        return;
    }
    const TapGiftRewardService::GrantResult result =
        TapGiftRewardService::grant_prizes(prizes, _player_inventory, _warehouse_inventory);
    // With nothing granted there is no change to announce or save, so only the summary of what
    // failed is shown.
    if (result.granted.empty()) {
        if (shown) _set_status(clip(TapGiftRewardService::build_summary(result)), true);
        return;
    }
    if (_player_inventory) _player_inventory->inventory_updated.emit(_player_inventory.get());
    if (_warehouse_inventory) _warehouse_inventory->inventory_updated.emit(_warehouse_inventory.get());
    PlayerManager* manager = autoload<PlayerManager>();
    // `rewards_granted` waits for a successful save. When saving fails the items are already in
    // the inventories in memory, which is why the message speaks of granted rewards and a failed
    // save.
    const bool persisted = _equip_inventory && manager &&
                           manager->persist_menu_inventories(_equip_inventory, _player_inventory, _warehouse_inventory);
    if (!persisted) {
        if (shown) _set_status(LocaleManager::tr(MSG_PERSIST_FAILED), true);
        return;
    }
    if (shown) {
        _show_reward_list(result);
        code_input->set_text("");
    }
    rewards_granted.emit(TapGiftRewardService::build_summary(result));
}

// Status line and reward list exclude each other: this drops the rows and shows the line,
// _show_reward_list does the reverse. An empty text takes the neutral colour whatever `error`
// says.
void GiftRedeemPanel::_set_status(const std::string& text, bool error) {
    for (Node* child : reward_list->get_children()) child->queue_free();
    reward_scroll->hide();
    status_label->show();
    status_label->set_text(LocaleManager::tr(text));
    status_label->add_theme_color_override("font_color", text.empty() ? STATUS_EMPTY
                                                         : error      ? STATUS_ERROR
                                                                      : STATUS_OK);
}

void GiftRedeemPanel::_show_reward_list(const TapGiftRewardService::GrantResult& result) {
    for (Node* child : reward_list->get_children()) child->queue_free();
    status_label->hide();
    reward_scroll->show();
    reward_scroll->set_custom_minimum_size({0, 72});
    // Each row is dressed before it joins the list, so the list takes each row once instead of laying
    // itself out again for every font, colour and wrap setting of every row.
    auto add_row = [this](const std::string& text, int font_size, Color colour, bool body) {
        auto row = std::make_unique<Label>(text);
        row->add_theme_font_size_override("font_size", font_size);
        row->add_theme_color_override("font_color", colour);
        if (body) {
            row->set_autowrap_mode(TextWrap::WORD_SMART);
            row->set_horizontal_alignment(HorizontalAlignment::LEFT);
        }
        // The list takes ownership of the row here, so `row` must not be used afterwards.
        reward_list->add_child(std::move(row));
    };
    // An empty group leaves no heading behind. Two granted prizes and no failed ones give three
    // rows: the heading and two bullets.
    auto section = [&add_row](const char* title, const std::vector<std::string>& rows, Color colour) {
        if (rows.empty()) return;
        add_row(LocaleManager::tr(title), 10, SECTION_TITLE, false);
        for (const std::string& row : rows) add_row("• " + clip(row), 9, colour, true);
    };
    section("获得", result.granted, STATUS_OK);
    section("未发放", result.failed, STATUS_ERROR);
}

// Fits the frame to the screen. On 300 x 240 the margins leave 252 x 192, so that is used; on 640
// x 360 the preferred 280 x 228 fits. Before the panel has a size there is nothing to fit and it
// returns.
void GiftRedeemPanel::_apply_panel_layout() {
    const Vector2 screen = get_size();
    if (screen.x <= 0 || screen.y <= 0 || frame == nullptr) return;
    const Vector2 size{std::min(PANEL_PREFERRED_SIZE.x, screen.x - 2 * PANEL_EDGE_MARGIN),
                       std::min(PANEL_PREFERRED_SIZE.y, screen.y - 2 * PANEL_EDGE_MARGIN)};
    frame->set_custom_minimum_size(size);
    // Centred, then shifted by the keyboard offset: the centring box moves as a whole.
    if (auto* centre = dynamic_cast<Control*>(frame->get_parent())) {
        // Equal top and bottom offsets move the box without changing its height.
        centre->set_offset(SIDE_TOP, _panel_keyboard_offset);
        centre->set_offset(SIDE_BOTTOM, _panel_keyboard_offset);
    }
}

void GiftRedeemPanel::_process(double /*delta*/) {
    if (is_visible()) _update_keyboard_offset();
}

// Example with scale 3 and a 600 pixel keyboard: 200 units are covered, so on a 360 unit screen
// the limit is 360 - 200 - 8 = 152. A box ending at 180 needs a shift of -28.
void GiftRedeemPanel::_update_keyboard_offset() {
    if (!OS::is_phone() || code_input == nullptr) return;
    // The keyboard's height in layout units (it reports window pixels).
    const int reported = Input::get_singleton().get_virtual_keyboard_height();
    // The lower bound keeps the division below from hitting a zero scale.
    const float scale = std::max(0.001f, Viewport::main().get_stretch_scale());
    const float keyboard = reported > 0 ? float(reported) / scale : 0.0f;
    float wanted = 0.0f;
    if (keyboard > 0.0f) {
        // Where the code box would sit without any shift.
        const float bottom = code_input->get_global_rect().end().y - _panel_keyboard_offset;
        const float limit = get_size().y - keyboard - KEYBOARD_CLEARANCE;
        if (bottom > limit) wanted = -(bottom - limit);
    }
    // This runs every frame on a phone, so an unchanged offset skips the layout.
    if (std::abs(wanted - _panel_keyboard_offset) <= 0.01f) return;
    _panel_keyboard_offset = wanted;
    _apply_panel_layout();
}
