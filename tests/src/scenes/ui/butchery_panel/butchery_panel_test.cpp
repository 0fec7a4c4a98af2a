// The butchery station's panel and its cells: picks collected in a pending list through the chooser and
// handed over with the start button, fish already on their way never offered twice (two barrels with the
// same slot told apart), picks going straight into a busy queue, the running cell's bar moving while the
// game is paused, and the ways it closes (escape, the back button, the backdrop) giving the pause back.
#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/butchery_panel/butchery_queue_cells.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "tests/src/resources/cooking/cooking_test_support.hpp"

using namespace cooking_test;

namespace {
constexpr const char* FISH = "res://resources/items/fish/三文鱼";
constexpr double FRAME = 1.0 / 60.0;
using State = ButcheryQueueCell::State;

// Provides a kitchen world with the butchery queue, a panel and a backpack holding three fish. The
// panel collects its own pending picks, while the queue holds the work that was handed over; the
// tests compare the two.
class ButcheryPanelTest : public KitchenWorld {
protected:
    ButcheryPanel* panel = nullptr;
    std::shared_ptr<InventoryData> bag;

    void SetUp() override {
        KitchenWorld::SetUp();
        // The queue is in place before the panel enters the tree, so the panel can find it from
        // the start.
        add_autoload<ButcheryQueueManager>(tree->get_root());
        panel = tree->get_root()->add_child(std::make_unique<ButcheryPanel>());
        tree->step(2);
        bag = make_inventory(8);
        manager()->register_player_inventory(bag);
        // The weight depends on the slot (3, 6 and 8 kg), so the three fish are of one kind but
        // not identical.
        for (int64_t slot : {1, 4, 6}) fish_in(bag, slot, 2.0 + double(slot));
    }
    // Weight and length belong to the slot's stack, not to the shared fish item, so fish of one
    // kind can differ.
    static void fish_in(const std::shared_ptr<InventoryData>& inv, int64_t slot, double kg) {
        auto s = put(inv, slot, FISH, 1);
        s->fish_weight_kg = kg;
        s->fish_length_cm = 40.0;
    }
    ButcheryQueueManager* queue() const { return autoload<ButcheryQueueManager>(); }
    // Opens the chooser, picks every offered cell (or none) and confirms.
    void pick_all_fish() {
        panel->press_fish_select();
        ItemSelectPopup* popup = panel->get_active_popup();
        ASSERT_NE(popup, nullptr);
        // Toggling selects an entry only if it was not selected before, so this relies on the
        // chooser opening with nothing picked. The failed assertion above leaves just this helper,
        // not the calling test, so callers check the result themselves.
        for (int64_t i = 0; i < int64_t(popup->get_entries().size()); ++i) popup->toggle_entry(i);
        popup->press_confirm();
    }
    // Looks through the toasts on screen and those still waiting, since a message may be held back
    // behind earlier ones. Without a hub the answer is no.
    bool toasted(const std::string& text) const {
        auto* hub = autoload<GameNotificationHub>();
        if (hub == nullptr) return false;
        for (PanelContainer* p : hub->get_active_toasts())
            if (GameNotificationHub::get_toast_text(p) == text) return true;
        for (const auto& pending : hub->get_pending())
            if (pending.text == text) return true;
        return false;
    }
    // Builds a queue entry for one animal; the key comes from the slot, so two animals in one test
    // need different slots.
    static ButcheryQueueManager::Entry animal(int64_t slot, const char* species) {
        ButcheryQueueManager::Entry e;
        e.livestock.slot = slot;
        e.livestock.species = species;
        e.livestock.key = "livestock:" + std::to_string(slot);
        e.livestock.display_name = FarmLivestockCatalog::get_species_display_name(species);
        return e;
    }
};
} // namespace

TEST_F(ButcheryPanelTest, PicksWaitInThePendingListUntilStartedAndAreNeverOfferedTwice) {
    panel->open(bag);
    EXPECT_TRUE(tree->is_paused()) << "the panel pauses the game";
    EXPECT_TRUE(panel->get_fish_empty_label()->is_visible());
    EXPECT_EQ(panel->get_fish_count_label()->get_text(), "待屠宰（0）");
    EXPECT_TRUE(panel->get_fish_start_button()->is_disabled());
    pick_all_fish();
    ASSERT_EQ(panel->get_pending_fish().size(), 3u);
    // The picks live in the panel alone until the start button hands them over.
    EXPECT_TRUE(queue()->get_fish_queue().empty() && !queue()->get_active_job().active) << "nothing runs yet";
    EXPECT_EQ(panel->get_fish_cells().size(), 3u);
    EXPECT_EQ(panel->get_fish_count_label()->get_text(), "待屠宰（3）");
    EXPECT_FALSE(panel->get_fish_start_button()->is_disabled());
    // Every fish is reserved now: the chooser does not open and says why.
    panel->press_fish_select();
    EXPECT_EQ(panel->get_active_popup(), nullptr);
    EXPECT_TRUE(toasted(ButcheryPanel::MSG_NO_MORE_FISH));

    panel->press_fish_start();
    EXPECT_TRUE(panel->get_pending_fish().empty());
    EXPECT_TRUE(queue()->get_active_job().active);
    // Of the three fish, one becomes the active job and two stay queued, and the running one is
    // shown last.
    EXPECT_EQ(queue()->get_fish_queue().size(), 2u);
    EXPECT_TRUE(toasted(ButcheryPanel::MSG_STARTED));
    ASSERT_EQ(panel->get_fish_cells().size(), 3u) << "two waiting and the running one";
    EXPECT_EQ(panel->get_fish_cells().back()->get_state(), State::PROCESSING);
    EXPECT_TRUE(panel->get_fish_start_button()->is_disabled()) << "busy";
    EXPECT_EQ(panel->get_close_button()->get_text(), "关闭");

    // The bar of the running cell moves while the game is paused.
    const double duration = queue()->get_active_job().duration;
    // At 60 frames a second, duration * 30 frames make half the job: a job of 4 seconds would get
    // 120 frames, or 2 seconds. The bar should therefore stand near 0.5.
    tree->step(int(duration * 30.0), FRAME);
    EXPECT_NEAR(panel->get_fish_cells().back()->get_progress_bar()->get_value(), 0.5, 0.05);

    // At the job's end the cells follow the queue: the next fish runs (last, from 0), one waits.
    tree->step(int(duration * 30.0) + 2, FRAME);
    const auto& cells = panel->get_fish_cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->get_entry().fish.key, queue()->get_fish_queue()[0].fish.key);
    EXPECT_EQ(cells[0]->get_state(), State::PENDING);
    EXPECT_EQ(cells[1]->get_entry().fish.key, queue()->get_active_job().entry.fish.key);
    EXPECT_EQ(cells[1]->get_state(), State::PROCESSING);
    EXPECT_LT(cells[1]->get_progress_bar()->get_value(), 0.2);
    EXPECT_EQ(panel->get_fish_count_label()->get_text(), "待屠宰（2）");
}

TEST_F(ButcheryPanelTest, WhileBusyPicksGoStraightIntoTheQueue) {
    // A sheep occupies the queue before the panel opens. One queue serves both kinds, so this is
    // enough to make it busy for fish too.
    queue()->enqueue_livestock({animal(0, "sheep")});
    ASSERT_TRUE(queue()->is_queue_processing());
    panel->open(bag);
    EXPECT_TRUE(panel->get_fish_empty_label()->is_visible()) << "no fish on their way";
    EXPECT_EQ(panel->get_fish_count_label()->get_text(), "待屠宰（0）");
    ASSERT_EQ(panel->get_livestock_cells().size(), 1u);
    EXPECT_EQ(panel->get_livestock_cells()[0]->get_state(), State::PROCESSING);
    pick_all_fish();
    EXPECT_TRUE(panel->get_pending_fish().empty());
    // All three fish wait behind the sheep without the start button being pressed, and the count
    // label now reads them from the queue, as the pending list is empty.
    EXPECT_EQ(queue()->get_fish_queue().size(), 3u);
    EXPECT_TRUE(toasted(ButcheryPanel::MSG_APPENDED));
    EXPECT_TRUE(panel->get_fish_start_button()->is_disabled());
    EXPECT_EQ(panel->get_fish_count_label()->get_text(), "待屠宰（3）");
}

TEST_F(ButcheryPanelTest, FishFromTwoBarrelsInTheSameSlotAreToldApart) {
    std::vector<FishBarrel*> barrels;
    for (const char* id : {"barrel-a", "barrel-b"}) {
        auto* barrel = tree->get_root()->add_child(std::make_unique<FishBarrel>());
        barrel->placed_id = id;
        barrel->set_inventory_data(make_inventory(4));
        fish_in(barrel->get_inventory_data(), 2, 3.0);
        barrels.push_back(barrel);
    }
    tree->step(1);
    // Emptying the backpack leaves the barrels as the sole source of fish.
    for (int64_t slot : {1, 4, 6}) bag->slot_datas[size_t(slot)].reset();
    panel->open(bag);
    const auto candidates = panel->collect_fish_candidates();
    ASSERT_EQ(candidates.size(), 2u);
    // The key joins the source, the barrel's placed_id and the slot. With the slot alone both fish
    // would share a key, and reserving one would hide the other.
    EXPECT_EQ(candidates[0].fish.key, "barrel:barrel-a:2");
    EXPECT_EQ(candidates[1].fish.key, "barrel:barrel-b:2");
    pick_all_fish();
    panel->press_fish_start();
    // Both run from their own barrel; the meat lands in the backpack, never in a barrel.
    tree->step(int(2.0 * queue()->get_active_job().duration / FRAME) + 4, FRAME);
    EXPECT_FALSE(queue()->is_queue_processing());
    // Each barrel must have lost its own fish; taking both from one barrel would leave the other
    // at 1.
    for (FishBarrel* b : barrels) EXPECT_EQ(count(b->get_inventory_data(), FISH), 0);
    EXPECT_GT(count(bag, ButcheryService::FISH_MEAT), 0);
}

TEST_F(ButcheryPanelTest, EscapeTheBackButtonAndTheBackdropCloseItAndGiveThePauseBack) {
    enum class Way { ESCAPE, CANCEL, BACK, BACKDROP };
    for (Way way : {Way::ESCAPE, Way::CANCEL, Way::BACK, Way::BACKDROP}) {
        int closed = 0;
        Connection hook = panel->closed.connect([&closed] { ++closed; }, tree->get_root());
        panel->open(bag);
        pick_all_fish();
        // The pending list must hold something before closing, or the empty list after reopening
        // would prove nothing.
        ASSERT_FALSE(panel->get_pending_fish().empty());
        ASSERT_TRUE(tree->is_paused());
        if (way == Way::BACK) {
            EXPECT_TRUE(ScreenStack::of(panel)->go_back());
        } else if (way == Way::BACKDROP) {
            InputEventMouseButton press;
            press.button_index = MouseButton::LEFT;
            press.pressed = true;
            // The press is emitted straight on the backdrop's signal, so no pointer position is
            // involved.
            panel->get_backdrop()->gui_input.emit(press);
        } else {
            InputEventAction action(way == Way::ESCAPE ? "escape" : "ui_cancel", true);
            tree->push_input(action);
            EXPECT_TRUE(action.is_handled());
        }
        EXPECT_FALSE(panel->is_visible());
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(tree->is_paused());
        // Each way of closing must also take the panel off the screen stack, or a later back
        // action would meet a screen that is already hidden.
        EXPECT_EQ(ScreenStack::of(panel)->get_screen_count(), 0);
        // The callback refers to this round's counter, while the panel lives on into the next
        // round, so the connection has to end before the counter does.
        hook.disconnect();
        // Reopening starts with an empty pending list.
        panel->open(bag);
        EXPECT_TRUE(panel->get_pending_fish().empty());
        panel->close();
    }
}

TEST_F(ButcheryPanelTest, EscapeWithTheChooserOpenClosesTheChooserFirst) {
    panel->open(bag);
    panel->press_fish_select();
    ASSERT_NE(panel->get_active_popup(), nullptr);
    InputEventAction escape("ui_cancel", true);
    tree->push_input(escape);
    // One frame lets the chooser finish closing before the next press is sent.
    tree->step(1);
    EXPECT_EQ(panel->get_active_popup(), nullptr);
    EXPECT_TRUE(panel->is_visible()) << "the panel stays";
    InputEventAction again("ui_cancel", true);
    tree->push_input(again);
    EXPECT_FALSE(panel->is_visible());
}

TEST_F(ButcheryPanelTest, CellsShowNameMeatTimeAndStateByTheirRules) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c :
         {Case{"一二三四五六", "一二三四五六"}, Case{"一二三四五六七", "一二三四五…"}, Case{"鲈鱼", "鲈鱼"}}) {
        // Works on a copy of the item, so the new name does not reach the shared fish resource.
        auto fish = std::make_shared<ItemDataFish>(*std::static_pointer_cast<ItemDataFish>(item(FISH)));
        fish->name = c.name;
        ButcheryQueueManager::Entry e;
        e.fish.item = fish;
        e.fish.slot_idx = 0;
        e.fish.fish_weight_kg = 2.0;
        e.fish.fish_length_cm = 40.0;
        // The cell never enters a tree, so setup alone has to make its labels ready.
        ButcheryFishCell cell;
        cell.setup(e);
        // Up to six characters are shown whole; seven become the first five and an ellipsis.
        // Characters are counted, not bytes, as each of these takes three bytes in UTF-8.
        EXPECT_EQ(cell.get_name_label()->get_text(), c.shown);
        // The tooltip opens with the uncut name on its own line. Here size() is in bytes, as
        // substr needs, and the extra 1 takes in the line break.
        EXPECT_EQ(cell.get_tooltip_text().substr(0, std::string(c.name).size() + 1), std::string(c.name) + "\n");
    }
    ButcheryLivestockCell sheep;
    sheep.setup(animal(0, "sheep"));
    const std::string name = FarmLivestockCatalog::get_species_display_name("sheep");
    // Slots count from 0 but are shown from 1, so slot 0 reads #1.
    EXPECT_EQ(sheep.get_name_label()->get_text(), name + " #1");
    const std::string mutton = ItemDisplay::get_item_name(FarmLivestockCatalog::get_meat_item("sheep").get());
    EXPECT_EQ(sheep.get_status_label()->get_text(), mutton + " x32 · 9.0s");
    EXPECT_EQ(sheep.get_state(), State::PENDING);

    struct Progress {
        double ratio;
        double shown;
    };
    // Ratios outside 0 to 1 are clamped: 1.3 fills the bar and -0.2 empties it.
    for (const Progress& p : {Progress{1.3, 1.0}, Progress{-0.2, 0.0}, Progress{0.4, 0.4}}) {
        sheep.set_progress(p.ratio);
        EXPECT_DOUBLE_EQ(sheep.get_progress_bar()->get_value(), p.shown) << p.ratio;
    }
    // The bar is emptied first, so the full bar afterwards can come from the DONE state alone.
    sheep.set_progress(0.0);
    sheep.set_state(State::DONE);
    EXPECT_EQ(sheep.get_status_label()->get_text(), "完成");
    EXPECT_DOUBLE_EQ(sheep.get_progress_bar()->get_value(), 1.0);
    // The text passed along with the failure replaces the status line, so the cell itself tells
    // the reason.
    sheep.set_state(State::FAILED, "没有空间");
    EXPECT_EQ(sheep.get_status_label()->get_text(), "没有空间");
}
