// The game's own inventory feedback: the confirm dialog before a consumable that asks first.
#include <gtest/gtest.h>

#include "../resources/items/item_test_fixture.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_feedback.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace item_test;

namespace {

// A test creates `tree` only when it wants the dialog: the confirm layer lives in the running
// SceneTree, and without one the item is used with no question asked.
class Feedback : public ItemTest {
protected:
    std::unique_ptr<SceneTree> tree;

    void SetUp() override {
        ItemTest::SetUp();
        // Runs after the base SetUp so that nothing there can override it. With null set,
        // feedback() answers with InventoryFeedback::get_default().
        ItemServices::set_feedback(nullptr); // the game's own feedback
    }
    void TearDown() override {
        // The tree goes first, so its nodes, an open dialog included, are destroyed before the
        // base fixture tears down. Resetting is harmless in the test that never made a tree.
        tree.reset();
        ItemTest::TearDown();
    }
    // Looks the layer up by name from the root on each call, so a null after an answer shows that
    // the layer has left the tree.
    CanvasLayer* confirm_layer() {
        return tree ? dynamic_cast<CanvasLayer*>(
                          tree->get_root()->find_child(InventoryFeedback::CONFIRM_LAYER_NAME, true))
                    : nullptr;
    }
    // Null also stands for a layer without children or a first child of another type, so the test
    // asserts the result before using it.
    PanelConfirmDialog* dialog() {
        CanvasLayer* layer = confirm_layer();
        return layer != nullptr && layer->get_child_count() > 0 ? dynamic_cast<PanelConfirmDialog*>(layer->get_child(0))
                                                                : nullptr;
    }
};

TEST_F(Feedback, WithoutARunningTreeTheScrollIsUsedAtOnce) {
    ASSERT_EQ(SceneTree::get_singleton(), nullptr);
    EXPECT_EQ(ItemServices::feedback(), &InventoryFeedback::get_default());
    auto inv = inventory(1);
    inv->slot_datas[0] = slot(SCROLL, 2);
    inv->use_slot_data(0);
    EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 1);
    EXPECT_EQ(manager.used_slots.size(), 1u);
}

TEST_F(Feedback, ScrollsAskOnTheirOwnLayerAndEitherAnswerFreesIt) {
    tree = std::make_unique<SceneTree>();
    tree->step(1);
    struct Case {
        const char* what;
        bool confirm;
        int64_t left;
        size_t uses;
    };
    for (const Case& c : {Case{"cancelled", false, 2, 0}, Case{"confirmed", true, 1, 1}}) {
        SCOPED_TRACE(c.what);
        // `manager` is shared by both rounds; emptying its record makes `uses` a count for this
        // round alone.
        manager.used_slots.clear();
        auto inv = inventory(1);
        inv->slot_datas[0] = slot(SCROLL, 2);
        inv->use_slot_data(0);
        CanvasLayer* layer = confirm_layer();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->get_layer(), ScreenStack::layer_order(ScreenStack::Layer::CONFIRMS));
        EXPECT_EQ(layer->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
        PanelConfirmDialog* shown = dialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->is_visible());
        EXPECT_EQ(shown->title_label->get_text(), "确认使用");
        EXPECT_EQ(shown->message_label->get_text(), "确定要使用【回城卷轴】吗？");
        EXPECT_EQ(shown->confirm_button->get_text(), "确定使用");
        EXPECT_TRUE(shown->cancel_button->is_visible());
        EXPECT_FALSE(shown->confirm_button->is_disabled());
        EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 2); // waits for the answer
        // The answer also comes while the game is paused.
        tree->set_paused(true);
        (c.confirm ? shown->confirm_button : shown->cancel_button)->pressed.emit();
        // One step lets the answered layer leave the tree. `layer` and `shown` may dangle from
        // here on, so the check below searches again instead of reusing them.
        tree->step(1);
        tree->set_paused(false);
        EXPECT_EQ(confirm_layer(), nullptr);
        EXPECT_EQ(inv->slot_datas[0]->get_quantity(), c.left);
        EXPECT_EQ(manager.used_slots.size(), c.uses);
    }
}

} // namespace
