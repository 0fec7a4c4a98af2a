// The player clone in a fight, through real hits and real frames: what its own hits heal it (skill
// lifesteal, the weapon's blood-drink, the gatling's half share), its regeneration second by second, the
// thorns it answers the player's sword with (not a sword skill), the weapon affixes that proc both ways,
// a justice summon's last hit on a hostile clone, and its decisions: evasive rolls near the player or low
// on health, the roll into a dash attack, the strafe step, the retreat and a bow clone's skill reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/thorns/thorns_sprite.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/poise_glow_util.hpp"

namespace {

using Clone = EnemyPlayerClone;
using State = Enemy::State;

constexpr const char* GATLING = "res://resources/tools/weapons/gun/gatling";
constexpr const char* LONG_SWORD = "res://resources/tools/weapons/sword/长剑";

std::shared_ptr<ItemDataTool> tool_copy(const std::shared_ptr<ItemDataTool>& tool) {
    return tool ? std::dynamic_pointer_cast<ItemDataTool>(tool->duplicate_item()) : nullptr;
}

// A copy of the packaged weapon: a case may give it an affix without touching the shared template.
std::shared_ptr<ItemDataTool> load_tool(const char* path) {
    return tool_copy(ItemTemplates::load_as<ItemDataTool>(path, "test"));
}

// One small level per case: the player at (100, 50), the combat services, and clones made from the lords'
// saves with whatever a case changes in the save.
struct Arena {
    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
    RaidManager* raid = nullptr;
    WeaponAffixEffects* effects = nullptr;
    HealthComponent* player_hp = nullptr;
    int thorns_shown = 0;

    Arena() {
        raid = tree.get_root()->make_child<RaidManager>();
        effects = tree.get_root()->make_child<WeaponAffixEffects>();
        effects->set_random_source([] { return 0.0; });
        level = tree.get_root()->make_child<Node2D>();
        level->child_entered_tree.connect(
            [this](Node* n) { thorns_shown += dynamic_cast<ThornsSprite*>(n) != nullptr ? 1 : 0; }, level);
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        player->set_position({100.0f, 50.0f});
        tree.step(1);
        player_hp = player->get_node_as<HealthComponent>(HealthComponent::NODE_NAME);
        set_player_health(1000000);
    }
    ~Arena() { Input::get_singleton().release_all(); }

    void set_player_health(int64_t hp) {
        player_hp->set_max_health(std::max<int64_t>(hp, 1000000));
        player_hp->set_current_health(hp);
    }
    Vector2 beside(float dx, float dy = 0.0f) const { return player->get_global_position() + Vector2(dx, dy); }

    // The challenge defender of `save`, its skill held back, out of its spawn far from the player.
    Clone* defender(const char* save, const std::function<void(RaidTargetProfile&)>& edit = {}) {
        RaidTargetProfileRef profile = RaidPlayerSaveCatalog::build_challenge_profile_by_save_file(save);
        profile = profile->duplicate_profile();
        if (edit) edit(*profile);
        raid->begin_challenge_profile(profile);
        Clone* c = Clone::spawn_defender(level, beside(600.0f), raid->get_current_target());
        c->notify_ai_weapon_skill_used(1000.0);
        hold(c, beside(600.0f), 30);
        c->set_player(player);
        return c;
    }
    // Runs `frames` frames with the clone put back at `at` before each.
    void hold(Clone* c, Vector2 at, int frames) {
        for (int i = 0; i < frames; ++i) {
            c->set_global_position(at);
            tree.step(1);
        }
    }
};

// The pointer on a world point, as the mouse moves it there.
void point_at(Vector2 world) {
    InputEventMouseMotion e(Viewport::main().world_to_view(world), {0.0f, 0.0f}, 0);
    Input::get_singleton().parse_input_event(e);
}

void action(const char* name, bool down) {
    InputEventAction e(name, down);
    Input::get_singleton().parse_input_event(e);
}

// ------------------------------------------------------------------------------------------ intake

TEST(CloneFight, ItsOwnHitsHealItByTheSkillShareTheBloodDrinkAndTheGatlingsHalf) {
    struct Case {
        const char* name;
        bool gatling, blood_drink;
        double lifesteal;
        int64_t dealt; // the player's health: the hit takes all of it
        int64_t healed;
    } cases[] = {
        {"sword 0.3 x 5", false, false, 0.3, 5, 1},
        {"sword 0.3 x 12", false, false, 0.3, 12, 3},
        {"gatling 0.3 x 5", true, false, 0.3, 5, 0},
        {"gatling 0.3 x 12", true, false, 0.3, 12, 1},
        {"blood-drink alone x 12", false, true, 0.0, 12, 1},
        {"blood-drink and 0.9, held to all of it", false, true, 0.9, 12, 12},
        {"gatling, blood-drink and 0.9: half of all", true, true, 0.9, 12, 6},
    };
    for (const Case& k : cases) {
        Arena a;
        Clone* c = a.defender("player1.json", [&k](RaidTargetProfile& p) {
            if (k.gatling) {
                p.defender_weapon = load_tool(GATLING);
                p.defender_stats["is_ranged"] = true;
            } else {
                p.defender_weapon = tool_copy(p.defender_weapon);
            }
            ASSERT_NE(p.defender_weapon, nullptr);
            if (k.blood_drink) {
                p.defender_weapon->affix_id = "blood_drink";
                p.defender_weapon->affix_power_mult = 1.0;
            }
            p.defender_stats["skill_lifesteal_percent"] = k.lifesteal;
            p.defender_stats["health_regen"] = 0.0;
        });
        ASSERT_EQ(c->get_weapon_tool_data()->is_gatling(), k.gatling) << k.name;
        const int64_t half = c->health_component->get_max_health() / 2;
        c->health_component->set_current_health(half);
        a.set_player_health(k.dealt);
        // Close by until its weapon lands on the player.
        const Vector2 at = a.beside(k.gatling ? 60.0f : 20.0f);
        for (int i = 0; i < 900 && a.player_hp->get_current_health() == k.dealt; ++i) a.hold(c, at, 1);
        ASSERT_EQ(a.player_hp->get_current_health(), 0) << k.name << ": the hit took all the player had";
        EXPECT_EQ(c->health_component->get_current_health() - half, k.healed) << k.name;
    }
}

TEST(CloneFight, RegenerationHealsAWholeAmountEverySecondAndRestsAtFullHealth) {
    struct Case {
        double per_second;
        int64_t each_second;
    } cases[] = {{0.4, 1}, {1.5, 2}, {2.4, 2}, {6.0, 6}};
    for (const Case& k : cases) {
        Arena a;
        Clone* c = a.defender("player1.json", [&k](RaidTargetProfile& p) {
            p.defender_stats["health_regen"] = k.per_second;
            p.defender_stats["skill_lifesteal_percent"] = 0.0;
        });
        // Out of reach of the player, so that nothing but the regeneration changes its health.
        const Vector2 away = a.beside(3000.0f);
        // At full health for three seconds: nothing builds up towards the first tick.
        a.hold(c, away, 180);
        const int64_t start = c->health_component->get_max_health() - 100;
        c->health_component->set_current_health(start);
        for (int s = 1; s <= 5; ++s) {
            a.hold(c, away, 58);
            EXPECT_EQ(c->health_component->get_current_health() - start, (s - 1) * k.each_second)
                << k.per_second << "/s just before " << s << " s";
            a.hold(c, away, 2);
            EXPECT_EQ(c->health_component->get_current_health() - start, s * k.each_second)
                << k.per_second << "/s after " << s << " s";
        }
    }
}

// The player's long sword strikes the clone standing 18 px to its right: a normal swing or the sword's
// skill. Answers the health the clone lost and what the player lost in the same frame.
struct Strike {
    int64_t dealt = 0;
    int64_t player_lost = 0;
    int thorns_shown = 0;
    double player_invincible = 0.0;
};

// Frame `i` of the player's sword swung at the clone held at `at`: the pointer on it, `act` ("attack" or
// "skill") pressed on every twentieth frame and let go after it. The clone does not strike back: it is kept
// between its own attacks.
void swing_frame(Arena& a, Clone* c, Vector2 at, int i, const char* act) {
    c->set_global_position(at);
    c->attack_cooldown = 100.0;
    point_at(at + Vector2(0.0f, -9.0f));
    const bool press = i % 20 == 0;
    if (press) action(act, true);
    a.tree.step(1);
    if (press) action(act, false);
}

Strike strike_with_sword(Arena& a, Clone* c, bool skill) {
    a.player->equip_tool(load_tool(LONG_SWORD));
    EXPECT_NE(a.player->get_current_tool(), nullptr);
    const Vector2 at = a.beside(18.0f);
    Strike out;
    for (int i = 0; i < 600; ++i) {
        // Health and thorns change only as the frame runs.
        const int64_t clone_before = c->health_component->get_current_health();
        const int64_t player_before = a.player_hp->get_current_health();
        const int thorns_before = a.thorns_shown;
        swing_frame(a, c, at, i, skill ? "skill" : "attack");
        const int64_t lost = clone_before - c->health_component->get_current_health();
        if (lost <= 0) continue;
        if (skill) {
            EXPECT_TRUE(a.player->get_current_tool()->is_skill_burst_active());
        }
        out.dealt = lost;
        out.player_lost = player_before - a.player_hp->get_current_health();
        out.thorns_shown = a.thorns_shown - thorns_before;
        out.player_invincible = a.player->get_invincibility_remaining_sec();
        return out;
    }
    ADD_FAILURE() << "the sword never hurt the clone";
    return out;
}

TEST(CloneFight, ThornsAnswerTheSwordButNotItsSkill) {
    struct Case {
        bool skill;
    } cases[] = {{false}, {true}};
    for (const Case& k : cases) {
        Arena a;
        // Velka wears thorns.
        Clone* c = a.defender("player2.json");
        const double ratio = c->get_thorns_ratio();
        ASSERT_GT(ratio, 0.0);
        const Strike s = strike_with_sword(a, c, k.skill);
        ASSERT_GT(s.dealt, 0);
        EXPECT_EQ(c->get_last_mirror_attacker(), a.player);
        if (k.skill) {
            EXPECT_EQ(s.player_lost, 0) << "no thorns for a weapon skill's hit";
            EXPECT_EQ(s.thorns_shown, 0);
            continue;
        }
        EXPECT_EQ(s.player_lost, int64_t(std::floor(double(s.dealt) * ratio)));
        EXPECT_EQ(s.thorns_shown, 1) << "the thorns show where the player stands";
        EXPECT_GT(s.player_invincible, 0.45) << "half a second of invincibility after the thorns";
    }
}

// ------------------------------------------------------------------------------------------ weapon affixes

TEST(CloneFight, AFlameSwordBurnsThePlayerAndThePlayersFlameSwordBurnsTheClone) {
    Arena a;
    Clone* c = a.defender("player1.json", [](RaidTargetProfile& p) {
        p.defender_weapon = tool_copy(p.defender_weapon);
        p.defender_weapon->affix_id = "flame";
        p.defender_weapon->affix_power_mult = 1.0;
    });
    const Vector2 at = a.beside(20.0f);
    const int64_t full = a.player_hp->get_current_health();
    for (int i = 0; i < 900 && a.player_hp->get_current_health() == full; ++i) a.hold(c, at, 1);
    ASSERT_LT(a.player_hp->get_current_health(), full) << "the clone's sword never landed";
    const WeaponAffixEffects::DotEntry* burn = a.effects->find_player_dot(a.player);
    ASSERT_NE(burn, nullptr) << "the clone's flame sword leaves the player burning";
    EXPECT_GT(burn->burn_timer, 0.0);

    // The other way: the player's own flame sword on the clone.
    a.raid->end_challenge();
    a.tree.step(2);
    Arena b;
    Clone* target = b.defender("player2.json");
    auto flame = load_tool(LONG_SWORD);
    flame->affix_id = "flame";
    flame->affix_power_mult = 1.0;
    b.player->equip_tool(flame);
    const Vector2 spot = b.beside(18.0f);
    bool burning = false;
    for (int i = 0; i < 600 && !burning; ++i) {
        swing_frame(b, target, spot, i, "attack");
        const WeaponAffixEffects::DotEntry* on_clone = b.effects->find_enemy_dot(target);
        burning = on_clone != nullptr && on_clone->burn_timer > 0.0;
    }
    EXPECT_TRUE(burning) << "the player's flame sword burns the clone";
}

TEST(CloneFight, AJusticeSummonsHitMakesItTheHostileClonesLastAttacker) {
    Arena a;
    // The summon's sword skill charges the player's own cooldown for that sword.
    a.tree.get_root()->make_child<PlayerManager>();
    Clone* foe = a.defender("player2.json");
    foe->set_player(a.player);
    Clone* ally = Clone::spawn_summon(a.level, a.beside(-200.0f),
                                      RaidPlayerSaveCatalog::build_challenge_profile_by_save_file("player1.json"),
                                      a.player, true);
    ASSERT_NE(ally, nullptr);
    // The foe stands still between its attacks near the player; the summon hunts it down with its sword.
    const Vector2 spot = a.beside(120.0f);
    const int64_t full = foe->health_component->get_current_health();
    for (int i = 0; i < 1200 && foe->get_last_mirror_attacker() == nullptr; ++i) {
        foe->attack_cooldown = 100.0;
        a.hold(foe, spot, 1);
    }
    EXPECT_EQ(foe->get_last_mirror_attacker(), ally);
    EXPECT_LT(foe->health_component->get_current_health(), full);
}

// ------------------------------------------------------------------------------------------ decisions

// Frames until the clone, rooted `d` px right of the player (and, when asked, between its attacks), starts
// a roll (at most `limit`); -1 when it never did. `dash` says whether the roll was one into a dash attack.
int frames_to_roll(Arena& a, Clone* c, float d, int limit, bool between_attacks, bool* dash = nullptr) {
    // Rooted, its own steps do not carry it across a boundary before it decides.
    c->apply_movement_lock(a.level);
    for (int i = 0; i < limit; ++i) {
        if (between_attacks) c->attack_cooldown = 100.0;
        a.hold(c, a.beside(d), 1);
        if (c->is_rolling()) {
            if (dash) *dash = c->is_dash_rolling();
            return i + 1;
        }
    }
    return -1;
}

TEST(CloneFight, EvasiveRollsAreDrawnNearThePlayerOrWhenLowOnHealth) {
    struct Case {
        const char* name;
        float d;
        double health; // share of the maximum
        double chance; // per frame; 0: never rolls
    } cases[] = {
        {"40 px", 40.0f, 1.0, 0.24},
        {"64 px", 64.0f, 1.0, 0.24},
        {"66 px", 66.0f, 1.0, 0.0},
        {"100 px", 100.0f, 1.0, 0.0},
        {"100 px at 40 % health", 100.0f, 0.4, 0.42},
        {"100 px at 41 % health", 100.0f, 0.41, 0.0},
    };
    for (const Case& k : cases) {
        int rolled = 0, frames = 0;
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            Arena a;
            // Velka's bow: no dash rolls, a reach of more than 87 px.
            Clone* c = a.defender("player2.json");
            ASSERT_GT(c->attack_range * 1.15, 100.0);
            c->set_rng_seed(seed);
            const int64_t max = c->health_component->get_max_health();
            c->health_component->set_current_health(int64_t(std::llround(double(max) * k.health)));
            const int n = frames_to_roll(a, c, k.d, 60, true);
            if (n < 0) continue;
            ++rolled;
            frames += n;
            // Away from the player at its run speed (80 px/s at least), half a second untouchable.
            EXPECT_FALSE(c->is_dash_rolling()) << k.name;
            EXPECT_DOUBLE_EQ(c->get_roll_speed(), std::max(80.0, double(c->get_run_move_speed()))) << k.name;
            EXPECT_GT(c->get_roll_direction().dot(Vector2(1.0f, 0.0f)), 0.99f) << k.name;
            EXPECT_FALSE(c->is_damageable()) << k.name;
        }
        if (k.chance == 0.0) {
            EXPECT_EQ(rolled, 0) << k.name;
            continue;
        }
        EXPECT_EQ(rolled, 40) << k.name;
        // A draw each frame: on average 1 / chance frames.
        const double mean = double(frames) / double(std::max(rolled, 1));
        EXPECT_NEAR(mean, 1.0 / k.chance, 0.45 / k.chance) << k.name;
    }
}

TEST(CloneFight, ASwordsmanRollsIntoADashFromHalfToOneAndAQuarterReachesAndReloads) {
    struct Case {
        float d;
        bool dash;
    } cases[] = {{15.0f, false}, {15.5f, true}, {32.0f, true}, {40.9f, true}, {41.2f, false}, {60.0f, false}};
    for (const Case& k : cases) {
        int dashes = 0, first_frame = 0;
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            Arena a;
            Clone* c = a.defender(
                "player1.json", [](RaidTargetProfile& p) { p.defender_stats["roll_reload_reduction_percent"] = 0.0; });
            ASSERT_DOUBLE_EQ(c->attack_range, 32.0);
            c->set_rng_seed(seed);
            // Chasing from far off, then the player is suddenly `d` px away.
            a.hold(c, a.beside(300.0f), 5);
            ASSERT_EQ(c->active_state, State::CHASE);
            bool dash = false;
            const int n = frames_to_roll(a, c, k.d, 1, false, &dash);
            if (n == 1 && dash) {
                ++dashes;
                EXPECT_LT(c->get_roll_direction().distance_to(Vector2(-1.0f, 0.0f)), 0.01f) << "toward the player";
                EXPECT_DOUBLE_EQ(c->get_roll_speed(), std::max(80.0 * 1.35, 1.25 * double(c->get_run_move_speed())));
                // Set as the roll starts, then the frame's own time runs off it.
                EXPECT_NEAR(c->get_roll_reload_remaining(), 3.0, 0.02);
            }
            first_frame += n == 1 ? 1 : 0;
        }
        if (!k.dash) {
            EXPECT_EQ(dashes, 0) << k.d;
            continue;
        }
        // Drawn at 78 % in the first frame the player is in range.
        EXPECT_GE(dashes, 26) << k.d;
        EXPECT_LE(dashes, 37) << k.d;
    }

    // The roll reload counts a reduction up to half: 0.8 gives 1.5 s.
    Arena a;
    Clone* c = a.defender("player1.json",
                          [](RaidTargetProfile& p) { p.defender_stats["roll_reload_reduction_percent"] = 0.8; });
    c->set_rng_seed(7);
    a.hold(c, a.beside(300.0f), 5);
    ASSERT_GT(frames_to_roll(a, c, 36.0f, 120, false), 0);
    EXPECT_NEAR(c->get_roll_reload_remaining(), 1.5, 0.02);
}

TEST(CloneFight, StrafeStepsGoSeventyTwoPixelsSidewaysAndARetreatGoesOneHundredFortyBack) {
    // A bow clone 120 px from the player strafes: each step aims 72 px to a side, 12 px inward; the side is
    // drawn again every 0.45 to 1.0 s.
    Arena a;
    Clone* c = a.defender("player2.json");
    c->set_rng_seed(3);
    // Rooted, so that each step is measured from where it stands.
    c->apply_movement_lock(a.level);
    const Vector2 here = a.beside(120.0f);
    std::vector<double> sides;
    int swaps = 0;
    double last = 0.0;
    int since = 0;
    std::vector<int> gaps;
    for (int i = 0; i < 600; ++i) {
        c->attack_cooldown = 100.0;
        a.hold(c, here, 1);
        if (c->is_rolling() || c->active_state != State::CHASE) continue;
        const Vector2 step = c->get_combat_move_target() - here;
        // Toward the player is -x: sideways is along y.
        EXPECT_NEAR(step.x, -12.0f, 0.01f);
        EXPECT_NEAR(std::fabs(step.y), 72.0f, 0.01f);
        const double side = step.y > 0 ? 1.0 : -1.0;
        ++since;
        if (last != 0.0 && side != last) {
            ++swaps;
            gaps.push_back(since);
            since = 0;
        }
        last = side;
    }
    EXPECT_GT(swaps, 3) << "the side is drawn again and again";
    for (int g : gaps) EXPECT_GE(g, 27) << "at least 0.45 s between draws";
    ASSERT_FALSE(gaps.empty());
    EXPECT_LE(*std::min_element(gaps.begin(), gaps.end()), 60) << "a draw comes within a second";

    // 80 px off (inside its 88 px), it backs away 140 px straight, no longer sprinting.
    for (int i = 0; i < 120; ++i) {
        c->attack_cooldown = 100.0;
        a.hold(c, a.beside(80.0f), 1);
        if (c->is_rolling() || c->active_state != State::CHASE) continue;
        const Vector2 back = c->get_combat_move_target() - a.beside(80.0f);
        EXPECT_NEAR(back.x, 140.0f, 0.01f);
        EXPECT_NEAR(back.y, 0.0f, 0.01f);
        EXPECT_FALSE(c->is_sprinting());
    }
    // Closing in from 300 px, it sprints.
    c->release_movement_lock(a.level);
    a.hold(c, a.beside(300.0f), 3);
    EXPECT_TRUE(c->is_sprinting());
    EXPECT_EQ(c->get_move_speed(), c->get_sprint_move_speed());
}

TEST(CloneFight, ABowCloneCastsItsSkillFromThreeHundredPixelsAndRunsAtATargetBeyondItsReach) {
    Arena a;
    Clone* c = a.defender("player2.json");
    ASSERT_DOUBLE_EQ(c->get_skill_cast_range(), std::max(c->attack_range * 1.5, c->get_optimal_range() * 1.25));
    ASSERT_GE(c->get_skill_cast_range(), 300.0);
    // The skill ready, the player 300 px off: it casts.
    c->notify_ai_weapon_skill_used(0.0);
    bool cast = false;
    for (int i = 0; i < 120 && !cast; ++i) {
        a.hold(c, a.beside(300.0f), 1);
        cast = c->get_ai_skill_cd() > 0.0;
    }
    EXPECT_TRUE(cast) << "a bow clone 300 px from the player casts its skill";

    // Beyond the reach, in sight: it runs straight at the player rather than keeping its distance.
    Arena b;
    Clone* far = b.defender("player2.json");
    far->notify_ai_weapon_skill_used(0.0);
    const float beyond = float(far->get_skill_cast_range()) + 40.0f;
    for (int i = 0; i < 10; ++i) b.hold(far, b.beside(beyond), 1);
    EXPECT_EQ(far->active_state, State::CHASE);
    EXPECT_LT(far->get_combat_move_target().distance_to(b.player->get_global_position()), 0.01f);
    EXPECT_DOUBLE_EQ(far->get_ai_skill_cd(), 0.0);
}

// ------------------------------------------------------------------------------------------ movement rules

// The challenge defender finds its way as a body 14 px wide.
TEST(CloneFight, ItsNavigationAgentIsFourteenPixelsWide) {
    Arena a;
    Clone* c = a.defender("player1.json");
    ASSERT_NE(c->navigation_agent, nullptr);
    EXPECT_FLOAT_EQ(c->navigation_agent->get_radius(), 14.0f);
}

// Facing the player: the body's hit area always turns toward it; the body flips only once the player stands
// 14 px or more to a side.
TEST(CloneFight, TheHitAreaTurnsTowardThePlayerAlsoInsideTheFlipDeadZone) {
    Arena a;
    Clone* c = a.defender("player1.json");
    ASSERT_NE(c->hit_area, nullptr);
    ASSERT_NE(c->visuals, nullptr);
    const struct {
        Vector2 offset; // the clone's place from the player
        float facing;   // the body's horizontal scale afterwards, from +1 before
    } cases[] = {
        {{5.0f, 30.0f}, 1.0f},    // player 5 px to the left, below the dead zone: no flip
        {{-13.0f, -20.0f}, 1.0f}, // 13 px to the right
        {{20.0f, 0.0f}, -1.0f},   // 20 px to the left: flips
        {{-14.0f, 8.0f}, 1.0f},   // 14 px to the right: faces right
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.offset.x);
        c->visuals->set_scale({1.0f, 1.0f});
        c->hit_area->set_rotation(0.3f);
        c->set_global_position(a.beside(k.offset.x, k.offset.y));
        c->update_facing_direction();
        const Vector2 to = a.player->get_global_position() - c->get_global_position();
        EXPECT_NEAR(c->hit_area->get_rotation(), to.angle(), 1e-5f);
        EXPECT_FLOAT_EQ(c->visuals->get_scale().x, k.facing);
    }
}

// A roll's physics step goes through the same holds as every other: a knock-back strong enough to steer
// carries the body (and the roll waits), a dead player stops everything; only then does the roll move on.
TEST(CloneFight, ARollGivesWayToAKnockBackAndStopsWhileThePlayerIsDead) {
    enum class Hold { NONE, KNOCKBACK, PLAYER_DEAD };
    for (Hold hold : {Hold::NONE, Hold::KNOCKBACK, Hold::PLAYER_DEAD}) {
        SCOPED_TRACE(int(hold));
        Arena a;
        Clone* c = a.defender("player2.json");
        c->set_rng_seed(3);
        ASSERT_GT(frames_to_roll(a, c, 40.0f, 120, true), 0);
        c->release_movement_lock(a.level);
        ASSERT_TRUE(c->is_rolling());
        const Vector2 roll_dir = c->get_roll_direction();
        PlayerManager* pm = nullptr;
        if (hold == Hold::PLAYER_DEAD) {
            pm = a.tree.get_root()->add_child(std::make_unique<PlayerManager>());
            pm->is_player_dead = true;
        }
        if (hold == Hold::KNOCKBACK) c->pushback_force = Vector2(-roll_dir.y, roll_dir.x) * 300.0f;
        const Vector2 at = c->get_global_position();
        const double left = c->get_roll_time_remaining();
        a.tree.step(1);
        const Vector2 moved = c->get_global_position() - at;
        switch (hold) {
        case Hold::NONE:
            EXPECT_GT(moved.dot(roll_dir), 0.5f);
            EXPECT_LT(c->get_roll_time_remaining(), left);
            break;
        case Hold::KNOCKBACK:
            EXPECT_NEAR(moved.dot(roll_dir), 0.0f, 0.05f) << "the roll went on under a knock-back";
            EXPECT_GT(moved.dot(Vector2(-roll_dir.y, roll_dir.x)), 1.0f) << "the knock-back did not carry it";
            EXPECT_DOUBLE_EQ(c->get_roll_time_remaining(), left);
            break;
        case Hold::PLAYER_DEAD:
            EXPECT_LT(moved.length(), 0.01f) << "the roll went on while the player lay dead";
            EXPECT_TRUE(c->get_velocity().is_zero_approx());
            EXPECT_DOUBLE_EQ(c->get_roll_time_remaining(), left);
            break;
        }
    }
}

// A hit during a roll into a dash attack finishes the roll as its end would: the dash attack begins (the
// stage-3 slash), and the hit then breaks it off.
TEST(CloneFight, AHitDuringADashRollStillStartsItsDashAttack) {
    int dashed = 0;
    for (uint64_t seed = 1; seed <= 10 && dashed == 0; ++seed) {
        Arena a;
        Clone* c = a.defender("player1.json",
                              [](RaidTargetProfile& p) { p.defender_stats["roll_reload_reduction_percent"] = 0.0; });
        c->set_rng_seed(seed);
        a.hold(c, a.beside(300.0f), 5);
        ASSERT_EQ(c->active_state, State::CHASE);
        bool dash = false;
        if (frames_to_roll(a, c, 32.0f, 1, false, &dash) != 1 || !dash) continue;
        ++dashed;
        c->release_movement_lock(a.level);
        const int swings = c->get_swings_started();
        c->switch_state(State::HURT);
        EXPECT_FALSE(c->is_rolling());
        EXPECT_EQ(c->active_state, State::HURT);
        EXPECT_EQ(c->get_swings_started(), swings + 1) << "the dash attack never began";
        EXPECT_EQ(c->get_combo_stage(), 3);
    }
    EXPECT_EQ(dashed, 1) << "no seed rolled into a dash";
}

// Every attack while poise lasts puts its outline on again (parts of the body made since carry it too).
TEST(CloneFight, EachAttackWhilePoiseLastsPutsItsOutlineOnAgain) {
    Arena a;
    Clone* c = a.defender("player2.json"); // wears poise
    auto* body = dynamic_cast<Sprite2D*>(c->get_body_rig()->find_child("Body", true));
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(c->is_poise_active());
    c->_affix_try_trigger_poise_on_attack();
    ASSERT_TRUE(c->is_poise_active());
    ASSERT_TRUE(PoiseGlowUtil::has_poise(body));
    PoiseGlowUtil::clear_poise(body); // the body's look made anew since
    ASSERT_FALSE(PoiseGlowUtil::has_poise(body));
    c->_affix_try_trigger_poise_on_attack();
    EXPECT_TRUE(c->is_poise_active());
    EXPECT_TRUE(PoiseGlowUtil::has_poise(body)) << "the outline was not put on again while poise lasts";
}

} // namespace
