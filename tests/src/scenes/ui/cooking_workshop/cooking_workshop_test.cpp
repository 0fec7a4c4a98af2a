// The cooking panel as its buttons drive it: the most dishes against ingredients and backpack room, the
// buttons' states, the backpack-full dialog, locked recipes, a level rising in place, the planting box
// before the backpack, and a cook whose placing falls short keeping what it delivered.
#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "tests/src/resources/cooking/cooking_test_support.hpp"

using namespace cooking_test;

namespace {
constexpr const char* GRILLED_FISH = "res://resources/items/food/烤鱼";
constexpr const char* COAL = "res://resources/items/coal";
constexpr int GRILLED_FISH_INDEX = 4;

class CookingPanelTest : public KitchenWorld {
protected:
    CookingWorkshop* panel = nullptr;
    std::shared_ptr<InventoryData> bag, box;

    void SetUp() override {
        KitchenWorld::SetUp();
        panel = tree->get_root()->add_child(std::make_unique<CookingWorkshop>());
        tree->step(1);
    }
    // A backpack of `slots` with every slot but the last `free` filled with coal.
    void make_bag(int64_t slots, int64_t free) {
        bag = make_inventory(slots);
        for (int64_t i = 0; i < slots - free; ++i) put(bag, i, COAL, 1);
    }
    void open_on(int index) {
        panel->open(bag, box);
        panel->select_recipe(index);
    }
    bool dialog_shown() const { return panel->get_info_dialog() && panel->get_info_dialog()->is_visible(); }
};
} // namespace

TEST_F(CookingPanelTest, TheMostDishesIsTheSmallerOfIngredientsAndBackpackRoom) {
    struct Case {
        int64_t fish;
        int64_t room; // units of grilled fish the backpack still takes
        int64_t most;
        bool ten_visible;
    };
    for (const Case& c : {Case{25, 12, 12, true}, Case{9, 500, 9, false}, Case{10, 500, 10, true},
                          Case{0, 500, 0, false}, Case{300, 198 + 5, 203, true}}) {
        box = make_inventory(2);
        if (c.fish > 0) put(box, 0, CookingCatalog::FISH, c.fish);
        // Room: whole free slots of 99, the rest on a started stack of grilled fish.
        const int64_t free_slots = c.room / 99, partial = c.room % 99;
        make_bag(8, free_slots + (partial > 0 ? 1 : 0));
        if (partial > 0) put(bag, 8 - free_slots - 1, GRILLED_FISH, 99 - partial);
        open_on(GRILLED_FISH_INDEX);
        EXPECT_EQ(panel->get_max_cookable_count(), c.most) << c.fish << " fish, room " << c.room;
        EXPECT_EQ(panel->get_cook_ten_button()->is_visible(), c.ten_visible) << c.fish;
        EXPECT_EQ(panel->get_cook_all_button()->get_text(), "全部烹饪（" + std::to_string(c.most) + "）");
        EXPECT_EQ(panel->get_cook_all_button()->is_disabled(), c.most == 0);
        EXPECT_EQ(panel->get_cook_button()->is_disabled(), c.fish < 1);
        panel->close();
    }
}

TEST_F(CookingPanelTest, CookingAllTakesFromTheBoxFirstAndPutsFoodInTheBackpackOnly) {
    box = make_inventory(3);
    put(box, 0, CookingCatalog::FISH, 20);
    make_bag(6, 2);
    put(bag, 4, CookingCatalog::FISH, 5);
    open_on(GRILLED_FISH_INDEX);
    ASSERT_EQ(panel->get_max_cookable_count(), 25);
    panel->cook_times(panel->get_max_cookable_count());
    EXPECT_EQ(count(box, CookingCatalog::FISH), 0);
    EXPECT_EQ(count(bag, CookingCatalog::FISH), 0);
    EXPECT_EQ(count(bag, GRILLED_FISH), 25);
    EXPECT_EQ(count(box, GRILLED_FISH), 0) << "food never goes into the planting box";
    EXPECT_EQ(cooking()->get_xp(), 25 * 11);
    EXPECT_FALSE(dialog_shown());
    // Cooking one more with nothing left does nothing at all.
    panel->cook_times(1);
    EXPECT_EQ(count(bag, GRILLED_FISH), 25);
    EXPECT_EQ(cooking()->get_xp(), 25 * 11);
}

TEST_F(CookingPanelTest, AFullBackpackShowsTheDialogForTheBatchAndTakesNothing) {
    box = make_inventory(1);
    put(box, 0, CookingCatalog::FISH, 12);
    make_bag(4, 0);
    open_on(GRILLED_FISH_INDEX);
    EXPECT_FALSE(panel->get_cook_button()->is_disabled()) << "the first button looks at ingredients only";
    EXPECT_TRUE(panel->get_cook_ten_button()->is_visible());
    EXPECT_TRUE(panel->get_cook_all_button()->is_disabled());
    for (int64_t times : {1, 10}) {
        panel->cook_times(times);
        ASSERT_TRUE(dialog_shown());
        EXPECT_EQ(panel->get_info_dialog()->message_label->get_text(),
                  "背包已满，无法放入 烤鱼 ×" + std::to_string(times) + "。\n请先整理背包后再烹饪。");
        EXPECT_EQ(count(box, CookingCatalog::FISH), 12);
        EXPECT_EQ(cooking()->get_xp(), 0);
        panel->get_info_dialog()->hide_dialog();
    }
}

TEST_F(CookingPanelTest, ALockedRecipeCanBeInspectedButNotCooked) {
    box = make_inventory(1);
    make_bag(4, 4);
    open_on(34); // 满汉全席, level 50
    const CookingRecipe* feast = panel->get_selected_recipe();
    ASSERT_NE(feast, nullptr);
    EXPECT_EQ(feast->id, "imperial_feast");
    EXPECT_EQ(panel->get_result_name()->get_text(), "满汉全席（x1） · 需厨艺 Lv.50（当前 Lv.1）");
    EXPECT_TRUE(panel->get_cook_button()->is_disabled());
    EXPECT_FALSE(panel->get_cook_ten_button()->is_visible());
    EXPECT_FALSE(panel->get_cook_all_button()->is_visible());
    EXPECT_EQ(dynamic_cast<Control*>(panel->get_recipe_grid()->get_child(34))->get_modulate(),
              CookingWorkshop::RECIPE_LOCKED_SELECTED_MODULATE);
}

TEST_F(CookingPanelTest, ACookThatRaisesTheLevelUnlocksRecipesInPlace) {
    cooking()->apply_record(Json{{"level", 2}, {"xp", 470}});
    box = make_inventory(1);
    put(box, 0, CookingCatalog::FISH, 3);
    make_bag(4, 4);
    open_on(GRILLED_FISH_INDEX);
    Control* honey = dynamic_cast<Control*>(panel->get_recipe_grid()->get_child(6));
    ASSERT_NE(honey, nullptr);
    EXPECT_EQ(honey->get_modulate(), CookingWorkshop::RECIPE_LOCKED_MODULATE);
    panel->cook_times(1);
    EXPECT_EQ(cooking()->get_level(), 3);
    EXPECT_EQ(cooking()->get_xp(), 1);
    EXPECT_EQ(panel->get_level_label()->get_text(), "厨艺 Lv.3");
    EXPECT_EQ(panel->get_xp_bar_label()->get_text(), "1/640");
    EXPECT_EQ(honey->get_modulate(), CookingWorkshop::RECIPE_UNSELECTED_MODULATE);
    // Reopening selects the first unlocked recipe again.
    panel->close();
    panel->open(bag, box);
    EXPECT_EQ(panel->get_selected_index(), 0);
}

TEST_F(CookingPanelTest, ABackpackThatFillsWhilePlacingKeepsTheDishesDeliveredAndNamesTheRest) {
    // Something else fills every free slot of the backpack once `stop_at` dishes have landed: the dishes
    // delivered stay, the rest's ingredients come back (to the backpack, else the box), no XP, the
    // dialog names the rest.
    struct Case {
        const char* what;
        int64_t stack;     // the dish's stack size for the case
        int64_t dishes;    // the batch
        int64_t box_fish;  // ingredients in the planting box (two slots)
        int64_t bag_slots; // backpack size: fish in slot 0, the rest free
        int64_t bag_fish;
        int64_t stop_at;   // dishes in the backpack when it fills
        int64_t delivered; // dishes kept
        int64_t box_after, bag_fish_after;
    };
    const int64_t stack_as_packaged = item(GRILLED_FISH)->max_stack_size;
    const Case cases[] = {
        // One dish a slot: three of ten land, seven fish come back; the backpack is full, so into the box.
        {"three of ten", 1, 10, 10, 12, 0, 3, 3, 7, 0},
        // Two stacks of a hundred and twenty: the first lands, the 21 fish of the rest join the backpack's.
        {"the first stack of two", stack_as_packaged, 120, 100, 4, 30, 1, stack_as_packaged, 0, 10 + 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item(GRILLED_FISH)->max_stack_size = c.stack;
        box = make_inventory(2);
        put(box, 0, CookingCatalog::FISH, c.box_fish);
        bag = make_inventory(c.bag_slots);
        if (c.bag_fish > 0) put(bag, 0, CookingCatalog::FISH, c.bag_fish);
        open_on(GRILLED_FISH_INDEX);
        const int64_t xp = cooking()->get_xp();
        bool filled = false;
        bag->inventory_updated.connect(
            [&](InventoryData*) {
                if (filled || count(bag, GRILLED_FISH) < c.stop_at) return;
                filled = true;
                for (auto& slot : bag->slot_datas)
                    if (!slot) slot = std::make_shared<SlotData>(item(COAL), 1);
            },
            panel);
        if (c.dishes == 10) {
            // The second button, pressed as a player presses it.
            Button* ten = panel->get_cook_ten_button();
            ASSERT_TRUE(ten->is_visible_in_tree());
            const Rect2 r = ten->get_global_rect();
            InputEventMouseButton down(MouseButton::LEFT, true, r.position + r.size * 0.5f);
            tree->push_input(down);
            InputEventMouseButton up(MouseButton::LEFT, false, r.position + r.size * 0.5f);
            tree->push_input(up);
            tree->step(1);
        } else {
            panel->cook_times(c.dishes);
        }
        item(GRILLED_FISH)->max_stack_size = stack_as_packaged;
        ASSERT_TRUE(filled);
        EXPECT_EQ(count(bag, GRILLED_FISH), c.delivered);
        EXPECT_EQ(count(box, CookingCatalog::FISH), c.box_after);
        EXPECT_EQ(count(bag, CookingCatalog::FISH), c.bag_fish_after);
        EXPECT_EQ(cooking()->get_xp(), xp);
        ASSERT_TRUE(dialog_shown());
        EXPECT_EQ(panel->get_info_dialog()->message_label->get_text(),
                  "背包已满，无法放入 烤鱼 ×" + std::to_string(c.dishes - c.delivered) + "。\n请先整理背包后再烹饪。");
        panel->get_info_dialog()->hide_dialog();
        panel->close();
    }
}

TEST_F(CookingPanelTest, IngredientsThatFindNoRoomAfterAShortfallUndoTheWholeCook) {
    // The box is the backpack here and the whole room fills: nothing the ingredients could go back to, so
    // the cook is undone (fish back, no dish) rather than losing anything.
    bag = make_inventory(5);
    put(bag, 0, CookingCatalog::FISH, 3);
    const int64_t stack_as_packaged = item(GRILLED_FISH)->max_stack_size;
    item(GRILLED_FISH)->max_stack_size = 1;
    panel->open(bag, bag);
    panel->select_recipe(GRILLED_FISH_INDEX);
    bool filled = false;
    bag->inventory_updated.connect(
        [&](InventoryData*) {
            if (filled || count(bag, GRILLED_FISH) < 1) return;
            filled = true;
            for (auto& slot : bag->slot_datas)
                if (!slot) slot = std::make_shared<SlotData>(item(COAL), 1);
        },
        panel);
    panel->cook_times(3);
    item(GRILLED_FISH)->max_stack_size = stack_as_packaged;
    ASSERT_TRUE(filled);
    EXPECT_EQ(count(bag, GRILLED_FISH), 0);
    EXPECT_EQ(count(bag, CookingCatalog::FISH), 3);
    ASSERT_TRUE(dialog_shown());
    EXPECT_EQ(panel->get_info_dialog()->message_label->get_text(),
              "背包已满，无法放入 烤鱼 ×3。\n请先整理背包后再烹饪。");
}
