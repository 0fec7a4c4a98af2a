// Weapon and tool item data: effective stats in their step order, the limited-weapon rules, legendary
// getters, projectile modifiers, scene binding, use and the gatling's bullet cap.
#include <gtest/gtest.h>

#include <limits>

#include "../item_test_fixture.hpp"
#include "engine/scene/scene_tree.hpp"
#include "gear_test_scenes.hpp"
#include "src/resources/items/gear/gatling_projectile_list.hpp"
#include "src/resources/items/gear/tool_affix.hpp"

using namespace item_test;
using namespace gear_test;

namespace {

// The tool is a bare object with no template path and no scene. Whatever a test reads from it
// therefore comes from the name, damage, affix, stars and enhance level given here, or from fields
// the test sets afterwards.
std::shared_ptr<ItemDataTool> make_tool(const std::string& name, int64_t damage, const std::string& affix = "",
                                        double power = 1.0, int64_t stars = 0, int64_t enhance = 0) {
    auto t = std::make_shared<ItemDataTool>();
    t->name = name;
    t->base_damage = damage;
    t->affix_id = affix;
    t->affix_power_mult = power;
    t->star_level = stars;
    t->enhance_level = enhance;
    return t;
}

// The rows walk the damage steps in order and show that the result is rounded between steps. The
// sword goes from 16 to 21 at 2 stars (16 x 1.34 = 21.44) and then to 27 at +3 (21 x 1.3 = 27.3).
// Multiplying it all at once would give 27.87 and so 28, which means merging or reordering steps
// changes the results.
TEST(ItemDataToolStats, DamageFollowsAffixLimitGatlingStarAndEnhance) {
    struct Case {
        const char* what;
        std::string name;
        int64_t base;
        const char* affix;
        double power;
        int64_t stars, enhance, expected;
    };
    // A limited weapon gets half of an affix's gain. Sharp's +20% becomes +10% on the electric
    // pickaxe: 12 x 1.1 = 13.2, so 13. The gatling also pays a factor of its own: 20 x 1.1 x 0.8 =
    // 17.6, so 18. Swift's -10% damage is not charged to it, which leaves 20 x 0.8 = 16. Three
    // stars then give 18 x 1.57 = 28.26, so 28, and +5 gives 28 x 1.5 = 42.
    const Case cases[] = {
        {"gatling, sharp", "加特林", 20, "sharp", 1.0, 0, 0, 18},
        {"gatling at 3 stars", "加特林", 20, "sharp", 1.0, 3, 0, 28},
        {"gatling at 3 stars +5", "加特林", 20, "sharp", 1.0, 3, 5, 42},
        {"affixed gatling name", "锋利的加特林", 20, "sharp", 1.0, 0, 0, 18},
        {"sword, vicious at 1.25", "长剑", 12, "vicious", 1.25, 0, 0, 16},
        {"sword at 2 stars", "长剑", 12, "vicious", 1.25, 2, 0, 21},
        {"sword at 2 stars +3", "长剑", 12, "vicious", 1.25, 2, 3, 27},
        {"electric pickaxe, sharp", "电动矿镐", 12, "sharp", 1.0, 0, 0, 13},
        {"gatling loses nothing to heavy's", "加特林", 20, "swift", 1.0, 0, 0, 16},
        {"no damage at all", "长剑", 0, "sharp", 1.0, 0, 0, 1},
        {"stars beyond 3 count as 3", "长剑", 100, "", 1.0, 9, 0, 157},
        {"negative stars count as 0", "长剑", 100, "", 1.0, -4, 0, 100},
        {"enhance beyond 15 counts as 15", "长剑", 100, "", 1.0, 0, 99, 250},
        {"negative enhance counts as 0", "长剑", 100, "", 1.0, 0, -3, 100},
        {"a non-finite power counts as 1", "长剑", 10, "sharp", std::numeric_limits<double>::quiet_NaN(), 0, 0, 12},
        {"an infinite power counts as 1", "长剑", 10, "sharp", std::numeric_limits<double>::infinity(), 0, 0, 12},
        {"huge damage saturates", "长剑", std::numeric_limits<int64_t>::max(), "", 1.0, 3, 15,
         std::numeric_limits<int64_t>::max()},
    };
    // Out-of-range input is clamped, not rejected: stars stay within 0 to 3 and enhance levels
    // within 0 to 15. Zero base damage still ends as 1, and the int64 maximum stays at the maximum
    // instead of wrapping.
    for (const Case& c : cases) {
        auto t = make_tool(c.name, c.base, c.affix, c.power, c.stars, c.enhance);
        EXPECT_EQ(t->get_effective_base_damage(), c.expected) << c.what;
    }
    // The reduced skill-shot factor belongs to the gatling alone. The electric pickaxe shares the
    // halved bonuses but keeps a factor of 1.
    EXPECT_DOUBLE_EQ(make_tool("电动矿镐", 12)->get_skill_shot_damage_mult(), 1.0);
    EXPECT_DOUBLE_EQ(make_tool("加特林", 12)->get_skill_shot_damage_mult(), 0.68);
}

TEST(ItemDataToolStats, RealStatsAndValue) {
    auto gatling = make_tool("加特林", 20, "heavy");
    gatling->attack_speed = 2.0;
    EXPECT_DOUBLE_EQ(gatling->get_effective_attack_speed(), 2.0); // a lowering affix costs a limited weapon nothing
    gatling->affix_id = "light";
    EXPECT_DOUBLE_EQ(gatling->get_effective_attack_speed(), 2.0 * 1.125);
    // Balanced gives +10% attack speed and +8% range, and two stars multiply either by 1.34. The
    // visual scale is expected to equal the range multiplier, so a larger reach is also drawn
    // larger.
    auto sword = make_tool("长剑", 12, "balanced", 1.0, 2);
    EXPECT_NEAR(sword->get_effective_attack_speed(), 1.1 * 1.34, 1e-12);
    EXPECT_NEAR(sword->get_effective_range_multiplier(), 1.08 * 1.34, 1e-12);
    EXPECT_NEAR(sword->get_effective_visual_scale_multiplier(), 1.08 * 1.34, 1e-12);
    auto pick = make_tool("镐头", 5, "sturdy", 2.0, 1);
    // Sturdy's +25% doubles to +50% at power 2, and one star adds 15%: 4 x 1.5 x 1.15 = 6.9.
    pick->efficiency = 4.0;
    EXPECT_NEAR(pick->get_effective_efficiency(), 4.0 * 1.5 * 1.15, 1e-12);
    auto valued = make_tool("镐头", 5, "sharp", 1.0, 2);
    valued->value = 120;
    EXPECT_EQ(valued->get_effective_value(), 322);
    // A worthless item still reports 1, because the effective value has a floor of 1.
    valued->value = 0;
    EXPECT_EQ(valued->get_effective_value(), 1);
    valued->enhance_level = 10; // enhance never changes the value
    valued->value = 120;
    EXPECT_EQ(valued->get_effective_value(), 322);
}

// The static helpers behind the limited weapons, tested without an item. A loss is lifted to
// neutral, and a gain is halved or capped depending on the helper.
TEST(ItemDataToolStats, LimitedWeaponRules) {
    struct Case {
        double mult, capped;
    };
    // The multiplier is clamped to 1.0 to 1.5, so 0.8 rises to 1.0, 1.7 drops to 1.5 and 1.2
    // passes unchanged.
    for (const Case& c : {Case{0.8, 1.0}, Case{1.2, 1.2}, Case{1.7, 1.5}, Case{1.0, 1.0}}) {
        EXPECT_NEAR(ItemDataTool::cap_gatling_multiplier(c.mult), c.capped, 1e-12) << c.mult;
    }
    EXPECT_DOUBLE_EQ(ItemDataTool::cap_gatling_bonus_fraction(0.9), 0.5);
    EXPECT_DOUBLE_EQ(ItemDataTool::cap_gatling_bonus_fraction(-0.2), 0.0);
    EXPECT_DOUBLE_EQ(ItemDataTool::cap_gatling_bonus_fraction(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_DOUBLE_EQ(ItemDataTool::scale_gatling_bonus_amount(0.4), 0.2);
    // Half of 5 is 2.5, which rounds up to 3. A negative flat bonus counts as none.
    EXPECT_EQ(ItemDataTool::scale_gatling_flat_bonus(5), 3);
    EXPECT_EQ(ItemDataTool::scale_gatling_flat_bonus(-5), 0);
    EXPECT_DOUBLE_EQ(ItemDataTool::scale_gatling_lifesteal_efficiency(-1.0), 0.0);
    // With a base of 0 there is nothing to measure a gain against, so the boosted value is kept
    // whole. Otherwise half the gain counts: from 2 to 3 gives 2.5, while a drop from 2 to 1 is
    // ignored and leaves 2.
    EXPECT_DOUBLE_EQ(ItemDataTool::cap_gatling_stat_bonus(0.0, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(ItemDataTool::cap_gatling_stat_bonus(2.0, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(ItemDataTool::cap_gatling_stat_bonus(2.0, 3.0), 2.5);
}

class ItemDataToolTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        register_test_scenes();
    }
};

// A template path identifies the gatling even under another name. Without a path the name must end
// in the base name, so an affix prefix is accepted, but a longer name that merely starts with it
// is not.
TEST_F(ItemDataToolTest, IdentityByPathThenName) {
    write(ItemDataTool::GATLING_RESOURCE_PATH, item("ItemDataTool", "加特林"));
    auto renamed = make_tool("旋转机枪", 20);
    renamed->template_item_path = ItemDataTool::GATLING_RESOURCE_PATH;
    EXPECT_TRUE(renamed->is_gatling());
    EXPECT_TRUE(load_as<ItemDataTool>(ItemDataTool::GATLING_RESOURCE_PATH)->is_gatling());
    EXPECT_TRUE(make_tool("锋利的加特林", 1)->is_gatling());
    EXPECT_FALSE(make_tool("加特林的仿制品", 1)->is_gatling());
    // The limited bonuses cover more than the gatling: the electric pickaxe falls under them as
    // well.
    EXPECT_TRUE(make_tool("电动矿镐", 1)->has_limited_combat_bonus_efficiency());
    EXPECT_FALSE(make_tool("长剑", 1)->has_limited_combat_bonus_efficiency());
}

// A legendary getter answers only when the item has the matching affix and, for weapon affixes, a
// scene of the matching kind. Otherwise it returns zero or false, so callers need no check of
// their own.
TEST_F(ItemDataToolTest, LegendaryGettersNeedTheirKind) {
    auto sword = make_tool("长剑", 10, "sword_qi", 1.5);
    sword->tool_scene_path = SWORD_SCENE;
    EXPECT_TRUE(sword->has_legendary_sword_qi());
    EXPECT_EQ(sword->get_legendary_sword_qi_quench_count(), 2); // estimated from the power
    sword->forged_quench_count = 7;
    EXPECT_EQ(sword->get_legendary_sword_qi_quench_count(), 7); // a forged count wins
    EXPECT_EQ(sword->get_legendary_sword_qi_damage(40), 51);    // 0.75 x (1 + 1.5 x 7 / 15) = 1.275
    EXPECT_EQ(sword->get_legendary_sword_qi_damage(), 13);      // of its own swing damage 10
    sword->forged_quench_count = -3;                            // counts as none
    EXPECT_EQ(sword->get_legendary_sword_qi_quench_count(), 2);
    // The affix and the forged count stay as they were. Only the scene changes, and that alone
    // turns the sword qi off.
    sword->tool_scene_path = BOW_SCENE;
    EXPECT_FALSE(sword->has_legendary_sword_qi());
    EXPECT_EQ(sword->get_legendary_sword_qi_damage(100), 0);
    auto bow = make_tool("弓", 10, "multishot", 1.25);
    bow->tool_scene_path = BOW_SCENE;
    EXPECT_EQ(bow->get_legendary_multishot_count(), 4);
    auto spear = make_tool("长枪", 10, "spear_blossom");
    spear->tool_scene_path = SPEAR_SCENE;
    EXPECT_EQ(spear->get_legendary_spear_blossom_count(), 3);
    EXPECT_EQ(spear->get_legendary_spear_blossom_damage(50), 10);
    // The spear carries the blossom affix, so the lunge getter finds nothing to report although
    // the weapon kind is right.
    EXPECT_DOUBLE_EQ(spear->get_legendary_spear_lunge_dash_px(), 0.0);
    auto pick = make_tool("镐头", 5, "fortune", 2.0); // fortune needs no kind
    EXPECT_NEAR(pick->get_legendary_fortune_chance(), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(pick->get_legendary_cleave_chance(), 0.0);
    EXPECT_EQ(make_tool("钓竿", 1, "soul_hook", 2.0)->get_legendary_soul_hook_damage(), 20);
}

// Stands in for the wearer's set bonus. It grants ricochet and nothing else, and a test can switch
// the grant off between calls because the mods are worked out again on each call.
struct FakeGrants : GrantedAffixSource {
    bool ricochet = true;
    double power = 1.0;
    bool has_granted_affix(const std::string& id) const override { return ricochet && id == "ricochet"; }
    double get_granted_affix_power_mult(const std::string&) const override { return power; }
};

TEST_F(ItemDataToolTest, ProjectileModifiersWithTheBossSetGrant) {
    FakeGrants grants;
    auto scatter = make_tool("霰弹枪", 10, "scatter");
    scatter->tool_scene_path = GUN_SCENE;
    // The scatter comes from the gun's own affix and the ricochet from the grant, so this one
    // result shows both sources being merged.
    ProjectileAffixMods mods = scatter->get_legendary_projectile_mods(&grants);
    EXPECT_TRUE(mods.has_scatter);
    EXPECT_EQ(mods.scatter_count, 3);
    EXPECT_DOUBLE_EQ(mods.scatter_spread_deg, 24.0);
    EXPECT_TRUE(mods.has_ricochet);
    EXPECT_EQ(mods.ricochet_count, 3);
    EXPECT_FALSE(mods.enemy_piercing);
    grants.ricochet = false;
    EXPECT_FALSE(scatter->get_legendary_projectile_mods(&grants).has_ricochet);
    // A gun that fires something else pierces nothing and is granted no bounces.
    auto orb = make_tool("法球枪", 10, "pierce");
    orb->tool_scene_path = ORB_GUN_SCENE;
    grants.ricochet = true;
    EXPECT_TRUE(orb->get_legendary_projectile_mods(&grants).empty());
    orb->tool_scene_path = GUN_SCENE;
    // The same pierce affix takes effect once the gun fires its ordinary bullet. A null grant
    // source is accepted and simply grants nothing.
    EXPECT_TRUE(orb->get_legendary_projectile_mods(nullptr).enemy_piercing);
    auto sword = make_tool("长剑", 10, "scatter");
    sword->tool_scene_path = SWORD_SCENE;
    EXPECT_TRUE(sword->get_legendary_projectile_mods(&grants).empty());
}

// Finding a scene only reads, while resolving also stores the path on the item. The order of the
// steps matters, since each call starts from the path the step before it left behind.
TEST_F(ItemDataToolTest, SceneBindingFromTheTemplate) {
    auto copy = copy_of(SWORD);
    auto tool = std::static_pointer_cast<ItemDataTool>(copy);
    tool->tool_scene_path.clear();
    EXPECT_EQ(tool->find_tool_scene_path(), "res://scenes/tools/sword_scene/sword");
    EXPECT_TRUE(tool->tool_scene_path.empty());                                    // finding changes nothing
    EXPECT_EQ(tool->resolve_tool_scene(), "res://scenes/tools/sword_scene/sword"); // the sword's scene
    EXPECT_EQ(tool->tool_scene_path, "res://scenes/tools/sword_scene/sword");
    // A path that is set but not registered gives an empty result. The template is not asked here,
    // unlike when the path is empty.
    tool->tool_scene_path = "res://scenes/tools/nowhere_scene/nowhere";
    EXPECT_EQ(tool->resolve_tool_scene(), ""); // no scene registered there
    tool->tool_scene_path = SWORD_SCENE;
    EXPECT_EQ(tool->resolve_tool_scene(), SWORD_SCENE);
    auto bare = make_tool("无名", 1);
    // An item without a scene takes over the path of the source it is handed.
    bare->ensure_runtime_tool_scene_binding(tool.get());
    EXPECT_EQ(bare->tool_scene_path, SWORD_SCENE);
    EXPECT_EQ(make_tool("无名", 1)->resolve_tool_scene(), "");
}

// Records what use passes on, so the test can compare both the tool and its source by pointer.
struct Wielder : ItemUseTarget {
    bool player = true;
    std::shared_ptr<ItemDataTool> tool;
    std::shared_ptr<ItemData> source;
    int calls = 0;
    bool is_player() const override { return player; }
    void equip_tool(const std::shared_ptr<ItemDataTool>& t, const std::shared_ptr<ItemData>& s) override {
        tool = t;
        source = s;
        ++calls;
    }
};

TEST_F(ItemDataToolTest, UseWieldsTheItemAsItsOwnSource) {
    auto tool = load_as<ItemDataTool>(SWORD);
    Wielder player;
    tool->use(&player);
    EXPECT_EQ(player.tool, tool);
    EXPECT_EQ(player.source, tool);
    Wielder other;
    other.player = false;
    // Another wielder gets the tool without a source item; only a player is given the item as its
    // own source.
    tool->use(&other);
    EXPECT_EQ(other.tool, tool);
    EXPECT_EQ(other.source, nullptr);
    tool->use(nullptr);
}

// Each shot first makes room, then spawns and registers, as the loop does. Instance ids are kept
// rather than pointers because the nodes may be gone by the time they are looked at.
TEST(GatlingBullets, TheHundredAndFiftyFirstFreesTheOldest) {
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node>();
    std::vector<ObjectID> ids;
    for (int i = 0; i < 151; ++i) {
        ItemDataTool::prepare_gatling_projectile_spawn(&tree);
        Node* bullet = level->make_child<Node>();
        ItemDataTool::register_gatling_projectile(bullet);
        ItemDataTool::register_gatling_projectile(bullet); // a second registration changes nothing
        ids.push_back(bullet->get_instance_id());
    }
    // A queued free takes effect only at the end of the frame, so the first bullet must not be
    // checked before this flush.
    tree.flush_end_of_frame();
    EXPECT_FALSE(is_instance_valid(ids[0]));
    EXPECT_TRUE(is_instance_valid(ids[1]));
    EXPECT_EQ(ItemDataTool::count_active_gatling_projectiles(&tree), 150);
    GatlingProjectileList* list = GatlingProjectileList::for_tree(&tree);
    EXPECT_EQ(list->size(), 150);
    // A bullet that leaves on its own frees its place at once.
    Node* early = dynamic_cast<Node*>(ObjectDB::get_instance(ids[5]));
    ASSERT_NE(early, nullptr);
    early->queue_free();
    tree.flush_end_of_frame();
    EXPECT_EQ(list->size(), 149);
    // With 149 bullets listed there is already room for one more below the limit of 150, so this
    // call must free none. The flush that follows would reveal a wrongly queued bullet.
    ItemDataTool::prepare_gatling_projectile_spawn(&tree);
    EXPECT_EQ(list->size(), 149); // room for one more: nothing freed
    tree.flush_end_of_frame();
    EXPECT_TRUE(is_instance_valid(ids[1]));
    EXPECT_EQ(ItemDataTool::count_active_gatling_projectiles(nullptr), 0);
    ItemDataTool::register_gatling_projectile(nullptr);
}

} // namespace
