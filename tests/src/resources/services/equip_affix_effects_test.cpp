// The legendary armour affixes on a real player body: the aegis shield and its recharge, thorns around the
// attacker, regeneration with its carried-over time, the holy revive once per level (and out of DEAD),
// poise and its cooldown, and the set grants that a worn piece overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {

// A plain enemy that counts the damage it takes.
class Target : public Node2D, public CombatDamageTarget {
public:
    // Sum of the amounts handed to take_damage. Health is left untouched there, so a target can be
    // hit again and again without dying.
    int64_t taken = 0;
    HealthComponent* health = nullptr;
    Target() {
        health = make_child<HealthComponent>();
        health->set_max_health(10000);
    }
    void _ready() override {
        add_to_group(GameGroups::ENEMY);
        health->set_current_health(10000);
    }
    void take_damage(int64_t amount, bool) override { taken += amount; }
};

// Puts a live player, the two effect services and one equipment inventory into a tree. The tests
// change the inventory through wear and wear_set, then let time pass or hit the player, and read
// the effects back from `affixes`. The tree owns the nodes, so the raw pointers are good only as
// long as it lives.
class AffixTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the virtual clock a 15 s cooldown passes without waiting. The switch is static, so
        // TearDown turns it back for the tests that follow.
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        sets = tree.get_root()->make_child<BossSetEffects>();
        affixes = tree.get_root()->make_child<EquipAffixEffects>();
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // Taken before the move below: `level` owns the node from then on and this pointer only
        // borrows it. The inventory is handed over and sized before the player enters the tree.
        player = dynamic_cast<Player*>(node.get());
        player->set_equip_inventory_data(equip);
        equip->ensure_slot_count();
        player->set_position({100, 100});
        level->add_child(std::move(node));
        tree.step(1);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    // A worn piece in `slot` carrying `affix` at `power`.
    void wear(int64_t slot, const std::string& affix, double power = 1.0) {
        // Indexed by slot, so the order has to match the InventoryDataEquip slot constants and
        // `slot` has to stay within 0 to 5.
        const char* paths[] = {"res://resources/equip/helmet/铁盔",     "res://resources/equip/armor/铁甲",
                               "res://resources/equip/necklace/铁项链", "res://resources/equip/gloves/铁手套",
                               "res://resources/equip/pants/铁裤",      "res://resources/equip/shoes/铁鞋"};
        // The affix is written to a duplicate, so the loaded template keeps its own fields.
        auto item = std::dynamic_pointer_cast<ItemDataEquip>(
            ItemTemplates::load_item(paths[slot], "test")->duplicate_item(true));
        item->affix_id = affix;
        item->affix_power_mult = power;
        equip->slot_datas[size_t(slot)] = std::make_shared<SlotData>(item, 1);
        // The slot was written directly, not through an inventory method, so the effects service
        // is told to read the equipment again.
        affixes->refresh_from_player(player);
    }
    // Each piece goes to the slot its item belongs in and replaces what was there; slots the set
    // has no piece for keep theirs. The affixes are refreshed once, after the last piece, so the
    // grant is judged on the full set. `set_id` must exist, since the result of find_set is
    // dereferenced at once.
    void wear_set(const std::string& set_id) {
        for (const std::string& p : BossSetCatalog::piece_paths(*BossSetCatalog::find_set(set_id))) {
            auto item = ItemTemplates::load_item(p, "test")->duplicate_item(true);
            item->template_item_path = p;
            equip->slot_datas[size_t(InventoryDataEquip::slot_index_for_item(item.get()))] =
                std::make_shared<SlotData>(item, 1);
        }
        affixes->refresh_from_player(player);
    }
    Target* enemy_at(Vector2 at) {
        auto* t = level->make_child<Target>();
        t->set_position(at);
        return t;
    }
    int64_t hp() const { return player->health_component->get_current_health(); }

    SceneTree tree;
    BossSetEffects* sets = nullptr;
    EquipAffixEffects* affixes = nullptr;
    Node2D* level = nullptr;
    Player* player = nullptr;
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
};

TEST_F(AffixTest, TheAegisShieldTakesOneHitWhateverItsSizeAndRechargesInItsCooldown) {
    wear(InventoryDataEquip::ARMOR, "aegis");
    ASSERT_TRUE(affixes->has_active_shield());
    ASSERT_NE(affixes->get_shield_visual(), nullptr);
    EXPECT_EQ(affixes->process_incoming_damage(player, 0), 0);
    EXPECT_TRUE(affixes->has_active_shield()); // 0 never uses it up
    // The blow is a hundred times the player's 100 health, so an unchanged 100 shows that the
    // shield took all of it and not a share.
    player->take_damage(10000, 2.0, false, nullptr);
    EXPECT_EQ(hp(), 100);
    EXPECT_FALSE(affixes->has_active_shield());
    EXPECT_DOUBLE_EQ(player->get_invincibility_remaining_sec(), Player::HIT_INVINCIBLE_SEC); // not the caller's 2 s
    EXPECT_NE(player->get_active_state(), Player::STATE::HURT);
    const Json entries = affixes->get_cooldown_display_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["affix_id"], "aegis");
    EXPECT_NEAR(entries[0]["total_sec"].get<double>(), 15.0, 1e-9);
    // 14.9 s falls just short of the 15 s cooldown; 0.2 s more makes 15.1, just past it.
    tree.advance(14.9);
    EXPECT_FALSE(affixes->has_active_shield());
    tree.advance(0.2);
    EXPECT_TRUE(affixes->has_active_shield());
}

TEST_F(AffixTest, TheFirstWornPieceSetsAnAffixAndBeatsASetGrant) {
    wear(InventoryDataEquip::HELMET, "thorns", 1.0);
    wear(InventoryDataEquip::SHOES, "thorns", 3.0);
    // Thorns reflect 2 per unit of power. The helmet alone gives 2, the shoes alone would give 6
    // and a sum 8, so the result shows that the helmet's piece counts and nothing is added up.
    EXPECT_DOUBLE_EQ(affixes->get_thorns_reflect_ratio(), 2.0);
    // Stone statue pieces grant aegis at power 3 (5 s); a worn aegis of power 1 keeps 15 s.
    wear_set("stone_statue");
    // The cooldown is 15 s divided by the power: 15 / 3 = 5 for the grant, 15 / 1 = 15 for the
    // worn piece below, which counts although it is the weaker of the two.
    EXPECT_DOUBLE_EQ(affixes->get_aegis_cooldown_sec(), 5.0);
    equip->slot_datas[InventoryDataEquip::NECKLACE] = nullptr;
    wear(InventoryDataEquip::NECKLACE, "aegis", 1.0);
    EXPECT_DOUBLE_EQ(affixes->get_aegis_cooldown_sec(), 15.0);
}

TEST_F(AffixTest, ThornsAnswerAnAttackerAroundItAndNeverAnAttackerless) {
    wear_set("minotaur"); // grants thorns at power 4: ratio 8
    // Measured from the attacker, `near` is 20 away and `far` 40, so the reach has to lie between
    // the two. The player itself stands 100 from the attacker.
    auto* attacker = enemy_at({200, 100});
    auto* near = enemy_at({220, 100});
    auto* far = enemy_at({240, 100});
    affixes->on_player_damaged(player, 30, attacker);
    // 30 damage times ratio 8 is 240, dealt in full to both targets in reach and not shared out
    // between them.
    EXPECT_EQ(attacker->taken, 240);
    EXPECT_EQ(near->taken, 240);
    EXPECT_EQ(far->taken, 0);
    affixes->on_player_damaged(player, 30, nullptr); // a burn tick
    EXPECT_EQ(attacker->taken, 240);
}

TEST_F(AffixTest, RegenerationTicksOncePerSecondCarriesTheRestAndRestartsAtFullHealth) {
    wear(InventoryDataEquip::ARMOR, "undying", 2.5); // 25 per second
    player->health_component->set_current_health(20);
    // One long frame pays a single tick of 25 (20 to 45), not two; the other 1.5 s stay on the
    // timer.
    tree.step(1, 2.5);
    EXPECT_EQ(hp(), 45);
    // A tiny frame is enough for the next tick, as more than a second is already due. About 0.52 s
    // remain afterwards.
    tree.step(1, 1.0 / 60.0); // 1.5 s carried over
    EXPECT_EQ(hp(), 70);
    player->health_component->set_current_health(100);
    // Full health clears the timer. Had it run on, 0.52 + 0.9 + 0.5 s would pass one second and
    // the 90 below would have been healed.
    tree.step(1, 0.9);
    player->health_component->set_current_health(90);
    tree.step(1, 0.5);
    EXPECT_EQ(hp(), 90); // the second started anew at full health
}

TEST_F(AffixTest, HolyRevivesOncePerLevelWithItsInvincibilityAndLeavesDead) {
    player->health_component->set_max_health(500);
    player->health_component->set_current_health(500);
    wear(InventoryDataEquip::HELMET, "holy");
    player->take_damage(100000, 0.5, false, nullptr);
    // The revive gives back 30 % of the maximum, 500 * 0.3 = 150, and its own 3 s of invincibility
    // replace the 0.5 s passed with the hit.
    EXPECT_EQ(hp(), 150);
    EXPECT_NE(player->get_active_state(), Player::STATE::DEAD);
    EXPECT_DOUBLE_EQ(player->get_invincibility_remaining_sec(), 3.0);
    ASSERT_NE(affixes->get_rebirth_visual(), nullptr);
    // The invincibility from the revive would swallow the second blow, so it is ended by hand.
    // With the revive used up, that blow kills.
    player->_end_invincibility();
    player->take_damage(100000, 0.5, false, nullptr);
    EXPECT_EQ(player->get_active_state(), Player::STATE::DEAD);
    // The next level: the revive is back, and it brings a dead body back to life.
    affixes->reset_combat_runtime_state(player);
    EXPECT_FALSE(affixes->is_holy_consumed());
    EXPECT_TRUE(affixes->try_holy_revive(player));
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    EXPECT_EQ(hp(), 150);
}

TEST_F(AffixTest, PoiseLastsItsTimeThenCoolsDownAndTheCooldownWaitsWhileTakenOff) {
    wear(InventoryDataEquip::ARMOR, "poise");
    affixes->try_trigger_poise_on_attack();
    EXPECT_TRUE(affixes->has_active_poise());
    tree.step(1);
    EXPECT_TRUE(player->is_poise_outline_on());
    // Hits do not stagger while poise holds.
    player->take_damage(10, 0.0, false, nullptr);
    EXPECT_NE(player->get_active_state(), Player::STATE::HURT);
    // Poise lasts about 5 s. At 4.8 s it still holds and no cooldown is listed; 0.4 s later it is
    // over and the 40 s cooldown has begun, with roughly 0.2 s of it spent.
    tree.advance(4.8);
    EXPECT_TRUE(affixes->get_cooldown_display_entries().empty());
    tree.advance(0.4);
    EXPECT_FALSE(affixes->has_active_poise());
    Json e = affixes->get_cooldown_display_entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(e[0]["total_sec"].get<double>(), 40.0, 1e-9);
    tree.advance(20.0);
    equip->slot_datas[InventoryDataEquip::ARMOR] = nullptr;
    affixes->refresh_from_player(player);
    // Longer than the whole 40 s cooldown, so one that ran on without the piece would be gone by
    // now.
    tree.advance(60.0);
    wear(InventoryDataEquip::ARMOR, "poise");
    e = affixes->get_cooldown_display_entries();
    ASSERT_EQ(e.size(), 1u);
    // Only the time worn counts: about 0.2 s after poise ended plus the 20 s before the piece came
    // off, which leaves 19.8 s. The tolerance takes up the single frame stepped earlier.
    EXPECT_NEAR(e[0]["remaining_sec"].get<double>(), 40.0 - 20.2, 0.1);
}

TEST_F(AffixTest, BrightOnTheHelmetWidensTheLightCappedAndElsewhereDoesNothing) {
    wear(InventoryDataEquip::GLOVES, "bright", 4.0);
    EXPECT_DOUBLE_EQ(affixes->get_equipment_light_scale_mult(player), 1.0);
    wear(InventoryDataEquip::HELMET, "bright", 4.0);
    // The same power 4 that did nothing on the gloves reaches the cap of 2.2 on the helmet.
    EXPECT_DOUBLE_EQ(affixes->get_equipment_light_scale_mult(player), 2.2);
    // A frame runs first, so that the multiplier has reached the player's own light when its scale
    // is read.
    tree.step(1);
    EXPECT_NEAR(player->point_light->get_texture_scale(), 2.2, 1e-4);
}

} // namespace

namespace {

TEST_F(AffixTest, TheFallbackIconsArePackagedAndWornHealthBonusesAddUp) {
    for (const char* id : {"aegis", "poise", "holy"}) {
        EXPECT_FALSE(EquipAffix::get_skill_display_icon_path(id).empty()) << id;
        EXPECT_NE(EquipAffix::get_skill_display_icon(id), nullptr) << id;
    }
    // Thorns has no fallback icon and gives an empty path, an unknown id gives a null icon, and a
    // null player gives a sum of 0.
    EXPECT_EQ(EquipAffix::get_skill_display_icon_path("thorns"), "");
    EXPECT_EQ(EquipAffix::get_skill_display_icon("nope"), nullptr);
    EXPECT_EQ(EquipAffix::sum_equipped_max_health_bonus(nullptr), 0);
    wear(InventoryDataEquip::HELMET, "blood_demon", 1.0);
    wear(InventoryDataEquip::SHOES, "blood_demon", 2.0);
    wear(InventoryDataEquip::PANTS, "blood_demon", std::nan(""));
    // The bonus is 120 per unit of power and is added over the slots, unlike thorns, where one
    // piece wins. A power that is not a number counts as 1, hence the second 120.
    EXPECT_EQ(EquipAffix::sum_equipped_max_health_bonus(player), 120 + 240 + 120);
}

} // namespace
