// The weapon and tool affix table: power rule, stat modifiers, names, summaries, kind tests and forge
// eligibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "../item_test_fixture.hpp"
#include "gear_test_scenes.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/tool_affix.hpp"

using namespace item_test;
using namespace gear_test;

namespace {

// Guards the table and the hand-written id lists against drifting apart. Adding an affix means
// updating the counts here as well as the matching list.
TEST(ToolAffixTable, ThirtyEntriesInTableOrderAndTheIdLists) {
    const auto& defs = ToolAffix::definitions();
    ASSERT_EQ(defs.size(), 30u);
    std::set<std::string> ids;
    int legendary = 0;
    for (const auto& d : defs) {
        ids.insert(d.id);
        legendary += d.legendary ? 1 : 0;
        // The closing character takes three bytes in UTF-8, so the last three bytes are compared.
        // The display code relies on this kind of prefix to split a name.
        EXPECT_EQ(std::string(d.prefix).substr(std::string(d.prefix).size() - 3), "的") << d.id;
        EXPECT_NE(std::string(d.hint), "") << d.id;
        if (d.legendary) {
            EXPECT_DOUBLE_EQ(d.value_mult, 4.0) << d.id;
        }
    }
    // A set drops duplicates, so a size of 30 proves that no id occurs twice.
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(legendary, 19);
    // The legendary list follows the table's legendary order.
    size_t i = 0;
    // The index moves only on legendary entries, so the list must name them in exactly the order
    // in which they appear in the table.
    for (const auto& d : defs) {
        if (!d.legendary) continue;
        EXPECT_STREQ(ToolAffix::LEGENDARY_AFFIX_IDS[i++], d.id);
    }
    // Fixed positions are checked because an order change would go unnoticed by a test that only
    // looks for membership.
    EXPECT_STREQ(ToolAffix::WEAPON_AFFIX_IDS[0], "sharp");
    EXPECT_STREQ(ToolAffix::WEAPON_AFFIX_IDS[7], "precise");
    EXPECT_STREQ(ToolAffix::TOOL_AFFIX_IDS[2], "refined");
    // "refined" is meant for weapons too but is never rolled on one.
    EXPECT_TRUE(ToolAffix::affix_applies_to("refined", "weapon"));
    for (const char* id : ToolAffix::WEAPON_AFFIX_IDS) EXPECT_STRNE(id, "refined");
    EXPECT_TRUE(ToolAffix::affix_applies_to("fortune", "tool"));
    EXPECT_FALSE(ToolAffix::affix_applies_to("fortune", "weapon"));
    EXPECT_FALSE(ToolAffix::affix_applies_to("", "tool"));
    EXPECT_TRUE(ToolAffix::is_legendary_affix("thunder"));
    EXPECT_FALSE(ToolAffix::is_legendary_affix("sharp"));
    EXPECT_FALSE(ToolAffix::has_affix(""));
    EXPECT_FALSE(ToolAffix::has_affix("nonsense"));
}

TEST(ToolAffixTable, PowerRuleScalesTheDeviationAndIgnoresPowersBelowOne) {
    struct Case {
        double factor, power, expected;
    };
    // A factor of 1.000001 is treated as exactly 1. Scaled by 5.5 it would come to 1.0000055, well
    // outside the tolerance of 1e-9 used below.
    const Case cases[] = {
        {1.2, 1.0, 1.2},
        {1.2, 2.0, 1.4},
        {1.2, 5.5, 2.1},
        {0.85, 1.0, 0.85},
        {0.85, 2.0, 0.7},
        {0.85, 5.5, 0.175},
        {0.9, 2.0, 0.8},
        {0.9, 5.5, 0.45},
        {4.0, 1.0, 4.0},
        {4.0, 2.0, 7.0},
        {4.0, 5.5, 17.5},
        {1.2, 0.0, 1.2},
        {1.2, 0.5, 1.2},
        {1.0, 5.5, 1.0},
        {1.000001, 5.5, 1.0},
        {1.2, std::numeric_limits<double>::quiet_NaN(), 1.2},
        {1.2, std::numeric_limits<double>::infinity(), 1.2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ToolAffix::scale_affix_mult(c.factor, c.power), c.expected, 1e-9) << c.factor << " at " << c.power;
    }
}

TEST(ToolAffixTable, StatModifiersAndTheirFloors) {
    // Damage of zero or less passes through untouched. The minimum of 1 seen on a finished tool is
    // therefore not applied at this stage.
    EXPECT_EQ(ToolAffix::modify_damage(0, "sharp"), 0);
    EXPECT_EQ(ToolAffix::modify_damage(-3, "sharp"), -3);
    // A small positive damage is not lost to a penalty: 1 x 0.9 rounds back to 1.
    EXPECT_EQ(ToolAffix::modify_damage(1, "swift"), 1);
    EXPECT_EQ(ToolAffix::modify_damage(10, "swift", 5.5), 5); // 10 x 0.45 = 4.5, halves away from zero
    EXPECT_EQ(ToolAffix::modify_damage(10, "", 5.5), 10);
    EXPECT_EQ(ToolAffix::modify_damage(10, "extended", 3.0), 10); // no damage factor
    EXPECT_EQ(ToolAffix::modify_damage(12, "spear_lunge"), 18);
    EXPECT_EQ(ToolAffix::modify_damage(12, "spear_lunge", 2.0), 24);
    // Lunge's 1.5 becomes 3.75 at power 5.5, which takes half the maximum far past the int64
    // range. The result has to stop at the maximum instead of overflowing.
    EXPECT_EQ(ToolAffix::modify_damage(std::numeric_limits<int64_t>::max() / 2, "spear_lunge", 5.5),
              std::numeric_limits<int64_t>::max()); // saturates
    EXPECT_NEAR(ToolAffix::modify_attack_speed(1.0, "heavy", 5.5), 0.175, 1e-9);
    // Heavy leaves 0.2 x 0.175 = 0.035 here, so the floor of 0.1 applies. In the line before,
    // 0.175 is above the floor and stays.
    EXPECT_NEAR(ToolAffix::modify_attack_speed(0.2, "heavy", 5.5), 0.1, 1e-9); // floor
    EXPECT_NEAR(ToolAffix::modify_range_multiplier(1.0, "extended", 2.0), 1.4, 1e-9);
    EXPECT_DOUBLE_EQ(ToolAffix::modify_efficiency(0.0, "sturdy"), 0.0);
    EXPECT_NEAR(ToolAffix::modify_efficiency(4.0, "sturdy"), 5.0, 1e-9);
    EXPECT_EQ(ToolAffix::get_modified_value(100, "thunder"), 400);
    // Value follows the same power rule: 1 + 3 x 2 = 7 times the base of 100.
    EXPECT_EQ(ToolAffix::get_modified_value(100, "thunder", 2.0), 700);
    EXPECT_EQ(ToolAffix::get_modified_value(0, "thunder"), 0);
    // An unknown affix changes nothing, just like having no affix.
    EXPECT_EQ(ToolAffix::get_modified_value(100, "unknown"), 100);
}

// The summary shows percentages after the power rule, so sharp at power 2 reads +40%. An empty or
// unknown id gives an empty text and not a bare heading.
TEST(ToolAffixTable, NamesAndSummaries) {
    EXPECT_EQ(ToolAffix::format_item_name("长剑", "sharp"), "锋利的长剑");
    EXPECT_EQ(ToolAffix::format_item_name("长剑", ""), "长剑");
    EXPECT_EQ(ToolAffix::get_prefix("nothing"), "");
    struct Case {
        const char* id;
        double power;
        const char* summary;
    };
    const Case cases[] = {
        {"heavy", 1.0, "词条「沉重」：伤害 +30%--攻速 -15%"},
        {"balanced", 1.0, "词条「均衡」：伤害 +10%--攻速 +10%--范围 +8%"},
        {"handy", 1.0, "词条「趁手」：攻速 +10%--采集效率 +20%"},
        {"sharp", 2.0, "词条「锋利」：伤害 +40%"},
        {"swift", 1.0, "词条「迅捷」：伤害 -10%--攻速 +35%"},
        {"thunder", 1.0, "传说词条「雷击」：攻击时有概率降下雷霆造成额外伤害。--触发概率 12%，额外伤害 80"},
        {"", 1.0, ""},
        {"unknown", 1.0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolAffix::get_stat_summary(c.id, c.power), c.summary) << c.id;
    // The spear affixes list their effect, not their stat factors.
    EXPECT_EQ(ToolAffix::get_stat_summary("spear_lunge"),
              "传说词条「突进」：每段攻击突进，并提升伤害；--每段攻击同战技突进，伤害 150%");
}

// Registers the scenes before each test, because a tool's kind is read from the scene its path
// points to.
class ToolAffixKinds : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        register_test_scenes();
    }
    // The optional projectile is set on the item itself and stays empty by default, so the gun's
    // scene then decides what is fired.
    std::shared_ptr<ItemDataTool> tool(const char* scene, const char* projectile = "") {
        auto t = std::make_shared<ItemDataTool>();
        t->name = "测试";
        t->tool_scene_path = scene;
        t->projectile_scene = projectile;
        return t;
    }
};

// A kind needs both a registered scene with a fitting root class and the right folder. The
// misplaced gun fails on its folder, and the unregistered axe fails although its folder is right.
TEST_F(ToolAffixKinds, KindsFollowTheRootClassAndTheFolder) {
    EXPECT_TRUE(ToolAffix::is_gun_weapon_tool(tool(GUN_SCENE).get()));
    EXPECT_FALSE(ToolAffix::is_gun_weapon_tool(tool(MISPLACED_GUN_SCENE).get())); // a gun outside the gun folder
    EXPECT_FALSE(ToolAffix::is_gun_weapon_tool(tool(BOW_SCENE).get()));
    EXPECT_TRUE(ToolAffix::is_bow_weapon_tool(tool(BOW_SCENE).get()));
    EXPECT_TRUE(ToolAffix::is_sword_weapon_tool(tool(SWORD_SCENE).get()));
    EXPECT_TRUE(ToolAffix::is_sword_weapon_tool(tool(KATANA_SCENE).get())); // derived classes count
    EXPECT_TRUE(ToolAffix::is_spear_weapon_tool(tool(SPEAR_SCENE).get()));
    EXPECT_TRUE(ToolAffix::is_staff_weapon_tool(tool(STAFF_SCENE).get()));
    EXPECT_TRUE(ToolAffix::is_pickaxe_tool(tool(PICKAXE_SCENE).get()));
    EXPECT_TRUE(ToolAffix::is_axe_tool(tool(AXE_SCENE).get()));
    EXPECT_FALSE(ToolAffix::is_axe_tool(tool("res://scenes/tools/axe_scene/not_registered").get()));
    EXPECT_FALSE(ToolAffix::is_gun_weapon_tool(nullptr));
    EXPECT_FALSE(ToolAffix::is_sword_weapon_tool(tool("").get()));
    // A rod item answers at once; a copy of a pickaxe template with a stale scene asks its template.
    ItemDataFishingRod rod;
    EXPECT_TRUE(ToolAffix::is_fishing_rod_tool(&rod));
    // The template has to be written before the copy is asked about its kind, since the copy's own
    // scene path leads nowhere and the answer can only come from the template.
    write("res://resources/tools/pickaxe", item("ItemDataTool", "镐头", {{"tool_scene_path", PICKAXE_SCENE}}));
    auto copy = tool("res://scenes/tools/pickaxe_scene/old");
    copy->template_item_path = "res://resources/tools/pickaxe";
    EXPECT_TRUE(ToolAffix::is_pickaxe_tool(copy.get()));
    // Falling back to the template must not make the copy match other kinds: it is a pickaxe there
    // and so still no sword.
    EXPECT_FALSE(ToolAffix::is_sword_weapon_tool(copy.get()));
}

// A gun's projectile is taken from the item first and from its scene second. A tool that is not a
// gun has none, even if its scene is registered.
TEST_F(ToolAffixKinds, GunProjectilesAndSupportedAffixes) {
    EXPECT_EQ(ToolAffix::resolve_gun_projectile_scene(tool(GUN_SCENE).get()), BULLET_SCENE);
    EXPECT_EQ(ToolAffix::resolve_gun_projectile_scene(tool(GUN_SCENE, ORB_SCENE).get()),
              ORB_SCENE); // the item's own wins
    EXPECT_EQ(ToolAffix::resolve_gun_projectile_scene(tool(BOW_SCENE).get()), "");
    EXPECT_TRUE(ToolAffix::tool_uses_gun_projectile(tool(GUN_SCENE).get()));
    EXPECT_FALSE(ToolAffix::tool_uses_gun_projectile(tool(ORB_GUN_SCENE).get()));
    struct Case {
        const char* id;
        const char* scene;
        bool supported;
    };
    // Scatter needs a gun that fires something, while pierce and ricochet need the ordinary
    // bullet. Flame needs neither and works on the bare gun, but the bow fails because this check
    // is for guns only.
    const Case cases[] = {
        {"scatter", GUN_SCENE, true},       {"pierce", GUN_SCENE, true},      {"ricochet", GUN_SCENE, true},
        {"scatter", ORB_GUN_SCENE, true},   {"pierce", ORB_GUN_SCENE, false}, {"ricochet", ORB_GUN_SCENE, false},
        {"scatter", BARE_GUN_SCENE, false}, {"flame", BARE_GUN_SCENE, true},  {"flame", BOW_SCENE, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolAffix::is_gun_affix_supported(c.id, tool(c.scene).get()), c.supported) << c.id << " " << c.scene;
    }
}

// Forging asks about a recipe and not about an item, so the weapon kind has to be found through
// the recipe's base item. The templates are written first for that reason.
TEST_F(ToolAffixKinds, ForgeEligibility) {
    write("res://resources/tools/weapons/gun/orb_shotgun",
          item("ItemDataTool", "霰弹枪", {{"tool_scene_path", ORB_GUN_SCENE}}));
    write("res://resources/tools/weapons/gun/shotgun",
          item("ItemDataTool", "霰弹枪", {{"tool_scene_path", GUN_SCENE}}));
    write("res://resources/tools/weapons/sword/katana",
          item("ItemDataTool", "太刀", {{"tool_scene_path", KATANA_SCENE}}));
    // This recipe names no base item and is still accepted for scatter. The katana recipe without
    // a base, further down, is refused sword qi.
    const ForgeRecipe gun{"w_gun", "", true};
    const ForgeRecipe orb_shotgun{"w_shotgun", "res://resources/tools/weapons/gun/orb_shotgun", true};
    const ForgeRecipe shotgun{"w_shotgun", "res://resources/tools/weapons/gun/shotgun", true};
    const ForgeRecipe katana{"w_katana", "res://resources/tools/weapons/sword/katana", true};
    const ForgeRecipe no_base{"w_katana", "", true};
    const ForgeRecipe not_a_tool{"w_katana", "res://resources/items/iron", true};
    struct Case {
        const char* id;
        const ForgeRecipe* recipe;
        bool allowed;
    };
    // Affixes not tied to a weapon kind are allowed even without a recipe, while scatter is
    // refused there. The two shotgun recipes share an id, so only their base items can explain why
    // the orb one refuses pierce. A base that is not a tool counts as no match, and unknown or
    // empty ids are refused.
    const Case cases[] = {
        {"flame", nullptr, true},        {"sharp", nullptr, true},
        {"scatter", nullptr, false},     {"scatter", &gun, true},
        {"pierce", &orb_shotgun, false}, {"scatter", &orb_shotgun, true},
        {"ricochet", &shotgun, true},    {"sword_qi", &katana, true},
        {"flying_sword", &katana, true}, {"sword_qi", &shotgun, false},
        {"sword_qi", &no_base, false},   {"sword_qi", &not_a_tool, false},
        {"unknown", &gun, false},        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        // The message checks the recipe for null before reading it, since some rows have none.
        EXPECT_EQ(ToolAffix::is_affix_allowed_for_forge(c.id, c.recipe), c.allowed)
            << c.id << " on " << (c.recipe ? c.recipe->id + " " + c.recipe->base_item_path : "none");
    }
}

} // namespace
