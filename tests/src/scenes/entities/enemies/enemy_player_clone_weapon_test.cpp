// The player clone's body and its real weapon: the rig taken from a player scene registers nothing,
// the weapon scene in the rig's hand answers to the clone, a staff's bolt leaves once whether the
// staff's clip or the timer comes first, the bow's shots fan out as the clone's own, the poise outline
// shows on the body only while poise lasts, and the staffs' crystal and summon live on the clone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/physics/area_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/raid_lord_clone_summoner.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_crystal.hpp"
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/poise_glow_util.hpp"

namespace {

using Clone = EnemyPlayerClone;

class CloneWeaponTest : public ::testing::Test {
public:
    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
    RaidManager* raid = nullptr;

    void SetUp() override {
        raid = tree.get_root()->make_child<RaidManager>();
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        player->set_position({100.0f, 50.0f});
        tree.step(1);
        auto* hp = player->get_node_as<HealthComponent>(HealthComponent::NODE_NAME);
        hp->set_max_health(1000000);
        hp->set_current_health(1000000);
    }
    // A defender standing, its skill held back, `dx` px right of the player.
    Clone* defender(const char* file, float dx) {
        raid->begin_challenge_profile(RaidPlayerSaveCatalog::build_challenge_profile_by_save_file(file));
        Clone* c = Clone::spawn_defender(level, player->get_position() + Vector2(dx, 0.0f), raid->get_current_target());
        c->notify_ai_weapon_skill_used(1000.0);
        tree.step(30);
        c->set_global_position(player->get_global_position() + Vector2(dx, 0.0f));
        c->set_player(player);
        return c;
    }
    template <class T>
    std::vector<T*> in_level() const {
        std::vector<T*> out;
        for (Node* n : level->get_children())
            if (auto* t = dynamic_cast<T*>(n); t != nullptr && !n->is_queued_for_deletion()) out.push_back(t);
        return out;
    }
    // Runs one attack turn (at most 3 s), keeping the clone where it stands.
    void run_turn(Clone* c, Vector2 at) {
        for (int i = 0; i < 180 && c->active_state == Enemy::State::ATTACK; ++i) {
            c->set_global_position(at);
            tree.step(1);
        }
    }
};

TEST_F(CloneWeaponTest, TheBodyIsAPlayerRigThatRegistersNothingAndHoldsTheRealWeapon) {
    const size_t players_before = tree.get_group_members(GameGroups::PLAYER).size();
    Clone* c = defender("player1.json", 60.0f);
    // The rig sits under the clone's visuals, so the facing flip and the scale-in move it.
    ASSERT_NE(c->get_body_rig(), nullptr);
    EXPECT_EQ(c->get_body_rig()->get_name(), Clone::BODY_RIG_NAME);
    EXPECT_EQ(c->get_body_rig()->get_parent(), c->visuals);
    // Nothing of the player scene it came from joins the game.
    EXPECT_EQ(tree.get_group_members(GameGroups::PLAYER).size(), players_before);
    auto* stub = dynamic_cast<Area2D*>(c->get_body_rig()->get_node_or_null("HurtArea2D"));
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->get_collision_layer(), 0u);
    EXPECT_FALSE(stub->is_monitorable());
    // The weapon is the save's own tool scene on the rig's hand, with the clone as its holder.
    ToolScene* tool = c->get_current_tool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->get_wielder(), c);
    EXPECT_EQ(tool->get_current_tool_data_tool(), c->get_weapon_tool_data());
    EXPECT_TRUE(c->get_hand_pivot()->is_ancestor_of(tool));
    AnimationPlayer* body = c->get_body_animation_player();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->has_animation("run"));
    EXPECT_TRUE(body->has_animation("roll"));
}

TEST_F(CloneWeaponTest, TheBodyRunsFasterWhileSprintingAndIdlesAtItsOwnPace) {
    Clone* c = defender("player1.json", 60.0f);
    AnimationPlayer* body = c->get_body_animation_player();
    // Far off the swordsman sprints at the player (once a roll it may have begun near the player is over).
    for (int i = 0; i < 90 && (!c->is_sprinting() || c->is_rolling()); ++i) {
        c->set_global_position(player->get_global_position() + Vector2(260.0f, 0.0f));
        tree.step(1);
    }
    ASSERT_TRUE(c->is_sprinting());
    ASSERT_EQ(c->active_state, Enemy::State::CHASE);
    EXPECT_EQ(body->get_current_animation(), "run");
    EXPECT_DOUBLE_EQ(body->get_speed_scale(), Clone::SPRINT_ANIM_SPEED);
    c->switch_state(Enemy::State::IDLE);
    EXPECT_EQ(body->get_current_animation(), "idle");
    EXPECT_DOUBLE_EQ(body->get_speed_scale(), 1.0);
}

TEST_F(CloneWeaponTest, AWeaponWithoutAToolSceneLeavesTheEnemysOwnStrikeAimedAtThePlayer) {
    RaidTargetProfileRef profile =
        RaidPlayerSaveCatalog::build_challenge_profile_by_save_file("player1.json")->duplicate_profile();
    profile->defender_weapon = std::make_shared<ItemDataTool>();
    raid->begin_challenge_profile(profile);
    Clone* c = Clone::spawn_defender(level, player->get_position() + Vector2(20.0f, 0.0f), raid->get_current_target());
    tree.step(30);
    EXPECT_EQ(c->get_current_tool(), nullptr);
    ASSERT_NE(c->hit_area, nullptr);
    EXPECT_EQ(c->hit_area->get_collision_mask(), PhysicsLayers::PLAYER_HURT);
    EXPECT_EQ(c->hit_area->_find_raid_defender_source(), c);
    // It still fights: the enemy's own attack plays and ends.
    c->set_player(player);
    c->switch_state(Enemy::State::ATTACK);
    EXPECT_EQ(c->animation_player->get_current_animation(), "attack");
    for (int i = 0; i < 120 && c->active_state == Enemy::State::ATTACK; ++i) tree.step(1);
    EXPECT_NE(c->active_state, Enemy::State::ATTACK);
}

TEST_F(CloneWeaponTest, AStaffBoltLeavesOnceWhicheverOfTheClipAndTheTimerComesFirst) {
    struct Case {
        const char* name;
        double staff_speed_after_start; // 0: the clip plays at its own pace
    } cases[] = {{"the clip ends first", 0.0}, {"the timer comes first", 0.05}};
    for (const Case& k : cases) {
        Clone* c = defender("player3.json", 150.0f);
        ASSERT_TRUE(c->is_ranged_loadout()) << k.name;
        const Vector2 at = c->get_global_position();
        const int before = c->get_shots_fired();
        c->switch_state(Enemy::State::ATTACK);
        if (k.staff_speed_after_start > 0.0)
            c->get_current_tool()->get_animation_player()->set_speed_scale(k.staff_speed_after_start);
        // Every bolt that appears in the level during the turn (one may reach the player and end).
        std::set<uint64_t> bolts;
        for (int i = 0; i < 180 && c->active_state == Enemy::State::ATTACK; ++i) {
            c->set_global_position(at);
            tree.step(1);
            for (StaffProjectile* p : in_level<StaffProjectile>()) bolts.insert(p->get_instance_id().value);
        }
        EXPECT_EQ(c->get_shots_fired() - before, 1) << k.name;
        EXPECT_EQ(bolts.size(), 1u) << k.name;
        raid->end_challenge();
        tree.step(1);
        for (StaffProjectile* p : in_level<StaffProjectile>()) p->queue_free();
        tree.step(1);
    }
}

TEST_F(CloneWeaponTest, AHostileBowmansShotsAreItsOwnAndItsSkillFansToTwelveDegrees) {
    Clone* c = defender("player2.json", 150.0f);
    ASSERT_TRUE(c->is_ranged_loadout());
    const Vector2 at = c->get_global_position();
    auto angles = [this, c]() {
        std::vector<double> out;
        const Vector2 aim = (player->get_global_position() - c->get_global_position()).normalized();
        for (EnemyProjectile* p : in_level<EnemyProjectile>()) {
            out.push_back(std::round(double(aim.angle_to(p->direction)) * 180.0 / M_PI));
            p->queue_free();
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // A normal shot: one arrow along the aim at the bow's 240 px/s.
    c->switch_state(Enemy::State::ATTACK);
    run_turn(c, at);
    const std::vector<EnemyProjectile*> normal = in_level<EnemyProjectile>();
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_DOUBLE_EQ(normal[0]->speed, Clone::BOW_SHOT_SPEED);
    const int64_t normal_damage = normal[0]->damage;
    EXPECT_EQ(angles(), (std::vector<double>{0.0}));
    tree.step(1);

    // The skill, charged on the clone's own clock: three arrows at -12, 0 and +12 degrees, x1.35.
    c->notify_ai_weapon_skill_used(0.0);
    ASSERT_TRUE(c->begin_skill_attack());
    EXPECT_GT(c->get_ai_skill_cd(), 0.0);
    run_turn(c, at);
    const std::vector<EnemyProjectile*> skill = in_level<EnemyProjectile>();
    ASSERT_EQ(skill.size(), 3u);
    EXPECT_EQ(skill[0]->damage, std::max<int64_t>(1, std::llround(double(normal_damage) * 1.35)));
    EXPECT_EQ(angles(), (std::vector<double>{-12.0, 0.0, 12.0}));
    EXPECT_FALSE(c->is_skill_burst_active());
}

TEST_F(CloneWeaponTest, ThePoiseOutlineShowsOnTheBodyOnlyWhilePoiseLasts) {
    Clone* c = defender("player2.json", 150.0f);
    auto* body = dynamic_cast<Sprite2D*>(c->get_body_rig()->find_child("Body", true));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(PoiseGlowUtil::has_poise(body), c->is_poise_active());
    c->_affix_try_trigger_poise_on_attack();
    ASSERT_TRUE(c->is_poise_active());
    EXPECT_TRUE(PoiseGlowUtil::has_poise(body));
    // The weapon in hand keeps its own look.
    Sprite2D* weapon = c->get_current_tool()->get_sprite();
    ASSERT_NE(weapon, nullptr);
    EXPECT_FALSE(PoiseGlowUtil::has_poise(weapon));
    tree.step(6 * 60);
    EXPECT_FALSE(c->is_poise_active());
    EXPECT_FALSE(PoiseGlowUtil::has_poise(body));
}

TEST_F(CloneWeaponTest, AnAlliedSummonsSwordStrikesTheMonsterAndSparesThePlayer) {
    auto node = SceneRegistry::instantiate(EnemyNormal::SCENE_PATH);
    auto* monster = dynamic_cast<EnemyNormal*>(node.get());
    monster->aggro_range = 0.0;
    monster->set_position(player->get_position() + Vector2(60.0f, 0.0f));
    level->add_child(std::move(node));
    Clone* good =
        Clone::spawn_summon(level, player->get_position() + Vector2(40.0f, 0.0f),
                            RaidPlayerSaveCatalog::build_challenge_profile_by_save_file("player1.json"), player, true);
    ASSERT_NE(good, nullptr);
    auto* player_hp = player->get_node_as<HealthComponent>(HealthComponent::NODE_NAME);
    const int64_t monster_full = monster->health_component->get_max_health();
    for (int i = 0; i < 300 && monster->health_component->get_current_health() == monster_full; ++i) tree.step(1);
    EXPECT_EQ(good->get_player(), monster);
    EXPECT_LT(monster->health_component->get_current_health(), monster_full);
    EXPECT_EQ(player_hp->get_current_health(), player_hp->get_max_health());
}

// A lord's save with another weapon in hand, as a summon of the player's foe.
Clone* hostile_summon_with(CloneWeaponTest& t, const char* weapon) {
    RaidTargetProfileRef profile = RaidPlayerSaveCatalog::build_challenge_profile_by_save_file("player3.json");
    profile = profile->duplicate_profile();
    profile->defender_weapon = ItemTemplates::load_as<ItemDataTool>(weapon, "test");
    if (!profile->defender_weapon) return nullptr;
    Clone* c = Clone::spawn_summon(t.level, t.player->get_position() + Vector2(150.0f, 0.0f), profile, t.player, false);
    c->notify_ai_weapon_skill_used(1000.0);
    t.tree.step(30);
    c->set_player(t.player);
    c->notify_ai_weapon_skill_used(0.0);
    return c;
}

TEST_F(CloneWeaponTest, AnElementStaffSetsItsCrystalOnTheCloneAndItEndsWithIt) {
    Clone* c = hostile_summon_with(*this, "res://resources/tools/unique/元素法杖");
    ASSERT_NE(c, nullptr);
    const Vector2 at = player->get_global_position() + Vector2(150.0f, 0.0f);
    c->set_global_position(at);
    ASSERT_TRUE(c->begin_skill_attack());
    WeakRef<Node> crystal(c->get_element_staff_crystal());
    ASSERT_NE(crystal.get(), nullptr);
    EXPECT_EQ(player->get_element_staff_crystal(), nullptr) << "the crystal is the clone's, not the player's";
    // The cast ends as the staff ends it; the clone does not stand in its attack.
    run_turn(c, at);
    EXPECT_NE(c->active_state, Enemy::State::ATTACK);
    EXPECT_NE(c->get_element_staff_crystal(), nullptr);
    // The shield, the holy revive and the rolls of a clone low on health each turn a hit away: hit until it falls.
    for (int i = 0; i < 60 && c->active_state != Enemy::State::DEAD; ++i) {
        c->take_damage(10000000);
        tree.step(15);
    }
    ASSERT_EQ(c->active_state, Enemy::State::DEAD);
    tree.step(200);
    auto* left = dynamic_cast<ElementCrystal*>(crystal.get());
    EXPECT_TRUE(left == nullptr || left->is_ended());
}

TEST_F(CloneWeaponTest, ALordStaffInACloneHandSummonsACloneOneDeeper) {
    tree.get_root()->add_child(std::make_unique<RaidLordCloneSummoner>());
    Clone* c = hostile_summon_with(*this, "res://resources/tools/unique/Marrek法杖");
    ASSERT_NE(c, nullptr);
    c->set_global_position(player->get_global_position() + Vector2(150.0f, 0.0f));
    ASSERT_TRUE(c->begin_skill_attack());
    auto* nested = dynamic_cast<Clone*>(c->get_tovrin_summon());
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested, c);
    EXPECT_EQ(nested->get_summon_depth(), c->get_summon_depth() + 1);
    EXPECT_EQ(player->get_tovrin_summon(), nullptr) << "the summon is kept on the clone that called it";
}

} // namespace
