/*
 * Drives the button layout editor from start to finish: a small scene is built with a mobile layer
 * and the editor on a layer above it, simulated touches and clicks go in, and control state, the
 * settings file and toasts are checked. Touches enter through the input singleton, while clicks on
 * the editor's own buttons are pushed straight into the tree. Tests open the editor first, act on
 * it, then leave by Done or Cancel or simply let the teardown destroy the tree. The settings file
 * and the platform override outlive a tree, so they are cleared around every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/button_layout_editor/button_layout_editor.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

namespace {
// Ten names are offered, but the fixture's layer answers to only four of them: the joystick,
// Attack, Interac and Map. The order matters as well, because the joystick stands before Attack
// and so wins a touch that both could claim.
const std::vector<std::string> NAMES = {
    "Virtual joystick left", "Attack", "Roll", "Skill", "Interac", "Recover", "Backpack", "Map",
    "PlayerStats",           "Pause"};

// The tree owns every node; the raw pointers are borrowed and dangle once the tree is reset or the
// node is freed, as happens to the map in the last test.
struct LayoutEditorTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    GameSettings* settings = nullptr;
    GameNotificationHub* hub = nullptr;
    CanvasLayer* mobile = nullptr;
    VirtualJoystick* joystick = nullptr;
    MobileAttackButton* attack = nullptr;
    MobileInteractButton* interact = nullptr;
    Control* map = nullptr;
    ButtonLayoutEditor* editor = nullptr;
    int closed = 0;
    // Counts only changes made after the fixture's first step, because the signal is connected
    // last in SetUp.
    int settings_changes = 0;

    void SetUp() override {
        // Must come before GameSettings is created, so that a layout saved by an earlier test
        // cannot be loaded into this one.
        FileAccess::remove(GameSettings::SETTINGS_PATH);
        OS::set_name_override("Android");
        Viewport::main().reset();
        tree = std::make_unique<SceneTree>();
        auto* locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        settings = tree->get_root()->add_child(std::make_unique<GameSettings>());
        hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
        mobile = tree->get_root()->make_child<CanvasLayer>();
        mobile->set_name("MobileUI");
        mobile->set_layer(10);
        joystick = mobile->make_child<VirtualJoystick>();
        joystick->set_name("Virtual joystick left");
        joystick->set_position({20, 150});
        joystick->set_joystick_mode(VirtualJoystick::JOYSTICK_DYNAMIC);
        attack = mobile->make_child<MobileAttackButton>();
        attack->set_position({400, 200});
        interact = mobile->make_child<MobileInteractButton>();
        interact->set_position({340, 200});
        map = mobile->make_child<Control>();
        map->set_name("Map");
        map->set_position({440, 10});
        map->set_size({28, 28});
        // Starts hidden so that opening has something to reveal and closing has something to hide
        // again.
        map->hide();
        auto* top = tree->get_root()->make_child<CanvasLayer>();
        // Higher than the mobile layer's 10, which puts the editor over the controls it edits.
        top->set_layer(20);
        editor = top->make_child<ButtonLayoutEditor>();
        editor->closed.connect([this] { ++closed; });
        tree->step(1);
        settings->settings_changed.connect([this] { ++settings_changes; });
    }
    // The tree goes first, while the platform override still holds, and the file goes last, so
    // that a write made during destruction would be removed too.
    void TearDown() override {
        tree.reset();
        OS::set_name_override("");
        FileAccess::remove(GameSettings::SETTINGS_PATH);
    }
    void open() { editor->open(mobile, NAMES); }
    void down(Vector2 at) {
        InputEventScreenTouch e(0, true, at);
        Input::get_singleton().parse_input_event(e);
    }
    // Moves finger 0 by an offset from its last known position, so successive drags add up: down
    // at (430, 230), then (3, 0) and (0, 3), ends at (433, 233). Needs a preceding down.
    void drag(Vector2 by) {
        const Vector2 from = Input::get_singleton().get_touch_position(0);
        InputEventScreenDrag e(0, from + by, by);
        Input::get_singleton().parse_input_event(e);
    }
    void up() {
        InputEventScreenTouch e(0, false, Input::get_singleton().get_touch_position(0));
        Input::get_singleton().parse_input_event(e);
    }
    // Presses and releases at the button's current centre, so the layout has to be settled before
    // the call; otherwise the click lands where the button no longer is.
    void click(Button* b) {
        const Vector2 at = b->get_global_rect().get_center();
        InputEventMouseButton d(MouseButton::LEFT, true, at), u(MouseButton::LEFT, false, at);
        tree->push_input(d);
        tree->push_input(u);
    }
    // Reads the file on disk, not the settings object, which proves that a save really reached
    // storage. A missing file, unparsable text or an absent key gives a null value, distinct from
    // the empty object that Reset writes.
    Json saved_layout() const {
        std::string text;
        Json file;
        if (!FileAccess::read_text(GameSettings::SETTINGS_PATH, text) || !JsonUtil::parse(text, file)) return Json();
        return file.value("button_layout", Json());
    }
    std::string last_toast() const {
        return hub->get_pending().empty() ? std::string() : hub->get_pending().back().text;
    }
};

TEST_F(LayoutEditorTest, OpeningPausesShowsEverythingAndMakesControlsInert) {
    // The touch button and its shape are taken before opening, so that the end of the test can
    // check that the very same shape came back.
    TouchScreenButton* attack_touch = attack->get_touch_button();
    const auto attack_shape = attack_touch->get_shape();
    open();
    EXPECT_TRUE(editor->is_editing());
    EXPECT_TRUE(editor->is_visible());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_TRUE(interact->is_visible()) << "hidden controls are shown while editing";
    EXPECT_TRUE(map->is_visible());
    EXPECT_EQ(editor->get_edit_entries().size(), 4u) << "names without a control are skipped";
    EXPECT_EQ(joystick->get_joystick_mode(), VirtualJoystick::JOYSTICK_FIXED);
    EXPECT_FALSE(joystick->is_input_enabled());
    EXPECT_TRUE(attack_touch->has_meta(ButtonLayoutEditor::ORIG_SHAPE_META));
    // Pressing a touch control triggers nothing.
    down({430, 230});
    EXPECT_FALSE(attack_touch->is_pressed());
    up();
    // Opening again changes nothing.
    editor->open(mobile, {"Attack"});
    // Had the second call replaced the list, its single name would have left one entry instead of
    // four.
    EXPECT_EQ(editor->get_edit_entries().size(), 4u);
    click(editor->cancel_button);
    EXPECT_FALSE(editor->is_editing());
    EXPECT_FALSE(editor->is_visible());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(interact->is_visible());
    EXPECT_FALSE(map->is_visible());
    EXPECT_EQ(joystick->get_joystick_mode(), VirtualJoystick::JOYSTICK_DYNAMIC);
    EXPECT_TRUE(joystick->is_input_enabled());
    EXPECT_EQ(attack_touch->get_shape(), attack_shape);
    EXPECT_FALSE(attack_touch->has_meta(ButtonLayoutEditor::ORIG_SHAPE_META));
    EXPECT_EQ(settings_changes, 0) << "Cancel writes nothing";
}

// The editor's buttons and hint fit on the screen in every language; the hint sits along the bottom.
TEST_F(LayoutEditorTest, TheButtonStripFitsTheScreenInEveryLanguage) {
    auto* locale = dynamic_cast<LocaleManager*>(tree->get_root()->get_node_or_null(LocaleManager::NODE_NAME));
    ASSERT_NE(locale, nullptr);
    const Rect2 screen = Viewport::main().get_visible_rect();
    for (const char* code : {"zh_CN", "en"}) {
        locale->set_locale(code);
        open();
        // The strip is measured only after two steps, giving the new texts time to be laid out.
        tree->step(2);
        for (Button* b : {editor->save_button, editor->reset_button, editor->done_button, editor->cancel_button}) {
            const Rect2 r = b->get_global_rect();
            EXPECT_TRUE(screen.encloses(r)) << code << " " << b->get_text() << " at " << r.position.x << ","
                                            << r.position.y << " size " << r.size.x;
            EXPECT_GE(r.position.y, ButtonLayoutEditor::BAR_TOP) << code;
        }
        auto* hint = dynamic_cast<Label*>(editor->find_child("HintLabel"));
        ASSERT_NE(hint, nullptr);
        // Compares the width the text needs, not the width the label was given, so a squeezed
        // label cannot pass.
        EXPECT_LE(hint->get_minimum_size().x, screen.size.x) << code;
        EXPECT_GT(hint->get_global_rect().position.y, screen.size.y * 0.5f) << code;
        // Each round has to close the editor, because opening it while it is already editing
        // changes nothing and the next language would go untested.
        click(editor->cancel_button);
        tree->step(1);
        EXPECT_FALSE(editor->is_editing()) << code;
    }
    locale->set_locale("zh_CN");
}

TEST_F(LayoutEditorTest, ATapOpensTheSizePopupAndALongerMoveDrags) {
    open();
    // Six pixels in total (a finger also arrives as an emulated mouse; it counts once).
    down({430, 230});
    drag({3, 0});
    drag({0, 3});
    up();
    EXPECT_TRUE(editor->size_popup->is_visible());
    EXPECT_EQ(editor->get_resize_target(), attack);
    EXPECT_EQ(editor->title_label->get_text(), "Attack 大小");
    EXPECT_EQ(editor->size_percent_label->get_text(), "100%");
    // Three pixels on each axis, the finger's motion counted once; counting the emulated mouse as
    // well would give (406, 206).
    EXPECT_EQ(attack->get_position(), Vector2(403, 203)) << "the tap still moved it by its motion";
    // While the popup is up the screen is ignored.
    down({60, 200});
    drag({20, 0});
    up();
    EXPECT_EQ(joystick->get_position(), Vector2(20, 150));
    click(editor->size_close_button);
    EXPECT_FALSE(editor->size_popup->is_visible());
    down({60, 200});
    // Two moves of 4 make 8 pixels, enough for a drag where the earlier 6 were still a tap. The
    // joystick ends at 20 + 8 = 28, so the motion before the limit was reached is not lost.
    drag({4, 0});
    drag({4, 0});
    up();
    EXPECT_FALSE(editor->size_popup->is_visible()) << "a drag opens nothing";
    EXPECT_EQ(joystick->get_position(), Vector2(28, 150));
}

TEST_F(LayoutEditorTest, PickingUsesGrownRectanglesAndListOrder) {
    open();
    struct Case {
        const char* what;
        Vector2 at;
        Control* picked;
    };
    // The joystick's base covers (20, 150) to (120, 250); the attack button (400, 200) to (460, 260).
    attack->set_position({125, 200}); // grown rectangles now overlap
    // The point (123, 210) is 3 px right of the joystick and 2 px left of the attack button: the
    // button is nearer, yet list order decides. The point (135, 262) is 2 px below the button but
    // 15 px right of and 12 px below the joystick's base, out of its reach.
    const Case cases[] = {
        {"where the attack button stood before", {430, 230}, nullptr},
        {"inside both grown rectangles: the joystick comes first", {123, 210}, joystick},
        {"only the attack button's grown rectangle", {135, 262}, attack},
        {"nothing", {300, 60}, nullptr},
    };
    for (const Case& c : cases) {
        // The target is read while the finger is down. Lifting it without motion is a tap that
        // opens the size popup over a picked control, and the popup would swallow the next case's
        // touch, hence the close click.
        down(c.at);
        EXPECT_EQ(editor->get_drag_target(), c.picked) << c.what;
        up();
        click(editor->size_close_button);
    }
    attack->set_position({400, 200});
    down({390, 250}); // 10 px outside
    EXPECT_EQ(editor->get_drag_target(), attack);
    up();
}

TEST_F(LayoutEditorTest, ControlsStayInsideTheScreen) {
    open();
    down({430, 230});
    drag({200, 200});
    up();
    // The 60 by 60 button would land at (600, 400); the limit is the 480 by 270 screen less its
    // size, which gives (420, 210).
    EXPECT_EQ(attack->get_position(), Vector2(420, 210));
    // Touches the button where it now stands, in the corner.
    down({440, 240});
    drag({-900, -900});
    up();
    EXPECT_EQ(attack->get_position(), Vector2(0, 0));
    // A control larger than the screen sits at the top-left corner.
    map->set_size({600, 300});
    editor->move_control(map, {30, 30});
    // Here screen less size is negative, (-120, -30), so the lower limit of zero has to win.
    EXPECT_EQ(map->get_position(), Vector2(0, 0));
}

TEST_F(LayoutEditorTest, DoneWritesEveryFieldOfEveryControlAndKeepsAnEarlierPause) {
    tree->set_paused(true);
    open();
    click(editor->done_button);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(tree->is_paused()) << "paused before opening, paused after closing";
    const Json layout = saved_layout();
    ASSERT_TRUE(layout.is_object());
    EXPECT_EQ(layout.size(), 4u);
    for (const char* name : {"Virtual joystick left", "Attack", "Interac", "Map"}) {
        ASSERT_TRUE(layout.contains(name)) << name;
        for (const char* key : {"l", "t", "r", "b", "s", "a"}) EXPECT_TRUE(layout[name].contains(key)) << name << key;
    }
    // The first two fields hold the control's position, x then y, and "s" holds its scale.
    EXPECT_DOUBLE_EQ(layout["Attack"]["l"].get<double>(), 400.0);
    EXPECT_DOUBLE_EQ(layout["Attack"]["t"].get<double>(), 200.0);
    EXPECT_DOUBLE_EQ(layout["Attack"]["s"].get<double>(), 1.0);
    EXPECT_TRUE(last_toast().empty()) << "Done shows no toast";
}

TEST_F(LayoutEditorTest, SizeAndOpacityEditTheTargetAndSaveStays) {
    open();
    editor->open_size_popup(attack);
    // Setting the slider's value is enough to apply the edit to the control at once; nothing is
    // written to disk until Save.
    editor->size_slider->set_value(1.5);
    editor->alpha_slider->set_value(0.5);
    EXPECT_EQ(attack->get_scale(), Vector2(1.5f, 1.5f));
    EXPECT_EQ(attack->get_modulate(), Color(1, 1, 1, 0.5f));
    EXPECT_EQ(editor->size_percent_label->get_text(), "150%");
    EXPECT_EQ(editor->alpha_percent_label->get_text(), "50%");
    EXPECT_EQ(attack->get_position(), Vector2(400, 200)) << "scaled about its pivot, the top-left corner";
    // The joystick keeps its base's centre in place.
    const Vector2 centre = ButtonLayoutEditor::control_screen_rect(joystick).get_center();
    editor->open_size_popup(joystick);
    editor->size_slider->set_value(1.6);
    const Vector2 after = ButtonLayoutEditor::control_screen_rect(joystick).get_center();
    EXPECT_NEAR(after.x, centre.x, 1e-3f);
    EXPECT_NEAR(after.y, centre.y, 1e-3f);
    EXPECT_FLOAT_EQ(joystick->get_scale().x, 1.6f);
    tree->step(1); // the size popup settles in the middle of the screen, below the button bar
    click(editor->save_button);
    EXPECT_TRUE(editor->is_editing());
    EXPECT_EQ(last_toast(), "按钮布局已保存");
    const Json layout = saved_layout();
    EXPECT_DOUBLE_EQ(layout["Attack"]["s"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(layout["Attack"]["a"].get<double>(), 0.5);
    // A float cannot hold 1.6 exactly, so the saved double is off by about 2e-8 and needs a
    // tolerance; 1.5 and 0.5 are exact and are compared directly.
    EXPECT_NEAR(layout["Virtual joystick left"]["s"].get<double>(), 1.6, 1e-6);
}

TEST_F(LayoutEditorTest, ResetWritesTheDefaultsAndALaterCancelOnlyMovesControlsBack) {
    // Set before opening, so 1.4 is the state the editor remembers for Cancel, while Reset goes to
    // 1.
    attack->set_scale({1.4f, 1.4f});
    settings->set_button_layout(Json{{"Attack", {{"l", 1}}}});
    open();
    editor->open_size_popup(attack);
    down({20, 20}); // ignored: the popup is up
    up();
    click(editor->reset_button);
    EXPECT_TRUE(editor->is_editing());
    EXPECT_EQ(attack->get_scale(), Vector2(1, 1));
    // Reset saves immediately, without Save or Done, and replaces the stored Attack entry with an
    // empty object.
    EXPECT_EQ(saved_layout(), Json::object());
    EXPECT_DOUBLE_EQ(settings->button_scale, 1.0);
    EXPECT_EQ(editor->get_resize_target(), nullptr);
    EXPECT_DOUBLE_EQ(editor->size_slider->get_value(), 1.0);
    EXPECT_EQ(editor->size_percent_label->get_text(), "100%");
    EXPECT_EQ(last_toast(), "已恢复默认布局");
    editor->size_slider->set_value(2.0); // no target any more
    EXPECT_EQ(attack->get_scale(), Vector2(1, 1));
    click(editor->size_close_button);
    click(editor->cancel_button);
    EXPECT_EQ(attack->get_scale(), Vector2(1.4f, 1.4f)) << "back where it stood when the editor opened";
    EXPECT_EQ(saved_layout(), Json::object()) << "the saved layout stays empty";
}

TEST_F(LayoutEditorTest, AMissingLayerOrAFreedControlIsSkipped) {
    // Without a layer the call returns before pausing, so the game is not left frozen with no
    // editor to close.
    editor->open(nullptr, NAMES);
    EXPECT_FALSE(editor->is_editing());
    EXPECT_FALSE(tree->is_paused());
    open();
    map->queue_free();
    // The queued free takes effect during this step, and the entry count then drops from four to
    // three.
    tree->step(1);
    EXPECT_EQ(editor->get_edit_entries().size(), 3u);
    click(editor->done_button);
    EXPECT_FALSE(saved_layout().contains("Map"));
}
} // namespace
