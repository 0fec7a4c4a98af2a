/*
 * Builds the core UI dev scene headless, in a fresh scene tree for each case, and checks what it
 * leaves there. One test chooses a page through an environment variable, steps 30 frames and
 * counts widgets by type; the other writes a language to the settings file and checks the toasts.
 * Both put the locale node in the tree before the scene. The variable and the file outlive a tree,
 * so each test clears what it set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/dev/core_ui.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "tests/support/toast_texts.hpp"

namespace {
// Counts the node itself and then its descendants, depth first. The dynamic_cast also matches
// classes derived from T, and n must not be null.
template <class T>
int count_of(Node* n) {
    int c = dynamic_cast<T*>(n) ? 1 : 0;
    for (Node* child : n->get_children()) c += count_of<T>(child);
    return c;
}

// Each page builds headless without errors, shows what it is for and leaves the game running.
TEST(CoreUiDevSceneTest, EveryPageShowsItsPieces) {
    struct Page {
        const char* env;
        int action_lists, inputs, menus, bubbles, settings;
    };
    const Page pages[] = {{"", 1, 0, 0, 0, 1}, {"2", 0, 1, 1, 2, 0}, {"3", 0, 0, 0, 0, 1}, {"4", 0, 0, 0, 0, 1}};
    for (const Page& p : pages) {
        // Set before the scene is instantiated, so the page is already chosen when it builds; the
        // final 1 overwrites the value left by the previous row.
        setenv(CoreUiDevScene::PAGE_ENV, p.env, 1);
        {
            // Declared before the tree so that it captures the build and every frame, and is
            // destroyed after the tree.
            LogCapture log;
            SceneTree tree;
            auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
            locale->set_name(LocaleManager::NODE_NAME);
            ASSERT_TRUE(SceneRegistry::has(CoreUiDevScene::SCENE_PATH));
            tree.get_root()->add_child(SceneRegistry::instantiate(CoreUiDevScene::SCENE_PATH));
            tree.step(30);
            Node* root = tree.get_root();
            EXPECT_EQ(count_of<ActionSelectPopup>(root), p.action_lists) << p.env;
            EXPECT_EQ(count_of<InputDialog>(root), p.inputs) << p.env;
            EXPECT_EQ(count_of<PauseMenu>(root), p.menus) << p.env;
            EXPECT_EQ(count_of<ChatBubble>(root), p.bubbles) << p.env;
            EXPECT_EQ(count_of<SettingsPanel>(root), p.settings) << p.env;
            // Page 2 holds a pause menu, so this shows that displaying one there does not stop the
            // tree.
            EXPECT_FALSE(tree.is_paused()) << p.env;
            EXPECT_EQ(log.count(LogLevel::ERROR), 0) << p.env;
            if (std::string(p.env) == "3") {
                EXPECT_GE(count_of<OptionPopup>(root), 1) << "the quality list is open";
            }
        }
    }
    unsetenv(CoreUiDevScene::PAGE_ENV);
    // Read after the last tree has gone out of scope; inside the loop the scene would still be
    // alive.
    EXPECT_EQ(ItemServices::player_manager(), nullptr) << "the scene's own wallet leaves with it";
}

// The overview page's two toasts are drawn whole inside the view, in Chinese and in English (the language
// read from the settings file as the game reads it).
TEST(CoreUiDevSceneTest, TheOverviewsToastsLieInsideTheView) {
    // A destructor does the cleanup because a failed ASSERT returns from the test early and would
    // skip a plain call at the end.
    struct SettingsGone {
        ~SettingsGone() { FileAccess::remove(GameSettings::SETTINGS_PATH); }
    } settings_gone; // the next test starts in Chinese again
    for (const char* language : {"zh_CN", "en"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(
            FileAccess::write_text(GameSettings::SETTINGS_PATH, std::string(R"({"language": ")") + language + R"("})"));
        {
            SceneTree tree;
            auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
            locale->set_name(LocaleManager::NODE_NAME);
            tree.get_root()->add_child(SceneRegistry::instantiate(CoreUiDevScene::SCENE_PATH));
            tree.step(30);
            // Proves that the language came from the file; without it the second pass could
            // measure the toasts of the wrong language.
            ASSERT_EQ(locale->get_current_locale(), language);
            auto* hub = autoload<GameNotificationHub>();
            ASSERT_NE(hub, nullptr);
            auto* list = dynamic_cast<Control*>(hub->get_node_or_null("ToastList"));
            ASSERT_NE(list, nullptr);
            EXPECT_GT(list->get_modulate().a, 0.99f) << "the toasts are not drawn";
            // Checked first so that the position check below has both toasts to measure and cannot
            // pass on an empty list.
            ASSERT_EQ(hub->get_active_toasts().size(), 2u);
            EXPECT_EQ(test_toasts::outside_view(hub), "");
        }
    }
}
} // namespace
