// The butchery station's panel: its fish candidates less what waits or runs, queueing one or all, and the
// progress of the running job moving while the game is paused.
#include "engine/ui/widgets.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "tests/src/resources/cooking/cooking_test_support.hpp"

using namespace cooking_test;

namespace {
constexpr const char* FISH = "res://resources/items/fish/三文鱼";

class ButcheryPanelTest : public KitchenWorld {
protected:
    ButcheryPanel* panel = nullptr;
    std::shared_ptr<InventoryData> bag;

    void SetUp() override {
        KitchenWorld::SetUp();
        add_autoload<ButcheryQueueManager>(tree->get_root());
        panel = tree->get_root()->add_child(std::make_unique<ButcheryPanel>());
        tree->step(2);
        bag = make_inventory(8);
        manager()->register_player_inventory(bag);
        for (int64_t slot : {1, 4, 6}) {
            auto s = put(bag, slot, FISH, 1);
            s->fish_weight_kg = 2.0 + double(slot);
            s->fish_length_cm = 40.0;
        }
    }
    ButcheryQueueManager* queue() const { return autoload<ButcheryQueueManager>(); }
};
} // namespace

TEST_F(ButcheryPanelTest, QueuedFishLeaveTheCandidatesAndTheJobRunsWhilePaused) {
    panel->open(bag);
    ASSERT_EQ(panel->candidates().size(), 3u);
    EXPECT_TRUE(tree->is_paused()) << "the panel pauses the game";
    panel->queue_index(0);
    EXPECT_EQ(panel->candidates().size(), 2u) << "the running fish is no candidate";
    panel->queue_all();
    EXPECT_TRUE(panel->candidates().empty());
    EXPECT_EQ(queue()->get_fish_queue().size(), 2u);
    const double duration = queue()->get_active_job().duration;
    tree->step(int(duration * 30.0), 1.0 / 60.0);
    EXPECT_NEAR(panel->get_job_progress()->get_value(), duration / 2.0, 0.05);
    panel->close();
    EXPECT_FALSE(tree->is_paused());
    tree->step(int(duration * 60.0) + 2, 1.0 / 60.0);
    EXPECT_EQ(queue()->get_fish_queue().size(), 1u) << "the queue goes on with the panel closed";
}
