// The enhance panel: one attempt per press paid from the backpack, the preview lines by level, a piece at
// +15, a broken piece leaving the backpack, the layer it opens on and the pause left as it was found.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"

namespace {

constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* CORE = "res://resources/items/rare/魔核";
constexpr const char* SCROLL = "res://resources/items/rare/强化保护卷";

// Members are destroyed in reverse order, so the tree goes before the user folder its services
// were registered over.
class Enhance : public ::testing::Test {
protected:
    ScopedUserDir user;
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    std::shared_ptr<InventoryData> backpack = std::make_shared<InventoryData>();
    Node* host = nullptr;

    // The services are registered before autoload<PlayerManager>() asks for one of them. The sword
    // goes into slot 2 before the cores are handed out, so that slot is already taken and the
    // tests can rely on its index. The 500 cores and two billion coins are the stock that up to
    // 120 attempts in one test draw on.
    void SetUp() override {
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
        autoload<PlayerManager>()->ensure_persisted_profile_loaded();
        host = tree->get_root()->make_child<Node>();
        backpack->slot_datas.resize(8);
        backpack->slot_datas[2] = std::make_shared<SlotData>(ItemTemplates::load_item(SWORD, "test"), 1);
        ForgeInventoryUtil::give_priority({backpack}, ItemTemplates::load_item(CORE, "test"), 500);
        autoload<PlayerManager>()->coins = 2000000000;
    }
    // Reads slot 2 without a check, so call it only while the slot holds a piece; a break leaves
    // the slot null.
    ItemData* sword() const { return backpack->slot_datas[2]->get_item_data().get(); }
    // One frame runs between opening the panel and picking slot 2, the sword's place. The returned
    // pointer owns nothing: the panel hangs under its layer in the tree.
    EnhancePanel* open() {
        EnhancePanel* p = EnhancePanel::open(host, backpack);
        tree->step(1);
        p->select_slot(2);
        return p;
    }
};

TEST_F(Enhance, EachPressPaysTheBackpackRollsAndShowsTheNextLevel) {
    EnhancePanel* p = open();
    EXPECT_EQ(p->get_parent()->get_name(), EnhancePanel::LAYER_NAME);
    EXPECT_EQ(static_cast<CanvasLayer*>(p->get_parent())->get_layer(), EnhancePanel::LAYER_ORDER);
    EXPECT_EQ(p->action_button->get_text(), "强化 +0 → +1");
    EXPECT_FALSE(p->protection->is_visible());
    const int64_t coins = autoload<PlayerManager>()->coins;
    p->_on_action_pressed();
    EXPECT_EQ(sword()->enhance_level, 1);
    EXPECT_EQ(p->get_phase(), EnhancePanel::Phase::RESULT);
    EXPECT_EQ(p->result_label->get_text(), "强化成功！→ +1");
    // The cost is looked up by the level aimed at, not the level held: +0 to +1 costs
    // get_gold_cost(1).
    EXPECT_EQ(autoload<PlayerManager>()->coins, coins - EnhanceEconomy::get_gold_cost(1));
    p->_on_action_pressed(); // while the result shows: nothing
    EXPECT_EQ(sword()->enhance_level, 1);
    // Until the result is closed a press changes nothing, so any loop of attempts has to close
    // each result before the next press.
    p->_on_result_closed();
    EXPECT_EQ(p->action_button->get_text(), "强化 +1 → +2");
    // From +11 the protection line shows; at +15 only the reason is left.
    const struct {
        int64_t level;
        bool protection, action;
    } cases[] = {{10, true, true}, {9, false, true}, {15, false, false}};
    // The level is the one held and the attempt aims one higher: 10 is a try at +11 and shows the
    // protection line, 9 is a try at +10 and hides it. Having 9 after 10 also checks that
    // refresh() hides a line already shown. The row for 15 must stay last, because the text check
    // after the loop reads what it left.
    for (const auto& c : cases) {
        sword()->enhance_level = c.level;
        p->refresh();
        EXPECT_EQ(p->protection->is_visible(), c.protection) << c.level;
        EXPECT_EQ(p->action_button->is_visible(), c.action) << c.level;
    }
    EXPECT_EQ(p->success_rate->get_text(), "已达最高强化等级 +15");
}

TEST_F(Enhance, ABreakTakesThePieceOutOfTheBackpackAndAScrollTurnsItIntoAReset) {
    // Seeded draws until one attempt at +15 breaks (without a scroll) and one is saved (with one).
    RandomNumberGenerator rng(7);
    // With a fixed seed the draws repeat from run to run; changing how many draws an attempt takes
    // moves the round in which the piece breaks.
    RandomNumberGenerator::set_global(&rng);
    EnhancePanel* p = open();
    bool broke = false;
    for (int i = 0; i < 60 && !broke; ++i) {
        if (!backpack->slot_datas[2]) break;
        // A success leaves the sword at +15, where no attempt is offered, so each round starts
        // again from 14. The level is changed behind the panel's back, hence the refresh().
        sword()->enhance_level = 14;
        p->refresh();
        p->_on_action_pressed();
        broke = p->result_label->get_text() == "装备破碎了！";
        p->_on_result_closed();
    }
    EXPECT_TRUE(broke);
    EXPECT_FALSE(backpack->slot_datas[2]);
    EXPECT_FALSE(p->get_selected_item());
    EXPECT_FALSE(p->action_button->is_visible());
    // The break emptied the slot and cleared the selection, so the new sword has to be selected
    // again.
    backpack->slot_datas[2] = std::make_shared<SlotData>(ItemTemplates::load_item(SWORD, "test"), 1);
    ForgeInventoryUtil::give_priority({backpack}, ItemTemplates::load_item(SCROLL, "test"), 1);
    p->select_slot(2);
    bool saved = false;
    // One scroll lasts through the attempts that do not break, as it is used up only when it turns
    // a break into a reset. The loop ends at that first save, since a further round would run
    // without a scroll.
    for (int i = 0; i < 60 && !saved; ++i) {
        sword()->enhance_level = 14;
        p->refresh();
        p->_on_action_pressed();
        saved = p->result_label->get_text() == "保护卷生效！归零 → +0";
        p->_on_result_closed();
        ASSERT_TRUE(backpack->slot_datas[2]) << "a held scroll never lets the piece break";
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(sword()->enhance_level, 0);
    EXPECT_FALSE(EnhanceService::has_protection_scroll({backpack}));
    RandomNumberGenerator::set_global(nullptr);
}

TEST_F(Enhance, ClosingLeavesThePauseAsItWasFound) {
    // Both rounds share one tree and one stack, so the second also relies on the first having
    // released its pause. With another holder's pause in place, closing may release only the
    // panel's own.
    for (bool paused_before : {false, true}) {
        ScreenStack* stack = ScreenStack::of(tree.get());
        ASSERT_NE(stack, nullptr);
        if (paused_before) stack->push_pause("other", host);
        EnhancePanel* p = open();
        EXPECT_TRUE(tree->is_paused());
        p->close();
        tree->step(1);
        EXPECT_EQ(tree->is_paused(), paused_before);
        if (paused_before) stack->pop_pause("other", host);
        EXPECT_FALSE(tree->is_paused());
    }
}

} // namespace
