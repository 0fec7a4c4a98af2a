#pragma once
// A scene tree started the way the game starts (profile, interface and player services) over a fresh
// user folder and the packaged data, with helpers to enter the login screen or the main menu, click a
// control by pointer events and read the toasts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "tests/support/toast_texts.hpp"

namespace menu_test {

// A press and release of the left mouse button at the middle of `rect` (in screen pixels), through the
// tree's input as a player's click comes.
inline void click_rect_middle(SceneTree& tree, const Rect2& rect) {
    const Vector2 at = rect.position + rect.size * 0.5f;
    InputEventMouseButton down(MouseButton::LEFT, true, at);
    tree.push_input(down);
    InputEventMouseButton up(MouseButton::LEFT, false, at);
    tree.push_input(up);
}

class MenuWorld : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    std::shared_ptr<FakeStoreServices> fake_store;

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        // A profile that has seen the guide: the menu's own tests start without it in front.
        GameplayGuideContent::mark_intro_dismissed();
        tree = std::make_unique<SceneTree>();
    }
    void TearDown() override {
        tree.reset();
        StoreServices::set(nullptr);
        OS::set_name_override("");
        user.reset();
    }

    // The store of a phone that uses it (or none: the desktop stand-in).
    FakeStoreServices& install_fake_store() {
        fake_store = std::make_shared<FakeStoreServices>();
        StoreServices::set(fake_store);
        return *fake_store;
    }

    void start_services() {
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
    }

    void write_save(const Json& profile) {
        ASSERT_TRUE(
            ProfileSaveCodec::write_file_text(ProfileKeys::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile)));
    }
    Json read_save() {
        Json parsed;
        ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &parsed);
        return parsed;
    }

    ProfileStorageManager* store() const { return autoload<ProfileStorageManager>(); }
    PlayerManager* manager() const { return autoload<PlayerManager>(); }
    GameNotificationHub* hub() const { return autoload<GameNotificationHub>(); }

    Node* change_to(const std::string& path, int frames = 2) {
        std::string error;
        EXPECT_TRUE(tree->change_scene_to_file(path, &error)) << error;
        tree->step(frames);
        return tree->get_current_scene();
    }
    MainMenu* enter_menu() {
        if (store() == nullptr) start_services();
        return dynamic_cast<MainMenu*>(change_to(MainMenu::SCENE_PATH));
    }

    // Every toast text queued or shown so far.
    std::vector<std::string> toasts() const { return test_toasts::texts(hub()); }
    bool toasted(const std::string& source) const {
        const std::string shown = LocaleManager::tr(source);
        for (const std::string& t : toasts())
            if (t == source || t == shown) return true;
        return false;
    }

    // A press and release of the left mouse button at the control's centre.
    void click(Control* control) {
        ASSERT_NE(control, nullptr);
        click_rect_middle(*tree, control->get_global_rect());
    }
};

} // namespace menu_test
