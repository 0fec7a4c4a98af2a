/*
 * Plays test journeys through the game by way of GameDriver: it rides the stele to another place,
 * finds a way over land, stands out an invasion and takes an item from a chest. A LandView bundles
 * the ground, lava and camps, and land_path searches it for a list of cells that walk_path then
 * walks leg by leg. Chest contents are worked out ahead of time from a dormant entry's seed, or
 * read from the chest once it has spawned. Screens are worked with key presses and clicks, with
 * frames run in between so that the game can react. Several failures are reported as non-fatal
 * test failures, so the caller still has to look at the returned null or false.
 */
#include "worlds_script.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>

#include "engine/core/rng.hpp"
#include "engine/input/keys.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "island_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/chunk_world.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"
#include "src/scenes/levels/other_world_scenes/treasure_chest_spawner_base.hpp"
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"

namespace worlds_script {

namespace {
// The eight neighbours of a cell, used in land_path both as the possible moves and for the rim
// test.
constexpr Vector2i STEPS[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
} // namespace

// A lava tile on top cancels the land beneath it. A view without ground has no land at all, while
// one without a lava layer simply has no lava.
bool LandView::is_land(Vector2i cell) const {
    if (ground == nullptr || ground->get_cell_source_id(cell) != land_source) return false;
    return lava == nullptr || lava->get_cell_source_id(cell) < 0;
}

// Goes through the inverse of the ground's global transform, so it stays right when the layer is
// moved or scaled. Unlike is_land, this and centre_of need a ground that is not null.
Vector2i LandView::cell_of(Vector2 world) const {
    return ground->local_to_map(ground->get_global_transform().affine_inverse().xform(world));
}

Vector2 LandView::centre_of(Vector2i cell) const {
    return ground->get_global_transform().xform(ground->map_to_local(cell));
}

// Joins two sources in world coordinates: the spawner's dormant entries and the camps that already
// stand as nodes under camps_root. Either source may be null and then adds nothing.
std::vector<Vector2> LandView::camp_positions() const {
    std::vector<Vector2> out;
    if (camps != nullptr)
        for (const AnchorGridSpawner::DormantEntry& e : camps->get_dormant_entries()) out.push_back(e.world_pos);
    if (camps_root != nullptr)
        for (int i = 0; i < camps_root->get_child_count(); ++i)
            if (auto* camp = dynamic_cast<Node2D*>(camps_root->get_child(i)))
                out.push_back(camp->get_global_position());
    return out;
}

// The view only borrows pointers from the level, so it must not be used after the level is gone.
// The level itself must not be null, but a level without a Lava or Camps child still gives a
// usable view.
LandView other_world_view(OtherWorldLevel* level, float camp_clearance) {
    LandView view;
    view.ground = level->get_ground();
    view.lava = dynamic_cast<TileMapLayer*>(level->find_child("Lava", false));
    view.land_source = OtherWorldTilesetFactory::SRC_A2;
    view.camps = level->get_camp_spawner();
    view.camps_root = level->find_child("Camps", false);
    view.camp_clearance = camp_clearance;
    return view;
}

// Appends up to eight cells and never the cell itself. The list is not cleared first, so goals
// around several places can be gathered into one list.
void add_land_beside(const LandView& view, Vector2i cell, std::vector<Vector2i>* cells) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if ((dx != 0 || dy != 0) && view.is_land(cell + Vector2i(dx, dy)))
                cells->push_back(cell + Vector2i(dx, dy));
}

// A cheapest-first (Dijkstra) search from one cell to whichever goal costs least to reach. The
// path leaves out the start and ends on the goal. It is empty when there is no ground, no goal, no
// way, or when max_cells cells were settled first.
std::vector<Vector2i> land_path(const LandView& view, Vector2i from, const std::vector<Vector2i>& goals,
                                int max_cells) {
    if (view.ground == nullptr || goals.empty()) return {};
    const std::vector<Vector2> camps = view.camp_positions();
    // The price of stepping onto a cell: 1 on open land, 5 on the rim, and 60 more for each camp
    // nearer than camp_clearance. Camps are thus avoided but not forbidden, so a way that must
    // pass one is still found. A rim cell near two camps costs 125.
    auto cost_of = [&](Vector2i cell) {
        double cost = 1.0;
        // The rim: a cell beside the void costs more, so the way keeps a cell of ash on either side.
        for (Vector2i s : STEPS)
            if (!view.is_land(cell + s)) {
                cost += 4.0;
                // One missing neighbour is enough; a cell with five of them costs no more than a
                // cell with one.
                break;
            }
        const Vector2 at = view.centre_of(cell);
        for (Vector2 camp : camps)
            if (at.distance_to(camp) < view.camp_clearance) cost += 60.0;
        return cost;
    };
    std::unordered_map<Vector2i, bool, Vector2iHash> goal_set;
    for (Vector2i g : goals) goal_set[g] = true;
    std::unordered_map<Vector2i, double, Vector2iHash> best;
    std::unordered_map<Vector2i, Vector2i, Vector2iHash> came_from;
    using Entry = std::pair<double, Vector2i>;
    // priority_queue keeps the largest element on top, so the comparison is turned round to bring
    // out the cheapest entry first.
    auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
    best[from] = 0.0;
    open.push({0.0, from});
    int visited = 0;
    while (!open.empty() && visited < max_cells) {
        const auto [cost, cell] = open.top();
        open.pop();
        // A cell is pushed again whenever a cheaper way to it turns up, and its older entries stay
        // in the queue. They are dropped here, before they count towards max_cells.
        if (cost > best[cell]) continue;
        ++visited;
        // The start does not count as an arrival even if it is among the goals, so a path that is
        // found has at least one cell.
        if (goal_set.count(cell) != 0 && cell != from) {
            std::vector<Vector2i> path;
            for (Vector2i c = cell; c != from; c = came_from[c]) path.push_back(c);
            std::reverse(path.begin(), path.end());
            return path;
        }
        for (Vector2i s : STEPS) {
            const Vector2i next = cell + s;
            if (!view.is_land(next)) continue;
            // No corner of the void is cut: both cells beside a diagonal step are land.
            if (s.x != 0 && s.y != 0 &&
                (!view.is_land(cell + Vector2i(s.x, 0)) || !view.is_land(cell + Vector2i(0, s.y))))
                continue;
            // A diagonal is longer by the square root of two, and the whole price of the cell is
            // scaled by it: a diagonal step onto a rim cell costs about 7.07.
            const double step = (s.x != 0 && s.y != 0 ? 1.4142 : 1.0) * cost_of(next);
            const double total = cost + step;
            auto it = best.find(next);
            if (it != best.end() && it->second <= total) continue;
            best[next] = total;
            came_from[next] = cell;
            open.push({total, next});
        }
    }
    return {};
}

// Returns true once the last cell of the path has been reached, and false when the time runs out
// or the player is dead or missing. An empty path, which is also what land_path gives when it
// finds no way, returns true at once.
bool walk_path(GameDriver& d, const LandView& view, const std::vector<Vector2i>& path, double max_sec) {
    double spent = 0.0;
    size_t i = 0;
    Vector2i at = path.empty() ? Vector2i() : view.cell_of(d.player_position());
    while (i < path.size() && spent < max_sec) {
        PlayerBody* body = d.player();
        if (body == nullptr || body->get_current_health() <= 0) return false;
        // Chased across the ash, a potion is drunk early: a camp's bite takes a large share at once.
        if (body->get_current_health() * 10 < body->get_max_health() * 7) d.tap_key(Key::R);
        // One straight leg: as far along the path as it keeps the same direction.
        const Vector2i dir = path[i] - at;
        // A leg covers at most seven cells. After a stray step dir may not be a single step, and
        // then the leg is usually just the one cell that leads back to the path.
        size_t end = i;
        while (end + 1 < path.size() && path[end + 1] - path[end] == dir && end - i < 6) ++end;
        // The time allowed grows with the leg: 0.65 for one cell, 2.15 for seven. The full
        // allowance is charged to spent, whether or not the walk used it up.
        const double leg = 0.4 + 0.25 * double(end - i + 1);
        d.walk_to(view.centre_of(path[end]), 3.0, leg);
        spent += leg;
        const Vector2i now = view.cell_of(d.player_position());
        // Wherever the player stands now, it goes on from the nearest cell of the path ahead.
        size_t resume = i;
        // Distance is counted in king's moves, so a diagonal neighbour is 1 away. The search
        // starts at i and looks a few cells past the leg's end, so progress never falls back, and
        // of equally near cells the earliest wins.
        int nearest = std::numeric_limits<int>::max();
        for (size_t k = i; k < path.size() && k < end + 8; ++k) {
            const int dist = std::max(std::abs(path[k].x - now.x), std::abs(path[k].y - now.y));
            if (dist < nearest) {
                nearest = dist;
                resume = k;
            }
        }
        // Standing on a path cell, the player heads for the one after it. Standing beside the
        // path, it first makes for the nearest cell, and the real position becomes the start of
        // the next direction.
        if (nearest == 0) {
            at = path[resume];
            i = resume + 1;
        } else {
            at = now;
            i = resume;
        }
    }
    return i >= path.size();
}

// Turns the mouse wheel over the nearest enclosing ScrollContainer until the target's centre is in
// view, then clicks. With no such container, or after 30 turns, it clicks anyway.
void scroll_to_and_click(GameDriver& d, Control* target) {
    ScrollContainer* view = nullptr;
    for (Node* n = target->get_parent(); n != nullptr && view == nullptr; n = n->get_parent())
        view = dynamic_cast<ScrollContainer*>(n);
    for (int turn = 0; turn < 30 && view != nullptr; ++turn) {
        const Rect2 shown = view->get_global_rect();
        const Rect2 r = target->get_global_rect();
        if (shown.has_point(r.position + r.size * 0.5f)) break;
        const Vector2 over = shown.position + shown.size * 0.5f;
        const MouseButton wheel = r.position.y > shown.position.y ? MouseButton::WHEEL_DOWN : MouseButton::WHEEL_UP;
        d.move_mouse(over);
        d.mouse_down(over, wheel);
        d.mouse_up(over, wheel);
        // The frames let the scroll take effect before the rectangles are measured again.
        d.frames(3);
    }
    d.click(target);
}

// Walks to the home stele and opens its list of destinations; null means that a failure has
// already been reported. The EXPECT_EQ on the interact target does not stop the function, so E is
// pressed even on a mismatch.
ActionSelectPopup* open_stele(GameDriver& d) {
    auto* stele = d.find_node<PlacedTeleportStele>();
    if (stele == nullptr) {
        ADD_FAILURE() << "no stele on the home island";
        return nullptr;
    }
    if (!d.walk_to(stele->get_global_position() + Vector2(0, -20), 4.0, 10.0)) {
        ADD_FAILURE() << "the player could not reach the stele";
        return nullptr;
    }
    EXPECT_EQ(island_script::interact_target(d), stele->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    auto* popup = d.find_node<ActionSelectPopup>();
    if (popup == nullptr || !popup->is_visible_in_tree()) {
        ADD_FAILURE() << "the stele offered no destinations";
        return nullptr;
    }
    return popup;
}

bool ride_stele(GameDriver& d, const std::string& destination, const std::function<bool()>& arrived) {
    ActionSelectPopup* popup = open_stele(d);
    if (popup == nullptr) return false;
    Button* option = nullptr;
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == "Option_" + destination && b->is_visible_in_tree() && !b->is_disabled() &&
            !b->has_disabled_look())
            option = b;
    if (option == nullptr) {
        ADD_FAILURE() << "the stele offers no open way to " << destination;
        return false;
    }
    scroll_to_and_click(d, option);
    Game* game = d.find_node<Game>();
    // Arrival alone is not enough: there must also be a player and the level change must be over,
    // or the next step would act on a half-changed scene.
    if (!d.run_until([&] { return arrived() && d.player() != nullptr && !game->is_level_transitioning; }, 20.0)) {
        ADD_FAILURE() << "the stele did not take the player to " << destination;
        return false;
    }
    d.seconds(1.0);
    return true;
}

// Keeps the player near the lookout and records what happens on the way. The flags tower_fired and
// boss_came stay true once set. The field ended also becomes true when the player dies or is
// missing, and lowest_health is not updated on that last pass, so it holds the lowest value seen
// while alive.
InvasionWatch stand_out_invasion(GameDriver& d, HeavenInvasion* invasion, ObjectID tower_id, Vector2 lookout,
                                 double max_sec) {
    InvasionWatch w;
    w.lowest_health = d.player() != nullptr ? d.player()->get_max_health() : 0;
    int frames_watched = 0;
    w.ended = d.run_until(
        [&] {
            // The tower is looked up by its id on every pass, since it may be gone before the
            // invasion ends.
            if (auto* tower = object_from_id<LightDefenseTower>(tower_id))
                w.tower_fired = w.tower_fired || tower->get_beam()->is_visible();
            w.boss_came = w.boss_came || invasion->is_boss_spawned();
            PlayerBody* body = d.player();
            if (body == nullptr || body->get_current_health() <= 0 || !invasion->is_invasion_active()) return true;
            w.lowest_health = std::min(w.lowest_health, body->get_current_health());
            // The enemies are searched only on every thirtieth pass, so hardest_bite is a sample
            // and not a full record.
            if (++frames_watched % 30 == 0)
                for (Enemy* e : d.find_nodes<Enemy>())
                    if (e->is_in_group(GameGroups::ENEMY)) w.hardest_bite = std::max(w.hardest_bite, e->attack_damage);
            // Below half health: with a maximum of 100, 49 leads to a key press and 50 does not.
            // The field drinks counts these presses.
            if (body->get_current_health() * 2 < body->get_max_health()) {
                d.tap_key(Key::R);
                ++w.drinks;
            }
            if ((d.player_position() - lookout).length() > 12.0f) d.walk_to(lookout, 6.0, 1.0);
            return false;
        },
        max_sec);
    return w;
}

// Works out what a dormant chest will hold without spawning it. The generator is built afresh from
// the entry's seed, so asking does not use up any shared random state. The result is empty when
// the world has no loot table or the spawner has no chunk world.
std::vector<std::shared_ptr<SlotData>> promised_contents(const TreasureChestSpawnerBase& spawner,
                                                         const AnchorGridSpawner::DormantEntry& entry,
                                                         WorldChestLootTables::World world) {
    WorldChestLoot* loot = WorldChestLootTables::get(world);
    ChunkWorld* chunks = spawner.get_world();
    if (loot == nullptr || chunks == nullptr) return {};
    const Vector2i centre = chunks->get_world_center_tiles_value();
    const double tiles = std::hypot(double(entry.cell.x - centre.x), double(entry.cell.y - centre.y));
    RandomNumberGenerator rng{uint64_t(entry.rng_seed)};
    // The draw stands left of the && on purpose of order: it is taken for near and far chests
    // alike, and the slots are then rolled from the same generator. With the operands swapped, a
    // near chest would skip the draw and its contents would come out different.
    const bool legendary =
        rng.randf() < loot->legendary_chest_chance() && tiles >= spawner.legendary_min_distance_tiles;
    return legendary ? loot->generate_legendary_slots(entry.tier, rng) : loot->generate_slots(entry.tier, rng);
}

bool slots_hold(const std::vector<std::shared_ptr<SlotData>>& slots, const std::string& item_path) {
    return std::any_of(slots.begin(), slots.end(), [&](const std::shared_ptr<SlotData>& slot) {
        return slot && slot->has_item() && slot->get_item_data()->get_template_path() == item_path;
    });
}

bool chest_holds(const WorldTreasureChest* chest, const std::string& item_path) {
    return chest != nullptr && chest->inventory_data && slots_hold(chest->inventory_data->slot_datas, item_path);
}

// Dormant chests are judged by their promised contents, spawned ones by what they hold now, so a
// chest already emptied is not listed. The counter seen may be null; otherwise it is added to, not
// reset, and it counts chests without the item too.
std::vector<Vector2> chests_holding(const TreasureChestSpawnerBase& spawner, WorldChestLootTables::World world,
                                    const std::string& item_path, int* seen) {
    std::vector<Vector2> out;
    for (const AnchorGridSpawner::DormantEntry& e : spawner.get_dormant_entries()) {
        if (seen != nullptr) ++*seen;
        if (slots_hold(promised_contents(spawner, e, world), item_path)) out.push_back(e.world_pos);
    }
    for (Node* n : spawner.get_spawned_nodes()) {
        auto* chest = dynamic_cast<WorldTreasureChest*>(n);
        if (chest == nullptr || chest->is_queued_for_deletion()) continue;
        if (seen != nullptr) ++*seen;
        if (chest_holds(chest, item_path)) out.push_back(chest->get_global_position());
    }
    return out;
}

// The nearest chest strictly closer than within, or null. Chests already queued for deletion are
// passed over.
WorldTreasureChest* chest_beside(GameDriver& d, float within) {
    WorldTreasureChest* chest = nullptr;
    float nearest = within;
    for (WorldTreasureChest* c : d.find_nodes<WorldTreasureChest>())
        if (const float dist = c->get_global_position().distance_to(d.player_position());
            dist < nearest && !c->is_queued_for_deletion()) {
            nearest = dist;
            chest = c;
        }
    return chest;
}

InventoryInterface* open_chest_beside(GameDriver& d) {
    auto* ui = d.find_node<InventoryInterface>();
    // No key is pressed if the screen is already open. Otherwise E is tried up to three times,
    // with a longer wait after a press that showed nothing.
    for (int press = 0; press < 3 && (ui == nullptr || !ui->is_visible()); ++press) {
        d.tap_key(Key::E);
        d.frames(10);
        ui = d.find_node<InventoryInterface>();
        if (ui == nullptr || !ui->is_visible()) d.seconds(0.5);
    }
    if (ui == nullptr || !ui->is_visible()) return nullptr;
    d.frames(8); // the screen lays itself out 0.06 s after it shows
    return ui;
}

// Moves the item with two clicks, first on the chest's cell and then on the bag's. E opens
// whatever the player stands beside, so the player must already be at this chest. A null chest or
// negative to_cell returns false without reporting a failure.
bool take_from_chest(GameDriver& d, WorldTreasureChest* chest, const std::string& item_path, int64_t to_cell) {
    if (chest == nullptr || to_cell < 0) return false;
    InventoryInterface* ui = open_chest_beside(d);
    if (ui == nullptr) {
        ADD_FAILURE() << "the chest did not open";
        return false;
    }
    auto* chest_grid = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    auto* bag_grid = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    if (chest_grid == nullptr || bag_grid == nullptr || !chest->inventory_data) {
        ADD_FAILURE() << "the chest's screen shows no grids";
        return false;
    }
    // The index in slot_datas serves as the cell number in the chest's grid; -1 means not found,
    // and the first match is taken.
    int64_t at = -1;
    const auto& slots = chest->inventory_data->slot_datas;
    for (size_t i = 0; i < slots.size() && at < 0; ++i)
        if (slots[i] && slots[i]->has_item() && slots[i]->get_item_data()->get_template_path() == item_path)
            at = int64_t(i);
    if (at < 0) {
        ADD_FAILURE() << "the chest holds no " << item_path;
    } else {
        d.click(island_script::centre_of(chest_grid->get_cell(at)));
        d.frames(2);
        d.click(island_script::centre_of(bag_grid->get_cell(to_cell)));
        d.frames(3);
    }
    d.tap_key(Key::TAB);
    d.frames(5);
    // Success is read from the bag after the screen was told to close, not assumed from the
    // clicks.
    return island_script::item_in_slot(to_cell) == item_path;
}

} // namespace worlds_script
