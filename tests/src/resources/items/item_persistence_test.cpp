// The slot save format: every entry form written and read back, path repair, refused paths, kept
// unreadable entries and bad values.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "item_test_fixture.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"

using namespace item_test;

namespace {

class Persistence : public ItemTest {
protected:
    SlotRef round_trip(const SlotRef& s) {
        return ItemPersistence::deserialize_slot(ItemPersistence::serialize_slot(s));
    }
    std::shared_ptr<ItemDataTool> sword_copy() {
        // The static cast relies on the sword template being a tool. Tests may change the result
        // freely, since it is a copy and not the shared template.
        auto sword = std::static_pointer_cast<ItemDataTool>(copy_of(SWORD));
        return sword;
    }
};

TEST_F(Persistence, LightEntries) {
    // A missing slot and a slot without an item both write as null, so a saved list can keep its
    // positions.
    EXPECT_TRUE(ItemPersistence::serialize_slot(SlotRef()).is_null());
    EXPECT_TRUE(ItemPersistence::serialize_slot(std::make_shared<SlotData>()).is_null());
    auto seven = slot(IRON, 7);
    Json entry = ItemPersistence::serialize_slot(seven);
    // The whole entry is compared, not single keys, so a default value that slipped into the light
    // form would fail here.
    EXPECT_EQ(entry, (Json{{"item_path", IRON}, {"quantity", 7}}));
    SlotRef back = ItemPersistence::deserialize_slot(entry);
    ASSERT_TRUE(back && back->has_item());
    EXPECT_EQ(back->get_quantity(), 7);
    EXPECT_TRUE(back->get_item_data()->get_source_path().empty()); // always a copy
    EXPECT_EQ(back->get_item_data()->template_item_path, IRON);
    auto none = slot(IRON, 1);
    // set_quantity lets 0 through, so it is the writer that raises it to 1. A slot that still
    // holds an item is not saved with a count of nothing.
    none->set_quantity(0);
    EXPECT_EQ(ItemPersistence::serialize_slot(none)["quantity"], 1);
}

TEST_F(Persistence, SlotFieldsAreWrittenOnlyWhenSet) {
    // A copy is used, yet the slot's own values (lock, sizes, custom name) must come back from the
    // slot entry and not from the item.
    auto fish = std::make_shared<SlotData>(copy_of(FISH), 1);
    fish->is_locked = true;
    fish->fish_weight_kg = 1.25;
    fish->fish_length_cm = 31.5;
    fish->custom_name = "大鱼";
    Json entry = ItemPersistence::serialize_slot(fish);
    EXPECT_EQ(entry["is_locked"], true);
    EXPECT_DOUBLE_EQ(entry["fish_weight_kg"].get<double>(), 1.25);
    EXPECT_EQ(entry["custom_name"], "大鱼");
    SlotRef back = ItemPersistence::deserialize_slot(entry);
    EXPECT_TRUE(back->is_locked);
    EXPECT_TRUE(back->has_fish_stats());
    EXPECT_EQ(back->custom_name, "大鱼");
    auto half_fish = slot(FISH, 1);
    // A length without a weight does not make the writer invent one, and an unlocked slot leaves
    // the lock key out. Readers must treat a missing key as the default.
    half_fish->fish_length_cm = 10.0;
    half_fish->custom_name = "";
    Json plain = ItemPersistence::serialize_slot(half_fish);
    EXPECT_FALSE(plain.contains("fish_weight_kg"));
    EXPECT_FALSE(plain.contains("is_locked"));
    // A custom name of spaces reads back as no name. Otherwise it would count as a different name
    // and keep the stack from merging.
    Json blank_name = {{"item_path", FISH}, {"quantity", 1}, {"custom_name", "   "}};
    EXPECT_TRUE(ItemPersistence::deserialize_slot(blank_name)->custom_name.empty());
}

TEST_F(Persistence, GearEntries) {
    // A plain copy writes light and comes back with its template's own fields.
    auto plain = sword_copy();
    // An enhance level alone does not need the full form. It is added to the light entry, and the
    // star level of 0 is left out.
    plain->enhance_level = 4;
    Json light = ItemPersistence::serialize_slot(std::make_shared<SlotData>(plain, 1));
    EXPECT_EQ(light, (Json{{"item_path", SWORD}, {"quantity", 1}, {"enhance_level", 4}}));
    auto back = std::dynamic_pointer_cast<ItemDataTool>(ItemPersistence::deserialize_slot(light)->get_item_data());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->enhance_level, 4);
    // These two fields are not in the light entry, so they come from the template when the item is
    // rebuilt.
    EXPECT_EQ(back->runtime_skin_frame, -1);
    EXPECT_EQ(back->current_level, 1);
    // A starred plain piece stays light with its star.
    auto starred = sword_copy();
    starred->star_level = 2;
    Json star_entry = ItemPersistence::serialize_slot(std::make_shared<SlotData>(starred, 1));
    EXPECT_EQ(star_entry, (Json{{"item_path", SWORD}, {"quantity", 1}, {"star_level", 2}}));
    // With an affix it becomes a forged tool with every field.
    auto forged = sword_copy();
    // The affix is what tips the piece into the full form. There the zero levels and empty paths
    // are written out too, unlike in the light form.
    forged->affix_id = "sharp";
    forged->affix_power_mult = 1.4;
    forged->runtime_skin_frame = 3;
    forged->current_level = 5;
    Json full = ItemPersistence::serialize_slot(std::make_shared<SlotData>(forged, 1));
    EXPECT_EQ(full["kind"], ItemPersistence::KIND_FORGED_TOOL);
    EXPECT_EQ(full["base_path"], SWORD);
    EXPECT_EQ(full["star_level"], 0);
    EXPECT_EQ(full["enhance_level"], 0);
    EXPECT_EQ(full["attack_sfx_path"], "");
    EXPECT_EQ(full["projectile_scene_path"], "");
    EXPECT_EQ(full["current_level"], 5);
    auto forged_back = std::dynamic_pointer_cast<ItemDataTool>(ItemPersistence::deserialize_item(full));
    ASSERT_TRUE(forged_back);
    EXPECT_EQ(forged_back->affix_id, "sharp");
    EXPECT_EQ(forged_back->runtime_skin_frame, 3);
    EXPECT_EQ(forged_back->current_level, 5);
    // Old items without quench data keep the stored power as bonuses of 0.2.
    EXPECT_NEAR(forged_back->affix_power_mult, 1.4, 1e-9);
    // The entry had a multiplier of 1.4 and no quench count. The extra 0.4 is split into bonuses
    // of 0.2, which gives two quenches, and adding them back gives 1 + 0.2 + 0.2 = 1.4.
    EXPECT_EQ(forged_back->forged_quench_count, 2);
    // An affixed wrapper keeps its base template shared.
    auto wrapper = std::make_shared<ItemDataAffixedEquip>();
    wrapper->base_equip = load_as<ItemDataEquip>(HELMET);
    wrapper->affix_id = "sturdy";
    wrapper->star_level = 1;
    Json wrapped = ItemPersistence::serialize_slot(std::make_shared<SlotData>(wrapper, 1));
    EXPECT_EQ(wrapped["kind"], ItemPersistence::KIND_AFFIXED_EQUIP);
    EXPECT_EQ(wrapped["base_path"], HELMET);
    auto wrapper_back = std::dynamic_pointer_cast<ItemDataAffixedEquip>(ItemPersistence::deserialize_item(wrapped));
    ASSERT_TRUE(wrapper_back);
    // Pointer equality: the wrapper comes back around the shared template itself, not around a
    // copy of it. Changing the base through a wrapper would reach other holders of that template.
    EXPECT_EQ(wrapper_back->base_equip, load(HELMET));
    EXPECT_EQ(wrapper_back->affix_id, "sturdy");
    EXPECT_EQ(wrapper_back->star_level, 1);
    // Its presentation copies are refreshed from the base and the affix.
    EXPECT_EQ(wrapper_back->name, "坚固的铁盔");
    EXPECT_EQ(wrapper_back->description, "铁盔。\n词条「坚固」：护甲 +25%");
}

TEST_F(Persistence, QuenchBonusText) {
    EXPECT_EQ(ItemPersistence::encode_quench_bonuses({0.25, 0.21}), "0.25,0.21");
    EXPECT_EQ(ItemPersistence::encode_quench_bonuses({}), "");
    // Empty parts between commas are skipped, so they neither end the list nor count as a bonus of
    // 0.
    EXPECT_EQ(ItemPersistence::decode_quench_bonuses("0.25,,0.21"), (std::vector<double>{0.25, 0.21}));
    EXPECT_TRUE(ItemPersistence::decode_quench_bonuses("").empty());
    // Text that is no number, nan and 1e999, which is too large for a double, are dropped one by
    // one. The valid 0.3 before them is kept.
    EXPECT_EQ(ItemPersistence::decode_quench_bonuses("0.3,x,nan,1e999"), (std::vector<double>{0.3}));
    // Neither sum nor third has a short exact decimal form. What must hold is that the text no
    // longer changes once written, so repeated saves do not drift.
    std::vector<double> odd = {0.1 + 0.2, 1.0 / 3.0};
    std::string text = ItemPersistence::encode_quench_bonuses(odd);
    EXPECT_EQ(ItemPersistence::encode_quench_bonuses(ItemPersistence::decode_quench_bonuses(text)), text);
    // The stored 9.0 is at odds with two quenches, and the quench data wins: with no bonus list
    // each quench counts as 0.2, and the multiplier is worked out again as 1.4.
    Json entry = {{"kind", "forged_tool"},   {"base_path", SWORD},       {"affix_id", "sharp"},
                  {"affix_power_mult", 9.0}, {"forged_quench_count", 2}, {"forged_quench_bonuses", ""}};
    auto item = std::dynamic_pointer_cast<ItemDataTool>(ItemPersistence::deserialize_item(entry));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->forged_quench_bonuses, (std::vector<double>{0.2, 0.2}));
    EXPECT_NEAR(item->affix_power_mult, 1.4, 1e-9);
}

TEST_F(Persistence, ConsumableEntries) {
    // With a path: only path and quantity.
    EXPECT_EQ(ItemPersistence::serialize_slot(slot(POTION_A, 3)), (Json{{"item_path", POTION_A}, {"quantity", 3}}));
    // Without one: the full form, rebuilt from its fields.
    auto built = std::make_shared<ItemDataConsumableBuff>();
    // Built in code, this item has no source or template path, so nothing but its own fields can
    // bring it back.
    built->name = "神秘药剂";
    built->buff_id = "mystic";
    built->tier = ConsumableTier::MYSTERIOUS;
    built->stackable = true;
    built->crit_chance = 0.15;
    Json entry = ItemPersistence::serialize_slot(std::make_shared<SlotData>(built, 4));
    EXPECT_EQ(entry["kind"], ItemPersistence::KIND_CONSUMABLE_BUFF);
    // The tier is saved as its number, so reordering the enum would change the meaning of existing
    // saves.
    EXPECT_EQ(entry["tier"], 5);
    auto back = std::dynamic_pointer_cast<ItemDataConsumableBuff>(ItemPersistence::deserialize_item(entry));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "神秘药剂");
    EXPECT_EQ(back->tier, ConsumableTier::MYSTERIOUS);
    EXPECT_DOUBLE_EQ(back->crit_chance, 0.15);
    // Both paths stay empty after reading, so the next save picks the full form again and does not
    // point to a template that was never there.
    EXPECT_TRUE(back->get_source_path().empty());
    EXPECT_TRUE(back->template_item_path.empty());
    // Defaults of a sparse entry.
    auto sparse = std::dynamic_pointer_cast<ItemDataConsumableBuff>(
        ItemPersistence::deserialize_item(Json{{"kind", "consumable_buff"}}));
    // An entry with nothing but its kind is still a usable item. Each of the three kinds fills in
    // its own default name.
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->name, "增益物品");
    EXPECT_DOUBLE_EQ(sparse->duration_sec, 60.0);
    EXPECT_EQ(ItemPersistence::deserialize_item(Json{{"kind", "food"}})->name, "食物");
    EXPECT_EQ(ItemPersistence::deserialize_item(Json{{"kind", "consumable"}})->name, "消耗品");
    // A pathless pill maps to the packaged food template.
    auto pill =
        ItemPersistence::deserialize_slot(Json{{"kind", "consumable_buff"}, {"name", "大力丸"}, {"quantity", 2}});
    // The name alone leads to the template here, and the comparison is by pointer. The quantity of
    // 2 belongs to the slot, so the shared item need not change.
    EXPECT_EQ(pill->get_item_data(), load(DALI));
    EXPECT_EQ(pill->get_quantity(), 2);
    // A consumable entry naming its template holds the template itself.
    EXPECT_EQ(ItemPersistence::deserialize_item(Json{{"kind", "consumable"}, {"item_path", POTION_A}}), load(POTION_A));
    // A food rebuilt from fields keeps its food fields.
    auto food = std::make_shared<ItemDataFood>();
    food->name = "烤鱼";
    food->heal_percent = 0.2;
    food->permanent_max_health_flat = 3;
    // The cast to the food class matters as much as the values: read back as a plain consumable,
    // the healing and health fields would be lost.
    auto food_back = std::dynamic_pointer_cast<ItemDataFood>(
        ItemPersistence::deserialize_item(ItemPersistence::serialize_item(food)));
    ASSERT_TRUE(food_back);
    EXPECT_DOUBLE_EQ(food_back->heal_percent, 0.2);
    EXPECT_EQ(food_back->permanent_max_health_flat, 3);
}

TEST_F(Persistence, ItemsThatCannotBeWritten) {
    LogCapture log;
    auto pathless = std::make_shared<ItemData>();
    pathless->name = "无名";
    // A plain item is saved by path, so without one there is nothing to write. Two messages
    // appear, first the reason and then the slot that fails because of it.
    EXPECT_TRUE(ItemPersistence::serialize_slot(std::make_shared<SlotData>(pathless, 1)).is_null());
    EXPECT_TRUE(log.contains("ItemPersistence: plain item '无名' missing item_path"));
    EXPECT_TRUE(log.contains("ItemPersistence: failed to serialize '无名'"));
    // A class name the writer does not know. The message quotes get_class, so an overridden name
    // is what decides here, although the object is otherwise an ordinary item.
    struct Odd : ItemData {
        std::string get_class() const override { return "ItemDataOdd"; }
    };
    auto odd = std::make_shared<Odd>();
    odd->name = "怪东西";
    EXPECT_TRUE(ItemPersistence::serialize_slot(std::make_shared<SlotData>(odd, 1)).is_null());
    EXPECT_TRUE(log.contains("ItemPersistence: unsupported item type ItemDataOdd (怪东西)"));
    // At item level failure is an empty object; serialize_slot turns that into null. Callers of
    // the two must check for different values.
    EXPECT_EQ(ItemPersistence::serialize_item(odd), Json::object());
    EXPECT_EQ(ItemPersistence::serialize_item(nullptr), Json::object());
}

TEST_F(Persistence, BadEntriesReadAsEmptyOrClampedSlots) {
    // None of these values holds anything worth keeping, so the result is a null slot and not a
    // slot that carries the raw entry along.
    for (const Json& value : {Json(nullptr), Json(5), Json("text"), Json::array(), Json::object(), Json(true)}) {
        SCOPED_TRACE(value.dump());
        EXPECT_FALSE(ItemPersistence::deserialize_slot(value));
    }
    struct Case {
        Json quantity;
        int64_t expected;
    };
    // Too large a count falls to the stack limit, even 1e300, which no integer type could hold.
    // Zero and negatives rise to 1, a string or a bool counts as absent and gives 1, and 7.9 loses
    // its fraction.
    for (const Case& c : std::vector<Case>{{150, 99}, {-4, 1}, {0, 1}, {1e300, 99}, {"12", 1}, {true, 1}, {7.9, 7}}) {
        SCOPED_TRACE(c.quantity.dump());
        SlotRef s = ItemPersistence::deserialize_slot(Json{{"item_path", IRON}, {"quantity", c.quantity}});
        ASSERT_TRUE(s && s->has_item());
        EXPECT_EQ(s->get_quantity(), c.expected);
    }
    // Only the lower bound is checked, because the bad sizes need not all end at the same limit.
    // What matters is that 3 is not clamped down to nothing.
    for (const Json& size : {Json(0), Json(-5), Json("x")}) {
        SCOPED_TRACE(size.dump());
        SlotRef rebuilt = ItemPersistence::deserialize_slot(Json{
            {"kind", "consumable"}, {"name", "药"}, {"stackable", true}, {"max_stack_size", size}, {"quantity", 3}});
        EXPECT_GE(rebuilt->get_quantity(), 1);
    }
    // The template's rules apply to saved counts as well: a gem does not stack, so 40 becomes 1.
    SlotRef gem = ItemPersistence::deserialize_slot(Json{{"item_path", GEM}, {"quantity", 40}});
    EXPECT_EQ(gem->get_quantity(), 1);
    // Wrong types of the other fields fall back to their defaults.
    SlotRef odd = ItemPersistence::deserialize_slot(
        Json{{"item_path", IRON}, {"is_locked", "yes"}, {"star_level", "3"}, {"custom_name", 7}});
    // A wrong type costs the one field, not the item. The string "3" is not parsed as a number
    // either, so the star level is 0.
    ASSERT_TRUE(odd->has_item());
    EXPECT_FALSE(odd->is_locked);
    EXPECT_EQ(odd->get_item_data()->star_level, 0);
    EXPECT_TRUE(odd->custom_name.empty());
}

TEST_F(Persistence, AStarLevelOnASpecialItemIsNotReadSoTheNextWriteKeepsTheStack) {
    // Stars belong to gear. The special kinds have no full form, so a star level read onto one of them made
    // the next write drop the whole stack.
    const char* const kinds[] = {"ItemDataNameplate", "ItemDataScarecrowRemote", "ItemDataEyeToy",
                                 "ItemDataCompass",   "ItemDataReforgeStone",    "ItemDataPhone",
                                 "ItemData",          "ItemDataConsumable"};
    LogCapture log;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // One path per class, so each pass loads its own template and not one shared from an
        // earlier pass.
        const std::string path = std::string("res://resources/items/special_") + kind;
        write(path, item(kind, "特殊物品", {{"stackable", true}}));
        const Json saved{{"item_path", path}, {"quantity", 3}, {"star_level", 4}, {"is_locked", true}};
        SlotRef read = ItemPersistence::deserialize_slot(saved);
        ASSERT_TRUE(read && read->has_item());
        // Makes sure the data was loaded as the class under test; the star checks would say
        // nothing about that class otherwise.
        EXPECT_EQ(read->get_item_data()->get_class(), kind);
        EXPECT_EQ(read->get_item_data()->star_level, 0);
        // The star level of 4 is gone from the rewritten entry, while the count of 3 and the lock
        // are still there.
        EXPECT_EQ(ItemPersistence::serialize_slot(read),
                  (Json{{"item_path", path}, {"quantity", 3}, {"is_locked", true}}));
        // A star level set on one in memory (an older build's import) never makes it unwritable either.
        read->get_item_data()->star_level = 2;
        EXPECT_EQ(ItemPersistence::serialize_slot(read),
                  (Json{{"item_path", path}, {"quantity", 3}, {"is_locked", true}}));
    }
    // Checked once after the loop, so it covers both writes of all eight kinds.
    EXPECT_FALSE(log.contains("slot will be empty after reload"));
    // Gear keeps its stars in the light form.
    SlotRef sword = ItemPersistence::deserialize_slot(Json{{"item_path", SWORD}, {"quantity", 1}, {"star_level", 4}});
    ASSERT_TRUE(sword && sword->has_item());
    EXPECT_EQ(sword->get_item_data()->star_level, 4);
    EXPECT_EQ(ItemPersistence::serialize_slot(sword)["star_level"], 4);
}

TEST_F(Persistence, UnreadableEntriesAreKeptAsTheyWere) {
    LogCapture log;
    const std::vector<Json> unreadable = {
        Json{{"item_path", "res://resources/items/removed_in_this_version"}, {"quantity", 3}},
        Json{{"kind", "enchanted_relic"}, {"base_path", SWORD}, {"power", 9}},
        Json{{"type", "ItemDataPetEgg"}, {"template_item_path", EGG}},
        Json{{"kind", "forged_tool"}, {"base_path", HELMET}}, // a base of the wrong kind
        Json{{"item_path", NOT_ITEM}, {"quantity", 1}},
    };
    // One slot more than there are entries. It is the single free place, and the pickup further
    // down has to land there.
    auto inv = inventory(static_cast<int64_t>(unreadable.size()) + 1);
    for (size_t i = 0; i < unreadable.size(); ++i) {
        SCOPED_TRACE(unreadable[i].dump());
        SlotRef s = ItemPersistence::deserialize_slot(unreadable[i]);
        // Unlike the null result for junk values, an unreadable entry gives a real slot. It has no
        // item but carries the original JSON, and writing it returns that JSON unchanged.
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->has_item());
        EXPECT_EQ(ItemPersistence::serialize_slot(s), unreadable[i]);
        inv->slot_datas[i] = s;
    }
    EXPECT_TRUE(log.contains("ItemPersistence: unknown item kind 'enchanted_relic' – slot will be empty."));
    // The kept entries survive the inventory operations that empty or reuse slots.
    EXPECT_EQ(inv->sanitize_slots(), 0);
    // A kept slot looks empty by has_item, so each operation has to treat it as taken. Grabbing
    // gives nothing, dropping hands the held stack back, and the pickup passes over five such
    // slots to reach the last one.
    EXPECT_FALSE(inv->grab_slot_data(0));
    auto hand = slot(IRON, 5);
    EXPECT_EQ(inv->drop_slot_data(hand, 0), hand);
    EXPECT_EQ(inv->pick_up_item(load(IRON), 10), 10);
    Json saved = ItemPersistence::serialize_slots(inv->slot_datas);
    for (size_t i = 0; i < unreadable.size(); ++i) EXPECT_EQ(saved[i], unreadable[i]);
    EXPECT_EQ(saved.back(), (Json{{"item_path", IRON}, {"quantity", 10}}));
    // Sorting moves them behind the items but keeps every one of them.
    EXPECT_TRUE(inv->organize_slots());
    saved = ItemPersistence::serialize_slots(inv->slot_datas);
    EXPECT_EQ(saved[0], (Json{{"item_path", IRON}, {"quantity", 10}}));
    // The iron moves to slot 0 and the kept entries follow from slot 1 in their old order.
    for (size_t i = 0; i < unreadable.size(); ++i) EXPECT_EQ(saved[i + 1], unreadable[i]);
    // All six slots are in use, one by iron and five by kept entries, so shrinking to two would
    // have to throw some away.
    EXPECT_FALSE(inv->can_resize_slot_count(2));
}

TEST_F(Persistence, PathsFromSavesLoadOnlyPackagedTemplates) {
    LogCapture log;
    // Each path breaks a different rule: parent steps, another scheme, an absolute path, a doubled
    // slash, a folder that is not for items, a "." step, a file URL and backslashes.
    const std::vector<std::string> refused = {
        "res://resources/items/../../../etc/passwd",
        "user://player_inventory_save",
        "/etc/passwd",
        "res://resources/items//iron",
        "res://assets/Icons/items/coal",
        "res://resources/items/./iron",
        "file:///tmp/x",
        "res://resources/items/iron\\..\\gem",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // Cleared on each pass, so the message found below belongs to this path and not to an
        // earlier one.
        log.clear();
        SlotRef light = ItemPersistence::deserialize_slot(Json{{"item_path", path}});
        EXPECT_FALSE(light && light->has_item());
        EXPECT_TRUE(log.contains("ItemPersistence: refused saved item path"));
        // Each entry form stores its path under a different key, so each form is tried with the
        // same path. A check in one reader alone would leave the others open.
        SlotRef gear = ItemPersistence::deserialize_slot(Json{{"kind", "forged_tool"}, {"base_path", path}});
        EXPECT_FALSE(gear && gear->has_item());
        SlotRef legacy =
            ItemPersistence::deserialize_slot(Json{{"type", "ItemDataTool"}, {"template_item_path", path}});
        EXPECT_FALSE(legacy && legacy->has_item());
        SlotRef consumable = ItemPersistence::deserialize_slot(Json{{"kind", "consumable"}, {"item_path", path}});
        ASSERT_TRUE(consumable && consumable->has_item()); // rebuilt from its fields, as for a missing template
        EXPECT_TRUE(consumable->get_item_data()->get_source_path().empty());
    }
    // Icons, sounds and scenes of rebuilt items are held to their own folders.
    log.clear();
    auto icon = ItemPersistence::deserialize_item(Json{{"kind", "consumable"}, {"texture_path", "res://../secret"}});
    EXPECT_TRUE(icon->texture.empty());
    EXPECT_TRUE(log.contains("refused saved icon path"));
    // This folder is allowed but holds no such file yet, so the icon is dropped as well. Once the
    // file is written, the same entry keeps its path.
    auto missing_icon =
        ItemPersistence::deserialize_item(Json{{"kind", "consumable"}, {"texture_path", "res://assets/Icons/items/x"}});
    EXPECT_TRUE(missing_icon->texture.empty());
    write("res://assets/Icons/items/x", Json::object(), ".svg");
    auto ok_icon =
        ItemPersistence::deserialize_item(Json{{"kind", "consumable"}, {"texture_path", "res://assets/Icons/items/x"}});
    EXPECT_EQ(ok_icon->texture, "res://assets/Icons/items/x");
    // The sound and the scene are put in place first, so that the accepted case points at things
    // that exist.
    write("res://assets/Audio/挥舞剑", Json{{"kind", "whoosh"}});
    SceneRegistry::register_scene("res://scenes/projectiles/test_arrow", [] { return std::make_unique<Node>(); });
    Json tool = {{"kind", "forged_tool"},
                 {"base_path", SWORD},
                 {"affix_id", "x"},
                 {"attack_sfx_path", "res://assets/Audio/挥舞剑"},
                 {"projectile_scene_path", "res://scenes/projectiles/test_arrow"}};
    auto good = std::dynamic_pointer_cast<ItemDataTool>(ItemPersistence::deserialize_item(tool));
    EXPECT_EQ(good->attack_sfx, "res://assets/Audio/挥舞剑");
    EXPECT_EQ(good->projectile_scene, "res://scenes/projectiles/test_arrow");
    // The iron path is a real template, but it is not in the sound folder. Existing is not enough;
    // the path must also be in the folder for its use.
    tool["attack_sfx_path"] = "res://resources/items/iron";
    tool["projectile_scene_path"] = "res://scenes/../../x";
    auto bad = std::dynamic_pointer_cast<ItemDataTool>(ItemPersistence::deserialize_item(tool));
    // The tool itself is still built. A refused sound or scene empties that one field and does not
    // cost the player the item.
    EXPECT_TRUE(bad->attack_sfx.empty());
    EXPECT_TRUE(bad->projectile_scene.empty());
}

TEST_F(Persistence, PathRepair) {
    // A full entry with a stale base path is read from the first existing alternative.
    Json stale = {
        {"kind", "forged_equip"}, {"base_path", "res://resources/equip/gone"}, {"template_item_path", HELMET}};
    Json repaired = ItemPersistence::repair_saved_slot_dict(stale);
    // The base path leads nowhere, so the template path, which does exist, takes its place.
    EXPECT_EQ(repaired["base_path"], HELMET);
    EXPECT_EQ(stale["base_path"], "res://resources/equip/gone"); // the caller's entry is untouched
    // The stale entry goes in as it is: reading repairs it along the way, so callers need not call
    // the repair first.
    EXPECT_TRUE(std::dynamic_pointer_cast<ItemDataEquipHelmet>(ItemPersistence::deserialize_item(stale)));
    // A light entry is repaired only when its path is empty.
    Json empty_path = {{"item_path", ""}, {"base_path", IRON}, {"quantity", 2}};
    EXPECT_EQ(ItemPersistence::repair_saved_slot_dict(empty_path)["item_path"], IRON);
    EXPECT_TRUE(ItemPersistence::deserialize_slot(empty_path)->has_item());
    Json stale_light = {{"item_path", "res://resources/items/gone"}, {"base_path", IRON}};
    // A light path that is filled but stale is left as it is, even with a good base path beside
    // it. The slot then has no item, and the saved entry is not silently turned into iron.
    EXPECT_EQ(ItemPersistence::repair_saved_slot_dict(stale_light), stale_light);
    EXPECT_FALSE(ItemPersistence::deserialize_slot(stale_light)->has_item());
    // Older entries are left alone; lists keep their length and non-objects.
    Json legacy = {{"type", "ItemDataTool"}, {"template_item_path", SWORD}};
    EXPECT_EQ(ItemPersistence::repair_saved_slot_dict(legacy), legacy);
    // Null and 4 keep their places, so index 2 is still the entry with the empty path and slot
    // positions do not shift.
    Json list = Json::array({nullptr, 4, empty_path});
    Json repaired_list = ItemPersistence::repair_saved_slots_array(list);
    ASSERT_EQ(repaired_list.size(), 3u);
    EXPECT_TRUE(repaired_list[0].is_null());
    EXPECT_EQ(repaired_list[1], 4);
    EXPECT_EQ(repaired_list[2]["item_path"], IRON);
}

TEST_F(Persistence, LegacyEntries) {
    // Older entries name a class under "type" where newer ones have "kind", and the base has its
    // own key. No template path is given, so it is filled in from the base.
    Json tool = {{"type", "ItemDataAffixedTool"}, {"base_tool_path", SWORD}, {"affix_id", "keen"},
                 {"tool_scene_path", "ignored"},  {"quantity", 1},           {"star_level", 1}};
    auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedTool>(ItemPersistence::deserialize_item(tool));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->base_tool, load(SWORD));
    EXPECT_EQ(wrapper->template_item_path, SWORD);
    EXPECT_EQ(wrapper->star_level, 1);
    Json equip = {{"type", "ItemDataEquip"}, {"template_item_path", ARMOR}, {"forged_quench_count", 1}};
    // The entry says only "equip", yet an armor piece comes out: the class follows the template.
    // One quench without a bonus list gives 1 + 0.2 = 1.2.
    auto armor = std::dynamic_pointer_cast<ItemDataEquipArmor>(ItemPersistence::deserialize_item(equip));
    ASSERT_TRUE(armor);
    EXPECT_NEAR(armor->affix_power_mult, 1.2, 1e-9);
    // The type and the template disagree, a tool against a helmet, so there is no item at all and
    // neither of the two wins.
    EXPECT_FALSE(ItemPersistence::deserialize_item(Json{{"type", "ItemDataTool"}, {"template_item_path", HELMET}}));
}

TEST_F(Persistence, WrappersMadeFromAffixedTemplatesOrOlderEntriesSurviveTheNextSave) {
    const std::string keen = "res://resources/tools/affixed/weapons/锋利长剑";
    write(keen, item("ItemDataAffixedTool", "锋利长剑", {{"base_tool", SWORD}, {"affix_id", "keen"}}));
    const std::string sturdy = "res://resources/equip/affixed/坚固铁盔";
    write(sturdy, item("ItemDataAffixedEquip", "坚固铁盔", {{"base_equip", HELMET}, {"affix_id", "sturdy"}}));
    // Capturing starts before the table is built, because the last row is read there and logs the
    // refused path that is checked at the end.
    LogCapture log;
    // template_path and base are what the item must have after both cycles. For copies of affixed
    // templates that is the affixed template's own path; for the older wrappers it falls back to
    // the base path.
    struct Case {
        const char* what;
        std::shared_ptr<ItemData> item;
        std::string template_path;
        std::shared_ptr<ItemData> base;
    };
    const std::vector<Case> cases = {
        {"copy of an affixed tool template", copy_of(keen), keen, load(SWORD)},
        {"copy of an affixed equipment template", copy_of(sturdy), sturdy, load(HELMET)},
        {"older wrapper with a stale template path",
         ItemPersistence::deserialize_item(Json{{"type", "ItemDataAffixedTool"},
                                                {"base_tool_path", SWORD},
                                                {"template_item_path", "res://resources/tools/renamed_long_ago"}}),
         SWORD, load(SWORD)},
        {"older wrapper with a refused template path",
         ItemPersistence::deserialize_item(
             Json{{"type", "ItemDataAffixedEquip"}, {"base_equip_path", HELMET}, {"template_item_path", "user://x"}}),
         HELMET, load(HELMET)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.item);
        // Two save and load cycles: the second reads what the first one wrote.
        auto once = ItemPersistence::deserialize_item(ItemPersistence::serialize_item(c.item));
        ASSERT_TRUE(once);
        auto twice = ItemPersistence::deserialize_item(ItemPersistence::serialize_item(once));
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->template_item_path, c.template_path);
        // Compared with the shared template by pointer, so a wrapper that came back around a copy
        // of its base would fail.
        EXPECT_EQ(GearFields::wrapper_base(twice.get()), c.base.get());
        // Locks go by identity, so two saves must not change the key, or a locked stack would stop
        // matching its item.
        EXPECT_TRUE(ItemLockUtil::items_match(c.item.get(), twice.get()));
    }
    EXPECT_TRUE(log.contains("ItemPersistence: refused saved item path 'user://x'"));
    // A forged form names a plain tool; an affixed template there is the wrong kind.
    EXPECT_FALSE(ItemPersistence::deserialize_item(Json{{"kind", "forged_tool"}, {"base_path", keen}}));
}

TEST_F(Persistence, BrokenEntryCount) {
    // Two of the five count as broken: the empty path with quantity 3 and the bare quantity of 1.
    // Null is an empty slot, the food entry needs no path because it has a kind, and a quantity of
    // 0 holds nothing.
    Json list = Json::array({nullptr, Json{{"item_path", ""}, {"quantity", 3}}, Json{{"kind", "food"}, {"quantity", 2}},
                             Json{{"quantity", 0}}, Json{{"quantity", 1}}});
    EXPECT_EQ(ItemPersistence::count_legacy_empty_path_slots(list), 2);
    EXPECT_EQ(ItemPersistence::count_legacy_empty_path_slots(Json::object()), 0);
    // Both valid lists hold 2 broken entries, and the text in place of the equipment list adds 0,
    // so the profile gives 4.
    Json profile = {{"inventory_slots", list}, {"warehouse_slots", list}, {"equip_slots", "broken"}};
    EXPECT_EQ(ItemPersistence::count_legacy_empty_path_slots_in_profile(profile), 4);
}

TEST_F(Persistence, WritingIsDeterministic) {
    auto forged = sword_copy();
    forged->affix_id = "sharp";
    forged->forged_quench_bonuses = {0.25, 0.21};
    forged->forged_quench_count = 2;
    // Reading works the multiplier out again from the bonuses, so it must already agree with them
    // here (1 + 0.25 + 0.21 = 1.46). Any other value would change on reading, and the last check
    // would fail.
    forged->affix_power_mult = 1.0 + 0.25 + 0.21;
    EXPECT_EQ(JsonUtil::stringify(ItemPersistence::serialize_item(forged)),
              JsonUtil::stringify(ItemPersistence::serialize_item(forged)));
    // Writing what was read gives the same entry back.
    Json entry = ItemPersistence::serialize_item(forged);
    // The comparison is exact, so every number has to survive reading and writing without drift,
    // or an untouched item would change a little with each save.
    EXPECT_EQ(ItemPersistence::serialize_item(ItemPersistence::deserialize_item(entry)), entry);
}

} // namespace
