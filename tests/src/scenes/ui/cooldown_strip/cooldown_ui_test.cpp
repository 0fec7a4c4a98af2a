#include <gtest/gtest.h>

#include "engine/scene/timer.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_links.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"

using namespace player_test;

namespace {

// A player body whose remaining roll time is set by hand, so a test decides what the next poll
// reads.
class RollingBody : public FakeBody, public RollReloadTimerSource {
public:
    double roll_timer = 0.0;
    double get_roll_reload_timer() const override { return roll_timer; }
};

class FakeTool : public ToolScene {
public:
    std::shared_ptr<ItemData> data;
    double skill_cd = 8.0;
    bool has_weapon_skill() const override { return true; }
    std::shared_ptr<ItemData> get_current_tool_data() const override { return data; }
    double get_skill_cooldown() const override { return skill_cd; }
};

// Only "aegis" has a display name; other ids give an empty string, which makes the strip fall back
// to the id in its tooltip.
class FakeAffixes : public Node, public EquipAffixCooldownSource {
public:
    Json entries = Json::array();
    const Json& get_cooldown_display_entries() const override { return entries; }
    std::string get_skill_display_name(const std::string& id) const override { return id == "aegis" ? "神盾" : ""; }
};

class CooldownStrip : public PlayerWorld {
protected:
    RollingBody* body = nullptr;
    CooldownUi* strip = nullptr;
    std::shared_ptr<ItemDataTool> sword = std::make_shared<ItemDataTool>();

    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        body = tree->get_root()->make_child<RollingBody>();
        manager->set_player(body);
        sword->template_item_path = SWORD;
        strip = tree->get_root()->make_child<CooldownUi>();
        tree->step(1);
    }
    // Counts live blocks only. A block queued for deletion stays among the children until the
    // frame ends, so a plain child count would be too high right after a poll.
    int blocks() const {
        int n = 0;
        for (Node* c : strip->get_box()->get_children()) n += c->is_queued_for_deletion() ? 0 : 1;
        return n;
    }
};

TEST_F(CooldownStrip, TheRollBlockFollowsTheBodysReloadAndEndsWithIt) {
    body->roll_timer = 3.0;
    manager->emit_roll_cooldown(3.0);
    manager->emit_roll_cooldown(3.0);
    ASSERT_EQ(blocks(), 1) << "a second signal in the same frame makes no second block";
    CooldownBlock* block = strip->find_block("roll");
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->is_poll_driven());
    tree->step(1);
    // The block starts out on its own timer and is handed over to polling within the first frame.
    EXPECT_TRUE(block->is_poll_driven());
    EXPECT_EQ(block->get_icon_path(), CooldownUi::DEFAULT_ROLL_ICON);
    body->roll_timer = 1.5;
    strip->poll_now();
    EXPECT_DOUBLE_EQ(block->get_bar()->get_value(), 1.5);
    EXPECT_DOUBLE_EQ(block->get_bar()->get_max(), 3.0);
    // Slightly above zero, yet the poll already treats the reload as over.
    body->roll_timer = 0.005;
    strip->poll_now();
    tree->step(1);
    EXPECT_EQ(blocks(), 0);

    // A player that is gone reads 0 and its block goes at the next poll.
    body->roll_timer = 2.0;
    manager->emit_roll_cooldown(2.0);
    tree->step(1);
    ASSERT_EQ(blocks(), 1);
    manager->set_player(nullptr);
    strip->poll_now();
    tree->step(1);
    EXPECT_EQ(blocks(), 0);
}

TEST_F(CooldownStrip, WeaponSkillsShareOneBlockPerTemplateUntilTheDeadlineIsCleared) {
    auto* tool = tree->get_root()->make_child<FakeTool>();
    tool->data = sword;
    // The tool's 8.0 seconds times this factor give the 4.0 expected as the block's length.
    body->skill_factor = 0.5;
    // Registers the lock that the poll looks up for this sword; resetting the combat cooldowns
    // further down clears it, and the block goes with it.
    manager->notify_weapon_skill_used(sword.get(), 4.0);
    manager->emit_tool_skill_cooldown(tool);
    tree->step(1);
    ASSERT_EQ(blocks(), 1);
    // The key comes from the sword's data, not from the tool node, so a second signal finds the
    // same block instead of adding one.
    CooldownBlock* block = strip->find_block(PlayerManager::weapon_skill_lock_key(sword.get()));
    ASSERT_NE(block, nullptr);
    EXPECT_DOUBLE_EQ(block->cooldown, 4.0);
    manager->emit_tool_skill_cooldown(tool);
    tree->step(1);
    EXPECT_EQ(blocks(), 1);
    EXPECT_DOUBLE_EQ(block->cooldown, 4.0) << "the first full length stays";

    manager->reset_combat_cooldowns();
    strip->poll_now();
    tree->step(1);
    EXPECT_EQ(blocks(), 0);

    // Ignored: a multiplied length of 0, a tool without data, a null tool.
    tool->skill_cd = 0.0;
    manager->emit_tool_skill_cooldown(tool);
    tool->skill_cd = 5.0;
    tool->data = nullptr;
    manager->emit_tool_skill_cooldown(tool);
    manager->emit_tool_skill_cooldown(nullptr);
    tree->step(1);
    EXPECT_EQ(blocks(), 0);
}

TEST_F(CooldownStrip, ArmourAffixRechargesComeFromThePollAlone) {
    auto* affixes = tree->get_root()->make_child<FakeAffixes>();
    affixes->set_name(EquipAffixCooldownSource::NODE_NAME);
    affixes->entries = Json::parse(R"([
        {"affix_id": "aegis", "remaining_sec": 4.26, "total_sec": 12.0, "icon": ""},
        {"affix_id": "poise", "remaining_sec": 0.01, "total_sec": 8.0},
        {"affix_id": "", "remaining_sec": 3.0, "total_sec": 8.0},
        {"affix_id": "zero", "remaining_sec": 3.0, "total_sec": 0.0},
        7
    ])");
    strip->poll_now();
    // Only the first of the five entries qualifies: the others have almost no time left, an empty
    // id, a total of zero, or are no object at all.
    ASSERT_EQ(blocks(), 1);
    CooldownBlock* aegis = strip->find_block("equip_affix|aegis");
    ASSERT_NE(aegis, nullptr);
    EXPECT_EQ(aegis->get_tooltip_text(), "神盾 · 4.3 秒");
    tree->step(1);
    EXPECT_TRUE(aegis->is_poll_driven());

    affixes->entries = Json::parse(R"([{"affix_id": "aegis", "remaining_sec": 20.0, "total_sec": 12.0},
                                       {"affix_id": "odd", "remaining_sec": 5.0, "total_sec": 6.0}])");
    strip->poll_now();
    EXPECT_EQ(blocks(), 2);
    // 20 seconds remain of a total of 12, so the bar stops at 12 while the tooltip still gives the
    // real 20.
    EXPECT_DOUBLE_EQ(aegis->get_bar()->get_value(), 12.0) << "a bar never shows more than full";
    EXPECT_EQ(aegis->get_tooltip_text(), "神盾 · 20 秒");
    EXPECT_EQ(strip->find_block("equip_affix|odd")->get_tooltip_text(), "odd · 5 秒");

    affixes->entries = Json::array();
    strip->poll_now();
    tree->step(1);
    EXPECT_EQ(blocks(), 0);
}

TEST(CooldownBlockTest, ATimerDrivenBlockFreesItselfAndAPollDrivenOneNever) {
    SceneTree tree;
    auto* timed = tree.get_root()->make_child<CooldownBlock>();
    WeakRef<CooldownBlock> weak(timed);
    EXPECT_DOUBLE_EQ(timed->get_bar()->get_max(), 1.0);
    EXPECT_FALSE(timed->get_timer()->is_stopped());
    // Just past the default length of one second, after which the block's own timer has freed it.
    tree.advance(1.1);
    EXPECT_EQ(weak.get(), nullptr);

    auto* polled = tree.get_root()->make_child<CooldownBlock>();
    polled->update_external_progress(-1.0, 0.0);
    EXPECT_TRUE(polled->is_poll_driven());
    // A total of 0 is raised to 0.001 so that the bar keeps a usable range, and the negative
    // remainder becomes 0.
    EXPECT_DOUBLE_EQ(polled->get_bar()->get_max(), 0.001);
    EXPECT_DOUBLE_EQ(polled->get_bar()->get_value(), 0.0);
    WeakRef<CooldownBlock> kept(polled);
    // Twice the default length: once polled, a block no longer ends by its timer and stays until
    // someone removes it.
    tree.advance(2.0);
    EXPECT_NE(kept.get(), nullptr);
}

} // namespace

TEST(CooldownTooltip, SecondsRoundToATenthAndWholeNumbersDropTheDecimal) {
    EXPECT_EQ(CooldownUi::affix_tooltip("火焰", 4.26), "火焰 · 4.3 秒");
    EXPECT_EQ(CooldownUi::affix_tooltip("火焰", 5.0), "火焰 · 5 秒");
    // 4.96 rounds to 5.0 and keeps its decimal, while an exact 5.0 prints as 5: the decimal is
    // dropped by the value given, not by the rounded one.
    EXPECT_EQ(CooldownUi::affix_tooltip("火焰", 4.96), "火焰 · 5.0 秒");
}
