// The island-lord challenge and its player clone in a small level: the challenge service's starts,
// endings (each once) and win order with the staff roll; the clone's roles (who hits whom), its numbers
// from the profile, its intake (armour, reduction, aegis, holy, thorns, poise), its movement decisions,
// combos and fans, the allied summon's hunt and follow, and a challenge won by script.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

namespace {

using Clone = EnemyPlayerClone;

class CloneTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
    RaidManager* raid = nullptr;
    GameNotificationHub* hub = nullptr;

    void SetUp() override {
        hub = tree.get_root()->make_child<GameNotificationHub>();
        raid = tree.get_root()->make_child<RaidManager>();
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        player->set_position({100.0f, 50.0f});
        tree.step(1);
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& e : hub->get_pending()) out.push_back(e.text);
        for (PanelContainer* p : hub->get_active_toasts()) out.push_back(GameNotificationHub::get_toast_text(p));
        return out;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& t : toasts()) n += t == text;
        return n;
    }
    RaidTargetProfileRef lord(const char* file = "player1.json") {
        return RaidPlayerSaveCatalog::build_challenge_profile_by_save_file(file);
    }
    Clone* defender(const char* file = "player1.json") {
        raid->begin_challenge_profile(lord(file));
        Clone* c =
            Clone::spawn_defender(level, player->get_position() + Vector2(40.0f, 0.0f), raid->get_current_target());
        tree.step(1);
        return c;
    }
    Clone* summon(bool justice, Vector2 at) {
        Clone* c = Clone::spawn_summon(level, at, lord(), player, justice);
        tree.step(1);
        return c;
    }
    EnemyNormal* monster(Vector2 at) {
        auto node = SceneRegistry::instantiate(EnemyNormal::SCENE_PATH);
        auto* m = dynamic_cast<EnemyNormal*>(node.get());
        m->aggro_range = 0.0;
        m->set_position(at);
        level->add_child(std::move(node));
        tree.step(1);
        return m;
    }
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        for (Node* n : level->get_children())
            if (auto* t = dynamic_cast<T*>(n); t != nullptr && !n->is_queued_for_deletion()) out.push_back(t);
        return out;
    }
    int pickups() const { return int(all<PickUp>().size()); }
};

// ------------------------------------------------------------------------------------------ the service

TEST_F(CloneTest, StartRefusalsAndTheServicesOwnCopyOfTheTarget) {
    // No game scene in the tree: nothing starts.
    raid->start_challenge_by_save_file("player1.json");
    EXPECT_FALSE(raid->is_active());
    EXPECT_EQ(count("无法开始挑战"), 1);
    raid->start_challenge_by_save_file("no_such_lord.json");
    EXPECT_EQ(count("无法加载挑战对手"), 1);

    RaidTargetProfileRef target = lord();
    raid->begin_challenge_profile(target);
    ASSERT_TRUE(raid->is_active());
    target->display_name = "changed";
    target->defender_stats["max_health"] = 1;
    EXPECT_EQ(raid->get_current_target()->display_name, "Tovrin");
    EXPECT_NE(raid->get_current_target()->defender_stats["max_health"], 1);
    raid->start_challenge_by_save_file("player2.json");
    EXPECT_EQ(count("已在挑战中"), 1);
}

TEST_F(CloneTest, TheIslandLordsMenuListsTheThreeLordsAndStartsThroughTheService) {
    auto* lord = level->make_child<IslandLordNpc>();
    tree.step(1);
    ActionSelectPopup* menu = lord->open_lord_menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> ids;
    for (const auto& op : menu->get_operations()) ids.push_back(op.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"chat", "challenge_player1.json", "challenge_player2.json",
                                             "challenge_player3.json"}));
    EXPECT_EQ(menu->get_operations()[2].label, "挑战\"Velka\"");
    // The level here is no game scene, so the service refuses to start.
    menu->press_option("challenge_player2.json");
    EXPECT_EQ(count("无法开始挑战"), 1);
    EXPECT_FALSE(raid->is_active());
}

TEST_F(CloneTest, EveryEndingHappensOnceAndAbandoningShowsNothing) {
    int ended = 0;
    raid->raid_ended.connect([&ended] { ++ended; });
    Clone* d = defender();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(raid->get_defender(), d);
    raid->end_challenge();
    raid->notify_challenge_lost();
    raid->notify_challenge_won();
    tree.step(1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(raid->is_active());
    EXPECT_TRUE(all<Clone>().empty());
    EXPECT_EQ(count("被 Tovrin 击败，挑战结束"), 0);

    defender();
    raid->notify_challenge_lost();
    raid->end_challenge();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(count("被 Tovrin 击败，挑战结束"), 1);
    // A start notice without a target shows nothing.
    raid->notify_challenge_started();
    EXPECT_EQ(count("挑战 Tovrin"), 0);
}

TEST_F(CloneTest, WinningAgainstTheSecondLordTellsItsNameThenDropsItsStaffAtTheClone) {
    Clone* d = defender("player2.json");
    d->set_global_position({300.0f, 200.0f});
    std::vector<std::string> order;
    raid->raid_ended.connect([this, &order] { order.push_back("ended:" + std::to_string(pickups())); });
    raid->set_drop_roll([] { return 0.2; });
    raid->notify_challenge_won();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "ended:0") << "the save is written before the staff drops";
    EXPECT_EQ(count("已击败 Velka"), 1);
    EXPECT_EQ(count("Velka掉落了「Velka法杖」！"), 1);
    auto drops = all<PickUp>();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]->get_slot_data()->get_item_data()->template_item_path, "res://resources/tools/unique/Velka法杖");
    EXPECT_LT(drops[0]->get_global_position().distance_to({300.0f, 200.0f}), 1.0f);

    // A roll above 0.2 drops nothing.
    defender("player3.json");
    raid->set_drop_roll([] { return 0.2001; });
    raid->notify_challenge_won();
    EXPECT_EQ(pickups(), 1);
    EXPECT_EQ(count("已击败 Marrek"), 1);
}

TEST_F(CloneTest, MessagesAreTranslatedBeforeTheNameIsFilledIn) {
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    locale->set_locale("en");
    Clone* d = defender("player2.json");
    raid->notify_challenge_started();
    EXPECT_EQ(count("Challenging Velka"), 1);
    (void)d;
    raid->notify_challenge_lost();
    EXPECT_EQ(count("Defeated by Velka, the challenge is over"), 1);
}

// ------------------------------------------------------------------------------------------ roles

TEST_F(CloneTest, RolesDecideGroupsLayersAndWhoIsHit) {
    Clone* d = defender();
    Clone* evil = summon(false, {60.0f, 50.0f});
    Clone* good = summon(true, {140.0f, 50.0f});
    ASSERT_TRUE(d && evil && good);
    struct Case {
        Clone* clone;
        bool enemy, raid_defender, tovrin;
        uint32_t hurt_layer, weapon_mask;
    } cases[] = {
        {d, true, true, false, PhysicsLayers::ENEMY_HURT, PhysicsLayers::PLAYER_HURT},
        {evil, true, true, true, PhysicsLayers::ENEMY_HURT, PhysicsLayers::PLAYER_HURT},
        {good, false, false, true, PhysicsLayers::PLAYER_HURT, PhysicsLayers::ENEMY_HURT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.clone->is_in_group(GameGroups::ENEMY), c.enemy);
        EXPECT_EQ(c.clone->is_in_group(Clone::GROUP_RAID_DEFENDER), c.raid_defender);
        EXPECT_EQ(c.clone->is_in_group(Clone::GROUP_TOVRIN), c.tovrin);
        EXPECT_EQ(c.clone->hurt_area->get_collision_layer(), c.hurt_layer);
        EXPECT_EQ(c.clone->get_weapon_hit_area()->get_collision_mask(), c.weapon_mask);
        // Every clone's hits take their numbers from the clone itself.
        EXPECT_EQ(c.clone->get_weapon_hit_area()->_find_raid_defender_source(), c.clone);
        EXPECT_EQ(c.clone->get_weapon_hit_area()->_find_attacking_player(), nullptr);
    }
    EXPECT_EQ(d->coin_drop_amount, 5);
    EXPECT_EQ(evil->coin_drop_amount, 0);
    EXPECT_TRUE(d->is_mirror_challenge());
    EXPECT_FALSE(good->is_mirror_challenge());
    EXPECT_EQ(raid->get_defender(), d);
}

// ------------------------------------------------------------------------------------------ numbers

TEST_F(CloneTest, ProfileNumbersAreReadWithTheirBounds) {
    Clone* c = defender();
    struct Case {
        Json stats;
        int64_t run, sprint;
    } speeds[] = {{{{"speed", 500}}, 170, 250},
                  {{{"speed", 85}}, 85, 125},
                  {{{"speed", 170}}, 170, 250},
                  {{{"speed", 85}, {"sprint_speed", 140}}, 85, 140}};
    for (const Case& s : speeds) {
        c->read_stats(s.stats);
        EXPECT_EQ(c->get_run_move_speed(), s.run) << s.stats.dump();
        EXPECT_EQ(c->get_sprint_move_speed(), s.sprint) << s.stats.dump();
    }
    c->read_stats({{"crit_chance", 1.5}, {"attack_flat_total", 0.0}, {"attack_percent_total", 0.0}});
    EXPECT_DOUBLE_EQ(c->get_crit_chance(), 1.0);
    const DamageHitResult hit = c->compute_outgoing_damage_detailed(10);
    EXPECT_TRUE(hit.is_critical);
    EXPECT_EQ(hit.damage, 15);

    struct Cdr {
        double cdr, mult;
    } cdrs[] = {{0.9, 0.5}, {-0.4, 1.0}, {0.2, 0.8}};
    for (const Cdr& k : cdrs) {
        c->read_stats({{"skill_cdr_percent", k.cdr}});
        EXPECT_DOUBLE_EQ(c->get_skill_cooldown_multiplier(), k.mult);
    }
    c->read_stats({{"weapon_attack_speed_mult", 0.7}});
    EXPECT_DOUBLE_EQ(c->get_attack_speed_multiplier(), 1.0);
    // Without an attack_flat_total entry the flat bonus makes up the listed damage.
    c->read_stats({{"attack_damage", 30}});
    EXPECT_DOUBLE_EQ(c->get_attack_flat_total(), 30.0 - 12.0);
}

// ------------------------------------------------------------------------------------------ intake

TEST_F(CloneTest, ArmourThenReductionEachLetFivePercentThrough) {
    Clone* c = defender();
    struct Case {
        int64_t defence;
        double reduction, amount;
        int64_t dealt;
    } cases[] = {{65, 0.0, 100, 35}, {200, 0.8, 100, 1}, {0, 0.0, 0, 0}, {10, 0.5, 100, 45}};
    for (const Case& k : cases) {
        c->read_stats({{"defence", k.defence}, {"skill_damage_reduction_percent", k.reduction}});
        EXPECT_EQ(c->mitigate(int64_t(k.amount)), k.dealt) << k.defence << " " << k.reduction;
    }
}

TEST_F(CloneTest, ShieldHolyAndThornsActForTheArmourTheSaveWears) {
    // Tovrin wears an aegis helmet and a holy armour.
    Clone* c = defender();
    ASSERT_TRUE(c->is_shield_up());
    ASSERT_TRUE(c->has_holy());
    // The iron helmet and armour are worn on the player rig's anchors.
    ASSERT_NE(c->get_helmet_anchor(), nullptr);
    ASSERT_NE(c->get_armor_anchor(), nullptr);
    EXPECT_EQ(c->get_helmet_anchor()->get_child_count(), 1);
    EXPECT_EQ(c->get_armor_anchor()->get_child_count(), 1);
    const int64_t full = c->health_component->get_current_health();
    EXPECT_TRUE(c->is_shield_shown());
    c->take_damage(0);
    EXPECT_FALSE(c->is_shield_up()) << "a hit of 0 still takes the shield";
    EXPECT_FALSE(c->is_shield_shown());
    EXPECT_EQ(c->health_component->get_current_health(), full);
    EXPECT_FALSE(c->is_damageable()) << "half a second of invincibility";
    tree.step(40);
    ASSERT_TRUE(c->is_damageable());
    // A lethal hit revives once at 30 % of the maximum.
    c->health_component->set_max_health(1000);
    c->health_component->set_current_health(50);
    c->take_damage(5000);
    EXPECT_TRUE(c->is_holy_consumed());
    EXPECT_EQ(c->health_component->get_current_health(), 300);
    EXPECT_GT(c->get_invincibility_remaining(), 2.5);
    EXPECT_TRUE(c->is_rebirth_shown());

    // Velka wears thorns: 30 dealt sends 60 back to the player.
    raid->end_challenge();
    tree.step(1);
    Clone* velka = defender("player2.json");
    ASSERT_GT(velka->get_thorns_ratio(), 0.0);
    // Far off, so that no swing of its own leaves the player invincible.
    velka->set_global_position(player->get_global_position() + Vector2(3000.0f, 0.0f));
    velka->set_process(false);
    tree.step(120);
    auto* health = dynamic_cast<HealthComponent*>(player->find_child("HealthComponent", true));
    ASSERT_NE(health, nullptr);
    health->set_max_health(1000);
    health->set_current_health(1000);
    velka->notify_damaged_by_player(30, player);
    EXPECT_EQ(health->get_current_health(), 1000 - 60);
}

TEST_F(CloneTest, PoiseCarriesAnAttackThroughHitsAndRestsAfterwards) {
    Clone* c = defender("player2.json");
    ASSERT_FALSE(c->is_poise_active());
    c->_affix_try_trigger_poise_on_attack();
    EXPECT_TRUE(c->is_poise_active());
    c->switch_state(Enemy::State::HURT);
    EXPECT_NE(c->active_state, Enemy::State::HURT);
    // Five seconds on, then the cooldown: nothing triggers before 45 s have passed.
    tree.step(6 * 60);
    EXPECT_FALSE(c->is_poise_active());
    c->_affix_try_trigger_poise_on_attack();
    EXPECT_FALSE(c->is_poise_active());
    tree.step(int(c->get_poise_cooldown_sec() * 60.0) + 2);
    c->_affix_try_trigger_poise_on_attack();
    EXPECT_TRUE(c->is_poise_active());
}

// ------------------------------------------------------------------------------------------ behaviour

TEST_F(CloneTest, MovementHoldsStrafesAndChasesWithHysteresis) {
    Clone* c = defender("player2.json");
    ASSERT_TRUE(c->is_ranged_loadout());
    using M = Clone::Move;
    // Ranged: strafing starts at 138 px (0.92 x 150), lasts to 159 px (1.06 x 150), holds to 190 px.
    struct Step {
        double d;
        M move;
    } ranged[] = {{200, M::CHASE},  {180, M::HOLD}, {139, M::HOLD},  {138, M::STRAFE},
                  {158, M::STRAFE}, {160, M::HOLD}, {80, M::RETREAT}};
    for (const Step& s : ranged) EXPECT_EQ(c->decide_move(s.d), s.move) << s.d;

    raid->end_challenge();
    tree.step(1);
    Clone* sword = defender("player1.json");
    ASSERT_FALSE(sword->is_ranged_loadout());
    ASSERT_DOUBLE_EQ(sword->attack_range, 32.0);
    // A sword circles from 29.44 px (0.92 x 32) and keeps circling to 32.64 px (1.02 x 32).
    Step melee[] = {{40, M::CHASE}, {29.5, M::CHASE}, {29.44, M::STRAFE}, {32.6, M::STRAFE}, {32.7, M::CHASE}};
    for (const Step& s : melee) EXPECT_EQ(sword->decide_move(s.d), s.move) << s.d;
}

TEST_F(CloneTest, FansSpreadToTwelveDegreesAndCombosRunFiveSwings) {
    EXPECT_DOUBLE_EQ(Clone::fan_angle_deg(0, 5), -12.0);
    EXPECT_DOUBLE_EQ(Clone::fan_angle_deg(2, 5), 0.0);
    EXPECT_DOUBLE_EQ(Clone::fan_angle_deg(4, 5), 12.0);
    EXPECT_DOUBLE_EQ(Clone::fan_angle_deg(0, 1), 0.0);

    // An uninterrupted sword turn with the sword itself: stage 1, 1, 2, 2, 3, the finisher knocking back
    // five times as hard, the sword playing each stage's slash while the body swings its one attack clip
    // (the body rig comes from the player's scene, which also has the player's own stage clips). Close
    // enough that no dash opener is drawn, the skill cooling down.
    Clone* c = defender();
    c->notify_ai_weapon_skill_used(1000.0);
    tree.step(30);
    // Standing 40 px off, it may have rolled in with a dash of its own: that turn ends first.
    for (int i = 0; i < 240 && (c->is_rolling() || c->active_state == Enemy::State::ATTACK); ++i) tree.step(1);
    ToolScene* sword = c->get_current_tool();
    ASSERT_NE(sword, nullptr);
    c->set_global_position(player->get_global_position() + Vector2(12.0f, 0.0f));
    c->set_player(player);
    auto* hp = player->get_node_as<HealthComponent>(HealthComponent::NODE_NAME);
    hp->set_max_health(1000000);
    hp->set_current_health(1000000);
    AnimationPlayer* body = c->get_body_animation_player();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->has_animation("attack_2") && body->has_animation("attack_3"));
    std::vector<int> stages;
    std::vector<double> knockbacks;
    std::vector<std::string> sword_clips, body_clips;
    int seen = c->get_swings_started();
    c->switch_state(Enemy::State::ATTACK);
    for (int i = 0; i < 600 && int(stages.size()) < 6; ++i) {
        if (c->get_swings_started() != seen) {
            seen = c->get_swings_started();
            stages.push_back(sword->combo_stage);
            knockbacks.push_back(sword->get_hit_area()->knockback_power);
            sword_clips.push_back(sword->get_animation_player()->get_current_animation());
            body_clips.push_back(body->get_current_animation());
        }
        if (c->active_state != Enemy::State::ATTACK) break;
        c->set_global_position(player->get_global_position() + Vector2(12.0f, 0.0f));
        tree.step(1);
    }
    EXPECT_EQ(stages, (std::vector<int>{1, 1, 2, 2, 3}));
    EXPECT_LT(hp->get_current_health(), 1000000) << "the sword's own hit area strikes the player";
    EXPECT_EQ(knockbacks, (std::vector<double>{1, 1, 1, 1, 5}));
    EXPECT_EQ(sword_clips, (std::vector<std::string>{"slash", "slash", "slash2", "slash2", "slash3"}));
    EXPECT_EQ(body_clips, (std::vector<std::string>(5, "attack")));
    EXPECT_NE(c->active_state, Enemy::State::ATTACK);
}

TEST_F(CloneTest, ASwordsmanOpensWithARollIntoADashAttack) {
    Clone* c = defender();
    // Far off while it comes out of its spawn, its skill held back (a ready skill comes before a roll); its
    // draws seeded, so that the first one goes for the dash (78 %) and not for an evasive roll.
    c->notify_ai_weapon_skill_used(1000.0);
    c->set_rng_seed(1);
    c->set_global_position(player->get_global_position() + Vector2(300.0f, 0.0f));
    tree.step(30);
    ASSERT_FALSE(c->is_rolling());
    // Between 0.48 and 1.28 times its reach (32 px), with the roll ready: it rolls at the player, invincible.
    c->set_global_position(player->get_global_position() + Vector2(38.0f, 0.0f));
    bool rolled = false, attacked_after = false;
    for (int i = 0; i < 60 && !attacked_after; ++i) {
        tree.step(1);
        if (c->is_rolling()) {
            rolled = true;
            EXPECT_TRUE(c->is_dash_rolling());
            EXPECT_LT(c->get_roll_direction().distance_to(Vector2(-1.0f, 0.0f)), 0.01f) << "toward the player";
            EXPECT_FALSE(c->is_damageable());
        } else if (rolled && c->active_state == Enemy::State::ATTACK) {
            attacked_after = true;
        }
    }
    EXPECT_TRUE(rolled);
    EXPECT_TRUE(attacked_after);
}

TEST_F(CloneTest, FacingKeepsItsSideWithinFourteenPixels) {
    Clone* c = defender();
    c->set_player(player);
    c->visuals->set_scale({1.0f, 1.0f});
    c->set_global_position(player->get_global_position() + Vector2(10.0f, 0.0f));
    c->update_facing_direction();
    EXPECT_FLOAT_EQ(c->visuals->get_scale().x, 1.0f);
    c->set_global_position(player->get_global_position() + Vector2(20.0f, 0.0f));
    c->update_facing_direction();
    EXPECT_FLOAT_EQ(c->visuals->get_scale().x, -1.0f);
}

TEST_F(CloneTest, AnAllySummonHuntsMonstersNearItsOwnerElseFollowsWithoutSpendingItsSkill) {
    Clone* good = summon(true, player->get_position() + Vector2(-500.0f, 0.0f));
    ASSERT_NE(good, nullptr);
    tree.step(40);
    // No monster: it walks to 22 px right of the owner, casts nothing and swings nothing.
    EXPECT_EQ(good->get_player(), good->get_follow_anchor());
    EXPECT_FALSE(good->target_is_enemy());
    EXPECT_DOUBLE_EQ(good->get_ai_skill_cd(), 0.0);
    EXPECT_NE(good->active_state, Enemy::State::ATTACK);
    EXPECT_FALSE(good->is_rolling());
    EXPECT_EQ(good->get_combo_stage(), 0);
    EXPECT_EQ(good->get_skill_shots_remaining(), 0);
    EXPECT_FALSE(good->is_skill_burst_active()) << "its weapon's skill stays unused";
    EXPECT_FALSE(good->can_start_attack());
    EXPECT_LT(good->get_follow_anchor()->get_global_position().distance_to(player->get_global_position() +
                                                                           Vector2(22.0f, 0.0f)),
              0.5f);
    // A monster 470 px from the owner and 900 px from the summon is hunted.
    good->set_global_position(player->get_global_position() + Vector2(-430.0f, 0.0f));
    EnemyNormal* m = monster(player->get_position() + Vector2(470.0f, 0.0f));
    tree.step(2);
    EXPECT_EQ(good->get_player(), m);
}

TEST_F(CloneTest, AnAllySummonEndsOnceWhenItsOwnerIsGone) {
    Clone* good = summon(true, {140.0f, 50.0f});
    int finished = 0;
    good->summon_finished.connect([&finished] { ++finished; });
    player->queue_free();
    tree.step(3);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(all<Clone>().empty());
}

TEST_F(CloneTest, ADefenderKilledByScriptWinsTheChallenge) {
    int ended = 0, won_toasts = 0;
    raid->raid_ended.connect([this, &ended, &won_toasts] {
        ++ended;
        won_toasts = count("已击败 Tovrin");
    });
    raid->set_drop_roll([] { return 0.9; });
    Clone* d = defender();
    tree.step(30);
    // The shield takes the first hit, the holy revive the second, the third kills. The clone rolls out of
    // reach now and then (its own dice), so each blow waits, within a bound, for a frame it can be hit in.
    int landed = 0;
    for (int frame = 0; frame < 2000 && landed < 3 && raid->is_active(); ++frame) {
        if (d->is_damageable()) {
            d->take_damage(100000);
            ++landed;
        }
        tree.step(1);
    }
    tree.step(200);
    EXPECT_EQ(landed, 3);
    EXPECT_FALSE(raid->is_active());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(won_toasts, 1);
    EXPECT_TRUE(all<Clone>().empty());
    // Its coins lie where it fell; the staff roll of 0.9 dropped nothing.
    EXPECT_GE(pickups(), 1);
}

} // namespace
