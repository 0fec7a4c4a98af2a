// MainMenu: the player level, the gift and festival entries, the store's ranking and coin board.
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/duanwu_event_panel/duanwu_event_panel.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/leaderboard_board/leaderboard_board_panel.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"

// Keeps the menu's level display, gift and festival entries and ranking buttons in line with the
// player's progress and with what the platform offers. Entering the menu, and confirming a backup
// restore, hooks the level signal, applies crash recovery and then refreshes the display; that
// refresh also decides whether the gift entry shows. The gift and festival entries test their
// condition again on a press, hand the current inventories to their panel, and save those
// inventories once rewards arrive. Ranking presses and score submission both go through the store
// services.
void MainMenu::_apply_progression_on_menu_enter() {
    if (MenuProgressionSource* progression = MenuStoreLinks::progression()) {
        // The level, the bar and the gift gate follow every grant and reload while the menu stands.
        if (!_level_signal_connected)
            if (auto* changed = progression->level_changed_signal()) {
                // The three signal arguments are ignored because the refresh reads level and
                // experience from the progression service again.
                changed->connect([this](int64_t, int64_t, int64_t) { _refresh_player_progression_ui(); }, this);
                // Set only once a signal was there to connect, so a later call tries again if
                // there was none, and a repeated call, as after a backup restore, does not connect
                // twice.
                _level_signal_connected = true;
            }
        // Runs after the connection and before the refresh below, so the display already includes
        // whatever recovery changed. The result goes to the hub whatever its value, zero included.
        const int64_t granted = progression->apply_crash_recovery_if_needed();
        if (auto* hub = autoload<GameNotificationHub>()) hub->notify_progression_crash_recovery(granted);
    }
    _refresh_player_progression_ui();
}

void MainMenu::_refresh_player_progression_ui() {
    MenuProgressionSource* progression = MenuStoreLinks::progression();
    // Level 1 stands when neither the progression service nor the player manager is there.
    int64_t level = 1;
    if (progression != nullptr) {
        level = progression->get_level();
    } else if (PlayerManager* manager = autoload<PlayerManager>()) {
        // Until the progression service runs, the level is what the profile holds.
        level = PlayerProgression::level_in(manager->persisted_profile());
    }
    if (player_level_label != nullptr)
        player_level_label->set_text(TextFormat::fill(LocaleManager::tr("Lv:%d"), {std::to_string(level)}));
    // The profile fallback yields a level only, so without the service the bar and its label are
    // hidden rather than filled with invented numbers.
    const bool xp_known = progression != nullptr;
    if (player_xp_bar != nullptr) {
        player_xp_bar->set_visible(xp_known);
        if (xp_known) {
            // At least 1, so the bar never gets an empty range and the clamp below has valid
            // bounds. With 250 experience and 200 needed the bar stands full at 200, while the
            // label, which is not clamped, reads "250 / 200".
            const int64_t need = std::max<int64_t>(1, progression->xp_required_for_next_level());
            player_xp_bar->set_max(double(need));
            player_xp_bar->set_value(double(std::clamp<int64_t>(progression->get_xp(), 0, need)));
        }
    }
    if (player_xp_label != nullptr) {
        player_xp_label->set_visible(xp_known);
        if (xp_known)
            player_xp_label->set_text(
                TextFormat::fill("%d / %d", {std::to_string(progression->get_xp()),
                                             std::to_string(progression->xp_required_for_next_level())}));
    }
    // A new level can cross the gift entry's minimum, so the button is judged again with each
    // refresh.
    _update_gift_button_visibility();
}

// ------------------------------------------------------------------------------------------------ gift

bool MainMenu::_can_show_gift_redeem_entry() const {
    // Takes the level from the same sources in the same order as the display, so the button and
    // the shown level agree.
    int64_t level = 1;
    if (MenuProgressionSource* progression = MenuStoreLinks::progression())
        level = progression->get_level();
    else if (PlayerManager* manager = autoload<PlayerManager>())
        level = PlayerProgression::level_in(manager->persisted_profile());
    // A level equal to the minimum passes.
    if (level < GIFT_REDEEM_MIN_LEVEL) return false;
    if (PlatformConfig::is_ios() && !PlatformConfig::tapsdk_enabled()) return false;
    // A phone needs the store plugin for this entry; any other platform passes without it.
    return StoreServices::get()->is_plugin_present() || !PlatformConfig::is_phone();
}

void MainMenu::_setup_gift_redeem_panel() {
    GiftRedeemPanel* panel = get_gift_panel();
    if (panel == nullptr || gift_button == nullptr) return;
    panel->set_inventories(_player_inventory, _warehouse_inventory, _equip_inventory);
    panel->closed.connect(
        [this, panel] {
            _close_panel_screen(panel);
            _focus_start();
        },
        this);
    panel->rewards_granted.connect([this](const std::string& summary) { _on_gift_rewards_granted(summary); }, this);
    panel->test_container_open_requested.connect([this] { _open_test_items_container(); }, this);
    _update_gift_button_visibility();
}

void MainMenu::_update_gift_button_visibility() {
    if (gift_button == nullptr) return;
    const bool show = _can_show_gift_redeem_entry();
    gift_button->set_visible(show);
    // The entry can lose its condition while its panel is open, for example when a reloaded
    // profile has a lower level; the panel then closes along with the button.
    if (!show && is_panel_visible(MenuPanel::GIFT)) get_gift_panel()->close();
}

void MainMenu::_on_gift_button_pressed() {
    if (!_can_show_gift_redeem_entry()) return;
    // The gift panel itself does not count as blocking, so a press while it is open goes through
    // to open it again.
    if (_is_blocking_panel_open() && !is_panel_visible(MenuPanel::GIFT)) return;
    GiftRedeemPanel* panel = get_gift_panel();
    if (panel == nullptr) return;
    // Handed over again because the menu's inventory pointers may have been replaced since the
    // panel was set up.
    panel->set_inventories(_player_inventory, _warehouse_inventory, _equip_inventory);
    panel->open();
    _open_panel_screen(panel);
}

void MainMenu::_on_gift_rewards_granted(const std::string& summary) {
    // An empty summary shows no message, but the inventories are still saved.
    if (!summary.empty()) _notify(clip_store_text(summary), GameNotificationHub::SUCCESS);
    _save_player_inventory_data();
}

// ------------------------------------------------------------------------------------------------ festival

void MainMenu::_setup_duanwu_event_panel() {
    DuanwuEventPanel* panel = get_duanwu_panel();
    if (panel == nullptr || event_button == nullptr) return;
    panel->set_inventories(_player_inventory, _warehouse_inventory, _equip_inventory);
    panel->closed.connect(
        [this, panel] {
            _close_panel_screen(panel);
            _focus_start();
        },
        this);
    panel->exchange_completed.connect([this](const std::string& summary) { _on_duanwu_exchange_completed(summary); },
                                      this);
    _update_duanwu_event_button_visibility();
}

void MainMenu::_update_duanwu_event_button_visibility() {
    if (event_button != nullptr) event_button->set_visible(DuanwuEventSchedule::is_active());
}

void MainMenu::_on_event_button_pressed() {
    if (!DuanwuEventSchedule::is_active()) {
        // The button's visibility is set only when this update runs, so it can outlast the event;
        // a late press hides it instead of opening the panel.
        _update_duanwu_event_button_visibility();
        return;
    }
    if (_is_blocking_panel_open() && !is_panel_visible(MenuPanel::DUANWU)) return;
    DuanwuEventPanel* panel = get_duanwu_panel();
    if (panel == nullptr) return;
    panel->set_inventories(_player_inventory, _warehouse_inventory, _equip_inventory);
    panel->open();
    // The panel joins the screens only if opening really made it visible.
    if (panel->is_visible()) _open_panel_screen(panel);
}

void MainMenu::_on_duanwu_exchange_completed(const std::string& summary) {
    if (!summary.empty()) _notify(summary, GameNotificationHub::SUCCESS);
    _save_player_inventory_data();
}

// ------------------------------------------------------------------------------------------------ ranking

void MainMenu::_on_ranking_pressed() {
    if (_is_blocking_panel_open()) return;
    // Every carousel mode other than the dungeon leads to the jungle board.
    const bool dungeon = CarouselLevelMode(current_level_mode()) == CarouselLevelMode::DUNGEON;
    _open_ranking_board(dungeon ? LeaderboardCatalog::DUNGEON() : LeaderboardCatalog::MIST_JUNGLE(),
                        dungeon ? "地牢排行榜" : "丛林排行榜");
}

void MainMenu::_on_coin_ranking_button_pressed() {
    // Tested before the blocking panels, so the login message can appear even while another panel
    // is open.
    if (!StoreServices::get()->is_plugin_present() || !LeaderboardCatalog::can_open()) {
        _say_ranking_needs_login();
        return;
    }
    if (_is_blocking_panel_open()) return;
    _open_ranking_board(LeaderboardCatalog::COINS(), "金币排行榜");
}

void MainMenu::_open_ranking_board(const std::string& board_id, const char* title) {
    // A board that fails to open gives the same answer as a missing login.
    if (!LeaderboardBoardPanel::open_board(this, board_id, title)) _say_ranking_needs_login();
}

void MainMenu::_say_ranking_needs_login() {
    // Where the menu offers the store's boards (its ranking icons show) but no store answers, a press says
    // so; elsewhere (a desktop's coin display) it stays silent.
    if (PlatformConfig::uses_store_on_phone())
        GameNotificationHub::toast(LeaderboardCatalog::MSG_LOGIN_FIRST, GameNotificationHub::WARNING, 2.2);
}

void MainMenu::_update_coin_ranking_touch_enabled() {
    if (coin_ranking_button != nullptr) coin_ranking_button->set_visible(PlatformConfig::uses_store_on_phone());
}

void MainMenu::_submit_leaderboard_scores() {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store->is_plugin_present() || !LeaderboardCatalog::can_open()) return;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // Day, depth and coins are submitted as they stand, zero included; only the fish weight has to
    // be above zero.
    store->submit_leaderboard_score(LeaderboardCatalog::MIST_JUNGLE(), manager->get_highest_survival_day());
    store->submit_leaderboard_score(LeaderboardCatalog::DUNGEON(), manager->get_highest_dungeon_depth());
    store->submit_leaderboard_score(LeaderboardCatalog::COINS(), manager->coins);
    const int64_t fish = manager->get_best_fish_catch_weight_grams();
    if (fish > 0) store->submit_leaderboard_score(LeaderboardCatalog::FISHING(), fish);
}

// Cuts the text to STORE_TEXT_MAX_CHARS UTF-8 characters, not bytes, so a multi-byte character is
// not split by the limit.
std::string MainMenu::clip_store_text(const std::string& text) {
    size_t i = 0, count = 0;
    while (i < text.size() && count < STORE_TEXT_MAX_CHARS) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: "金A" advances by 3 and then 1, so two characters take
        // four bytes. A byte that fits no lead pattern counts as one character, which keeps the
        // loop moving through malformed text.
        i += c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        ++count;
    }
    // If the text ends inside a character, the last step passes the end: a three-byte lead at
    // index 5 of a 6-byte text makes i 8, which is brought back to 6.
    return text.substr(0, std::min(i, text.size()));
}
