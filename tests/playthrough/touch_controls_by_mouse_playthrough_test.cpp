// The phone profile's touch controls played by the mouse on a desktop, as a finger plays them: the joystick
// dragged with the left button held walks the player and rests when it is let go; a press on the attack
// button swings the sword; the roll button rolls; the recover button drinks a healing potion; the backpack
// button opens the backpack and the pause button the pause menu. Only mouse events: no touch is sent, the
// game itself makes its fingers from the mouse. With QUELMOR_SHOT_DIR set, the frame with the joystick held
// is saved there.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/os.hpp"
#include "engine/ui/control.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

using namespace island_script;

namespace {

constexpr const char* HEALING_POTION = "res://resources/items/consumables/高级治疗药水";

} // namespace

TEST(TouchControlsByMouse, TheMousePlaysThePhoneControlsAsAFingerDoes) {
    if (!OS::is_phone()) GTEST_SKIP() << "the phone profile's controls (QUELMOR_OS_NAME=Android)";
    write_returning_player_profile(1, false);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    auto* player = dynamic_cast<Player*>(d.player());
    ASSERT_NE(player, nullptr);
    MobileControls* controls = nullptr;
    ASSERT_TRUE(d.run_until(
        [&] {
            controls = d.find_node<MobileControls>();
            return controls != nullptr && controls->is_visible_in_tree();
        },
        5.0))
        << "the phone's touch controls do not show on the island";
    auto control = [&](const char* name) {
        auto* c = dynamic_cast<Control*>(controls->get_node_or_null(name));
        EXPECT_TRUE(c != nullptr && c->is_visible_in_tree()) << name << " does not show";
        return c;
    };

    // The joystick: held on its base and dragged to the right, then let go.
    VirtualJoystick* stick = controls->get_joystick();
    ASSERT_NE(stick, nullptr);
    const Vector2 base = centre_of(stick->get_base());
    const Vector2 before = d.player_position();
    d.mouse_down(base);
    d.frames(2);
    for (int i = 1; i <= 6; ++i) {
        d.move_mouse(base + Vector2(5.0f * float(i), 0.0f));
        d.frames(1);
    }
    d.frames(40);
    EXPECT_GT(stick->get_output().x, 0.5f) << "the dragged joystick points nowhere";
    d.save_shot("touch_controls_by_mouse_joystick_held");
    const Vector2 held = d.player_position();
    EXPECT_GT(held.x - before.x, 20.0f) << "the player did not walk right while the joystick was held";
    d.mouse_up(base + Vector2(30.0f, 0.0f));
    d.frames(30);
    EXPECT_EQ(stick->get_output(), Vector2()) << "the joystick did not rest when let go";
    const Vector2 rested = d.player_position();
    d.frames(30);
    EXPECT_LT((d.player_position() - rested).length(), 1.0f) << "the player walks on after the joystick was let go";

    // Attack: held, the sword swings; let go, the button lets go too.
    Control* attack = control(MobileAttackButton::NODE_NAME);
    ASSERT_NE(attack, nullptr);
    d.mouse_down(centre_of(attack));
    const bool swung = d.run_until([&] { return player->is_in_attack_state(); }, 1.0);
    EXPECT_TRUE(swung) << "a press on the attack button swung nothing";
    d.mouse_up(centre_of(attack));
    d.frames(2);
    auto* attack_panel = dynamic_cast<MobileTouchPanel*>(attack);
    ASSERT_NE(attack_panel, nullptr);
    EXPECT_FALSE(attack_panel->get_touch_button()->is_pressed()) << "the attack button stays held after the release";
    ASSERT_TRUE(d.run_until([&] { return player->get_active_state() == Player::STATE::IDLE; }, 3.0));

    // Roll.
    Control* roll = control("Roll");
    ASSERT_NE(roll, nullptr);
    d.mouse_down(centre_of(roll));
    const bool rolled = d.run_until([&] { return player->get_active_state() == Player::STATE::ROLL; }, 1.0);
    d.mouse_up(centre_of(roll));
    EXPECT_TRUE(rolled) << "a click on the roll button did not roll";
    ASSERT_TRUE(d.run_until([&] { return player->get_active_state() == Player::STATE::IDLE; }, 3.0));

    // Recover: a healing potion drunk after a blow.
    player->take_damage(player->get_max_health() / 2, 0.0, true, nullptr);
    d.seconds(1.0);
    const int64_t hurt = player->get_current_health();
    const int64_t potions = count_in_backpack(HEALING_POTION);
    ASSERT_GT(potions, 0);
    Control* recover = control("Recover");
    ASSERT_NE(recover, nullptr);
    d.click(centre_of(recover));
    d.seconds(1.0);
    EXPECT_EQ(count_in_backpack(HEALING_POTION), potions - 1) << "the recover button drank no potion";
    EXPECT_GT(player->get_current_health(), hurt) << "the recover button healed nothing";

    // Backpack: opens the backpack (Escape closes it again).
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    Control* backpack = control("Backpack");
    ASSERT_NE(backpack, nullptr);
    const Vector2 backpack_at = centre_of(backpack);
    d.click(backpack_at);
    d.frames(10);
    ASSERT_TRUE(game->inventory_interface() != nullptr && game->inventory_interface()->is_visible_in_tree())
        << "a click on the backpack button opened no backpack";
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    ASSERT_FALSE(game->inventory_interface()->is_visible_in_tree());

    // Pause: opens the pause menu.
    Control* pause = control("Pause");
    ASSERT_NE(pause, nullptr);
    d.click(centre_of(pause));
    d.frames(10);
    EXPECT_TRUE(game->is_pause_menu_open && game->pause_menu != nullptr && game->pause_menu->is_visible_in_tree())
        << "a click on the pause button opened no pause menu";
}
