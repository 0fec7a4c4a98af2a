// The daily advert service over the real profile store and player manager, a scripted advert SDK and an
// injected clock: the day state and its guard, requests and the SDK's replies, grants with their rollback,
// and the lifetime milestones they count.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>

#include "engine/core/time.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/game_boot.hpp"
#include "src/resources/adverts/ad_milestone_catalog.hpp"
#include "src/resources/adverts/daily_ad_time_guard.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;
using Cat = DailyAdCatalog;
using Code = AdvertReplyCode;
using Start = FakeAdvertServices::StartScript;

namespace {
constexpr double NOON = 1773144000.0; // 2026-03-10 12:00 UTC
constexpr const char* STONE = DailyAdCatalog::REFORGE_STONE;

// The slots start as null pointers, which is how an empty slot is held here.
std::shared_ptr<InventoryData> inventory(int64_t size) {
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas.resize(size_t(size));
    return inv;
}

// Fixture that runs the advert services on a fake SDK, a fixed clock and a pretended phone. A test
// that needs a saved profile calls `write_save` before `start()`, because the services read the
// profile as they start.
class DailyAdTest : public MenuWorld {
protected:
    std::shared_ptr<FakeAdvertServices> sdk = std::make_shared<FakeAdvertServices>();
    // While this is held the game believes it runs on Android; resetting it turns the test into a
    // desktop run.
    std::unique_ptr<ScopedOsName> phone;
    std::shared_ptr<InventoryData> backpack = inventory(8);
    std::shared_ptr<InventoryData> warehouse = inventory(4);
    // One record for each `reward_granted` signal. `watched` is false when the reward came without
    // an advert.
    struct Grant {
        int slot;
        std::string summary;
        bool watched;
    };
    std::vector<Grant> grants;

    void SetUp() override {
        MenuWorld::SetUp();
        // The members are made anew here although they have initialisers: the table tests call
        // `TearDown` and `SetUp` again on the same fixture object, where initialisers do not run a
        // second time.
        sdk = std::make_shared<FakeAdvertServices>();
        backpack = inventory(8);
        warehouse = inventory(4);
        grants.clear();
        Time::set_unix_time_override(NOON);
        // With no offset from UTC the local date at the fixed time is 2026-03-10 on whatever
        // machine runs the test.
        Time::set_utc_offset_override(0);
        AdvertServices::set(sdk);
        phone = std::make_unique<ScopedOsName>("Android");
    }
    void TearDown() override {
        // The base goes first, so whatever it takes down still sees the fake SDK, the Android name
        // and the fixed clock.
        MenuWorld::TearDown();
        phone.reset();
        AdvertServices::set(nullptr);
        Time::set_unix_time_override(std::nullopt);
        Time::set_utc_offset_override(std::nullopt);
    }

    // Looked up on each call, so it is usable only after `start()` has added the service to the
    // tree.
    DailyAdManager* ads() const { return autoload<DailyAdManager>(); }
    AdMilestoneManager* milestones() const { return autoload<AdMilestoneManager>(); }

    // Adds the services, gives the advert manager its two inventories and begins recording grants,
    // then runs one frame. The inventories come before any request, since item packs are counted
    // and placed in them.
    DailyAdManager* start() {
        start_services();
        add_autoload<DailyAdManager>(tree->get_root());
        add_autoload<AdMilestoneManager>(tree->get_root());
        ads()->set_inventories(backpack, warehouse);
        ads()->reward_granted.connect([this](int slot, const std::string& summary, bool watched) {
            grants.push_back({slot, summary, watched});
        });
        tree->step(1);
        return ads();
    }
    void frames(int n = 1) { tree->step(n); }
    // Moves the wall clock and the tree's time by the same amount. The clock is set first, so a
    // poll that fires during `advance` already reads the new time.
    void seconds(double s) {
        Time::set_unix_time_override(Time::get_unix_time() + s);
        tree->advance(s);
    }
    int64_t stones() const {
        return ForgeInventoryUtil::count_item(ForgeInventoryUtil::InventoryList{backpack, warehouse},
                                              ItemTemplates::load_item(STONE, "test").get());
    }
    // Full stacks of another item leave neither an empty slot nor a part-filled stack for a reward
    // to go into.
    void fill(const std::shared_ptr<InventoryData>& inv) {
        auto wood = ItemTemplates::load_item("res://resources/items/wood", "test");
        for (auto& slot : inv->slot_datas) slot = std::make_shared<SlotData>(wood, wood->max_stack_size);
    }
};
} // namespace

TEST_F(DailyAdTest, AProfileWithoutAdvertKeysRollsTheDayAndWritesIt) {
    write_save(Json{{"coins", 3}});
    DailyAdManager* a = start();
    EXPECT_TRUE(a->is_loaded());
    EXPECT_EQ(a->get_current_day_key(), "2026-03-10");
    EXPECT_TRUE(a->is_daily_ad_dot_visible());
    // The roll reaches the disk at once, at the start itself: all twenty keys, with nothing else written
    // meanwhile (a frame is far inside the store's debounce).
    const Json saved = read_save();
    int64_t advert_keys = 0;
    // `rfind` with position 0 matches only at the start of the key, so this is a prefix test whose
    // result adds 0 or 1.
    for (auto it = saved.begin(); it != saved.end(); ++it) advert_keys += it.key().rfind("daily_ad_", 0) == 0;
    ASSERT_EQ(advert_keys, 20) << saved.dump();
    EXPECT_EQ(saved["coins"], 3);
    EXPECT_EQ(saved["daily_ad_last_utc_day"], "2026-03-10");
    EXPECT_EQ(saved["daily_ad_last_trusted_unix"], int64_t(NOON));
    EXPECT_EQ(saved["daily_ad_xp_watch_count"], 0);
    a->dismiss_daily_ad_dot();
    EXPECT_FALSE(a->is_daily_ad_dot_visible());
    // Midnight passes while the game runs: within one poll the day rolls and the dot is back.
    seconds(12 * 3600.0 + 31.0);
    // From noon, 12 hours and 31 seconds lead to 00:00:31 on the next date.
    EXPECT_EQ(a->get_current_day_key(), "2026-03-11");
    EXPECT_TRUE(a->is_daily_ad_dot_visible());
}

TEST_F(DailyAdTest, AClockSetBackBlocksAndRevokesTheDaysBonusesUntilItCatchesUp) {
    // The trusted time is 301 seconds ahead of the fixed clock, as it would be had the clock been
    // set back by that much. The saved day is still today, so what changes below comes from the
    // block and not from a new day.
    write_save(Json{{"coins", 3},
                    {"daily_ad_last_trusted_unix", int64_t(NOON) + 301},
                    {"daily_ad_last_utc_day", "2026-03-10"},
                    {"daily_ad_xp_bonus_percent", 40},
                    {"daily_ad_xp_watch_count", 2},
                    {"daily_ad_random_bonus_attack_percent", 10},
                    {"daily_ad_reforge_stone_watch_count", 2},
                    {"daily_ad_collector_claimed", true},
                    {"daily_ad_free_uses", 4}});
    DailyAdManager* a = start();
    EXPECT_TRUE(a->is_time_cheat_blocked());
    EXPECT_DOUBLE_EQ(a->get_xp_gain_multiplier(), 1.0);
    EXPECT_DOUBLE_EQ(a->get_daily_random_attack_percent_bonus(), 0.0);
    // The block takes away the percentage bonuses, but the stone count, the collector claim and
    // the free uses stay as saved.
    EXPECT_EQ(a->get_reforge_stone_watch_count(), 2);
    EXPECT_TRUE(a->is_collector_buff_active());
    EXPECT_EQ(a->get_ad_free_uses(), 4);
    EXPECT_EQ(a->get_xp_bonus_block_reason(), "检测到系统时间异常，今日广告奖励暂不可用");
    // The revocation is on disk at once, from the start itself.
    const Json saved = read_save();
    ASSERT_TRUE(saved.contains("daily_ad_time_cheat_blocked")) << saved.dump();
    EXPECT_EQ(saved["daily_ad_xp_bonus_percent"], 0);
    EXPECT_EQ(saved["daily_ad_time_cheat_blocked"], true);
    EXPECT_EQ(saved["daily_ad_last_trusted_unix"], int64_t(NOON) + 301); // never lowered by a block
    // A request while blocked is refused before any advert.
    a->request_rewarded_ad(Cat::XP_BONUS);
    EXPECT_TRUE(toasted("检测到系统时间异常，今日广告奖励暂不可用"));
    EXPECT_EQ(sdk->count_calls("load_rewarded"), 0);
    // The clock reaches the trusted time on a later date: unblocked without a roll.
    Time::set_unix_time_override(NOON + 86400.0 * 2);
    // Two days on, the clock has passed the trusted time. The day key moves to the 12th while the
    // stone count keeps its 2, and the revoked 40% of XP does not come back.
    a->refresh_state_for_ui();
    EXPECT_FALSE(a->is_time_cheat_blocked());
    EXPECT_EQ(a->get_current_day_key(), "2026-03-12");
    EXPECT_EQ(a->get_reforge_stone_watch_count(), 2);
    EXPECT_EQ(a->get_xp_bonus_percent(), 0);
}

TEST_F(DailyAdTest, TheTimeFixLiftsABlockOnceAndLowersTheTrustedTime) {
    write_save(Json{{"daily_ad_last_trusted_unix", int64_t(NOON) + 4000}, {"daily_ad_last_utc_day", "2026-03-10"}});
    DailyAdManager* a = start();
    ASSERT_TRUE(a->is_time_cheat_blocked());
    EXPECT_TRUE(a->clear_time_cheat_block());
    // The second call finds no block to lift and reports false.
    EXPECT_FALSE(a->clear_time_cheat_block());
    // The trusted time falls by 4000 seconds to the present one. Were it left ahead of the clock,
    // the refresh below would find the clock behind it and block again.
    EXPECT_EQ(read_save()["daily_ad_last_trusted_unix"], int64_t(NOON));
    a->refresh_state_for_ui();
    EXPECT_FALSE(a->is_time_cheat_blocked());
}

TEST_F(DailyAdTest, OnDesktopARequestDoesNothing) {
    // Dropped before `start()`, so the service sees a desktop from its first frame.
    phone.reset();
    DailyAdManager* a = start();
    int changes = 0;
    a->state_changed.connect([&] { ++changes; });
    a->request_rewarded_ad(Cat::XP_BONUS);
    frames(3);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(sdk->calls().empty());
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(a->is_daily_ad_dot_visible());
}

TEST_F(DailyAdTest, AWatchedAdvertGrantsAndCountsAMilestoneAdvert) {
    DailyAdManager* a = start();
    // Replies are queued before the request; the fake SDK delivers them over the following frames,
    // which is why the request is still busy just after it is made.
    sdk->queue_advert_replies({Code::REWARD_VERIFIED});
    a->request_rewarded_ad(Cat::XP_BONUS);
    EXPECT_TRUE(a->is_ad_busy());
    // A second request while one is pending is turned away with a notice and does not queue
    // another grant: one is counted below.
    a->request_rewarded_ad(Cat::XP_BONUS);
    EXPECT_TRUE(toasted("广告加载中，请稍候"));
    frames(3);
    EXPECT_FALSE(a->is_ad_busy());
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_TRUE(grants[0].watched);
    EXPECT_EQ(grants[0].summary, "经验加成 +20%（当前 +20%）");
    // One advert adds 20 percentage points to a bonus of 0, and the multiplier is 1 + 20 / 100.
    EXPECT_DOUBLE_EQ(a->get_xp_gain_multiplier(), 1.2);
    // The run's XP and the skill tree's health read the day's bonuses through their links.
    ASSERT_NE(autoload<DailyXpBonusSource>(DailyXpBonusSource::NODE_NAME), nullptr);
    EXPECT_DOUBLE_EQ(autoload<DailyXpBonusSource>(DailyXpBonusSource::NODE_NAME)->get_xp_gain_multiplier(), 1.2);
    ASSERT_NE(autoload<DailyHealthBonusSource>(DailyHealthBonusSource::NODE_NAME), nullptr);
    EXPECT_EQ(read_save()["daily_ad_xp_bonus_percent"], 20);
    EXPECT_EQ(milestones()->get_lifetime_total(), 1);
    EXPECT_EQ(sdk->count_calls("start"), 1);
    // The start is the first call the SDK receives: the service starts it at the first request
    // that needs an advert, not when the service itself is added.
    EXPECT_EQ(sdk->calls()[0].argument, AdSdkConfig::app_id() + "|" + AdSdkConfig::app_name());
    EXPECT_FALSE(toasted("经验加成 +20%（当前 +20%）")); // a watched advert is thanked by the menu's card
}

TEST_F(DailyAdTest, RewardedRepliesThatEndOrKeepTheRequest) {
    struct Case {
        std::vector<int> codes;
        bool pending_after;
        bool granted;
        const char* toast;
    };
    // 205 alone leaves the request pending, and a 204 after it ends the request with nothing
    // granted. 208, 206 and 500 end it with a notice, 209 without one that is checked. The
    // repeated 207 must give one grant, since the first has already closed the request.
    const Case cases[] = {
        {{205}, true, false, ""},
        {{205, 204}, false, false, ""},
        {{209}, false, false, ""},
        {{208}, false, false, "广告奖励验证失败"},
        {{206}, false, false, "广告播放失败，请稍后再试"},
        {{500}, false, false, "广告加载失败，请稍后再试"},
        {{207, 207}, false, true, ""},
    };
    for (const Case& c : cases) {
        // Only the first code is shown, so {205} and {205, 204} carry the same trace.
        SCOPED_TRACE(c.codes.front());
        // Each case needs a fresh world: the request that {205} leaves pending would make the next
        // case's request count as busy.
        TearDown();
        SetUp();
        DailyAdManager* a = start();
        sdk->queue_advert_replies(c.codes);
        a->request_rewarded_ad(Cat::DAILY_RANDOM_BONUS);
        frames(3);
        EXPECT_EQ(a->is_ad_busy(), c.pending_after);
        EXPECT_EQ(grants.size(), c.granted ? 1u : 0u);
        // An empty text means that no notice is checked, not that none may appear.
        if (*c.toast) {
            EXPECT_TRUE(toasted(c.toast));
        }
    }
}

TEST_F(DailyAdTest, FullScreenRepliesGrantTheWheelOnce) {
    struct Case {
        std::vector<int> codes;
        int64_t spins;
        bool pending_after;
    };
    // 204 gives a spin only when 202 or 205 came before it: {204} alone gives none. A 209 in
    // between ends the request, so the 204 that follows finds nothing to grant. 501, and 203 after
    // 202, leave the request pending.
    const Case cases[] = {
        {{202, 204}, 1, false}, {{202, 209, 204}, 0, false}, {{204}, 0, false}, {{205, 204}, 1, false},
        {{501}, 0, true},       {{202, 203}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.front());
        TearDown();
        SetUp();
        DailyAdManager* a = start();
        a->add_ad_free_uses(3); // the wheel never spends them
        sdk->queue_advert_replies(c.codes);
        a->request_rewarded_ad(Cat::PHONE_WHEEL);
        frames(3);
        EXPECT_EQ(sdk->count_calls("load_fullscreen"), 1);
        EXPECT_EQ(a->get_phone_wheel_spin_count(), c.spins);
        EXPECT_EQ(a->is_ad_busy(), c.pending_after);
        EXPECT_EQ(a->get_ad_free_uses(), 3);
        // The wheel's adverts do not count towards the milestones, even in the cases that grant a
        // spin.
        EXPECT_EQ(milestones()->get_lifetime_total(), 0);
    }
}

TEST_F(DailyAdTest, StartFailuresRetryAndEndTheRequestAfterTheThird) {
    DailyAdManager* a = start();
    // A start that cannot be issued ends the request at once; the failure reply schedules a retry.
    sdk->queue_start(Start::RETURN_FALSE);
    a->request_rewarded_ad(Cat::XP_BONUS);
    EXPECT_FALSE(a->is_ad_busy());
    EXPECT_TRUE(toasted("广告 SDK 尚未就绪，请稍后再试"));
    seconds(2.5); // the retry succeeds in the background
    EXPECT_TRUE(a->is_ad_sdk_initialized());

    // The first half left the SDK initialised, so the series of failures needs a new world.
    TearDown();
    SetUp();
    a = start();
    // One outcome for the first attempt and one for each of its two retries.
    for (int i = 0; i < 3; ++i) sdk->queue_start(Start::FAIL_REPLY);
    a->request_rewarded_ad(Cat::XP_BONUS);
    EXPECT_TRUE(toasted("广告 SDK 初始化中，请稍候"));
    // The first failure has arrived by now, but the request stays pending because retries remain.
    frames(2);
    EXPECT_TRUE(a->is_ad_busy());
    // Each 2.5 seconds outlasts the retry delay: the first wait brings the second attempt, the
    // next the third, whose failure ends the request.
    seconds(2.5);
    seconds(2.5);
    EXPECT_FALSE(a->is_ad_busy());
    EXPECT_EQ(sdk->count_calls("start"), 3);
    EXPECT_TRUE(toasted("广告 SDK 初始化失败，请稍后再试"));
    // The next request begins a new series.
    sdk->queue_advert_replies({Code::REWARD_VERIFIED});
    a->request_rewarded_ad(Cat::XP_BONUS);
    frames(3);
    // Three failed starts and this new one make four. No outcome is queued for it, so the fake SDK
    // lets it succeed and the queued reply then grants.
    EXPECT_EQ(sdk->count_calls("start"), 4);
    EXPECT_EQ(grants.size(), 1u);
}

TEST_F(DailyAdTest, StartsThatNeverAnswerTimeOut) {
    DailyAdManager* a = start();
    for (int i = 0; i < 3; ++i) sdk->queue_start(Start::NO_REPLY);
    a->request_rewarded_ad(Cat::XP_BONUS);
    // An attempt runs out within 15.5 seconds and the next begins within a further 2.5. After the
    // third there is no retry to wait for, so the loop skips that wait and the request must be
    // over.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(a->is_ad_busy()) << i;
        seconds(15.5);           // the attempt's time limit
        if (i < 2) seconds(2.5); // the retry
    }
    EXPECT_FALSE(a->is_ad_busy());
    EXPECT_EQ(sdk->count_calls("start"), 3);
    EXPECT_TRUE(toasted("广告 SDK 初始化超时，请稍后再试"));
}

TEST_F(DailyAdTest, AdFreeUsesAndPermanentAdFreeGrantWithoutAnAdvert) {
    DailyAdManager* a = start();
    a->add_ad_free_uses(3);
    a->request_rewarded_ad(Cat::XP_BONUS);
    // The grant is made inside the request call itself, with no frame run in between. It spends
    // one of the three uses, hence the 2 left in the summary.
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_FALSE(grants[0].watched);
    EXPECT_EQ(grants[0].summary, "经验加成 +20%（当前 +20%）（免广告，剩余 2 次）");
    // With no advert watched the summary is shown as a notice, unlike after a watched one.
    EXPECT_TRUE(toasted(grants[0].summary));
    EXPECT_EQ(a->get_ad_free_uses(), 2);
    EXPECT_TRUE(sdk->calls().empty());
    a->set_ad_free_permanent(true);
    EXPECT_EQ(read_save()["daily_ad_free_permanent"], true);
    // The permanent flag covers the wheel, while the counted free uses do not.
    a->request_rewarded_ad(Cat::PHONE_WHEEL);
    EXPECT_EQ(a->get_phone_wheel_spin_count(), 1);
    // The single spin can be taken once; the second call finds a count of 0 and returns false.
    EXPECT_TRUE(a->consume_phone_wheel_spin());
    EXPECT_FALSE(a->consume_phone_wheel_spin());
    EXPECT_TRUE(sdk->calls().empty());
    // The one counted is the XP bonus, so a grant paid with a free use counts as a milestone
    // advert too.
    EXPECT_EQ(milestones()->get_lifetime_total(), 1); // the wheel counts no milestone advert
}

TEST_F(DailyAdTest, ItemPacksCheckRoomGiveToTheBackpackThenTheWarehouseAndCountToThree) {
    DailyAdManager* a = start();
    a->add_ad_free_uses(10);
    fill(backpack);
    fill(warehouse);
    // Room is checked before anything is spent: the request is refused and the ten free uses are
    // still there.
    a->request_rewarded_ad(Cat::REFORGE_STONE_PACK);
    EXPECT_TRUE(toasted("背包空间不足，请清理后再领取"));
    EXPECT_EQ(a->get_ad_free_uses(), 10);
    // One free warehouse slot takes the packs as one stack.
    warehouse->slot_datas[2] = nullptr;
    // Each pack holds 5 stones, so three make the stack of 15. The backpack is still full, which
    // sends them to the warehouse.
    for (int i = 0; i < 3; ++i) a->request_rewarded_ad(Cat::REFORGE_STONE_PACK);
    ASSERT_EQ(grants.size(), 3u);
    ASSERT_NE(warehouse->slot_datas[2], nullptr);
    EXPECT_EQ(warehouse->slot_datas[2]->get_quantity(), 15);
    EXPECT_NE(grants[2].summary.find("（今日 3 / 3 次）"), std::string::npos);
    EXPECT_EQ(stones(), 15);
    // The fourth request fails on the day's count and not for want of room, as the stack's own
    // slot is in use and free uses remain.
    a->request_rewarded_ad(Cat::REFORGE_STONE_PACK);
    EXPECT_TRUE(toasted("今日观看次数已用完"));
    EXPECT_EQ(grants.size(), 3u);
}

TEST_F(DailyAdTest, AGrantWhoseSaveFailsIsTakenBackEverywhere) {
    DailyAdManager* a = start();
    a->add_ad_free_uses(1);
    // Makes the profile far larger than the 4096 bytes allowed below, so that the next save cannot
    // fit. It is written now, while the limit is not yet in force.
    manager()->merge_profile_and_save(Json{{"filler", std::string(20000, 'x')}}, true);
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 4096;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    a->request_rewarded_ad(Cat::REFORGE_STONE_PACK);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // The limit and the handler apply to the whole process, so both are put back before the
    // checks, which may write output of their own.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(grants.empty());
    EXPECT_TRUE(toasted("发放成功但存档失败，奖励已撤回，请稍后再试"));
    // The rollback has to cover four places: the stones in the inventories, the day's count, the
    // spent free use and the milestone total.
    EXPECT_EQ(stones(), 0);
    EXPECT_EQ(a->get_reforge_stone_watch_count(), 0);
    EXPECT_EQ(a->get_ad_free_uses(), 1);
    EXPECT_EQ(milestones()->get_lifetime_total(), 0);
    // Nothing brings the grant back: the profile's keys were restored too, and the slot can be claimed.
    a->refresh_state_for_ui();
    EXPECT_EQ(a->get_reforge_stone_watch_count(), 0);
    // The returned free use pays for this second try, which now saves and gives the 5 stones once.
    a->request_rewarded_ad(Cat::REFORGE_STONE_PACK);
    EXPECT_EQ(grants.size(), 1u);
    EXPECT_EQ(stones(), 5);
    EXPECT_EQ(read_save()["daily_ad_reforge_stone_watch_count"], 1);
}

TEST_F(DailyAdTest, RandomBonusesRollAmongTheOpenTypesUpToTheirCaps) {
    // Three types stand at their cap of 50 and only gold is open, so the random roll can have one
    // outcome: 45 + 5 = 50. The trusted time and day match the clock, which keeps the start from
    // resetting these values.
    write_save(Json{{"daily_ad_last_trusted_unix", int64_t(NOON)},
                    {"daily_ad_last_utc_day", "2026-03-10"},
                    {"daily_ad_random_bonus_gold_percent", 45},
                    {"daily_ad_random_bonus_equip_drop_percent", 50},
                    {"daily_ad_random_bonus_attack_percent", 50},
                    {"daily_ad_random_bonus_hp_percent", 50}});
    DailyAdManager* a = start();
    a->set_ad_free_permanent(true);
    a->request_rewarded_ad(Cat::DAILY_RANDOM_BONUS);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].summary, "金币获取 +5%（当前 +50%）");
    EXPECT_DOUBLE_EQ(a->get_daily_random_gold_multiplier(), 1.5);
    // Gold is now at its cap as well, so no type is left to roll and the request is refused.
    a->request_rewarded_ad(Cat::DAILY_RANDOM_BONUS);
    EXPECT_TRUE(toasted("今日随机加成已达上限"));
    EXPECT_EQ(grants.size(), 1u);
}

TEST_F(DailyAdTest, MilestonesClaimEveryReachedTierAndStopAtFiveHundred) {
    // With 57 adverts counted and tier 30 claimed, tiers 40 and 50 are due and 60 is not.
    write_save(Json{{"rewarded_ad_lifetime_total", 57}, {"ad_milestone_claimed_tier", 30}});
    start();
    AdMilestoneManager* m = milestones();
    // Read silently: tiers 40 (backpack) and 50 (attack) are claimed.
    EXPECT_EQ(m->get_claimed_tier(), 50);
    EXPECT_EQ(manager()->get_backpack_size(), ProfileKeys::DEFAULT_BACKPACK_SIZE + 8);
    EXPECT_DOUBLE_EQ(manager()->get_permanent_attack_percent(), 1.0);
    std::vector<std::vector<std::string>> notices;
    // Connected after the load has claimed its tiers, so only the claims made from here on are
    // recorded.
    m->milestones_claimed.connect([&](const std::vector<std::string>& lines) { notices.push_back(lines); });
    // 57 + 3 = 60: the first two adverts reach no tier, the third claims one and sends the single
    // notice.
    for (int i = 0; i < 3; ++i) m->record_rewarded_ad_watched();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (std::vector<std::string>{AdMilestoneCatalog::format_milestone_line(60)}));
    EXPECT_EQ(manager()->get_warehouse_size(), ProfileKeys::DEFAULT_WAREHOUSE_SIZE + 8);
    EXPECT_EQ(manager()->get_ad_milestone_warehouse_bonus(), 8);
    // The next tier is 70, which is 70 - 60 = 10 adverts away.
    EXPECT_EQ(m->get_ads_until_next_milestone(), 10);

    // Both saved numbers lie above the last tier and are brought down to 500.
    m->reload_from_profile_data(Json{{"rewarded_ad_lifetime_total", 612}, {"ad_milestone_claimed_tier", 730}});
    EXPECT_EQ(m->get_lifetime_total(), 500);
    EXPECT_EQ(m->get_claimed_tier(), 500);
    int changes = 0;
    m->state_changed.connect([&] { ++changes; });
    // At the last tier another advert is not counted and no `state_changed` is sent.
    m->record_rewarded_ad_watched();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m->get_ads_until_next_milestone(), 0);
    const Json prepared = m->prepare_profile_for_cloud_import(Json{{"ad_milestone_claimed_tier", 55}});
    // 55 is not a tier, so it drops to the one below. The lifetime total was not in the imported
    // data and is not added to it.
    EXPECT_EQ(prepared["ad_milestone_claimed_tier"], 50);
    EXPECT_FALSE(prepared.contains("rewarded_ad_lifetime_total"));
}

TEST_F(DailyAdTest, ProfilePatchExportAndImport) {
    write_save(Json{{"daily_ad_last_trusted_unix", int64_t(NOON)},
                    {"daily_ad_last_utc_day", "2026-03-10"},
                    {"daily_ad_xp_bonus_percent", 45},
                    {"daily_ad_phone_wheel_spin_count", "2"}});
    DailyAdManager* a = start();
    // The save has a bonus of 45 but no watch count, so the count comes from the bonus: 45 / 20 is
    // 2.25, rounded up to 3.
    EXPECT_EQ(a->get_xp_watch_count(), 3);
    // The count was saved as text and is still read as a number.
    EXPECT_EQ(a->get_phone_wheel_spin_count(), 2);
    const Json exported = a->enrich_profile_for_export(Json{{"coins", 1}});
    EXPECT_EQ(exported["coins"], 1);
    // Deriving the count does not round the bonus itself, which is exported as the saved 45.
    EXPECT_EQ(exported["daily_ad_xp_bonus_percent"], 45);
    EXPECT_EQ(exported.size(), 21u); // the twenty keys and the coins
    const Json imported =
        a->prepare_profile_for_cloud_import(Json{{"daily_ad_free_uses", -3}, {"daily_ad_xp_watch_count", 9}});
    // Imported values are brought into range: -3 free uses become 0 and 9 watches become the limit
    // of 5.
    EXPECT_EQ(imported["daily_ad_free_uses"], 0);
    EXPECT_EQ(imported["daily_ad_xp_watch_count"], 5);
}

// ------------------------------------------------------------------------------------------------ the game's start

namespace {
// The game's own start-up on a save of an earlier advert day, or with the clock set back, beside the parts
// that their services lay over the profile at a write once they have read it: the farm, the pets, the
// placed objects and the butcher's queue and running job.
class DailyAdGameStart : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;

    void TearDown() override { quit(); }
    // The shutdown needs a live tree, and the user directory goes last so that it still exists for
    // anything written on the way out. With no tree the shutdown is skipped, so this can be called
    // before the first case and again after the last.
    void quit() {
        if (tree) game_shutdown(*tree);
        tree.reset();
        user.reset();
    }
    // A profile with something in each part the test compares. Its times are relative to `now`, so
    // the crop, the fed animal and the job are under way when the game starts.
    static Json saved_parts(int64_t now) {
        Json pets = Json::array();
        for (int i = 0; i < 12; ++i)
            pets.push_back(Json{{"instance_id", "pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
        Json farm{{"unlocked_plot_count", 4},
                  {"starter_granted", true},
                  {"plots", Json::array({Json{{"index", 1}, {"crop_id", "wheat"}, {"planted_at", now - 100}}})},
                  {"animals", Json::array({Json{{"pen_id", "chicken"},
                                                {"slot", 0},
                                                {"fed_until", now + 900},
                                                {"last_produce_at", now - 30},
                                                {"pending_qty", 3}}})}};
        // A storage chest as the game writes it: all 32 slots, the first holding wood.
        Json slots = Json::array({Json{{"item_path", "res://resources/items/wood"}, {"quantity", 7}}});
        while (slots.size() < 32) slots.push_back(nullptr);
        // The chest is saved in the full form the game writes, so the comparison after the start
        // can ask for equality.
        Json chest{{"id", "chest-1"}, {"placeable_id", "storage_chest"}, {"x", 300}, {"y", 300}, {"realm", "main"},
                   {"slots", slots}};
        Json cow{{"item_path", ""}, {"key", "livestock:0"}, {"identity_key", "livestock:0"},
                 {"slot", 0},       {"species", "cow"},     {"display_name", "牛"},
                 {"quantity", 1}};
        Json salmon{{"item_path", "res://resources/items/fish/三文鱼"},
                    {"key", "inst:0:2"},
                    {"identity_key", "fish:2:2.00:40.0"},
                    {"slot_idx", 2},
                    {"fish_weight_kg", 2.0},
                    {"fish_length_cm", 40.0},
                    {"quantity", 1}};
        return Json{
            {ProfileKeys::VERSION, ProfileKeys::SAVE_VERSION},
            {ProfileKeys::COINS, 640},
            {"farm_data", farm},
            {PetManager::PROFILE_KEY, Json{{"eggs", Json::array()}, {"pets", pets}, {"active_pet_ids", Json::array()}}},
            {PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS, Json::array({chest})},
            {ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB,
             Json{{"type", "livestock"}, {"entry", cow}, {"elapsed", 3.5}, {"duration", 14.0}}},
            {ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE, Json::array({salmon})}};
    }
};
} // namespace

// The start's forced write of a day roll or a block reaches the disk before the first frame, and holds
// every other part as it was saved: none of those services has read its part yet, and none is written.
TEST_F(DailyAdGameStart, TheStartWritesTheNewDayAtOnceAndEveryOtherPartAsSaved) {
    // The clock held still, so the start's "now" is the test's whatever second the start falls in.
    Time::set_unix_time_override(std::floor(Time::get_unix_time()));
    // Used both to build the save and to judge the result, which works because the clock does not
    // move in between.
    const int64_t now = DailyAdTimeGuard::now_unix();
    const std::string today = DailyAdTimeGuard::get_local_day_key();
    const struct {
        const char* name;
        int64_t trusted;
        std::string day;
        bool blocked;
    } cases[] = {
        {"an earlier day", now - 3 * 86400, "2000-01-01", false},
        {"the clock set back", now + 4000, today, true},
    };
    // The parts that must come through the start's write exactly as they were saved.
    const char* parts[] = {"farm_data", PetManager::PROFILE_KEY, PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS,
                           ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB, ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case's game before its directory is replaced, so the two never share
        // files.
        quit();
        user = std::make_unique<ScopedUserDir>();
        Json profile = saved_parts(now);
        profile[ProfileKeys::DAILY_AD_LAST_TRUSTED_UNIX] = c.trusted;
        profile[ProfileKeys::DAILY_AD_LAST_UTC_DAY] = c.day;
        // Both cases must clear these bonuses, one through the new day and the other through the
        // block.
        profile[ProfileKeys::DAILY_AD_XP_WATCH_COUNT] = 2;
        profile[ProfileKeys::DAILY_AD_XP_BONUS_PERCENT] = 40;
        profile["daily_ad_random_bonus_attack_percent"] = 10;
        ASSERT_TRUE(
            ProfileSaveCodec::write_file_text(ProfileKeys::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile)));
        tree = std::make_unique<SceneTree>();
        LaunchOptions options;
        options.headless = true;
        options.scene = MainMenu::SCENE_PATH;
        // An empty string is the answer of a start that succeeded.
        ASSERT_EQ(game_boot(*tree, options), "");
        // No frame has run: what the file holds now is the start's own write.
        Json saved;
        ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &saved);
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved[ProfileKeys::DAILY_AD_TIME_CHEAT_BLOCKED], c.blocked);
        EXPECT_EQ(saved[ProfileKeys::DAILY_AD_XP_WATCH_COUNT], 0);
        EXPECT_EQ(saved[ProfileKeys::DAILY_AD_XP_BONUS_PERCENT], 0);
        EXPECT_EQ(saved["daily_ad_random_bonus_attack_percent"], 0);
        EXPECT_EQ(saved[ProfileKeys::DAILY_AD_LAST_UTC_DAY], today);
        // After the earlier day the trusted time moves up to `now`; with the clock set back it
        // stays at `now` + 4000, the larger of the two.
        EXPECT_EQ(saved[ProfileKeys::DAILY_AD_LAST_TRUSTED_UNIX], std::max(now, c.trusted));
        EXPECT_EQ(saved[ProfileKeys::COINS], 640);
        // The farm's clock anchor is the farm clock's own, committed at every write whoever reads.
        saved["farm_data"].erase("time_anchor_unix");
        for (const char* part : parts)
            EXPECT_EQ(saved[part], profile[part]) << part << " was written before it was read";
        // The services then hold what was saved.
        tree->step(2);
        // Two frames give the services time to read their parts. The counts then show that the
        // early write cost them nothing: a running job, one fish and twelve pets.
        EXPECT_TRUE(autoload<ButcheryQueueManager>()->get_active_job().active);
        EXPECT_EQ(autoload<ButcheryQueueManager>()->get_fish_queue().size(), 1u);
        EXPECT_EQ(autoload<PetManager>()->get_collection().pets.size(), 12u);
        EXPECT_EQ(autoload<DailyAdManager>()->is_time_cheat_blocked(), c.blocked);
    }
}
