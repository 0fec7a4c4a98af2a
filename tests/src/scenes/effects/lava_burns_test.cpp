// The two lava burns: the lava fish sword's on an enemy (its tick from the hit, exactly ten ticks at any
// frame rate, the refresh, the chance, the end with the host) and the lava swordfish's on the player (the
// waits for invincibility, the aegis, the double mitigation, the debuff entry).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_test_support.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"
#include "src/scenes/effects/burn/lava_swordfish_burn.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/sword_scene/fish_sword_lava.hpp"

namespace {

using combat_test::FakeFighter;
using combat_test::FakePlayer;

// A bare tree with one level node for the sword burn tests. The pointers handed out are borrowed
// from the tree and die with it, so a World has to outlive every use of its fighters.
struct World {
    SceneTree tree;
    Node2D* level = nullptr;
    World() {
        level = tree.get_root()->make_child<Node2D>();
        tree.step(1);
    }
    // The large default health keeps a burn from killing its host: ten ticks of 18 take only 180.
    // The group and the hurt layer mark the fighter as an enemy, which a bare fake is not set up
    // as here.
    FakeFighter* enemy(int64_t health = 100000) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(level, {0, 0}, health, 4.0f);
        e->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
};

// Looks the burn up by its node name and gives null once it has ended or if it never began, so the
// tests use it both to reach the burn and to prove that it is gone.
LavaSwordWeaponBurn* burn_of(Node* host) {
    return dynamic_cast<LavaSwordWeaponBurn*>(host->find_child(LavaSwordWeaponBurn::NODE_NAME, false));
}

// Built by hand instead of being loaded, so that the base damage is the number the test chose and
// the expected ticks can be worked out from it.
std::shared_ptr<ItemDataTool> lava_item(int64_t damage) {
    auto item = std::make_shared<ItemDataTool>();
    item->name = "岩浆剑鱼";
    item->tool_scene_path = FishSwordLava::SCENE_PATH;
    item->template_item_path = "res://resources/tools/weapons/sword/岩浆剑鱼";
    item->base_damage = damage;
    return item;
}

// A positive hit sets the tick; a hit of zero or less falls back to the item's damage, so 50 at
// 0.18 gives 9 for both 0 and -7. A hit of 3 gives 0.54, which rounds to 1. A ratio that is not a
// number counts as 0.18. The largest int64 must come back unchanged, although as a double it
// rounds up to a value just past the int64 range.
TEST(LavaSwordBurn, TheTickIsASharedOfTheHitOrOfTheItemAndAtLeastOne) {
    struct Case {
        int64_t item_damage; // 0: no item
        int64_t hit;
        double ratio;
        int64_t tick;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {50, 100, 0.18, 18}, {50, 0, 0.18, 9},
        {0, 0, 0.18, 14},    {50, -7, 0.18, 9},
        {50, 3, 0.18, 1},    {50, 100, nan, 18},
        {50, 100, 0.5, 50},  {0, std::numeric_limits<int64_t>::max(), 1.0, std::numeric_limits<int64_t>::max()}};
    for (const Case& c : cases) {
        // A new sword for each case, so no item or ratio carries over from the case before;
        // without an item, current_tool_data is left as constructed.
        FishSwordLava sword;
        if (c.item_damage > 0) sword.current_tool_data = lava_item(c.item_damage);
        sword.lava_burn_damage_ratio = c.ratio;
        EXPECT_EQ(sword.burn_tick_for(c.hit), c.tick) << c.item_damage << " / " << c.hit << " / " << c.ratio;
    }
}

TEST(LavaSwordBurn, AThreeSecondBurnDealsExactlyTenTicksAtAnyFrameRate) {
    for (int fps : {30, 60, 144}) {
        World w;
        FakeFighter* e = w.enemy();
        ASSERT_NE(LavaSwordWeaponBurn::apply_to(e, 18.0, 3.0), nullptr);
        EXPECT_NE(BurnDebuffVfx::find(e, LavaSwordWeaponBurn::VFX_NODE_NAME), nullptr);
        const double dt = 1.0 / fps;
        // Stops between the ninth tick at 2.7 s and the tenth at 3.0 s. At 30 frames a second this
        // is 88 frames, or about 2.93 s, which leaves room for rounding in the summed frame times.
        const int before_end = int(std::floor(2.95 * fps));
        w.tree.step(before_end, dt);
        EXPECT_EQ(e->damage_taken.size(), 9u) << fps;
        // Two more seconds run far past the end, so an eleventh tick would show up in the count.
        w.tree.step(fps * 2, dt);
        EXPECT_EQ(e->damage_taken.size(), 10u) << fps;
        for (int64_t d : e->damage_taken) EXPECT_EQ(d, 18);
        EXPECT_EQ(burn_of(e), nullptr) << fps;
        EXPECT_EQ(BurnDebuffVfx::find(e, LavaSwordWeaponBurn::VFX_NODE_NAME), nullptr) << fps;
    }
}

// The refresh restarts the count instead of adding a second burn: three old ticks by 0.9 s plus
// ten new ones make 13. Index 2 is therefore the last tick of 18, index 3 the first of 5 and index
// 12 the last.
TEST(LavaSwordBurn, ASecondHitRefreshesTheOneBurnWithItsOwnTick) {
    World w;
    FakeFighter* e = w.enemy();
    LavaSwordWeaponBurn::apply_to(e, 18.0, 3.0);
    w.tree.step(60, 1.0 / 60.0); // 1 s: three ticks of 18
    LavaSwordWeaponBurn::apply_to(e, 5.0, 3.0);
    int burns = 0;
    for (Node* c : e->get_children()) burns += dynamic_cast<LavaSwordWeaponBurn*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(burns, 1);
    // Four seconds, more than the refreshed three, so the new burn has surely run out before the
    // ticks are counted.
    w.tree.step(240, 1.0 / 60.0);
    ASSERT_EQ(e->damage_taken.size(), 13u);
    EXPECT_EQ(e->damage_taken[2], 18);
    EXPECT_EQ(e->damage_taken[3], 5);
    EXPECT_EQ(e->damage_taken[12], 5);
}

// An infinite damage becomes a tick of 1 and a duration that is not a number becomes the ten ticks
// of a 3 s burn. Negative values do not cancel a burn: the tick stays at 1 and the count at one
// tick.
TEST(LavaSwordBurn, BadValuesTakeTheirDefaultsAndAFailedRollOrAnInvalidTargetBurnsNothing) {
    World w;
    FakeFighter* e = w.enemy();
    LavaSwordWeaponBurn* burn = LavaSwordWeaponBurn::apply_to(e, std::numeric_limits<double>::infinity(),
                                                              std::numeric_limits<double>::quiet_NaN());
    ASSERT_NE(burn, nullptr);
    EXPECT_EQ(burn->get_tick_damage(), 1);
    EXPECT_EQ(burn->get_total_ticks(), 10);
    burn->refresh(-40.0, -2.0);
    EXPECT_EQ(burn->get_tick_damage(), 1);
    EXPECT_EQ(burn->get_total_ticks(), 1); // 0.1 s rounds to one tick

    FakeFighter* other = w.enemy();
    // This target is as valid as the first one, so only the chance of 0 can be what refuses the
    // burn.
    EXPECT_EQ(LavaSwordWeaponBurn::apply_to(other, 10.0, 3.0, 0.0), nullptr);
    EXPECT_EQ(LavaSwordWeaponBurn::apply_to(nullptr, 10.0, 3.0), nullptr);
    Node2D* prop = w.level->make_child<Node2D>(); // takes no damage
    EXPECT_EQ(LavaSwordWeaponBurn::apply_to(prop, 10.0, 3.0), nullptr);
}

// The host starts with 1000 hit points and the ticks are 10, so the whole burn could take only
// 100. Its death comes from the health set to 0 below, not from the burn itself.
TEST(LavaSwordBurn, ABurnEndsWithItsHostsDeathAndTakesItsFlamesAlong) {
    World w;
    FakeFighter* e = w.enemy(1000);
    LavaSwordWeaponBurn::apply_to(e, 10.0, 3.0);
    w.tree.step(20);
    // Fills the fighter's health_component field with its own health before the death, so that the
    // burn's host has one to be read from.
    e->health_component = e->health;
    e->health->set_current_health(0);
    w.tree.step(2);
    EXPECT_EQ(burn_of(e), nullptr);
    EXPECT_EQ(BurnDebuffVfx::find(e, LavaSwordWeaponBurn::VFX_NODE_NAME), nullptr);
}

TEST(LavaSwordBurn, TheBladesHitSetsTheTargetBurningFromTheRolledDamage) {
    World w;
    auto* player = w.level->make_child<FakePlayer>();
    std::unique_ptr<Node> made = SceneRegistry::instantiate(FishSwordLava::SCENE_PATH);
    // The raw pointer is taken before the move; afterwards the player owns the sword and made is
    // empty.
    auto* sword = dynamic_cast<FishSwordLava*>(made.get());
    ASSERT_NE(sword, nullptr);
    player->add_child(std::move(made));
    sword->setup(player, lava_item(100));
    w.tree.step(2);
    FakeFighter* e = w.enemy();
    HitArea2D* blade = sword->get_hit_area();
    ASSERT_TRUE(blade->has_meta(HitArea2D::PLAYER_WEAPON_BURN_SOURCE_META));
    // The hit is applied directly, without waiting for an overlap, and no frame passes before the
    // checks. The single damage entry is therefore the blade's own and not a tick of the burn.
    ASSERT_TRUE(combat_test::hurt_of(e)->apply_hit_from(blade));
    ASSERT_EQ(e->damage_taken.size(), 1u);
    LavaSwordWeaponBurn* burn = burn_of(e);
    ASSERT_NE(burn, nullptr);
    // The expected tick is worked out from the damage that landed, not from the item's 100, so a
    // rolled value does not matter: a hit of 110 gives 19.8 and so a tick of 20.
    EXPECT_EQ(burn->get_tick_damage(), int64_t(std::round(double(e->damage_taken[0]) * 0.18)));
}

// ------------------------------------------------------------------ the swordfish's burn on the player

class SwordfishBurnTest : public ::testing::Test {
protected:
    // Builds a real player beside the event and affix services. The equipment is handed over
    // before the player enters the tree, and the maximum health is raised before the current
    // health so that 1000 fits under it. The player pointer stays valid after the move because the
    // level then owns the node.
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        affixes = tree.get_root()->make_child<EquipAffixEffects>();
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        player->set_equip_inventory_data(equip);
        equip->ensure_slot_count();
        level->add_child(std::move(node));
        tree.step(1);
        player->health_component->set_max_health(1000);
        player->health_component->set_current_health(1000);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    int64_t hp() const { return player->health_component->get_current_health(); }
    LavaSwordfishBurn* burn() const {
        return dynamic_cast<LavaSwordfishBurn*>(player->find_child(LavaSwordfishBurn::NODE_NAME, false));
    }

    SceneTree tree;
    EquipAffixEffects* affixes = nullptr;
    Node2D* level = nullptr;
    Player* player = nullptr;
    // Shared with the player, so a test can put armour straight into a slot. The derived values do
    // not follow by themselves here: the tests call refresh_from_player or refresh_stats after
    // such a change.
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
};

// The first tick comes after 0.3 s. Each later one also waits out the 0.5 s of invincibility that
// the tick before it caused, so the last falls at 0.3 + 9 * 0.8 = 7.5 s. The wider tolerance on
// the last tick allows for frame rounding added up over nine gaps.
TEST_F(SwordfishBurnTest, TenTicksComeInAboutSevenAndAHalfSecondsWithTheDebuffEntry) {
    ASSERT_NE(LavaSwordfishBurn::attach(player, 10.0, 3.0), nullptr);
    ASSERT_NE(player->buff_component, nullptr);
    EXPECT_TRUE(player->has_buff(LavaSwordfishBurn::DEBUFF_ID));
    EXPECT_NE(BurnDebuffVfx::find(player, LavaSwordfishBurn::VFX_NODE_NAME), nullptr);
    int drops = 0;
    int64_t last = hp();
    double first_drop_at = -1.0, last_drop_at = -1.0;
    for (int frame = 1; frame <= 60 * 9; ++frame) {
        tree.step(1, 1.0 / 60.0);
        // Counts frames in which health fell, so two ticks landing in one frame would show as too
        // few drops.
        if (hp() < last) {
            ++drops;
            if (first_drop_at < 0) first_drop_at = frame / 60.0;
            last_drop_at = frame / 60.0;
        }
        last = hp();
    }
    EXPECT_EQ(drops, 10);
    EXPECT_NEAR(first_drop_at, 0.3, 0.03);
    EXPECT_NEAR(last_drop_at, 7.5, 0.25);
    EXPECT_EQ(hp(), 1000 - 10 * 10);
    EXPECT_EQ(burn(), nullptr);
    EXPECT_FALSE(player->has_buff(LavaSwordfishBurn::DEBUFF_ID));
    EXPECT_EQ(BurnDebuffVfx::find(player, LavaSwordfishBurn::VFX_NODE_NAME), nullptr);
}

// In 1.5 s an unhindered burn would have ticked at 0.3 s, so zero ticks shows that its clock is
// held and not merely its damage. Attaching again rounds 3.4 to a tick of 3 and reuses the burn
// already there.
TEST_F(SwordfishBurnTest, TheBurnWaitsOutInvincibilityAndARefreshTakesTheNewTick) {
    LavaSwordfishBurn::attach(player, 10.0, 3.0);
    player->start_invincibility(2.0);
    tree.step(90, 1.0 / 60.0); // 1.5 s invincible: the burn stands still
    EXPECT_EQ(burn()->get_ticks_done(), 0);
    EXPECT_EQ(hp(), 1000);
    LavaSwordfishBurn::attach(player, 3.4, 3.0);
    EXPECT_EQ(burn()->get_tick_damage(), 3);
    int burns = 0;
    for (Node* c : player->get_children()) burns += dynamic_cast<LavaSwordfishBurn*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(burns, 1);
}

TEST_F(SwordfishBurnTest, TheTimeLeftAfterATickCountsOnceThePlayerCanBeHurtAgain) {
    // Frames of 0.25 s, the longest the main loop hands out. The first tick falls at 0.5 s with 0.2 s left
    // over; the player is invincible for the next 0.5 s (two frames), and in the frame it ends the left-over
    // 0.2 s and that frame's 0.25 s make the next 0.3 s at once: the second tick comes in the fourth frame,
    // not a frame later.
    LavaSwordfishBurn::attach(player, 10.0, 3.0);
    // One entry for each frame: 0.25 s is short of the first tick, 0.5 s passes it, the third
    // frame is spent invincible and the fourth brings the second tick.
    const int64_t expected_hp[] = {1000, 990, 990, 980};
    for (int frame = 0; frame < 4; ++frame) {
        tree.step(1, 0.25);
        EXPECT_EQ(hp(), expected_hp[frame]) << "after frame " << frame + 1;
    }
    EXPECT_EQ(burn()->get_ticks_done(), 2);
}

TEST_F(SwordfishBurnTest, AnAegisShieldTakesOneWholeTickAndTheTickStillCounts) {
    // The item is duplicated before its affix is changed, so the edit is made on a copy.
    auto item = std::dynamic_pointer_cast<ItemDataEquip>(
        ItemTemplates::load_item("res://resources/equip/armor/铁甲", "test")->duplicate_item(true));
    ASSERT_NE(item, nullptr);
    item->affix_id = "aegis";
    equip->slot_datas[size_t(InventoryDataEquip::ARMOR)] = std::make_shared<SlotData>(item, 1);
    // The service has to read the equipment again after the slot is filled, or there would be no
    // shield to take the tick.
    affixes->refresh_from_player(player);
    ASSERT_TRUE(affixes->has_active_shield());
    LavaSwordfishBurn::attach(player, 10.0, 3.0);
    // 20 frames are 0.33 s, enough for the first tick at 0.3 s and for no second one.
    tree.step(20, 1.0 / 60.0);
    EXPECT_EQ(burn()->get_ticks_done(), 1);
    EXPECT_EQ(hp(), 1000);
    EXPECT_FALSE(affixes->has_active_shield());
}

TEST_F(SwordfishBurnTest, DefenceActsTwiceOnATick) {
    // A tick of twice the defence becomes the defence in the tick, then the intake's floor (5 % of it,
    // rounded up): with defence 5 a tick of 10 costs 1 hit point.
    auto item = std::dynamic_pointer_cast<ItemDataEquip>(
        ItemTemplates::load_item("res://resources/equip/armor/铁甲", "test")->duplicate_item(true));
    ASSERT_NE(item, nullptr);
    equip->slot_datas[size_t(InventoryDataEquip::ARMOR)] = std::make_shared<SlotData>(item, 1);
    player->refresh_stats();
    tree.step(2);
    const int64_t defence = player->get_total_defence();
    ASSERT_GT(defence, 0);
    // Tying the tick to the armour's own defence keeps the arithmetic valid if the item's numbers
    // change. With a defence of 30, a tick of 60 becomes 30, then 5 % of that is 1.5, which costs
    // 2.
    LavaSwordfishBurn::attach(player, double(2 * defence), 3.0);
    tree.step(20, 1.0 / 60.0);
    EXPECT_EQ(hp(), 1000 - int64_t(std::ceil(double(defence) * 0.05)));
}

// Death must take away the debuff entry as well as the burn node. The last check passes a real
// node inside the tree that is not a player, so being in the tree is not enough to get a burn.
TEST_F(SwordfishBurnTest, ADeadPlayerEndsTheBurnAndAnInvalidOneGetsNone) {
    LavaSwordfishBurn::attach(player, 10.0, 3.0);
    player->health_component->set_current_health(0);
    tree.step(2);
    EXPECT_EQ(burn(), nullptr);
    EXPECT_FALSE(player->has_buff(LavaSwordfishBurn::DEBUFF_ID));
    EXPECT_EQ(LavaSwordfishBurn::attach(nullptr, 10.0, 3.0), nullptr);
    EXPECT_EQ(LavaSwordfishBurn::attach(level, 10.0, 3.0), nullptr);
}

} // namespace
