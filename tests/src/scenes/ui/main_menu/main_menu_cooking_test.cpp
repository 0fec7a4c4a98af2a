// The main menu's own cooking panel: its button opens it over the running menu with the cooking sound, and
// its own key, the cancel action and the phone's back each close it, leaving no screen behind.
#include <gtest/gtest.h>

#include "engine/audio/audio_stream_player.hpp"
#include "engine/ui/button.hpp"
#include "menu_test_support.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"

using namespace menu_test;
using Panel = MainMenu::MenuPanel;

namespace {
class MenuCookingTest : public MenuWorld {
protected:
    // Whether one of the sound players is playing the named sound.
    static bool sound_playing(const std::string& name) {
        auto* audio = autoload<AudioManager>();
        if (audio == nullptr) return false;
        const Ref<AudioStream> wanted = audio->sound(name);
        if (!wanted) return false;
        for (Node* child : audio->get_children())
            if (auto* p = dynamic_cast<AudioStreamPlayer*>(child); p && p->is_playing() && p->get_stream() == wanted)
                return true;
        return false;
    }
};
} // namespace

TEST_F(MenuCookingTest, TheButtonOpensItWithItsSoundAndItsKeyCancelAndBackCloseIt) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    auto* panel = dynamic_cast<CookingWorkshop*>(menu->get_panel(Panel::COOKING));
    ASSERT_NE(panel, nullptr) << "the menu keeps a real cooking panel";
    ASSERT_NE(menu->get_cooking_button(), nullptr);
    ScreenStack* stack = ScreenStack::of(menu);
    enum class Way { COOK_KEY, CANCEL, BACK };
    for (Way way : {Way::COOK_KEY, Way::CANCEL, Way::BACK}) {
        menu->get_cooking_button()->pressed.emit();
        ASSERT_TRUE(panel->is_visible());
        EXPECT_FALSE(tree->is_paused()) << "the menu does not pause for it";
        EXPECT_TRUE(stack->has_screen(panel));
        EXPECT_TRUE(sound_playing("烹饪"));
        if (way == Way::BACK) {
            EXPECT_TRUE(stack->go_back());
        } else {
            InputEventAction action(way == Way::COOK_KEY ? "cook" : "ui_cancel", true);
            menu->_unhandled_input(action);
            EXPECT_TRUE(action.is_handled());
        }
        EXPECT_FALSE(panel->is_visible());
        EXPECT_FALSE(stack->has_screen(panel));
        for (Node* child : autoload<AudioManager>()->get_children())
            if (auto* p = dynamic_cast<AudioStreamPlayer*>(child)) p->stop();
    }
}
