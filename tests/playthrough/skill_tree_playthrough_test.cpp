// The skill tree from the main menu, played by input: the menu's entry opens the tree on 迷雾之心, a click on
// its node shows it, holding 升级 for a second learns ranks while they last, the reset-all button asks and
// gives the points back, Escape closes the tree, and the next run's player carries the bonus. The profile
// starts at level 3 (four skill points), written before the game boots. With QUELMOR_SHOT_DIR set the open
// tree is saved there as a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

// The picture of the screen as it stands, when a folder for pictures is given.
void shoot(GameDriver& d, const std::string& name) {
    const char* dir = std::getenv("QUELMOR_SHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    std::filesystem::create_directories(dir);
    Viewport& vp = Viewport::main();
    std::unique_ptr<RenderDevice> device = RenderDevice::create_offscreen(vp.get_window_size());
    ASSERT_NE(device, nullptr);
    vp.set_window_size(device->get_output_size());
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(d.root(), list);
    renderer.render(list, *device, 1.0);
    std::string error;
    EXPECT_TRUE(device->save_png(std::string(dir) + "/" + name + ".png", &error)) << error;
}

// Holds the left button on a control for `sec` seconds.
void hold(GameDriver& d, Control* control, double sec) {
    ASSERT_NE(control, nullptr);
    const Rect2 r = control->get_global_rect();
    const Vector2 at = r.position + r.size * 0.5f;
    d.move_mouse(at);
    d.mouse_down(at);
    d.seconds(sec);
    d.mouse_up(at);
    d.frames(2);
}

TEST(SkillTreePlaythrough, TheMenuEntryLearnsResetsAndClosesAndTheNextRunCarriesTheBonus) {
    // Level 3: four points.
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(
        ProfileKeys::SAVE_PATH,
        ProfileSaveCodec::stringify_profile(
            Json{{PlayerProgression::PROFILE_KEY_PLAYER_LEVEL, 3}, {PlayerProgression::PROFILE_KEY_PLAYER_XP, 0}})));
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0));
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0));
    d.frames(30);
    island_script::close_intro_guide(d);
    MainMenu* menu = d.find_node<MainMenu>();
    SkillTreeManager* skills = autoload<SkillTreeManager>();
    ASSERT_NE(skills, nullptr);
    ASSERT_EQ(skills->get_available_skill_points(), 4);

    // The entry opens the tree on mist_heart at the open zoom.
    ASSERT_NE(menu->skill_tree_button, nullptr);
    d.click(menu->skill_tree_button);
    d.frames(3);
    SkillTreeView* view = menu->get_skill_tree_view();
    ASSERT_TRUE(view->is_visible());
    EXPECT_FLOAT_EQ(view->get_zoom(), 0.48f);
    SkillNodeButton* heart = view->get_node_button("mist_heart");
    ASSERT_TRUE(view->pan_viewport->get_global_rect().has_point(heart->get_global_rect().get_center()))
        << "mist_heart shows in the tree";
    // While the tree is open the start does nothing.
    d.click(menu->start_button);
    d.frames(5);
    EXPECT_EQ(d.find_node<Game>(), nullptr);

    // A drag moves the canvas.
    const Vector2 before = view->get_canvas_position();
    const Rect2 pan = view->pan_viewport->get_global_rect();
    d.drag(pan.position + Vector2{20, pan.size.y - 20}, pan.position + Vector2{60, pan.size.y - 40});
    EXPECT_NE(view->get_canvas_position(), before);
    d.click(view->branch_tabs[0]);

    // The node shows its details; holding 升级 a second learns its three ranks and stops at the maximum.
    d.click(heart);
    d.frames(2);
    ASSERT_TRUE(view->detail_panel->is_visible());
    EXPECT_EQ(view->get_selected_skill_id(), "mist_heart");
    shoot(d, "skill_tree_open");
    hold(d, view->detail_panel->upgrade_button, 1.0);
    EXPECT_EQ(skills->get_rank("mist_heart"), 3);
    EXPECT_EQ(view->detail_panel->upgrade_button->get_text(), "无法升级");
    EXPECT_EQ(view->skill_points_label->get_text(), "技能点 1 / 4（已用 3）");

    // The first reset is free; confirmed, it gives the points back.
    d.click(view->reset_skills_button);
    d.frames(2);
    ASSERT_TRUE(view->confirm_reset_dialog->is_visible());
    d.click(view->confirm_reset_dialog->confirm_button);
    d.frames(2);
    EXPECT_EQ(skills->get_total_ranks_spent(), 0);
    EXPECT_EQ(skills->get_available_skill_points(), 4);

    // Learn again, then Escape closes the tree.
    d.click(view->get_node_button("mist_heart"));
    d.frames(2);
    hold(d, view->detail_panel->upgrade_button, 1.0);
    ASSERT_EQ(skills->get_rank("mist_heart"), 3);
    d.tap_key(Key::ESCAPE);
    d.frames(3);
    EXPECT_FALSE(view->is_visible());

    // The next run's player has the bonus: 12 health a rank.
    d.click(menu->start_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0));
    d.seconds(1.0);
    EXPECT_EQ(d.player()->get_max_health(), SkillTreeManager::BASE_PLAYER_MAX_HEALTH + 36);
}

} // namespace
