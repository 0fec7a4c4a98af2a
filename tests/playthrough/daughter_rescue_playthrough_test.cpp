// The island lord's daughter rescued from the dungeon's sixtieth floor, by input events: from the main
// menu's dungeon page the floor picker's top row opens floor 59, the deepest the player has reached; the
// player walks it room to room to its beaten boss room (fighting every room that locks on the way) and
// takes the way down; on floor 60 it walks to the boss room in the same way and fights the corruption lord
// by keys and clicks until it falls: every hit the lord lands heals it many times the health it took, so the
// player backs off out of its combos, rolls across its dashes and strikes in the gaps. The daughter then stands in the
// cleared room; the interact key beside her rescues her. Back at the main menu by the pause menu, her copy stands on
// the home island, and the outer island's passage to the deep jungle is open with its entrance at the end. A second
// process on the same folder finds her rescued, floor 60's boss beaten and the passage open.
//
// The profile floors 1 to 59 leave, written before the game starts: best depth 59 and the bosses of floors
// 1 to 59 beaten; level 70 (about what the rooms on the way down give, a kill there bringing 10 experience
// and 2 more a floor) with its 151 skill points spent on the sword's line and the survival line; the
// blacksmith's lessons on the way there done (the first tools, the iron, the news of the lord's family);
// what a player takes from those floors: the bloodfiend's set worn (the boss of floors 50 to 59), the dark
// warrior's blade (floors 30 to 39) in the first hotbar cell, the starter sword, and the mysterious elder's
// best healing potions bought on the way; coins left over. No health or attack bought beyond that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "dungeon_script.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption.hpp"
#include "src/scenes/entities/npc/island_lord_daughter.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;

namespace {

constexpr const char* DAUGHTER = "island_lord_daughter";
constexpr int64_t DEEPEST_BEFORE = 59;
constexpr int64_t DAUGHTER_FLOOR = 60;
// Thirty monsters of these depths take a while to fall to the blade; the shooters keep their distance.
constexpr double ROOM_FIGHT_MAX_SEC = 1200.0;
// The lord wins back most of what the blade takes off it; the fight runs some twelve minutes.
constexpr double BOSS_FIGHT_MAX_SEC = 1800.0;
constexpr const char* QUESTS_DONE[] = {"blacksmith_starter", "blacksmith_iron_supply", "blacksmith_find_lord_family"};

void write_profile() {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::COINS, 2000},
        {K::STARTER_SWORD_GRANTED, true},
        {K::PLAYER_LEVEL, 70},
        {K::SKILL_TREE_RANKS,
         Json{{"mist_heart", 3},    {"blade_awakening", 8}, {"sword_art", 8},   {"wind_cleave", 8},
              {"heavy_swing", 8},   {"triple_slash", 8},    {"blade_storm", 8}, {"heaven_slash", 5},
              {"sword_saint", 5},   {"mist_body", 8},       {"bear_blood", 8},  {"survivor_crown", 8},
              {"mist_overlord", 5}, {"mist_legend", 5},     {"thorn_skin", 8},  {"iron_will", 8},
              {"stone_guard", 8},   {"iron_fortress", 8},   {"blood_hunt", 8},  {"blood_frenzy", 8},
              {"field_survival", 8}}},
        {K::BEST_DUNGEON_DEPTH, DEEPEST_BEFORE},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, boss_depths_cleared(DEEPEST_BEFORE)},
        {K::QUEST_STATES, quests_completed({std::begin(QUESTS_DONE), std::end(QUESTS_DONE)})},
        {K::INVENTORY_SLOTS, Json::array({stack(BLADE), stack(PlayerManager::STARTER_LONG_SWORD), stack(POTION, 30)})},
        {K::EQUIP_SLOTS, whole_set_worn(BLOODFIEND_SET)},
    };
    save_profile(profile);
}

// Drinks with the quick-use key until the player stands at full health (each drink waits out the potion's
// cooldown), as a player does before opening a boss's door.
void heal_up(GameDriver& d) {
    for (int i = 0; i < 10 && d.player() != nullptr && count_in_backpack(POTION) > 0 &&
                    d.player()->get_current_health() + 100 < d.player()->get_max_health();
         ++i) {
        d.tap_key(Key::R);
        d.seconds(1.1);
    }
}

// What the fight with the corruption lord came to: the health it lost to the player's blows and won back
// by its life steal, the health the player lost to its hits and how many of them landed.
struct LordFight {
    int64_t lowest = 0;
    int64_t struck_off = 0;
    int64_t healed = 0;
    int64_t player_lost = 0;
    int hits_taken = 0;
    double seconds = 0.0;
};

// Holds the move keys toward `direction` (none for a zero vector).
void hold_toward(GameDriver& d, Vector2 direction) {
    const float dead = 0.35f;
    auto hold = [&](Key key, bool on) { on ? d.key_down(key) : d.key_up(key); };
    hold(Key::D, direction.x > dead);
    hold(Key::A, direction.x < -dead);
    hold(Key::S, direction.y > dead);
    hold(Key::W, direction.y < -dead);
}

// Whether the combo the lord swings stays quiet for the next `ahead` seconds: none of its strikes falls in
// that stretch (a player who has watched it a few times knows the rhythm of its three combos).
bool quiet_ahead(EnemyBossCorruption& lord, double ahead = 0.3) {
    AnimationPlayer* anim = lord.animation_player;
    const EnemyBossCorruption::AttackKind kind = lord.get_attack_kind();
    if (anim == nullptr || !anim->is_playing() || kind == EnemyBossCorruption::AttackKind::CHARGE) return false;
    const double speed =
        kind == EnemyBossCorruption::AttackKind::ATTACK3 ? lord.attack3_anim_speed_mult : lord.attack_anim_speed_mult;
    const double from = anim->get_current_animation_position();
    double factor = 1.0;
    for (double t = from; t <= from + ahead * speed; t += 0.02)
        if (lord.in_combo_window(kind, t, factor)) return false;
    return true;
}

// The corruption lord fought as a player fights it, watching what it does: while it swings a combo the
// player backs off out of its sweep (rolling away when it stands close and the roll is ready); when it winds
// up a dash the player rolls across its line; between its attacks the player steps in and strikes, with the
// blade's skill whenever it is ready. Runs while the boss room stays locked, at most `max_sec` of game time;
// answers whether it opened.
bool fight_the_lord(GameDriver& d, ObjectID lord_id, ObjectID room_id, Vector2 centre, double max_sec, LordFight& f) {
    constexpr float STRIKE_REACH = 40.0f;
    d.tap_key(Key::KEY_1);
    const uint64_t from = d.tree().get_physics_frames();
    int64_t last_lord = -1, last_player = -1;
    auto locked = [&] {
        auto* r = object_from_id<BaseRoom>(room_id);
        return r != nullptr && r->active_state == BaseRoom::COMBAT;
    };
    // Frame by frame: the lord's health going down (the player's blows) and up (its life steal), and the
    // player's going down (its hits).
    auto tally = [&] {
        auto* lord = object_from_id<EnemyBossCorruption>(lord_id);
        if (lord != nullptr && lord->health_component != nullptr) {
            const int64_t hp = lord->health_component->get_current_health();
            if (last_lord >= 0) (hp > last_lord ? f.healed : f.struck_off) += std::abs(hp - last_lord);
            last_lord = hp;
            f.lowest = f.lowest > 0 ? std::min(f.lowest, hp) : hp;
        }
        if (PlayerBody* body = d.player()) {
            const int64_t hp = body->get_current_health();
            if (last_player >= 0 && hp < last_player) {
                f.player_lost += last_player - hp;
                ++f.hits_taken;
            }
            last_player = hp;
        }
        f.seconds = double(d.tree().get_physics_frames() - from) * GameDriver::FRAME_SEC;
    };
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            d.frames(1);
            tally();
        }
    };
    // A swing at `at`: the blade's skill key (it fires when ready), then a click.
    auto strike = [&](Vector2 at) {
        hold_toward(d, Vector2());
        const Vector2 aim = d.world_to_view(at);
        d.move_mouse(aim);
        d.key_down(Key::Q);
        step(2);
        d.key_up(Key::Q);
        d.mouse_down(aim);
        step(4);
        d.mouse_up(aim);
        step(4);
    };
    while (locked() && f.seconds < max_sec) {
        PlayerBody* body = d.player();
        if (body == nullptr || body->get_current_health() <= 0) {
            ADD_FAILURE() << "the player died fighting the corruption lord";
            hold_toward(d, Vector2());
            return false;
        }
        drink_when_low(d);
        auto* lord = object_from_id<EnemyBossCorruption>(lord_id);
        if (lord == nullptr || lord->active_state == Enemy::State::DEAD) {
            hold_toward(d, Vector2());
            step(10);
            continue;
        }
        const Vector2 me = d.player_position(), at = lord->get_global_position();
        const Vector2 off = me - at;
        const float dist = off.length();
        const Vector2 away = dist > 0.01f ? off / dist : Vector2(1.0f, 0.0f);
        const Vector2 to_centre = (centre - me).length() > 1.0f ? (centre - me).normalized() : Vector2();
        // Of the two ways square to `away`, the one toward the room's middle.
        Vector2 across(-away.y, away.x);
        if (across.dot(to_centre) < 0.0f) across = -across;
        auto* walker = dynamic_cast<Player*>(body);
        const bool roll_ready = walker != nullptr && walker->get_roll_reload_timer() <= 0.0;
        if (lord->active_state == Enemy::State::ATTACK &&
            lord->get_attack_kind() == EnemyBossCorruption::AttackKind::CHARGE) {
            hold_toward(d, across);
            if (roll_ready && lord->get_attack_phase() != EnemyBossCorruption::AttackPhase::DASH) d.tap_key(Key::SPACE);
            step(3);
        } else if (lord->active_state == Enemy::State::ATTACK && dist <= STRIKE_REACH && quiet_ahead(*lord)) {
            strike(at);
        } else if (lord->active_state == Enemy::State::ATTACK) {
            // Back, bending toward the middle near a wall (sideways when the middle lies behind the boss).
            Vector2 back = away;
            if ((centre - me).length() > 110.0f) back = (away + to_centre).normalized();
            if (back.dot(away) < 0.2f) back = across;
            hold_toward(d, back);
            if (roll_ready && dist < 80.0f) d.tap_key(Key::SPACE);
            step(3);
        } else if (dist > STRIKE_REACH) {
            hold_toward(d, -away);
            step(3);
        } else {
            strike(at);
        }
    }
    hold_toward(d, Vector2());
    return !locked();
}

// The outer island's passage to the deep jungle: open, with its entrance placed.
void expect_passage_open(GameDriver& d) {
    ASSERT_TRUE(start_island_from_menu(d));
    ProceduralIslandLevel* level = island(d);
    ASSERT_TRUE(level != nullptr && level->get_streamer() != nullptr) << "no outer island";
    InfiniteGrasslandStreamer* streamer = level->get_streamer();
    EXPECT_TRUE(streamer->is_passage_open()) << "the passage to the deep jungle stays shut";
    EXPECT_NE(streamer->get_entrance(), nullptr) << "no entrance to the deep jungle at the passage's end";
    ASSERT_TRUE(leave_to_main_menu(d));
}

} // namespace

TEST(DaughterRescuePlaythrough, FirstRunBeatsFloorSixtyAndRescuesHer) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    ASSERT_FALSE(pm->is_npc_rescued(DAUGHTER));

    // The floor picker's top row is the deepest floor reached.
    DungeonDepthSelect* picker = open_floor_picker(d);
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->get_list()->get_child_count(), DEEPEST_BEFORE) << "the picker lists another set of floors";
    d.click(dynamic_cast<Button*>(picker->get_list()->get_child(0)));
    ASSERT_TRUE(d.run_until([&] { return floor_of(d) != nullptr && d.player() != nullptr; }, 30.0))
        << "the floor picker did not open the dungeon";
    d.seconds(2.0);

    // Floor 59: its boss beaten before, its boss room open with the way down.
    bool met_boss = false;
    int rooms_above = 0;
    ZabrelDungeonGenerator* floor =
        walk_to_boss_room(d, DEEPEST_BEFORE, &met_boss, &rooms_above, false, ROOM_FIGHT_MAX_SEC);
    ASSERT_NE(floor, nullptr);
    EXPECT_FALSE(met_boss) << "floor 59's beaten boss came again";
    ASSERT_TRUE(take_the_way_down(d, floor));

    // Floor 60: through the rooms to the one before the boss's, healed up there, into the boss room.
    floor = floor_of(d);
    ASSERT_TRUE(floor != nullptr && floor->dungeon_depth == DAUGHTER_FLOOR) << "the way down did not lead to floor 60";
    Vector2i boss_cell;
    ASSERT_TRUE(floor->dungeon_grid.first_of_type(RoomType::BOSS, boss_cell));
    const std::vector<Vector2i> way = path_between(floor->dungeon_grid, floor->get_player_cell(), boss_cell);
    ASSERT_FALSE(way.empty());
    int rooms = 0;
    if (way.size() >= 2) {
        ASSERT_TRUE(walk_to_room(d, floor, way[way.size() - 2], &met_boss, &rooms, false, ROOM_FIGHT_MAX_SEC))
            << "on floor 60 (" << rooms << " rooms fought)";
    }
    heal_up(d);
    ASSERT_TRUE(walk_to_room(d, floor, boss_cell, &met_boss, &rooms, true, ROOM_FIGHT_MAX_SEC));
    ASSERT_TRUE(met_boss) << "no boss came in floor 60's boss room";

    // The corruption lord fought by keys and clicks until it falls.
    Enemy* lord = nearest_living_enemy(d);
    ASSERT_TRUE(lord != nullptr && lord->is_boss() && lord->health_component != nullptr);
    const ObjectID lord_id = lord->get_instance_id();
    const int64_t lord_full = lord->health_component->get_max_health();
    const int64_t lord_hits_for = lord->attack_damage;
    BaseRoom* boss_room = floor->get_player_room();
    ASSERT_NE(boss_room, nullptr);
    const ObjectID boss_room_id = boss_room->get_instance_id();
    const Vector2 centre = boss_room->to_global(BaseRoom::ROOM_CENTER_LOCAL);
    const int64_t potions_before = count_in_backpack(POTION);
    LordFight fight;
    const bool won = fight_the_lord(d, lord_id, boss_room_id, centre, BOSS_FIGHT_MAX_SEC, fight);
    std::printf(
        "the corruption lord: health %lld, %lld a hit before armour; the player struck %lld off it and it "
        "won %lld back by its life steal from %lld the player lost; fight %.0f s, %lld potions drunk, hits %d\n",
        (long long)lord_full, (long long)lord_hits_for, (long long)fight.struck_off, (long long)fight.healed,
        (long long)fight.player_lost, fight.seconds, (long long)(potions_before - count_in_backpack(POTION)),
        fight.hits_taken);
    ASSERT_TRUE(won) << "the corruption lord (health " << lord_full << ", hits for " << lord_hits_for
                     << " before armour) stood after " << fight.seconds << " s of the fight, its health never below "
                     << fight.lowest << "; the player drank " << potions_before - count_in_backpack(POTION) << " of "
                     << potions_before << " potions";
    BaseRoom* room = object_from_id<BaseRoom>(boss_room_id);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->room_type, RoomType::BOSS);
    EXPECT_EQ(room->active_state, BaseRoom::CLEARED);
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(DAUGHTER_FLOOR));
    EXPECT_EQ(pm->get_highest_dungeon_depth(), DAUGHTER_FLOOR);

    // The daughter stands in the cleared room; the interact key beside her rescues her.
    IslandLordDaughterNpc* daughter = nullptr;
    ASSERT_TRUE(d.run_until([&] { return (daughter = standing<IslandLordDaughterNpc>(d)) != nullptr; }, 3.0))
        << "the daughter does not stand in the beaten boss room";
    EXPECT_TRUE(daughter->is_rescue_instance);
    EXPECT_EQ(daughter->get_parent(), room) << "she stands elsewhere than in the boss room";
    const ObjectID her = daughter->get_instance_id();
    ASSERT_TRUE(d.walk_around_to(daughter->get_global_position() + Vector2(0, 12), 6.0, 15.0))
        << "the player did not reach her";
    ASSERT_TRUE(ObjectDB::is_valid(her));
    d.tap_key(Key::E);
    ASSERT_TRUE(d.run_until([&] { return pm->is_npc_rescued(DAUGHTER); }, 3.0))
        << "talking to her did not rescue her (in reach: \"" << interact_target(d) << "\")";
    // She leaves the room after her thanks, and does not come back.
    EXPECT_TRUE(d.run_until([&] { return !ObjectDB::is_valid(her); }, 5.0)) << "the rescued daughter stays on";
    d.seconds(1.0);
    EXPECT_EQ(standing<IslandLordDaughterNpc>(d), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));

    // Home: her copy stands there. The outer island: the passage to the deep jungle is open.
    ASSERT_TRUE(go_home(d));
    EXPECT_NE(standing<IslandLordDaughterNpc>(d), nullptr) << "the rescued daughter does not stand on the home island";
    ASSERT_TRUE(leave_to_main_menu(d));
    expect_passage_open(d);
}

TEST(DaughterRescuePlaythrough, SecondRunFindsHerRescuedAndThePassageOpen) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    EXPECT_TRUE(pm->is_npc_rescued(DAUGHTER)) << "her rescue was not saved";
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(DAUGHTER_FLOOR));
    EXPECT_EQ(pm->get_highest_dungeon_depth(), DAUGHTER_FLOOR);
    auto* quests = autoload<QuestManager>();
    for (const char* q : QUESTS_DONE) EXPECT_EQ(quests->get_quest_state(q), QuestManager::QuestState::COMPLETED) << q;
    ASSERT_TRUE(go_home(d));
    EXPECT_NE(standing<IslandLordDaughterNpc>(d), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));
    expect_passage_open(d);
}
