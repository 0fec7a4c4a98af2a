// The main menu with the real progression service: an unsettled run's checkpoint is granted once with its
// toast (also when a backup restore resumed that run first), and the level, the XP bar and its figures
// follow every level change.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "menu_test_support.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace {

using namespace menu_test;
using K = ProfileKeys;

const Json UNSETTLED = {{K::VERSION, 1},
                        {"player_level", 1},
                        {"player_xp", 0},
                        {"run_active", true},
                        {"run_clean_exit", false},
                        {"run_checkpoint_pending_xp", 350},
                        {"run_checkpoint_kills", 20}};

class MenuProgression : public MenuWorld {
protected:
    PlayerProgression* prog = nullptr;

    void start_with_progression() {
        start_services();
        prog = add_autoload<PlayerProgression>(tree->get_root());
        add_autoload<SkillTreeManager>(tree->get_root());
    }
    int recovery_toasts() const {
        int n = 0;
        for (const std::string& t : toasts())
            if (t.find("+350") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(MenuProgression, AnUnsettledRunIsGrantedOnceWithItsToast) {
    write_save(UNSETTLED);
    start_with_progression();
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(recovery_toasts(), 1);
    EXPECT_EQ(prog->get_level(), 2);
    EXPECT_EQ(prog->get_xp(), 30);
    EXPECT_EQ(menu->player_level_label->get_text(), "Lv:2");
    EXPECT_EQ(menu->player_xp_label->get_text(), "30 / 520");
    EXPECT_DOUBLE_EQ(menu->player_xp_bar->get_max(), 520.0);
    // On disk at once: a second process would not grant it again.
    const Json disk = read_save();
    EXPECT_TRUE(JsonUtil::get_bool(disk, "run_clean_exit"));
    EXPECT_EQ(JsonUtil::get_int(disk, "player_xp"), 30);
    // Entering the menu again grants nothing.
    menu = dynamic_cast<MainMenu*>(change_to(MainMenu::SCENE_PATH));
    EXPECT_EQ(recovery_toasts(), 1);
    EXPECT_EQ(prog->get_xp(), 30);
}

TEST_F(MenuProgression, TheBarFollowsLevelChangesWhileTheMenuStands) {
    start_with_progression();
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->player_level_label->get_text(), "Lv:1");
    EXPECT_EQ(menu->player_xp_label->get_text(), "0 / 320");
    prog->_grant_xp(400);
    EXPECT_EQ(menu->player_level_label->get_text(), "Lv:2");
    EXPECT_EQ(menu->player_xp_label->get_text(), "80 / 520");
    EXPECT_DOUBLE_EQ(menu->player_xp_bar->get_value(), 80.0);
}

// The save is damaged and its backup holds the unsettled run: restoring it reloads the profile (which
// resumes the run in memory) before the menu's recovery grants the checkpoint.
TEST_F(MenuProgression, ABackupRestoreThatResumesTheRunStillGrantsItOnce) {
    write_save(UNSETTLED);
    ASSERT_TRUE(FileAccess::copy(K::SAVE_PATH, K::BACKUP_SAVE_PATH));
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, "{ this is not a save"));
    start_with_progression();
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    tree->step(1);
    ASSERT_NE(menu->get_backup_dialog(), nullptr);
    EXPECT_EQ(recovery_toasts(), 0) << "nothing to recover from the fallback profile";
    menu->get_backup_dialog()->confirmed.emit();
    tree->step(1);
    EXPECT_EQ(recovery_toasts(), 1);
    EXPECT_EQ(prog->get_level(), 2);
    EXPECT_EQ(prog->get_xp(), 30);
    // The resumed run ended with the grant: a settlement now gives nothing more.
    EXPECT_FALSE(prog->is_run_active());
    EXPECT_TRUE(prog->settle_run().empty());
    EXPECT_EQ(prog->get_xp(), 30);
    EXPECT_EQ(menu->player_level_label->get_text(), "Lv:2");
}

} // namespace
