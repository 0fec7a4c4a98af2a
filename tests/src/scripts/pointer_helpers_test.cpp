/*
 * Checks how pointer events are sorted into presses and releases, how the cursor image stands in
 * for the system pointer, and how a button grows and tilts under hover and press. The event checks
 * need no scene; the other two groups build a new tree for each test, send events or emit signals
 * by hand, then step frames and read the result. The input singleton, the platform name override
 * and the global random generator outlive a single tree, so the fixtures set the name and the seed
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "src/scripts/button_effect_module.hpp"
#include "src/scripts/cursor.hpp"
#include "src/scripts/gui_input_util.hpp"

namespace {

TEST(GuiInputUtilTest, PressesReleasesAndPositionsOfEveryEventKind) {
    struct Case {
        const char* what;
        std::unique_ptr<InputEvent> event;
        bool press;
        bool release;
        Vector2 position;
    };
    // The position is the same for each mouse row, so those rows differ only in button and
    // direction.
    auto mouse = [](MouseButton b, bool pressed) {
        return std::make_unique<InputEventMouseButton>(b, pressed, Vector2(3, 4));
    };
    auto key = std::make_unique<InputEventKey>(Key::A, true);
    // The table owns its events, which keeps them alive for the whole loop. Only the left mouse
    // button counts as primary, while any finger does: the third finger is as good as the first.
    // Drags and motion are neither press nor release.
    Case cases[] = {
        {"left down", mouse(MouseButton::LEFT, true), true, false, {3, 4}},
        {"left up", mouse(MouseButton::LEFT, false), false, true, {3, 4}},
        {"right down", mouse(MouseButton::RIGHT, true), false, false, {3, 4}},
        {"right up", mouse(MouseButton::RIGHT, false), false, false, {3, 4}},
        {"first finger down", std::make_unique<InputEventScreenTouch>(0, true, Vector2(5, 6)), true, false, {5, 6}},
        {"third finger down", std::make_unique<InputEventScreenTouch>(2, true, Vector2(7, 8)), true, false, {7, 8}},
        {"third finger up", std::make_unique<InputEventScreenTouch>(2, false, Vector2(7, 8)), false, true, {7, 8}},
        {"finger drag", std::make_unique<InputEventScreenDrag>(1, Vector2(9, 1), Vector2(1, 1)), false, false, {9, 1}},
        {"mouse motion", std::make_unique<InputEventMouseMotion>(Vector2(2, 2), Vector2(1, 0)), false, false, {2, 2}},
        {"key", std::move(key), false, false, {0, 0}},
        {"action", std::make_unique<InputEventAction>("attack", true), false, false, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuiInputUtil::is_primary_pointer_press(*c.event), c.press) << c.what;
        EXPECT_EQ(GuiInputUtil::is_primary_pointer_release(*c.event), c.release) << c.what;
        // Events without a pointer, such as keys and actions, yield (0, 0). That is also a real
        // screen position, so callers should check the kind of event first.
        EXPECT_EQ(GuiInputUtil::get_pointer_position(*c.event), c.position) << c.what;
    }
}

Ref<Texture2D> tiny_texture() { return Texture2D::create_from_image(Image(4, 4, Color(1, 1, 1, 1))); }

// The platform name is global to the process, so it is set before the tree is built and again
// after it is gone. Otherwise the phone test's name would carry over into later tests.
struct CursorTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    void SetUp() override {
        OS::set_name_override("");
        tree = std::make_unique<SceneTree>();
    }
    void TearDown() override {
        tree.reset();
        OS::set_name_override("");
    }
};

TEST_F(CursorTest, FollowsTheMouseWithTheSystemPointerHidden) {
    auto* cursor = tree->get_root()->make_child<Cursor>();
    // Merely adding the cursor to the tree hides the system pointer; no call is needed.
    EXPECT_FALSE(Input::get_singleton().is_mouse_cursor_visible());
    EXPECT_TRUE(cursor->get_sprite()->is_visible());
    const Ref<Texture2D> tex = tiny_texture();
    cursor->change_cursor(tex);
    EXPECT_EQ(cursor->get_actual_cursor(), tex);
    EXPECT_EQ(cursor->get_sprite()->get_scale(), Vector2(1, 1));
    // When scale and offset are left out, they take the defaults checked here; the next call
    // passes both and must override them.
    EXPECT_EQ(cursor->get_sprite()->get_offset(), Vector2(-10, -8));
    cursor->change_cursor(tex, {2, 2}, {-1, -1});
    EXPECT_EQ(cursor->get_sprite()->get_scale(), Vector2(2, 2));
    EXPECT_EQ(cursor->get_sprite()->get_offset(), Vector2(-1, -1));
    InputEventMouseMotion motion({120, 60}, {});
    Input::get_singleton().parse_input_event(motion);
    // Paused before the frame runs, so the image can reach the new position only if the cursor
    // keeps processing during a pause.
    tree->set_paused(true);
    tree->step(1);
    EXPECT_EQ(cursor->get_sprite()->get_position(), Vector2(120, 60)) << "also over a pause menu";
    cursor->show_cursor(false);
    EXPECT_FALSE(cursor->get_sprite()->is_visible());
    // The system pointer is switched on behind the cursor's back, to show that show_cursor hides
    // it again and does not only reveal the image.
    Input::get_singleton().set_mouse_cursor_visible(true);
    cursor->show_cursor(true);
    EXPECT_TRUE(cursor->get_sprite()->is_visible());
    EXPECT_FALSE(Input::get_singleton().is_mouse_cursor_visible());
}

TEST_F(CursorTest, PhonesNeverShowThePointerImage) {
    // This has to come before the cursor is made, since its visibility is checked right after
    // creation.
    OS::set_name_override("iOS");
    auto* cursor = tree->get_root()->make_child<Cursor>();
    EXPECT_FALSE(cursor->get_sprite()->is_visible());
    cursor->show_cursor(true);
    EXPECT_FALSE(cursor->get_sprite()->is_visible());
}

struct ButtonEffectTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Button* button = nullptr;
    ButtonEffectModule* effect = nullptr;
    // Three degrees, about 0.0524 radians, the unit get_rotation uses.
    const float tilt = float(Math::deg_to_rad(3.0));

    void SetUp() override {
        // A fixed seed makes draws from the global generator repeat from run to run. The tilt
        // checks compare the absolute angle and so accept a lean to either side.
        RandomNumberGenerator::global().set_seed(7);
        tree = std::make_unique<SceneTree>();
        button = tree->get_root()->make_child<Button>("OK");
        // The size is set before the effect is added; the pivot expected in the hover test, (20,
        // 10), is half of it.
        button->set_size({40, 20});
        effect = button->make_child<ButtonEffectModule>();
    }
    void TearDown() override { tree.reset(); }
    // Runs the tweens for `seconds` of frames.
    void run(double seconds) { tree->step(int(std::ceil(seconds * 60.0)) + 1); }
};

TEST_F(ButtonEffectTest, HoverGrowsAndTiltsAboutTheCentreAndLeavingUndoesIt) {
    EXPECT_EQ(button->get_pivot_offset(), Vector2(20, 10));
    button->mouse_entered.emit();
    // The z index changes with the signal itself, before any frame runs, so the growing button is
    // drawn over its neighbours from the start.
    EXPECT_EQ(button->get_z_index(), 1);
    run(0.07);
    EXPECT_NEAR(button->get_scale().x, 1.1f, 1e-4f);
    EXPECT_NEAR(button->get_scale().y, 1.1f, 1e-4f);
    EXPECT_NEAR(std::fabs(button->get_rotation()), tilt, 1e-4f);
    button->mouse_exited.emit();
    EXPECT_EQ(button->get_z_index(), 0);
    run(0.07);
    EXPECT_NEAR(button->get_scale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(button->get_rotation(), 0.0f, 1e-4f);
}

TEST_F(ButtonEffectTest, PressPopsFromEightTenthsAndRunsWhilePaused) {
    tree->set_paused(true);
    button->pressed.emit();
    // A single frame catches the pop while it is still below full size; after a full run only the
    // enlarged end state could be seen.
    tree->step(1);
    EXPECT_LT(button->get_scale().x, 1.0f) << "starts from 0.8";
    run(0.175);
    EXPECT_NEAR(button->get_scale().x, 1.1f, 1e-4f);
    EXPECT_NEAR(std::fabs(button->get_rotation()), tilt, 1e-4f);
    run(0.5);
    EXPECT_NEAR(button->get_scale().x, 1.1f, 1e-4f) << "stays enlarged until the pointer leaves";
}

TEST_F(ButtonEffectTest, LeavingDuringThePressReplacesItWithTheWayBack) {
    button->pressed.emit();
    tree->step(3);
    // A weak pointer does not keep the tween alive, so the check below accepts either outcome:
    // already freed, or still held but no longer valid.
    std::weak_ptr<Tween> press = effect->tween;
    button->mouse_exited.emit();
    EXPECT_FALSE(press.lock() && press.lock()->is_valid()) << "the press tween is stopped";
    run(0.07);
    EXPECT_NEAR(button->get_scale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(button->get_rotation(), 0.0f, 1e-4f);
}

TEST_F(ButtonEffectTest, ADisabledButtonSnapsBackAndIgnoresPresses) {
    button->mouse_entered.emit();
    run(0.07);
    // Disabled while still enlarged, which leaves a scale and tilt to undo. The undoing is checked
    // after the next pointer entry, with no frame between.
    button->set_disabled(true);
    button->mouse_entered.emit();
    EXPECT_EQ(button->get_scale(), Vector2(1, 1)) << "at once, no animation";
    EXPECT_EQ(button->get_rotation(), 0.0f);
    EXPECT_EQ(button->get_z_index(), 0);
    // Emitted by hand, the signal arrives even though the button is disabled, so the effect itself
    // must refuse it.
    button->pressed.emit();
    run(0.2);
    EXPECT_EQ(button->get_scale(), Vector2(1, 1));
}
} // namespace
