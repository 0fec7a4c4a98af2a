/*
 * Checks the buff display from text formatting up to the strip that follows a live player.
 * Snapshots carry an entry's data: the display helpers turn them into text, the tooltip and the
 * block show them, and the strip makes one block per entry of the component it is bound to. The
 * fixture sets a player on the manager before it creates the strip, and moves game time through
 * the virtual clock. Later tests swap or remove the player and expect the strip to rebind, retry
 * or empty itself.
 */
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/buffs/buff_display_util.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_block.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/buff_status_ui/buff_tooltip.hpp"

using namespace player_test;

namespace {

constexpr const char* NOT_A_BLOCK_SCENE = "res://tests/buff_strip/not_a_block";
// Initialising this constant runs the registration before the tests start. The scene's root is a
// plain Panel, so it loads but cannot serve as a block.
const bool registered_not_a_block = [] {
    SceneRegistry::register_scene(NOT_A_BLOCK_SCENE, [] { return std::make_unique<Panel>(); });
    return true;
}();

TEST(BuffDisplayUtil, StatNamesFollowTheLanguageAndNumbersStay) {
    SceneTree tree;
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    // The manager is added under its fixed node name and set to English. Tests here that have no
    // such node get the Chinese labels.
    locale->set_name(LocaleManager::NODE_NAME);
    locale->set_locale("en");
    BuffStatusSnapshot s;
    s.attack_damage_flat = 5;
    s.move_speed_mult = 0.5;
    s.crit_chance = 0.2;
    // A multiplier is shown as its distance from 1, so 0.5 gives (0.5 - 1) * 100 = -50%. A chance
    // is shown as it is and without a sign.
    EXPECT_EQ(BuffDisplayUtil::format_stat_lines(s), (std::vector<std::string>{"Attack +5", "Speed -50%", "Crit 20%"}));
}

TEST(BuffDisplayUtil, DurationsShowWholeSecondsPlainAndOthersWithOneDecimal) {
    const struct {
        double sec;
        const char* text;
    } cases[] = {{60.0, "60"}, {12.34, "12.3"},   {11.96, "12.0"}, {0.0, "0"},
                 {2.5, "2.5"}, {59.999999, "60"}, {0.04, "0.0"}};
    for (const auto& c : cases) EXPECT_EQ(BuffDisplayUtil::format_duration_sec(c.sec), c.text) << c.sec;
}

TEST(BuffDisplayUtil, StatLinesFollowTheirConditionsAndOrder) {
    BuffStatusSnapshot all;
    all.attack_damage_flat = 5;
    all.attack_damage_percent = 0.1;
    all.attack_speed_mult = 1.125; // 12.5 % rounds away from zero
    all.move_speed_mult = 1.2;
    all.damage_reduction_percent = 0.15;
    all.skill_cooldown_mult = 0.7;
    all.roll_reload_mult = 0.8;
    all.lifesteal_percent = 0.05;
    all.crit_chance = 0.2;
    all.defence_bonus = 3;
    // Bonuses and multipliers carry a sign, so 0.7 becomes -30%, while damage reduction, lifesteal
    // and crit are bare percentages. The order of the lines is part of what is checked.
    EXPECT_EQ(BuffDisplayUtil::format_stat_lines(all),
              (std::vector<std::string>{"攻击 +5", "伤害 +10%", "攻速 +13%", "移速 +20%", "减伤 15%", "战技冷却 -30%",
                                        "翻滚恢复 -20%", "吸血 5%", "暴击 20%", "护甲 +3"}));

    BuffStatusSnapshot slow;
    slow.move_speed_mult = 0.5;
    EXPECT_EQ(BuffDisplayUtil::format_stat_lines(slow), std::vector<std::string>{"移速 -50%"});

    // Neutral and out-of-range factors give no line.
    BuffStatusSnapshot neutral;
    neutral.roll_reload_mult = 1.0;
    // A multiplier of 0.0 counts as not set rather than as -100%.
    neutral.skill_cooldown_mult = 0.0;
    neutral.move_speed_mult = 0.0;
    // Attack speed below 1 gives no line, unlike move speed, where 0.5 is shown as -50%.
    neutral.attack_speed_mult = 0.5;
    neutral.attack_damage_flat = -2;
    EXPECT_TRUE(BuffDisplayUtil::format_stat_lines(neutral).empty());
}

// Builds a snapshot with a chosen moment on the game clock. now and expires are milliseconds while
// duration is seconds, so the remaining time is (expires - now) / 1000.
BuffStatusSnapshot timed(const char* id, bool debuff, int64_t now, int64_t expires, double duration) {
    BuffStatusSnapshot s;
    s.buff_id = id;
    s.is_debuff = debuff;
    s._game_time_msec = now;
    s.expires_at_msec = expires;
    s.duration_sec = duration;
    return s;
}

TEST(BuffTooltipFill, ShowsNameKindTimeAndStatsOnceItEntersTheScene) {
    SceneTree tree;
    BuffStatusSnapshot buff = timed("might", false, 1000, 5500, 10.0);
    buff.display_name = "力量药水";
    buff.description = "更有力";
    buff.tier = ConsumableTier::ADVANCED;
    buff.attack_damage_percent = 0.1;
    auto* tip = tree.get_root()->add_child(std::make_unique<BuffTooltip>());
    auto* open = static_cast<BuffTooltip*>(tip);
    EXPECT_EQ(open->get_name_label()->get_text(), "") << "without a snapshot it stays empty";

    auto made = std::make_unique<BuffTooltip>();
    // The snapshot is handed over before the tooltip enters the tree, since the labels are filled
    // on entry.
    made->set_snapshot(buff);
    auto* t = static_cast<BuffTooltip*>(tree.get_root()->add_child(std::move(made)));
    EXPECT_EQ(t->get_name_label()->get_text(), "力量药水");
    EXPECT_EQ(t->get_type_label()->get_text(), "增益 · " + ConsumableTier::display_name(ConsumableTier::ADVANCED));
    EXPECT_EQ(t->get_desc_label()->get_text(), "更有力");
    // (5500 - 1000) / 1000 leaves 4.5 seconds, and the whole total of 10.0 prints without a
    // decimal.
    EXPECT_EQ(t->get_time_label()->get_text(), "剩余 4.5 / 10 秒");
    EXPECT_EQ(t->get_stats_label()->get_text(), "伤害 +10%");
    EXPECT_TRUE(t->get_stats_label()->is_visible());

    BuffStatusSnapshot debuff = timed("frost", true, 0, 3000, 0.0);
    auto made2 = std::make_unique<BuffTooltip>();
    made2->set_snapshot(debuff);
    auto* d = static_cast<BuffTooltip*>(tree.get_root()->add_child(std::move(made2)));
    EXPECT_EQ(d->get_name_label()->get_text(), "frost") << "no display name: the id is the title";
    EXPECT_EQ(d->get_type_label()->get_text(), "减益");
    // 3000 ms left prints as 3. The floored total of 0.001 is not whole, so it takes the
    // one-decimal form and reads 0.0 instead of 0.
    EXPECT_EQ(d->get_time_label()->get_text(), "剩余 3 / 0.0 秒") << "the total is floored at 0.001";
    EXPECT_FALSE(d->get_stats_label()->is_visible());
}

// Gives each test a body with its buff component and a strip already bound to it. The tree owns
// all three nodes; the pointers here merely refer to them.
class BuffStrip : public PlayerWorld {
protected:
    FakeBody* body = nullptr;
    PlayerBuffComponent* buffs = nullptr;
    BuffStatusUi* strip = nullptr;

    void SetUp() override {
        PlayerWorld::SetUp();
        Time::use_virtual_clock(true);
        start(false);
        std::tie(body, buffs) = make_body();
        // The player has to be known to the manager before the strip is created, or the strip
        // would start unbound and wait for its retry.
        manager->set_player(body);
        strip = tree->get_root()->make_child<BuffStatusUi>();
        strip->fallback_icon = "res://icons/fallback";
        tree->step(1);
    }

    std::pair<FakeBody*, PlayerBuffComponent*> make_body() {
        auto* b = tree->get_root()->make_child<FakeBody>();
        auto* c = b->make_child<PlayerBuffComponent>();
        return {b, c};
    }

    // Lists the ids of a row's blocks in child order. A block queued for deletion stays a child
    // until the frame ends, so it is skipped; otherwise entries that have already ended would
    // still be listed.
    static std::vector<std::string> ids(const HBoxContainer* row) {
        std::vector<std::string> out;
        for (Node* child : row->get_children()) {
            auto* block = dynamic_cast<BuffStatusBlock*>(child);
            if (block != nullptr && !block->is_queued_for_deletion()) out.push_back(block->buff_id);
        }
        return out;
    }
};

TEST_F(BuffStrip, RowsShowOnlyWhileTheyHoldEntriesAndKeepTheirOrder) {
    ASSERT_TRUE(strip->is_bound());
    EXPECT_FALSE(strip->is_visible());
    EXPECT_FALSE(strip->get_buffs_row()->is_visible());
    EXPECT_FALSE(strip->get_debuffs_row()->is_visible());

    buffs->apply_debuff("frost", 4.0, "冰冻", "", "", 0.5);
    // No frame is stepped after the debuff is applied: the strip reacts to the component's change
    // at once.
    EXPECT_TRUE(strip->is_visible());
    EXPECT_TRUE(strip->get_debuffs_row()->is_visible());
    EXPECT_FALSE(strip->get_buffs_row()->is_visible());
    BuffStatusBlock* frost = strip->find_block("frost");
    ASSERT_NE(frost, nullptr);
    EXPECT_EQ(frost->get_snapshot().icon, "res://icons/fallback") << "an entry without an icon takes the fallback";
    EXPECT_EQ(frost->get_border_tint()->get_color(), BuffStatusBlock::DEBUFF_TINT);
    EXPECT_DOUBLE_EQ(frost->get_bar()->get_max(), 4.0);
    EXPECT_DOUBLE_EQ(frost->get_bar()->get_value(), 4.0);

    buffs->apply_debuff("burn", 2.0, "灼烧", "", "res://icons/burn");
    // Applying frost again refreshes the running entry instead of adding one. It keeps its place
    // ahead of burn, and the bar's maximum goes from 4 to the new 6 seconds.
    buffs->apply_debuff("frost", 6.0, "冰冻");
    EXPECT_EQ(strip->find_block("frost"), frost) << "an entry that lives keeps its block";
    EXPECT_EQ(ids(strip->get_debuffs_row()), (std::vector<std::string>{"frost", "burn"}));
    EXPECT_EQ(frost->get_snapshot().icon, "res://icons/fallback") << "the fallback stays until the entry ends";
    EXPECT_DOUBLE_EQ(frost->get_bar()->get_max(), 6.0);

    buffs->remove_debuff("frost");
    tree->step(1);
    EXPECT_EQ(ids(strip->get_debuffs_row()), std::vector<std::string>{"burn"});
    EXPECT_EQ(strip->find_block("frost"), nullptr);
    buffs->remove_debuff("burn");
    // Hiding follows the last removal directly, without waiting for a frame.
    EXPECT_FALSE(strip->is_visible());
}

TEST_F(BuffStrip, BarsDrainInGameTimeAndStandStillWhilePaused) {
    buffs->apply_debuff("frost", 4.0, "冰冻");
    BuffStatusBlock* block = strip->find_block("frost");
    ASSERT_NE(block, nullptr);
    const double at_start = block->get_bar()->get_value();
    Time::advance_virtual_usec(1'000'000);
    tree->step(1);
    // One second has gone from the bar; the tolerance leaves room for the stepped frame itself.
    EXPECT_NEAR(block->get_bar()->get_value(), at_start - 1.0, 0.05);
    // Exact equality holds because the bar takes its value from the component's remaining time
    // instead of counting down by itself.
    EXPECT_DOUBLE_EQ(block->get_bar()->get_value(), buffs->get_remaining_sec("frost"));

    tree->set_paused(true);
    // The block is made to process during the pause. Without this an unchanged bar would merely
    // show that the block had stopped updating, not that the game clock stands still.
    block->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    tree->step(1);
    const double frozen = block->get_bar()->get_value();
    Time::advance_virtual_usec(2'000'000);
    tree->step(2);
    EXPECT_DOUBLE_EQ(block->get_bar()->get_value(), frozen) << "the game clock stands still while paused";

    // The tooltip opened now keeps that moment's remaining time.
    std::unique_ptr<Control> tip = block->_make_custom_tooltip(" ");
    // The raw pointer is taken before ownership moves into the tree, as tip is empty afterwards.
    auto* tooltip = dynamic_cast<BuffTooltip*>(tip.get());
    ASSERT_NE(tooltip, nullptr);
    tree->get_root()->add_child(std::move(tip));
    const std::string opened = "剩余 " + BuffDisplayUtil::format_duration_sec(frozen) + " / 4 秒";
    EXPECT_EQ(tooltip->get_time_label()->get_text(), opened);
    tree->set_paused(false);
    tree->step(1);
    Time::advance_virtual_usec(1'000'000);
    tree->step(1);
    EXPECT_LT(block->get_bar()->get_value(), frozen);
    EXPECT_EQ(tooltip->get_time_label()->get_text(), opened) << "the tooltip does not tick";
    EXPECT_EQ(tooltip->get_name_label()->get_text(), "冰冻");
}

TEST_F(BuffStrip, PoisonShowsTheLiveIconAndOtherEntriesTheirTexture) {
    buffs->apply_debuff(BuffStatusBlock::PLAYER_POISON_DEBUFF_ID, 3.0, "中毒", "", "res://icons/poison");
    BuffStatusBlock* block = strip->find_block(BuffStatusBlock::PLAYER_POISON_DEBUFF_ID);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->get_poison_icon(), nullptr);
    EXPECT_FALSE(block->get_icon()->is_visible());
    // An icon path was passed, yet no texture is set: the id picks the live icon, and the ordinary
    // one stays hidden and empty.
    EXPECT_EQ(block->get_icon()->get_texture(), nullptr);
    TextureRect* live = block->get_poison_icon();
    buffs->apply_debuff(BuffStatusBlock::PLAYER_POISON_DEBUFF_ID, 3.0, "中毒");
    EXPECT_EQ(block->get_poison_icon(), live) << "made once per block";

    // A block reused for another entry drops the live icon.
    BuffStatusSnapshot other = timed("burn", true, 0, 1000, 1.0);
    // The same block now receives a snapshot with another id, so the choice between live icon and
    // texture must be made again on every update, not just at setup.
    block->update_from_snapshot(other);
    EXPECT_EQ(block->get_poison_icon(), nullptr);
    EXPECT_TRUE(block->get_icon()->is_visible());
}

TEST_F(BuffStrip, ALevelSwapRebuildsEveryBlockFromTheNewBodyInListOrder) {
    buffs->apply_debuff("frost", 4.0, "冰冻");
    BuffStatusBlock* old_block = strip->find_block("frost");
    auto [next_body, next_buffs] = make_body();
    // Burn goes in first here, so the expected order can come from the new component's list alone
    // and not from the frost block that was already shown.
    next_buffs->apply_debuff("burn", 2.0, "灼烧");
    next_buffs->apply_debuff("frost", 5.0, "冰冻");
    manager->set_player(next_body);
    strip->rebind_player();
    EXPECT_EQ(strip->get_bound_component(), next_buffs);
    // A rebind makes a new block even for an id that was on show, unlike a refresh within one
    // component. The old pointer may still be read because its deletion is queued and no frame has
    // run since.
    EXPECT_NE(strip->find_block("frost"), old_block);
    EXPECT_TRUE(old_block->is_queued_for_deletion());
    EXPECT_EQ(ids(strip->get_debuffs_row()), (std::vector<std::string>{"burn", "frost"}));

    // The old component no longer drives the strip.
    buffs->apply_debuff("slow", 3.0, "迟缓");
    EXPECT_EQ(strip->find_block("slow"), nullptr);

    // No live player: unbound, blocks gone, hidden.
    manager->set_player(nullptr);
    // With no player to bind, the rebind still has to let go of the previous component, whose
    // entries are still running.
    strip->rebind_player();
    EXPECT_FALSE(strip->is_bound());
    EXPECT_FALSE(strip->is_visible());
}

TEST_F(BuffStrip, ALaterPlayerIsBoundByTheRetry) {
    auto* late = tree->get_root()->make_child<BuffStatusUi>();
    tree->step(1);
    manager->set_player(nullptr);
    auto* fresh = tree->get_root()->make_child<BuffStatusUi>();
    tree->step(1);
    // This strip was bound while the player existed, and it stays bound after the manager's player
    // is cleared.
    EXPECT_TRUE(late->is_bound());
    EXPECT_FALSE(fresh->is_bound());
    manager->set_player(body);
    // The debuff is applied before the strip is bound, so its block must come from reading the
    // component's existing entries, not from a change signal.
    buffs->apply_debuff("frost", 4.0, "冰冻");
    // 1.1 seconds of frames give the unbound strip time to look for a player again.
    tree->advance(1.1);
    EXPECT_TRUE(fresh->is_bound());
    EXPECT_NE(fresh->find_block("frost"), nullptr);
}

TEST_F(BuffStrip, MissingOrWrongBlockScenesMakeNoBlocks) {
    for (const char* scene : {"", NOT_A_BLOCK_SCENE}) {
        strip->block_scene = scene;
        // The rebind clears the strip's blocks, so the round starts with the new scene and an
        // empty row.
        strip->rebind_player();
        // The scene name is part of the id, so each round applies a new entry instead of
        // refreshing the previous one.
        buffs->apply_debuff(std::string("frost") + scene, 4.0, "冰冻");
        EXPECT_EQ(strip->find_block(std::string("frost") + scene), nullptr) << scene;
        // The component does hold an entry here, so visibility follows the blocks that were really
        // made.
        EXPECT_FALSE(strip->is_visible());
        EXPECT_TRUE(ids(strip->get_debuffs_row()).empty());
    }
}

TEST(BuffStatusBlockTooltip, NoneWithoutASnapshotAndTheBuffLookWithOne) {
    SceneTree tree;
    auto* block = tree.get_root()->make_child<BuffStatusBlock>();
    EXPECT_EQ(block->get_tooltip_text(), " ");
    EXPECT_EQ(block->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
    EXPECT_EQ(block->_make_custom_tooltip(" "), nullptr);
    block->setup(timed("might", false, 0, 90'000, 60.0));
    EXPECT_EQ(block->get_border_tint()->get_color(), BuffStatusBlock::BUFF_TINT);
    ASSERT_NE(block->get_fill_style(), nullptr);
    EXPECT_EQ(block->get_fill_style()->bg_color, BuffStatusBlock::BUFF_FILL);
    // 90 seconds remain against a duration of 60, so the value is capped at the bar's maximum.
    EXPECT_DOUBLE_EQ(block->get_bar()->get_value(), 60.0) << "a merge past the last duration shows a full bar";
    EXPECT_NE(block->_make_custom_tooltip(" "), nullptr);
}

} // namespace
