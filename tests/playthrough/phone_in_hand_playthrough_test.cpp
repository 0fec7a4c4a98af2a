// The phone held in the hot bar, by clicks (taps on the phone profile) through the real hit test: picking its
// cell opens the home screen and nothing more; a press on an app there opens that app; closed, the phone
// opens again at the next click in the world while it is still the pick, and that click opens the home
// screen, not the app that comes to lie under the pointer, and swings nothing. On the phone profile the
// attack button is such a click too. Only with another cell picked does a click go back to the weapon.
#include <gtest/gtest.h>

#include "engine/core/os.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

using namespace island_script;

namespace {

constexpr int64_t PHONE_CELL = 1;

struct PhoneHand {
    GameDriver& d;
    HotBarInventory* bar = nullptr;
    bool phone_profile = OS::is_phone();

    // A click, or a tap on the phone profile, where a person points.
    void press(Vector2 at) {
        if (phone_profile)
            d.tap(at);
        else
            d.click(at);
        d.frames(5);
    }
    PhonePanel* phone() const {
        PhonePanel* p = d.find_node<PhonePanel>();
        return p != nullptr && !p->is_queued_for_deletion() ? p : nullptr;
    }
    // Where the home screen's app button `name` lies on the screen while the phone shows.
    Vector2 app_point(const char* name) const {
        PhonePanel* p = phone();
        auto* b = p != nullptr ? dynamic_cast<Control*>(p->find_child(name, true)) : nullptr;
        return b != nullptr ? centre_of(b) : Vector2();
    }
    // The phone shows its home screen and no app.
    ::testing::AssertionResult shows_home(const char* after) const {
        PhonePanel* p = phone();
        if (p == nullptr) return ::testing::AssertionFailure() << after << ": no phone opened";
        if (p->get_open_app() != nullptr)
            return ::testing::AssertionFailure() << after << ": an app opened with the phone, no home screen";
        if (!p->get_home_screen()->is_visible_in_tree())
            return ::testing::AssertionFailure() << after << ": the home screen does not show";
        return ::testing::AssertionSuccess();
    }
    void close_by_escape() {
        for (int i = 0; i < 3 && phone() != nullptr; ++i) d.tap_key(Key::ESCAPE);
        d.frames(3);
    }
};

} // namespace

TEST(PhoneInHandPlaythrough, EachClickWithThePhoneInHandOpensItsHomeScreen) {
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(SpecialItemPaths::PHONE)}), 100);
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(go_home(d, OS::is_phone()));
    PhoneHand h{d};
    h.bar = d.find_node<HotBarInventory>();
    ASSERT_TRUE(h.bar != nullptr && h.bar->is_visible_in_tree()) << "no hot bar at home";
    ASSERT_EQ(item_in_slot(PHONE_CELL), SpecialItemPaths::PHONE);
    PlayerBody* player = d.player();
    ASSERT_NE(player, nullptr);

    // Picked by its cell: the home screen.
    h.press(centre_of(h.bar->get_cell(int(PHONE_CELL))));
    ASSERT_TRUE(h.shows_home("the phone's cell"));
    const Vector2 wheel_at = h.app_point("LuckyWheelButton");
    const Vector2 puzzle_at = h.app_point("Game2048Button");
    ASSERT_TRUE(wheel_at != Vector2() && puzzle_at != Vector2());
    // The next press on it opens the app under it.
    h.press(puzzle_at);
    ASSERT_NE(h.phone(), nullptr);
    EXPECT_NE(dynamic_cast<Control*>(h.phone()->get_open_app()), nullptr) << "the puzzle's button opened nothing";
    h.close_by_escape();
    ASSERT_EQ(h.phone(), nullptr) << "escape did not close the phone";

    // Closed, with the phone still the pick: a click in the world where the apps will lie opens the home
    // screen, and the press is spent on that (no app opens, the sword does not swing).
    for (const Vector2& at : {wheel_at, puzzle_at}) {
        EXPECT_EQ(h.bar->selected_slot_index, PHONE_CELL);
        h.press(at);
        EXPECT_TRUE(h.shows_home("a click in the world with the phone in hand"));
        if (PhonePanel* p = h.phone()) {
            // Closed by its own button this time: the next click opens it again all the same.
            auto* close = dynamic_cast<Button*>(p->find_child("CloseButton", true));
            ASSERT_NE(close, nullptr);
            h.press(centre_of(close));
        }
        EXPECT_EQ(h.phone(), nullptr) << "the close button did not close the phone";
        d.frames(10);
        EXPECT_FALSE(player->is_in_attack_state()) << "the click that opened the phone also swung the sword";
    }

    // On the phone profile the attack button is the hand's click.
    if (h.phone_profile) {
        Game* game = d.find_node<Game>();
        ASSERT_NE(game, nullptr);
        auto* attack = dynamic_cast<Control*>(game->find_child(MobileAttackButton::NODE_NAME, true));
        ASSERT_TRUE(attack != nullptr && attack->is_visible_in_tree());
        d.tap(attack);
        d.frames(5);
        EXPECT_TRUE(h.shows_home("the attack button with the phone in hand"));
        h.close_by_escape();
        ASSERT_EQ(h.phone(), nullptr);
    }

    // The sword picked again: a click is the sword's once more and opens nothing.
    d.tap_key(Key::KEY_1);
    d.frames(5);
    h.press(wheel_at);
    EXPECT_EQ(h.phone(), nullptr) << "a click with the sword in hand opened the phone";
    EXPECT_EQ(item_in_slot(PHONE_CELL), SpecialItemPaths::PHONE) << "the phone was used up";
}
