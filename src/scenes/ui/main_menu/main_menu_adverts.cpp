// MainMenu: the daily advert rewards. On phones the menu shows its advert button with the red dot of a
// new day's rewards; the daily panel, the milestone task list and the thank-you card after a watched
// advert hang on it. Elsewhere the button and the panels stay hidden.

#include "engine/ui/button.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/ad_task_panel/ad_task_panel.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_panel.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

// Three advert panels are created under the panel root, registered with the menu and then wired by
// signals. _build_advert_panels has to run before _setup_daily_ad_panels, which reads the panels
// back through weak references and connects nothing if one of them is missing. From then on events
// drive the flow: the button opens the daily panel, that panel can ask for the task panel, and the
// two reward services answer with signals that save the inventory and show a card or a
// notification. The red dot takes its state from the daily service.
void MainMenu::_build_advert_panels() {
    auto* daily = _panel_root->make_child<DailyAdPanel>();
    _daily_ad_panel = WeakRef<DailyAdPanel>(daily);
    install_panel(
        MenuPanel::DAILY_AD, daily, [daily] { daily->close(); }, false);
    auto* task = _panel_root->make_child<AdTaskPanel>();
    _ad_task_panel = WeakRef<AdTaskPanel>(task);
    install_panel(
        MenuPanel::AD_TASK, task, [task] { task->close(); }, false);
    auto* thanks = _panel_root->make_child<AdThankYouPanel>();
    _ad_thank_you_panel = WeakRef<AdThankYouPanel>(thanks);
    install_panel(
        MenuPanel::AD_THANK_YOU, thanks, [thanks] { thanks->close_panel(); }, false);
}

// These getters give null before the panels are built and once a panel is gone, so callers test
// the result.
DailyAdPanel* MainMenu::get_daily_ad_panel() const { return _daily_ad_panel.get(); }
AdTaskPanel* MainMenu::get_ad_task_panel() const { return _ad_task_panel.get(); }
AdThankYouPanel* MainMenu::get_ad_thank_you_panel() const { return _ad_thank_you_panel.get(); }

void MainMenu::_hand_inventories_to_advert_panels() {
    if (DailyAdPanel* daily = get_daily_ad_panel()) daily->set_inventories(_player_inventory, _warehouse_inventory);
    if (AdTaskPanel* task = get_ad_task_panel()) task->set_inventories(_player_inventory, _warehouse_inventory);
}

void MainMenu::_setup_daily_ad_panels() {
    DailyAdPanel* daily = get_daily_ad_panel();
    AdTaskPanel* task = get_ad_task_panel();
    AdThankYouPanel* thanks = get_ad_thank_you_panel();
    const bool visible = DailyAdCatalog::is_module_visible();
    if (daily_ad_button != nullptr) daily_ad_button->set_visible(visible);
    // The button's visibility is settled before this test, whatever panels exist. Past it all
    // three pointers are set, which the lambdas below rely on when they capture them.
    if (!visible || daily == nullptr || task == nullptr || thanks == nullptr) return;
    _hand_inventories_to_advert_panels();
    // Closing hands the focus back to the start button, unless the daily panel is still open under it.
    daily->closed.connect(
        [this, daily] {
            _close_panel_screen(daily);
            _focus_start();
        },
        this);
    // Copied by value into the task and thank-you handlers, because this local ends with the
    // method while the connections live on.
    auto focus_unless_daily_open = [this] {
        if (!is_panel_visible(MenuPanel::DAILY_AD)) _focus_start();
    };
    task->closed.connect(
        [this, task, focus_unless_daily_open] {
            _close_panel_screen(task);
            focus_unless_daily_open();
        },
        this);
    thanks->closed.connect(
        [this, thanks, focus_unless_daily_open] {
            _close_panel_screen(thanks);
            focus_unless_daily_open();
        },
        this);
    daily->task_panel_requested.connect(
        [this, task] {
            // Handed over again at each opening, because a cloud import can replace the menu's
            // inventory pointers after the set-up.
            task->set_inventories(_player_inventory, _warehouse_inventory);
            task->open();
            _open_panel_screen(task);
        },
        this);
    if (DailyAdManager* ads = autoload<DailyAdManager>()) {
        ads->reward_granted.connect(
            [this, thanks](int, const std::string& summary, bool watched_ad) {
                // The save follows each grant, with or without an advert; only the card depends on
                // watched_ad.
                _save_player_inventory_data();
                if (!watched_ad) return;
                thanks->show_with_reward(summary);
                _open_panel_screen(thanks);
            },
            this);
        ads->state_changed.connect([this] { _update_daily_ad_dot(); }, this);
    }
    if (AdMilestoneManager* milestones = autoload<AdMilestoneManager>()) {
        milestones->milestones_claimed.connect(
            [this](const std::vector<std::string>& lines) {
                // An empty claim neither saves nor notifies.
                if (lines.empty()) return;
                _save_player_inventory_data();
                std::string joined;
                // The separator is left out while joined is still empty: the lines A and B give
                // A，B.
                for (const std::string& line : lines) joined += (joined.empty() ? "" : LocaleManager::tr("，")) + line;
                _notify(LocaleManager::tr_fmt("广告任务奖励：%s", {joined}), GameNotificationHub::SUCCESS);
            },
            this);
    }
    _update_daily_ad_dot();
}

void MainMenu::_update_daily_ad_dot() {
    if (daily_ad_red_dot == nullptr) return;
    DailyAdManager* ads = autoload<DailyAdManager>();
    daily_ad_red_dot->set_visible(ads != nullptr && ads->is_daily_ad_dot_visible());
}

void MainMenu::_on_daily_ad_button_pressed() {
    if (!DailyAdCatalog::is_module_visible()) return;
    DailyAdPanel* daily = get_daily_ad_panel();
    // The daily panel may itself be what blocks, so a press while it is showing goes on and opens
    // it again with fresh inventories. While it is hidden, a blocking panel refuses the press.
    if (daily == nullptr || (_is_blocking_panel_open() && !daily->is_visible())) return;
    daily->set_inventories(_player_inventory, _warehouse_inventory);
    daily->open();
    _open_panel_screen(daily);
    if (daily_ad_red_dot != nullptr) daily_ad_red_dot->hide();
    // Hiding the dot changes only the picture. The service has to be told too, since the next
    // _update_daily_ad_dot takes its answer from there.
    if (DailyAdManager* ads = autoload<DailyAdManager>()) ads->dismiss_daily_ad_dot();
}
