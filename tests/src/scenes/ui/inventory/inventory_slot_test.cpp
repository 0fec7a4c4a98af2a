/*
 * Checks what one inventory cell shows and how it answers presses, by giving it slot records and
 * reading back its text, icon, badge, tint and tooltip. SlotTest puts a fresh InventorySlot into
 * the tree before each test, and marks() counts the visible rim and glow copies under an icon.
 * press() hands a mouse event to the cell and tells whether it was consumed, while a slot_clicked
 * handler shows whether it was reported. An equipment cell goes through similar checks, with a
 * placeholder icon shown while it is empty.
 */
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "tests/src/scenes/ui/inventory/inventory_test_support.hpp"

using namespace inv_test;

namespace {
struct SlotTest : TreeFixture {
    InventorySlot* slot = nullptr;
    void SetUp() override {
        TreeFixture::SetUp();
        slot = add(std::make_unique<InventorySlot>());
    }
    // The icon's shown copies of a mark (the rim and the glow are copies of the icon, kept as its children).
    static float marks(const Node* icon, const char* prefix) {
        // Hidden copies are left out, so a cell that keeps its copies and merely hides them counts
        // as 0. The name test comes first, so as_canvas_item() is applied just to children that
        // carry the prefix.
        float n = 0.0f;
        for (Node* c : icon->get_children())
            if (c->get_name().starts_with(prefix) && as_canvas_item(c)->is_visible()) n += 1.0f;
        return n;
    }
    float outline() const { return marks(slot->get_icon(), EquipStarOutlineUtil::OUTLINE_LAYER_PREFIX); }
    float glow() const { return marks(slot->get_icon(), EnhanceGlowUtil::GLOW_COPY_PREFIX); }
};

// A left or right press delivered to a cell, as the interface manager would; answers whether it was consumed.
bool press(InventorySlot* cell, MouseButton button, bool pressed = true) {
    InputEventMouseButton e(button, pressed, {5, 5});
    // Calls the handler directly, so neither hit testing nor mouse filters play a part; the
    // handled flag on the event is what tells a consumed press from an ignored one.
    cell->_gui_input(e);
    return e.is_handled();
}
} // namespace

TEST_F(SlotTest, CountsShowAboveOneAndNeverZeroOrLess) {
    struct Case {
        int64_t quantity;
        const char* shown;
        bool has_item;
    };
    const Case cases[] = {{1, "", true}, {2, "x2", true}, {12, "x12", true}, {0, "", false}, {-3, "", false}};
    for (const Case& c : cases) {
        auto record = stack(material(), 1);
        // The count is put on the finished record, so 0 and -3 reach the cell as they are. Those
        // two must look empty, with no text, no item and no tooltip, whereas a count of 1 hides
        // just the text.
        record->set_quantity(c.quantity);
        slot->set_slot_data(record);
        EXPECT_EQ(slot->get_quantity_text(), c.shown) << c.quantity;
        EXPECT_EQ(slot->get_item_data() != nullptr, c.has_item) << c.quantity;
        EXPECT_EQ(slot->is_tooltip_enabled(), c.has_item) << c.quantity;
    }
}

TEST_F(SlotTest, StarOutlineOnGearOnlyAndGlowFromTheTiersWithLevelsHeldInRange) {
    struct Case {
        std::shared_ptr<ItemData> item;
        bool outline;
        bool glow;
    };
    auto glowing_potion = potion();
    // A potion isn't gear, so it gets no rim, yet its level of 7 still makes it glow.
    glowing_potion->enhance_level = 7;
    auto wild = sword(9, 99); // out of range: held to 3 stars, +15
    auto negative = sword(-2, -5);
    // sword() takes stars, then the enhance level. The pairs (1, 3) and (0, 4) put the start of
    // the glow between levels 3 and 4, and (3, 0) shows that stars alone give a rim without glow.
    const Case cases[] = {
        {sword(3, 0), true, false},       {sword(0, 4), false, true}, {sword(1, 3), true, false},
        {glowing_potion, false, true},    {wild, true, true},         {negative, false, false},
        {material("石头"), false, false},
    };
    for (const Case& c : cases) {
        slot->set_slot_data(stack(c.item));
        EXPECT_EQ(outline() > 0.0f, c.outline) << c.item->name << c.item->star_level;
        EXPECT_EQ(glow() > 0.0f, c.glow) << c.item->name << c.item->enhance_level;
    }
    // After a 3-star +13 sword, a plain stone keeps neither rim nor glow.
    slot->set_slot_data(stack(sword(3, 13)));
    slot->set_slot_data(stack(material("石头")));
    EXPECT_EQ(outline(), 0.0f);
    EXPECT_EQ(glow(), 0.0f);
}

TEST_F(SlotTest, LockBadgeFollowsTheRecordAndClearing) {
    auto record = stack(sword());
    // The lock sits on the slot record, not on the item, so clearing the record must take the
    // badge along.
    record->is_locked = true;
    slot->set_slot_data(record);
    EXPECT_TRUE(slot->is_lock_badge_visible());
    EXPECT_TRUE(slot->is_locked());
    EXPECT_NE(slot->get_tooltip({}).find("已锁定"), std::string::npos);
    slot->set_slot_data(nullptr); // as clear_slot()
    EXPECT_FALSE(slot->is_lock_badge_visible());
    EXPECT_EQ(slot->get_item_data(), nullptr);
    EXPECT_EQ(slot->get_tooltip({}), "");
}

TEST_F(SlotTest, ARefillOfTheSameRecordSeesInPlaceChanges) {
    auto item = sword(0, 0);
    auto record = stack(item);
    slot->set_slot_data(record);
    EXPECT_EQ(outline(), 0.0f);
    item->star_level = 2; // the forge changes the piece in place
    // Same record pointer as before: a cell that skipped the refill because the pointer hadn't
    // changed would still show no rim.
    slot->set_slot_data(record);
    EXPECT_GT(outline(), 0.0f);
    auto pile = stack(material(), 5);
    slot->set_slot_data(pile);
    pile->set_quantity(6);
    slot->set_slot_data(pile);
    EXPECT_EQ(slot->get_quantity_text(), "x6");
}

TEST_F(SlotTest, ARecordGivenBeforeEntryIsShownOnEntryAndClearingBeforeEntryDropsIt) {
    auto early = std::make_unique<InventorySlot>();
    // The cell isn't in the tree yet, so it must hold on to the record and show it on entry.
    early->set_slot_data(stack(material(), 3));
    InventorySlot* shown = add(std::move(early));
    EXPECT_EQ(shown->get_quantity_text(), "x3");
    EXPECT_NE(shown->get_item_data(), nullptr);

    auto dropped = std::make_unique<InventorySlot>();
    dropped->set_slot_data(stack(material(), 3));
    // Clearing has to forget the waiting record as well, or the stack of 3 would turn up on entry.
    dropped->clear_slot();
    InventorySlot* empty = add(std::move(dropped));
    EXPECT_EQ(empty->get_quantity_text(), "");
    EXPECT_EQ(empty->get_item_data(), nullptr);
    EXPECT_EQ(empty->get_icon()->get_texture(), nullptr);
}

TEST_F(SlotTest, HotBarRowLookAndSelectedTint) {
    GameTheme::apply(slot);
    Ref<StyleBox> row, base;
    ASSERT_TRUE(GameTheme::get()->get_stylebox("panel", GameTheme::HOT_BAR_ROW_SLOT, row));
    ASSERT_TRUE(GameTheme::get()->get_stylebox("panel", GameTheme::INVENTORY_SLOT, base));
    EXPECT_EQ(slot->get_theme_stylebox("panel"), base);
    slot->set_hotbar_row_highlight(true);
    // Setting the look twice must count as once: the single call with false below has to restore
    // the base box.
    slot->set_hotbar_row_highlight(true);
    EXPECT_EQ(slot->get_theme_stylebox("panel"), row);
    slot->set_hotbar_row_highlight(false);
    EXPECT_EQ(slot->get_theme_stylebox("panel"), base);
    slot->set_selected(true);
    EXPECT_FLOAT_EQ(slot->get_modulate().b, 0.8f);
    EXPECT_FLOAT_EQ(slot->get_modulate().r, 1.2f);
    slot->set_selected(false);
    EXPECT_FLOAT_EQ(slot->get_modulate().b, 1.0f);
}

TEST_F(SlotTest, InputRulesByMarksOnDesktopAndPhones) {
    struct Case {
        const char* os;
        const char* mark;
        MouseButton button;
        bool reports;
        bool consumed;
    };
    // The last two columns are independent. A deferred left press is neither reported nor
    // consumed, a marked phone cell consumes without reporting, and an unmarked phone cell reports
    // without consuming.
    const Case cases[] = {
        {"", "", MouseButton::LEFT, true, true},
        {"", "", MouseButton::RIGHT, true, true},
        {"", "", MouseButton::MIDDLE, false, false},
        {"", "scroll_defer", MouseButton::LEFT, false, false},
        {"", "scroll_defer", MouseButton::RIGHT, true, true},
        {"Android", "trade", MouseButton::LEFT, false, true},
        {"Android", "trash", MouseButton::LEFT, false, true},
        {"iOS", "hot_bar", MouseButton::LEFT, false, true},
        {"Android", "select", MouseButton::LEFT, false, true},
        {"Android", "", MouseButton::LEFT, true, false}, // the enhance panel's pick cell
    };
    auto host = inventory(4);
    for (const Case& c : cases) {
        OS::set_name_override(c.os);
        auto* cell = add(std::make_unique<InventorySlot>());
        const std::string mark = c.mark;
        if (mark == "trade") cell->marks.trade_host_inventory = host;
        if (mark == "trash") cell->marks.is_trash_slot = true;
        if (mark == "hot_bar") cell->marks.hot_bar_index = 2;
        if (mark == "select") cell->marks.item_select_cell = true;
        if (mark == "scroll_defer") cell->marks.scroll_defer_click = true;
        int reported = 0;
        cell->slot_clicked.connect([&](int64_t, int64_t) { ++reported; });
        EXPECT_EQ(press(cell, c.button), c.consumed) << c.os << " " << c.mark;
        // Where a report is expected, two reports fail just as none does.
        EXPECT_EQ(reported == 1, c.reports) << c.os << " " << c.mark;
        // The release is sent for each row, but its result counts just where the row names no
        // platform; phone rows may consume it.
        EXPECT_FALSE(press(cell, c.button, false) && std::string(c.os).empty()) << "releases pass on desktop";
        cell->queue_free();
    }
}

TEST_F(SlotTest, TheClickReportsThePositionAmongSiblings) {
    auto* row = add(std::make_unique<Control>());
    // An unused first sibling, so the pressed cell stands at index 1 and a constant 0 would be
    // noticed.
    row->make_child<InventorySlot>();
    auto* second = row->make_child<InventorySlot>();
    int64_t index = -1, button = -1;
    second->slot_clicked.connect([&](int64_t i, int64_t b) { index = i, button = b; });
    press(second, MouseButton::RIGHT);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(button, int64_t(MouseButton::RIGHT));
}

TEST_F(SlotTest, EquipSlotShowsThePlaceholderWhileEmptyAndNoCount) {
    auto* cell = add(std::make_unique<EquipSlot>());
    EXPECT_TRUE(cell->get_type_icon()->is_visible());
    auto helmet = std::make_shared<ItemDataEquipHelmet>();
    helmet->name = "铁头盔";
    helmet->star_level = 2;
    helmet->enhance_level = 7;
    auto record = stack(helmet);
    record->is_locked = true;
    cell->set_slot_data(record);
    EXPECT_FALSE(cell->get_type_icon()->is_visible());
    EXPECT_TRUE(cell->get_icon()->is_visible());
    EXPECT_EQ(cell->get_quantity_text(), "");
    EXPECT_TRUE(cell->is_lock_badge_visible());
    // Exact counts, unlike the above-zero checks earlier: 2 stars give 8 visible rim copies and
    // level 7 gives 16 glow copies, so a change in the number of copies of either effect shows up
    // here.
    EXPECT_EQ(SlotTest::marks(cell->get_icon(), EquipStarOutlineUtil::OUTLINE_LAYER_PREFIX), 8.0f);
    EXPECT_EQ(SlotTest::marks(cell->get_icon(), EnhanceGlowUtil::GLOW_COPY_PREFIX), 16.0f);
    cell->clear_slot_data();
    // Emptied: both marks leave the icon, hidden as it is.
    EXPECT_EQ(SlotTest::marks(cell->get_icon(), EquipStarOutlineUtil::OUTLINE_LAYER_PREFIX), 0.0f);
    EXPECT_EQ(SlotTest::marks(cell->get_icon(), EnhanceGlowUtil::GLOW_COPY_PREFIX), 0.0f);
    EXPECT_TRUE(cell->get_type_icon()->is_visible());
    EXPECT_FALSE(cell->get_icon()->is_visible());
    EXPECT_FALSE(cell->is_lock_badge_visible());

    // On phones a bar cell swallows the tap; without the mark (a stand's cell) it reports it.
    OS::set_name_override("Android");
    int reported = 0;
    cell->slot_clicked.connect([&](int64_t, int64_t) { ++reported; });
    auto bar_inventory = inventory(6);
    cell->marks.trade_host_inventory = bar_inventory;
    EXPECT_TRUE(press(cell, MouseButton::LEFT));
    EXPECT_EQ(reported, 0);
    cell->marks.trade_host_inventory.reset();
    press(cell, MouseButton::LEFT);
    // The count started at 0 and the marked press added nothing, so 1 means the second press alone
    // was reported.
    EXPECT_EQ(reported, 1);
}

TEST_F(SlotTest, AnUnreadableSavedEntryShowsAsTakenAndAWrapperWithoutItsBaseStillShows) {
    auto kept = std::make_shared<SlotData>();
    // The record carries the raw JSON entry in place of an item. The cell must look taken, with a
    // picture, while item and tooltip stay empty, so that it isn't mistaken for a free slot.
    kept->set_unreadable_entry(Json{{"item", "res://resources/items/unknown_future_thing"}});
    slot->set_slot_data(kept);
    EXPECT_TRUE(slot->shows_unreadable_entry());
    EXPECT_NE(slot->get_icon()->get_texture(), nullptr);
    EXPECT_EQ(slot->get_item_data(), nullptr);
    EXPECT_EQ(slot->get_tooltip({}), "");
    slot->set_slot_data(stack(material(), 2));
    EXPECT_FALSE(slot->shows_unreadable_entry());

    // An affixed wrapper whose base is missing: its own name, no count, no crash.
    auto wrapper = std::make_shared<ItemDataAffixedTool>();
    wrapper->name = "锋利的长剑";
    wrapper->star_level = 2;
    slot->set_slot_data(stack(wrapper));
    EXPECT_EQ(slot->get_item_data(), wrapper);
    EXPECT_EQ(slot->get_quantity_text(), "");
    EXPECT_NE(slot->get_tooltip({}).find("锋利的长剑"), std::string::npos);
}

TEST_F(SlotTest, TheHoverTooltipIsTheItemTooltipOfTheShownItemAndNoneWhenEmpty) {
    EXPECT_EQ(slot->_make_custom_tooltip(""), nullptr);
    auto blade = sword(2, 5);
    slot->set_slot_data(stack(blade));
    EXPECT_FALSE(slot->get_tooltip({}).empty()); // the engine shows a custom tooltip only with a text
    // The caller owns the returned control; tooltip below points into it and is valid while made
    // lives.
    std::unique_ptr<Control> made = slot->_make_custom_tooltip(slot->get_tooltip({}));
    auto* tooltip = dynamic_cast<ItemTooltip*>(made.get());
    ASSERT_NE(tooltip, nullptr);
    // Compares pointers, so the tooltip must show this very item, not a copy.
    EXPECT_EQ(tooltip->get_item(), blade);
    slot->clear_slot();
    EXPECT_EQ(slot->_make_custom_tooltip(""), nullptr);
}
