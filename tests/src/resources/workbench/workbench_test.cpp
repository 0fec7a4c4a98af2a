// The workbench: its upgrade tables, the service's record, gates, prices and planting box size, the craft
// ingredient rule and the craft itself (room first, nothing lost when a craft cannot finish).

#include <gtest/gtest.h>

#include "src/resources/items/item_display.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/resources/workbench/workbench_upgrade_catalog.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"
#include "tests/src/resources/farm/farm_test_support.hpp"

using namespace farm_test;
using Upgrades = WorkbenchUpgradeCatalog;
using Crafts = WorkbenchCraftCatalog;

namespace {
constexpr const char* DIAMOND = "res://resources/items/diamond";
constexpr const char* NANMU = "res://resources/items/rare/金丝楠木";
constexpr const char* ZITAN = "res://resources/items/rare/紫檀木";
constexpr const char* ILMENITE = "res://resources/items/rare/钛铁矿";
constexpr const char* NAMEPLATE = "res://resources/items/consumables/命名牌";
constexpr const char* KATANA = "res://resources/tools/unique/暗黑武士刀";
constexpr const char* GARGOYLE = "res://resources/tools/unique/石像鬼巨剑";

// Tiers run from 0 to 12 and a definition is looked up by the tier a track stands at, so
// definitions 0 to 11 exist and the lookup at 12 is empty.
TEST(WorkbenchUpgradeCatalog, TiersEffectsAndPrices) {
    struct Case {
        const char* what;
        int track;
        int64_t tier;
        const char* effect;
    };
    // The box grows by 8 slots a tier from 32: 32 + 12 * 8 = 128 at the top. A tier below 0 reads
    // as tier 0, which is why -3 still gives 32, and a track number outside the known ones gives
    // an empty text.
    const Case cases[] = {
        {"box 12", Upgrades::BOX, 12, "种植箱 128 格"},
        {"box -3", Upgrades::BOX, -3, "种植箱 32 格"},
        {"crop 12", Upgrades::CROP, 12, "种植速度 +240%"},
        {"crop 0", Upgrades::CROP, 0, "种植速度 +0%"},
        {"ranch 12", Upgrades::RANCH, 12, "产蛋速度 +120%"},
        {"livestock 12", Upgrades::LIVESTOCK, 12, "家畜成长 +120%"},
        {"no track", 7, 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Upgrades::format_track_effect(c.track, c.tier), c.effect) << c.what;
    EXPECT_EQ(Upgrades::get_box_slot_capacity(12), 128);
    EXPECT_DOUBLE_EQ(Upgrades::get_crop_speed_multiplier(-1), 1.0);
    EXPECT_EQ(Upgrades::get_tier_def(Upgrades::LIVESTOCK, 10).required_level, 990);
    // Definition 11 is the last step that can be bought, and on each track it asks for the highest
    // unlock level. At 12 both the definition and the price list come back empty, which is how a
    // maxed track shows.
    for (int track = 0; track < Upgrades::TRACK_COUNT; ++track) {
        EXPECT_EQ(Upgrades::get_tier_def(track, 11).required_level, Upgrades::MAX_UNLOCK_LEVEL) << track;
        EXPECT_TRUE(Upgrades::get_tier_def(track, 12).empty()) << track;
        EXPECT_TRUE(Upgrades::get_upgrade_cost_entries(track, 12).empty()) << track;
    }
    // The numeral in the name is one above the index: definition 2 is the third step, from tier 2
    // to tier 3.
    EXPECT_EQ(Upgrades::get_tier_def(Upgrades::BOX, 2).name, "种植箱扩容 III");
    const FarmCost ranch = Upgrades::get_upgrade_cost_entries(Upgrades::RANCH, 0);
    // This has to be an ASSERT: the loop below indexes three entries, and a shorter list would be
    // read past its end if the test went on.
    ASSERT_EQ(ranch.size(), 3u);
    const std::pair<const char*, int64_t> expected[] = {
        {DIAMOND, 15}, {"res://resources/items/rare/自然金", 4}, {"res://resources/items/rare/钻核", 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ranch[i].item->get_source_path(), expected[i].first) << i;
        EXPECT_EQ(ranch[i].amount, expected[i].second) << i;
        EXPECT_FALSE(ranch[i].from_coins) << i;
    }
}

// Part seconds round up before the split into minutes, so a running timer does not show zero
// early: 0.4 becomes 1 second, 59.2 becomes 60 and so 1 minute 00, and 125.3 becomes 126, which is
// 2 minutes 06. Negative times read as zero.
TEST(FarmWorkshopUiUtil, TimeTextsAndProgress) {
    // No translation service in this test: the built-in forms.
    const std::pair<double, const char*> times[] = {{0.0, "0秒"},      {-1.0, "0秒"},     {0.4, "1秒"},
                                                    {59.2, "1分00秒"}, {60.0, "1分00秒"}, {125.3, "2分06秒"}};
    for (const auto& [sec, text] : times) EXPECT_EQ(FarmWorkshopUiUtil::format_time(sec), text) << sec;
    EXPECT_DOUBLE_EQ(FarmWorkshopUiUtil::progress_from_elapsed(30, 60), 0.5);
    EXPECT_DOUBLE_EQ(FarmWorkshopUiUtil::progress_from_elapsed(90, 60), 1.0);
    // A duration of zero gives no progress instead of a division by zero.
    EXPECT_DOUBLE_EQ(FarmWorkshopUiUtil::progress_from_elapsed(5, 0), 0.0);
    // Elapsed time below zero counts as zero, so the whole 60 seconds remain; elapsed time past
    // the end leaves 0, not -30.
    EXPECT_DOUBLE_EQ(FarmWorkshopUiUtil::remaining_from_elapsed(-5, 60), 60.0);
    EXPECT_DOUBLE_EQ(FarmWorkshopUiUtil::remaining_from_elapsed(90, 60), 0.0);
}

// Fixture with a fake level, the workbench service, a planting box and a small warehouse. Tests
// set the player's level through the level pointer and hand saved records to the service with
// load().
class Workbench : public FarmWorld {
protected:
    // Not owned here: the scene tree takes the node in SetUp, and this pointer is valid only as
    // long as the node stays in the tree.
    FakeLevel* level = nullptr;
    std::shared_ptr<InventoryData> warehouse;
    void SetUp() override {
        FarmWorld::SetUp();
        level = tree->get_root()->add_child(std::make_unique<FakeLevel>());
        tree->get_root()->add_child(std::make_unique<WorkbenchManager>());
        tree->step(1);
        start_box(32);
    }
    // Makes a fresh planting box and a 4-slot warehouse and registers both. Crafts and prices are
    // given only the backpack, so the registration is how they reach these two.
    void start_box(int64_t slots) {
        box = make_inventory(slots);
        manager()->register_planting_box_inventory(box);
        warehouse = make_inventory(4);
        manager()->register_warehouse_inventory(warehouse);
    }
    WorkbenchManager* bench() const { return autoload<WorkbenchManager>(); }
    // Sends the record through the saved profile and has the service read it again, so the tests
    // cover the same reading that a stored game goes through, not just the fields.
    void load(const Json& record) {
        Json patch = Json::object();
        patch["workbench_data"] = record;
        manager()->merge_profile_and_save(patch);
        bench()->reload_from_profile();
    }
};

TEST_F(Workbench, BadRecordsLoadHeldToTheirRanges) {
    struct Case {
        const char* what;
        Json record;
        int64_t box_tier;
        int64_t barrel_count;
    };
    // Whole numbers stored as reals are accepted (3.0 is tier 3), while booleans and texts are not
    // converted and fall back to 0. One bad field does not spoil the rest: with a list for the
    // counts, the box tier of 2 is still read.
    const Case cases[] = {
        {"15 held to 12", Json{{"box_tier", 15}}, 12, 0},
        {"-2 raised to 0", Json{{"box_tier", -2}}, 0, 0},
        {"a boolean", Json{{"box_tier", true}}, 0, 0},
        {"a text", Json{{"box_tier", "7"}}, 0, 0},
        {"a real", Json{{"box_tier", 3.0}, {"craft_counts", {{"fish_barrel", 1.0}}}}, 3, 1},
        {"counts as a list", Json{{"box_tier", 2}, {"craft_counts", Json::array({1, 2})}}, 2, 0},
        {"a negative count", Json{{"craft_counts", {{"fish_barrel", -4}}}}, 0, 0},
        {"not an object", Json::array(), 0, 0},
    };
    // The cases share one service, so each load must also clear what the last one left. The
    // negative count case names no box tier and follows a record with tier 2, yet it expects 0.
    for (const Case& c : cases) {
        load(c.record);
        EXPECT_EQ(bench()->box_tier, c.box_tier) << c.what;
        EXPECT_EQ(bench()->get_recipe_craft_count("fish_barrel"), c.barrel_count) << c.what;
        // The written record keeps its five fields whatever was loaded, even after a value that is
        // not an object.
        EXPECT_EQ(bench()->to_record().size(), 5u) << c.what;
    }
}

TEST_F(Workbench, UpgradeGatesPricesAndTheBoxSize) {
    level->level = 14;
    const std::string name = ItemDisplay::get_item_name(item(DIAMOND).get());
    // The backpack is still empty here, so this also shows that the level is checked before the
    // price.
    EXPECT_EQ(bench()->get_upgrade_block_reason(Upgrades::BOX, backpack), "需要等级 15（当前 14）");
    level->level = 15;
    // 7 diamonds in the box (locked ones count for a price) and 5 in the backpack: 12 of 15.
    put(box, 0, DIAMOND, 4, true);
    put(box, 1, DIAMOND, 3);
    put(backpack, 0, DIAMOND, 5);
    for (int track : {int(Upgrades::BOX), int(Upgrades::CROP), int(Upgrades::RANCH), int(Upgrades::LIVESTOCK)}) {
        // Each track is put at its own first level, or the level message would come before the
        // price message.
        level->level = Upgrades::get_tier_def(track, 0).required_level;
        EXPECT_EQ(bench()->get_upgrade_block_reason(track, backpack), name + "不足（需要 15，当前 12）") << track;
    }
    level->level = 15;
    // Three more diamonds make 4 + 3 + 5 + 3 = 15, the exact price, so both inventories must end
    // with none. The level goes back to 15 because the loop left it at the last track's.
    put(backpack, 1, DIAMOND, 3);
    put(backpack, 2, ZITAN, 4);
    put(backpack, 3, NANMU, 2);
    int changes = 0;
    bench()->workbench_changed.connect([&changes] { ++changes; });
    EXPECT_EQ(bench()->try_upgrade(Upgrades::BOX, backpack), "");
    EXPECT_EQ(bench()->box_tier, 1);
    // The registered inventory itself is resized, from 32 to 40, and not swapped for another: the
    // test still holds the same box.
    EXPECT_EQ(box->get_slot_count(), 40);
    EXPECT_EQ(count(box, DIAMOND) + count(backpack, DIAMOND), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store()->get_profile()["workbench_data"]["box_tier"], 1);
    // Maxed: nothing more to buy, nothing taken.
    load(Json{{"box_tier", 12}});
    // Plenty of diamonds, so the refusal can only come from the tier.
    put(backpack, 0, DIAMOND, 99);
    EXPECT_EQ(bench()->get_upgrade_block_reason(Upgrades::BOX, backpack), "已满级");
    EXPECT_TRUE(bench()->get_next_tier_def(Upgrades::BOX).empty());
    EXPECT_FALSE(bench()->is_next_tier_unlocked(Upgrades::BOX));
    EXPECT_EQ(bench()->try_upgrade(Upgrades::BOX, backpack), "已满级");
    EXPECT_EQ(count(backpack, DIAMOND), 99);
}

TEST_F(Workbench, AResizeNeverCutsAFilledSlot) {
    box = make_inventory(48);
    // The last slot is filled before the box is registered. Tier 0 asks for 32 slots, but cutting
    // to that would drop slot 47, so the box stays at 48.
    put(box, 47, NANMU, 1);
    manager()->register_planting_box_inventory(box);
    load(Json{{"box_tier", 0}});
    EXPECT_EQ(box->get_slot_count(), 48);
    EXPECT_EQ(count(box, NANMU), 1);
}

TEST_F(Workbench, IngredientRuleLocksStarsAndOrder) {
    // The sword box's rule on two packaged weapons: 3 stars or more, never from a locked stack.
    WorkbenchCraftRecipe swords("swords", "无双剑匣", "", {{item(KATANA), 1, 3}, {item(GARGOYLE), 1, 3}},
                                std::string(NAMEPLATE));
    // Stars are set on a duplicate, so the item that the helper returns keeps its own level. The
    // copy is given its template's path, since the recipe names the weapon by its template.
    auto starred = [](const char* path, int64_t star, bool locked) {
        auto copy = item(path)->duplicate_item(true);
        copy->template_item_path = path;
        copy->star_level = star;
        auto slot = std::make_shared<SlotData>(copy, 1);
        slot->is_locked = locked;
        return slot;
    };
    struct Case {
        const char* what;
        int64_t katana_star;
        bool katana_locked;
        bool pays;
    };
    const Case cases[] = {{"3 stars", 3, false, true}, {"locked", 3, true, false}, {"2 stars", 2, false, false}};
    // The sword in the warehouse pays in each case, so the katana alone decides. The two weapons
    // lie in different inventories, which shows that the sources are counted together.
    for (const Case& c : cases) {
        auto bag = make_inventory(4);
        bag->slot_datas[0] = starred(KATANA, c.katana_star, c.katana_locked);
        warehouse->slot_datas[0] = starred(GARGOYLE, 3, false);
        EXPECT_EQ(Crafts::can_pay_recipe_sources({bag, warehouse}, &swords), c.pays) << c.what;
    }
    // Zero crafts would need nothing, which even this empty backpack could meet, yet the answer is
    // no. An empty list of sources cannot pay either.
    EXPECT_FALSE(Crafts::can_pay_recipe_times_sources({backpack}, &swords, 0));
    EXPECT_FALSE(Crafts::can_pay_recipe_times_sources({}, &swords, 1));
    // 7 diamonds in the planting box and 5 in the backpack pay 10: the box first.
    const auto stand = Crafts::get_recipe_by_id("armor_stand");
    ASSERT_TRUE(stand);
    put(box, 0, DIAMOND, 7);
    put(backpack, 0, DIAMOND, 5);
    put(backpack, 1, "res://resources/items/wood", 50);
    put(backpack, 2, "res://resources/items/iron", 20);
    // Only the backpack is passed in; the planting box joins the sources through its registration.
    // Of the 10 diamonds, 7 come from the box and 3 from the backpack, which leaves 5 - 3 = 2.
    EXPECT_TRUE(Crafts::pay_recipe_times_sources(Crafts::material_sources(backpack), stand.get(), 1));
    EXPECT_EQ(count(box, DIAMOND), 0);
    EXPECT_EQ(count(backpack, DIAMOND), 2);
}

TEST_F(Workbench, CraftGatesLimitAndTheNameplate) {
    const auto chest = Crafts::get_recipe_by_id("storage_chest");
    const auto barrel = Crafts::get_recipe_by_id("fish_barrel");
    ASSERT_TRUE(chest && barrel);
    level->level = 19;
    EXPECT_FALSE(Crafts::is_recipe_unlocked(chest.get()));
    // No materials have been put in yet, so the level is reported ahead of any shortage.
    EXPECT_EQ(Crafts::craft(chest.get(), backpack, nullptr).message, "需要等级 20");
    level->level = 50;
    EXPECT_TRUE(Crafts::is_recipe_unlocked(barrel.get()));
    // One recorded craft already meets this recipe's limit of 1. The craft itself gives the same
    // text as the block reason, again before looking at the missing materials.
    load(Json{{"craft_counts", {{"fish_barrel", 1}}}});
    EXPECT_EQ(bench()->get_recipe_craft_block_reason(barrel.get()), "已达制造上限（仅可制造 1 个）");
    EXPECT_EQ(Crafts::craft(barrel.get(), backpack, nullptr).message, "已达制造上限（仅可制造 1 个）");
    // The nameplate from golden nanmu and ilmenite lands in the backpack; unlimited crafts record nothing.
    const auto plate = Crafts::get_recipe_by_id("nameplate");
    ASSERT_TRUE(plate && plate->result_item);
    put(box, 0, NANMU, 10);
    put(backpack, 0, ILMENITE, 5);
    // Connected after the load above, so only the craft could raise the count.
    int changes = 0;
    bench()->workbench_changed.connect([&changes] { ++changes; });
    const WorkbenchCraftOutcome made = Crafts::craft(plate.get(), backpack, nullptr);
    EXPECT_TRUE(made.ok) << made.message;
    EXPECT_EQ(count(backpack, NAMEPLATE), 1);
    EXPECT_EQ(count(box, NANMU) + count(backpack, ILMENITE), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bench()->get_recipe_craft_count("nameplate"), 0);
}

TEST_F(Workbench, AResultThatIsNotPackagedTakesNothingAndClaimsNoFullBag) {
    WorkbenchCraftRecipe missing("missing", "命名牌", "", {{item(NANMU), 2}},
                                 std::string("res://resources/items/placeables/not_packaged_here"));
    EXPECT_EQ(missing.result_item, nullptr);
    EXPECT_EQ(missing.create_result_instance(), nullptr);
    // Exactly the price of one craft, so neither a shortage nor a full backpack can explain the
    // refusal. The message must be the one for a result that cannot be made.
    put(backpack, 0, NANMU, 2);
    const WorkbenchCraftOutcome out = Crafts::craft(&missing, backpack, nullptr);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "暂无法制造");
    EXPECT_EQ(count(backpack, NANMU), 2);
}

TEST_F(Workbench, NoRoomStopsBeforeAnyTakeAndALockedStackIsNoRoom) {
    const auto plate = Crafts::get_recipe_by_id("nameplate");
    ASSERT_TRUE(plate);
    // The materials for one nameplate are all there, so room is the only thing that can stop the
    // craft. The second case uses the same stacks again, which works only because the first one
    // took nothing.
    put(box, 0, NANMU, 10);
    put(box, 1, ILMENITE, 5);
    struct Case {
        const char* what;
        bool locked_stack;
    };
    for (const Case& c : {Case{"full", false}, Case{"a locked part-filled nameplate stack", true}}) {
        for (int64_t i = 0; i < backpack->get_slot_count(); ++i) put(backpack, i, "res://resources/items/coal", 1);
        for (int64_t i = 0; i < warehouse->get_slot_count(); ++i) put(warehouse, i, "res://resources/items/coal", 1);
        // Replaces one coal with a single nameplate. An unlocked stack like it could take one
        // more, but the lock rules it out as a destination.
        if (c.locked_stack) put(backpack, 3, NAMEPLATE, 1, true);
        // Keeps the slot object itself: comparing it afterwards would also catch a craft that took
        // the stack and then put back an equal one, which the count of 10 would miss.
        const auto nanmu_slot = box->slot_datas[0];
        const WorkbenchCraftOutcome out = Crafts::craft(plate.get(), backpack, nullptr);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.message, "背包/仓库已满") << c.what;
        // Nothing taken, from the very slots; nothing placed; the planting box is never a destination.
        EXPECT_EQ(box->slot_datas[0], nanmu_slot) << c.what;
        EXPECT_EQ(count(box, NANMU), 10) << c.what;
        // 30 of the box's 32 slots are empty here, and the craft still reports no room.
        EXPECT_EQ(count(box, NAMEPLATE), 0) << c.what;
        EXPECT_EQ(count(backpack, NAMEPLATE), c.locked_stack ? 1 : 0) << c.what;
    }
}
} // namespace
