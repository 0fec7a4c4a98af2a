// The weapon range's spawn tool played by input events: - twice and F8 wield it, the held mouse button
// swings it and the swing opens the paused monster picker, Escape cancels it, the next swing opens it
// again, and a pressed option places that monster at the player, idle, with the game running again.
#include <gtest/gtest.h>

#include "tests/support/input_events.hpp"

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/spawn_tool_scene/spawn_tool.hpp"

namespace {

using test_input::key;
using test_input::mouse_button;

class WeaponRangeSpawnToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        tree.get_root()->make_child<WeaponAffixEffects>();
        range = dynamic_cast<WeaponRangeDevScene*>(
            tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
        ASSERT_NE(range, nullptr);
        tree.set_current_scene(range);
        tree.step(2);
        key(Key::MINUS);
        key(Key::MINUS);
        key(Key::F8);
        tree.step(2);
    }
    void TearDown() override {
        mouse_button(false);
        Time::use_virtual_clock(false);
    }

    SpawnTool* wielded() const { return dynamic_cast<SpawnTool*>(range->get_player_node()->get_current_tool()); }
    // Holds the attack until a swing opens the picker (at most two seconds), then lets go.
    bool swing_until_picker() {
        mouse_button(true);
        for (int f = 0; f < 120 && !wielded()->is_picker_open(); ++f) tree.step(1);
        mouse_button(false);
        return wielded()->is_picker_open();
    }
    int enemies_of(const std::string& scene) const {
        int count = 0;
        for (Node* n : range->get_y_sort()->get_children())
            if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && e->get_scene_file_path() == scene) ++count;
        return count;
    }

    SceneTree tree;
    WeaponRangeDevScene* range = nullptr;
};

TEST_F(WeaponRangeSpawnToolTest, ThePickerPausesCancelsAndPlacesTheChosenMonster) {
    EXPECT_EQ(range->get_page(), WeaponRangeDevScene::STAFFS_PAGE);
    ASSERT_NE(wielded(), nullptr);
    ASSERT_TRUE(swing_until_picker());
    EXPECT_TRUE(tree.is_paused());
    key(Key::ESCAPE);
    EXPECT_FALSE(wielded()->is_picker_open());
    EXPECT_FALSE(tree.is_paused());
    tree.step(2);

    ASSERT_TRUE(swing_until_picker());
    ActionSelectPopup* picker = wielded()->get_active_picker();
    ASSERT_NE(picker, nullptr);
    Button* normal = nullptr;
    for (Button* b : picker->get_option_buttons())
        if (b->get_name() == "Option_normal") normal = b;
    ASSERT_NE(normal, nullptr);
    const std::string scene = EnemySpawnCatalog::load_scene("normal");
    ASSERT_EQ(enemies_of(scene), 0);
    const Vector2 at = range->get_player_node()->get_global_position();
    normal->pressed.emit();
    EXPECT_FALSE(tree.is_paused());
    ASSERT_EQ(enemies_of(scene), 1);
    for (Node* n : range->get_y_sort()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && e->get_scene_file_path() == scene) {
            EXPECT_EQ(e->get_global_position(), at);
            EXPECT_EQ(e->get_z_index(), 1);
            EXPECT_EQ(e->active_state, Enemy::State::IDLE);
        }
    tree.step(2);
    EXPECT_FALSE(wielded()->is_picker_open());
}

} // namespace
