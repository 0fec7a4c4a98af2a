// The boss-set procs of the weapon affix service on a real player wearing the set: the cursed spirit
// set's formation under the hit enemy (30 a tick without a weapon, one per 200 ms, none from a
// formation's own tick, at the player for an enemy at the origin) and the element mage set's orb (8 % of
// the hits, the weapon's damage and range, no afterglow, its own split allowed).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"
#include "tests/src/components/combat_test_support.hpp"

namespace {

using combat_test::FakeFighter;

constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

class SetProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        sets = tree.get_root()->make_child<BossSetEffects>();
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        fx->set_random_source([this] { return roll; });
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        player->set_equip_inventory_data(equip);
        equip->ensure_slot_count();
        player->set_position({100, 100});
        level->add_child(std::move(node));
        target = combat_test::add_fighter<FakeFighter>(level, {220, 100}, 10000, 8.0f);
        target->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(target)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        tree.step(1);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    void wear_set(const std::string& set_id) {
        for (const std::string& p : BossSetCatalog::piece_paths(*BossSetCatalog::find_set(set_id))) {
            auto item = ItemTemplates::load_item(p, "test")->duplicate_item(true);
            item->template_item_path = p;
            equip->slot_datas[size_t(InventoryDataEquip::slot_index_for_item(item.get()))] =
                std::make_shared<SlotData>(item, 1);
        }
        sets->refresh_from_player(player);
    }
    std::shared_ptr<ItemDataTool> wield_sword() {
        auto item =
            std::dynamic_pointer_cast<ItemDataTool>(ItemTemplates::load_item(SWORD, "test")->duplicate_item(true));
        player->equip_tool(item);
        tree.step(1);
        return item;
    }
    template <class T>
    std::vector<T*> in_level() const {
        std::vector<T*> out;
        for (Node* n : level->get_children())
            if (auto* t = dynamic_cast<T*>(n); t != nullptr && !t->is_queued_for_deletion()) out.push_back(t);
        return out;
    }

    SceneTree tree;
    BossSetEffects* sets = nullptr;
    WeaponAffixEffects* fx = nullptr;
    Node2D* level = nullptr;
    Player* player = nullptr;
    FakeFighter* target = nullptr;
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    double roll = 0.0;
};

TEST_F(SetProcTest, TheCursedSpiritSetPlacesAFormationUnderTheEnemyOncePerFifthOfASecond) {
    wear_set("cursed_spirit");
    ASSERT_TRUE(sets->has_curse_formation_on_hit());
    // Without a weapon: 100 x 0.3 a tick, radius 50, fuse 0.5 s, four ticks over 1.6 s.
    fx->apply_player_weapon_hit_effects(player, target, 10);
    auto placed = in_level<CurseGroundHazard>();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->get_damage_per_tick(), 30);
    EXPECT_DOUBLE_EQ(placed[0]->get_radius(), 50.0);
    EXPECT_DOUBLE_EQ(placed[0]->get_fuse_sec(), 0.5);
    EXPECT_DOUBLE_EQ(placed[0]->get_active_sec(), 1.6);
    EXPECT_FALSE(placed[0]->targets_player());
    EXPECT_LT(placed[0]->get_global_position().distance_to(target->get_global_position()), 0.01f);
    EXPECT_EQ(WeaponAffixEffects::live_player_curse_formations(&tree).size(), 1u);

    struct Step {
        uint64_t advance_ms;
        bool from_formation;
        size_t expected;
    };
    // 150 ms after the first: still cooling down; 210 ms after it: the second; a formation's own tick
    // never places one; a hit that took nothing places nothing.
    for (const Step s : {Step{150, false, 1}, Step{60, false, 2}, Step{300, true, 2}}) {
        Time::advance_virtual_usec(s.advance_ms * 1000);
        fx->apply_player_weapon_hit_effects(player, target, 10, true, s.from_formation);
        EXPECT_EQ(in_level<CurseGroundHazard>().size(), s.expected) << s.advance_ms;
    }
    fx->apply_player_weapon_hit_effects(player, target, 0);
    EXPECT_EQ(in_level<CurseGroundHazard>().size(), 2u);

    // An enemy standing exactly at the origin gets its formation at the player's feet.
    Time::advance_virtual_usec(300 * 1000);
    target->set_global_position({0.0f, 0.0f});
    fx->apply_player_weapon_hit_effects(player, target, 10);
    placed = in_level<CurseGroundHazard>();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_LT(placed[2]->get_global_position().distance_to(player->get_global_position()), 0.01f);
}

TEST_F(SetProcTest, TheCursedSpiritSetFormationTakesItsShareOfTheWeaponsDamage) {
    wear_set("cursed_spirit");
    auto sword = wield_sword();
    fx->apply_player_weapon_hit_effects(player, target, 10);
    auto placed = in_level<CurseGroundHazard>();
    ASSERT_EQ(placed.size(), 1u);
    const double expected = std::round(double(sword->get_effective_base_damage()) * 0.3);
    EXPECT_EQ(placed[0]->get_damage_per_tick(), std::max<int64_t>(1, int64_t(expected)));
}

TEST_F(SetProcTest, TheElementMageSetLaunchesAnOrbAtTheHitEnemyOnItsChance) {
    wear_set("element_mage");
    ASSERT_TRUE(sets->has_granted_affix("element_orb"));
    // No weapon: no orb.
    fx->apply_player_weapon_hit_effects(player, target, 10);
    tree.step(1);
    EXPECT_TRUE(in_level<PlayerElementOrb>().empty());

    auto sword = wield_sword();
    struct Case {
        double roll;
        size_t orbs;
    };
    for (const Case c : {Case{0.09, 0}, Case{0.08, 1}}) {
        roll = c.roll;
        fx->apply_player_weapon_hit_effects(player, target, 10);
        // It joins the level at the end of the frame.
        EXPECT_TRUE(in_level<PlayerElementOrb>().empty());
        tree.step(1);
        EXPECT_EQ(in_level<PlayerElementOrb>().size(), c.orbs) << c.roll;
    }
    PlayerElementOrb* orb = in_level<PlayerElementOrb>()[0];
    const double range = 480.0 * sword->get_effective_range_multiplier();
    EXPECT_EQ(orb->get_target(), target);
    EXPECT_EQ(orb->get_attacking_player(), player);
    EXPECT_EQ(orb->get_mode(), PlayerElementOrb::Mode::PLAYER);
    EXPECT_EQ(orb->damage, std::max<int64_t>(1, sword->get_effective_base_damage()));
    EXPECT_NEAR(orb->get_travel_budget(), 1.2 * range, 1e-6);
    EXPECT_NEAR(orb->get_acquire_range(), std::min(range, 500.0), 1e-6);
    EXPECT_TRUE(orb->suppresses_staff_exclusive_affixes());
    EXPECT_TRUE(orb->allows_staff_split());
    EXPECT_EQ(fx->count_player_staff_splits(), 0);

    // The orb flies into the enemy and its hit is the player's: the target loses health.
    roll = 1.0;
    for (int i = 0; i < 120 && target->damage_taken.empty(); ++i) tree.step(1);
    EXPECT_FALSE(target->damage_taken.empty());
}

} // namespace
