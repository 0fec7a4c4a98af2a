// The player sandbox played by input events, on the game's own services: walk, sprint and roll (the
// cooldown strip shows the roll), punch the training dummy (its number floats up), take its strike (hurt,
// blink, bar), wear the dev pieces (shield up, a lethal blow revived), die, and try again from the death
// menu.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/dev/player_sandbox/player_sandbox.hpp"
#include "src/scenes/dev/player_sandbox/training_blade.hpp"
#include "src/scenes/dev/player_sandbox/training_dummy.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"
#include "src/scenes/ui/damage_label/damage_label.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"

namespace {

template <class T>
int count_of(Node* n) {
    int c = dynamic_cast<T*>(n) ? 1 : 0;
    for (Node* child : n->get_children()) c += count_of<T>(child);
    return c;
}

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        InputMap::get_singleton().load_defaults();
        Node* root = tree.get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<PickupRegistry>(root);
        add_autoload<BossSetEffects>(root);
        add_autoload<EquipAffixEffects>(root);
        Node* scene = root->add_child(SceneRegistry::instantiate(PlayerSandbox::SCENE_PATH));
        tree.set_current_scene(scene);
        sandbox = dynamic_cast<PlayerSandbox*>(scene);
        tree.step(5);
        player = sandbox->get_sandbox_player();
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    void action(const char* name, bool down) {
        InputEventAction ev(name, down);
        Input::get_singleton().parse_input_event(ev);
    }
    void key(Key k) {
        InputEventKey down(k, true), up(k, false);
        Input::get_singleton().parse_input_event(down);
        Input::get_singleton().parse_input_event(up);
    }
    void point_at(Vector2 world) {
        InputEventMouseMotion ev(Viewport::main().world_to_view(world), {});
        Input::get_singleton().parse_input_event(ev);
    }

    SceneTree tree;
    PlayerSandbox* sandbox = nullptr;
    Player* player = nullptr;
};

TEST_F(SandboxTest, WalkRollPunchGetHitWearDieAndTryAgain) {
    ASSERT_NE(player, nullptr);
    TrainingDummy* dummy = sandbox->get_dummy();
    const Vector2 start = player->get_position();

    // Walk, then sprint a little.
    action("move_right", true);
    tree.advance(0.6);
    EXPECT_EQ(player->get_active_state(), Player::STATE::RUN);
    EXPECT_GT(player->get_position().x, start.x + 40.0f);
    action("sprint", true);
    tree.advance(0.2);
    EXPECT_NEAR(player->velocity.x, Player::SPEED_SPRINT, 2.0);
    action("sprint", false);

    // Roll: the reload shows in the cooldown strip.
    action("roll", true);
    tree.step(2);
    action("roll", false);
    EXPECT_EQ(player->get_active_state(), Player::STATE::ROLL);
    tree.step(2);
    EXPECT_GE(count_of<CooldownBlock>(sandbox), 1);
    tree.advance(0.4);
    action("move_right", false);

    // Stand beside the dummy and punch it.
    player->set_position(dummy->get_position() + Vector2(-14.0f, 0.0f));
    tree.step(2);
    point_at(dummy->get_position() + Vector2(0.0f, -15.0f));
    const int64_t dummy_hp = dummy->get_health()->get_current_health();
    action("attack", true);
    tree.advance(1.2);
    action("attack", false);
    EXPECT_LT(dummy->get_health()->get_current_health(), dummy_hp);
    Node* effects = sandbox->get_node_or_null(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    ASSERT_NE(effects, nullptr);

    // Its strike lands within two seconds: hurt, invincible blink, the bar shown.
    const int64_t hp = player->health_component->get_current_health();
    bool hurt = false, blinked = false;
    for (int i = 0; i < 150 && !hurt; ++i) {
        tree.step(1);
        hurt = player->get_active_state() == Player::STATE::HURT;
    }
    EXPECT_TRUE(hurt);
    tree.step(6);
    blinked = player->visuals->get_modulate().a < 1.0f;
    EXPECT_TRUE(blinked);
    EXPECT_LT(player->health_component->get_current_health(), hp);
    EXPECT_TRUE(player->health_bar->is_visible());
    tree.advance(0.6);

    // Dev pieces: the aegis shield is up; the first lethal blow is revived by holy.
    key(Key::KEY_3);
    tree.step(2);
    auto* affixes = autoload<EquipAffixEffects>();
    ASSERT_NE(affixes, nullptr);
    EXPECT_TRUE(affixes->has_active_shield());
    EXPECT_NE(affixes->get_shield_visual(), nullptr);
    player->take_damage(5, 0.5, false, nullptr); // the shield takes it
    player->_end_invincibility();
    EXPECT_FALSE(affixes->has_active_shield());
    player->take_damage(100000, 0.5, false, nullptr);
    EXPECT_NE(player->get_active_state(), Player::STATE::DEAD);
    EXPECT_GT(player->health_component->get_current_health(), 0);
    player->_end_invincibility();

    // The next lethal blow kills; a second later the death menu opens and pauses the game.
    player->take_damage(100000, 0.5, false, nullptr);
    EXPECT_EQ(player->get_active_state(), Player::STATE::DEAD);
    tree.advance(1.2);
    DeathMenu* menu = sandbox->get_death_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->is_visible());
    EXPECT_TRUE(tree.is_paused());

    // Try again.
    menu->get_reload_button()->pressed.emit();
    tree.step(2);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    EXPECT_EQ(player->health_component->get_current_health(), player->health_component->get_max_health());
}

TEST_F(SandboxTest, TheStarterSwordAndTheProjectileHitTheDummy) {
    TrainingDummy* dummy = sandbox->get_dummy();
    key(Key::KEY_1);
    tree.step(2);
    ASSERT_NE(player->get_equipped_tool(), nullptr);
    EXPECT_TRUE(player->get_tool_bits() & PlayerToolKind::SWORD);
    player->set_position(dummy->get_position() + Vector2(-16.0f, 0.0f));
    tree.step(2);
    point_at(dummy->get_position() + Vector2(0.0f, -15.0f));
    const int64_t before = dummy->get_health()->get_current_health();
    action("attack", true);
    tree.advance(1.5);
    action("attack", false);
    const int64_t after_sword = dummy->get_health()->get_current_health();
    EXPECT_LT(after_sword, before);

    player->set_position(dummy->get_position() + Vector2(-60.0f, -12.0f));
    tree.step(2);
    point_at(dummy->get_position() + Vector2(0.0f, -12.0f));
    key(Key::KEY_4);
    tree.advance(1.5);
    EXPECT_LT(dummy->get_health()->get_current_health(), after_sword);
}

// The dev room's practice blade: key 5 wields it, its combo wears the dummy down and its skill starts a
// burst of strikes.
TEST_F(SandboxTest, TheTrainingBladeCombosAndBurstsOnTheDummy) {
    TrainingDummy* dummy = sandbox->get_dummy();
    key(Key::KEY_5);
    tree.step(2);
    auto* blade = dynamic_cast<TrainingBlade*>(player->get_current_tool_node());
    ASSERT_NE(blade, nullptr);
    EXPECT_TRUE(player->get_tool_bits() & PlayerToolKind::SLASH);
    player->set_position(dummy->get_position() + Vector2(-16.0f, 0.0f));
    tree.step(2);
    point_at(dummy->get_position() + Vector2(0.0f, -15.0f));
    const int64_t before = dummy->get_health()->get_current_health();
    action("attack", true);
    tree.advance(1.5);
    action("attack", false);
    EXPECT_LT(dummy->get_health()->get_current_health(), before);
    EXPECT_GE(blade->combo_stage, 0);
    tree.advance(1.0);
    action("skill", true);
    tree.step(3);
    action("skill", false);
    EXPECT_TRUE(blade->is_skill_burst_active() || blade->get_burst_strikes() > 0);
}

} // namespace

namespace {

// The desktop controls the guide names for the skill: the right mouse button and Q each start the
// practice blade's burst (with nothing else bound to Q).
TEST_F(SandboxTest, TheRightButtonAndQEachStartTheWeaponSkill) {
    key(Key::KEY_5);
    tree.step(2);
    auto* blade = dynamic_cast<TrainingBlade*>(player->get_current_tool_node());
    ASSERT_NE(blade, nullptr);
    EXPECT_TRUE(InputMap::get_singleton().action_get_events("parry").empty()) << "a key still waits on a parry";
    struct Case {
        const char* what;
        bool mouse;
    };
    for (const Case& c : {Case{"the right button", true}, Case{"Q", false}}) {
        SCOPED_TRACE(c.what);
        // The previous burst over and its cooldown run out.
        tree.advance(12.0);
        ASSERT_FALSE(blade->is_skill_burst_active());
        point_at(player->get_position() + Vector2(40.0f, 0.0f));
        if (c.mouse) {
            const Vector2 at = Viewport::main().world_to_view(player->get_position() + Vector2(40.0f, 0.0f));
            InputEventMouseButton down(MouseButton::RIGHT, true, at);
            Input::get_singleton().parse_input_event(down);
            tree.step(2);
            InputEventMouseButton up(MouseButton::RIGHT, false, at);
            Input::get_singleton().parse_input_event(up);
        } else {
            InputEventKey down(Key::Q, true);
            Input::get_singleton().parse_input_event(down);
            tree.step(2);
            InputEventKey up(Key::Q, false);
            Input::get_singleton().parse_input_event(up);
        }
        tree.step(2);
        EXPECT_TRUE(blade->is_skill_burst_active() || blade->get_burst_strikes() > 0);
    }
}

} // namespace
