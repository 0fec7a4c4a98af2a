/*
 * Checks the floating numbers from the static spawn calls down to the label node they create. A
 * spawn call decides at once whether and where a label appears, but the label sets up its text,
 * colours and animation only at the end of the frame, so the tests step the tree once before they
 * read its looks. The fixture supplies a small level with an enemy and a marker to spawn from. The
 * last test drives the label directly, without the spawn calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/damage_label/damage_label.hpp"

namespace {

struct DamageFloaterTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Node2D* level = nullptr;
    Node2D* enemy = nullptr;
    Node2D* marker = nullptr;

    // The settings file is removed before the tree is built, so a choice saved by an earlier run
    // cannot hide the numbers. The enemy stands at (100, 50) and its marker 20 above it, which
    // puts the marker at (100, 30) in the world. Later expectations rest on these numbers.
    void SetUp() override {
        FileAccess::remove(GameSettings::SETTINGS_PATH);
        tree = std::make_unique<SceneTree>();
        level = tree->get_root()->make_child<Node2D>();
        level->set_name("Level");
        enemy = level->make_child<Node2D>();
        enemy->set_name("Enemy");
        enemy->set_position({100, 50});
        marker = enemy->make_child<Node2D>();
        marker->set_name("damage_spawning_point");
        marker->set_position({0, -20});
    }
    void TearDown() override {
        // The tree goes first, so the settings node is gone before its file is removed.
        tree.reset();
        FileAccess::remove(GameSettings::SETTINGS_PATH);
    }
    static Label* number_of(DamageLabelUi* l) {
        return dynamic_cast<Label*>(l->get_node_or_null("Content/DamageLabel"));
    }
    static Label* tag_of(DamageLabelUi* l) { return dynamic_cast<Label*>(l->get_node_or_null("Content/CritTag")); }
    static AnimationPlayer* player_of(DamageLabelUi* l) {
        return dynamic_cast<AnimationPlayer*>(l->get_node_or_null("AnimationPlayer"));
    }
    // The label's size depends on its content, so the tests compare the centre, not the top-left
    // position.
    static Vector2 centre_of(DamageLabelUi* l) { return l->get_position() + l->get_size() * 0.5f; }
};

TEST_F(DamageFloaterTest, NonPositiveAmountsAndFreedHostsShowNothing) {
    for (int64_t amount : {0, -5}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(DamageFloaterUtil::spawn_damage(enemy, marker, amount), nullptr);
        EXPECT_EQ(DamageFloaterUtil::spawn_damage(enemy, marker, amount, true), nullptr);
        EXPECT_EQ(DamageFloaterUtil::spawn_heal(enemy, marker, amount), nullptr);
        EXPECT_EQ(DamageFloaterUtil::spawn_poison_damage(enemy, marker, amount), nullptr);
    }
    EXPECT_EQ(DamageFloaterUtil::spawn_damage(nullptr, nullptr, 10), nullptr);
    // The node still exists until the frame ends, so the pointer is valid here, yet a host queued
    // for deletion is already refused.
    enemy->queue_free();
    EXPECT_EQ(DamageFloaterUtil::spawn_damage(enemy, marker, 10), nullptr);
    tree->step(1);
    // The enemy was the level's only child. A count of 0 after the step shows both that it is gone
    // and that no refused call left a label behind.
    EXPECT_EQ(level->get_child_count(), 0);
}

TEST_F(DamageFloaterTest, TheSettingSwitchesEveryKindOff) {
    EXPECT_NE(DamageFloaterUtil::spawn_damage(enemy, marker, 3), nullptr) << "no settings service: shown";
    // The service is found through its node name under the root, so it has no effect until it is
    // named.
    auto* settings = tree->get_root()->add_child(std::make_unique<GameSettings>());
    settings->set_name(GameSettings::NODE_NAME);
    EXPECT_NE(DamageFloaterUtil::spawn_heal(enemy, marker, 3), nullptr);
    settings->set_disable_damage_display(true);
    EXPECT_EQ(DamageFloaterUtil::spawn_damage(enemy, marker, 3), nullptr);
    EXPECT_EQ(DamageFloaterUtil::spawn_damage(enemy, marker, 3, true), nullptr);
    EXPECT_EQ(DamageFloaterUtil::spawn_heal(enemy, marker, 3), nullptr);
    EXPECT_EQ(DamageFloaterUtil::spawn_poison_damage(enemy, marker, 3), nullptr);
    settings->set_disable_damage_display(false);
    // Switching the setting back takes effect on the next spawn, with no step in between.
    EXPECT_NE(DamageFloaterUtil::spawn_poison_damage(enemy, marker, 3), nullptr);
}

TEST_F(DamageFloaterTest, NumbersGoToTheNearestWorldEffectsHolderElseBesideTheHost) {
    DamageLabelUi* beside = DamageFloaterUtil::spawn_damage(enemy, marker, 5);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->get_parent(), level);

    auto* effects = level->make_child<Node2D>();
    // This holder is a sibling of the enemy: the search climbs from the host and looks at the
    // direct children of each ancestor.
    effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    // A grandchild named alike does not count; the direct child of an ancestor does.
    auto* deep = enemy->make_child<Node2D>();
    deep->make_child<Node2D>()->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    DamageLabelUi* held = DamageFloaterUtil::spawn_damage(enemy, marker, 5);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->get_parent(), effects);

    // A host outside the level falls back to the root's holder.
    auto* root_effects = tree->get_root()->make_child<Node2D>();
    root_effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    // Neither the host nor its parent has a holder, so the climb goes on to the root. The holder
    // inside the level is not on that path.
    auto* other = tree->get_root()->make_child<Node2D>()->make_child<Node2D>();
    EXPECT_EQ(DamageFloaterUtil::resolve_spawn_parent(other), root_effects);
}

TEST_F(DamageFloaterTest, EachKindIsFormattedStyledAndCentredOnItsStartPoint) {
    struct Case {
        const char* name;
        // A plain function pointer with three parameters. The heal and poison calls fit it
        // directly; the damage call has a further critical flag, so small lambdas wrap it and fix
        // that flag.
        DamageLabelUi* (*spawn)(Node*, Node*, int64_t);
        int64_t amount;
        const char* text;
        DamageLabelUi::Kind kind;
        // Vertical launch speed before gravity; negative is upwards.
        float rise;
    };
    const Case cases[] = {
        {"damage", [](Node* h, Node* m, int64_t a) { return DamageFloaterUtil::spawn_damage(h, m, a); }, 37, "-37",
         DamageLabelUi::Kind::DAMAGE, -52},
        {"crit", [](Node* h, Node* m, int64_t a) { return DamageFloaterUtil::spawn_damage(h, m, a, true); }, 90, "-90",
         DamageLabelUi::Kind::CRITICAL, -58},
        {"heal", DamageFloaterUtil::spawn_heal, 12, "+12", DamageLabelUi::Kind::HEAL, -48},
        {"poison", DamageFloaterUtil::spawn_poison_damage, 4, "-4", DamageLabelUi::Kind::POISON, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamageLabelUi* label = c.spawn(enemy, marker, c.amount);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->is_configured()) << "the setter runs at the end of the frame";
        // One step both runs the deferred setup and moves the label for the first time, which is
        // why position and speed below allow for a single flight step.
        tree->step(1);
        ASSERT_TRUE(label->is_configured());
        EXPECT_EQ(label->get_kind(), c.kind);
        EXPECT_EQ(number_of(label)->get_text(), c.text);
        const auto style = DamageLabelUi::style_for(c.kind);
        EXPECT_EQ(number_of(label)->get_theme_color("font_color").g, style.number.g);
        EXPECT_EQ(number_of(label)->get_theme_font_size(), 14);
        // The whole look of the kind: the shadow and its rim, half as wide as the table's outline.
        Label* number = number_of(label);
        EXPECT_EQ(number->get_theme_color("font_color").r, style.number.r);
        EXPECT_EQ(number->get_theme_color("font_shadow_color").r, style.shadow.r);
        EXPECT_EQ(number->get_theme_color("font_shadow_color").a, style.shadow.a);
        EXPECT_EQ(number->get_theme_color("font_outline_color").g, style.shadow.g);
        EXPECT_EQ(number->get_theme_constant("shadow_offset_x"), int(style.shadow_offset.x));
        EXPECT_EQ(number->get_theme_constant("shadow_offset_y"), int(style.shadow_offset.y));
        // The halving is integer division with a floor of 1: an outline of 5 gives 2, and an
        // outline of 1 gives 1 where plain division would give 0.
        EXPECT_EQ(number->get_theme_constant("outline_size"), std::max(1, style.shadow_outline / 2));
        EXPECT_EQ(label->get_modulate().b, style.tint.b);
        const bool crit = c.kind == DamageLabelUi::Kind::CRITICAL;
        EXPECT_EQ(tag_of(label)->is_visible(), crit);
        if (crit) {
            Label* tag = tag_of(label);
            EXPECT_EQ(tag->get_theme_font_size(), 14);
            EXPECT_EQ(tag->get_theme_color("font_color").g, DamageLabelUi::CRIT_TAG_COLOR.g);
            EXPECT_EQ(tag->get_theme_color("font_outline_color").r, DamageLabelUi::CRIT_TAG_OUTLINE.r);
            EXPECT_EQ(tag->get_theme_constant("outline_size"), DamageLabelUi::CRIT_TAG_OUTLINE_SIZE);
            // The tag keeps the plain shadow: the number's shadow is its own.
            EXPECT_EQ(tag->get_theme_constant("shadow_offset_y"), Label().get_theme_constant("shadow_offset_y"));
        }
        EXPECT_EQ(player_of(label)->get_current_animation(), crit ? "show_crit" : "show");
        EXPECT_TRUE(label->is_top_level());
        EXPECT_FALSE(label->is_z_relative());
        EXPECT_EQ(label->get_z_index(), 128);
        ASSERT_NE(label->get_effects(), nullptr);
        EXPECT_TRUE(label->get_effects()->unshaded);
        EXPECT_EQ(label->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
        // Set up within the frame, then one flight step: near the marker at (100, 30).
        const Vector2 centre = centre_of(label);
        // At most 28 units per second sideways is 28 / 60 = 0.47 in one step, within 0.6. The
        // fastest rise, 58 / 60 = 0.97, stays within the 1.0 allowed for y.
        EXPECT_NEAR(centre.x, 100.0f, 0.6f);
        EXPECT_NEAR(centre.y, 30.0f, 1.0f);
        EXPECT_GE(label->velocity.x, -28.0f);
        EXPECT_LE(label->velocity.x, 28.0f);
        // Gravity adds 200 / 60 = 3.33 in one step, so a damage number launched at -52 reads about
        // -48.67.
        EXPECT_NEAR(label->velocity.y, c.rise + 200.0f / 60.0f, 0.01f);
    }
}

TEST_F(DamageFloaterTest, TheCritTagIsTranslatedAndShowFallsBackWithoutShowCrit) {
    auto* locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    locale->set_locale("en");
    DamageLabelUi* label = DamageFloaterUtil::spawn_damage(enemy, marker, 8, true);
    // The animation is chosen during the deferred setup, so removing it between the spawn and the
    // step is early enough to force the fallback.
    player_of(label)->remove_animation("show_crit");
    tree->step(1);
    EXPECT_EQ(tag_of(label)->get_text(), "Critical");
    EXPECT_EQ(player_of(label)->get_current_animation(), "show");
}

TEST_F(DamageFloaterTest, WithoutAMarkerTheNumberStartsAboveTheHost) {
    // Without a marker the start is 14 above the host: 50 - 14 = 36. With one it is the marker's
    // world position, 50 - 20 = 30.
    EXPECT_EQ(DamageFloaterUtil::resolve_start_point(enemy, nullptr), Vector2(100, 36));
    EXPECT_EQ(DamageFloaterUtil::resolve_start_point(enemy, marker), Vector2(100, 30));
}

TEST_F(DamageFloaterTest, AHostFreedInTheSameFrameStillShowsItsNumberWhereItWasHit) {
    DamageLabelUi* label = DamageFloaterUtil::spawn_damage(enemy, marker, 21);
    ASSERT_NE(label, nullptr);
    // The start point is taken when the label is spawned. If it were read during the deferred
    // setup, the label would appear near x = 400.
    enemy->set_position({400, 400});
    enemy->queue_free();
    // The label hangs under the level and not under the enemy, so freeing the enemy must not take
    // it along. The weak reference tells a freed label from a living one without touching freed
    // memory.
    WeakRef<DamageLabelUi> weak(label);
    tree->step(1);
    ASSERT_NE(weak.get(), nullptr);
    EXPECT_EQ(number_of(label)->get_text(), "-21");
    EXPECT_NEAR(centre_of(label).x, 100.0f, 0.6f);
}

TEST_F(DamageFloaterTest, NumbersFlyWhilePausedAndTheAnimationEndsTheirLife) {
    DamageLabelUi* label = DamageFloaterUtil::spawn_heal(enemy, marker, 7);
    WeakRef<DamageLabelUi> weak(label);
    tree->step(1);
    tree->set_paused(true);
    const Vector2 before = label->get_position();
    const float vy = label->velocity.y;
    tree->step(6);
    EXPECT_NE(label->get_position(), before);
    // Six steps of gravity add 200 * 6 / 60 = 20 to the speed although the tree is paused.
    EXPECT_NEAR(label->velocity.y, vy + 200.0f * 6.0f / 60.0f, 0.01f);
    // Two more seconds, still paused, outlast the animation, and the label frees itself.
    tree->step(120);
    EXPECT_EQ(weak.get(), nullptr);
}

TEST(DamageLabelUiTest, SettersShowTheAbsoluteAmountAndABareLabelFreesItself) {
    SceneTree tree;
    auto* label = tree.get_root()->add_child(DamageLabelUi::create_scene());
    label->set_damage(-15);
    // The stored amount drops the sign. The minus in the text comes from the damage kind, so -15
    // does not read "--15".
    EXPECT_EQ(label->get_amount(), 15);
    tree.step(1);
    EXPECT_EQ(dynamic_cast<Label*>(label->get_node("Content/DamageLabel"))->get_text(), "-15");

    // Built without its scene, this label has no child nodes to fill. The deferred setup then
    // warns and frees the label instead of using null children.
    auto* bare = tree.get_root()->make_child<DamageLabelUi>();
    WeakRef<DamageLabelUi> weak(bare);
    LogCapture capture;
    bare->set_heal(3);
    tree.step(1);
    EXPECT_TRUE(capture.contains(DamageLabelUi::MISSING_NODES_WARNING));
    EXPECT_EQ(weak.get(), nullptr);

    // Without a setter nothing is set up.
    auto* idle = tree.get_root()->add_child(DamageLabelUi::create_scene());
    tree.step(1);
    EXPECT_EQ(dynamic_cast<Label*>(idle->get_node("Content/DamageLabel"))->get_text(), "");
}

} // namespace
