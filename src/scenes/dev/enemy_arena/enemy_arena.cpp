/*
 * Builds a walled test room in code, with its collision bodies, navigation cells, player and
 * heads-up text, and turns key presses into enemies placed beside the player. The list of solid
 * rectangles made by _build_room drives the bodies, the navigation map and the free-spot test for
 * spawning. An environment value read in _ready selects the plain room, a glade with props and a
 * roaming enemy, or a ring of all kinds. _process runs two timers, one that revives the player and
 * one that keeps changing the glade's navigation map.
 */
#include "src/scenes/dev/enemy_arena/enemy_arena.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/label.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/ui/monster_inspect_panel/inspect_panel.hpp"
#include "src/scripts/cursor.hpp"

QM_REGISTER_SCENE(EnemyArena::SCENE_PATH, EnemyArena)

namespace {

// The order is the key order: index 0 belongs to key 1, index 8 to key 9 and index 9 to key 0. The
// ring in _ready walks the same table, so a new entry means changing the size, the keys and the
// loop bounds together.
constexpr const char* KINDS[10] = {
    "res://scenes/entities/enemies/enemy_normal/enemy_normal",
    "res://scenes/entities/enemies/enemy_zombie/enemy_zombie",
    "res://scenes/entities/enemies/enemy_giant/enemy_giant",
    "res://scenes/entities/enemies/enemy_bat/enemy_bat",
    "res://scenes/entities/enemies/enemy_charger/enemy_charger",
    "res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish",
    EnemyLavaSwordFish::SCENE_PATH,
    "res://scenes/entities/enemies/enemy_jumper/enemy_jumper",
    "res://scenes/entities/enemies/enemy_shooter/enemy_shooter",
    EnemySkull::SCENE_PATH,
};
constexpr const char* SCARECROW = "res://scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow";

// Draws the box centred on the parent's origin: a size of 16 by 12 spans -8 to 8 and -6 to 6. The
// parent owns the polygon; the returned pointer is only borrowed.
Polygon2D* box_look(Node* parent, Vector2 size, Color c) {
    auto* look = parent->make_child<Polygon2D>();
    const Vector2 h = size * 0.5f;
    look->set_polygon({{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}});
    look->set_color(c);
    return look;
}

} // namespace

EnemyArena::EnemyArena() { set_name("EnemyArena"); }

// Growing the rectangle by the margin lets a point stand for a body about that wide. It reads
// _solids, so before _build_room has filled the list nothing counts as blocked.
bool EnemyArena::_blocked(Vector2 p, float margin) const {
    for (const Rect2& r : _solids)
        if (r.grow(margin).has_point(p)) return true;
    return false;
}

void EnemyArena::_build_room(bool glade) {
    auto* floor = make_child<Polygon2D>();
    floor->set_polygon({{0, 0}, {ROOM_W, 0}, {ROOM_W, ROOM_H}, {0, ROOM_H}});
    floor->set_color(Color::from_html(glade ? "#6DAF4F" : "#4A4A5A"));
    floor->set_z_index(-10);
    // The four outer walls must stay first, because the loop below colours indices under 4 as
    // walls and later ones as the pillar.
    _solids = {Rect2(0, 0, ROOM_W, WALL), Rect2(0, ROOM_H - WALL, ROOM_W, WALL), Rect2(0, 0, WALL, ROOM_H),
               Rect2(ROOM_W - WALL, 0, WALL, ROOM_H)};
    if (!glade) _solids.push_back(Rect2(ROOM_W * 0.5f - 14.0f, ROOM_H * 0.5f - 14.0f, 28.0f, 28.0f)); // the pillar
    for (size_t i = 0; i < _solids.size(); ++i) {
        const Rect2& r = _solids[i];
        auto* body = make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_collision_mask(0);
        // A Rect2 is placed by its corner, while the collision shape and the drawn box are centred
        // on the body, so the body goes to the rectangle's centre.
        body->set_position(r.get_center());
        body->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(r.size));
        box_look(body, r.size, Color::from_html(i < 4 ? "#2E2D3B" : "#6A6880"));
    }
    auto* effects = make_child<Node2D>();
    effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    effects->set_z_index(DamageFloaterUtil::FLOATER_Z_INDEX);
    make_child<Node2D>()->set_name("CorpseLayer");
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    auto* enemies = ysort->make_child<Node2D>();
    enemies->set_name("Enemies");
    enemies->set_y_sort_enabled(true);
    _enemies = enemies;
    // Called only after the effects, corpse, sorting and enemy nodes above exist and have their
    // names.
    adopt_common_nodes();

    Ref<NavigationMap> map = NavigationServer2D::get(get_tree())->map_for_world(this);
    map->set_cell_size({8.0f, 8.0f});
    // Each 8 px cell is tested at its centre with 6 px to spare. Beside the 10 px left wall, cells
    // 0 and 1 (centres 4 and 12) fall inside the 16 px limit, and cell 2 (centre 20) is the first
    // walkable one. The 270 px height gives 33 whole rows.
    for (int y = 0; y < int(ROOM_H / 8); ++y)
        for (int x = 0; x < int(ROOM_W / 8); ++x)
            if (!_blocked({x * 8.0f + 4.0f, y * 8.0f + 4.0f}, 6.0f)) map->set_cell({x, y}, true);

    std::unique_ptr<Node> made = SceneRegistry::instantiate(Player::SCENE_PATH);
    // The typed pointer is taken before ownership moves to the tree. Both inventories are set
    // before add_child, so the player enters the tree already holding them. If the scene does not
    // yield a Player, the node is dropped and _player keeps its empty id.
    if (auto* p = dynamic_cast<Player*>(made.get())) {
        p->set_inventory_data(std::make_shared<InventoryData>());
        auto equip = std::make_shared<InventoryDataEquip>();
        equip->ensure_slot_count();
        p->set_equip_inventory_data(equip);
        p->set_position(get_player_spawn_position());
        _player = p->get_instance_id();
        ysort->add_child(std::move(made));
    }
}

// The props are not added to _solids, so the navigation cells under them stay walkable and routes
// may lead straight through them.
void EnemyArena::_build_glade() {
    // Trees and rocks of the island (passable props), which the island boss mode walks through.
    Ref<Texture2D> tree = TextureLoader::load("res://assets/Props/tree/tree");
    for (int i = 0; i < 24; ++i) {
        // True for 0, 5, 10, 15 and 20, which makes 5 rocks among 24 props.
        const bool rock = i % 5 == 0;
        auto* body = make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_collision_mask(0);
        body->add_to_group(GameGroups::PASSABLE_PROP);
        // The remainders scatter the props the same way on every run, within x 190 to 309 and y 30
        // to 244. Prop 1 lands at (227, 83).
        body->set_position({190.0f + float((i * 37) % 120), 30.0f + float((i * 53) % 215)});
        body->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(rock ? 8.0f : 6.0f));
        if (rock) {
            box_look(body, {16.0f, 12.0f}, Color::from_html("#8E96A3"));
        } else if (tree != nullptr) {
            auto* s = body->make_child<Sprite2D>();
            s->set_texture(tree);
            // Lifts the picture by 21 px while the collision circle stays at the body's origin.
            s->set_offset({0.0f, -21.0f});
        }
    }
    std::unique_ptr<Node> node = SceneRegistry::instantiate(EnemyNormal::SCENE_PATH);
    if (auto* e = dynamic_cast<Enemy*>(node.get())) {
        e->set_position({ROOM_W - 40.0f, 135.0f});
        _enemies->add_child(std::move(node));
        // The speed and the navigation mode are set after add_child, when the enemy is already in
        // the tree. The raw pointer stays valid because the tree now owns the node.
        e->multiply_move_speed(2.0); // a boss's pace, so the walk through the glade reads
        e->prepare_island_boss_navigation();
    }
}

void EnemyArena::_ready() {
    // Read before the room is built, since it decides the floor colour and the pillar, and later
    // whether _process touches the map.
    _glade = OS::get_environment(PAGE_ENV) == "2";
    _build_room(_glade);
    auto* ui = make_child<CanvasLayer>();
    ui->set_layer(60);
    _hud = ui->make_child<Label>();
    _hud->set_position({12, 12});
    _hud->set_size({460, 20});
    make_child<Cursor>();
    Level::_ready();
    if (_glade) _build_glade();
    if (OS::get_environment(PAGE_ENV) == "3") {
        // Every kind at once, in a ring round the room's middle.
        for (int i = 0; i < 11; ++i) {
            std::unique_ptr<Node> node = SceneRegistry::instantiate(i < 10 ? KINDS[i] : SCARECROW);
            if (auto* e = dynamic_cast<Enemy*>(node.get()); e != nullptr && _enemies != nullptr) {
                // Eleven equal steps round an ellipse: number 0 stands at (390, 135), and radii of
                // 150 and 95 keep all of them within x 90 to 390 and y 40 to 230, clear of the
                // outer walls.
                const double a = Math::TAU * double(i) / 11.0;
                e->set_position(
                    {ROOM_W * 0.5f + float(std::cos(a)) * 150.0f, ROOM_H * 0.5f + float(std::sin(a)) * 95.0f});
                _enemies->add_child(std::move(node));
            }
        }
    }
    if (auto* events = autoload<GameEvents>())
        events->player_death_requested.connect([this]() { _revive_left = REVIVE_SEC; }, this);
    // The deferred call runs after _ready has returned, and the scene could be gone by then, so it
    // holds a weak reference and checks it before use.
    WeakRef<EnemyArena> self(this);
    get_tree()->call_deferred([self]() {
        EnemyArena* a = self.get();
        Player* p = a != nullptr ? a->get_arena_player() : nullptr;
        auto sword = ItemTemplates::load_as<ItemDataTool>(STARTER_SWORD, "EnemyArena");
        if (p == nullptr || sword == nullptr) return;
        // The player is given a duplicate, not the loaded template itself, and the copy records
        // the path it came from.
        auto copy = std::dynamic_pointer_cast<ItemDataTool>(sword->duplicate_item(true));
        copy->template_item_path = STARTER_SWORD;
        p->equip_tool(copy, copy);
    });
    _refresh_hud();
}

// Looks the player up by id at each call instead of keeping a pointer, so callers must be ready
// for null.
Player* EnemyArena::get_arena_player() const { return dynamic_cast<Player*>(ObjectDB::get_instance(_player)); }

Enemy* EnemyArena::spawn_beside_player(const char* scene) {
    Player* p = get_arena_player();
    std::unique_ptr<Node> node = SceneRegistry::instantiate(scene);
    auto* e = dynamic_cast<Enemy*>(node.get());
    if (p == nullptr || e == nullptr || _enemies == nullptr) return nullptr;
    Vector2 at = p->get_global_position() + Vector2(40.0f, 0.0f);
    // With the player at (180, 135) the first choice is (220, 135), which lies within 8 px of the
    // pillar's left side at 226, so the enemy goes to (140, 135).
    if (_blocked(at, 8.0f)) at = p->get_global_position() - Vector2(40.0f, 0.0f);
    e->set_position(at);
    // The boss flag is set before the enemy enters the tree, the elite change after it. Keep each
    // on its side of add_child.
    if (_next_boss) e->set_is_boss(true);
    _enemies->add_child(std::move(node));
    if (_next_elite) e->apply_as_elite();
    // Both choices hold for one spawn. A spawn that returned early above leaves them set for the
    // next key.
    _next_elite = _next_boss = false;
    _refresh_hud();
    return e;
}

void EnemyArena::_refresh_hud() {
    if (_hud == nullptr) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "1-9, 0 a monster  T scarecrow  E elite%s  B boss%s  I inspect",
                  _next_elite ? " (next)" : "", _next_boss ? " (next)" : "");
    _hud->set_text(buf);
}

void EnemyArena::_process(double delta) {
    // The timer rests at or below 0. The step that crosses zero runs the revival once, and the
    // outer test then keeps it from repeating.
    if (_revive_left > 0.0) {
        _revive_left -= delta;
        if (_revive_left <= 0.0)
            if (Player* p = get_arena_player(); p != nullptr && p->health_component != nullptr) {
                p->health_component->set_current_health(p->health_component->get_max_health());
                p->revive_from_dead();
                p->set_position(get_player_spawn_position());
            }
    }
    // Work for the other pages has to stand above this return.
    if (!_glade) return;
    _map_rebuild_left -= delta;
    if (_map_rebuild_left > 0.0) return;
    _map_rebuild_left = MAP_REBUILD_SEC;
    // As the island's chunk streaming does: the map is rebuilt and its iteration rises.
    Ref<NavigationMap> map = NavigationServer2D::get(get_tree())->map_for_world(this);
    const Vector2i corner{2, 2};
    // Flipping the cell guarantees a real change each time. Cell (2, 2) covers 16 to 24 px in the
    // top left corner, far from the props, which begin at x 190.
    map->set_cell(corner, !map->is_cell_walkable(corner));
}

void EnemyArena::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return;
    const int code = int(key->keycode);
    // Relies on the digit codes being consecutive: key 3 gives index 2, the giant. Key 0 would
    // fall outside this range and has its own case below.
    if (code >= int(Key::KEY_1) && code <= int(Key::KEY_9)) {
        spawn_beside_player(KINDS[code - int(Key::KEY_1)]);
        return;
    }
    switch (key->keycode) {
    case Key::KEY_0: spawn_beside_player(KINDS[9]); break;
    case Key::T: spawn_beside_player(SCARECROW); break;
    case Key::E:
        _next_elite = !_next_elite;
        _refresh_hud();
        break;
    case Key::B:
        _next_boss = !_next_boss;
        _refresh_hud();
        break;
    case Key::I: {
        Player* p = get_arena_player();
        Enemy* best = nullptr;
        float best_d = 1e30f;
        for (Node* n : get_tree()->get_nodes_in_group(GameGroups::ENEMY)) {
            auto* e = dynamic_cast<Enemy*>(n);
            // Without a player every enemy is skipped, so best stays null and no panel opens.
            if (e == nullptr || p == nullptr || e->active_state == Enemy::State::DEAD) continue;
            const float d = e->get_global_position().distance_to(p->get_global_position());
            if (d < best_d) {
                best_d = d;
                best = e;
            }
        }
        if (best != nullptr) MonsterInspectPanel::open(this, best);
        break;
    }
    default: return;
    }
}
