/*
 * Drives the attack, skill and interact buttons of the touch HUD with a fake player and touches
 * sent through the input singleton. The attack and skill buttons look up the node in the "player"
 * group, at the end of a frame or through _try_bind_player, and from then on its wielded signal
 * updates the icon and the visibility. The interact button has no player: it is handed a target
 * and takes its icon from that. Placement mode overrides both the attack and the interact button,
 * and the last test checks the icon rule by itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/ui/touch_buttons/mobile_interact_icon_util.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"

#include "src/scenes/tools/tool_scene.hpp"

namespace {
// This icon has to load for the tests to mean anything: several of them tell the tool's picture
// from the closed hand by comparing the two textures.
constexpr const char* SWORD_ICON = "res://assets/Icons/tools/weapons/sword/长剑";

// Stands for a tool with a weapon skill. A plain Node serves as the tool without one.
struct SkillTool : ToolScene {
    bool has_weapon_skill() const override { return true; }
};

// The tests use it in two ways: fields set directly before a button binds are read at binding,
// while wield() reports a change to buttons already bound. The tool pointer does not own its node.
struct FakePlayer : Node2D, TouchHudPlayer {
    std::shared_ptr<ItemData> tool_data;
    Node* tool = nullptr;
    Signal<std::shared_ptr<ItemData>> wielded;
    std::shared_ptr<ItemData> get_equipped_tool_data() const override { return tool_data; }
    Node* get_current_tool_node() const override { return tool; }
    Signal<std::shared_ptr<ItemData>>& wielded_tool_changed_signal() override { return wielded; }
    // Wields a tool node (null: bare hands) and reports it as the body does.
    void wield(std::shared_ptr<ItemData> data, Node* node) {
        // Both fields are set before the signal goes out, because the skill button judges by the
        // tool node and not by the data it is sent. Emitting first would let it see the previous
        // tool.
        tool_data = std::move(data);
        tool = node;
        wielded.emit(tool_data);
    }
};

struct Target : Node {};
struct TalkTarget : Node, MobileInteractTalkTarget {};
// Has both interfaces, so with an empty icon it still counts as a talk target and gets the bubble,
// not the hand.
struct OwnIconTarget : Node, MobileInteractTalkTarget, MobileInteractIconSource {
    Ref<Texture2D> icon;
    Ref<Texture2D> get_mobile_interact_icon() const override { return icon; }
};

std::shared_ptr<ItemDataTool> tool_with_icon(const std::string& path) {
    auto t = std::make_shared<ItemDataTool>();
    t->texture = path;
    return t;
}

struct TouchButtonsTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    FakePlayer* player = nullptr;
    Node* hud = nullptr;

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        hud = tree->get_root()->make_child<Node>();
        player = tree->get_root()->make_child<FakePlayer>();
        // Membership in this group is what makes the node the player for the buttons; the
        // rebinding test swaps players by changing the group alone.
        player->add_to_group("player");
    }
    void TearDown() override { tree.reset(); }
    // Loaded anew on each call, so the comparisons rely on two loads of the same path giving equal
    // textures.
    Ref<Texture2D> hand() const { return MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON); }
    void touch(Vector2 at, bool down, int finger = 0) {
        InputEventScreenTouch ev(finger, down, at);
        Input::get_singleton().parse_input_event(ev);
    }
};

TEST_F(TouchButtonsTest, AttackTouchAreaFillsTheButtonAndIconFollowsTheTool) {
    SkillTool* sword_node = player->make_child<SkillTool>();
    player->tool_data = tool_with_icon(SWORD_ICON);
    player->tool = sword_node;
    auto* attack = hud->make_child<MobileAttackButton>();
    attack->set_position({400, 200});
    TouchScreenButton* touch = attack->get_touch_button();
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->get_texture_normal(), nullptr);
    auto* circle = dynamic_cast<CircleShape2D*>(touch->get_shape().get());
    ASSERT_NE(circle, nullptr);
    EXPECT_FLOAT_EQ(circle->get_radius(), 30.0f);
    // Points are local to the button, whose centre is (30, 30). (1, 30) is 29 from it and inside
    // the radius of 30; (2, 2) is about 39.6 away and outside, though it lies within the square.
    EXPECT_TRUE(touch->is_point_inside({30, 30}));
    EXPECT_TRUE(touch->is_point_inside({1, 30}));
    EXPECT_FALSE(touch->is_point_inside({2, 2})) << "a circle, not the square";
    EXPECT_EQ(attack->get_bound_player(), nullptr) << "binds at the end of the frame";
    tree->step(1);
    EXPECT_EQ(attack->get_bound_player(), player);
    EXPECT_EQ(attack->get_icon()->get_texture(), MobileAttackButton::tool_icon(player->tool_data));
    EXPECT_NE(attack->get_icon()->get_texture(), hand());
    // Bare hands, and a tool whose icon is missing, show the closed hand.
    player->wield(nullptr, nullptr);
    EXPECT_EQ(attack->get_icon()->get_texture(), hand());
    player->wield(tool_with_icon("res://assets/Icons/tools/none_such"), nullptr);
    EXPECT_EQ(attack->get_icon()->get_texture(), hand());
    // An affixed weapon without an icon of its own shows its base weapon's.
    auto affixed = std::make_shared<ItemDataAffixedTool>();
    affixed->base_tool = tool_with_icon(SWORD_ICON);
    player->wield(affixed, nullptr);
    EXPECT_EQ(attack->get_icon()->get_texture(), MobileAttackButton::tool_icon(affixed->base_tool));
}

TEST_F(TouchButtonsTest, PlacementConfirmCountsEachNewPressOnce) {
    auto* attack = hud->make_child<MobileAttackButton>();
    attack->set_position({400, 200});
    tree->step(1);
    // The button's position (400, 200) plus its radius of 30 on each axis. Touches are given in
    // screen coordinates, unlike the local points of the test above.
    const Vector2 centre(430, 230);
    EXPECT_FALSE(attack->consume_placement_confirm()) << "outside placement mode";
    touch(centre, true);
    ASSERT_TRUE(attack->get_touch_button()->is_pressed());
    attack->set_placement_mode(true);
    // A confirm is a change from up to down between two polls in placement mode. The finger was
    // already down when the mode began, so this press must not place anything; the poll after the
    // release is what makes the next press count.
    EXPECT_FALSE(attack->consume_placement_confirm()) << "held across the switch";
    EXPECT_FALSE(attack->consume_placement_confirm());
    touch(centre, false);
    EXPECT_FALSE(attack->consume_placement_confirm());
    touch(centre, true);
    EXPECT_TRUE(attack->consume_placement_confirm());
    EXPECT_FALSE(attack->consume_placement_confirm()) << "once per press";
    touch(centre, false);
    EXPECT_FALSE(attack->consume_placement_confirm());
    touch(centre, true);
    EXPECT_TRUE(attack->consume_placement_confirm());
    // The state is polled: a release and a new press between two polls go unseen.
    touch(centre, false);
    touch(centre, true);
    EXPECT_FALSE(attack->consume_placement_confirm());
    attack->set_placement_mode(false);
    touch(centre, false);
    touch(centre, true);
    // A new press after leaving the mode, with the release before it, would count in placement
    // mode; outside it the answer is false.
    EXPECT_FALSE(attack->consume_placement_confirm());
}

TEST_F(TouchButtonsTest, PlacementModeShowsTheGreenHandWhateverIsWielded) {
    player->tool_data = tool_with_icon(SWORD_ICON);
    auto* attack = hud->make_child<MobileAttackButton>();
    tree->step(1);
    const Ref<Texture2D> sword = attack->get_icon()->get_texture();
    attack->set_placement_mode(true);
    EXPECT_EQ(attack->get_icon()->get_texture(), hand());
    EXPECT_EQ(attack->get_icon()->get_modulate(), MobileAttackButton::PLACEMENT_TINT);
    // The wield signal still arrives in placement mode but must not replace the hand or its tint.
    // On leaving, the icon is that of the tool wielded now, and the tint goes back to plain white.
    player->wield(tool_with_icon(SWORD_ICON), nullptr);
    EXPECT_EQ(attack->get_icon()->get_texture(), hand());
    EXPECT_EQ(attack->get_icon()->get_modulate(), MobileAttackButton::PLACEMENT_TINT);
    attack->set_placement_mode(false);
    EXPECT_EQ(attack->get_icon()->get_texture(), sword);
    EXPECT_EQ(attack->get_icon()->get_modulate(), Color(1, 1, 1, 1));
}

TEST_F(TouchButtonsTest, RebindingFollowsTheNewPlayerOnlyAndNoPlayerKeepsTheIcon) {
    player->tool_data = tool_with_icon(SWORD_ICON);
    auto* attack = hud->make_child<MobileAttackButton>();
    auto* skill = hud->make_child<MobileSkillButton>();
    tree->step(1);
    const Ref<Texture2D> sword = attack->get_icon()->get_texture();
    // The old player leaves; the new one has bare hands.
    FakePlayer* old_player = player;
    // The old player leaves the group before the new one joins, so the lookup has one candidate.
    // It stays in the tree and can still emit, which the check below makes use of.
    old_player->remove_from_group("player");
    auto* next = tree->get_root()->make_child<FakePlayer>();
    next->add_to_group("player");
    attack->_try_bind_player();
    skill->_try_bind_player();
    EXPECT_EQ(attack->get_bound_player(), next);
    EXPECT_EQ(attack->get_icon()->get_texture(), hand());
    // Zero connections means both buttons have let go, the skill button as well as the attack
    // button.
    EXPECT_EQ(old_player->wielded.get_connection_count(), 0) << "the old player's signal is let go";
    old_player->wield(tool_with_icon(SWORD_ICON), nullptr);
    EXPECT_EQ(attack->get_icon()->get_texture(), hand());
    // With no player at all the icon stays as it was and the skill button hides.
    next->wield(tool_with_icon(SWORD_ICON), next->make_child<SkillTool>());
    EXPECT_EQ(attack->get_icon()->get_texture(), sword);
    EXPECT_TRUE(skill->is_visible());
    next->remove_from_group("player");
    attack->_try_bind_player();
    skill->_try_bind_player();
    EXPECT_EQ(attack->get_icon()->get_texture(), sword);
    EXPECT_FALSE(skill->is_visible());
    EXPECT_EQ(attack->get_bound_player(), nullptr);
}

TEST_F(TouchButtonsTest, SkillButtonShowsOnlyForToolsWithAWeaponSkill) {
    auto* sword = player->make_child<SkillTool>();
    auto* axe = player->make_child<Node>();
    player->tool = sword;
    auto* skill = hud->make_child<MobileSkillButton>();
    EXPECT_FALSE(skill->is_visible()) << "hidden until bound";
    EXPECT_EQ(skill->get_touch_button()->get_action(), MobileSkillButton::SKILL_ACTION);
    tree->step(1);
    EXPECT_TRUE(skill->is_visible());
    // A shown skill button says what it is: it carries its icon.
    ASSERT_NE(skill->get_icon(), nullptr);
    EXPECT_NE(skill->get_icon()->get_texture(), nullptr);
    // The tool node decides, not the data the signal carries.
    player->wield(tool_with_icon(SWORD_ICON), axe);
    // The data is a sword's but the node is a plain one without a weapon skill, so the button
    // hides. The next call is the reverse: no data, yet the sword node shows it.
    EXPECT_FALSE(skill->is_visible());
    player->wield(nullptr, sword);
    EXPECT_TRUE(skill->is_visible());
    sword->queue_free();
    tree->step(1);
    // The raw pointer does not notice that its node was freed, so it is cleared by hand before
    // _try_bind_player reads it.
    player->tool = nullptr;
    skill->_try_bind_player();
    EXPECT_FALSE(skill->is_visible());
}

TEST_F(TouchButtonsTest, InteractButtonFollowsItsTargetAndHidesInPlacementMode) {
    auto* interact = hud->make_child<MobileInteractButton>();
    interact->set_position({300, 150});
    EXPECT_FALSE(interact->is_visible());
    EXPECT_EQ(interact->get_touch_button()->get_action(), "interact");
    auto* circle = dynamic_cast<CircleShape2D*>(interact->get_touch_button()->get_shape().get());
    ASSERT_NE(circle, nullptr);
    EXPECT_FLOAT_EQ(circle->get_radius(), 20.0f);
    EXPECT_TRUE(interact->get_touch_button()->is_point_inside(interact->get_size() * 0.5f));
    auto* npc = tree->get_root()->make_child<TalkTarget>();
    interact->set_interact_target(npc);
    EXPECT_TRUE(interact->is_visible());
    EXPECT_EQ(interact->get_icon()->get_texture(),
              MobileInteractIconUtil::load_icon(MobileInteractIconUtil::BUBBLE_ICON));
    // A freed target leaves the button up with the closed hand until the next report.
    npc->queue_free();
    // queue_free takes effect during the step, so only after it is the target really gone. The
    // button must then neither hide nor keep the bubble.
    tree->step(1);
    EXPECT_TRUE(interact->is_visible());
    EXPECT_EQ(interact->get_icon()->get_texture(), hand());
    interact->set_interact_target(nullptr);
    EXPECT_FALSE(interact->is_visible());
    // In placement mode it stays hidden whatever is reported.
    auto* chest = tree->get_root()->make_child<Target>();
    interact->set_placement_mode(true);
    interact->set_interact_target(chest);
    EXPECT_FALSE(interact->is_visible());
    interact->set_placement_mode(false);
    // The chest was reported while the button was hidden by the mode. It must have been
    // remembered, because it shows now without a second report.
    EXPECT_TRUE(interact->is_visible());
    EXPECT_EQ(interact->get_icon()->get_texture(), hand());
}

TEST_F(TouchButtonsTest, InteractIconFollowsTheTargetsOwnIconEveryFrame) {
    auto* interact = hud->make_child<MobileInteractButton>();
    auto* plot = tree->get_root()->make_child<OwnIconTarget>();
    const Ref<Texture2D> seed = Texture2D::create_from_image(Image(4, 4, Color(0, 1, 0, 1)));
    plot->icon = seed;
    interact->set_interact_target(plot);
    EXPECT_EQ(interact->get_icon()->get_texture(), seed);
    const Ref<Texture2D> crop = Texture2D::create_from_image(Image(4, 4, Color(1, 1, 0, 1)));
    plot->icon = crop; // it ripens
    // Nothing tells the button about the new icon: no signal is sent and the target is not set
    // again. One step is enough because the icon is read from the target anew.
    tree->step(1);
    EXPECT_EQ(interact->get_icon()->get_texture(), crop);
}

TEST(MobileInteractIconUtilTest, OwnIconThenTalkTargetsThenTheHand) {
    SceneTree tree;
    auto load = [](const char* p) { return MobileInteractIconUtil::load_icon(p); };
    auto* own = tree.get_root()->make_child<OwnIconTarget>();
    auto* talk = tree.get_root()->make_child<TalkTarget>();
    auto* plain = tree.get_root()->make_child<Target>();
    const Ref<Texture2D> mine = Texture2D::create_from_image(Image(2, 2, Color(1, 0, 0, 1)));
    own->icon = mine;
    EXPECT_EQ(MobileInteractIconUtil::resolve(own), mine);
    own->icon = nullptr; // its own icon method gives nothing: the rule decides
    EXPECT_EQ(MobileInteractIconUtil::resolve(own), load(MobileInteractIconUtil::BUBBLE_ICON));
    EXPECT_EQ(MobileInteractIconUtil::resolve(talk), load(MobileInteractIconUtil::BUBBLE_ICON));
    EXPECT_EQ(MobileInteractIconUtil::resolve(plain), load(MobileInteractIconUtil::HAND_ICON));
    // Null is a valid argument and gives the hand, the same as a target with neither interface.
    EXPECT_EQ(MobileInteractIconUtil::resolve(nullptr), load(MobileInteractIconUtil::HAND_ICON));
    // The packaged pictures exist (a missing one would draw the checker).
    for (const char* p : {MobileInteractIconUtil::HAND_ICON, MobileInteractIconUtil::BUBBLE_ICON,
                          MobileInteractIconUtil::PLANT_ICON, MobileInteractIconUtil::PLACE_ICON})
        EXPECT_TRUE(TextureLoader::exists(p)) << p;
}
} // namespace
