/*
 * Drives the toast hub through a real scene tree and checks what it queues, shows and fades. A
 * message passes through two stages: enqueue or a notify call puts a text, kind and duration on
 * the pending list, and a tree step turns pending entries into panels. So tests read the pending
 * list before a step and the active panels after it. The fixture builds a new tree and hub for
 * each test, and the tree owns the hub that the raw pointer refers to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
struct ToastTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    GameNotificationHub* hub = nullptr;
    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
        tree->step(1);
    }
    // Reads the texts back from the live panels in the hub's own order, oldest first, so a
    // comparison checks both which toasts survive and how they are ordered.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (PanelContainer* p : hub->get_active_toasts()) out.push_back(GameNotificationHub::get_toast_text(p));
        return out;
    }
    // Needs at least one active toast, because front() on an empty list is undefined.
    float alpha_of_first() { return hub->get_active_toasts().front()->get_modulate().a; }
};

TEST_F(ToastTest, ABurstShowsOnlyTheLastThreeInOrder) {
    for (const char* t : {"一", "二", "三", "四"}) hub->enqueue(t);
    EXPECT_TRUE(shown().empty()); // nothing until the end of the frame
    tree->step(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"二", "三", "四"}));
    EXPECT_TRUE(hub->get_pending().empty());
}

TEST_F(ToastTest, FortyInOneFrameDropTheFirstEightAndKeepTheLastThree) {
    for (int i = 0; i < 40; ++i) hub->enqueue("toast " + std::to_string(i));
    // Forty queued with room for 32 loses 40 - 32 = 8, so the first one left is number 8. The
    // assertion is fatal because the next line reads front().
    ASSERT_EQ(hub->get_pending().size(), 32u);
    EXPECT_EQ(hub->get_pending().front().text, "toast 8");
    tree->step(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"toast 37", "toast 38", "toast 39"}));
    tree->step(2); // the evicted panels are freed at the end of the frame
    ASSERT_NE(hub->get_node_or_null("ToastList"), nullptr);
    EXPECT_EQ(hub->get_node_or_null("ToastList")->get_child_count(), 3);
}

TEST_F(ToastTest, FadesRunOnTimeWhilePausedAndANewToastEvictsTheOldestAtOnce) {
    tree->set_paused(true);
    hub->enqueue("第一", GameNotificationHub::INFO, 2.0);
    tree->step(1);
    EXPECT_LT(alpha_of_first(), 0.5f);
    tree->advance(0.2);
    EXPECT_FLOAT_EQ(alpha_of_first(), 1.0f); // faded in after 0.14 s
    // About 2.2 s have now passed, beyond the 2.14 s where the hold ends but before the 2.46 s
    // where the toast is gone. The next 0.3 s cross that second limit.
    tree->advance(2.0);
    EXPECT_LT(alpha_of_first(), 1.0f); // fading out
    tree->advance(0.3);
    EXPECT_TRUE(shown().empty()); // 0.14 + 2.0 + 0.32 s in all
    for (const char* t : {"a", "b", "c"}) hub->enqueue(t);
    tree->step(1);
    tree->advance(1.0);
    hub->enqueue("d");
    tree->step(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(ToastTest, EqualMessagesAreNotMergedAndColoursFollowTheKind) {
    hub->enqueue("同样", GameNotificationHub::SUCCESS);
    hub->enqueue("同样", 7);
    tree->step(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"同样", "同样"}));
    // Kind 7 has no colour of its own and falls back to the one for INFO.
    EXPECT_EQ(GameNotificationHub::kind_color(7).r, GameNotificationHub::kind_color(GameNotificationHub::INFO).r);
    EXPECT_FLOAT_EQ(GameNotificationHub::kind_color(GameNotificationHub::WARNING).g, 0.76f);
    for (PanelContainer* p : hub->get_active_toasts()) EXPECT_EQ(p->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
}

TEST_F(ToastTest, FixedTextsKindsAndTimes) {
    struct Case {
        std::function<void()> call;
        std::string text;
        int kind;
        double duration;
    };
    // The rows also pin the fallbacks: an empty name becomes a general word, a count of 1 is not
    // printed, 1.2 s left is rounded up to 2, and 0.05 s left prints no number.
    const std::vector<Case> cases = {
        {[&] { hub->notify_trade_purchase("", 1, 50); }, "购买成功：物品（50 金币）", GameNotificationHub::SUCCESS,
         2.0},
        {[&] { hub->notify_trade_sell("木材", 3, 12); }, "出售成功：木材 ×3（+12 金币）", GameNotificationHub::SUCCESS,
         2.2},
        {[&] { hub->notify_cooking_success("", 1); }, "烹饪成功：食物", GameNotificationHub::SUCCESS, 2.0},
        {[&] { hub->notify_quick_use_healing_on_cooldown(1.2); }, "回血物品冷却中（2 秒）。",
         GameNotificationHub::WARNING, 2.2},
        {[&] { hub->notify_quick_use_healing_on_cooldown(0.05); }, "回血物品冷却中。", GameNotificationHub::WARNING,
         2.2},
        {[&] { hub->notify_inventory_full(); }, "背包已满，无法拾取物品。", GameNotificationHub::WARNING, 2.4},
        {[&] { hub->notify_progression_crash_recovery(7); }, "检测到上次异常退出，已补偿经验 +7",
         GameNotificationHub::SUCCESS, 3.5},
    };
    for (const Case& c : cases) {
        c.call();
        ASSERT_EQ(hub->get_pending().size(), 1u) << c.text;
        EXPECT_EQ(hub->get_pending().back().text, c.text);
        EXPECT_EQ(hub->get_pending().back().kind, c.kind);
        EXPECT_DOUBLE_EQ(hub->get_pending().back().duration, c.duration);
        // Empties the pending list, so the next case again finds exactly one entry.
        tree->step(1);
    }
    // A compensation of zero queues nothing.
    hub->notify_progression_crash_recovery(0);
    EXPECT_TRUE(hub->get_pending().empty());
}

TEST_F(ToastTest, EnglishTranslatesTheFixedTextButNotThePassedName) {
    auto* locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    locale->set_locale("en");
    const std::string expected = TextFormat::fill(locale->translate("购买成功：{0}（{1} 金币）"), {"物品", "50"});
    // Proves that the translated row kept its {0} placeholder; without it, the comparison below
    // would not show that the name passed through unchanged.
    ASSERT_NE(expected.find("物品"), std::string::npos);
    hub->notify_trade_purchase("", 1, 50);
    EXPECT_EQ(hub->get_pending().back().text, expected);
    hub->enqueue("背包已满，无法拾取物品。");
    EXPECT_EQ(hub->get_pending().back().text, locale->translate("背包已满，无法拾取物品。"));
}
} // namespace
