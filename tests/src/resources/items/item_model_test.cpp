// The item model: templates and copies, the slot clamp and stacking rules, identity keys and locks.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "item_test_fixture.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_organizer.hpp"
#include "src/resources/items/item_lock_util.hpp"

using namespace item_test;

namespace {

// Adds nothing to the shared fixture and only gives these tests their own suite name. GoogleTest
// builds a new fixture object for each test, so members of the fixture do not carry over between
// them.
class ItemModel : public ItemTest {};

// Loading one path twice hands out the same object, so a change made to a loaded item would show
// up in each slot that holds it. Tests that need different fields therefore work on copy_of.
TEST_F(ItemModel, TemplatesAreSharedAndCopiesKeepTheirTemplatePath) {
    auto a = load(IRON);
    auto b = load(IRON);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->get_source_path(), IRON);
    EXPECT_EQ(a->name, "铁矿石");
    EXPECT_TRUE(a->stackable);
    EXPECT_EQ(a->max_stack_size, 99);
    auto copy = copy_of(IRON);
    // An empty source path together with a filled template path is what sets a run-time copy apart
    // from its template.
    EXPECT_TRUE(copy->get_source_path().empty());
    EXPECT_EQ(copy->get_template_path(), IRON);
    EXPECT_EQ(copy->name, a->name);
    // A deep copy of a slot copies a run-time item but never a template.
    SlotData on_template(a, 3);
    EXPECT_EQ(on_template.duplicate_deep()->get_item_data().get(), a.get());
    SlotData on_copy(copy, 3);
    // The original copy is still alive here, so its address cannot have been reused, and differing
    // pointers do prove a second object.
    EXPECT_NE(on_copy.duplicate_deep()->get_item_data().get(), copy.get());
}

TEST_F(ItemModel, KindsLoadWithTheirFieldsAndOtherDataIsNoItem) {
    auto sword = load_as<ItemDataTool>(SWORD);
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->base_damage, 12);
    EXPECT_EQ(sword->runtime_skin_frame, -1);
    auto might = load_as<ItemDataConsumableBuff>(MIGHT);
    ASSERT_TRUE(might);
    EXPECT_EQ(might->tier, ConsumableTier::PREMIUM);
    EXPECT_DOUBLE_EQ(might->duration_sec, 60.0);
    EXPECT_TRUE(load_as<ItemDataEquipHelmet>(HELMET));
    EXPECT_TRUE(load_as<ItemDataFood>(DALI));
    // A data file that is not an item and a path with nothing behind it end the same way: an empty
    // pointer that the caller has to check.
    EXPECT_FALSE(load(NOT_ITEM));
    EXPECT_FALSE(load("res://resources/items/missing"));
}

TEST_F(ItemModel, QuantityClampAndPickupQuantity) {
    LogCapture log;
    // set_quantity clamps at the top. A gem does not stack, so 5 becomes 1 and an error is logged;
    // iron stacks to 99, so 150 becomes 99.
    SlotData gem(load(GEM), 1);
    gem.set_quantity(5);
    EXPECT_EQ(gem.get_quantity(), 1);
    EXPECT_TRUE(log.contains(LogLevel::ERROR, "宝石 is not stackable, setting quantity to 1"));
    SlotData iron(load(IRON), 1);
    iron.set_quantity(150);
    EXPECT_EQ(iron.get_quantity(), 99);
    // The pickup setter guards the other end: 0 is raised to 1, while 300 passes although an iron
    // stack holds 99. Code that reads a quantity set this way must be ready for more than one full
    // stack.
    iron.set_pickup_quantity(0);
    EXPECT_EQ(iron.get_quantity(), 1);
    iron.set_pickup_quantity(300);
    EXPECT_EQ(iron.get_quantity(), 300);
    iron.set_quantity(-4); // no lower bound: callers treat it as spent
    EXPECT_EQ(iron.get_quantity(), -4);
}

TEST_F(ItemModel, MergeRulesAtTheEdges) {
    // A stack of 99 has no room for even one more, so can_merge_with refuses. The full merge looks
    // at the sum, and 99 + 0 still fits.
    auto full = slot(IRON, 99);
    auto none = slot(IRON, 1);
    none->set_quantity(0);
    EXPECT_FALSE(full->can_merge_with(*slot(IRON, 1)));
    EXPECT_TRUE(full->can_fully_merge_with(*none));

    // Each row starts from two equal slots of 5 fish, and setup changes just the fields the row is
    // about, so a refusal can be traced to that change.
    struct Case {
        const char* what;
        std::function<void(SlotData&, SlotData&)> setup;
        bool merges;
    };
    const std::vector<Case> cases = {
        {"same item", [](SlotData&, SlotData&) {}, true},
        {"lock differs", [](SlotData& a, SlotData&) { a.is_locked = true; }, false},
        {"both locked", [](SlotData& a, SlotData& b) { a.is_locked = b.is_locked = true; }, true},
        {"custom name differs", [](SlotData& a, SlotData&) { a.custom_name = "我的"; }, false},
        {"fish stats on one side",
         [](SlotData& a, SlotData&) {
             // The other slot keeps no sizes at all. A measured fish and an unmeasured one stay
             // apart, since one merged stack could not describe both.
             a.fish_weight_kg = 1.0;
             a.fish_length_cm = 20.0;
         },
         false},
        {"same fish sizes",
         [](SlotData& a, SlotData& b) {
             a.fish_weight_kg = b.fish_weight_kg = 1.0;
             a.fish_length_cm = b.fish_length_cm = 20.0;
         },
         true},
        {"fish sizes differ",
         [](SlotData& a, SlotData& b) {
             // The lengths agree and the weights do not (1.0 against 1.2), so one differing size
             // is enough to refuse.
             a.fish_weight_kg = 1.0;
             b.fish_weight_kg = 1.2;
             a.fish_length_cm = b.fish_length_cm = 20.0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both slots hold the same shared template here. The row with equal fish sizes depends on
        // that, because measured fish merge only when the item object is the same.
        auto a = slot(FISH, 5);
        auto b = slot(FISH, 5);
        c.setup(*a, *b);
        // 5 + 5 fits in one stack, so both checks must give the same answer. They part ways near
        // the stack limit, as in the case of 99 above.
        EXPECT_EQ(a->can_merge_with(*b), c.merges);
        EXPECT_EQ(a->can_fully_merge_with(*b), c.merges);
    }
    // Fish stats also need the very same item object.
    auto a = std::make_shared<SlotData>(copy_of(FISH), 1);
    auto b = std::make_shared<SlotData>(copy_of(FISH), 1);
    a->fish_weight_kg = b->fish_weight_kg = 1.0;
    a->fish_length_cm = b->fish_length_cm = 20.0;
    EXPECT_FALSE(a->can_merge_with(*b));
    // Different items, or an item that does not stack, never merge.
    EXPECT_FALSE(slot(IRON, 1)->can_merge_with(*slot(COAL, 1)));
    EXPECT_FALSE(slot(GEM, 1)->can_merge_with(*slot(GEM, 1)));
}

TEST_F(ItemModel, AbsorbSplitAndHalfStacks) {
    // The target has room for 99 - 90 = 9, so it takes 9 and the source keeps 30 - 9 = 21. The
    // total of 120 is the same before and after.
    auto target = slot(IRON, 90);
    auto source = slot(IRON, 30);
    target->absorb_from_up_to_max(source.get());
    EXPECT_EQ(target->get_quantity(), 99);
    EXPECT_EQ(source->get_quantity(), 21);
    // A null source is accepted and changes nothing. The coal below is refused as a different
    // item, and the refusal shows in its count staying at 5.
    target->absorb_from_up_to_max(nullptr);
    auto other = slot(COAL, 5);
    slot(IRON, 1)->absorb_from_up_to_max(other.get());
    EXPECT_EQ(other->get_quantity(), 5);

    // The half that is taken rounds up and the rest stays behind: 7 gives 4 and leaves 3, 5 gives
    // 3 and leaves 2. A single item cannot be halved, so the result is null and the slot keeps its
    // 1.
    auto seven = slot(IRON, 7);
    auto half = seven->take_half_stack();
    ASSERT_TRUE(half);
    EXPECT_EQ(half->get_quantity(), 4);
    EXPECT_EQ(seven->get_quantity(), 3);
    auto five = slot(IRON, 5);
    EXPECT_EQ(five->take_half_stack()->get_quantity(), 3);
    EXPECT_EQ(five->get_quantity(), 2);
    auto one = slot(IRON, 1);
    EXPECT_FALSE(one->take_half_stack());
    EXPECT_EQ(one->get_quantity(), 1);
    EXPECT_FALSE(slot(GEM, 1)->take_half_stack());

    // Despite its name, create_single_slot_data takes the item out of the stack: 4 becomes 3 plus
    // 1. The new slot inherits the lock, so splitting a locked stack does not release part of it.
    auto stack = slot(IRON, 4);
    stack->is_locked = true;
    auto single = stack->create_single_slot_data();
    EXPECT_EQ(single->get_quantity(), 1);
    EXPECT_TRUE(single->is_locked);
    EXPECT_EQ(stack->get_quantity(), 3);
}

TEST_F(ItemModel, CoinsAreToldByPathOrName) {
    EXPECT_TRUE(ItemData::is_coin_currency(load(COIN)));
    EXPECT_TRUE(ItemData::is_coin_currency(copy_of(COIN)));
    // This item has neither a source path nor a template path, so the name alone makes it a coin.
    // A null item, asked about last, is simply not one.
    auto named = std::make_shared<ItemData>();
    named->name = "金币";
    EXPECT_TRUE(ItemData::is_coin_currency(named));
    EXPECT_FALSE(ItemData::is_coin_currency(load(IRON)));
    EXPECT_FALSE(ItemData::is_coin_currency(static_cast<ItemData*>(nullptr)));
}

TEST_F(ItemModel, IdentityKeysInAllTheirForms) {
    // One item for each key form. The changes go onto copies because the loaded templates are
    // shared with the other rows.
    auto sword = copy_of(SWORD);
    auto quenched = copy_of(SWORD);
    quenched->forged_quench_count = 2;
    quenched->star_level = 1;
    auto affixed = copy_of(SWORD);
    static_cast<ItemDataTool*>(affixed.get())->affix_id = "sharp";
    // The wrappers are given no name or path of their own here, so the path and name in their keys
    // are those of the base piece.
    auto wrapper = std::make_shared<ItemDataAffixedTool>();
    wrapper->base_tool = load_as<ItemDataTool>(SWORD);
    wrapper->affix_id = "keen";
    auto equip_wrapper = std::make_shared<ItemDataAffixedEquip>();
    equip_wrapper->base_equip = load_as<ItemDataEquip>(HELMET);
    // The star part of a key is held to a range: 7 comes out as 3, and -2 comes out as 0. A quench
    // count of -3 also comes out as 0.
    auto star7 = copy_of(GEM);
    star7->star_level = 7;
    auto negative = copy_of(SWORD);
    negative->star_level = -2;
    negative->forged_quench_count = -3;
    auto nameless = std::make_shared<ItemData>();
    auto named = std::make_shared<ItemData>();
    named->name = "石子";
    // A stackable item's key is just its template path. The two stars do not appear in it, so this
    // copy still matches plain iron.
    auto ore_star = copy_of(IRON);
    ore_star->star_level = 2;

    struct Case {
        const char* what;
        std::shared_ptr<ItemData> item;
        std::string key;
    };
    // For a tool the parts after the path are name, affix, quench count and star level, with "-"
    // where there is no affix: two quenches and one star end in "-:2:1". The equipment wrapper
    // without an affix leaves that part empty instead, hence the double colon.
    const std::vector<Case> cases = {
        {"consumable", load(POTION_A), "consumable:治疗药水:0"},
        {"stackable template", load(IRON), std::string("stack:") + IRON},
        {"stackable copy with star", ore_star, std::string("stack:") + IRON},
        {"plain tool", sword, std::string("template:") + SWORD + ":长剑:-:0:0"},
        {"quenched tool", quenched, std::string("template:") + SWORD + ":长剑:-:2:1"},
        {"affixed tool", affixed, std::string("template:") + SWORD + ":长剑:sharp:0:0"},
        {"equipment", load(HELMET), std::string("template:") + HELMET + ":铁盔:-:0:0"},
        {"tool wrapper", wrapper, std::string("affixed_tool:") + SWORD + ":keen:长剑:0"},
        {"equip wrapper", equip_wrapper, std::string("affixed_equip:") + HELMET + "::铁盔:0"},
        {"other template, star 7", star7, std::string("template:") + GEM + ":宝石:3"},
        {"negative star and quench", negative, std::string("template:") + SWORD + ":长剑:-:0:0"},
        {"no path, no name", nameless, "name:item:0"},
        {"no path", named, "name:石子:0"},
        {"no item", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ItemLockUtil::item_identity_key(c.item.get()), c.key);
    }
    // Quench count and stars are part of a tool's key, so two swords from one template can still
    // be different items for locking.
    EXPECT_FALSE(ItemLockUtil::items_match(sword.get(), quenched.get()));
    EXPECT_TRUE(ItemLockUtil::items_match(load(IRON).get(), ore_star.get()));
    EXPECT_TRUE(ItemLockUtil::items_match(nameless.get(), nameless.get()));
    // Two null items both have the empty key, yet they do not match. Equal keys alone are
    // therefore not enough; there must be an item on both sides.
    EXPECT_FALSE(ItemLockUtil::items_match(nullptr, nullptr));
    EXPECT_FALSE(ItemLockUtil::items_match(sword.get(), nullptr));
}

TEST_F(ItemModel, ConsumableIdentityDoesNotDependOnTheLanguage) {
    // Same raw name: the same consumable whatever template it came from.
    EXPECT_TRUE(ItemLockUtil::items_match(load(POTION_A).get(), load(POTION_B).get()));
    // Different raw names that one language translates alike stay apart.
    CollidingTranslation english;
    ItemServices::set_gear(&english);
    // The refusals below mean something only if this language really gives both potions the same
    // display name, so that is made certain first.
    ASSERT_EQ(ItemServices::gear().get_item_name(*load(POTION_A)), ItemServices::gear().get_item_name(*load(VIGOUR)));
    EXPECT_FALSE(ItemLockUtil::items_match(load(POTION_A).get(), load(VIGOUR).get()));
    auto a = slot(POTION_A, 1);
    EXPECT_FALSE(a->can_merge_with(*slot(VIGOUR, 1)));
    std::string key_in_english = ItemLockUtil::item_identity_key(load(POTION_A).get());
    // With the translation taken away the key must come out the same as before. A key that changed
    // with the language would separate locked stacks from their item after a switch.
    ItemServices::set_gear(nullptr);
    EXPECT_EQ(ItemLockUtil::item_identity_key(load(POTION_A).get()), key_in_english);
}

TEST_F(ItemModel, LockRules) {
    // Slot 0 and slot 3 hold iron, slot 1 coins, and slot 2 stays empty. Each refusal below uses
    // one of these places or an index past the four slots.
    auto inv = inventory(4);
    inv->slot_datas[0] = slot(IRON, 5);
    inv->slot_datas[1] = slot(COIN, 50);
    inv->slot_datas[3] = slot(IRON, 7);
    int updates = 0;
    inv->inventory_updated.connect([&](InventoryData*) { ++updates; });

    EXPECT_FALSE(ItemLockUtil::lock_slot_at(inv, 1)); // coins never lock
    EXPECT_FALSE(ItemLockUtil::lock_slot_at(inv, 2)); // empty
    EXPECT_FALSE(ItemLockUtil::lock_slot_at(inv, 9)); // outside
    // Refused locks emit no update signal. The second lock on slot 0 is just as silent, which is
    // why the count ends at 1 and not 2.
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(ItemLockUtil::lock_slot_at(inv, 0));
    EXPECT_FALSE(ItemLockUtil::lock_slot_at(inv, 0)); // already locked
    EXPECT_EQ(updates, 1);
    // Slot 0 is locked now and slot 3 is not, so the same item answers yes to both questions. The
    // two calls are not opposites of each other.
    EXPECT_TRUE(ItemLockUtil::has_locked_stack({inv}, load(IRON).get()));
    EXPECT_TRUE(ItemLockUtil::has_unlocked_stack({inv}, load(IRON).get()));
    EXPECT_FALSE(ItemLockUtil::has_locked_stack({inv}, load(COIN).get()));
    EXPECT_TRUE(ItemLockUtil::unlock_slot_at(inv, 0));
    EXPECT_FALSE(ItemLockUtil::unlock_slot_at(inv, 0));

    auto second = inventory(2);
    second->slot_datas[0] = slot(IRON, 1);
    auto third = inventory(2);
    third->slot_datas[0] = slot(COAL, 1);
    int second_updates = 0, third_updates = 0;
    second->inventory_updated.connect([&](InventoryData*) { ++second_updates; });
    third->inventory_updated.connect([&](InventoryData*) { ++third_updates; });
    updates = 0;
    // Three stacks match: slots 0 and 3 of the first inventory and slot 0 of the second. The
    // signal goes out once per changed inventory, not per slot, and the one holding only coal
    // stays quiet.
    EXPECT_EQ(ItemLockUtil::lock_matching_stacks({inv, second, third}, load(IRON).get()), 3);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(second_updates, 1);
    EXPECT_EQ(third_updates, 0);
    EXPECT_EQ(ItemLockUtil::unlock_matching_stacks({inv, second, third}, load(IRON).get()), 3);
    EXPECT_EQ(ItemLockUtil::lock_matching_stacks({inv}, nullptr), 0);
}

TEST_F(ItemModel, ChooserEntriesResolveToOneSlot) {
    std::vector<std::shared_ptr<InventoryData>> list = {inventory(6), inventory(6), inventory(6)};
    list[2]->slot_datas[5] = slot(IRON, 2);
    SelectionEntry by_key;
    // The key reads as inventory number, then slot number, both counted from zero: "inst:2:5" is
    // slot 5 of list[2].
    by_key.key = "inst:2:5";
    SelectionTarget t = ItemLockUtil::resolve_selection_target(list, by_key);
    EXPECT_EQ(t.inventory, list[2]);
    EXPECT_EQ(t.slot_idx, 5);
    EXPECT_EQ(ItemLockUtil::lock_selection_entry(list, by_key), 1);
    EXPECT_TRUE(list[2]->slot_datas[5]->is_locked);

    SelectionEntry own_index;
    // An inventory index set on the entry wins over the one in the key, while the slot still comes
    // from the key. Slot 3 of list[0] is empty, so a target can resolve without an item in it.
    own_index.inv_idx = 0;
    own_index.key = "inst:2:3";
    t = ItemLockUtil::resolve_selection_target(list, own_index);
    EXPECT_EQ(t.inventory, list[0]);
    EXPECT_EQ(t.slot_idx, 3);

    SelectionEntry nothing;
    // A key of another form, one with letters for numbers and one without a slot part all resolve
    // to an empty target. Locking or unlocking through such an entry then counts 0 stacks.
    nothing.key = "potion";
    EXPECT_TRUE(ItemLockUtil::resolve_selection_target(list, nothing).is_empty());
    SelectionEntry bad;
    bad.key = "inst:x:y";
    EXPECT_TRUE(ItemLockUtil::resolve_selection_target(list, bad).is_empty());
    SelectionEntry padded;
    // Leading zeros are read as plain decimal numbers, so "01" is 1 and "05" is 5.
    padded.key = "inst:01:05";
    t = ItemLockUtil::resolve_selection_target(list, padded);
    EXPECT_EQ(t.inventory, list[1]);
    EXPECT_EQ(t.slot_idx, 5);
    SelectionEntry short_key;
    short_key.key = "inst:2";
    EXPECT_TRUE(ItemLockUtil::resolve_selection_target(list, short_key).is_empty());
    EXPECT_EQ(ItemLockUtil::unlock_selection_entry(list, nothing), 0);
}

TEST_F(ItemModel, LockedDetailLine) {
    // Text of an unlocked item comes back unchanged, outer spaces included. When locked it is
    // trimmed first, and text that trims to nothing yields the lock line alone, without blank
    // lines above it.
    EXPECT_EQ(ItemLockUtil::append_locked_detail("  好东西 ", false), "  好东西 ");
    EXPECT_EQ(ItemLockUtil::append_locked_detail("  好东西 ", true),
              std::string("好东西\n\n") + ItemLockUtil::LOCK_DETAIL_LINE);
    EXPECT_EQ(ItemLockUtil::append_locked_detail("   ", true), ItemLockUtil::LOCK_DETAIL_LINE);
}

} // namespace

namespace {

class ItemStackSizes : public ItemTest {};

TEST_F(ItemStackSizes, AStackSizeOfZeroOrLessCountsAsOneSoSlotsAndSortingStillWork) {
    for (int64_t size : {0, -5}) {
        // Each size gets its own path, odd_stack_0 and odd_stack_5. Loaded templates are shared by
        // path, so reusing one could hand back the item from the first pass.
        const std::string path = "res://resources/items/odd_stack_" + std::to_string(-size);
        write(path, item("ItemData", "怪石", {{"stackable", true}, {"max_stack_size", size}}));
        auto odd = load(path.c_str());
        ASSERT_TRUE(odd);
        // The size is already corrected on the loaded item, so code that divides a count into
        // stacks sees 1 and not the 0 or -5 from the file.
        EXPECT_EQ(odd->max_stack_size, 1);
        SlotData slot(odd, 3);
        EXPECT_EQ(slot.get_quantity(), 1); // not clamped to nothing
        InventoryData inv;
        // At a stack size of 1 the two items cannot be joined, and the gap between them gives
        // sorting something to move.
        inv.slot_datas = {std::make_shared<SlotData>(odd, 1), nullptr, std::make_shared<SlotData>(odd, 1)};
        EXPECT_TRUE(InventoryOrganizer::organize(&inv)); // the packing loop ends
    }
}

} // namespace
