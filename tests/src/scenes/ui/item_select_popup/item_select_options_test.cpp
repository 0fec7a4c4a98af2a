// The item chooser's rules without its nodes: the listing with merged coins, the configuration keys and
// their defaults, and the selection with its maximum.
#include <gtest/gtest.h>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"
#include "tests/src/scenes/ui/item_tooltip/popup_test_support.hpp"

namespace {
using popup_test::copy_of;
using Toggle = ItemSelectSelection::Toggle;

// The position of a slot in the given vector becomes the slot number in listing keys such as
// "inst:0:3", so null pointers are passed through as empty cells and still take up a number.
std::shared_ptr<InventoryData> inventory_of(std::vector<SlotRef> slots) {
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas = std::move(slots);
    return inv;
}

// The slot starts with quantity 1, then takes the wanted amount through one of two setters. With
// quantity 0 the result is a slot that is not null but that the listing must still leave out.
SlotRef stack(const std::string& path, int64_t quantity) {
    auto slot = std::make_shared<SlotData>(copy_of(path), 1);
    if (quantity < 1)
        slot->set_quantity(quantity); // a damaged stack: an empty cell
    else
        slot->set_pickup_quantity(quantity);
    return slot;
}

constexpr const char* COIN = "res://resources/items/coin";
constexpr const char* POTION = "res://resources/items/consumables/普通治疗药水";
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

// Seven slots go in and four entries come out: one merged coin entry of 40 + 25 = 65, two potions
// and a sword. The null cell and the potion stack of 0 are dropped.
TEST(ItemSelectListing, CoinsMergeAcrossInventoriesWhileOtherStacksKeepTheirSlots) {
    auto bag = inventory_of({stack(COIN, 40), stack(POTION, 3), nullptr, stack(SWORD, 1)});
    auto chest = inventory_of({stack(POTION, 5), stack(COIN, 25), stack(POTION, 0)});
    // The null inventory in the middle is skipped but keeps its index, so the chest counts as
    // inventory 2 and its potion gets the key "inst:2:0".
    const auto entries = ItemSelectListing::list_inventory_entries({bag, nullptr, chest});
    ASSERT_EQ(entries.size(), 4u);
    int coins = 0, potions = 0;
    for (const ItemSelectEntry& e : entries) {
        if (ItemData::is_coin_currency(e.item)) {
            ++coins;
            EXPECT_EQ(e.quantity, 65);
            // A merged entry stands for several slots, so it can't point at one of them: its key
            // is the identity key, its inventory is null and both indices are -1.
            EXPECT_EQ(e.key, e.identity_key);
            EXPECT_FALSE(e.key.empty());
            EXPECT_EQ(e.inventory, nullptr);
            EXPECT_EQ(e.inv_idx, -1);
            EXPECT_EQ(e.slot_idx, -1);
        } else if (e.item->name == "普通治疗药水") {
            ++potions;
            // Equal potions in different places stay separate, as their keys are built from the
            // inventory and slot index. Quantity 3 belongs to the bag's slot 1 and quantity 5 to
            // the chest's slot 0.
            EXPECT_TRUE(e.key == "inst:0:1" || e.key == "inst:2:0") << e.key;
            EXPECT_EQ(e.quantity, e.key == "inst:0:1" ? 3 : 5);
            EXPECT_EQ(e.inventory, e.inv_idx == 0 ? bag : chest);
        } else {
            EXPECT_EQ(e.key, "inst:0:3");
            EXPECT_EQ(e.quantity, 1); // does not stack
        }
    }
    EXPECT_EQ(coins, 1);
    EXPECT_EQ(potions, 2);
    // Sorted by display name.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(ItemSelectListing::sort_name(entries[i - 1]), ItemSelectListing::sort_name(entries[i]));
}

// The three filter shapes run on the same bag. The lambdas are wrapped in std::function so that
// the signature, and with it the form of ItemSelectFilter being built, is spelled out.
TEST(ItemSelectListing, FiltersTakeNothingTheItemOrTheSlotAndItem) {
    auto locked = stack(POTION, 2);
    locked->is_locked = true;
    auto bag = inventory_of({locked, stack(POTION, 1), stack(SWORD, 1)});
    EXPECT_EQ(
        ItemSelectListing::list_inventory_entries({bag}, ItemSelectFilter(std::function<bool()>([] { return false; })))
            .size(),
        0u);
    // Both potion stacks pass, the locked one included, because this filter sees the item and not
    // its slot. The sword doesn't stack and drops out.
    EXPECT_EQ(ItemSelectListing::list_inventory_entries({bag}, ItemSelectFilter(std::function<bool(const ItemData&)>(
                                                                   [](const ItemData& i) { return i.stackable; })))
                  .size(),
              2u);
    // The lock sits on the slot, so only the two-argument form can test it. Slot 0 fails, and the
    // survivors keep the numbers of their own slots instead of moving up.
    const auto unlocked = ItemSelectListing::list_inventory_entries(
        {bag}, ItemSelectFilter(std::function<bool(const SlotData&, const ItemData&)>(
                   [](const SlotData& s, const ItemData&) { return !s.is_locked; })));
    ASSERT_EQ(unlocked.size(), 2u);
    for (const auto& e : unlocked) EXPECT_NE(e.key, "inst:0:0");
}

TEST(ItemSelectSettings, KeysOfTheWrongTypeTakeTheirDefaults) {
    struct Case {
        const char* what;
        VariantMap options;
        int columns;
        int64_t max_select, min_select;
        ItemSelectSettings::Mode mode;
        bool pause;
    };
    // A value counts when its type fits: 5.0 is taken as 5, but 1.5, true and "4" leave the
    // integer defaults in place, and 0 is not accepted as a bool. Values out of range also give
    // the default, not the nearest bound: columns 0 becomes 6, and mode 7 becomes SINGLE.
    const Case cases[] = {
        {"none", {}, 6, -1, 1, ItemSelectSettings::SINGLE, true},
        {"good",
         {{"columns", 4}, {"max_select", 3}, {"min_select", 0}, {"mode", 1}, {"pause_game", false}},
         4,
         3,
         0,
         ItemSelectSettings::MULTIPLE,
         false},
        {"whole reals", {{"columns", 5.0}, {"max_select", 2.0}}, 5, 2, 1, ItemSelectSettings::SINGLE, true},
        {"wrong types",
         {{"columns", "4"}, {"max_select", true}, {"min_select", 1.5}, {"mode", "multiple"}, {"pause_game", 0}},
         6,
         -1,
         1,
         ItemSelectSettings::SINGLE,
         true},
        {"columns below 1", {{"columns", 0}, {"mode", 7}}, 6, -1, 1, ItemSelectSettings::SINGLE, true},
        {"negative columns", {{"columns", -3}}, 6, -1, 1, ItemSelectSettings::SINGLE, true},
    };
    for (const Case& c : cases) {
        const ItemSelectSettings s = ItemSelectSettings::from_options(c.options);
        EXPECT_EQ(s.columns, c.columns) << c.what;
        EXPECT_EQ(s.max_select, c.max_select) << c.what;
        EXPECT_EQ(s.min_select, c.min_select) << c.what;
        EXPECT_EQ(s.mode, c.mode) << c.what;
        EXPECT_EQ(s.pause_game, c.pause) << c.what;
    }
    // A non-string hint stays unset, and the number inside the key array is dropped while its
    // neighbours are kept. The minimum comes out as 0 although min_select keeps its default of 1,
    // because allow_empty_confirm overrides it.
    const ItemSelectSettings texts =
        ItemSelectSettings::from_options({{"title", "选择材料"},
                                          {"hint", 3},
                                          {"initial_selected_keys", VariantArray{"a", 2, "b"}},
                                          {"allow_empty_confirm", true}});
    EXPECT_EQ(texts.title, "选择材料");
    EXPECT_FALSE(texts.hint.has_value());
    EXPECT_EQ(texts.initial_selected_keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts.minimum(), 0);
    // The flag swaps the wording for details from hovering to a long press, and MULTIPLE puts the
    // note about choosing several in front.
    EXPECT_EQ(ItemSelectSettings{}.default_hint(false), "单击选择 · 悬停查看详情");
    ItemSelectSettings multiple;
    multiple.mode = ItemSelectSettings::MULTIPLE;
    EXPECT_EQ(multiple.default_hint(true), "可多选 · 单击选择 · 长按查看详情");
}

// Quantity is the index plus one, so a quantity handed back later shows which entry it came from:
// "k3" carries 4.
std::vector<ItemSelectEntry> entries(int n) {
    std::vector<ItemSelectEntry> out;
    for (int i = 0; i < n; ++i) {
        ItemSelectEntry e;
        e.item = copy_of(POTION);
        e.key = "k" + std::to_string(i);
        e.quantity = i + 1;
        out.push_back(e);
    }
    return out;
}

TEST(ItemSelectSelection, SingleReplacesAndTogglesOff) {
    const auto list = entries(3);
    ItemSelectSettings single;
    ItemSelectSelection sel;
    EXPECT_EQ(sel.toggle(list[0], single), Toggle::SELECTED);
    // Choosing a second entry in SINGLE reports SELECTED, not AT_LIMIT, because it replaces "k0".
    EXPECT_EQ(sel.toggle(list[2], single), Toggle::SELECTED);
    EXPECT_EQ(sel.keys(), (std::vector<std::string>{"k2"}));
    EXPECT_EQ(sel.toggle(list[2], single), Toggle::DESELECTED);
    // Nothing is selected now and the default minimum is 1.
    EXPECT_FALSE(sel.can_confirm(single));
    single.allow_empty_confirm = true;
    EXPECT_TRUE(sel.can_confirm(single));
    ItemSelectEntry no_item;
    no_item.key = "x";
    // A key alone is not enough: without an item the entry can't be selected.
    EXPECT_EQ(sel.toggle(no_item, single), Toggle::IGNORED);
}

TEST(ItemSelectSelection, AtMostThreeOfMany) {
    ItemSelectSettings s;
    s.mode = ItemSelectSettings::MULTIPLE;
    s.max_select = 3;
    struct Case {
        int entries;
        bool stopped;
        int64_t selected;
        bool all;
    };
    // With five entries select_all stops at the limit and returns true. Three entries fit exactly,
    // so it returns false. In the five-entry case all_selected is true with 3 of 5 chosen, since a
    // full selection counts as all.
    for (const Case& c : {Case{5, true, 3, true}, Case{3, false, 3, true}, Case{2, false, 2, true}}) {
        const auto list = entries(c.entries);
        ItemSelectSelection sel;
        EXPECT_EQ(sel.select_all(list, s), c.stopped) << c.entries;
        EXPECT_EQ(sel.size(), c.selected) << c.entries;
        EXPECT_EQ(sel.all_selected(list, s), c.all) << c.entries;
        EXPECT_EQ(sel.keys().front(), "k0"); // grid order
    }
    const auto list = entries(5);
    ItemSelectSelection sel;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sel.toggle(list[size_t(i)], s), Toggle::SELECTED);
    // The refused fourth entry pushes nothing out. Taking "k1" away then frees the place that "k4"
    // gets.
    EXPECT_EQ(sel.toggle(list[3], s), Toggle::AT_LIMIT);
    EXPECT_EQ(sel.size(), 3);
    EXPECT_EQ(sel.toggle(list[1], s), Toggle::DESELECTED);
    EXPECT_EQ(sel.toggle(list[4], s), Toggle::SELECTED);
    EXPECT_EQ(sel.keys(), (std::vector<std::string>{"k0", "k2", "k4"}));
}

TEST(ItemSelectSelection, InitialKeysSkipTheAbsentIgnoreTheLimitAndHandBackOnlyTheSelectionFields) {
    const auto list = entries(5);
    ItemSelectSettings multiple;
    multiple.mode = ItemSelectSettings::MULTIPLE;
    multiple.max_select = 2;
    ItemSelectSelection sel;
    // The absent "gone" and the repeated "k3" are skipped, and three keys remain although
    // max_select is 2. They keep the order given here, not the grid's.
    sel.apply_initial({"k3", "gone", "k1", "k4", "k3"}, list, multiple);
    EXPECT_EQ(sel.keys(), (std::vector<std::string>{"k3", "k1", "k4"}));
    ItemSelectSelection single;
    // SINGLE takes the first key that exists in the list, so "k2" wins over the later "k0".
    single.apply_initial({"gone", "k2", "k0"}, list, ItemSelectSettings{});
    EXPECT_EQ(single.keys(), (std::vector<std::string>{"k2"}));

    // Entries come back in selection order, with the quantity looked up in the list: "k3" first,
    // with 4.
    const std::vector<SelectionEntry> back = sel.to_entries(list);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].key, "k3");
    EXPECT_EQ(back[0].quantity, 4);
    EXPECT_EQ(back[1].key, "k1");
    // After a refresh that lost an entry only the others stay.
    auto shorter = list;
    // Index 1 holds "k1", which is one of the selected keys.
    shorter.erase(shorter.begin() + 1);
    sel.retain(shorter, multiple);
    EXPECT_EQ(sel.keys(), (std::vector<std::string>{"k3", "k4"}));
}

} // namespace
