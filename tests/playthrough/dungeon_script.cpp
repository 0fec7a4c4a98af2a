#include "dungeon_script.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <unordered_map>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace island_script;
using namespace menu_script;

namespace dungeon_script {

DungeonDepthSelect* open_floor_picker(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) {
        ADD_FAILURE() << "no main menu";
        return nullptr;
    }
    if (!turn_carousel_to(d, int64_t(MainMenu::CarouselLevelMode::DUNGEON))) return nullptr;
    d.click(menu->start_button);
    d.frames(5);
    auto* picker = d.find_node<DungeonDepthSelect>();
    if (picker == nullptr || !picker->is_visible_in_tree()) {
        ADD_FAILURE() << "the dungeon page's start opened no floor picker";
        return nullptr;
    }
    return picker;
}

bool open_floor_from_menu(GameDriver& d, int row) {
    DungeonDepthSelect* picker = open_floor_picker(d);
    if (picker == nullptr) return false;
    if (picker->get_list()->get_child_count() <= row) {
        ADD_FAILURE() << "the floor picker has no row " << row;
        return false;
    }
    d.click(dynamic_cast<Button*>(picker->get_list()->get_child(row)));
    if (!d.run_until([&] { return floor_of(d) != nullptr && d.player() != nullptr; }, 30.0)) {
        ADD_FAILURE() << "the floor picker did not open the dungeon";
        return false;
    }
    d.seconds(2.0);
    return true;
}

ZabrelDungeonGenerator* floor_of(GameDriver& d) {
    for (auto* f : d.find_nodes<ZabrelDungeonGenerator>())
        if (f->is_inside_tree() && f->is_started()) return f;
    return nullptr;
}

// The doors' cells from `from` to `to` through the plan's doors (breadth first).
std::vector<Vector2i> path_between(const DungeonPlan& plan, Vector2i from, Vector2i to) {
    const std::pair<int64_t, Vector2i> steps[4] = {
        {DoorDir::NORTH, {0, -1}}, {DoorDir::EAST, {1, 0}}, {DoorDir::SOUTH, {0, 1}}, {DoorDir::WEST, {-1, 0}}};
    std::unordered_map<Vector2i, Vector2i, Vector2iHash> came;
    std::deque<Vector2i> open{from};
    came[from] = from;
    while (!open.empty()) {
        const Vector2i c = open.front();
        open.pop_front();
        if (c == to) break;
        const DungeonRoomRecord* r = plan.find(c);
        if (r == nullptr) continue;
        for (const auto& [bit, step] : steps) {
            const Vector2i n{c.x + step.x, c.y + step.y};
            if ((r->door_mask & bit) == 0 || !plan.has(n) || came.count(n) != 0) continue;
            came[n] = c;
            open.push_back(n);
        }
    }
    std::vector<Vector2i> path;
    if (came.count(to) == 0) return path;
    for (Vector2i c = to; c != from; c = came[c]) path.insert(path.begin(), c);
    return path;
}

Vector2 cell_centre_global(ZabrelDungeonGenerator* floor, Vector2i cell) {
    Node* ysort = floor->get_node("YSort");
    auto* layer = dynamic_cast<Node2D*>(ysort);
    const Vector2 local = DungeonPlan::cell_centre(cell);
    return layer != nullptr ? layer->to_global(local) : local;
}

// Fights the monsters round the player while `fighting` holds; answers whether it stopped holding, and
// whether one of the monsters was a boss.
bool fight_while(GameDriver& d, const std::function<bool()>& fighting, const std::function<Vector2()>& centre,
                 const std::string& where, bool* met_boss, double max_sec, bool meet_only) {
    d.tap_key(Key::KEY_1);
    double spent = 0.0;
    uint64_t chased = 0;
    int64_t chased_hp = 0;
    double chased_since = 0.0;
    int detours = 0;
    while (fighting() && spent < max_sec) {
        PlayerBody* body = d.player();
        if (body == nullptr || body->get_current_health() <= 0) {
            ADD_FAILURE() << "the player died in " << where << " ("
                          << count_in_backpack("res://resources/items/consumables/高级治疗药水") << " potions left)";
            return false;
        }
        drink_when_low(d);
        Enemy* enemy = nearest_living_enemy(d);
        if (enemy == nullptr) {
            d.frames(10);
            spent += 10 * GameDriver::FRAME_SEC;
            continue;
        }
        if (enemy->is_boss() && met_boss != nullptr) *met_boss = true;
        if (enemy->is_boss() && meet_only) return true;
        // A monster the player has not hurt for a while stands behind something: step to another side of
        // the room and let it come.
        const int64_t hp = enemy->health_component != nullptr ? enemy->health_component->get_current_health() : 0;
        if (enemy->get_instance_id().value != chased || hp != chased_hp) {
            chased = enemy->get_instance_id().value;
            chased_hp = hp;
            chased_since = spent;
        } else if (spent - chased_since > 6.0) {
            d.walk_to(centre() + Vector2(90.0f, 0.0f).rotated(float(++detours) * 2.1f), 8.0, 2.0);
            chased_since = spent += 2.0;
            continue;
        }
        const Vector2 at = enemy->get_global_position();
        const float reach = enemy->is_boss() ? 40.0f : 24.0f;
        if ((at - d.player_position()).length() > reach) {
            // Round the rocks between (a shooter keeps its distance, often behind one).
            d.walk_around_to(at, reach - 4.0f, 0.5, 64.0f);
            spent += 0.5;
        } else {
            d.attack_at(at, 1, 16);
            spent += 20 * GameDriver::FRAME_SEC;
        }
    }
    if (fighting()) {
        Enemy* left = nearest_living_enemy(d);
        ADD_FAILURE() << where << " still fought after " << max_sec << " s (player at " << d.player_position().x << ", "
                      << d.player_position().y << "; nearest monster "
                      << (left != nullptr ? left->get_global_position().x : 0.0f) << ", "
                      << (left != nullptr ? left->get_global_position().y : 0.0f) << ", paused " << d.tree().is_paused()
                      << ", its health "
                      << (left != nullptr && left->health_component ? left->health_component->get_current_health() : -1)
                      << ", state " << (left != nullptr ? int(left->active_state) : -1) << ", kind "
                      << (left != nullptr ? left->get_class() : "") << ")";
    }
    return !fighting();
}

// Fights the room the player stands in until it opens again; answers whether it did, and whether one of
// the monsters was a boss.
bool fight_room(GameDriver& d, BaseRoom* room, bool* met_boss, double max_sec, bool meet_only) {
    const ObjectID room_id = room->get_instance_id();
    auto fighting = [&] {
        auto* r = object_from_id<BaseRoom>(room_id);
        return r != nullptr && r->active_state == BaseRoom::COMBAT;
    };
    const Vector2 centre = room->to_global(BaseRoom::ROOM_CENTER_LOCAL);
    const std::string where = "the " + room->room_type + " room at depth " + std::to_string(room->dungeon_depth);
    return fight_while(
        d, fighting, [centre] { return centre; }, where, met_boss, max_sec, meet_only);
}

// Walks from room to room to `target` along the plan's doors; every room that locks round the player on
// the way is fought until it opens. Answers whether the player stands in the target room.
bool walk_to_room(GameDriver& d, ZabrelDungeonGenerator* floor, Vector2i target, bool* met_boss, int* rooms_cleared,
                  bool meet_boss_only, double room_max_sec) {
    const std::vector<Vector2i> path = path_between(floor->dungeon_grid, floor->get_player_cell(), target);
    if (path.empty() && floor->get_player_cell() != target) {
        ADD_FAILURE() << "no way through the doors to the room at " << target.x << ", " << target.y;
        return false;
    }
    for (Vector2i cell : path) {
        // Through the shared door to the next room's centre, round the rocks that may stand before it; a
        // room that starts its fight stops the walk.
        const Vector2 goal = cell_centre_global(floor, cell);
        for (int leg = 0; leg < 6; ++leg) {
            d.walk_around_to(goal, 24.0, 8.0);
            BaseRoom* room = floor->get_player_room();
            if (room != nullptr && room->active_state == BaseRoom::COMBAT) {
                const bool boss_room = room->room_type == RoomType::BOSS;
                if (!fight_room(d, room, met_boss, boss_room ? 2.0 * room_max_sec : room_max_sec, meet_boss_only))
                    return false;
                if (boss_room && meet_boss_only) return true;
                if (room->room_type != RoomType::BOSS && rooms_cleared != nullptr) ++*rooms_cleared;
                collect_pickups_near(d, d.player_position(), 220.0, 25.0);
            }
            if (floor->get_player_cell() == cell && (d.player_position() - goal).length() < 60.0f) break;
        }
        if (floor->get_player_cell() != cell) {
            ADD_FAILURE() << "the player did not reach the room at " << cell.x << ", " << cell.y << " (stands in "
                          << floor->get_player_cell().x << ", " << floor->get_player_cell().y << ")";
            return false;
        }
    }
    return true;
}

namespace {

// Walks onto `portal` of the player's cleared boss room, going round the room's other portal (a straight
// line across it would ask the other question), clicks `confirm` in the question it asks and waits for
// the floor `to_depth`.
bool walk_into_portal(GameDriver& d, ZabrelDungeonGenerator* floor, Node2D* portal, Node2D* other, const char* confirm,
                      int64_t to_depth) {
    if (portal == nullptr || !portal->is_visible_in_tree()) {
        ADD_FAILURE() << "the beaten boss room on floor " << floor->dungeon_depth << " shows no portal to floor "
                      << to_depth;
        return false;
    }
    // Taking up the drops may have led over a portal: its question is answered no, as a person who did not
    // mean to go there would.
    for (auto* asked : d.find_nodes<PanelConfirmDialog>())
        if (asked->is_visible_in_tree() && asked->confirm_button != d.find_button(confirm) &&
            asked->cancel_button != nullptr) {
            d.click(asked->cancel_button);
            d.frames(5);
        }
    const Vector2 goal = portal->get_global_position();
    if (d.find_button(confirm) != nullptr) {
        // Already asked, on the way.
    } else if (other != nullptr && other->is_visible_in_tree()) {
        // Past the other portal's side when it stands near the straight way.
        const Vector2 from = d.player_position();
        const Vector2 way = goal - from;
        const Vector2 o = other->get_global_position();
        const float len = way.length();
        const float along = len > 0.0f ? (o - from).dot(way) / len : 0.0f;
        const Vector2 side = len > 0.0f ? Vector2(-way.y, way.x) / len : Vector2(1.0f, 0.0f);
        const float off = (o - from).dot(side);
        if (along > 0.0f && along < len && std::abs(off) < 40.0f)
            d.walk_to(o - side * (off >= 0.0f ? 56.0f : -56.0f), 8.0, 6.0);
    }
    const bool arrived = d.find_button(confirm) != nullptr || d.walk_to(goal, 4.0, 10.0);
    Button* yes = wait_for_button(d, confirm, 3.0);
    if (yes == nullptr) {
        ADD_FAILURE() << "walking onto the portal to floor " << to_depth << " at " << goal.x << ", " << goal.y
                      << " asked nothing (the player " << (arrived ? "stands" : "did not get") << " there, at "
                      << d.player_position().x << ", " << d.player_position().y << "; the other portal at "
                      << (other != nullptr ? other->get_global_position().x : 0.0f) << ", "
                      << (other != nullptr ? other->get_global_position().y : 0.0f) << ")";
        return false;
    }
    d.click(yes);
    if (!d.run_until(
            [&] {
                ZabrelDungeonGenerator* f = floor_of(d);
                return f != nullptr && f->dungeon_depth == to_depth && d.player() != nullptr;
            },
            20.0)) {
        ADD_FAILURE() << "the portal did not lead to floor " << to_depth;
        return false;
    }
    d.seconds(1.5);
    return true;
}

} // namespace

// Walks into the way down of a cleared boss room and answers its question.
bool take_the_way_down(GameDriver& d, ZabrelDungeonGenerator* floor) {
    BaseRoom* room = floor->get_player_room();
    if (room == nullptr) {
        ADD_FAILURE() << "the player stands in no room";
        return false;
    }
    return walk_into_portal(d, floor, room->get_go_deeper(), room->get_return_portal(), "确定进入",
                            floor->dungeon_depth + 1);
}

// Walks into the way up of a cleared boss room and answers its question.
bool take_the_way_up(GameDriver& d, ZabrelDungeonGenerator* floor) {
    BaseRoom* room = floor->get_player_room();
    if (room == nullptr) {
        ADD_FAILURE() << "the player stands in no room";
        return false;
    }
    return walk_into_portal(d, floor, room->get_return_portal(), room->get_go_deeper(), "确定返回",
                            floor->dungeon_depth - 1);
}

ZabrelDungeonGenerator* walk_to_boss_room(GameDriver& d, int64_t depth, bool* met_boss, int* rooms_cleared,
                                          bool meet_boss_only, double room_max_sec) {
    ZabrelDungeonGenerator* floor = floor_of(d);
    if (floor == nullptr || floor->dungeon_depth != depth) {
        ADD_FAILURE() << "floor " << depth << " is not the one played";
        return nullptr;
    }
    Vector2i boss;
    if (!floor->dungeon_grid.first_of_type(RoomType::BOSS, boss)) {
        ADD_FAILURE() << "floor " << depth << " has no boss room";
        return nullptr;
    }
    if (!walk_to_room(d, floor, boss, met_boss, rooms_cleared, meet_boss_only, room_max_sec)) {
        ADD_FAILURE() << "on floor " << depth << " (" << (rooms_cleared != nullptr ? *rooms_cleared : 0)
                      << " rooms fought)";
        return nullptr;
    }
    return floor;
}

} // namespace dungeon_script
