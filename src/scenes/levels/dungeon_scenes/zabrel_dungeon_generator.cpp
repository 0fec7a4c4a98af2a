/*
 * Runs one dungeon floor: it plans the grid, places the player, then keeps only the rooms near the
 * player built. A kept cell goes from the load queue to a hidden instance, is set up from its plan
 * record, and waits in _waiting_switch_on until a physics frame shows it. Leaving the keep set
 * sends a room through _unload_room, which writes its state to maps keyed by cell;
 * _ensure_room_setup and _run_switch_on read them when the cell is built again. The YSort node
 * owns the rooms, and the floor holds them by weak reference. _process drives all this, warming
 * room art first and then alternating visibility checks with load steps.
 */
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player_body.hpp"

QM_REGISTER_SCENE(ZabrelDungeonGenerator::SCENE_PATH, ZabrelDungeonGenerator)

namespace {
// The merchant's shop: the first child of the room that carries one.
std::shared_ptr<InventoryData> merchant_stock_of(BaseRoom* room) {
    for (Node* child : room->get_children())
        if (auto* keeper = dynamic_cast<DungeonShopKeeper*>(child))
            if (auto stock = keeper->get_shop_inventory()) return stock;
    return nullptr;
}
} // namespace

ZabrelDungeonGenerator::ZabrelDungeonGenerator() {
    set_name("ZabrelDungeon");
    // Corpses sit at z -5, so they draw beneath the rooms and characters of the sorted layer.
    auto* corpses = make_child<Node2D>();
    corpses->set_name("CorpseLayer");
    corpses->set_z_index(-5);
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    ysort->add_to_group(GameGroups::YSORT);
    auto* enemies = ysort->make_child<Node2D>();
    enemies->set_name("Enemies");
    enemies->set_y_sort_enabled(true);
    _hud = make_child<CanvasLayer>();
    _hud->set_name("FloorHud");
    _hud->set_layer(1);
    _layer_label = _hud->make_child<Label>();
    _layer_label->set_name("LayerLabel");
    _layer_label->set_meta(LocaleManager::SOURCE_META, std::string()); // filled from the translated pattern
    _layer_label->set_anchors_and_offsets_preset(Control::PRESET_CENTER_TOP);
    _layer_label->set_offset(Control::SIDE_TOP, 4.0f);
    _layer_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    // Keeps the label from taking mouse input meant for what lies under it.
    _layer_label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(_layer_label);
    _layer_label->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _layer_label->add_theme_font_size_override("font_size", 10);
    _layer_label->add_theme_constant_override("outline_size", 2);
    _layer_label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    _load_queue.reserve(MAX_ROOMS);
    _waiting_switch_on.reserve(MAX_ROOMS);
    adopt_common_nodes();
}

// Callbacks still waiting in the tree hold their own copy of this flag, so they can tell the floor
// is gone after its members are destroyed.
ZabrelDungeonGenerator::~ZabrelDungeonGenerator() { *_alive = false; }

void ZabrelDungeonGenerator::configure_dungeon_floor(int64_t depth, bool in_boss_room) {
    // A depth of 0 or less becomes 1.
    dungeon_depth = std::max<int64_t>(1, depth);
    spawn_in_boss_room = in_boss_room;
}

RandomNumberGenerator& ZabrelDungeonGenerator::rng() const { return RandomNumberGenerator::global(); }

Vector2 ZabrelDungeonGenerator::get_player_spawn_position() const {
    Vector2i cell(0, 0);
    // Picks the room by the same rule as spawn_player, so both give the same spot.
    dungeon_grid.first_of_type(spawn_in_boss_room ? RoomType::BOSS : RoomType::START, cell);
    return DungeonPlan::cell_centre(cell);
}

std::shared_ptr<InventoryData> ZabrelDungeonGenerator::get_cached_merchant_stock(Vector2i cell) const {
    // Null until a merchant room with a shop has been unloaded once; after that it is the same
    // shop object, shared and not copied.
    auto it = _rooms_merchant_stock.find(cell);
    return it == _rooms_merchant_stock.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- start-up

void ZabrelDungeonGenerator::start_level() {
    adopt_common_nodes();
    publish_corpse_layer();
    dungeon_depth = std::max<int64_t>(1, dungeon_depth);
    // Bounds the rooms built in one load step.
    max_rooms_instantiated_per_frame = std::clamp<int64_t>(max_rooms_instantiated_per_frame, 1, 4);
    if (_y_sort != nullptr) {
        // Searches direct children only, so a node named Player deeper in a room is not taken for
        // the player.
        Node* player = _y_sort->find_child("Player", false);
        if (player == nullptr && create_player_when_missing && SceneRegistry::has(PLAYER_SCENE)) {
            std::unique_ptr<Node> made = SceneRegistry::instantiate(PLAYER_SCENE);
            made->set_name("Player");
            player = _y_sort->add_child(std::move(made));
        }
        // Stays empty when no player was found or made, or when it is not a Node2D; the culling
        // code then does nothing.
        _player_node = WeakRef<Node2D>(dynamic_cast<Node2D*>(player));
    }
    // Runs a second time because the player may have been added to YSort just above.
    adopt_common_nodes();
    generate_dungeon_plan();
    // Doors must be known before any room is built, since setup and the art warming both read
    // door_mask from the plan.
    calculate_doors();
#ifndef NDEBUG
    print_dungeon_console();
#endif
    // build_dungeon comes before spawn_player because it forgets every room instance, and the
    // player's first room would be lost with them. _plan_room_art follows both, so it can leave
    // out kinds already set up.
    build_dungeon();
    spawn_player();
    _plan_room_art();
    // A floor the game starts on is made before the first frame shows: its art is all made now, with
    // the rest of the loading. A floor a swap opens warms a kind a frame behind the black screen.
    if (SceneTree* tree = get_tree(); tree != nullptr && tree->get_process_frames() == 0)
        while (_warm_next_room_kind()) {}
    _update_layer_label();
    if (auto* p = get_floor_player()) p->enable_point_light(true);
    _started = true;
    if (enable_room_view_culling && _player_node.get() != nullptr) {
        // Records the starting tile and runs the first visibility pass by hand, which queues the
        // neighbours; _process then waits for a move to another tile.
        _last_tile = DungeonPlan::tile_of(_player_node->get_position());
        _update_visibility();
    }
}

void ZabrelDungeonGenerator::generate_dungeon_plan() { DungeonPlanSteps::grow(dungeon_grid, rng(), MAX_ROOMS); }

void ZabrelDungeonGenerator::assign_special_rooms() { DungeonPlanSteps::assign_special_rooms(dungeon_grid, rng()); }

void ZabrelDungeonGenerator::calculate_doors() { DungeonPlanSteps::calculate_doors(dungeon_grid); }

void ZabrelDungeonGenerator::print_dungeon_console() const {
    for (const std::string& line : DungeonPlanSteps::console_lines(dungeon_grid)) print_line(line);
}

void ZabrelDungeonGenerator::build_dungeon() {
    // queue_free only marks the rooms, so the map is emptied at once to stop lookups from finding
    // them.
    for (auto& [cell, weak] : room_instances)
        if (BaseRoom* r = weak.get()) r->queue_free();
    room_instances.clear();
    _set_up.clear();
    _ever_set_up.clear();
    _rooms_rock_states.clear();
    _rooms_decoration_states.clear();
    _load_queue.clear();
    // With culling, rooms are built later as the player nears them. Without it, every room on the
    // plan is built and set up right here, visible and processing from the start.
    if (enable_room_view_culling) return;
    for (const auto& [cell, record] : dungeon_grid.rooms()) {
        _ensure_room_instance(cell, true);
        _ensure_room_setup(cell);
    }
}

void ZabrelDungeonGenerator::spawn_player() {
    Node2D* player = _player_node.get();
    if (player == nullptr) {
        push_error("Player scene not assigned in dungeon generator!");
        return;
    }
    const std::string type = spawn_in_boss_room ? RoomType::BOSS : RoomType::START;
    Vector2i cell(0, 0);
    if (!dungeon_grid.first_of_type(type, cell)) {
        push_warning("Dungeon has no " + type + " room; falling back to origin.");
        cell = Vector2i(0, 0);
    }
    player->set_position(DungeonPlan::cell_centre(cell));
    // The player's first room skips the load queue, so there is a room to stand in from the start.
    // Without culling, build_dungeon has already made it.
    if (enable_room_view_culling && dungeon_grid.has(cell)) {
        BaseRoom* room = _ensure_room_instance(cell, true);
        _ensure_room_setup(cell);
        if (room) _switch_room_on(room);
    }
}

void ZabrelDungeonGenerator::_keep_layer_label_clear() {
    if (_layer_label == nullptr || !_layer_label->is_visible_in_tree()) return;
    // What the player reads in the world (a boss's health bar, a speech bubble) that comes under the label
    // sends it out of the way until it has passed.
    const Rect2 spot = _layer_label->get_global_rect().grow(LAYER_LABEL_CLEARANCE);
    // The label is hidden through its alpha and not its visible flag: an invisible label would
    // fail the test at the top, and nothing here would ever bring it back.
    const float alpha = KeepClear::meets_any(spot, KeepClear::top_boxes(_layer_label)) ? 0.0f : 1.0f;
    if (_layer_label->get_modulate().a != alpha) _layer_label->set_modulate(Color(1.0f, 1.0f, 1.0f, alpha));
}

void ZabrelDungeonGenerator::_update_layer_label() {
    if (_layer_label == nullptr) return;
    // The pattern is the key for the translation, and the depth takes the place of %d.
    _layer_label->set_text(LocaleManager::tr_fmt("第%d层", {std::to_string(get_floor_depth())}));
}

// ---------------------------------------------------------------- rooms

BaseRoom* ZabrelDungeonGenerator::get_room(Vector2i cell) const {
    // An entry can outlast its room, and a room queued for deletion still exists until it is
    // freed. Both count as not built, so callers may build the cell anew.
    auto it = room_instances.find(cell);
    if (it == room_instances.end()) return nullptr;
    BaseRoom* r = it->second.get();
    return r != nullptr && !r->is_queued_for_deletion() ? r : nullptr;
}

int ZabrelDungeonGenerator::live_room_count() const {
    int n = 0;
    for (const auto& [cell, weak] : room_instances)
        if (BaseRoom* r = weak.get(); r != nullptr && !r->is_queued_for_deletion()) ++n;
    return n;
}

// Answers the live room if there is one. Otherwise it builds one now, or, with culling on and
// immediate false, queues the cell and answers null, so callers must expect null from a request
// that went well.
BaseRoom* ZabrelDungeonGenerator::_ensure_room_instance(Vector2i cell, bool immediate) {
    if (BaseRoom* live = get_room(cell)) return live;
    if (!immediate && enable_room_view_culling) {
        // A cell already waiting is not queued twice, as visibility passes ask again on each new
        // tile.
        if (std::find(_load_queue.begin(), _load_queue.end(), cell) == _load_queue.end()) _load_queue.push_back(cell);
        return nullptr;
    }
    std::unique_ptr<Node> made = SceneRegistry::instantiate(room_scene);
    auto* room = dynamic_cast<BaseRoom*>(made.get());
    if (room == nullptr || _y_sort == nullptr) {
        push_error("ZabrelDungeonGenerator: the room scene does not make a room: " + room_scene);
        return nullptr;
    }
    room->set_position(DungeonPlan::cell_origin(cell));
    room->grid_pos = cell;
    // Set before the room enters the tree, so it neither shows nor processes until _switch_room_on
    // lets it.
    if (enable_room_view_culling) {
        room->set_visible(false);
        room->set_process_mode(PROCESS_MODE_DISABLED);
    }
    _y_sort->add_child(std::move(made));
    room_instances[cell] = WeakRef<BaseRoom>(room);
    return room;
}

void ZabrelDungeonGenerator::_configure_room(BaseRoom& room, Vector2i cell) const {
    (void)room;
    (void)cell;
}

bool ZabrelDungeonGenerator::_is_room_set_apart(Vector2i cell) const {
    (void)cell;
    return false;
}

void ZabrelDungeonGenerator::_plan_room_art() {
    _art_to_warm.clear();
    if (!enable_room_view_culling || !SceneRegistry::has(room_scene)) return;
    // One room of each kind: its type, and whether the floor configures it apart (the mine's exit room).
    // The kinds of the rooms built with the floor are drawn with it already.
    std::set<std::pair<std::string, bool>> kinds;
    // insert succeeds only for the first cell of a kind. With three plain rooms of one type, the
    // first is listed unless it is already set up, and the other two are passed over.
    for (const auto& [cell, record] : dungeon_grid.rooms())
        if (kinds.insert({record.type, _is_room_set_apart(cell)}).second && _set_up.count(cell) == 0)
            _art_to_warm.push_back(cell);
}

namespace {
// The kinds of room warmed since the art cache last dropped anything (emptied, released from, or its
// scale changed: its generation moved on), by what their art follows.
struct WarmedRoomKinds {
    uint64_t generation = 0;
    std::unordered_set<std::string> kinds;
};
WarmedRoomKinds& warmed_room_kinds() {
    // One record serves every floor of the run, which lets a later floor benefit from what an
    // earlier one warmed.
    static WarmedRoomKinds warmed;
    return warmed;
}
} // namespace

// True means a cell was taken off the list, even if nothing had to be made for it. Callers loop
// until false, and _process gives up the rest of its frame on true.
bool ZabrelDungeonGenerator::_warm_next_room_kind() {
    if (_art_to_warm.empty()) return false;
    const Vector2i cell = _art_to_warm.front();
    // Removed before any work, so a cell that fails is not tried again and the loops that call
    // this always end.
    _art_to_warm.erase(_art_to_warm.begin());
    const DungeonRoomRecord* record = dungeon_grid.find(cell);
    if (record == nullptr) return true;
    WarmedRoomKinds& warmed = warmed_room_kinds();
    // A moved generation means cached art may be gone, so earlier kinds no longer count as warm.
    if (warmed.generation != TextureLoader::cache_generation()) {
        warmed.kinds.clear();
        warmed.generation = TextureLoader::cache_generation();
    }
    // The key joins what the art depends on: floor class, room scene, type, set-apart mark, door
    // mask, depth and variant. The same room type at depths 3 and 4 therefore counts as two kinds.
    const std::string kind = std::string(typeid(*this).name()) + '|' + room_scene + '|' + record->type + '|' +
                             (_is_room_set_apart(cell) ? "apart" : "") + '|' + std::to_string(record->door_mask) + '|' +
                             std::to_string(dungeon_depth) + '|' + _room_art_variant();
    if (warmed.kinds.count(kind) != 0) return true;
    RandomNumberGenerator& random = rng();
    // Setup draws from the shared generator. Putting the state back afterwards keeps this trial
    // room from shifting the floor's later rolls.
    const uint64_t rng_state = random.get_state();
    std::unique_ptr<Node> node = SceneRegistry::instantiate(room_scene);
    // The trial room is never added to the tree; it exists only so that its setup loads the art.
    if (auto* room = dynamic_cast<BaseRoom*>(node.get())) {
        _configure_room(*room, cell);
        room->grid_pos = cell;
        room->setup(record->door_mask, record->type, dungeon_depth);
        room->warm_prop_scenes();
        TextureLoader::rasterise_pending();
    }
    // Freed before the generator is put back, so that draws made at any point of the room's life
    // are undone.
    node.reset();
    random.set_state(rng_state);
    // If the cache dropped something while the room was being made, part of its art may already be
    // gone, so the kind is not recorded and a later floor makes it again.
    if (warmed.generation == TextureLoader::cache_generation()) warmed.kinds.insert(kind);
    return true;
}

bool ZabrelDungeonGenerator::is_room_art_warm() const {
    return _art_to_warm.empty() && TextureLoader::background_count() == 0;
}

void ZabrelDungeonGenerator::_ensure_room_setup(Vector2i cell) {
    BaseRoom* room = get_room(cell);
    // Does nothing for a room already set up, so callers can ask freely. _unload_room clears the
    // mark along with the instance.
    if (room == nullptr || _set_up.count(cell) != 0) return;
    const DungeonRoomRecord* record = dungeon_grid.find(cell);
    if (record == nullptr) return;
    // On a second visit the cell is in _ever_set_up but no longer in _set_up, so the new instance
    // is told to skip spawning. The flag must be set before setup runs.
    if (_ever_set_up.count(cell) != 0) room->_skip_spawn = true;
    room->setup(record->door_mask, record->type, dungeon_depth);
    _set_up.insert(cell);
    _ever_set_up.insert(cell);
    // Saved rocks go back in after setup, and the entry is erased: from then on the live room
    // holds the truth, and the next unload collects it afresh.
    if (auto it = _rooms_rock_states.find(cell); it != _rooms_rock_states.end()) {
        room->restore_rock_states(it->second, dungeon_depth);
        _rooms_rock_states.erase(it);
    }
    if (auto it = _rooms_decoration_states.find(cell); it != _rooms_decoration_states.end()) {
        room->restore_decoration_states(it->second);
        _rooms_decoration_states.erase(it);
    }
}

// ---------------------------------------------------------------- culling

PlayerBody* ZabrelDungeonGenerator::get_floor_player() const { return dynamic_cast<PlayerBody*>(_player_node.get()); }

Vector2i ZabrelDungeonGenerator::get_player_cell() const {
    Node2D* p = _player_node.get();
    // (0, 0) is also a real cell, so callers that must tell a missing player apart check for that
    // first, as get_player_room and keep_set do.
    if (p == nullptr) return {0, 0};
    // Rooms are placed in YSort's coordinates, so the player's position is brought into them
    // before it is turned into a cell.
    const Vector2 at = _y_sort ? _y_sort->to_local(p->get_global_position()) : p->get_global_position();
    return DungeonPlan::cell_of(at);
}

BaseRoom* ZabrelDungeonGenerator::get_player_room() const {
    if (_player_node.get() == nullptr) return nullptr;
    return get_room(get_player_cell());
}

int ZabrelDungeonGenerator::keep_set(Vector2i out[MAX_KEEP]) const {
    if (_player_node.get() == nullptr) return 0;
    const Vector2i c = get_player_cell();
    // The player's cell comes first, then the neighbours above, right, below and left. From (2, 3)
    // that is (2, 3), (2, 2), (3, 3), (2, 4), (1, 3), less any cell not on the plan. Doors play no
    // part.
    const Vector2i around[MAX_KEEP] = {c, {c.x, c.y - 1}, {c.x + 1, c.y}, {c.x, c.y + 1}, {c.x - 1, c.y}};
    int n = 0;
    for (const Vector2i& cell : around)
        if (dungeon_grid.has(cell)) out[n++] = cell;
    return n;
}

bool ZabrelDungeonGenerator::_in_keep(Vector2i cell, const Vector2i* keep, int n) const {
    for (int i = 0; i < n; ++i)
        if (keep[i] == cell) return true;
    return false;
}

void ZabrelDungeonGenerator::_process(double delta) {
    (void)delta;
    // Runs ahead of the early returns, so the label gives way during warming, in combat and
    // without culling too.
    _keep_layer_label_clear();
    if (!_started || !enable_room_view_culling) return;
    // The floor's first frames (behind the swap's black screen) warm one kind of room each; no room is
    // built round the player before every kind is warm and the pictures they handed to the background
    // are made (a few finished a frame).
    if (_warm_next_room_kind()) return;
    if (TextureLoader::background_count() > 0) {
        TextureLoader::advance_background(ART_BUDGET_MS);
        return;
    }
    Node2D* player = _player_node.get();
    if (player == nullptr) return;
    // While the player's room fights nothing is built, unloaded or switched, and the count stands still.
    if (BaseRoom* room = get_player_room(); room != nullptr && room->active_state == BaseRoom::COMBAT) return;
    ++_frame_counter;
    // Odd counts build and even counts check visibility, so freeing rooms and making new ones do
    // not fall in the same frame.
    if (_frame_counter % 2 == 0) {
        const Vector2 at = _y_sort ? _y_sort->to_local(player->get_global_position()) : player->get_global_position();
        const Vector2i tile = DungeonPlan::tile_of(at);
        // Keeps a player who stands still from costing a pass over the whole plan.
        if (tile != _last_tile) {
            _last_tile = tile;
            _update_visibility();
        }
    } else {
        _run_load_step();
    }
}

void ZabrelDungeonGenerator::_update_visibility() {
    if (dungeon_grid.empty() || _player_node.get() == nullptr) return;
    Vector2i keep[MAX_KEEP];
    const int n = keep_set(keep);
    // Walks the plan and not room_instances, because _unload_room erases from that map during the
    // loop.
    for (const auto& [cell, record] : dungeon_grid.rooms()) {
        if (_in_keep(cell, keep, n)) {
            if (BaseRoom* room = get_room(cell)) {
                // A kept room may have been built but not set up, so setup comes before it is
                // shown.
                _ensure_room_setup(cell);
                _switch_room_on(room);
            } else {
                _ensure_room_instance(cell, false);
            }
        } else if (get_room(cell) != nullptr) {
            _unload_room(cell);
            // Only cells with a live room are cleaned out here. A queued cell without one stays in
            // the queue until _run_load_step drops it.
            _load_queue.erase(std::remove(_load_queue.begin(), _load_queue.end(), cell), _load_queue.end());
        }
    }
}

void ZabrelDungeonGenerator::_run_load_step() {
    if (_load_queue.empty()) return;
    // Bounded again because the setting is public and can change after start_level.
    int64_t budget = std::max<int64_t>(1, std::min<int64_t>(4, max_rooms_instantiated_per_frame));
    Vector2i keep[MAX_KEEP];
    const int n = keep_set(keep);
    while (budget > 0 && !_load_queue.empty()) {
        const Vector2i cell = _load_queue.front();
        _load_queue.erase(_load_queue.begin());
        if (get_room(cell) != nullptr) continue;
        // The player has moved on since this cell was queued. Dropped cells cost no budget: with a
        // budget of 2 and a queue of one stale and three wanted cells, the stale one goes, two are
        // built and the last waits for the next step.
        if (!_in_keep(cell, keep, n)) continue;
        BaseRoom* room = _ensure_room_instance(cell, true);
        _ensure_room_setup(cell);
        if (room) _switch_room_on(room);
        // Spent even when the room could not be made, so a broken room scene cannot hold the loop.
        --budget;
    }
}

void ZabrelDungeonGenerator::_switch_room_on(BaseRoom* room) {
    if (room == nullptr) return;
    const bool processing = room->get_process_mode() != PROCESS_MODE_DISABLED;
    if (room->is_visible() && processing) return;
    // A room that is hidden but already processing needs no wait for physics; it is shown and its
    // fog brought up to date at once.
    if (processing) {
        room->set_visible(true);
        room->sync_fog_on_room_activated();
        return;
    }
    // A room already waiting is not added again; only the pass is asked for.
    for (const auto& w : _waiting_switch_on)
        if (w.get() == room) return _schedule_switch_on();
    _waiting_switch_on.emplace_back(room);
    _schedule_switch_on();
}

void ZabrelDungeonGenerator::_schedule_switch_on() {
    // One pass serves all waiting rooms, however many ask before it is set going.
    if (_switch_on_scheduled) return;
    _switch_on_scheduled = true;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    // The callbacks run later, when the floor may be gone, so they capture a weak reference and a
    // share of the flag instead of using this directly.
    auto alive = _alive;
    WeakRef<ZabrelDungeonGenerator> self(this);
    tree->call_deferred([self, alive] {
        ZabrelDungeonGenerator* floor = self.get();
        if (!*alive || floor == nullptr) return;
        // Cleared before the pass runs, so a room that starts waiting in between can ask for
        // another. A pass that finds the list empty does nothing.
        floor->_switch_on_scheduled = false;
        SceneTree* t = floor->get_tree();
        if (t == nullptr) return;
        // After the next physics step, so the room's bodies join a settled world.
        t->physics_frame.connect(
            [self, alive] {
                // Checked a second time because the floor can be freed or leave the tree between
                // the deferred call and the physics frame.
                ZabrelDungeonGenerator* f = self.get();
                if (!*alive || f == nullptr || !f->is_inside_tree()) return;
                f->_run_switch_on();
            },
            floor, CONNECT_ONE_SHOT);
    });
}

void ZabrelDungeonGenerator::_run_switch_on() {
    std::vector<WeakRef<BaseRoom>> rooms;
    // The list is taken whole, so rooms that start waiting during the loop join a fresh list and
    // not the one being walked. The swap gives the reserved space away, so it is reserved again.
    rooms.swap(_waiting_switch_on);
    _waiting_switch_on.reserve(MAX_ROOMS);
    for (const auto& w : rooms) {
        BaseRoom* room = w.get();
        if (room == nullptr || room->is_queued_for_deletion()) continue;
        room->set_visible(true);
        WeakRef<BaseRoom> weak(room);
        // Shown now, processing a little later. The weak reference covers a room freed before the
        // deferred call comes round.
        get_tree()->call_deferred([weak] {
            if (BaseRoom* r = weak.get()) r->set_process_mode(PROCESS_MODE_INHERIT);
        });
        // A cleared room gets its full cleared state, so the fog record is read only for rooms not
        // cleared. That record also holds false for rooms left with their fog on, hence the test
        // of its value.
        if (_rooms_cleared.count(room->grid_pos) != 0) {
            room->restore_cleared();
        } else if (auto it = _rooms_fog_revealed.find(room->grid_pos); it != _rooms_fog_revealed.end() && it->second) {
            room->set_fog_enabled(false);
        }
    }
}

void ZabrelDungeonGenerator::_switch_room_off(BaseRoom* room) {
    if (room == nullptr) return;
    // Taken off the waiting list, or a pass already scheduled would show the room again.
    _waiting_switch_on.erase(std::remove_if(_waiting_switch_on.begin(), _waiting_switch_on.end(),
                                            [room](const WeakRef<BaseRoom>& w) { return w.get() == room; }),
                             _waiting_switch_on.end());
    room->set_visible(false);
    room->set_process_mode(PROCESS_MODE_DISABLED);
}

void ZabrelDungeonGenerator::_unload_room(Vector2i cell) {
    BaseRoom* room = get_room(cell);
    if (room == nullptr) return;
    // 1, 2. Fog and the cleared mark.
    _rooms_fog_revealed[cell] = room->_fog_revealed;
    // Only the cleared state is remembered; no other combat state outlives the room.
    if (room->active_state == BaseRoom::CLEARED) _rooms_cleared[cell] = true;
    // 3. Props (a room left with none keeps no entry).
    std::vector<Json> rocks = room->collect_rock_states();
    // No older entry can linger when this is empty, because _ensure_room_setup erased it when it
    // gave the rocks back.
    if (!rocks.empty()) _rooms_rock_states[cell] = std::move(rocks);
    std::vector<Json> decorations = room->collect_decoration_states();
    if (!decorations.empty()) _rooms_decoration_states[cell] = std::move(decorations);
    // 4. The merchant's very shop.
    if (const DungeonRoomRecord* record = dungeon_grid.find(cell); record && record->type == RoomType::MERCHANT)
        if (auto stock = merchant_stock_of(room)) _rooms_merchant_stock[cell] = stock;
    // 5. Loose pickups stay where they lie, on the sorted layer.
    if (_y_sort != nullptr) {
        // Gathered first and moved after, since reparenting changes the child list being walked.
        // Pickups left in the room would be freed with it.
        std::vector<Node*> loose;
        for (Node* child : room->get_children())
            if (!child->is_queued_for_deletion() && dynamic_cast<RegisteredPickup*>(child) != nullptr)
                loose.push_back(child);
        for (Node* pickup : loose) pickup->reparent(_y_sort, true);
    }
    // 6. Free it and forget it.
    _switch_room_off(room);
    room->queue_free();
    room_instances.erase(cell);
    // _ever_set_up keeps the cell, which is how the next instance knows not to spawn again.
    _set_up.erase(cell);
}
