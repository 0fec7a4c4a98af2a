// The advert panels in the main menu on the phone profile, over a scripted advert SDK: the button and its
// red dot, the daily panel's rows and status, a watched advert ending on the thank-you card, the task list's
// rows, and the card's bracketed rewards.
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/ui/label.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/ad_task_panel/ad_task_panel.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_content.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_panel.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;
using Row = DailyAdPanel::Row;

namespace {
constexpr double NOON = 1773144000.0; // 2026-03-10 12:00 UTC

// Fixture with a fixed clock, a scripted advert SDK and a phone OS name. A test that needs other
// save data or another platform must change them before it calls menu(), because that is where the
// services and the menu come up.
class AdvertPanelsTest : public MenuWorld {
protected:
    std::shared_ptr<FakeAdvertServices> sdk;
    std::unique_ptr<ScopedOsName> phone;

    // The clock is pinned at midday with a zero UTC offset, so the day boundary lies twelve hours
    // away on either side whatever the time zone of the machine. The save holds only coins: no
    // advert progress, which is why the tests start from 0 / 5.
    void SetUp() override {
        MenuWorld::SetUp();
        Time::set_unix_time_override(NOON);
        Time::set_utc_offset_override(0);
        sdk = std::make_shared<FakeAdvertServices>();
        AdvertServices::set(sdk);
        phone = std::make_unique<ScopedOsName>("Android");
        write_save(Json{{"coins", 10}});
    }
    // The world goes down first, while the SDK, the OS name and the clock it ran with are still in
    // place. The overrides are set through static calls and outlive the fixture object, so each
    // one is undone here or it would leak into the next test.
    void TearDown() override {
        MenuWorld::TearDown();
        phone.reset();
        AdvertServices::set(nullptr);
        Time::set_unix_time_override(std::nullopt);
        Time::set_utc_offset_override(std::nullopt);
    }
    // The two advert managers join the root after the base services and before the menu is
    // entered, so the menu finds them when it sets up its button and red dot.
    MainMenu* menu() {
        start_services();
        add_autoload<DailyAdManager>(tree->get_root());
        add_autoload<AdMilestoneManager>(tree->get_root());
        return enter_menu();
    }
    DailyAdManager* ads() const { return autoload<DailyAdManager>(); }
};
} // namespace

TEST(AdThankYouContentTest, EachRewardInItsBrackets) {
    struct Case {
        const char* summary;
        const char* brackets;
    };
    // The summary is cut at each 、 and pieces that are blank are dropped. The second case gives
    // the pieces "重铸之石 x5", " " and "", of which one survives. When nothing survives the card
    // falls back to 【奖励】, so its sentence never has a gap. Full-width parentheses inside a piece
    // are left alone.
    const Case cases[] = {
        {"史诗鱼饵 x5、传说鱼饵 x5", "【史诗鱼饵 x5】【传说鱼饵 x5】"},
        {"重铸之石 x5、 、", "【重铸之石 x5】"},
        {"", "【奖励】"},
        {"、", "【奖励】"},
        {"经验加成 +20%（当前 +20%）", "【经验加成 +20%（当前 +20%）】"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdThankYouContent::format_reward_brackets(c.summary), c.brackets) << c.summary;
}

TEST_F(AdvertPanelsTest, AWatchedAdvertFromTheMenuEndsOnTheThankYouCard) {
    MainMenu* m = menu();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->daily_ad_button->is_visible());
    EXPECT_TRUE(m->daily_ad_red_dot->is_visible());
    // Opening the panel is what counts as having seen the news: the dot must go out both on the
    // button and in the manager, or a later refresh would light it again.
    click(m->daily_ad_button);
    tree->step(1);
    DailyAdPanel* daily = m->get_daily_ad_panel();
    ASSERT_TRUE(daily->is_visible());
    EXPECT_FALSE(m->daily_ad_red_dot->is_visible());
    EXPECT_FALSE(ads()->is_daily_ad_dot_visible());
    EXPECT_EQ(daily->get_status_label()->get_text(), "观看激励广告领取奖励");
    EXPECT_EQ(daily->get_progress_label(Row::XP)->get_text(), "今日已看 0 / 5 次");
    // The packs whose reward items the game does not hold yet offer no row; the reforge stones and the
    // fishing pack's bait do.
    EXPECT_TRUE(daily->get_row(Row::REFORGE)->is_visible());
    EXPECT_TRUE(daily->get_row(Row::FISHING)->is_visible());

    // The reply is held back for 2 seconds. Two frames after the click the panel is therefore
    // still loading, and the 2.5 seconds advanced further down carry it past the reply.
    sdk->queue_advert_replies({AdvertReplyCode::REWARD_VERIFIED}, 2.0);
    click(daily->get_watch_button(Row::XP));
    tree->step(2);
    EXPECT_EQ(daily->get_status_label()->get_text(), "广告加载中…");
    // While one advert is pending every row is locked, not just the one clicked, so a second
    // advert cannot be started over the first.
    for (int r = 0; r < DailyAdPanel::ROW_COUNT; ++r) EXPECT_TRUE(daily->get_watch_button(Row(r))->is_disabled()) << r;
    tree->advance(2.5);
    AdThankYouPanel* thanks = m->get_ad_thank_you_panel();
    ASSERT_TRUE(thanks->is_visible());
    // The card wraps the manager's reward summary in the same brackets that the content test above
    // checks.
    EXPECT_EQ(thanks->get_content()->get_reward_label()->get_text(),
              "作为回馈，已发放 【经验加成 +20%（当前 +20%）】，祝您游戏愉快！");
    // One verified advert moves the count from 0 to 1 and adds 20%. At that rate the five views a
    // day reach 5 x 20% = 100%, the cap named in the detail line. Four views remain, so the button
    // comes back.
    EXPECT_EQ(daily->get_progress_label(Row::XP)->get_text(), "今日已看 1 / 5 次");
    EXPECT_EQ(daily->get_detail_label(Row::XP)->get_text(), "今日经验加成 +20%（上限 +100%）");
    EXPECT_FALSE(daily->get_watch_button(Row::XP)->is_disabled());
    // Back closes the daily panel first, then the card.
    m->_handle_mobile_back_action();
    EXPECT_FALSE(daily->is_visible());
    EXPECT_TRUE(thanks->is_visible());
    m->_handle_mobile_back_action();
    EXPECT_FALSE(thanks->is_visible());
}

TEST_F(AdvertPanelsTest, StatusTooltipsAndBlockReasons) {
    MainMenu* m = menu();
    DailyAdPanel* daily = m->get_daily_ad_panel();
    // Granted before the panel opens, so the status and the tooltip show the stock of 3 without
    // any having been spent.
    ads()->add_ad_free_uses(3);
    daily->open();
    EXPECT_EQ(daily->get_status_label()->get_text(), "免广告剩余 3 次 · 点击按钮直接领取");
    EXPECT_EQ(daily->get_watch_button(Row::XP)->get_tooltip_text(), "免广告领取（免广告剩余 3 次）");
    // The panel is already open and no frame is stepped before the check, so the change has to
    // reach the label at once. The permanent state also outranks the 3 counted uses in the status
    // line.
    ads()->set_ad_free_permanent(true);
    EXPECT_EQ(daily->get_status_label()->get_text(), "已永久免广告，点击直接领取");
    daily->get_watch_button(Row::COLLECTOR)->pressed.emit(); // the row lies below the list's fold
    tree->step(1);
    EXPECT_EQ(daily->get_detail_label(Row::COLLECTOR)->get_text(), "今日效果：自动拾取掉落物");
    EXPECT_TRUE(daily->get_watch_button(Row::COLLECTOR)->is_disabled());
    EXPECT_TRUE(daily->get_block_label(Row::COLLECTOR)->is_visible());
    EXPECT_EQ(daily->get_block_label(Row::COLLECTOR)->get_text(), "今日收集者效果已领取");
    EXPECT_FALSE(m->get_ad_thank_you_panel()->is_visible()); // no advert was watched: a toast instead
    // The next day the effect is gone and the button is back.
    Time::set_unix_time_override(NOON + 86400);
    // Moving the clock changes nothing on the panel by itself; this refresh makes the manager
    // compare days and redraw the rows. Here it finds a date one day on and drops the daily
    // effect.
    ads()->refresh_state_for_ui();
    EXPECT_EQ(daily->get_detail_label(Row::COLLECTOR)->get_text(), "今日效果：未激活");
    EXPECT_FALSE(daily->get_watch_button(Row::COLLECTOR)->is_disabled());
    // A clock set back blocks every row.
    Time::set_unix_time_override(NOON);
    // The manager has already seen NOON + 86400, so NOON now lies a day in its past. Without the
    // refresh on the later day the same time would be taken as normal. The clock message also wins
    // over the permanent ad-free status, which is still set.
    ads()->refresh_state_for_ui();
    EXPECT_EQ(daily->get_status_label()->get_text(), "系统时间异常，今日广告奖励暂不可用");
    for (Row row : {Row::XP, Row::RANDOM_BONUS, Row::REFORGE, Row::COLLECTOR}) {
        EXPECT_TRUE(daily->get_watch_button(row)->is_disabled()) << row;
        EXPECT_EQ(daily->get_block_label(row)->get_text(), "检测到系统时间异常，今日广告奖励暂不可用") << row;
    }
}

TEST_F(AdvertPanelsTest, TheFishingPackPaysItsBaitIntoTheBackpackOnceADay) {
    MainMenu* m = menu();
    DailyAdPanel* daily = m->get_daily_ad_panel();
    // With adverts waived the press pays out directly, so no SDK reply has to be queued.
    ads()->set_ad_free_permanent(true);
    daily->open();
    ASSERT_TRUE(daily->get_row(Row::FISHING)->is_visible());
    daily->get_watch_button(Row::FISHING)->pressed.emit();
    tree->step(1);
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    std::shared_ptr<InventoryData> bag = pm->get_registered_player_inventory();
    ASSERT_NE(bag, nullptr);
    int64_t epic = 0, legendary = 0;
    // Quantities are summed over all slots because the test does not rely on where the bait lands
    // or on how it is stacked. Null and empty slots are skipped before the item is read.
    for (const SlotRef& slot : bag->slot_datas) {
        if (!slot || !slot->has_item()) continue;
        const std::string path = slot->get_item_data()->get_template_path();
        if (path == DailyAdCatalog::EPIC_BAIT) epic += slot->get_quantity();
        if (path == DailyAdCatalog::LEGENDARY_BAIT) legendary += slot->get_quantity();
    }
    EXPECT_EQ(epic, DailyAdCatalog::FISHING_EPIC_BAIT_COUNT);
    EXPECT_EQ(legendary, DailyAdCatalog::FISHING_LEGENDARY_BAIT_COUNT);
    EXPECT_TRUE(daily->get_watch_button(Row::FISHING)->is_disabled()); // once a day
}

TEST_F(AdvertPanelsTest, TheTaskListShowsEachTierInItsState) {
    // Written before menu() so that the managers load it. With 37 views and tier 30 claimed, the
    // next tier is 40, hence 40 - 37 = 3 adverts to go.
    write_save(Json{{"rewarded_ad_lifetime_total", 37}, {"ad_milestone_claimed_tier", 30}});
    MainMenu* m = menu();
    DailyAdPanel* daily = m->get_daily_ad_panel();
    daily->open();
    click(daily->get_task_button());
    tree->step(2);
    AdTaskPanel* task = m->get_ad_task_panel();
    ASSERT_TRUE(task->is_visible());
    EXPECT_EQ(task->get_progress_label()->get_text(), "累计观看 37 / 500 个广告");
    EXPECT_EQ(task->get_next_reward_label()->get_text(), "再看 3 个广告解锁：背包 +8 格");
    std::vector<std::string> rows;
    for (Node* child : task->get_task_list()->get_children()) {
        // Rows replaced by a rebuild stay in the list until their deferred deletion runs; counting
        // them would give more than one row for a tier.
        if (child->is_queued_for_deletion()) continue;
        if (auto* label = dynamic_cast<Label*>(child->find_child("RowLabel", false))) rows.push_back(label->get_text());
    }
    // Tiers run from 10 to 500 in steps of 10, which makes 50 rows, and rows[i] is the tier of (i
    // + 1) x 10 adverts.
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[0], "✓ 观看 10 个广告 · 攻击力 +1%（永久）");
    // substr counts bytes: the tick takes three in UTF-8 and the space one. Index 2 is tier 30,
    // the last one claimed, and index 3 is tier 40, the first still open.
    EXPECT_EQ(rows[2].substr(0, 4), "✓ ");
    EXPECT_EQ(rows[3], "○ 观看 40 个广告 · 背包 +8 格");
    task->close();
    EXPECT_FALSE(task->is_visible());
    EXPECT_TRUE(daily->is_visible());
}

// Escape closes the task list over the daily panel first, then the daily panel; a closed panel lets it pass.
TEST_F(AdvertPanelsTest, EscapeClosesTheTopPanelFirst) {
    MainMenu* m = menu();
    DailyAdPanel* daily = m->get_daily_ad_panel();
    daily->open();
    click(daily->get_task_button());
    tree->step(2);
    AdTaskPanel* task = m->get_ad_task_panel();
    ASSERT_TRUE(task->is_visible());
    // The counters catch what visibility cannot: a panel that is already hidden but handles the
    // key and reports closing a second time.
    int task_closed = 0, daily_closed = 0;
    task->closed.connect([&] { ++task_closed; });
    daily->closed.connect([&] { ++daily_closed; });
    // A full press and release, then a frame, so that each call is a fresh key press and not a
    // repeat of the last.
    auto escape = [&] {
        InputEventKey down(Key::ESCAPE, true);
        tree->push_input(down);
        InputEventKey up(Key::ESCAPE, false);
        tree->push_input(up);
        tree->step(1);
    };
    escape();
    EXPECT_FALSE(task->is_visible());
    EXPECT_TRUE(daily->is_visible());
    EXPECT_EQ(task_closed, 1);
    EXPECT_EQ(daily_closed, 0);
    escape();
    EXPECT_FALSE(daily->is_visible());
    EXPECT_EQ(daily_closed, 1);
    EXPECT_EQ(task_closed, 1) << "a closed panel took the key";
}

TEST_F(AdvertPanelsTest, OnTheDesktopTheButtonStaysHidden) {
    // Dropping the phone name has to come before menu(), since the menu decides on the button as
    // it is set up.
    phone.reset();
    MainMenu* m = menu();
    EXPECT_FALSE(m->daily_ad_button->is_visible());
    // The handler is called directly, past the hidden button, to show that it refuses by itself
    // off the phone.
    m->_on_daily_ad_button_pressed();
    EXPECT_FALSE(m->get_daily_ad_panel()->is_visible());
}
