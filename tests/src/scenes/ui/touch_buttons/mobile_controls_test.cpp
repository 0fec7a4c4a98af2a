// The phone's touch layer: the ten editable controls by name and order, the plain buttons holding their
// action under a finger, what starts hidden, and the saved layout applied over the captured defaults.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

namespace {

struct MobileControlsTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    MobileControls* controls = nullptr;
    void SetUp() override {
        Viewport::main().reset();
        controls = tree->get_root()->make_child<MobileControls>();
        tree->step(1);
    }
    Control* control(const std::string& name) const { return dynamic_cast<Control*>(controls->get_node_or_null(name)); }
    void touch(Vector2 at, bool down) {
        InputEventScreenTouch ev(0, down, at);
        Input::get_singleton().parse_input_event(ev);
    }
};

} // namespace

TEST_F(MobileControlsTest, TenEditableControlsInTheEditorsOrderWithInteractAndMapHidden) {
    const std::vector<std::string> expected = {
        "Virtual joystick left", "Attack", "Roll", "Skill", "Interac", "Recover", "Backpack", "Map",
        "PlayerStats",           "Pause"};
    EXPECT_EQ(MobileControls::draggable_buttons(), expected);
    for (const std::string& name : expected) EXPECT_NE(control(name), nullptr) << name;
    EXPECT_NE(dynamic_cast<VirtualJoystick*>(control("Virtual joystick left")), nullptr);
    EXPECT_FALSE(control("Interac")->is_visible());
    EXPECT_FALSE(control("Map")->is_visible());
    EXPECT_TRUE(control("Roll")->is_visible());
}

// Each round button is laid out at the size it was built for, so its circular frame stays a circle.
TEST_F(MobileControlsTest, EveryRoundButtonIsPlacedAtItsBuiltSize) {
    for (const char* name :
         {"Attack", "Roll", "Skill", "Interac", "Recover", "Backpack", "Map", "PlayerStats", "Pause"}) {
        Control* c = control(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->get_size(), c->get_custom_minimum_size()) << name;
        EXPECT_EQ(c->get_size().x, c->get_size().y) << name;
    }
}

TEST_F(MobileControlsTest, APlainButtonHoldsItsActionWhileAFingerIsOnIt) {
    struct Case {
        const char* name;
        const char* action;
    };
    const Case cases[] = {{"Roll", "roll"},
                          {"Recover", "quick_use_consumable"},
                          {"Backpack", "inventory"},
                          {"PlayerStats", "player_stats"},
                          {"Pause", "escape"}};
    for (const Case& c : cases) {
        const Rect2 r = control(c.name)->get_global_rect();
        const Vector2 centre = r.position + r.size * 0.5f;
        touch(centre, true);
        tree->step(1);
        EXPECT_TRUE(Input::get_singleton().is_action_pressed(c.action)) << c.name;
        touch(centre, false);
        tree->step(1);
        EXPECT_FALSE(Input::get_singleton().is_action_pressed(c.action)) << c.name;
    }
}

TEST_F(MobileControlsTest, TheSavedLayoutMovesAControlAndABrokenEntryFallsBackToItsDefault) {
    controls->capture_default_offsets();
    Control* roll = control("Roll");
    const float default_left = roll->get_offset(Control::SIDE_LEFT);
    controls->apply_button_layout(Json{{"Roll", {{"l", -200.0}, {"s", 1.5}, {"a", 0.5}}}}, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(roll->get_offset(Control::SIDE_LEFT), -200.0f);
    EXPECT_FLOAT_EQ(roll->get_scale().x, 1.5f);
    EXPECT_FLOAT_EQ(roll->get_modulate().a, 0.5f);
    // A wrong type or a non-finite number counts as missing: the control goes back to its default place,
    // at the settings' scale (held to the editor's range).
    controls->apply_button_layout(Json{{"Roll", "far away"}}, 9.0f, 1.0f);
    EXPECT_FLOAT_EQ(roll->get_offset(Control::SIDE_LEFT), default_left);
    EXPECT_FLOAT_EQ(roll->get_scale().x, MobileControls::MAX_BUTTON_SCALE);
    // The joystick's zones follow its scale.
    auto* stick = controls->get_joystick();
    const float cz = stick->get_clampzone_size();
    controls->apply_button_layout(Json{{"Virtual joystick left", {{"s", 2.0}}}}, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(stick->get_clampzone_size(), cz * 2.0f);
}
