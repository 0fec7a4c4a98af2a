// Armour item data, the affixed wrappers and their resolved copies.
#include <gtest/gtest.h>

#include <limits>

#include "../item_test_fixture.hpp"
#include "engine/core/log.hpp"
#include "gear_test_scenes.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"

using namespace item_test;
using namespace gear_test;

namespace {

// Builds a helmet directly in memory, with no template behind it, so the numbers tested come from
// these fields alone.
std::shared_ptr<ItemDataEquip> piece(int64_t defence, const char* affix = "", double power = 1.0, int64_t stars = 0,
                                     int64_t enhance = 0) {
    auto p = std::make_shared<ItemDataEquipHelmet>();
    p->name = "铁盔";
    p->defence = defence;
    p->affix_id = affix;
    p->affix_power_mult = power;
    p->star_level = stars;
    p->enhance_level = enhance;
    return p;
}

TEST(ArmourStats, DefenceFollowsAffixStarAndEnhance) {
    struct Case {
        const char* what;
        int64_t defence;
        const char* affix;
        double power;
        int64_t stars, enhance, expected;
    };
    // Each step rounds before the next: reinforced takes 12 to 16, three stars make that 25, and
    // +2 at ten percent a level gives 25 x 1.2 = 30. A defence of 0 is worked as 1, so +5 gives
    // 1.5, rounded up to 2. Affix power scales the percentage, not the result: light at power 2
    // loses 2 x 5%, so 20 becomes 18. Enhance stops at 15 levels, since 100 ends at 250 even for
    // +40.
    const Case cases[] = {
        {"no defence at all", 0, "", 1.0, 0, 0, 1},
        {"no defence at +5", 0, "", 1.0, 0, 5, 2},
        {"reinforced", 12, "reinforced", 1.0, 0, 0, 16},
        {"reinforced at 3 stars", 12, "reinforced", 1.0, 3, 0, 25},
        {"reinforced at 3 stars +2", 12, "reinforced", 1.0, 3, 2, 30},
        {"light at power 2", 20, "light", 2.0, 0, 0, 18},
        {"sturdy at power 2", 40, "sturdy", 2.0, 0, 0, 60},
        {"a legendary affix keeps the base", 40, "aegis", 3.0, 0, 0, 40},
        {"stars clamp", 100, "", 1.0, 7, 0, 157},
        {"enhance clamps", 100, "", 1.0, 0, 40, 250},
        {"a non-finite power counts as 1", 40, "sturdy", std::numeric_limits<double>::quiet_NaN(), 0, 0, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(piece(c.defence, c.affix, c.power, c.stars, c.enhance)->get_effective_defence(), c.expected)
            << c.what;
    }
    // The speed bonus of light scales with power too: 2 x 12% gives 1.24.
    EXPECT_NEAR(piece(20, "light", 2.0)->get_equip_move_speed_mult(), 1.24, 1e-12);
    EXPECT_DOUBLE_EQ(piece(20, "sturdy")->get_equip_move_speed_mult(), 1.0);
    EXPECT_DOUBLE_EQ(piece(20, "")->get_equip_damage_reduction(), 0.0);
    EXPECT_NEAR(piece(20, "blessed", 2.0)->get_equip_damage_reduction(), 0.1, 1e-12);
    EXPECT_EQ(piece(20, "blood_demon", 1.5)->get_equip_max_health_bonus(), 180);
    EXPECT_EQ(piece(20, "")->get_equip_max_health_bonus(), 0);
    // The affix power of 2 has no part in the value; the affix itself and the star do.
    auto valued = piece(5, "aegis", 2.0, 1);
    valued->value = 10;
    EXPECT_EQ(valued->get_effective_value(), 81); // 10 x 7 = 70, x 1.15 = 80.5
    EXPECT_EQ(valued->get_display_name(), "守护的铁盔");
    EXPECT_EQ(EquipAffix::get_stat_summary("light"), "词条「轻盈」：护甲 -5%--移速 +12%");
    EXPECT_EQ(EquipAffix::get_stat_summary("balanced"), "词条「均衡」：护甲 +12%--减伤 +2%--移速 +5%");
    EXPECT_EQ(EquipAffix::get_stat_summary("thorns", 4.0),
              "传说词条「荆棘」：受到攻击时在攻击者位置爆发荆棘，对范围内敌人造成伤害。--受击时在攻击者 30 "
              "像素范围内造成 800% 伤害");
    EXPECT_DOUBLE_EQ(EquipAffix::get_legendary_aegis_cooldown_sec(4.0), 5.0);
    EXPECT_DOUBLE_EQ(EquipAffix::get_legendary_holy_revive_hp_ratio(4.0), 1.0);
    EXPECT_DOUBLE_EQ(EquipAffix::get_legendary_bright_light_scale_mult(4.0), 2.2);
    // Legendaries bound to a slot need the matching category: collector is refused without one and
    // bright is refused to gloves, while thorns is accepted with no category at all.
    EXPECT_FALSE(EquipAffix::is_affix_allowed_for_forge("collector", false, EquipAffix::CATEGORY_NONE));
    EXPECT_TRUE(EquipAffix::is_affix_allowed_for_forge("thorns", false, EquipAffix::CATEGORY_NONE));
    EXPECT_FALSE(EquipAffix::is_affix_allowed_for_forge("bright", true, EquipAffix::CATEGORY_GLOVES));
}

// Records what an item's use() hands to its target. Null pointers mean that nothing was equipped,
// and hands counts how often the tool was put away.
struct Wearer : ItemUseTarget {
    std::shared_ptr<ItemDataEquip> helmet, armor;
    std::shared_ptr<ItemDataTool> tool;
    std::shared_ptr<ItemData> source;
    int hands = 0;
    bool is_player() const override { return true; }
    void equip_hand() override { ++hands; }
    // Tool and source are kept apart because a wrapper passes on a resolved copy together with
    // itself.
    void equip_tool(const std::shared_ptr<ItemDataTool>& t, const std::shared_ptr<ItemData>& s) override {
        tool = t;
        source = s;
    }
    void equip_helmet(const std::shared_ptr<ItemDataEquip>& h) override { helmet = h; }
    void equip_armor(const std::shared_ptr<ItemDataEquip>& a) override { armor = a; }
};

class GearWrappers : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        register_test_scenes();
        // The expected damage and value figures in the tests below are worked from this base
        // damage of 12 and value of 120, so changing either changes them all.
        write(SWORD, item("ItemDataTool", "长剑",
                          {{"tool_scene_path", SWORD_SCENE},
                           {"base_damage", 12},
                           {"value", 120},
                           {"texture", "res://assets/Icons/tools/weapons/sword/长剑"}}));
    }
    // Sets only the links, the affix and the power. Name, value and texture stay unset on the
    // wrapper, so whatever it answers for them has to come from the base. The base is named twice,
    // as an embedded object and by path, which lets tests break one link and keep the other.
    std::shared_ptr<ItemDataAffixedTool> sword_wrapper(const char* affix = "sharp", double power = 1.0) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = load_as<ItemDataTool>(SWORD);
        w->template_item_path = SWORD;
        w->affix_id = affix;
        w->affix_power_mult = power;
        return w;
    }
};

TEST_F(GearWrappers, ResolvedToolCopiesAreFreshAndStamped) {
    auto w = sword_wrapper();
    w->star_level = 2;
    w->enhance_level = 4;
    w->forged_quench_count = 3;
    w->forged_quench_bonuses = {0.2, 0.25, 0.3};
    // Two calls must give two objects with equal numbers; comparing shared pointers compares
    // addresses. Sharing one copy would let a change to one wielded tool reach the other.
    auto a = w->resolve_tool();
    auto b = w->resolve_tool();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->get_effective_base_damage(), b->get_effective_base_damage());
    // 12 x 1.2 = 14, x 1.34 = 19, x 1.4 = 27: stars and enhance both count for damage...
    EXPECT_EQ(a->get_effective_base_damage(), 27);
    // ...only stars for the value: 120 x 2 = 240, x 1.34 = 322.
    EXPECT_EQ(w->get_item_value(), 322);
    EXPECT_EQ(a->template_item_path, SWORD);
    EXPECT_EQ(a->tool_scene_path, SWORD_SCENE);
    EXPECT_EQ(a->forged_quench_bonuses, w->forged_quench_bonuses);
    // A frame of -1 means none was chosen. Since each resolve builds its copy anew, the frame set
    // next appears in the following copy and not in this one.
    EXPECT_EQ(a->runtime_skin_frame, -1);
    w->runtime_skin_frame = 4;
    EXPECT_EQ(w->resolve_tool()->runtime_skin_frame, 4);
    EXPECT_EQ(a->description, "长剑。\n词条「锋利」：伤害 +20%");
    EXPECT_EQ(w->get_tooltip_description(), a->description);
    // The wrapper has no texture of its own here, so the icon comes from the base.
    EXPECT_EQ(w->get_icon_texture(), "res://assets/Icons/tools/weapons/sword/长剑");
}

// A resolved copy's name and value were stamped with the affix and the stars; asking again must not
// add them a second time ("锋利的锋利的长剑", the value raised twice).
TEST_F(GearWrappers, AResolvedCopyAnswersWithItsStampedNameAndValue) {
    auto w = sword_wrapper();
    w->star_level = 2;
    auto copy = w->resolve_tool();
    EXPECT_EQ(copy->name, "锋利的长剑");
    // For ordinary gear this call puts the affix prefix before the name, so the copy, which still
    // carries its affix id, has to know that its name is finished.
    EXPECT_EQ(copy->get_display_name(), "锋利的长剑");
    EXPECT_EQ(copy->get_effective_value(), 322);
    EXPECT_EQ(ItemDisplay::get_item_name(copy.get()), "锋利的长剑");
    EXPECT_EQ(ItemDisplay::get_value(copy.get()), 322);
    // Duplicating must carry that knowledge along, or the duplicate would add the prefix again.
    auto duplicate = std::static_pointer_cast<ItemDataTool>(copy->duplicate_item(true));
    EXPECT_EQ(duplicate->get_display_name(), "锋利的长剑");
    // The armour wrapper gets an embedded base and no template path, so it also covers resolving
    // from the base alone.
    auto ew = std::make_shared<ItemDataAffixedEquip>();
    ew->base_equip = load_as<ItemDataEquip>(HELMET);
    ew->affix_id = "sturdy";
    ew->star_level = 1;
    auto worn = ew->resolve_equip();
    EXPECT_EQ(worn->get_display_name(), "坚固的铁盔");
    EXPECT_EQ(worn->get_effective_value(), ew->get_item_value());
    // The defence is not stamped: it is computed, once, from the copy's affix and stars.
    EXPECT_EQ(worn->get_effective_defence(), 9); // 6 x 1.25 = 8 (7.5), x 1.15 = 9
}

TEST_F(GearWrappers, ThePristineBaseFollowsItsTemplate) {
    // The template path is empty: the embedded base, loaded from its file, names it.
    auto w = sword_wrapper();
    w->template_item_path.clear();
    EXPECT_EQ(w->resolve_tool()->template_item_path, SWORD);
    // A wrapper saved with an older base uses the template's new numbers.
    auto old_base = std::make_shared<ItemDataTool>();
    // The embedded base says 5 and the template says 12, so the damage tells which of the two was
    // used.
    old_base->name = "旧长剑";
    old_base->base_damage = 5;
    auto wrapped = sword_wrapper("");
    wrapped->base_tool = old_base;
    EXPECT_EQ(wrapped->resolve_tool()->get_effective_base_damage(), 12);
    EXPECT_EQ(wrapped->get_full_name(), "长剑");
    // A template path that is not a tool falls back to the embedded base.
    wrapped->template_item_path = IRON;
    EXPECT_EQ(wrapped->resolve_tool()->base_damage, 5);
    EXPECT_EQ(wrapped->get_full_name(), "旧长剑");
}

TEST_F(GearWrappers, AWrapperWithoutItsBaseKeepsItsOwnFieldsAndWieldsNothing) {
    // The capture has to exist before resolve_tool() runs, since the message is logged during that
    // call.
    LogCapture log;
    auto w = std::make_shared<ItemDataAffixedTool>();
    w->name = "锋利的长剑";
    w->value = 77;
    w->texture = "res://assets/Icons/tools/weapons/sword/长剑";
    w->description = "旧的描述";
    w->affix_id = "sharp";
    EXPECT_EQ(w->resolve_tool(), nullptr);
    EXPECT_TRUE(log.contains("ItemDataAffixedTool missing base_tool"));
    // With no base to derive from, the wrapper's own fields are taken as already finished: the
    // name is not prefixed again although the affix is set, and 77 is not raised.
    EXPECT_EQ(w->get_full_name(), "锋利的长剑");
    EXPECT_EQ(w->get_item_value(), 77);
    EXPECT_EQ(w->get_icon_texture(), w->texture);
    EXPECT_EQ(w->get_tooltip_description(), "旧的描述");
    EXPECT_EQ(ItemDisplay::get_value(w.get()), 77);
    EXPECT_EQ(ItemDisplay::resolve_tool_for_equip(w), nullptr);
    Wearer player;
    // Using it still has an effect: with no tool to wield, the target's hand is emptied once, and
    // no null tool is passed on as equipped.
    w->use(&player);
    EXPECT_EQ(player.hands, 1);
    EXPECT_EQ(player.tool, nullptr);
    // The armour wrapper follows the same rule: null when resolved, its own name and value for
    // display.
    auto ew = std::make_shared<ItemDataAffixedEquip>();
    ew->name = "坚固的铁盔";
    ew->value = 9;
    EXPECT_EQ(ew->resolve_equip(), nullptr);
    EXPECT_EQ(ItemDisplay::resolve_equip(ew), nullptr);
    EXPECT_EQ(ItemDisplay::get_item_name(ew.get()), "坚固的铁盔");
    EXPECT_EQ(ItemDisplay::get_value(ew.get()), 9);
}

TEST_F(GearWrappers, UseWieldsAndWears) {
    auto w = sword_wrapper();
    Wearer player;
    w->use(&player);
    ASSERT_TRUE(player.tool);
    EXPECT_EQ(player.tool->affix_id, "sharp");
    // The target gets the wrapper itself as the source, so the wielded copy can be traced back to
    // the item it came from.
    EXPECT_EQ(player.source, w);
    // Pieces are duplicated before use so that the loaded template is not what the player wears.
    auto helmet = load_as<ItemDataEquip>(HELMET)->duplicate_item(true);
    helmet->use(&player);
    // Plain armour is worn as the very object used, with no resolved copy in between.
    EXPECT_EQ(player.helmet, helmet);
    auto armor = load_as<ItemDataEquip>(ARMOR)->duplicate_item(true);
    armor->use(&player);
    EXPECT_EQ(player.armor, armor);
    // Other slots keep the item base behaviour: the player puts its tool away.
    load(SHOES)->duplicate_item(true)->use(&player);
    // Wielding the sword and wearing the helmet and armour left this count at 0, so the single
    // call comes from the shoes.
    EXPECT_EQ(player.hands, 1);
}

} // namespace

namespace {

TEST_F(GearWrappers, SavedWrappersComeBackNamedValuedAndClean) {
    // The power of 1.25 agrees with the single quench bonus of 0.25 set below, so loading has
    // nothing to repair and the numbers survive the round trip.
    auto w = sword_wrapper("vicious", 1.25);
    w->runtime_skin_frame = 6;
    w->star_level = 2;
    w->forged_quench_count = 1;
    w->forged_quench_bonuses = {0.25};
    Json saved = ItemPersistence::serialize_item(w);
    EXPECT_EQ(saved["kind"], ItemPersistence::KIND_AFFIXED_TOOL);
    EXPECT_EQ(saved["runtime_skin_frame"], 6);
    auto back = std::dynamic_pointer_cast<ItemDataAffixedTool>(ItemPersistence::deserialize_item(saved));
    ASSERT_TRUE(back);
    // The name was never set on the wrapper, so loading has to fill it in from the base and the
    // affix.
    EXPECT_EQ(back->name, "凶残的长剑");
    EXPECT_EQ(back->value, back->get_item_value());
    // Vicious adds 28% at power 1, so 1.25 makes it 35%, the factor used here.
    EXPECT_EQ(back->resolve_tool()->get_effective_base_damage(), 21); // 12 x 1.35 = 16, x 1.34 = 21
    EXPECT_EQ(back->resolve_tool()->runtime_skin_frame, 6);
    // A damaged entry: a negative quench count and mistyped fields keep their defaults.
    saved["forged_quench_count"] = -4;
    saved["forged_quench_bonuses"] = "";
    saved["affix_power_mult"] = "strong";
    saved["star_level"] = "three";
    auto damaged = std::dynamic_pointer_cast<ItemDataAffixedTool>(ItemPersistence::deserialize_item(saved));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->forged_quench_count, 0);
    EXPECT_DOUBLE_EQ(damaged->affix_power_mult, 1.0);
    EXPECT_EQ(damaged->star_level, 0);
    // Power and stars have fallen back to 1 and 0, so just the plain affix is left: 15.36, rounded
    // to 15.
    EXPECT_EQ(damaged->resolve_tool()->get_effective_base_damage(), 15); // 12 x 1.28
}

} // namespace
