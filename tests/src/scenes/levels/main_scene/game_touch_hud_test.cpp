// The phone profile's touch controls and the pause menu, by taps through the real hit test: whichever way
// the menu opens (its touch button, the back key, escape), no touch control shows or takes a tap while it
// is up, nor under the settings, the guide or the layout editor opened from it; the menu's resume brings
// the controls back as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game_test_support.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/scenes/ui/button_layout_editor/button_layout_editor.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

using namespace game_test;

namespace {

class TouchHudTest : public GameWorld {
protected:
    std::unique_ptr<ScopedOsName> phone_os;
    Game* g = nullptr;

    void SetUp() override {
        GameWorld::SetUp();
        phone_os = std::make_unique<ScopedOsName>("Android");
        g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
        tree->step(2);
    }
    void TearDown() override {
        GameWorld::TearDown();
        phone_os.reset();
    }
    void tap(Vector2 at) {
        InputEventScreenTouch down(0, true, at);
        Input::get_singleton().parse_input_event(down);
        tree->step(3);
        InputEventScreenTouch up(0, false, at);
        Input::get_singleton().parse_input_event(up);
        tree->step(3);
    }
    void tap(const Control* c) {
        ASSERT_NE(c, nullptr);
        const Rect2 r = c->get_global_rect();
        tap(r.position + r.size * 0.5f);
    }
    void key(Key k) {
        InputEventKey down(k, true, 0);
        Input::get_singleton().parse_input_event(down);
        tree->step(2);
        InputEventKey up(k, false, 0);
        Input::get_singleton().parse_input_event(up);
        tree->step(2);
    }
    // The draggable touch controls a player sees now.
    std::vector<std::string> shown_controls() const {
        std::vector<std::string> shown;
        for (const std::string& name : MobileControls::draggable_buttons())
            if (auto* c = dynamic_cast<Control*>(g->_mobile_ui->find_child(name, false)); c && c->is_visible_in_tree())
                shown.push_back(name);
        return shown;
    }
    Control* control(const char* name) const { return dynamic_cast<Control*>(g->_mobile_ui->find_child(name, false)); }
};

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

TEST_F(TouchHudTest, TheTouchControlsHideUnderThePauseMenuAndComeBackWithTheGame) {
    const std::vector<std::string> playing = shown_controls();
    ASSERT_FALSE(playing.empty()) << "the phone profile shows no touch controls";
    ASSERT_TRUE(control("Pause") != nullptr && control("Pause")->is_visible_in_tree());
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"the pause button", [&] { tap(control("Pause")); }},
        {"the back key", [&] { key(Key::BACK); }},
        {"escape", [&] { key(Key::ESCAPE); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        ASSERT_TRUE(g->is_pause_menu_open) << "the pause menu did not open";
        EXPECT_TRUE(shown_controls().empty()) << "over the pause menu: " << joined(shown_controls());

        // The settings, their layout editor and the guide from the menu, and back to it: still hidden.
        tap(g->pause_menu->settings_button);
        ASSERT_TRUE(g->_settings_panel->is_visible_in_tree());
        EXPECT_TRUE(shown_controls().empty()) << "over the settings: " << joined(shown_controls());
        SettingsPanel* settings = g->_settings_panel;
        settings->settings_tabs->set_current_tab(settings->settings_tabs->get_tab_count() - 1);
        tree->step(2);
        ASSERT_TRUE(settings->custom_layout_button->is_visible_in_tree());
        tap(settings->custom_layout_button);
        auto* editor = dynamic_cast<ButtonLayoutEditor*>(g->_button_layout_editor);
        ASSERT_TRUE(editor != nullptr && editor->is_visible_in_tree()) << "the layout editor did not open";
        EXPECT_FALSE(shown_controls().empty()) << "the layout editor shows nothing to arrange";
        tap(editor->cancel_button);
        ASSERT_FALSE(editor->is_visible_in_tree());
        ASSERT_TRUE(g->pause_menu->is_menu_shown()) << "the layout editor did not lead back to the pause menu";
        EXPECT_TRUE(shown_controls().empty()) << "back from the layout editor: " << joined(shown_controls());
        tap(g->pause_menu->guide_button);
        ASSERT_TRUE(g->_gameplay_guide_panel->is_visible_in_tree());
        key(Key::ESCAPE);
        ASSERT_TRUE(g->pause_menu->is_menu_shown());
        EXPECT_TRUE(shown_controls().empty()) << "back from the guide: " << joined(shown_controls());

        // Resumed by the menu's own button: the controls as they were.
        tap(g->pause_menu->resume_button);
        ASSERT_FALSE(g->is_pause_menu_open) << "the resume button did not resume";
        EXPECT_EQ(shown_controls(), playing);
        tree->step(2);
    }
}

// The panel buttons of the touch layer act as their keys do: a tap opens the backpack (which then covers the
// touch controls until it closes) or toggles the player's stats.
TEST_F(TouchHudTest, ThePanelButtonsOpenWhatTheirKeysOpen) {
    Control* backpack = g->inventory_interface();
    ASSERT_NE(backpack, nullptr);
    tap(control("Backpack"));
    EXPECT_TRUE(backpack->is_visible_in_tree()) << "the backpack button opened nothing";
    EXPECT_TRUE(shown_controls().empty()) << "over the open backpack: " << joined(shown_controls());
    key(Key::ESCAPE);
    ASSERT_FALSE(backpack->is_visible_in_tree());
    EXPECT_FALSE(shown_controls().empty()) << "the touch controls stayed away after the backpack closed";

    Control* stats = g->player_stats_panel;
    ASSERT_NE(stats, nullptr);
    tap(control("PlayerStats"));
    EXPECT_TRUE(stats->is_visible_in_tree()) << "the stats button opened nothing";
    tap(control("PlayerStats"));
    EXPECT_FALSE(stats->is_visible_in_tree()) << "a second tap did not close the stats";
}

} // namespace
