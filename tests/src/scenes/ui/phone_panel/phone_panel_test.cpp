// The in-game phone and its two apps: the puzzle's moves and end, the lucky wheel's sectors, spins and
// prizes over the daily advert service, and the phone's scale, pause and cancel order.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/rng.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"
#include "src/scenes/ui/phone_panel/ad_simulator_game.hpp"
#include "src/scenes/ui/phone_panel/game_2048.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"

using namespace menu_test;
using G = Game2048;
using Dir = Game2048::Direction;

namespace {
G::Board row(std::array<int, 4> first) {
    G::Board b{};
    for (int i = 0; i < 4; ++i) b[size_t(i)] = first[size_t(i)];
    return b;
}
std::array<int, 4> first_row(const G::Board& b) { return {b[0], b[1], b[2], b[3]}; }
} // namespace

TEST(Game2048Rules, MovesMergeOnceAndFromTheTargetSide) {
    struct Case {
        std::array<int, 4> in;
        Dir dir;
        std::array<int, 4> out;
        int gain;
    };
    const Case cases[] = {
        {{2, 2, 2, 2}, Dir::LEFT, {4, 4, 0, 0}, 8},
        {{2, 2, 4, 0}, Dir::LEFT, {4, 4, 0, 0}, 4},
        {{4, 2, 2, 0}, Dir::LEFT, {4, 4, 0, 0}, 4},
        {{2, 0, 0, 2}, Dir::LEFT, {4, 0, 0, 0}, 4},
        {{2, 2, 2, 0}, Dir::RIGHT, {0, 0, 2, 4}, 4},
        {{2, 4, 8, 16}, Dir::LEFT, {2, 4, 8, 16}, 0},
        {{1024, 1024, 0, 0}, Dir::LEFT, {2048, 0, 0, 0}, 2048},
    };
    for (const Case& c : cases) {
        const auto r = G::compute_move(row(c.in), c.dir);
        EXPECT_EQ(first_row(r.board), c.out) << c.in[0] << c.in[1] << c.in[2] << c.in[3];
        EXPECT_EQ(r.gain, c.gain);
    }
    EXPECT_FALSE(G::compute_move(row({2, 4, 8, 16}), Dir::LEFT).changed);
    // A column moves up and down alike.
    G::Board column{};
    column[0] = 2;
    column[8] = 2;
    const auto down = G::compute_move(column, Dir::DOWN);
    EXPECT_EQ(down.board[12], 4);
    EXPECT_EQ(down.board[0], 0);
}

TEST(Game2048Rules, TheGameEndsOnlyWhenNothingCanMove) {
    G::Board full{};
    for (int i = 0; i < 16; ++i) full[size_t(i)] = (i + i / 4) % 2 ? 2 : 4; // a checkerboard
    EXPECT_TRUE(G::is_over(full));
    full[5] = full[6];
    EXPECT_FALSE(G::is_over(full));
    G::Board holey = full;
    holey[3] = 0;
    EXPECT_FALSE(G::is_over(holey));
    EXPECT_EQ(G::tile_color(4096), Color(0.23f, 0.21f, 0.18f, 1));
}

TEST(LuckyWheelRules, TheSectorUnderThePointer) {
    const double deg = 3.14159265358979323846 / 180.0;
    struct Case {
        double rotation_deg;
        int sector;
    };
    for (const Case& c : {Case{0, 0}, Case{360 * 3, 0}, Case{-30, 1}, Case{-45, 1}, Case{330, 1}, Case{15, 11},
                          Case{-359, 11}, Case{-60, 2}})
        EXPECT_EQ(AdSimulatorGame::sector_for_rotation(c.rotation_deg * deg), c.sector) << c.rotation_deg;
    EXPECT_EQ(AdSimulatorGame::segments()[7].count, 2);
    EXPECT_EQ(AdSimulatorGame::segments()[10].count, 100000);
}

class PhoneTest : public MenuWorld {
protected:
    std::shared_ptr<FakeAdvertServices> sdk = std::make_shared<FakeAdvertServices>();
    std::unique_ptr<ScopedOsName> phone_os;
    RandomNumberGenerator rng{3};
    std::shared_ptr<InventoryData> backpack;
    void SetUp() override {
        MenuWorld::SetUp();
        AdvertServices::set(sdk);
        phone_os = std::make_unique<ScopedOsName>("Android");
        RandomNumberGenerator::set_global(&rng);
        write_save(Json{{"coins", 100}});
        start_services();
        add_autoload<DailyAdManager>(tree->get_root());
        add_autoload<AdMilestoneManager>(tree->get_root());
        backpack = std::make_shared<InventoryData>();
        backpack->slot_datas.resize(4);
        autoload<InventoryContainerManager>()->register_backpack(backpack);
        auto scene = std::make_unique<Control>();
        scene->set_name("Level");
        Node* added = tree->get_root()->add_child(std::move(scene));
        auto bar = std::make_unique<Control>();
        bar->set_name("HotBarInventory");
        added->add_child(std::move(bar));
        tree->set_current_scene(added);
        tree->step(1);
    }
    void TearDown() override {
        MenuWorld::TearDown();
        phone_os.reset();
        AdvertServices::set(nullptr);
        RandomNumberGenerator::set_global(nullptr);
    }
    DailyAdManager* ads() const { return autoload<DailyAdManager>(); }
    Control* hot_bar() const {
        return dynamic_cast<Control*>(tree->get_current_scene()->find_child("HotBarInventory", false));
    }
};

TEST_F(PhoneTest, ThePhonePausesHidesTheHotBarAndClosesAppsBeforeItself) {
    PhonePanel* phone = PhonePanel::open(nullptr);
    ASSERT_NE(phone, nullptr);
    tree->step(1);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_FALSE(hot_bar()->is_visible());
    phone->_on_2048_pressed();
    tree->step(1);
    ASSERT_NE(dynamic_cast<Game2048*>(phone->get_open_app()), nullptr);
    EXPECT_FALSE(phone->get_home_screen()->is_visible());
    phone->_on_lucky_wheel_pressed(); // one app at a time
    EXPECT_NE(dynamic_cast<Game2048*>(phone->get_open_app()), nullptr);
    phone->handle_cancel(); // the puzzle first
    tree->step(1);
    EXPECT_EQ(phone->get_open_app(), nullptr);
    EXPECT_TRUE(phone->get_home_screen()->is_visible());
    phone->handle_cancel(); // then the phone
    tree->step(2);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_TRUE(hot_bar()->is_visible());
    EXPECT_FLOAT_EQ(PhonePanel::scale_for({10, 10}, {151, 247}), 0.5f);
    EXPECT_FLOAT_EQ(PhonePanel::scale_for({5000, 5000}, {151, 247}), 4.0f);
    EXPECT_NEAR(PhonePanel::scale_for({480, 270}, {151, 247}), 0.82f * 270 / 247, 1e-4);
}

TEST_F(PhoneTest, TheLuckyWheelSpendsASpinTurnsAndPays) {
    PhonePanel* phone = PhonePanel::open(nullptr);
    phone->_on_lucky_wheel_pressed();
    tree->step(1);
    auto* wheel = dynamic_cast<AdSimulatorGame*>(phone->get_open_app());
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->get_spin_count_label()->get_text(), "剩余抽奖次数: 0");
    wheel->_on_spin_pressed();
    EXPECT_TRUE(toasted("没有抽奖次数，请先看广告"));
    EXPECT_FALSE(wheel->is_spinning());
    // Permanent ad-free: the advert button adds a spin at once.
    ads()->set_ad_free_permanent(true);
    wheel->_on_watch_ad_pressed();
    EXPECT_EQ(ads()->get_phone_wheel_spin_count(), 1);
    EXPECT_FALSE(wheel->is_waiting_for_ad());
    EXPECT_FALSE(wheel->get_spin_button()->is_disabled());
    const int64_t coins_before = manager()->get_coins();
    wheel->_on_spin_pressed();
    EXPECT_TRUE(wheel->is_spinning());
    EXPECT_EQ(ads()->get_phone_wheel_spin_count(), 0);
    EXPECT_EQ(read_save()["daily_ad_phone_wheel_spin_count"], 0); // saved as used at once
    EXPECT_TRUE(wheel->get_back_button()->is_disabled());
    phone->handle_cancel(); // a spinning wheel keeps the phone open
    EXPECT_EQ(phone->get_open_app(), wheel);
    for (int i = 0; i < 40 && wheel->is_spinning(); ++i) tree->advance(0.5);
    ASSERT_FALSE(wheel->is_spinning());
    const int sector = AdSimulatorGame::sector_for_rotation(wheel->get_rotation_radians());
    const auto& prize = AdSimulatorGame::segments()[size_t(sector)];
    if (prize.gold) {
        EXPECT_EQ(manager()->get_coins(), coins_before + prize.count);
        EXPECT_TRUE(toasted(std::string("恭喜获得: ") + prize.label + "！"));
    }
    EXPECT_FALSE(wheel->get_spin_button()->is_disabled());
}

// The wheel's answer to a spin with none stored stands beside the phone, drawn and whole, not over it: the
// wheel's app and its spin button pressed by clicks through the hit test.
TEST_F(PhoneTest, TheWheelsNoSpinsToastLiesClearOfThePhone) {
    PhonePanel* phone = PhonePanel::open(nullptr);
    ASSERT_NE(phone, nullptr);
    tree->step(2);
    click(dynamic_cast<Control*>(phone->find_child("LuckyWheelButton", true)));
    tree->step(2);
    auto* wheel = dynamic_cast<AdSimulatorGame*>(phone->get_open_app());
    ASSERT_NE(wheel, nullptr) << "the wheel's button opened nothing";
    click(wheel->get_spin_button());
    tree->step(3);
    ASSERT_EQ(hub()->get_active_toasts().size(), 1u);
    PanelContainer* toast = hub()->get_active_toasts().front();
    ASSERT_EQ(GameNotificationHub::get_toast_text(toast), "没有抽奖次数，请先看广告");
    const Rect2 body = phone->get_body()->get_global_rect();
    const Rect2 shown = toast->get_global_rect();
    auto* list = dynamic_cast<Control*>(hub()->get_node_or_null("ToastList"));
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->get_modulate().a, 0.99f) << "the toast is not drawn";
    EXPECT_FALSE(shown.intersects(body)) << "the toast at " << shown.position.x << "," << shown.position.y
                                         << " covers the phone";
    EXPECT_TRUE(Viewport::main().get_visible_rect().encloses(shown)) << "the toast reaches past the view";
}

TEST_F(PhoneTest, PrizesGoToTheBackpackOnlyAndCoinsNeverFail) {
    AdSimulatorGame game;
    auto bp = autoload<InventoryContainerManager>()->get_backpack();
    ASSERT_NE(bp, nullptr);
    EXPECT_TRUE(game.grant_reward(0));
    EXPECT_EQ(manager()->get_coins(), 100 + 10000);
    EXPECT_TRUE(game.grant_reward(9)); // one reforge stone
    auto stone = ItemTemplates::load_item("res://resources/items/rare/重铸之石", "test");
    EXPECT_EQ(ForgeInventoryUtil::count_item(bp, stone.get()), 1);
    // A full backpack: nothing of an item prize arrives; coins still do.
    auto wood = ItemTemplates::load_item("res://resources/items/wood", "test");
    for (auto& slot : bp->slot_datas) slot = std::make_shared<SlotData>(wood, wood->max_stack_size);
    EXPECT_FALSE(game.grant_reward(1));
    EXPECT_TRUE(game.grant_reward(8));
    EXPECT_EQ(manager()->get_coins(), 100 + 10000 + 50000);
}

TEST_F(PhoneTest, ASpinWaitsForRoomForEveryPrizeAndTheAdvertWaitEndsWhereNoAdvertAnswers) {
    PhonePanel* phone = PhonePanel::open(nullptr);
    phone->_on_lucky_wheel_pressed();
    tree->step(1);
    auto* wheel = dynamic_cast<AdSimulatorGame*>(phone->get_open_app());
    ASSERT_NE(wheel, nullptr);
    ads()->set_ad_free_permanent(true);
    wheel->_on_watch_ad_pressed();
    ASSERT_EQ(ads()->get_phone_wheel_spin_count(), 1);
    // A full backpack: the spin is not taken, so no prize can be lost with it.
    auto bp = autoload<InventoryContainerManager>()->get_backpack();
    auto wood = ItemTemplates::load_item("res://resources/items/wood", "test");
    for (auto& slot : bp->slot_datas) slot = std::make_shared<SlotData>(wood, wood->max_stack_size);
    wheel->_on_spin_pressed();
    EXPECT_TRUE(toasted("背包空间不足，无法抽奖"));
    EXPECT_FALSE(wheel->is_spinning());
    EXPECT_EQ(ads()->get_phone_wheel_spin_count(), 1);
    // Where the advert module is hidden the service answers nothing: the buttons come back at once.
    ads()->set_ad_free_permanent(false);
    phone_os.reset();
    wheel->_on_watch_ad_pressed();
    EXPECT_FALSE(wheel->is_waiting_for_ad());
    EXPECT_FALSE(wheel->get_ad_button()->is_disabled());
    EXPECT_FALSE(wheel->get_spin_button()->is_disabled());
}

// Swipes on the open puzzle as the phone and the desktop deliver them: a finger (with the pointer events a
// touch also makes) or the left mouse button, from the middle of the board. The board's frame used to stop
// every press landing on it, so only a swipe begun beside the board moved; and the pointer's copy of a
// touch came in as a second swipe from the corner, moving the board again where the swipe moved nothing.
TEST_F(PhoneTest, SwipesOnThePuzzleBoardMoveItOnceByFingerOrMouse) {
    PhonePanel* phone = PhonePanel::open(nullptr);
    ASSERT_NE(phone, nullptr);
    phone->_on_2048_pressed();
    tree->step(2);
    auto* puzzle = dynamic_cast<Game2048*>(phone->get_open_app());
    ASSERT_NE(puzzle, nullptr);
    auto* board_area = dynamic_cast<Control*>(puzzle->find_child("BoardArea", true));
    ASSERT_NE(board_area, nullptr);
    const Rect2 board = InventoryScreenLayout::control_screen_rect(board_area);
    const Vector2 centre = board.position + board.size * 0.5f;
    Input& input = Input::get_singleton();
    auto swipe = [&](Vector2 offset, bool finger, int index = 0) {
        if (finger) {
            InputEventScreenTouch down(index, true, centre);
            input.parse_input_event(down);
        } else {
            InputEventMouseButton down(MouseButton::LEFT, true, centre);
            input.parse_input_event(down);
        }
        tree->step(1);
        for (int i = 1; i <= 4; ++i) {
            const Vector2 at = centre + offset * (float(i) / 4.0f);
            if (finger) {
                InputEventScreenDrag drag(index, at, offset / 4.0f);
                input.parse_input_event(drag);
            } else {
                InputEventMouseMotion motion(at, offset / 4.0f, MOUSE_BUTTON_MASK_LEFT);
                input.parse_input_event(motion);
            }
            tree->step(1);
        }
        if (finger) {
            InputEventScreenTouch up(index, false, centre + offset);
            input.parse_input_event(up);
        } else {
            InputEventMouseButton up(MouseButton::LEFT, false, centre + offset);
            input.parse_input_event(up);
        }
        tree->advance(0.4); // the slide and the new tile's growth
    };
    // After a move the board is the move's result plus one new tile; a move that changes nothing leaves it.
    auto followed = [](const G::Board& before, const G::Board& after, Dir d) {
        const G::MoveResult r = G::compute_move(before, d);
        if (!r.changed) return after == before;
        int spawned = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == r.board[i]) continue;
            if (r.board[i] != 0 || (after[i] != 2 && after[i] != 4)) return false;
            ++spawned;
        }
        return spawned == 1;
    };
    struct Case {
        Vector2 offset;
        Dir dir;
        bool finger;
    };
    const Case cases[] = {
        {{-40, 0}, Dir::LEFT, true},   {{0, -40}, Dir::UP, true},    {{40, 0}, Dir::RIGHT, true},
        {{0, 40}, Dir::DOWN, true},    {{-40, 6}, Dir::LEFT, false}, {{6, -40}, Dir::UP, false},
        {{40, -6}, Dir::RIGHT, false}, {{-6, 40}, Dir::DOWN, false},
    };
    int moved = 0;
    for (const Case& c : cases) {
        const G::Board before = puzzle->get_board();
        swipe(c.offset, c.finger);
        EXPECT_TRUE(followed(before, puzzle->get_board(), c.dir))
            << "a " << (c.finger ? "finger" : "mouse") << " swipe of (" << c.offset.x << ", " << c.offset.y << ")";
        if (puzzle->get_board() != before) ++moved;
    }
    EXPECT_GT(moved, 0) << "no swipe moved the board";

    // A swipe toward a side the tiles already stand against moves nothing, not even by the pointer's copy.
    std::optional<Dir> blocked;
    for (int tries = 0; tries < 40 && !blocked; ++tries) {
        for (Dir d : {Dir::LEFT, Dir::RIGHT, Dir::UP, Dir::DOWN})
            if (!blocked && !G::compute_move(puzzle->get_board(), d).changed) blocked = d;
        if (!blocked) {
            puzzle->move(tries % 2 == 0 ? Dir::LEFT : Dir::UP);
            tree->advance(0.4);
        }
    }
    ASSERT_TRUE(blocked.has_value());
    const Vector2 toward = *blocked == Dir::LEFT    ? Vector2(-40, 0)
                           : *blocked == Dir::RIGHT ? Vector2(40, 0)
                           : *blocked == Dir::UP    ? Vector2(0, -40)
                                                    : Vector2(0, 40);
    G::Board before = puzzle->get_board();
    swipe(toward, true);
    EXPECT_EQ(puzzle->get_board(), before) << "a blocked swipe moved the board";

    // Short of the threshold a touch is a tap (nothing on a running game); a second finger swiping while the
    // first rests on the board is not read.
    swipe({G::SWIPE_THRESHOLD * 0.5f, 0}, true);
    EXPECT_EQ(puzzle->get_board(), before);
    InputEventScreenTouch rest(0, true, centre);
    input.parse_input_event(rest);
    tree->step(1);
    swipe(*blocked == Dir::LEFT ? Vector2(40, 0) : Vector2(-40, 0), true, 1);
    EXPECT_EQ(puzzle->get_board(), before) << "a second finger moved the board";
    InputEventScreenTouch lift(0, false, centre);
    input.parse_input_event(lift);
    tree->step(1);
    EXPECT_EQ(puzzle->get_board(), before) << "the resting finger's lift moved the board";
}
