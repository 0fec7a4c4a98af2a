/*
 * Exercises the migrations that bring a saved or downloaded profile into its current form, using
 * small JSON profiles built in place. The early tests call single steps: version, clamps, placed
 * objects, slot lists and sizes. Later ones cover the warehouse cap patch, the cloud merge and the
 * whole load and import sequence. Some steps edit the profile they are given, while others return
 * a new value or a patch with just the changed keys, so the checks look at different objects.
 * Hooks installed by a test stay in ProfileMigrations until the fixture resets them.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"

namespace {

Json item(const std::string& path) { return Json{{"item_path", path}, {"quantity", 1}}; }

// Builds a list of null slots, then puts an item at each index in `filled`. The index goes into
// the item path, so a test can tell where a moved item came from: i64 started in slot 64. Keep the
// indexes below `length`, because writing past the end of a JSON array grows it.
Json slots_with_items(size_t length, const std::vector<size_t>& filled) {
    Json slots = Json::array();
    for (size_t i = 0; i < length; ++i) slots.push_back(nullptr);
    for (size_t i : filled) slots[i] = item("res://resources/items/i" + std::to_string(i));
    return slots;
}

// Counts with the migrations' own test for a filled slot, so both sides agree on what an item is.
// SlotEntryItemTest checks that rule separately.
size_t count_items(const Json& slots) {
    size_t n = 0;
    for (const Json& e : slots) n += ProfileMigrations::slot_entry_holds_item(e) ? 1 : 0;
    return n;
}

class ProfileMigrationsTest : public ::testing::Test {
protected:
    // Needed because the hooks outlive the test that sets them. One test's lambdas capture a local
    // vector by reference, and a later test calling them would write to a destroyed object.
    void TearDown() override { ProfileMigrations::reset_hooks(); }
};

TEST_F(ProfileMigrationsTest, VersionAttackClampAndWorkbenchTiers) {
    struct Case {
        Json in;
        Json version;
    };
    // A missing version, 0 and the text "2" all become 1, while 3 is kept. Text is not parsed as a
    // number. JSON numbers compare by value, so the 1.0 case does not tell an integer from a
    // float.
    for (const Case& c : {Case{Json::object(), 1}, Case{{{"version", 0}}, 1}, Case{{{"version", 3}}, 3},
                          Case{{{"version", "2"}}, 1}, Case{{{"version", 1.0}}, 1.0}}) {
        Json p = c.in;
        ProfileMigrations::ensure_version(p);
        EXPECT_EQ(p["version"], c.version) << c.in.dump();
    }

    struct Clamp {
        Json in;
        Json out;
    };
    // Here 12 comes down to 10 and -3 goes up to 0. The fraction 10.7 and the text are expected
    // back unchanged.
    for (const Clamp& c : {Clamp{5.0, 5.0}, Clamp{12, 10}, Clamp{-3, 0}, Clamp{10.7, 10.7}, Clamp{"x", "x"}}) {
        Json p = {{"permanent_attack_flat", c.in}};
        ProfileMigrations::clamp_permanent_attack_flat(p);
        EXPECT_EQ(p["permanent_attack_flat"], c.out) << c.in.dump();
    }
    // An absent key must stay absent. The check uses contains() because operator[] on a non-const
    // object would insert the key itself.
    Json none = Json::object();
    ProfileMigrations::clamp_permanent_attack_flat(none);
    EXPECT_FALSE(none.contains("permanent_attack_flat"));

    // The three tier fields end up as whole numbers of at least 0: -2 and "bad" give 0, and 3.0
    // gives 3. The unrelated field keeps its -5, which shows that the step goes by name.
    Json p = {{"workbench_data", {{"box_tier", -2}, {"crop_tier", 3.0}, {"ranch_tier", "bad"}, {"other", -5}}}};
    ProfileMigrations::normalize_workbench_tiers(p);
    EXPECT_EQ(p["workbench_data"], (Json{{"box_tier", 0}, {"crop_tier", 3}, {"ranch_tier", 0}, {"other", -5}}));
    Json not_dict = {{"workbench_data", "junk"}};
    ProfileMigrations::normalize_workbench_tiers(not_dict);
    EXPECT_EQ(not_dict["workbench_data"], "junk");
}

TEST_F(ProfileMigrationsTest, PlacedObjectRecords) {
    struct Case {
        const char* id;
        size_t slots;
        size_t expected;
    };
    // Short lists are padded to a length that depends on the id: 3 slots become 64 for a fish
    // barrel, but 10 become 16 for a campfire box. A list that is already longer is not cut, as
    // the 70 slots show. Without an id the result is 32.
    for (const Case& c :
         {Case{"storage_chest", 20, 32}, Case{"legendary_storage_chest", 70, 70}, Case{"roulette_wheel", 0, 1},
          Case{"campfire_box", 10, 16}, Case{"fish_barrel", 3, 64}, Case{nullptr, 5, 32}}) {
        Json record = {{"slots", slots_with_items(c.slots, {})}};
        if (c.id) record["placeable_id"] = c.id;
        const Json out = ProfileMigrations::normalize_placed_object_entry(record);
        EXPECT_EQ(out["slots"].size(), c.expected) << (c.id ? c.id : "(no id)");
    }

    // An old stand with separate helmet and armor fields and eight mixed entries. The two fields
    // win over what is in slots 0 and 1, the text in slot 3 becomes null, and y stays in slot 4.
    // The list ends at six, so z and w fall off.
    Json stand = {{"placeable_id", "armor_stand"},
                  {"helmet_slot", item("res://helmet")},
                  {"armor_slot", item("res://armor")},
                  {"equip_slots",
                   {item("res://x"), 5, nullptr, "junk", item("res://y"), nullptr, item("res://z"), item("res://w")}}};
    const Json fixed = ProfileMigrations::normalize_placed_object_entry(stand);
    // ASSERT stops the test here on a wrong length; `fixed` is const, and indexing a const array
    // past its end is undefined.
    ASSERT_EQ(fixed["equip_slots"].size(), 6u);
    EXPECT_EQ(fixed["equip_slots"][0], item("res://helmet"));
    EXPECT_EQ(fixed["equip_slots"][1], item("res://armor"));
    EXPECT_TRUE(fixed["equip_slots"][3].is_null());
    EXPECT_EQ(fixed["equip_slots"][4], item("res://y"));
    EXPECT_FALSE(fixed.contains("helmet_slot"));
    EXPECT_FALSE(fixed.contains("armor_slot"));

    // Entries that are not objects, here 7 and "x", are dropped from the list, and the remaining
    // record is normalized like a single one.
    Json profile = {{"placed_objects", {Json{{"placeable_id", "roulette_wheel"}, {"slots", Json::array()}}, 7, "x"}}};
    ProfileMigrations::normalize_placed_objects(profile);
    ASSERT_EQ(profile["placed_objects"].size(), 1u);
    EXPECT_EQ(profile["placed_objects"][0]["slots"].size(), 1u);
}

TEST_F(ProfileMigrationsTest, SlotValueCoercion) {
    // Keys are ordered as numbers, giving 0, 1, 2, 10 and so b, a, d, c. Ordering them as text
    // would put 10 before 2 and swap the last two slots.
    const Json object_slots = {{"1", "a"}, {"0", "b"}, {"10", "c"}, {"2", "d"}};
    EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(object_slots), (Json{"b", "a", "d", "c"}));
    // A key that is not a number goes after the numeric ones, so its value is kept: 2, 3, then 1.
    EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(Json{{"x", 1}, {"2", 2}, {"10", 3}}), (Json{2, 3, 1}));
    EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(Json(" [null, {}] ")).size(), 2u);
    EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(Json("{\"1\":\"a\",\"0\":\"b\"}")), (Json{"b", "a"}));
    // JSON text that holds JSON text is read again.
    EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(Json("\"[1]\"")), Json{1});
    // Each dump() adds a layer of quoting, so this value needs three parses to reach the array.
    // The braces in Json{nullptr} make a list with one null, not a plain null.
    EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(Json(Json(Json("[null]").dump()).dump())), Json{nullptr});
    for (const Json& empty :
         {Json(""), Json("   "), Json(5), Json(true), Json(nullptr), Json("not json ["), Json("\"\""), Json("\"x\"")}) {
        EXPECT_EQ(ProfileMigrations::coerce_saved_slots_value(empty), Json::array()) << empty.dump();
    }

    // Must exist before the repair runs, so that the messages checked below are captured.
    LogCapture log;
    Json profile = {{"inventory_slots", 5},
                    {"equip_slots", nullptr},
                    {"warehouse_slots", "[1]"},
                    {"planting_box_slots", {{"0", item("res://p")}}}};
    // The hook marks object entries and skips others, since indexing a number by a string key
    // would throw. The mark then proves that the hook's return value was stored.
    ProfileMigrations::set_saved_slots_repairer([](const Json& slots) {
        Json out = slots;
        for (Json& e : out)
            if (e.is_object()) e["repaired"] = true;
        return out;
    });
    ProfileMigrations::repair_profile_inventory_slots(profile);
    EXPECT_EQ(profile["inventory_slots"], Json::array());
    EXPECT_EQ(profile["equip_slots"], Json::array());
    EXPECT_EQ(profile["warehouse_slots"], Json{1});
    EXPECT_TRUE(profile["planting_box_slots"][0]["repaired"].get<bool>());
    // The number 5 is replaced by an empty list and reported, while a null list is emptied without
    // a message.
    EXPECT_TRUE(log.contains("ProfileMigrations: slot key 'inventory_slots' is not an array and could not be coerced"));
    EXPECT_FALSE(log.contains("'equip_slots'"));
}

TEST_F(ProfileMigrationsTest, SizeInferenceAndRepairs) {
    // The stored size follows the longer slot list, 32 to 40. Otherwise the last eight slots would
    // lie outside the backpack.
    Json p = {{"inventory_slots", slots_with_items(40, {})}, {"backpack_size", 32}};
    ProfileMigrations::apply_size_repairs(p);
    EXPECT_EQ(p["backpack_size"], 40);

    // With no stored size there is nothing to repair, so the step must not add the keys.
    Json q = {{"inventory_slots", slots_with_items(20, {})}};
    ProfileMigrations::apply_size_repairs(q);
    EXPECT_FALSE(q.contains("backpack_size"));
    EXPECT_FALSE(q.contains("warehouse_size"));

    // The negative size is replaced by the list length, and the patch holds that one key instead
    // of a whole profile.
    Json w = {{"warehouse_slots", slots_with_items(50, {})}, {"warehouse_size", -1}};
    EXPECT_EQ(ProfileMigrations::repair_persisted_warehouse_size(w), (Json{{"warehouse_size", 50}}));
    EXPECT_EQ(ProfileMigrations::infer_warehouse_size(Json{{"warehouse_size", 90}}), 90); // no cap here
    EXPECT_EQ(ProfileMigrations::infer_backpack_size(Json{{"inventory_slots", "junk"}}), 32);

    // The larger source wins: tier 2 gives 48, more than the ten slots in the list. Below, a list
    // of 70 wins over the default of 32.
    EXPECT_EQ(ProfileMigrations::infer_planting_box_size(
                  Json{{"workbench_data", {{"box_tier", 2}}}, {"planting_box_slots", slots_with_items(10, {})}}),
              48);
    EXPECT_EQ(ProfileMigrations::infer_planting_box_size(Json{{"workbench_data", "junk"}}), 32);
    EXPECT_EQ(ProfileMigrations::infer_planting_box_size(Json{{"planting_box_slots", slots_with_items(70, {})}}), 70);
    // 1e300 does not fit any integer type, so it has to be limited before conversion. Only a lower
    // bound is checked, not the exact size.
    EXPECT_EQ(ProfileMigrations::infer_planting_box_size(Json{{"workbench_data", {{"box_tier", 1e300}}}}) > 32, true);
}

// No real game grows an inventory past the slot cap: a larger stored size is read, and repaired, as the cap.
TEST_F(ProfileMigrationsTest, SizesPastTheSlotCapAreReadAndRepairedAsTheCap) {
    constexpr int64_t CAP = ProfileKeys::MAX_INVENTORY_SLOTS;
    // CAP and CAP + 1 test both sides of the limit, and the extremes of int64_t catch overflow.
    // Negative sizes are read as the default 32, not as 0.
    const std::vector<std::pair<Json, int64_t>> cases = {
        {INT64_MAX, CAP}, {50'000'000, CAP}, {1e300, CAP}, {CAP + 1, CAP}, {CAP, CAP}, {-3, 32}, {INT64_MIN, 32},
    };
    for (const auto& [size, expected] : cases) {
        Json p = {{"backpack_size", size}, {"warehouse_size", size}};
        EXPECT_EQ(ProfileMigrations::infer_backpack_size(p), expected) << size;
        EXPECT_EQ(ProfileMigrations::infer_warehouse_size(p), expected) << size;
        ProfileMigrations::apply_on_load(p);
        if (expected == CAP) {
            EXPECT_EQ(p["backpack_size"], CAP) << size;
            // Loading limits the warehouse to the general slot cap only. The lower warehouse cap
            // of 64 is applied by the separate patch tested below.
            EXPECT_EQ(p["warehouse_size"], CAP) << size;
        } else {
            EXPECT_EQ(p["backpack_size"], size) << size; // read as the default; nothing to repair
        }
    }
    // A slot list longer than the cap does not raise the size past it either.
    EXPECT_EQ(ProfileMigrations::infer_backpack_size(Json{{"inventory_slots", slots_with_items(CAP + 5, {})}}), CAP);
}

TEST_F(ProfileMigrationsTest, WarehouseCapRepairMovesItemsInsteadOfDeletingThem) {
    // 80 slots with items spread beyond the cap of 64; enough free slots below the cap.
    Json p = {{"warehouse_slots", slots_with_items(80, {0, 5, 63, 64, 70, 79})}, {"warehouse_size", 70}};
    Json patch = ProfileMigrations::compute_warehouse_cap_repair_patch(p);
    EXPECT_TRUE(patch["warehouse_cap_64_repaired"].get<bool>());
    EXPECT_EQ(patch["warehouse_size"], 64);
    ASSERT_EQ(patch["warehouse_slots"].size(), 64u);
    EXPECT_EQ(count_items(patch["warehouse_slots"]), 6u);
    // Slot 0 is taken, so slot 1 is the first free one and receives the first item from beyond the
    // cap. Items already below the cap, such as i5, keep their place.
    EXPECT_EQ(patch["warehouse_slots"][1], item("res://resources/items/i64"));
    EXPECT_EQ(patch["warehouse_slots"][5], item("res://resources/items/i5"));

    // A full warehouse below the cap: what does not fit keeps its slots beyond the cap.
    std::vector<size_t> all;
    for (size_t i = 0; i < 70; ++i) all.push_back(i);
    Json full = {{"warehouse_slots", slots_with_items(80, all)}, {"warehouse_size", 80}};
    LogCapture log;
    Json full_patch = ProfileMigrations::compute_warehouse_cap_repair_patch(full);
    // With 70 items and 64 places, six cannot move. The list is cut after the last item and the
    // size set to 70, above the cap, so that no item is lost; only empty slots 70 to 79 go.
    EXPECT_EQ(count_items(full_patch["warehouse_slots"]), 70u);
    EXPECT_EQ(full_patch["warehouse_slots"].size(), 70u);
    EXPECT_EQ(full_patch["warehouse_size"], 70);
    EXPECT_TRUE(log.contains("ProfileMigrations: the warehouse holds more items than its cap"));

    // Festival expansion and an advert bonus raise the cap: only the flag is set.
    Json big = {{"warehouse_slots", slots_with_items(80, {79})},
                {"warehouse_size", 70},
                {"duanwu_warehouse_expand_redeemed", true},
                {"ad_milestone_warehouse_bonus", 8}};
    // The base cap is 64 and the bonus adds 8, so the expansion accounts for the other 16. Slot 79
    // and size 70 are both under 88, hence nothing moves.
    EXPECT_EQ(ProfileMigrations::get_warehouse_max_cap(big), 88);
    EXPECT_EQ(ProfileMigrations::compute_warehouse_cap_repair_patch(big), (Json{{"warehouse_cap_64_repaired", true}}));

    // Size above the cap with a short list: only the size comes down.
    EXPECT_EQ(ProfileMigrations::compute_warehouse_cap_repair_patch(Json{{"warehouse_size", 90}}),
              (Json{{"warehouse_cap_64_repaired", true}, {"warehouse_size", 64}}));

    // The flag makes the repair a one-time step: the same profile that needed moves above now
    // gives an empty patch.
    Json done = p;
    done["warehouse_cap_64_repaired"] = true;
    EXPECT_EQ(ProfileMigrations::compute_warehouse_cap_repair_patch(done), Json::object());
}

TEST_F(ProfileMigrationsTest, SlotEntryItemTest) {
    EXPECT_FALSE(ProfileMigrations::slot_entry_holds_item(nullptr));
    EXPECT_FALSE(ProfileMigrations::slot_entry_holds_item(Json::object()));
    // A quantity alone does not make an item. A kind, a base equip path or a bare string does,
    // which keeps affixed and older entries from being treated as free slots.
    EXPECT_FALSE(ProfileMigrations::slot_entry_holds_item(Json{{"item_path", ""}, {"quantity", 3}}));
    EXPECT_TRUE(ProfileMigrations::slot_entry_holds_item(Json{{"kind", "affixed"}}));
    EXPECT_TRUE(ProfileMigrations::slot_entry_holds_item(Json{{"base_equip_path", "res://e"}}));
    EXPECT_TRUE(ProfileMigrations::slot_entry_holds_item("res://legacy"));
}

TEST_F(ProfileMigrationsTest, CloudProfileNormalisationAndMerge) {
    // A profile inside a wrapper key is lifted out, and the wrapper is gone from the result.
    EXPECT_EQ(ProfileMigrations::normalize_cloud_profile_dict(Json{{"data", {{"inventory_slots", Json::array()}}}}),
              (Json{{"inventory_slots", Json::array()}}));
    const Json legacy = ProfileMigrations::normalize_cloud_profile_dict(Json{{"backpack_slots", Json{1, 2}}});
    // The old list is copied to the current key and the old key stays in place.
    EXPECT_EQ(legacy["inventory_slots"], (Json{1, 2}));
    EXPECT_EQ(legacy["backpack_slots"], (Json{1, 2}));
    // The search goes past an object that does not look like a profile, here the one with only
    // foo, and finds the real one two levels down in save and content. When nothing matches, as
    // with x below, the input comes back as it was.
    const Json nested = ProfileMigrations::normalize_cloud_profile_dict(
        Json{{"profile", {{"foo", 1}}}, {"save", {{"content", {{"version", 1}, {"coins", 9}}}}}});
    EXPECT_EQ(nested, (Json{{"version", 1}, {"coins", 9}}));
    EXPECT_EQ(ProfileMigrations::normalize_cloud_profile_dict(Json{{"x", 1}}), (Json{{"x", 1}}));

    // Merging an empty cloud profile still yields the permanent bonus fields as zeros, so they are
    // present afterwards.
    const Json merged = ProfileMigrations::merge_cloud_profile_with_local(Json::object());
    EXPECT_EQ(merged["permanent_attack_flat"], 0);
    EXPECT_EQ(merged["permanent_attack_bonus"], 0.0);
    EXPECT_EQ(merged["permanent_max_health_flat"], 0);
    const Json clamped = ProfileMigrations::merge_cloud_profile_with_local(
        Json{{"permanent_attack_flat", 15}, {"permanent_attack_bonus", -1.5}, {"permanent_max_health_flat", -2}});
    EXPECT_EQ(clamped["permanent_attack_flat"], 10);
    EXPECT_EQ(clamped["permanent_attack_bonus"], 0.0);
    EXPECT_EQ(clamped["permanent_max_health_flat"], 0);
}

TEST_F(ProfileMigrationsTest, LoadMigrationsAndImportPreparationRunInOrder) {
    std::vector<std::string> calls;
    ProfileMigrations::set_saved_slots_repairer([&](const Json& s) {
        calls.push_back("slots");
        return s;
    });
    ProfileMigrations::set_daily_ad_normalizer([&](Json& p) {
        calls.push_back("daily_ad");
        // Runs after the size repairs.
        EXPECT_EQ(p["backpack_size"], 40);
        p["daily_ad_free_uses"] = 1;
    });
    // This hook returns a new profile, unlike the daily advert hook, which edits in place. Its
    // added field must survive all the later steps.
    ProfileMigrations::set_forge_cloud_import_preparer([&](const Json& p) {
        calls.push_back("forge");
        Json copy = p;
        copy["forge_prepared"] = true;
        return copy;
    });
    const Json cloud = {{"inventory_slots", slots_with_items(40, {1})},
                        {"permanent_attack_flat", 99},
                        {"placed_objects", {Json{{"placeable_id", "storage_chest"}, {"slots", Json::array()}}}}};
    const Json prepared = ProfileMigrations::prepare_cloud_profile_for_import(cloud);
    // The forge hook comes first, so the load migrations work on the profile it returned. The slot
    // hook appears once, for the one slot list in the input.
    EXPECT_EQ(calls, (std::vector<std::string>{"forge", "slots", "daily_ad"}));
    EXPECT_TRUE(prepared["forge_prepared"].get<bool>());
    EXPECT_EQ(prepared["version"], 1);
    EXPECT_EQ(prepared["permanent_attack_flat"], 10);
    EXPECT_EQ(prepared["placed_objects"][0]["slots"].size(), 32u);
    EXPECT_EQ(prepared["daily_ad_free_uses"], 1);
    EXPECT_FALSE(cloud.contains("version")); // the argument is left alone
}

TEST_F(ProfileMigrationsTest, WronglyTypedProfileValuesNeverThrow) {
    // Nearly every field has the wrong JSON type, and an exception from any step would fail the
    // test.
    Json p = {{"version", Json::array()},
              {"permanent_attack_flat", Json::object()},
              {"workbench_data", Json::array()},
              {"placed_objects", "junk"},
              {"inventory_slots", Json{{"a", {1, 2}}}},
              {"backpack_size", "big"},
              {"warehouse_size", Json::object()},
              {"warehouse_slots", 7},
              {"duanwu_warehouse_expand_redeemed", "yes"},
              {"ad_milestone_warehouse_bonus", -50}};
    ProfileMigrations::apply_on_load(p);
    EXPECT_EQ(p["version"], 1);
    // The only key is not a number, but its value is still kept as the single slot entry, giving a
    // list inside a list.
    EXPECT_EQ(p["inventory_slots"], (Json{{1, 2}}));
    EXPECT_EQ(p["warehouse_slots"], Json::array());
    // The text "yes" does not count as a redeemed expansion, and a bonus of -50 does not lower the
    // cap below 64.
    EXPECT_EQ(ProfileMigrations::get_warehouse_max_cap(p), 64);
    EXPECT_EQ(ProfileMigrations::compute_warehouse_cap_repair_patch(p), (Json{{"warehouse_cap_64_repaired", true}}));
}

} // namespace
