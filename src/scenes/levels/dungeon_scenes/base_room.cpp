/*
 * Builds one dungeon room out of tiles, solid walls, doors, trigger areas, prop managers, portals
 * and fog, and runs its life from set-up to cleared. The constructor makes every fixed node,
 * setup() then picks walls or openings and fills the room by its type, and _ready connects the
 * areas. Entering the vision area lifts the fog; entering the spawn area moves active_state from
 * IDLE to COMBAT, shuts the doors and starts the enemy manager's round, and clearing moves it to
 * CLEARED and opens them. Physics changes that may be asked for inside a physics step are put off
 * to the end of the frame, with weak references because the room may be gone by then.
 */
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/decoration_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/fog_mask.hpp"
#include "src/scenes/levels/dungeon_scenes/rock_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/spawn_rect_marker.hpp"

QM_REGISTER_SCENE(BaseRoom::SCENE_PATH, BaseRoom)

namespace {
constexpr const char* ATLAS = "res://assets/Tileset/dungeon/dungeon_atlas";
constexpr Vector2i FLOOR_A{0, 0}, FLOOR_B{1, 0}, WALL_TOP{2, 0}, WALL_FACE{3, 0}, DOOR{4, 0};
constexpr const char* SIDE_NAMES[4] = {"North", "East", "South", "West"};
// Bit i belongs to side i, the same order as SIDE_NAMES, _walls and _doors. A door mask of 5 is 1
// + 4, so north and south.
constexpr int64_t SIDE_BITS[4] = {1, 2, 4, 8};
// Doorways: three tiles in the middle of each side.
constexpr int DOOR_X0 = 12, DOOR_X1 = 14; // north and south, tile columns
constexpr int DOOR_Y0 = 7, DOOR_Y1 = 9;   // east and west, tile rows

Ref<TileSet> room_tile_set() {
    // Kept once its sheet has loaded; a set made while the sheet could not be read is made again next time.
    static Ref<TileSet> kept;
    // The static initialiser registers the callback once, on the first call. When the packaged
    // cache is cleared, `kept` is emptied and the next room makes a new set.
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    if (kept) return kept;
    Ref<TileSet> ts = [] {
        auto set = std::make_shared<TileSet>();
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(TextureLoader::load(ATLAS, ArtUse::WORLD));
        source->set_texture_region_size({16, 16});
        for (Vector2i c : {FLOOR_A, FLOOR_B, WALL_TOP, WALL_FACE, DOOR}) source->create_tile(c);
        set->add_source(source, 0);
        return set;
    }();
    if (!ts->has_missing_texture()) kept = ts;
    return ts;
}

// Expects exactly one side bit: 4 gives index 2, south. A mask of 0 or of several sides, such as
// 5, matches nothing and gives -1, which get_door and get_wall turn into null.
int side_index(int64_t dir) {
    for (int i = 0; i < 4; ++i)
        if (SIDE_BITS[i] == dir) return i;
    return -1;
}

// The doorway cells of a side, in tiles.
std::vector<Vector2i> doorway_cells(int side) {
    std::vector<Vector2i> cells;
    const int last_x = BaseRoom::TILES_X - 1, last_y = BaseRoom::TILES_Y - 1;
    // Even sides are north and south and walk columns 12 to 14; odd sides are east and west and
    // walk rows 7 to 9. East, side 1, therefore gives (last_x, 7), (last_x, 8) and (last_x, 9).
    for (int i = side % 2 == 0 ? DOOR_X0 : DOOR_Y0; i <= (side % 2 == 0 ? DOOR_X1 : DOOR_Y1); ++i) {
        if (side == 0) cells.emplace_back(i, 0);
        if (side == 2) cells.emplace_back(i, last_y);
        if (side == 1) cells.emplace_back(last_x, i);
        if (side == 3) cells.emplace_back(0, i);
    }
    return cells;
}

// A solid body over `cells` (tiles) with a tile layer drawing them with `tile`.
StaticBody2D* make_block(Node* parent, const std::string& name, const std::vector<Vector2i>& cells, Vector2i tile) {
    auto* body = parent->make_child<StaticBody2D>();
    body->set_name(name);
    body->set_collision_layer(PhysicsLayers::WALLS);
    body->set_collision_mask(0);
    // `cells` must not be empty, since front() is read. The collision shape covers the whole
    // bounding box, so the cells should fill a rectangle: an L-shaped set would also block its
    // empty corner.
    Vector2i lo = cells.front(), hi = cells.front();
    for (Vector2i c : cells) {
        lo = Vector2i(std::min(lo.x, c.x), std::min(lo.y, c.y));
        hi = Vector2i(std::max(hi.x, c.x), std::max(hi.y, c.y));
    }
    auto* shape = body->make_child<CollisionShape2D>();
    shape->set_name("CollisionShape2D");
    const Vector2 size(float((hi.x - lo.x + 1) * BaseRoom::TILE), float((hi.y - lo.y + 1) * BaseRoom::TILE));
    shape->set_shape(std::make_shared<RectangleShape2D>(size));
    // A rectangle shape is centred on its position, so half the size is added to the top left
    // corner. The north doorway, cells (12, 0) to (14, 0), is 3 by 1 tiles and centred at 13.5 by
    // 0.5 tiles.
    shape->set_position(Vector2(float(lo.x * BaseRoom::TILE), float(lo.y * BaseRoom::TILE)) + size * 0.5f);
    auto* layer = body->make_child<TileMapLayer>();
    layer->set_name("TileMapLayer");
    layer->set_tile_set(room_tile_set());
    for (Vector2i c : cells) layer->set_cell(c, 0, tile);
    return body;
}

// The second fog layer: a darker rim that frames the unseen room.
class FogRim : public Node2D {
    QM_CLASS(FogRim, Node2D)
public:
    FogRim() { set_name("FogOfWar"); }
    void _draw() override {
        const Color rim(0.02f, 0.02f, 0.05f, 0.55f);
        draw_rect(Rect2(0, 0, BaseRoom::WIDTH, BaseRoom::HEIGHT), rim, false, 6.0f);
    }
};

// The room's colour layer: the cool dungeon light over floor and props.
class RoomTint : public Node2D {
    QM_CLASS(RoomTint, Node2D)
public:
    RoomTint() { set_name("Tint"); }
    void _draw() override {
        draw_rect(Rect2(0, 0, BaseRoom::WIDTH, BaseRoom::HEIGHT), Color(0.16f, 0.14f, 0.3f, 0.16f));
    }
};

// Makes an area that detects the player's body and is not itself detected: it sits on no layer and
// is not monitorable. `rect` is in the parent's coordinates.
Area2D* make_area(Node* parent, const char* name, Rect2 rect) {
    auto* area = parent->make_child<Area2D>();
    area->set_name(name);
    area->set_collision_layer(0);
    area->set_collision_mask(PhysicsLayers::PLAYER_BODY);
    area->set_monitorable(false);
    area->set_monitoring(true);
    auto* shape = area->make_child<CollisionShape2D>();
    shape->set_shape(std::make_shared<RectangleShape2D>(rect.size));
    shape->set_position(rect.get_center());
    return area;
}

void set_portal_on(Area2D* portal, bool on, SceneTree* tree) {
    if (portal == nullptr) return;
    portal->set_visible(on);
    // The detection switch waits for the end of the frame when a physics step is running.
    if (tree != nullptr && tree->is_in_physics_step()) {
        // Visibility has changed at once, so the queued call checks it again and the last request
        // wins. When _spawn_boss_portals turns the return portal on and then off again at depth 1,
        // the first queued call already finds it hidden and leaves detection off.
        WeakRef<Area2D> weak(portal);
        tree->call_deferred([weak, on] {
            if (Area2D* p = weak.get()) p->set_monitoring(on && p->is_visible());
        });
    } else {
        portal->set_monitoring(on);
    }
}
} // namespace

BaseRoom::BaseRoom() {
    set_name("BaseRoom");
    // Has to come first: the fog and portal calls below work on the nodes it makes. The node has
    // no tree yet, so set_portal_on switches the portals directly instead of deferring.
    _build_scene();
    // As the room enters the tree: walls and doors shown, the fog on, the tint shown, both portals off
    // (the set-up that follows, before or after the room is added, changes them).
    set_fog_enabled(true);
    _fog_revealed = false;
    _set_boss_portals_enabled(false);
}

void BaseRoom::_build_scene() {
    auto* floor = make_child<TileMapLayer>();
    floor->set_name("Floor");
    floor->set_tile_set(room_tile_set());
    floor->set_z_index(-10);
    // The floor pattern is computed, not random, so it is the same for every room. FLOOR_B takes
    // one cell in five along a row: (1, 1) gives 10 and takes it, while (1, 0) gives 7 and stays
    // FLOOR_A.
    for (int y = 0; y < TILES_Y; ++y)
        for (int x = 0; x < TILES_X; ++x) floor->set_cell({x, y}, 0, ((x * 7 + y * 3) % 5 == 0) ? FLOOR_B : FLOOR_A);

    // The frame: solid round the room but for the four doorways.
    auto* frame = make_child<Node2D>();
    frame->set_name("Frame");
    std::vector<Vector2i> top, bottom, left, right;
    for (int x = 0; x < TILES_X; ++x) {
        if (x < DOOR_X0 || x > DOOR_X1) top.emplace_back(x, 0), bottom.emplace_back(x, TILES_Y - 1);
    }
    // Rows 0 and TILES_Y - 1 are left out because the top and bottom runs already own the corners;
    // starting at 0 would put two bodies on each corner cell.
    for (int y = 1; y < TILES_Y - 1; ++y) {
        if (y < DOOR_Y0 || y > DOOR_Y1) left.emplace_back(0, y), right.emplace_back(TILES_X - 1, y);
    }
    // Each straight run of cells becomes one body.
    auto runs = [&](const std::vector<Vector2i>& cells, const std::string& name, Vector2i tile) {
        std::vector<Vector2i> run;
        int part = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Cells are neighbours when their horizontal and vertical steps add up to 1. Along the
            // top the list jumps from column 11 to 15, a step of 4, so the run ends there and the
            // side becomes FrameNorth0 and FrameNorth1.
            if (!run.empty() && (std::abs(cells[i].x - run.back().x) + std::abs(cells[i].y - run.back().y)) != 1) {
                make_block(frame, name + std::to_string(part++), run, tile);
                run.clear();
            }
            run.push_back(cells[i]);
        }
        if (!run.empty()) make_block(frame, name + std::to_string(part), run, tile);
    };
    runs(top, "FrameNorth", WALL_FACE);
    runs(bottom, "FrameSouth", WALL_TOP);
    runs(left, "FrameWest", WALL_TOP);
    runs(right, "FrameEast", WALL_TOP);

    auto* walls = make_child<Node2D>();
    walls->set_name("Walls");
    auto* doors = make_child<Node2D>();
    doors->set_name("Doors");
    // Each doorway gets a wall and a door over the same cells. A side without a neighbour keeps
    // its wall on; an open side has both off until close_active_doors turns the door on.
    for (int i = 0; i < 4; ++i) {
        const std::vector<Vector2i> cells = doorway_cells(i);
        _walls[i] = make_block(walls, std::string("Wall") + SIDE_NAMES[i], cells, i == 0 ? WALL_FACE : WALL_TOP);
        _doors[i] = make_block(doors, std::string("Door") + SIDE_NAMES[i], cells, DOOR);
    }

    auto* spawn_area = make_child<Node2D>();
    spawn_area->set_name("SpawnArea");
    _spawn_rect = spawn_area->make_child<SpawnRectMarker>();
    _spawn_rect->set_name("SpawnRect");
    _spawn_rect->set_position({float(TILE), float(TILE)});
    _spawn_rect->size = Vector2(400.0f, 240.0f);

    _vision_area = make_area(this, "VisionArea", Rect2(0, 0, WIDTH, HEIGHT));
    // Held weakly because _free_spawn_area releases this area once the room needs no fight
    // trigger, while the room lives on.
    _spawn_area = WeakRef<Area2D>(make_area(this, "SpawnArea2D", FIGHT_TRIGGER_RECT));

    _enemy_manager = make_child<EnemyManager>();
    // The three managers are pointed at one marker, and _find_valid_portal_position reads it too,
    // so moving or resizing it shifts enemies, props and portals together.
    _enemy_manager->spawn_rect = WeakRef<SpawnRectMarker>(_spawn_rect);
    _rock_manager = make_child<RockManager>();
    _rock_manager->spawn_rect = WeakRef<SpawnRectMarker>(_spawn_rect);
    _decoration_manager = make_child<DecorationManager>();
    _decoration_manager->spawn_rect = WeakRef<SpawnRectMarker>(_spawn_rect);

    _return_portal = make_child<ReturnToHubPortal>();
    _return_portal->set_name("ReturnToHub");
    _return_portal->set_z_index(1);
    _go_deeper = make_child<GoDeeper>();
    _go_deeper->set_name("GoDeeper");
    _go_deeper->set_z_index(1);

    _tint = add_child(std::make_unique<RoomTint>());
    // The z order carries the look: portals at 1 lie under the tint at 4, and the fog at 6 with
    // its rim at 7 covers both, so nothing below it shows before the reveal.
    _tint->set_z_index(4);
    _fog_mask = add_child(std::make_unique<FogMask>(Vector2(WIDTH, HEIGHT), Color(0.03f, 0.03f, 0.06f, 0.97f)));
    _fog_mask->set_z_index(6);
    _fog_of_war = add_child(std::make_unique<FogRim>());
    _fog_of_war->set_z_index(7);
}

// The areas are connected here, not in the constructor, while setup() may run on either side of
// this call.
void BaseRoom::_ready() {
    add_to_group(GROUP);
    // 2. At the end of the frame: a player already inside starts the reveal.
    WeakRef<BaseRoom> self(this);
    get_tree()->call_deferred([self] {
        BaseRoom* r = self.get();
        if (r == nullptr || r->_vision_area == nullptr) return;
        for (Node2D* body : r->_vision_area->get_overlapping_bodies())
            if (r->_is_player(body)) {
                r->_start_fog_reveal();
                break;
            }
    });
    // 3. The areas.
    _vision_area->body_entered.connect([this](Node2D* b) { _on_vision_body_entered(b); }, this);
    _vision_area->body_exited.connect([this](Node2D* b) { _on_vision_body_exited(b); }, this);
    if (Area2D* spawn = _spawn_area.get())
        spawn->body_entered.connect([this](Node2D* b) { _on_spawn_area_body_entered(b); }, this);
}

void BaseRoom::_draw() {}

// ---------------------------------------------------------------- set-up

void BaseRoom::setup(int64_t door_mask, const std::string& type, int64_t depth) {
    room_type = type;
    dungeon_depth = std::max<int64_t>(1, depth);
    // Only the four side bits are kept: a mask of 21, or 16 + 4 + 1, becomes 5. Later loops over
    // the doors rely on this field, not on the raw argument.
    active_doors_mask = door_mask & 15;
    for (int i = 0; i < 4; ++i) {
        const bool open_side = (active_doors_mask & SIDE_BITS[i]) != 0;
        set_node_active(_walls[i], !open_side);
        set_node_active(_doors[i], false);
    }
    // The mine fields have to be filled in before setup() is called. They must reach the managers
    // before _apply_room_type_logic, which is what places the torches and starts the rocks.
    if (mine_mode) {
        _rock_manager->mineral_filter = mine_mineral_filter;
        _rock_manager->rocks_per_room_min = mine_rocks_min;
        _rock_manager->rocks_per_room_max = mine_rocks_max;
        _decoration_manager->min_torch_elements = 3;
        _decoration_manager->max_torch_elements = 4;
    }
    _apply_room_type_logic();
}

void BaseRoom::warm_prop_scenes() const {
    const std::string* scenes[] = {&_decoration_manager->red_mushroom_scene, &_decoration_manager->blue_mushroom_scene,
                                   &_decoration_manager->torch_scene, &_decoration_manager->grave_scene,
                                   &_rock_manager->rock_scene};
    // Warms the scenes ahead of placing them; an empty or unregistered name is passed over without
    // an error.
    for (const std::string* scene : scenes)
        if (!scene->empty() && SceneRegistry::has(*scene)) SceneRegistry::warm(*scene);
}

void BaseRoom::_place_props_first_time(bool mushrooms, bool graves, bool rocks, bool force_rocks) {
    // With _skip_spawn set nothing is placed, torches included, so the props are left to the
    // restore methods below.
    if (_skip_spawn) return;
    if (mushrooms) _decoration_manager->spawn_mushrooms();
    _decoration_manager->spawn_torches();
    if (graves) _decoration_manager->spawn_graves();
    if (rocks) _rock_manager->start_for_room(room_type, dungeon_depth, force_rocks);
}

void BaseRoom::_apply_room_type_logic() {
    // Portals go off before the type is looked at, because two branches turn them on again: a boss
    // room already beaten and the exit room of a mine. A type that matches none of the names gets
    // no props.
    _set_boss_portals_enabled(false);
    if (room_type == "Start") {
        if (mine_mode)
            _place_props_first_time(false, false, true, true);
        else
            _place_props_first_time(true, false, false, false);
    } else if (room_type == "Boss") {
        _place_props_first_time(false, false, false, false);
        // A beaten boss room is opened at once without a fight; otherwise the boss is warmed now,
        // ahead of the round that needs it.
        if (_boss_depth_cleared())
            _restore_cleared_boss();
        else
            _enemy_manager->warm_boss_for_depth(dungeon_depth);
    } else if (room_type == "Merchant") {
        _place_props_first_time(false, false, false, false);
        _spawn_merchant_npc();
    } else if (room_type == "Normal") {
        if (mine_mode)
            _place_props_first_time(false, false, true, true);
        else
            _place_props_first_time(true, true, true, false);
        if (mine_mode && is_mine_exit_room) _enable_mine_exit();
    }
}

void BaseRoom::set_node_active(Node* node, bool active) {
    if (node == nullptr) return;
    if (auto* n2d = dynamic_cast<Node2D*>(node)) n2d->set_visible(active);
    // Hiding the node would still leave its body solid, so the collision shapes are disabled as
    // well. Just the direct children are visited, which fits the flat body, shape and layer tree
    // that make_block builds.
    for (Node* child : node->get_children()) {
        if (auto* shape = dynamic_cast<CollisionShape2D*>(child)) shape->set_disabled(!active);
        if (auto* layer = dynamic_cast<TileMapLayer*>(child)) layer->set_enabled(active);
    }
    node->set_process_mode(active ? PROCESS_MODE_INHERIT : PROCESS_MODE_DISABLED);
}

bool BaseRoom::is_node_active(const Node* node) {
    // The cast turns null and nodes that are not Node2D into a null pointer, so both count as
    // inactive.
    auto* n2d = dynamic_cast<const Node2D*>(node);
    return n2d != nullptr && n2d->is_visible() && node->get_process_mode() != PROCESS_MODE_DISABLED;
}

StaticBody2D* BaseRoom::get_door(int64_t dir) const {
    const int i = side_index(dir);
    return i < 0 ? nullptr : _doors[i];
}

StaticBody2D* BaseRoom::get_wall(int64_t dir) const {
    const int i = side_index(dir);
    return i < 0 ? nullptr : _walls[i];
}

Rect2 BaseRoom::get_room_world_rect() const {
    // Walks the whole subtree with a stack and joins the used area of each tile layer in world
    // coordinates. Nothing checks visibility, so inactive walls and doors count too. Corner a is
    // taken as the low one and b as the high one, which needs layers that are not rotated or
    // mirrored. Without any tiles the result is an empty rectangle.
    bool any = false;
    Vector2 lo, hi;
    std::vector<const Node*> stack{this};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (const Node* c : n->get_children()) stack.push_back(c);
        auto* layer = dynamic_cast<const TileMapLayer*>(n);
        if (layer == nullptr) continue;
        const Rect2i used = layer->get_used_rect();
        if (used.size.x <= 0 || used.size.y <= 0) continue;
        const Vector2 a = layer->to_global(layer->map_to_local(used.position));
        const Vector2 b = layer->to_global(layer->map_to_local(used.position + used.size));
        if (!any) {
            lo = a;
            hi = b;
            any = true;
        } else {
            lo = Vector2(std::min(lo.x, a.x), std::min(lo.y, a.y));
            hi = Vector2(std::max(hi.x, b.x), std::max(hi.y, b.y));
        }
    }
    return any ? Rect2(lo, hi - lo) : Rect2();
}

// ---------------------------------------------------------------- the fight

bool BaseRoom::_is_player(Node* body) const { return body != nullptr && body->is_in_group(GameGroups::PLAYER); }

Node2D* BaseRoom::_find_player() const {
    SceneTree* tree = get_tree();
    return tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

bool BaseRoom::_boss_depth_cleared() const {
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr && pm->is_dungeon_boss_depth_cleared(dungeon_depth);
}

DungeonFloorLinks* BaseRoom::get_floor_links() const {
    // The floor is expected two levels up, as the parent of the node that holds the rooms. A room
    // placed elsewhere gets null, and callers then fall back on their own depth and stock.
    Node* parent = get_parent();
    return parent ? dynamic_cast<DungeonFloorLinks*>(parent->get_parent()) : nullptr;
}

int64_t BaseRoom::_round_depth() const {
    // The deeper of room and floor counts: a room of depth 3 on a floor of depth 5 fights at 5,
    // and without a floor it stays at 3.
    int64_t depth = std::max<int64_t>(1, dungeon_depth);
    if (DungeonFloorLinks* floor = get_floor_links()) depth = std::max(depth, floor->get_floor_depth());
    return depth;
}

void BaseRoom::_on_spawn_area_body_entered(Node2D* body) {
    // Just an IDLE room starts a fight, so a player walking in again during combat or after the
    // clearing changes nothing.
    if (!_is_player(body) || combat_disabled || active_state != IDLE) return;
    if (room_type == "Start" || room_type == "Merchant") return;
    start_combat();
}

void BaseRoom::start_combat() {
    // The one check made here is for a beaten boss. The state is not looked at, so a direct caller
    // has to make sure that no round is running.
    if (room_type == "Boss" && _boss_depth_cleared()) return;
    active_state = COMBAT;
    close_active_doors();
    _free_spawn_area();
    // The depth is worked out now and carried by value, so the deferred call depends on nothing
    // but the manager, which it checks for.
    const int64_t depth = _round_depth();
    WeakRef<EnemyManager> manager(_enemy_manager);
    get_tree()->call_deferred([manager, depth] {
        if (EnemyManager* m = manager.get()) m->begin_round(depth);
    });
}

void BaseRoom::_free_spawn_area() {
    Area2D* area = _spawn_area.get();
    if (area == nullptr) return;
    // The reference is emptied before the area is queued for freeing. The area still exists until
    // then, and a second call in the same frame would otherwise handle it twice.
    _spawn_area = WeakRef<Area2D>();
    // Its detection stops at the end of the frame (a physics step may be reporting it now).
    WeakRef<Area2D> weak(area);
    get_tree()->call_deferred([weak] {
        if (Area2D* a = weak.get()) a->set_monitoring(false);
    });
    area->queue_free();
}

// Acts at once, unlike open_active_doors. Sides outside the mask are skipped because their wall
// already fills the doorway.
void BaseRoom::close_active_doors() {
    for (int i = 0; i < 4; ++i)
        if (active_doors_mask & SIDE_BITS[i]) set_node_active(_doors[i], true);
}

void BaseRoom::open_active_doors() {
    WeakRef<BaseRoom> self(this);
    auto open = [self] {
        BaseRoom* r = self.get();
        if (r == nullptr) return;
        for (int i = 0; i < 4; ++i)
            if (r->active_doors_mask & SIDE_BITS[i]) set_node_active(r->_doors[i], false);
    };
    // Inside the tree the opening waits for the end of the frame, so a close made later in the
    // same frame is undone by it. A room set up before it is added has no tree to defer to and
    // opens directly.
    if (SceneTree* tree = get_tree())
        tree->call_deferred(open);
    else
        open();
}

void BaseRoom::room_cleared() {
    // Ends a fight that was really fought: the fog is not touched and the spawn area is already
    // gone, which is where this differs from restore_cleared.
    active_state = CLEARED;
    open_active_doors();
    if (room_type == "Boss") {
        _spawn_boss_portals();
        _maybe_spawn_island_lord_daughter();
    }
}

void BaseRoom::restore_cleared() {
    active_state = CLEARED;
    set_fog_enabled(false);
    open_active_doors();
    // No fight took place in this instance of the room, so its trigger is still there and has to
    // go.
    _free_spawn_area();
    if (room_type == "Boss") {
        _spawn_boss_portals();
        _maybe_spawn_island_lord_daughter();
    }
}

void BaseRoom::_restore_cleared_boss() {
    // With the state at CLEARED the spawn area may stay: its handler ignores any room that is not
    // IDLE.
    active_state = CLEARED;
    open_active_doors();
    _reveal_fog_now();
    _spawn_boss_portals();
    _maybe_spawn_island_lord_daughter();
}

// ---------------------------------------------------------------- fog

void BaseRoom::set_fog_enabled(bool enabled) {
    if (_fog_mask) _fog_mask->set_visible(enabled);
    if (_fog_of_war) _fog_of_war->set_visible(enabled);
    // Switching the fog off also marks the room as revealed, but switching it on does not take
    // that mark back. This is why the constructor resets _fog_revealed itself.
    if (!enabled) _fog_revealed = true;
}

void BaseRoom::_reveal_fog_now() {
    _fog_revealed = true;
    // Any running reveal is stopped first, or it would go on writing its own threshold. This is
    // the common end of the animated and the immediate reveal, so both leave the same state.
    if (_fog_tween) _fog_tween->kill();
    _fog_tween.reset();
    if (_fog_mask) _fog_mask->set_background_threshold(1.0);
    set_fog_enabled(false);
}

void BaseRoom::_start_fog_reveal() {
    if (_fog_revealed) return;
    if (_fog_tween) _fog_tween->kill();
    WeakRef<FogMask> fog(_fog_mask);
    // Starts from the present threshold, so a reveal that was cut short carries on without a jump:
    // stopped at 0.4, the next one runs from 0.4 to 1.0, again over the full FOG_REVEAL_SEC.
    const double from = _fog_mask ? _fog_mask->get_background_threshold() : 0.0;
    _fog_tween = create_tween();
    _fog_tween
        ->tween_method<double>(
            [fog](double t) {
                if (FogMask* f = fog.get()) f->set_background_threshold(t);
            },
            from, 1.0, FOG_REVEAL_SEC)
        .set_trans(TweenEasing::TRANS_CUBIC)
        .set_ease(TweenEasing::EASE_OUT);
    WeakRef<BaseRoom> self(this);
    _fog_tween->tween_callback([self] {
        if (BaseRoom* r = self.get()) r->_reveal_fog_now();
    });
}

void BaseRoom::sync_fog_on_room_activated() {
    if (_fog_revealed) {
        set_fog_enabled(false);
        return;
    }
    // A player who is already inside causes no new body_entered signal, so the overlap is asked
    // for directly.
    for (Node2D* body : _vision_area->get_overlapping_bodies())
        if (_is_player(body)) return _start_fog_reveal();
}

void BaseRoom::_on_vision_body_entered(Node2D* body) {
    if (_is_player(body)) _start_fog_reveal();
}

void BaseRoom::_on_vision_body_exited(Node2D* body) {
    if (!_is_player(body) || keep_discovered_room_visible || _fog_mask == nullptr) return;
    // The mask is made transparent before it is shown, so that the cover fades in instead of
    // appearing in one frame.
    _fog_mask->set_modulate(Color(1, 1, 1, 0));
    _fog_mask->set_background_threshold(0.0);
    if (_fog_mask) _fog_mask->set_visible(true);
    if (_fog_of_war) _fog_of_war->set_visible(true);
    WeakRef<FogMask> fog(_fog_mask);
    create_tween()
        ->tween_method<double>(
            [fog](double a) {
                if (FogMask* f = fog.get()) f->set_modulate(Color(1, 1, 1, float(a)));
            },
            0.0, 1.0, FOG_COVER_SEC)
        .set_trans(TweenEasing::TRANS_CUBIC)
        .set_ease(TweenEasing::EASE_IN);
}

// ---------------------------------------------------------------- portals and characters

void BaseRoom::_set_boss_portals_enabled(bool enabled) {
    set_portal_on(_return_portal, enabled, get_tree());
    set_portal_on(_go_deeper, enabled, get_tree());
}

// Tries random points first and then the four corners, and takes the first that keeps its distance
// from the player, the centre and the portals in `taken`. On false `out` is left unwritten, so the
// caller must supply a position of its own.
bool BaseRoom::_find_valid_portal_position(const std::vector<Vector2>& taken, Vector2& out) const {
    Rect2 area = _spawn_rect ? _spawn_rect->get_local_rect() : Rect2(0, 0, 0, 0);
    // The marker's parent sits at the room's origin, so its rectangle is in room coordinates.
    area.position += Vector2(PORTAL_MARGIN, PORTAL_MARGIN);
    // The margin comes off both sides, hence twice. A marker narrower than that would give a
    // negative size, which the next line lifts to 0, leaving a single line or point to choose
    // from.
    area.size -= Vector2(2 * PORTAL_MARGIN, 2 * PORTAL_MARGIN);
    area.size = Vector2(std::max(0.0f, area.size.x), std::max(0.0f, area.size.y));
    // Everything is compared in room coordinates: the player is brought into them too.
    Node2D* player = _find_player();
    // A player outside the tree has no meaningful world position, so the distance test to the
    // player is dropped instead of measuring from the origin.
    const bool has_player = player != nullptr && player->is_inside_tree();
    const Vector2 player_local = has_player ? to_local(player->get_global_position()) : Vector2();
    auto ok = [&](Vector2 p) {
        if (has_player && p.distance_to(player_local) < MIN_DIST_FROM_PLAYER) return false;
        if (p.distance_to(ROOM_CENTER_LOCAL) < MIN_DIST_FROM_CENTER) return false;
        for (Vector2 t : taken)
            if (p.distance_to(t) < MIN_DIST_BETWEEN_PORTALS) return false;
        return true;
    };
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    for (int i = 0; i < PORTAL_SPAWN_MAX_ATTEMPTS; ++i) {
        const Vector2 p(area.position.x + float(rng.randf()) * area.size.x,
                        area.position.y + float(rng.randf()) * area.size.y);
        if (ok(p)) {
            out = p;
            return true;
        }
    }
    const Vector2 corners[4] = {area.position,
                                {area.position.x + area.size.x, area.position.y},
                                {area.position.x, area.position.y + area.size.y},
                                area.position + area.size};
    for (Vector2 c : corners)
        if (ok(c)) {
            out = c;
            return true;
        }
    return false;
}

void BaseRoom::_spawn_boss_portals() {
    Vector2 first, second;
    // The fallbacks are not tested against the player or the centre; they just guarantee two
    // positions. The second search is given the first portal, and its fallback stands exactly
    // MIN_DIST_BETWEEN_PORTALS to the right of it.
    if (!_find_valid_portal_position({}, first)) first = ROOM_CENTER_LOCAL + Vector2(-100.0f, 0.0f);
    if (!_find_valid_portal_position({first}, second)) second = first + Vector2(MIN_DIST_BETWEEN_PORTALS, 0.0f);
    _return_portal->set_position(first);
    _go_deeper->set_position(second);
    _set_boss_portals_enabled(true);
    // The first floor's boss room only leads down.
    if (dungeon_depth <= 1) set_portal_on(_return_portal, false, get_tree());
}

void BaseRoom::_spawn_merchant_npc() {
    std::unique_ptr<Node> made = SceneRegistry::has(elder_scene) ? SceneRegistry::instantiate(elder_scene) : nullptr;
    auto* keeper = dynamic_cast<DungeonShopKeeper*>(made.get());
    auto* body = dynamic_cast<Node2D*>(made.get());
    // The scene has to be both a shop keeper and a Node2D. If either cast fails, `made` still owns
    // the instance and frees it on return.
    if (keeper == nullptr || body == nullptr) {
        push_error("Merchant room: failed to instantiate mysterious elder NPC");
        return;
    }
    std::shared_ptr<InventoryData> kept;
    // Stock that the floor kept for this grid position wins over a new one, so a merchant room
    // built again offers the same shop. The keeper gets it before entering the tree.
    if (DungeonFloorLinks* floor = get_floor_links()) kept = floor->get_cached_merchant_stock(grid_pos);
    if (kept)
        keeper->set_shop_inventory(kept);
    else
        keeper->setup_shop_for_depth(dungeon_depth);
    body->set_position(ROOM_CENTER_LOCAL);
    add_child(std::move(made));
}

void BaseRoom::_maybe_spawn_island_lord_daughter() {
    if (room_type != "Boss" || dungeon_depth != ISLAND_LORD_DAUGHTER_DEPTH) return;
    auto* pm = autoload<PlayerManager>();
    // The depth must already be recorded as beaten when room_cleared runs, or the character is not
    // placed on that visit.
    if (pm == nullptr || !pm->is_dungeon_boss_depth_cleared(ISLAND_LORD_DAUGHTER_DEPTH)) return;
    if (pm->is_npc_rescued(DAUGHTER_NPC_ID)) return;
    // Looks for the character among the room's children so that a repeated call adds no second
    // one. A child already queued for deletion does not count, as it is about to vanish.
    for (Node* child : get_children()) {
        if (child->is_queued_for_deletion()) continue;
        if (auto* rescue = dynamic_cast<DungeonRescueCharacter*>(child);
            rescue != nullptr && rescue->get_rescue_npc_id() == DAUGHTER_NPC_ID)
            return;
    }
    std::unique_ptr<Node> made =
        SceneRegistry::has(daughter_scene) ? SceneRegistry::instantiate(daughter_scene) : nullptr;
    auto* rescue = dynamic_cast<DungeonRescueCharacter*>(made.get());
    auto* body = dynamic_cast<Node2D*>(made.get());
    if (rescue == nullptr || body == nullptr) {
        push_error("Boss room: failed to instantiate island lord daughter NPC");
        return;
    }
    // Set before add_child, so the character already knows its role when it enters the tree.
    rescue->set_rescue_instance(true);
    body->set_position(ROOM_CENTER_LOCAL + Vector2(48.0f, 0.0f));
    add_child(std::move(made));
}

void BaseRoom::_enable_mine_exit() {
    // Runs after _apply_room_type_logic has switched both portals off, and brings back just the
    // return portal, marked as the mine's exit before it becomes usable.
    _return_portal->is_mine_exit = true;
    _return_portal->set_position(ROOM_CENTER_LOCAL + Vector2(0.0f, 40.0f));
    set_portal_on(_return_portal, true, get_tree());
    set_portal_on(_go_deeper, false, get_tree());
}

// ---------------------------------------------------------------- props for the floor

std::vector<Json> BaseRoom::collect_rock_states() const {
    // Without a manager the list is empty, which a caller cannot tell from a room that has no
    // rocks.
    return _rock_manager ? _rock_manager->collect_states() : std::vector<Json>();
}

std::vector<Json> BaseRoom::collect_decoration_states() const {
    return _decoration_manager ? _decoration_manager->collect_states() : std::vector<Json>();
}

void BaseRoom::restore_rock_states(const std::vector<Json>& states, int64_t depth) {
    // If setup() ran with _skip_spawn set, it has placed no rocks of its own, so the ones restored
    // here do not mix with fresh ones.
    if (_rock_manager) _rock_manager->restore_states(states, depth);
}

void BaseRoom::restore_decoration_states(const std::vector<Json>& states) {
    if (_decoration_manager) _decoration_manager->restore_states(states);
}
