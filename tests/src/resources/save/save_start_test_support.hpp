#pragma once
// The game's own start on a user folder as a fault leaves it, for the save start tests: the start into a
// scene and its shutdown, a fresh folder, the folder's files, the message of a stopped start, and a long
// profile to lose. The faults at the file layer's steps are save_fault_test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/game_boot.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/save/save_fault_test_support.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "tests/support/toast_texts.hpp"

namespace save_start_test {

using K = ProfileKeys;
namespace fs = std::filesystem;

inline std::string read_real(const std::string& real) {
    std::ifstream in(real, std::ios::binary);
    if (!in) return "";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using save_fault_test::damaged_saves;
using save_fault_test::fail_opens_of;
using save_fault_test::fail_step_of;
using save_fault_test::fail_step_of_names_beginning;
using save_fault_test::files_named;
using save_fault_test::names_file;
using save_fault_test::run_in_child;

// The phone profile for the length of a test: its start brings in the advert stand-in, which the other
// tests do not want.
struct PhoneProfile {
    ScopedOsName phone{"Android"};
    std::shared_ptr<AdvertServices> adverts = AdvertServices::get();
    ~PhoneProfile() { AdvertServices::set(adverts); }
};

// The player's words for the system's errors the start-stop message gives.
inline const char* plain_words(int error) {
    switch (error) {
    case EACCES: return "游戏没有读取这个文件的权限";
    case EMFILE: return "系统同时打开的文件太多";
    case EIO: return "磁盘读取出错";
    default: return "";
    }
}

// The message a start stopped on `path` answers: the file, the error in the player's words, nothing of the
// file layer's own line.
inline void expect_stop_message(const std::string& answer, const char* path, int error) {
    EXPECT_NE(answer.find(FileAccess::globalize(path)), std::string::npos) << answer;
    EXPECT_NE(answer.find(plain_words(error)), std::string::npos) << answer;
    EXPECT_EQ(answer.find("FileAccess"), std::string::npos) << answer;
}

// A long profile: level 40, twelve pets, coins, written 500 times.
inline Json long_profile() {
    Json pets = Json::array();
    for (int i = 0; i < 12; ++i)
        pets.push_back(Json{{"instance_id", "pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    return Json{
        {K::VERSION, K::SAVE_VERSION},
        {K::COINS, 98765},
        {K::SAVE_WRITE_COUNT, 500},
        {"player_level", 40},
        {PetManager::PROFILE_KEY, Json{{"eggs", Json::array()}, {"pets", pets}, {"active_pet_ids", Json::array()}}}};
}

class SaveStartFaults : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;

    void SetUp() override { user = std::make_unique<ScopedUserDir>(); }
    void TearDown() override {
        FileSafety::set_step_hook_for_tests(nullptr);
        quit();
        user.reset();
    }
    // The game's own start-up on the folder, into `scene`; answers what game_boot answered.
    std::string boot(const std::string& scene = MainMenu::SCENE_PATH) {
        tree = std::make_unique<SceneTree>();
        LaunchOptions options;
        options.headless = true;
        options.scene = scene;
        return game_boot(*tree, options);
    }
    void quit() {
        if (!tree) return;
        game_shutdown(*tree);
        tree.reset();
    }
    // A new empty folder, the game shut down on the old one first.
    void fresh_folder() {
        quit();
        user.reset(); // first: a new folder is made inside the current root
        user = std::make_unique<ScopedUserDir>();
    }
    ProfileStorageManager* store() const { return autoload<ProfileStorageManager>(); }
    std::string real(const char* user_path) const { return user->real(std::string(user_path).substr(7)); }
    static void write_profile(const char* path, const Json& profile) {
        ASSERT_TRUE(ProfileSaveCodec::write_file_text(path, ProfileSaveCodec::stringify_profile(profile)));
    }
    static Json read_profile(const char* path) {
        Json parsed;
        ProfileSaveCodec::read_file_text(path, &parsed);
        return parsed;
    }
    // A press and release of the left button at the control's centre, through the tree's input.
    void click(Control* control) {
        ASSERT_NE(control, nullptr);
        menu_test::click_rect_middle(*tree, control->get_global_rect());
        tree->step(2);
    }
    Button* shown_button(Node* under, const std::string& text) const {
        Button* found = nullptr;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (auto* b = dynamic_cast<Button*>(n); b && b->is_visible_in_tree() && b->get_text() == text) found = b;
            for (Node* c : n->get_children()) walk(c);
        };
        walk(under);
        return found;
    }
    // The game's start into the main menu on the folder, and the restore question it shows; null (with
    // the test failed) when there is none.
    PanelConfirmDialog* boot_to_restore_question() {
        if (const std::string answer = boot(); !answer.empty()) {
            ADD_FAILURE() << "the start stopped: " << answer;
            return nullptr;
        }
        tree->step(10);
        auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
        PanelConfirmDialog* offer = menu != nullptr ? menu->get_backup_dialog() : nullptr;
        if (offer == nullptr || !offer->is_visible()) {
            ADD_FAILURE() << "no restore was offered";
            return nullptr;
        }
        return offer;
    }
    // Every file of the folder with its bytes, the lock, the settings and the art cache aside.
    std::vector<std::pair<std::string, std::string>> folder() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& name : FileAccess::list_dir("user://")) {
            if (name == ".game_running.lock" || name == "settings.json" || name == "cache") continue;
            out.emplace_back(name, read_real(user->real(name)));
        }
        return out;
    }
};

} // namespace save_start_test
