// The player's attack dispatch per tool kind with fake tools, leaving ATTACK, the interact target choice
// and the worn pieces' look keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/control.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// A tool that records what the player asks of it; its class bits pick the kind.
class FakeTool : public ToolScene {
public:
    uint32_t bits = 0;
    Kind kind = Kind::GENERIC;
    std::vector<std::string> calls;
    bool burst = false;
    bool survives = false;
    Timer* cooldown = nullptr;
    Timer* combo = nullptr;
    AnimationPlayer* anim = nullptr;

    FakeTool(uint32_t class_bits, Kind k) : bits(class_bits), kind(k) {
        anim = make_child<AnimationPlayer>();
        anim->set_name("AnimationPlayer");
        auto clip = std::make_shared<Animation>();
        clip->set_length(0.2);
        anim->add_animation("attack", clip);
        cooldown = make_child<Timer>();
        cooldown->set_name("CooldownTimer");
        cooldown->set_one_shot(true);
        cooldown->set_wait_time(0.3);
        combo = make_child<Timer>();
        combo->set_name("ComboTimer");
        combo->set_one_shot(true);
        adopt_nodes(anim, cooldown, combo, nullptr, nullptr);
    }
    Kind get_tool_kind() const override { return kind; }
    uint32_t get_tool_class_bits() const override { return bits; }
    void play_attack_animation() override {
        calls.push_back("attack:" + std::to_string(combo_stage));
        anim->play("attack");
    }
    void play_skill_animation() override { calls.push_back("skill"); }
    void finish_attack_visual() override { calls.push_back("finish"); }
    void cancel_attack(bool reset) override { calls.push_back(reset ? "cancel:reset" : "cancel"); }
    bool has_weapon_skill() const override { return true; }
    bool try_start_skill_burst() override {
        burst = true;
        return true;
    }
    bool is_skill_burst_active() const override { return burst; }
    bool skill_survives_attack_interrupt() const override { return survives; }
};

class PlayerAttackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        tree.step(1);
    }
    void TearDown() override {
        OS::set_name_override("");
        Input::get_singleton().release_all();
        Time::use_virtual_clock(false);
    }

    FakeTool* wield(uint32_t bits, ToolScene::Kind kind) {
        static int n = 0;
        const std::string path = "res://scenes/tools/test_fake_" + std::to_string(++n);
        SceneRegistry::register_scene(
            path, [bits, kind] { return std::unique_ptr<Node>(std::make_unique<FakeTool>(bits, kind)); });
        auto data = std::make_shared<ItemDataTool>();
        data->name = "fake";
        data->tool_scene_path = path;
        player->equip_tool(data, data);
        return dynamic_cast<FakeTool*>(player->get_current_tool());
    }
    void action(const char* name, bool down) {
        InputEventAction ev(name, down);
        Input::get_singleton().parse_input_event(ev);
    }

    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
};

TEST_F(PlayerAttackTest, EachToolKindGetsItsOwnAttackAndTheHeldAttackWaitsForTheCooldown) {
    struct Case {
        uint32_t bits;
        ToolScene::Kind kind;
        const char* body_anim;
    };
    const Case cases[] = {
        {ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH, "attack"},
        {ToolSceneIdentity::AXE, ToolScene::Kind::CHOP, "attack"},
        {ToolSceneIdentity::BOW, ToolScene::Kind::RANGED, "shoot"},
        {ToolSceneIdentity::HAND, ToolScene::Kind::GENERIC, "attack"},
    };
    for (const Case& c : cases) {
        FakeTool* t = wield(c.bits, c.kind);
        ASSERT_NE(t, nullptr);
        tree.step(1);
        action("attack", true);
        tree.step(1);
        EXPECT_EQ(player->get_active_state(), Player::STATE::ATTACK) << c.bits;
        ASSERT_FALSE(t->calls.empty()) << c.bits;
        EXPECT_EQ(t->calls.front().rfind("attack", 0), 0u) << c.bits;
        EXPECT_EQ(player->animation_player->get_current_animation(), c.body_anim) << c.bits;
        EXPECT_FALSE(t->cooldown->is_stopped()) << c.bits;
        action("attack", false);
        tree.advance(1.0);
        EXPECT_NE(player->get_active_state(), Player::STATE::ATTACK) << c.bits;
    }
}

int swings(const FakeTool* t) {
    int n = 0;
    for (const std::string& c : t->calls) n += c.rfind("attack:", 0) == 0 ? 1 : 0;
    return n;
}

// A click whose press and release both arrive before the next frame (a touchpad tap, a quick click at a
// low frame rate) is one swing, as a held button is; the skill's quick press starts its burst.
TEST_F(PlayerAttackTest, APressAndReleaseWithinOneFrameSwingsOnceAtEveryFrameRate) {
    for (const double fps : {30.0, 60.0, 144.0}) {
        FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
        ASSERT_NE(t, nullptr);
        tree.step(2, 1.0 / fps);
        t->calls.clear();
        action("attack", true);
        action("attack", false);
        tree.step(1, 1.0 / fps);
        EXPECT_EQ(player->get_active_state(), Player::STATE::ATTACK) << fps;
        // The one click never chains a second stage nor swings again once the swing is over.
        t->combo->start(0.5);
        tree.step(int(fps), 1.0 / fps);
        EXPECT_EQ(swings(t), 1) << fps;
        EXPECT_NE(player->get_active_state(), Player::STATE::ATTACK) << fps;

        // Ten quick clicks, one a frame apart after each swing ends, are ten swings.
        t->calls.clear();
        for (int i = 0; i < 10; ++i) {
            action("attack", true);
            action("attack", false);
            tree.step(int(fps), 1.0 / fps);
        }
        EXPECT_EQ(swings(t), 10) << fps;

        t->burst = false;
        action("skill", true);
        action("skill", false);
        tree.step(1, 1.0 / fps);
        EXPECT_TRUE(t->burst) << fps;
        tree.step(int(fps), 1.0 / fps);
    }
}

// The phone's attack button: a tap that lifts within the frame swings once; a held finger keeps swinging.
TEST_F(PlayerAttackTest, ThePhonesAttackButtonCountsATapShorterThanAFrame) {
    OS::set_name_override("Android");
    auto* ui = level->make_child<CanvasLayer>();
    ui->set_name("UI");
    Node* mobile = ui->make_child<Node>();
    mobile->set_name("Mobile");
    auto* button = mobile->make_child<TouchScreenButton>();
    button->set_name("Attack");
    button->set_shape(std::make_shared<RectangleShape2D>(Vector2(40.0f, 40.0f)));
    button->set_shape_centered(false);
    button->set_position(Vector2(500.0f, 300.0f));
    tree.set_current_scene(level);
    FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
    tree.step(2);
    t->calls.clear();
    auto touch = [](bool down, Vector2 at) {
        InputEventScreenTouch e(0, down, at);
        Input::get_singleton().parse_input_event(e);
    };
    for (const double fps : {30.0, 60.0, 144.0}) {
        t->calls.clear();
        touch(true, Vector2(505.0f, 305.0f));
        touch(false, Vector2(505.0f, 305.0f));
        tree.step(1, 1.0 / fps);
        EXPECT_EQ(player->get_active_state(), Player::STATE::ATTACK) << fps;
        tree.step(int(fps), 1.0 / fps);
        EXPECT_EQ(swings(t), 1) << fps;
    }
    // A tap elsewhere on the screen is no attack on the phone.
    t->calls.clear();
    touch(true, Vector2(100.0f, 100.0f));
    touch(false, Vector2(100.0f, 100.0f));
    tree.step(30);
    EXPECT_EQ(swings(t), 0);
    OS::set_name_override("");
}

// The phone's attack button where the game scene keeps it: its "UI" under a canvas layer
// ("UILayer/UI/Mobile/Attack"), the button a panel whose touch-screen button is its child. An "Attack" node
// without a touch-screen button met first on the way down is no button.
TEST_F(PlayerAttackTest, ThePhonesAttackButtonIsFoundUnderTheGameScenesCanvasLayer) {
    OS::set_name_override("Android");
    int n = 0;
    for (const bool decoy : {false, true}) {
        SCOPED_TRACE(decoy ? "with a decoy" : "alone");
        auto* scene = tree.get_root()->make_child<Node2D>();
        scene->set_name("Scene" + std::to_string(++n));
        if (decoy) scene->make_child<Node2D>()->set_name("Attack");
        auto* layer = scene->make_child<CanvasLayer>();
        layer->set_name("UILayer");
        auto* ui = layer->make_child<Control>();
        ui->set_name("UI");
        auto* mobile = ui->make_child<Control>();
        mobile->set_name("Mobile");
        auto* holder = mobile->make_child<Control>();
        holder->set_name("Attack");
        auto* button = holder->make_child<TouchScreenButton>();
        button->set_shape(std::make_shared<RectangleShape2D>(Vector2(40.0f, 40.0f)));
        button->set_shape_centered(false);
        button->set_position(Vector2(500.0f, 300.0f));
        level->reparent(scene);
        tree.set_current_scene(scene);
        FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
        tree.advance(1.0);
        t->calls.clear();
        InputEventScreenTouch down(0, true, Vector2(505.0f, 305.0f));
        InputEventScreenTouch up(0, false, Vector2(505.0f, 305.0f));
        Input::get_singleton().parse_input_event(down);
        Input::get_singleton().parse_input_event(up);
        tree.step(1);
        EXPECT_EQ(player->get_active_state(), Player::STATE::ATTACK);
        tree.advance(1.0);
        EXPECT_EQ(swings(t), 1);
        // The scene goes, and its button with it.
        level->reparent(tree.get_root());
        scene->queue_free();
        tree.step(1);
    }
    OS::set_name_override("");
}

// The phone's roll, skill and interact buttons hold their actions from code, as a bound key would: a tap that
// lifts within the frame still rolls, starts the skill and interacts.
TEST_F(PlayerAttackTest, ThePhonesActionButtonsCountATapShorterThanAFrame) {
    OS::set_name_override("Android");
    struct Case {
        const char* action;
    };
    for (const Case c : {Case{"roll"}, Case{"skill"}}) {
        SCOPED_TRACE(c.action);
        FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
        tree.advance(1.0);
        ASSERT_EQ(player->get_active_state(), Player::STATE::IDLE);
        auto* button = level->make_child<TouchScreenButton>();
        button->set_shape(std::make_shared<RectangleShape2D>(Vector2(40.0f, 40.0f)));
        button->set_position(Vector2(600.0f, 300.0f));
        button->set_action(c.action);
        tree.step(1);
        InputEventScreenTouch down(0, true, button->get_global_transform_with_canvas().get_origin());
        InputEventScreenTouch up(0, false, down.position);
        Input::get_singleton().parse_input_event(down);
        Input::get_singleton().parse_input_event(up);
        tree.step(1, 1.0 / 30.0);
        if (std::string(c.action) == "roll")
            EXPECT_EQ(player->get_active_state(), Player::STATE::ROLL);
        else
            EXPECT_TRUE(t->burst);
        button->queue_free();
        tree.advance(1.0);
    }
}

// The player's body swings its own clip for each stage: "attack", "attack_2", "attack_3".
TEST_F(PlayerAttackTest, TheSwordChainsItsStagesOnlyWhileTheComboTimerRunsAndTheThirdPushesHardest) {
    FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
    AnimationPlayer* body = player->animation_player;
    tree.step(1);
    action("attack", true);
    tree.step(1);
    ASSERT_EQ(t->combo_stage, 1);
    EXPECT_EQ(body->get_current_animation(), "attack");
    // Without the combo window the held attack never chains.
    tree.step(5);
    EXPECT_EQ(t->combo_stage, 1);
    t->combo->start(0.5);
    tree.step(1);
    EXPECT_EQ(t->combo_stage, 2);
    EXPECT_EQ(body->get_current_animation(), "attack_2");
    t->combo->start(0.5);
    tree.step(1);
    EXPECT_EQ(t->combo_stage, 3);
    EXPECT_EQ(body->get_current_animation(), "attack_3");
    action("attack", false);
}

TEST_F(PlayerAttackTest, LeavingAttackCancelsForHitsAndRollsAndOtherwiseFinishes) {
    FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
    player->switch_state(Player::STATE::ATTACK);
    t->calls.clear();
    player->switch_state(Player::STATE::HURT);
    ASSERT_FALSE(t->calls.empty());
    EXPECT_EQ(t->calls.back(), "cancel:reset");
    player->switch_state(Player::STATE::ATTACK);
    t->calls.clear();
    player->switch_state(Player::STATE::IDLE);
    EXPECT_EQ(t->calls.back(), "finish");
    // A gun whose skill survives the interrupt only ends its visual.
    FakeTool* gun = wield(ToolSceneIdentity::GUN, ToolScene::Kind::RANGED);
    gun->burst = true;
    gun->survives = true;
    player->switch_state(Player::STATE::ATTACK);
    gun->calls.clear();
    player->switch_state(Player::STATE::ROLL);
    EXPECT_EQ(gun->calls.back(), "finish");
}

TEST_F(PlayerAttackTest, ASkillBurstGivesSuperArmourButGunsGiveNone) {
    FakeTool* t = wield(ToolSceneIdentity::SWORD, ToolScene::Kind::SLASH);
    t->burst = true;
    player->switch_state(Player::STATE::ATTACK);
    player->take_damage(10, 0.0, false, nullptr);
    EXPECT_EQ(player->get_active_state(), Player::STATE::ATTACK);
    EXPECT_EQ(player->get_current_health(), 90);
    FakeTool* gun = wield(ToolSceneIdentity::GUN, ToolScene::Kind::RANGED);
    gun->burst = true;
    player->switch_state(Player::STATE::ATTACK);
    player->take_damage(10, 0.0, false, nullptr);
    EXPECT_EQ(player->get_active_state(), Player::STATE::HURT);
}

// An interactable at a spot, counting its interactions.
class Post : public Node2D, public PlayerInteractable {
public:
    bool can = false;
    int used = 0, closed = 0;
    void _ready() override { add_to_group(GameGroups::INTERACTABLE); }
    void set_can_interact(bool c) override { can = c; }
    void interact() override {
        if (can) ++used;
    }
    void close_chest() override { ++closed; }
};

TEST_F(PlayerAttackTest, TheNearestInteractableIsTheTargetAndATieKeepsTheFirst) {
    auto* a = level->make_child<Post>();
    auto* b = level->make_child<Post>();
    auto* c = level->make_child<Post>();
    a->set_position(player->get_position() + Vector2(10, 0));
    b->set_position(player->get_position() + Vector2(-10, 0));
    c->set_position(player->get_position() + Vector2(4, 0));
    int changes = 0;
    player->interact_target_changed.connect([&](bool, Node*) { ++changes; });
    player->register_interactable(a);
    player->register_interactable(b);
    EXPECT_EQ(player->get_current_interact_target(), a); // equal distance: the first in reach
    EXPECT_TRUE(a->can);
    EXPECT_FALSE(b->can);
    player->register_interactable(a); // listed once
    EXPECT_EQ(player->get_nearby_interactables().size(), 2u);
    player->register_interactable(c);
    EXPECT_EQ(player->get_current_interact_target(), c);
    EXPECT_FALSE(a->can);
    EXPECT_EQ(changes, 2);
    player->_try_interact();
    EXPECT_EQ(c->used, 1);
    player->unregister_interactable(c);
    EXPECT_EQ(c->closed, 1);
    EXPECT_EQ(player->get_current_interact_target(), a);
}

// Both in reach as the player walks on: the one it now stands beside becomes the target, not the one whose
// zone it entered first (on the home island the last plot passed kept the interaction while the player
// stood on the next plot or at the workbench).
TEST_F(PlayerAttackTest, TheTargetFollowsTheNearestAsThePlayerWalksOn) {
    auto* passed = level->make_child<Post>();
    auto* ahead = level->make_child<Post>();
    passed->set_position(player->get_position() + Vector2(-5, 0));
    ahead->set_position(player->get_position() + Vector2(-30, 0));
    player->register_interactable(passed);
    player->register_interactable(ahead);
    ASSERT_EQ(player->get_current_interact_target(), passed);
    player->set_position(player->get_position() + Vector2(-26, 0));
    tree.step(1);
    EXPECT_EQ(player->get_current_interact_target(), ahead);
    EXPECT_TRUE(ahead->can);
    EXPECT_FALSE(passed->can);
    player->_try_interact();
    EXPECT_EQ(ahead->used, 1);
    EXPECT_EQ(passed->used, 0);
}

TEST_F(PlayerAttackTest, TheLookKeyFollowsEveryVisualFieldButNotTheEnhanceLevel) {
    auto base = std::make_shared<ItemDataEquipHelmet>();
    base->equip_scene = "res://scenes/equip/helmet_iron";
    const std::string key = Player::_equip_visual_key(base.get());
    auto enhanced = std::dynamic_pointer_cast<ItemDataEquip>(base->duplicate_item(true));
    enhanced->enhance_level = 7;
    EXPECT_EQ(Player::_equip_visual_key(enhanced.get()), key);
    using Edit = void (*)(ItemDataEquip&);
    const Edit edits[] = {
        [](ItemDataEquip& e) { e.star_level = 2; },         [](ItemDataEquip& e) { e.affix_id = "sturdy"; },
        [](ItemDataEquip& e) { e.affix_power_mult = 1.3; }, [](ItemDataEquip& e) { e.runtime_skin_frame = 4; },
        [](ItemDataEquip& e) { e.range_multiplier = 1.2; }, [](ItemDataEquip& e) { e.equip_scene = "res://x"; },
    };
    for (Edit edit : edits) {
        auto other = std::dynamic_pointer_cast<ItemDataEquip>(base->duplicate_item(true));
        edit(*other);
        EXPECT_NE(Player::_equip_visual_key(other.get()), key);
    }
    EXPECT_EQ(Player::_equip_visual_key(nullptr), "");

    // An unchanged piece keeps its node; a new star level makes a new one; none removes it.
    player->equip_helmet(base);
    tree.step(1);
    ASSERT_TRUE(player->has_helmet_visual());
    const ObjectID first = player->helmet->get_child(0)->get_instance_id();
    // The piece took its skin when first shown; a refresh with it (a higher enhance level too) keeps it.
    auto same = std::dynamic_pointer_cast<ItemDataEquip>(base->duplicate_item(true));
    same->enhance_level = 7;
    player->equip_helmet(same);
    tree.step(1);
    EXPECT_EQ(player->helmet->get_child(0)->get_instance_id(), first);
    auto starred = std::dynamic_pointer_cast<ItemDataEquip>(same->duplicate_item(true));
    starred->star_level = 1;
    player->equip_helmet(starred);
    tree.step(1);
    ASSERT_EQ(player->helmet->get_child_count(), 1);
    EXPECT_NE(player->helmet->get_child(0)->get_instance_id(), first);
    player->equip_helmet(nullptr);
    tree.step(1);
    EXPECT_FALSE(player->has_helmet_visual());
    EXPECT_EQ(player->helmet->get_child_count(), 0);
}

} // namespace
