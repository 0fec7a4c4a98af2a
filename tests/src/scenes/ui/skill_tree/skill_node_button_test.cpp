// The skill node button: its text, learn states (a ranked skill with a short prerequisite is locked, ranks
// above the maximum read as they are), base colours by weapon, type and branch, the looks by state with the
// highlight and dimming rules, one frame for every pointer state, and the colour operations themselves.
#include <gtest/gtest.h>

#include "engine/scene/canvas_layer.hpp"
#include "skill_tree_test_support.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_colors.hpp"

namespace {

using Mode = SkillNodeButton::HighlightMode;
using State = SkillNodeButton::LearnState;

// The tolerance of 0.0001 per channel allows for rounding, as expected colours are often chains of
// float blends. The label tells which row of a table failed.
void expect_color(Color got, Color want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

TEST(SkillTreeColors, DarkenLightenAndBlendAsTheirNamesSay) {
    // Darkening by 0.25 multiplies by 0.75, so red goes from 0.4 to 0.3; lightening by 0.5 covers
    // half the way to 1, so 0.4 becomes 0.7. Blending by 0.5 covers half the way to the target in
    // each channel, alpha included: 0.5 to 0.75.
    const Color c{0.4f, 0.6f, 0.8f, 0.5f};
    expect_color(SkillTreeColors::darkened(c, 0.25f), {0.3f, 0.45f, 0.6f, 0.5f}, "darkened keeps alpha");
    expect_color(SkillTreeColors::lightened(c, 0.5f), {0.7f, 0.8f, 0.9f, 0.5f}, "lightened keeps alpha");
    expect_color(SkillTreeColors::blended(c, 0.5f, {0.0f, 0.0f, 0.0f, 1.0f}), {0.2f, 0.3f, 0.4f, 0.75f},
                 "blended moves alpha too");
}

TEST(SkillNodeButtonRules, LearnStatesByUnlockAndRank) {
    // The lock is judged before the rank, so 5 of 8 is still LOCKED. Once unlocked, MAXED starts
    // at the maximum and takes in ranks past it: 12 of 8 must not read as PARTIAL.
    struct Case {
        bool unlocked;
        int64_t rank, max;
        State want;
    } cases[] = {
        {false, 5, 8, State::LOCKED}, // ranks held under a short prerequisite
        {true, 0, 8, State::UNLEARNED}, {true, 3, 8, State::PARTIAL},
        {true, 8, 8, State::MAXED},     {true, 12, 8, State::MAXED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkillNodeButton::learn_state_of(c.unlocked, c.rank, c.max), c.want) << c.rank << "/" << c.max;
}

TEST(SkillNodeButtonRules, BaseColoursByWeaponTypeAndBranch) {
    // The type is set as well, to show that the weapon colour is chosen ahead of it.
    SkillDefinition sword;
    sword.weapon_kind = SkillDefinition::SWORD;
    sword.skill_type = SkillDefinition::FURY;
    SkillDefinition combat_foundation;
    combat_foundation.skill_type = SkillDefinition::FOUNDATION;
    combat_foundation.branch = SkillDefinition::COMBAT;
    SkillDefinition tactics;
    tactics.skill_type = SkillDefinition::TACTICS;
    SkillDefinition unknown;
    // A type made from a bare number, to reach the fallback colour.
    unknown.skill_type = SkillDefinition::SkillType(42);
    expect_color(SkillNodeButton::base_color_of(sword), {0.78f, 0.42f, 0.38f}, "sword whatever its type");
    expect_color(SkillNodeButton::base_color_of(combat_foundation), {0.85f, 0.38f, 0.32f}, "combat branch");
    expect_color(SkillNodeButton::base_color_of(tactics), {0.72f, 0.48f, 0.9f}, "tactics");
    expect_color(SkillNodeButton::base_color_of(unknown), {0.5f, 0.5f, 0.5f}, "unknown: grey");
}

TEST(SkillNodeButtonRules, LooksByStateHighlightAndDimming) {
    using SkillTreeColors::blended;
    using SkillTreeColors::darkened;
    using SkillTreeColors::lightened;
    // The locked rows owe nothing to this colour; the backgrounds of the other rows are derived
    // from it.
    const Color base{0.35f, 0.72f, 0.42f};
    const Color gold{0.98f, 0.86f, 0.38f};
    // Shared by two rows, because a highlight blends over the background the state already gives.
    // Red, for example: 0.35 moves 0.52 of the way to 0.22, giving 0.2824, and darkening by 0.18
    // leaves about 0.2316.
    const Color unlearned_bg = darkened(blended(base, 0.52f, {0.22f, 0.25f, 0.3f}), 0.18f);
    // Border width is 3 for a selected node, 1 for a dimmed one and 2 otherwise. The last two rows
    // are both PARTIAL with dimmed set and differ only in mode: NONE gives the faded look, while
    // PREREQ starts from the undimmed darkened(base, 0.15), so dimming leaves no trace in it.
    struct Case {
        const char* what;
        State state;
        Mode mode;
        bool dimmed;
        Color background, border, text;
        int width;
    } cases[] = {
        {"locked",
         State::LOCKED,
         Mode::NONE,
         false,
         {0.2f, 0.21f, 0.24f, 0.88f},
         {0.36f, 0.38f, 0.42f, 0.9f},
         {0.58f, 0.59f, 0.62f, 0.85f},
         2},
        {"locked selected keeps its background and text",
         State::LOCKED,
         Mode::SELECTED,
         false,
         {0.2f, 0.21f, 0.24f, 0.88f},
         gold,
         {0.58f, 0.59f, 0.62f, 0.85f},
         3},
        {"unlearned",
         State::UNLEARNED,
         Mode::NONE,
         false,
         unlearned_bg,
         darkened(blended(base, 0.45f, {0.55f, 0.6f, 0.68f}), 0.05f),
         {0.72f, 0.76f, 0.82f},
         2},
        {"unlearned as a prerequisite",
         State::UNLEARNED,
         Mode::PREREQ,
         false,
         darkened(blended(unlearned_bg, 0.24f, {0.42f, 0.58f, 0.68f}), 0.04f),
         {0.5f, 0.74f, 0.9f},
         blended({0.72f, 0.76f, 0.82f}, 0.3f, {0.78f, 0.9f, 0.98f}),
         2},
        {"partial", State::PARTIAL, Mode::NONE, false, darkened(base, 0.15f), lightened(base, 0.15f), {1, 1, 1}, 2},
        {"partial unlock",
         State::PARTIAL,
         Mode::UNLOCK,
         false,
         darkened(blended(darkened(base, 0.15f), 0.2f, {0.3f, 0.3f, 0.3f}), 0.04f),
         {0.54f, 0.76f, 0.58f},
         {0.9f, 1.0f, 0.94f},
         2},
        {"maxed", State::MAXED, Mode::NONE, false, darkened(base, 0.08f), gold, {1, 1, 1}, 2},
        {"maxed selected",
         State::MAXED,
         Mode::SELECTED,
         false,
         darkened(darkened(base, 0.08f), 0.06f),
         gold,
         {0.92f, 0.98f, 1.0f},
         3},
        {"dimmed",
         State::PARTIAL,
         Mode::NONE,
         true,
         darkened(blended(darkened(base, 0.15f), 0.55f, {0.14f, 0.15f, 0.18f}), 0.1f),
         {0.5f, 0.5f, 0.5f},
         {0.5f, 0.51f, 0.54f, 0.82f},
         1},
        {"a highlight wins over dimming",
         State::PARTIAL,
         Mode::PREREQ,
         true,
         darkened(blended(darkened(base, 0.15f), 0.24f, {0.42f, 0.58f, 0.68f}), 0.04f),
         {0.5f, 0.74f, 0.9f},
         {0.88f, 0.96f, 1.0f},
         2},
    };
    for (const Case& c : cases) {
        const SkillNodeButton::Look look = SkillNodeButton::look_of(c.state, base, c.mode, c.dimmed);
        expect_color(look.background, c.background, std::string(c.what) + ": background");
        expect_color(look.border, c.border, std::string(c.what) + ": border");
        expect_color(look.text, c.text, std::string(c.what) + ": text");
        EXPECT_EQ(look.border_width, c.width) << c.what;
    }
}

class SkillNodeButtonTest : public skill_tree_test::SkillWorld {
protected:
    // Each call adds a fresh layer with one button under the root, so buttons from earlier calls
    // stay in the tree beside the new one. The id has to be in the catalog, because the index goes
    // straight into the subscript.
    SkillNodeButton* button_for(const char* id) {
        auto* b = tree->get_root()->make_child<CanvasLayer>()->make_child<SkillNodeButton>();
        b->setup(SkillDefinitionRef(skills->get_definitions()[size_t(index_of(id))]));
        return b;
    }
    // Searches the service's definitions in their own order; the first match wins and -1 means
    // none.
    int64_t index_of(const char* id) const {
        const auto& defs = skills->get_definitions();
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i]->id == id) return int64_t(i);
        return -1;
    }
};

TEST_F(SkillNodeButtonTest, TextStateAndPlaceComeFromTheServiceAndTheGrid) {
    // An older catalog's profile: a rank above the maximum, ranks under a short prerequisite.
    script_profile(40, Json{{"mist_heart", 3}, {"mist_body", 12}, {"thorn_skin", 2}, {"iron_will", 3}});
    // mist_body shows its stored 12 uncapped and still counts as MAXED. iron_will holds 3 ranks
    // yet is LOCKED, while thorn_skin with 2 is PARTIAL. basic_life has no entry in the scripted
    // ranks and reads as 0.
    struct Case {
        const char* id;
        const char* text;
        State state;
    } cases[] = {{"mist_heart", "迷雾之心\n3/3", State::MAXED},
                 {"mist_body", "强化体魄\n12/8", State::MAXED},
                 {"iron_will", "不屈意志\n3/8", State::LOCKED},
                 {"thorn_skin", "硬化皮肤\n2/8", State::PARTIAL},
                 {"basic_life", "基础·生命\n0/1000", State::LOCKED}};
    for (const Case& c : cases) {
        SkillNodeButton* b = button_for(c.id);
        EXPECT_EQ(b->get_text(), c.text);
        EXPECT_EQ(b->get_learn_state(), c.state) << c.id;
        EXPECT_EQ(b->get_tooltip_text(), b->get_definition()->get_display_name());
        // The grid position is the node's centre, so half of the 96 by 44 size is taken off: a
        // centre at (380, 100) gives a box from (332, 78) to (428, 122).
        EXPECT_EQ(b->get_rect(), Rect2(b->get_definition()->grid_position - Vector2{48, 22}, Vector2{96, 44}));
    }
    // The one frame: pointer states change only the text colour.
    SkillNodeButton* b = button_for("thorn_skin");
    const Color text = b->get_look().text;
    expect_color(b->text_color_for(BaseButton::DRAW_NORMAL), text, "normal");
    expect_color(b->text_color_for(BaseButton::DRAW_HOVER), SkillTreeColors::lightened(text, 0.08f), "hover");
    expect_color(b->text_color_for(BaseButton::DRAW_PRESSED), SkillTreeColors::darkened(text, 0.08f), "pressed");
    expect_color(b->text_color_for(BaseButton::DRAW_DISABLED), SkillTreeColors::darkened(text, 0.18f), "disabled");
    // A press sends the skill's id.
    std::string pressed;
    // The loop above left another thorn_skin button over the same rectangle on an earlier layer.
    // Only this one is connected, so the id arrives only if the click reaches the later button.
    b->node_pressed.connect([&](const std::string& id) { pressed = id; });
    tree->step(1);
    click(b);
    EXPECT_EQ(pressed, "thorn_skin");
}

} // namespace
