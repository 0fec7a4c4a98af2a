// The farm panel over the real farm service: its grids follow the record, the rows' buttons and cost
// colours follow the inventories and coins, the plots' "收取全部" wakes within a second of a ripe plot,
// the cards' states (a hen saved with more eggs than a hen lays among them), the harvest-all summary in
// the order of the harvest, the seed-craft hold at three frame rates, and nothing of it outlives a close,
// which always tells the hosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/farm_workshop/farm_animal_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_livestock_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_plot_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "tests/src/resources/farm/farm_test_support.hpp"
#include "tests/src/scenes/ui/main_menu/menu_test_support.hpp"
#include "tests/support/toast_texts.hpp"

using namespace farm_test;

namespace {
constexpr const char* WHEAT_ITEM = "res://resources/items/ingredients/小麦";

class FarmPanel : public FarmWorld {
protected:
    FarmWorkshop* panel = nullptr;
    FakeLevel* level = nullptr;
    Vector2 saved_view;

    void SetUp() override {
        Time::use_virtual_clock(true);
        saved_view = Viewport::main().get_size();
        Viewport::main().set_size({480, 270});
        FarmWorld::SetUp();
        build();
    }
    // The game started on the user folder, the farm panel in its interface.
    void build() {
        start(20, 16);
        level = tree->get_root()->add_child(std::make_unique<FakeLevel>());
        level->level = 5;
        auto* ui = tree->get_root()->make_child<Control>();
        ui->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        panel = ui->add_child(std::make_unique<FarmWorkshop>());
        tree->step(1);
    }
    // The window closed, the save's farm replaced by `farm_data`, and the game started again: the farm
    // service reads the farm from the file.
    void restart_with_saved_farm(const Json& farm_data) {
        quit();
        tree.reset();
        Json profile;
        ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &profile);
        ASSERT_TRUE(profile.is_object());
        profile["farm_data"] = farm_data;
        ASSERT_TRUE(
            ProfileSaveCodec::write_file_text(ProfileKeys::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile)));
        build();
    }
    // A left click at the middle of `rect`, through the tree's input and the interface's hit test.
    void click(const Rect2& rect) {
        menu_test::click_rect_middle(*tree, rect);
        tree->step(2);
    }
    void click(const Control* control) { click(control->get_global_rect()); }
    void click_tab(int index) {
        TabContainer* tabs = panel->get_tabs();
        Rect2 tab = tabs->get_tab_rect(index);
        tab.position += tabs->get_global_rect().position;
        click(tab);
        ASSERT_EQ(tabs->get_current_tab(), index);
    }
    // One of the toasts queued or showing reads `text` whole.
    static bool toasted(const std::string& text) {
        const std::vector<std::string> shown = test_toasts::texts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
    void TearDown() override {
        FarmWorld::TearDown();
        Viewport::main().set_size(Vector2i(int(saved_view.x), int(saved_view.y)));
    }
    void open() {
        // The starter seeds stay out of the way: the tests hand over what they need.
        farm()->farm.starter_granted = true;
        panel->open(backpack, box);
        tree->step(1);
    }
    Button* collect_all() const { return panel->find_row_button(FarmWorkshop::PLOT_ROW, "收取全部"); }
    std::string row_text(FarmWorkshop::Row row) const {
        for (Control* part : panel->get_row_parts(row))
            if (auto* label = dynamic_cast<Label*>(part)) return label->get_text();
        return "";
    }
    int64_t seeds() const { return count(box, WHEAT_SEED) + count(backpack, WHEAT_SEED); }
};

TEST_F(FarmPanel, GridsFollowTheRecordAndFramesTheScreen) {
    open();
    EXPECT_EQ(panel->get_plot_cards().size(), 3u);
    EXPECT_EQ(panel->get_pen_cards().size(), 2u);
    EXPECT_EQ(panel->get_livestock_cards().size(), 2u);
    EXPECT_EQ(row_text(FarmWorkshop::PLOT_ROW), "农田 3/16");
    const Vector2 frame = FarmWorkshop::frame_size_for({480, 270});
    EXPECT_FLOAT_EQ(frame.x, 396.0f);
    EXPECT_FLOAT_EQ(frame.y, 246.0f);
    EXPECT_FLOAT_EQ(FarmWorkshop::frame_size_for({320, 500}).x, 272.0f);
    // More plots, then a reload with fewer: exactly that many cards, each showing its own plot.
    farm()->farm.unlocked_plot_count = 6;
    farm()->farm.mark_changed();
    EXPECT_EQ(panel->get_plot_cards().size(), 6u);
    EXPECT_TRUE(panel->get_plot_cards().back()->is_ui_active());
    farm()->farm.unlocked_plot_count = 4;
    farm()->farm.mark_changed();
    tree->step(1);
    ASSERT_EQ(panel->get_plot_cards().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(panel->get_plot_cards()[i]->plot_index, int64_t(i));
    EXPECT_EQ(row_text(FarmWorkshop::PLOT_ROW), "农田 4/16");
}

TEST_F(FarmPanel, HarvestAllWakesWithinASecondOfARipePlot) {
    put(backpack, 0, WHEAT_SEED, 1);
    open();
    ASSERT_NE(collect_all(), nullptr);
    EXPECT_TRUE(collect_all()->is_disabled());
    // One kind of seed: a press on the empty plot plants it at once.
    FarmPlotCard* card = panel->get_plot_cards()[0];
    EXPECT_EQ(card->get_action_text(), "播种");
    panel->on_plot_action(0);
    EXPECT_EQ(panel->get_active_seed_popup(), nullptr);
    EXPECT_EQ(card->get_action_text(), "生长中");
    EXPECT_TRUE(card->is_action_disabled());
    EXPECT_TRUE(card->is_tracking_growth());
    const double grow = farm()->get_crop_grow_duration_sec(*FarmCatalog::get_crop("wheat"));
    clock.pass(int64_t(std::ceil(grow)));
    tree->step(1);
    EXPECT_EQ(card->get_action_text(), "收获");
    tree->advance(1.05);
    ASSERT_NE(collect_all(), nullptr);
    EXPECT_FALSE(collect_all()->is_disabled());
    panel->harvest_all_plots();
    EXPECT_GE(count(box, WHEAT_ITEM) + count(backpack, WHEAT_ITEM), 2);
    EXPECT_EQ(card->get_action_text(), "播种");
}

// "收取全部" over wheat, potato and wheat again, a seed back from the first two and a bait from the
// second: the summary names each crop, seed and bait where it first came (wheat before potato, whatever
// their names sort as), with the wheat of both its plots.
TEST_F(FarmPanel, HarvestAllSumsUpInTheOrderOfTheHarvest) {
    const char* crops[] = {"wheat", "potato", "wheat"};
    for (int64_t i = 0; i < 3; ++i) farm()->farm.set_plot(i, crops[i], T0 - 100000);
    rng.ints = {3, 2, 1, 4};                        // yields 3, 2 (then the first bait of the table), 4
    rng.reals = {0.1, 0.99, 0.1, 0.05, 0.99, 0.99}; // seed, bait: yes no, yes yes, no no
    open();
    Button* all = collect_all();
    ASSERT_TRUE(all != nullptr && !all->is_disabled());
    click(all);
    EXPECT_TRUE(toasted("收取 小麦 x7，土豆 x2（种子 小麦种子 x1，土豆种子 x1）（鱼饵 普通鱼饵 x1）"))
        << ::testing::PrintToString(test_toasts::texts());
    for (int64_t i = 0; i < 3; ++i) EXPECT_TRUE(farm()->get_plot_view(i).empty) << i;
}

TEST_F(FarmPanel, CostColoursFollowCoinsAndMaterials) {
    open();
    auto coin_amount = [this]() -> Label* {
        for (Control* part : panel->get_row_parts(FarmWorkshop::PLOT_ROW))
            for (Node* icon : part->get_children())
                if (auto* cost = dynamic_cast<ItemIconCount*>(icon);
                    cost && cost->get_item() && ItemData::is_coin_currency(cost->get_item().get()))
                    return cost->get_node_as<Label>("Amount");
        return nullptr;
    };
    manager()->try_spend_coins(manager()->coins);
    tree->step(1);
    ASSERT_NE(coin_amount(), nullptr);
    EXPECT_EQ(coin_amount()->get_theme_color("font_color"), FarmWorkshop::COST_INSUFFICIENT_COLOR);
    manager()->add_coins(1'000'000);
    tree->step(1);
    ASSERT_NE(coin_amount(), nullptr);
    EXPECT_EQ(coin_amount()->get_theme_color("font_color"), FarmWorkshop::COST_AMOUNT_COLOR);
}

TEST_F(FarmPanel, HenAndLivestockCardStates) {
    put(backpack, 0, WHEAT_ITEM, 30);
    open();
    FarmAnimalCard* hen = panel->get_pen_cards()[0];
    EXPECT_EQ(hen->get_action_text().rfind("喂食·", 0), 0u) << hen->get_action_text();
    EXPECT_FALSE(hen->is_action_disabled());
    panel->on_pen_action(FarmCatalog::PEN_CHICKEN, 0);
    tree->step(1);
    EXPECT_EQ(hen->get_action_text(), "产蛋中");
    EXPECT_TRUE(hen->is_tracking_produce());
    // The first egg, while the panel is open: collect, with its count.
    clock.pass(int64_t(farm()->get_egg_interval_sec(*FarmCatalog::get_pen(FarmCatalog::PEN_CHICKEN))) + 1);
    tree->step(1);
    EXPECT_EQ(hen->get_action_text(), "收取");
    EXPECT_EQ(hen->get_shown_pending(), 1);
    EXPECT_EQ(hen->get_status_text().rfind("待收 1 个蛋\n产蛋 ", 0), 0u) << hen->get_status_text();

    FarmLivestockCard* pen = panel->get_livestock_cards()[0];
    EXPECT_TRUE(pen->is_empty_slot());
    EXPECT_EQ(pen->get_action_text(), "放置");
    // A short tap places; a drag of more than 18 px that starts on the card does not.
    int places = 0;
    pen->place_pressed.connect([&places](int64_t) { ++places; });
    auto touch = [pen](bool down, Vector2 at) {
        InputEventScreenTouch e(0, down, at);
        pen->_gui_input(e);
    };
    touch(true, {10, 10});
    touch(false, {14, 12});
    EXPECT_EQ(places, 1);
    touch(true, {10, 10});
    InputEventScreenDrag drag(0, {10, 40}, {0, 30});
    pen->_gui_input(drag);
    touch(false, {10, 40});
    EXPECT_EQ(places, 1);
}

// A save with a fed hen holding forty eggs (a hen lays six at most) and a hungry one holding nine, read by
// the farm service of a new start. The cards show the counts as saved; a click on the fed hen's button,
// with room for twenty eggs, gives twenty and leaves twenty (with the warning that says so); once there is
// room again the next click gives the rest. The saved row holds what is left each time.
TEST_F(FarmPanel, AHenSavedWithAHeapOfEggsShowsItAndGivesWhatFits) {
    restart_with_saved_farm(
        Json{{"starter_granted", true},
             {"animals", Json::array({Json{{"pen_id", FarmCatalog::PEN_CHICKEN},
                                           {"slot", 0},
                                           {"fed_until", T0 + 900},
                                           {"last_produce_at", T0 - 30},
                                           {"pending_qty", 40}},
                                      Json{{"pen_id", FarmCatalog::PEN_CHICKEN}, {"slot", 1}, {"pending_qty", 9}}})}});
    // Room for twenty eggs: the planting box full, the backpack full but for a stack of 79 eggs.
    for (int64_t i = 0; i < box->get_slot_count(); ++i) put(box, i, COAL, 99);
    for (int64_t i = 1; i < backpack->get_slot_count(); ++i) put(backpack, i, COAL, 99);
    put(backpack, 0, EGG, 79);
    open();
    click_tab(1);
    ASSERT_EQ(panel->get_tabs()->get_tab_title(1), "鸡窝");
    ASSERT_EQ(panel->get_pen_cards().size(), 2u);
    FarmAnimalCard* fed = panel->get_pen_cards()[0];
    FarmAnimalCard* hungry = panel->get_pen_cards()[1];
    EXPECT_EQ(fed->get_status_text(), "待收 40 个蛋") << "full: at the cap or above";
    EXPECT_EQ(fed->get_action_text(), "收取");
    EXPECT_FALSE(fed->is_tracking_produce());
    EXPECT_DOUBLE_EQ(fed->get_progress()->get_value(), 1.0);
    EXPECT_EQ(hungry->get_status_text(), "饥饿\n待收 9 个蛋");
    EXPECT_EQ(hungry->get_action_text(), "收取");

    ASSERT_TRUE(fed->get_action_button()->is_visible_in_tree());
    click(fed->get_action_button());
    EXPECT_EQ(count(backpack, EGG), 99);
    EXPECT_EQ(farm()->farm.get_animal_slot(FarmCatalog::PEN_CHICKEN, 0)->pending_qty, 20);
    EXPECT_EQ(saved_farm()["animals"][0]["pending_qty"], 20);
    EXPECT_TRUE(toasted("收取 鸡蛋 x20"));
    EXPECT_TRUE(toasted("背包空间不足，仍有 20 个未收取"));
    EXPECT_EQ(fed->get_status_text(), "待收 20 个蛋");

    // No room: refused, nothing moves.
    click(fed->get_action_button());
    EXPECT_EQ(farm()->farm.get_animal_slot(FarmCatalog::PEN_CHICKEN, 0)->pending_qty, 20);
    EXPECT_TRUE(toasted(FarmManager::STORAGE_FULL_MSG));

    backpack->slot_datas[1].reset();
    backpack->emit_inventory_updated();
    tree->step(1);
    click(fed->get_action_button());
    EXPECT_EQ(count(backpack, EGG), 119);
    EXPECT_EQ(farm()->farm.get_animal_slot(FarmCatalog::PEN_CHICKEN, 0)->pending_qty, 0);
    EXPECT_EQ(saved_farm()["animals"][0]["pending_qty"], 0);
    EXPECT_EQ(fed->get_action_text(), "产蛋中");
    EXPECT_EQ(hungry->get_shown_pending(), 9) << "the other hen's eggs stay hers";
}

TEST_F(FarmPanel, PopupsAndTheHoldEndWithTheClose) {
    put(backpack, 0, WHEAT_SEED, 2);
    put(backpack, 1, POTATO_SEED, 2);
    open();
    panel->on_plot_action(0);
    ASSERT_NE(panel->get_active_seed_popup(), nullptr);
    panel->close();
    tree->step(1);
    EXPECT_EQ(panel->get_active_seed_popup(), nullptr);
    open();
    panel->on_livestock_place(0);
    tree->step(1);
    ActionSelectPopup* species = panel->get_active_livestock_popup();
    ASSERT_NE(species, nullptr);
    EXPECT_EQ(species->get_operations().size(), 4u);
    WeakRef<ActionSelectPopup> weak(species);
    panel->close();
    tree->step(2);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(panel->is_visible());
}

// Every close ends with `closed`, however it comes: the close button, Escape, and a close of a panel
// that is closed already (a host's close after the panel's own). A second close tears nothing down twice.
TEST_F(FarmPanel, EveryCloseTellsTheHosts) {
    int closed = 0;
    panel->closed.connect([&closed] { ++closed; });
    open();
    click(panel->get_close_button());
    EXPECT_FALSE(panel->is_visible());
    EXPECT_EQ(closed, 1);
    panel->close();
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(panel->get_pen_cards()[0]->is_ui_active());
    open();
    InputEventKey escape(Key::ESCAPE, true);
    tree->push_input(escape);
    tree->step(1);
    EXPECT_FALSE(panel->is_visible());
    EXPECT_EQ(closed, 3);
    open();
    EXPECT_TRUE(panel->is_visible()) << "a panel closed twice opens again";
    EXPECT_TRUE(panel->get_pen_cards()[0]->is_ui_active());
}

TEST_F(FarmPanel, AnAnimalWhoseSatietyEndsTurnsHungryWithinAFrame) {
    put(backpack, 0, WHEAT_ITEM, 30);
    put(backpack, 1, POTATO, 5);
    manager()->add_coins(10'000);
    open();
    ASSERT_EQ(farm()->place_livestock(FarmLivestockCatalog::SPECIES_PIG, backpack, 0), "");
    FarmLivestockCard* pen = panel->get_livestock_cards()[0];
    EXPECT_FALSE(pen->is_empty_slot());
    EXPECT_EQ(pen->get_action_text(), "成长中");
    EXPECT_TRUE(pen->is_processing());
    clock.pass(int64_t(FarmLivestockCatalog::FEED_SATIETY_SEC) + 1);
    tree->step(1);
    EXPECT_EQ(pen->get_action_text().rfind("喂食·", 0), 0u) << pen->get_action_text();
    EXPECT_FALSE(pen->is_action_disabled());
    EXPECT_FALSE(pen->is_processing());
    // Feeding from the card's button: growing again.
    pen->get_action_button()->pressed.emit();
    tree->step(1);
    EXPECT_EQ(pen->get_action_text(), "成长中");
}

class SeedHold : public FarmPanel, public ::testing::WithParamInterface<int> {};

TEST_P(SeedHold, OneAtOnceThenAfterTheDelayThenEveryInterval) {
    const int fps = GetParam();
    const double dt = 1.0 / fps;
    put(backpack, 0, WHEAT_ITEM, 99);
    open();
    panel->get_tabs()->set_current_tab(3);
    tree->step(1);
    Button* craft = nullptr;
    for (HBoxContainer* row : panel->get_seed_rows())
        if (row->get_meta(FarmWorkshop::CROP_ID_META).as_string() == "wheat")
            craft = row->get_node_as<Button>("CraftButton");
    ASSERT_NE(craft, nullptr);
    InputEventMouseButton down(MouseButton::LEFT, true, {2, 2});
    craft->_gui_input(down);
    EXPECT_TRUE(panel->is_craft_holding());
    EXPECT_EQ(seeds(), 1);
    // Counted in whole frames: none more before 0.45 s, the second by 0.48 s, six by 1 s.
    int frames = 0;
    auto run_to = [&](double seconds) {
        const int target = int(std::ceil(seconds * fps - 1e-9));
        tree->step(target - frames, dt);
        frames = target;
    };
    run_to(std::floor(0.45 * fps) / fps);
    EXPECT_EQ(seeds(), 1) << fps;
    run_to(0.48);
    EXPECT_EQ(seeds(), 2) << fps;
    run_to(1.0);
    EXPECT_EQ(seeds(), 6) << fps;
    InputEventMouseButton up(MouseButton::LEFT, false, {2, 2});
    craft->_gui_input(up);
    tree->step(1, dt);
    EXPECT_FALSE(panel->is_craft_holding());
    EXPECT_EQ(seeds(), 6) << fps;
}

INSTANTIATE_TEST_SUITE_P(FrameRates, SeedHold, ::testing::Values(30, 60, 144));
} // namespace
