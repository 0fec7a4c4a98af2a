#include "src/scenes/dev/enemy_crowd.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "src/scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/monster_inspect_panel/inspect_panel.hpp"

QM_REGISTER_SCENE(EnemyCrowdDevScene::SCENE_PATH, EnemyCrowdDevScene)

namespace {

// The key-moved target in the player's group, standing in for the player body until it lands.
class CrowdTarget : public PlayerBody {
    QM_CLASS(CrowdTarget, PlayerBody)
public:
    CrowdTarget() {
        // The target sits on the player's layer so others can detect it, but its own mask holds
        // only walls, so only those stop its movement.
        set_collision_layer(PhysicsLayers::PLAYER_BODY);
        set_collision_mask(PhysicsLayers::WALLS);
        auto* shape = make_child<CollisionShape2D>();
        auto c = std::make_shared<CircleShape2D>();
        c->set_radius(5.0f);
        shape->set_shape(c);
        // The origin is at the feet; the body circle sits 5 px above it.
        shape->set_position({0, -5});
        // A hurt area as the player has, so shots, swings and orbs land on the target (it flashes).
        auto* hurt = make_child<HurtArea2D>();
        hurt->set_name("HurtArea2D");
        hurt->set_collision_layer(PhysicsLayers::PLAYER_HURT);
        hurt->set_collision_mask(PhysicsLayers::ENEMY_HITS);
        auto* hurt_shape = hurt->make_child<CollisionShape2D>();
        auto hc = std::make_shared<CircleShape2D>();
        hc->set_radius(6.0f);
        hurt_shape->set_shape(hc);
        hurt_shape->set_position({0, -7});
        // Health for the drains that take true damage (the bloodfiend); refilled when low.
        _health = make_child<HealthComponent>();
        // The name matters: code that looks for health by HealthComponent::NODE_NAME finds the
        // component through it.
        _health->set_name(HealthComponent::NODE_NAME);
        _health->set_max_health(200);
        _health->set_current_health(200);
    }
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
    void _physics_process(double delta) override {
        (void)delta;
        Input& in = Input::get_singleton();
        Vector2 dir;
        // Keys are polled each physics step, so opposite keys cancel out. The key switch of the
        // scene has no case for A, D, W or S, which leaves them free for walking.
        if (in.is_key_pressed(Key::LEFT) || in.is_key_pressed(Key::A)) dir.x -= 1;
        if (in.is_key_pressed(Key::RIGHT) || in.is_key_pressed(Key::D)) dir.x += 1;
        if (in.is_key_pressed(Key::UP) || in.is_key_pressed(Key::W)) dir.y -= 1;
        if (in.is_key_pressed(Key::DOWN) || in.is_key_pressed(Key::S)) dir.y += 1;
        // Normalising keeps diagonals at 70 px per second: right and down together give about 49.5
        // on each axis.
        set_velocity(dir.is_zero_approx() ? Vector2() : dir.normalized() * 70.0f);
        move_and_slide();
    }
    // Takes nothing from the health; a hit is only added up and shown as a flash, so ordinary
    // damage cannot kill the target.
    void take_damage(int64_t amount, double, bool, Node*) override {
        _flash = 0.2;
        _taken += amount;
        queue_redraw();
    }
    void _process(double delta) override {
        // Checked once a frame: 60 stays, 59 goes back to 200. Drains that take less than 60
        // between two checks therefore cannot empty it.
        if (_health->get_current_health() < 60) _health->set_current_health(200);
        if (_flash > 0.0) {
            _flash -= delta;
            // Also requested in the frame where the flash runs out, otherwise the circle would
            // keep its hit colour.
            queue_redraw();
        }
    }
    void _draw() override {
        draw_circle({0, 0}, 6.0f, Color(0, 0, 0, 0.3f));
        // Same centre and radius as the hurt area, so the drawn body shows exactly where hits
        // land.
        draw_circle({0, -7}, 6.0f, _flash > 0.0 ? Color(1, 0.4f, 0.4f, 1) : Color::from_html("#4F6FA8"));
        draw_circle({0, -7}, 6.0f, Color::from_html("#1C1A26"), false, 1.0f);
        draw_circle({0, -9}, 2.5f, Color::from_html("#F2C7A0"));
    }
    int64_t taken() const { return _taken; }

private:
    double _flash = 0.0;
    int64_t _taken = 0;
    HealthComponent* _health = nullptr;
};

// The ground, the walls and the rocks, drawn once.
class YardDrawing : public Node2D {
    QM_CLASS(YardDrawing, Node2D)
public:
    // Both lists have to be filled before the first draw. As the drawing is not repeated by
    // itself, a later change needs a queue_redraw.
    std::vector<Rect2> walls, rocks;
    void _draw() override {
        draw_rect(Rect2(0, 0, EnemyCrowdDevScene::YARD_W, EnemyCrowdDevScene::YARD_H), Color::from_html("#6DAF4F"));
        for (int i = 0; i < 40; ++i) {
            // The remainders give a fixed scatter of tufts without random numbers; tuft 5 lies at
            // (15, 45).
            const float x = float((i * 97) % 470), y = float((i * 61) % 260);
            draw_rect(Rect2(x, y, 2, 1), Color::from_html("#4B8A3E"));
        }
        for (const Rect2& r : walls) {
            // Painted after the ground, since later calls cover earlier ones; the lighter 3 px
            // strip then goes over the wall's upper edge.
            draw_rect(r, Color::from_html("#2E2D3B"));
            draw_rect(Rect2(r.position, {r.size.x, 3}), Color::from_html("#6A6880"));
        }
        for (const Rect2& r : rocks) {
            draw_rect(r, Color::from_html("#8E96A3"));
            draw_rect(Rect2(r.position + Vector2(2, 2), {r.size.x - 4, 3}), Color::from_html("#D4DCE6"));
            draw_rect(r, Color::from_html("#1C1A26"), false, 1.0f);
        }
    }
};

// Forces the heaven drop rule on page 3.
class HeavenMarker : public Node {
    QM_CLASS(HeavenMarker, Node)
public:
    void _enter_tree() override { add_to_group(GameGroups::HEAVEN); }
};

} // namespace

EnemyCrowdDevScene::EnemyCrowdDevScene() { set_name("EnemyCrowdDevScene"); }

// Tests the point against each solid widened by the margin on all sides, which treats the margin
// as half the width of whatever is to stand there.
bool EnemyCrowdDevScene::_blocked(Vector2 p, float margin) const {
    for (const Rect2& r : _solids)
        if (r.grow(margin).has_point(p)) return true;
    return false;
}

void EnemyCrowdDevScene::_build_yard() {
    auto* drawing = make_child<YardDrawing>();
    drawing->set_z_index(-10);
    const float t = 8.0f;
    // Four border strips 8 px thick, then two inner walls: one at x 150 to 158 from y 60 to 180,
    // the other at x 320 to 328 from y 100 to 240. Both leave openings above and below, so a chase
    // has to find its way round them.
    drawing->walls = {Rect2(0, 0, YARD_W, t),          Rect2(0, YARD_H - t, YARD_W, t), Rect2(0, 0, t, YARD_H),
                      Rect2(YARD_W - t, 0, t, YARD_H), Rect2(150, 60, 8, 120),          Rect2(320, 100, 8, 140)};
    drawing->rocks = {Rect2(220, 40, 24, 20), Rect2(230, 170, 28, 22), Rect2(90, 200, 22, 18), Rect2(390, 50, 24, 24),
                      Rect2(60, 70, 20, 18)};
    // This joined list is the one that collision, navigation and spawning use; the drawing keeps
    // its own two lists. An obstacle added to the drawing after this point would be visible but
    // not solid.
    _solids = drawing->walls;
    _solids.insert(_solids.end(), drawing->rocks.begin(), drawing->rocks.end());
    for (const Rect2& r : _solids) {
        auto* body = make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_collision_mask(0);
        // Rectangles are stored by corner and shapes are centred, hence the centre as the body's
        // position.
        body->set_position(r.get_center());
        auto* shape = body->make_child<CollisionShape2D>();
        auto box = std::make_shared<RectangleShape2D>();
        box->set_size(r.size);
        shape->set_shape(box);
    }
    NavigationServer2D* server = NavigationServer2D::get(get_tree());
    Ref<NavigationMap> map = server->map_for_world(this);
    map->set_cell_size({8.0f, 8.0f});
    // Only whole 8 px cells are visited. Next to the 8 px border the limit is 8 + 6 = 14 px, so
    // cell 1 (centre 12) stays closed and cell 2 (centre 20) opens.
    for (int y = 0; y < int(YARD_H / 8); ++y)
        for (int x = 0; x < int(YARD_W / 8); ++x) {
            const Vector2 c(x * 8.0f + 4.0f, y * 8.0f + 4.0f);
            if (!_blocked(c, 6.0f)) map->set_cell({x, y}, true);
        }
}

void EnemyCrowdDevScene::_ready() {
    auto* corpses = make_child<Node2D>();
    corpses->set_name("CorpseLayer");
    corpses->set_z_index(-5);
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    auto* enemies = ysort->make_child<Node2D>();
    enemies->set_name("Enemies");
    _build_yard();
    // Needs the named nodes above to exist already, so it comes after them and before anything is
    // spawned.
    adopt_common_nodes();
    // The tree owns the target; _target is a borrowed pointer that the spawning, hitting and
    // nearest-enemy code uses without a null check, so it has to be set before any of them runs.
    _target = ysort->add_child(std::make_unique<CrowdTarget>());
    // Right of the second inner wall, while the grunts start at x 20 to 200, so they have to cross
    // the yard to reach it.
    _target->set_position({400, 200});
    // The corpse layer is published on entry; this scene built it in _ready, so publish it now.
    Level::_enter_tree();

    auto* layer = make_child<CanvasLayer>();
    layer->set_layer(60);
    _hud = layer->make_child<Label>();
    _hud->set_position({10, 12});
    _hud->set_size({300, 40});

    if (auto* events = get_tree()->get_root()->get_node_as<GameEvents>(GameEvents::NODE_NAME))
        events->enemy_died.connect([this](Node*) { ++_kills; }, this);

    const std::string page = OS::get_environment(PAGE_ENV);
    // Stands apart from the chain below on purpose: page 3 adds the marker and then still goes
    // through the chain to get its enemies.
    if (page == "3") make_child<HeavenMarker>();
    if (page == "4") {
        // The repeated area hits are switched off here so that the kinds can be watched unharmed;
        // T turns them on again.
        _auto_hits = false;
        const char* kinds[] = {"res://scenes/entities/enemies/enemy_normal/enemy_normal",
                               "res://scenes/entities/enemies/enemy_zombie/enemy_zombie",
                               "res://scenes/entities/enemies/enemy_giant/enemy_giant",
                               "res://scenes/entities/enemies/enemy_bat/enemy_bat",
                               "res://scenes/entities/enemies/enemy_charger/enemy_charger",
                               "res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish",
                               "res://scenes/entities/enemies/enemy_shooter/enemy_shooter",
                               "res://scenes/entities/enemies/enemy_jumper/enemy_jumper",
                               "res://scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow",
                               EnemySkull::SCENE_PATH,
                               EnemyLavaSwordFish::SCENE_PATH};
        for (int i = 0; i < 11; ++i) {
            std::unique_ptr<Node> node = SceneRegistry::instantiate(kinds[i]);
            if (auto* e = dynamic_cast<Enemy*>(node.get())) {
                // A zigzag row: number 0 stands at (170, 110), number 3 at (248, 140) and number
                // 10 at (430, 110).
                e->set_position({170.0f + 26.0f * float(i), 110.0f + 30.0f * float(i % 2)});
                e->aggro_range = 600.0;
                _enemies->add_child(std::move(node));
            }
        }
    } else if (page == "5") {
        _spawn_page_boss(EnemyBossMinotaur::SCENE_PATH);
    } else if (page == "6") {
        _spawn_page_boss(EnemyBossStoneStatue::SCENE_PATH);
    } else if (_spawn_kinds_page(page)) {
    } else if (_spawn_night_boss_page(page)) {
    } else {
        // Reached only when both helpers in the conditions above have answered false. They do
        // their spawning inside the condition, which is why those branches are empty and why their
        // order counts.
        spawn_grunts(page == "2" ? 300 : 20);
    }
    // Taken at the end of the set-up, so the first frame time does not include the building and
    // spawning above.
    _last_usec = Time::get_ticks_usec();
}

void EnemyCrowdDevScene::spawn_grunts(int count) {
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(DevGrunt::SCENE_PATH);
        auto* grunt = dynamic_cast<Enemy*>(node.get());
        // One failed instance ends the whole batch, as the same path would be used for the rest.
        if (grunt == nullptr) return;
        grunt->aggro_range = 600.0; // the whole yard joins the chase
        Vector2 at;
        // The random area contains the first inner wall and some rocks, so up to 30 points are
        // drawn until one has 8 px of room. If none has, the last point is used.
        for (int tries = 0; tries < 30; ++tries) {
            at = Vector2(float(rng.randf_range(20.0, 200.0)), float(rng.randf_range(20.0, 250.0)));
            if (!_blocked(at, 8.0f)) break;
        }
        grunt->set_position(at);
        _enemies->add_child(std::move(node));
        ++_spawn_seq;
    }
}

Enemy* EnemyCrowdDevScene::_spawn_page_boss(const char* scene, int64_t day) {
    // As a boss night raises it: a boss before it enters, scaled to its day with two coins a day after.
    std::unique_ptr<Node> node = SceneRegistry::instantiate(scene);
    auto* boss = dynamic_cast<Enemy*>(node.get());
    if (boss == nullptr) return nullptr;
    // The flag is set before the boss enters the tree and the scaling is applied once it is
    // inside; keep both on their side of add_child.
    boss->set_is_boss(true);
    boss->set_position({180.0f, 250.0f});
    _enemies->add_child(std::move(node));
    boss->apply_dungeon_depth_scaling(day, 2);
    boss->dungeon_depth = day;
    // Moves the target level with the boss and 120 px to its right. At y 250 both are below the
    // inner walls, which end at 180 and 240, so the way between them is open.
    _target->set_position({300.0f, 250.0f});
    return boss;
}

void EnemyCrowdDevScene::spawn_kind_beside_target(const char* scene) {
    std::unique_ptr<Node> node = SceneRegistry::instantiate(scene);
    auto* enemy = dynamic_cast<Enemy*>(node.get());
    if (enemy == nullptr) return;
    Vector2 at = _target->get_global_position() + Vector2(-40.0f, 0.0f);
    // With the target at (365, 200) the left spot is (325, 200), inside the second inner wall, so
    // the enemy appears at (405, 200) instead.
    if (_blocked(at, 6.0f)) at = _target->get_global_position() + Vector2(40.0f, 0.0f);
    enemy->set_position(at);
    _enemies->add_child(std::move(node));
}

// One pass over the enemy group that keeps the smallest distance to the target. Dead enemies may
// still be in the group and are skipped. On equal distances the first one found wins, and null
// means no living enemy is left.
Enemy* EnemyCrowdDevScene::_nearest() const {
    Enemy* best = nullptr;
    float best_d = 1e30f;
    for (Node* n : get_tree()->get_nodes_in_group(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Enemy*>(n);
        if (e == nullptr || e->active_state == Enemy::State::DEAD) continue;
        const float d = e->get_global_position().distance_to(_target->get_global_position());
        if (d < best_d) {
            best_d = d;
            best = e;
        }
    }
    return best;
}

void EnemyCrowdDevScene::hit_all_near_target(float radius) {
    for (Node* n : get_tree()->get_nodes_in_group(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Enemy*>(n);
        if (e == nullptr || !e->is_damageable()) continue;
        // An enemy at exactly the radius is still hit.
        if (e->get_global_position().distance_to(_target->get_global_position()) > radius) continue;
        // Marked before the damage, so the mark is already in place if this hit kills.
        e->mark_damaged_by_player();
        // 18 plus a roll from 0 to 6 gives 18 to 24, and about one hit in five passes true as the
        // second argument.
        e->take_damage(18 + int64_t(randi_range(0, 6)), randf() < 0.2);
        // The push is worked out from the target's position, as if the blow came from there.
        e->knock_back(_target->get_global_position(), 1.0);
    }
}

void EnemyCrowdDevScene::kill_all() {
    for (Node* n : get_tree()->get_nodes_in_group(GameGroups::ENEMY)) {
        auto* e = dynamic_cast<Enemy*>(n);
        // Each enemy receives its own current health as damage through the same take_damage call
        // as the area hit, but it is neither marked nor pushed.
        if (e != nullptr && e->is_damageable() && e->health_component != nullptr)
            e->take_damage(e->health_component->get_current_health(), false);
    }
}

void EnemyCrowdDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return;
    // The two helpers see the key first, and a true answer ends the handling. A key that one of
    // them takes never reaches the switch, so check them before adding a case.
    if (_kinds_key(int(key->keycode))) return;
    if (_night_boss_key(int(key->keycode))) return;
    // Looked up once for all cases and null when no enemy lives, so each case that uses it tests
    // it first.
    Enemy* near = _nearest();
    switch (key->keycode) {
    case Key::G: spawn_grunts(20); break;
    case Key::H: hit_all_near_target(100.0f); break;
    case Key::K: kill_all(); break;
    case Key::T: _auto_hits = !_auto_hits; break;
    case Key::N: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_normal/enemy_normal"); break;
    case Key::Z: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_zombie/enemy_zombie"); break;
    case Key::J: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_giant/enemy_giant"); break;
    case Key::V: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_bat/enemy_bat"); break;
    case Key::C: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_charger/enemy_charger"); break;
    case Key::F: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish"); break;
    case Key::P: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_shooter/enemy_shooter"); break;
    case Key::U: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_jumper/enemy_jumper"); break;
    case Key::I:
        if (near) MonsterInspectPanel::open(this, near);
        break;
    case Key::O: spawn_kind_beside_target("res://scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow"); break;
    // M and X bring in the boss scenes as plain spawns beside the target, without the boss flag
    // and day scaling that _spawn_page_boss adds. B can set the flag afterwards on the nearest
    // enemy.
    case Key::M: spawn_kind_beside_target(EnemyBossMinotaur::SCENE_PATH); break;
    case Key::X: spawn_kind_beside_target(EnemyBossStoneStatue::SCENE_PATH); break;
    case Key::E:
        if (near) near->apply_as_elite();
        break;
    case Key::B:
        if (near) {
            near->set_is_boss(true);
            near->set_arena_bounds({160, 8}, {160, 254});
        }
        break;
    case Key::L:
        if (near) {
            // The same key locks and unlocks. Both calls pass this as the holder, so the release
            // matches the lock taken here.
            if (near->is_movement_locked())
                near->release_movement_lock(this);
            else
                near->apply_movement_lock(this);
        }
        break;
    case Key::KEY_1:
        if (near) EnemyRosterTable::apply_depth_scaling(near, 21);
        break;
    case Key::KEY_2:
        if (near) EnemyRosterTable::apply_depth_scaling(near, 120);
        break;
    default: return;
    }
}

void EnemyCrowdDevScene::_process(double delta) {
    _tick_kinds_page(delta);
    const uint64_t now = Time::get_ticks_usec();
    // Measured between calls on the system clock, not taken from delta. The comparison guards the
    // unsigned subtraction, which would wrap to a huge number if the clock had not moved forward.
    _frame_ms = now > _last_usec ? double(now - _last_usec) / 1000.0 : 0.0;
    _last_usec = now;
    // The peak fades by half a percent each frame, so a 40 ms spike reads about 24 after 100
    // smooth frames. Frames of a second or more are left out so that one long stall does not hide
    // everything else.
    if (_frame_ms < 1000.0) _worst_ms = std::max(_worst_ms * 0.995, _frame_ms);
    if (_auto_hits) {
        _auto_hit_left -= delta;
        if (_auto_hit_left <= 0.0) {
            // The timer is set back to the full 1.2 seconds and not topped up, so one long frame
            // causes a single hit and not a burst. While hits are off the remaining time stands
            // still.
            _auto_hit_left = 1.2;
            hit_all_near_target(100.0f);
        }
    }
    if (_hud != nullptr) {
        // Dead enemies can still be in the enemy group, so the state is checked for each one;
        // corpses are counted from a group of their own.
        int alive = 0;
        for (Node* n : get_tree()->get_nodes_in_group(GameGroups::ENEMY))
            if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && e->active_state != Enemy::State::DEAD) ++alive;
        const int corpses = int(get_tree()->get_nodes_in_group(GameGroups::CORPSE).size());
        char buf[160];
        std::snprintf(buf, sizeof buf, "enemies %d  corpses %d  kills %d  frame %.1f ms (worst %.1f)%s", alive, corpses,
                      _kills, _frame_ms, _worst_ms, _auto_hits ? "  auto-hits" : "");
        _hud->set_text(buf);
    }
}
