// The ranged weapons on a boss night: 2,000 walls and props, 300 enemies, and 300 projectiles in flight
// (150 gatling bullets, 50 laser bolts with trails, 50 arrows, 50 staff bolts) whose hits run the weapon
// affix procs (flame) -- one physics step of the whole tree (their sweeps and contact rays, the overlap
// pass, the hits) must stay under 0.5 ms; a staff burst among them under 30 us; the affix service's frame
// with 300 burning, poisoned enemies under 60 us. Together under 8 % of the 8 ms frame. Shots that leave
// the field are relaunched from the projectile pool's reuse path, so the loop also shows that a steady
// rate of fire allocates nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_memory.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/projectile_pool.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/bow_scene/bow_projectile/bow_projectile.hpp"
#include "src/scenes/tools/gun_scene/gun.hpp"
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun_projectile.hpp"
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"

namespace {

// An enemy as the pipeline and the affix service see it: a hurt area, a health that never runs out.
class BenchEnemy : public Enemy {
public:
    int64_t hits = 0;
    bool is_damageable() const override { return true; }
    // Loses the health (so the hit counts as dealt and the procs run), then stands again.
    void take_damage(int64_t amount, bool) override {
        ++hits;
        const int64_t h = health_component->get_current_health() - amount;
        health_component->set_current_health(h > 1000 ? h : 1000000000);
    }
    void mark_damaged_by_player() override {}
    // Built here from a health and a hurt area alone, not from an enemy scene: the scene wiring (animation,
    // visuals, navigation, health bar) has nothing to find, so it is left out rather than reported missing.
    void _enter_tree() override {}
    void _ready() override {}
    void _physics_process(double) override {}
    void _process(double) override {}
};

// The player holding a flame gun, so each hit runs the procs.
class BenchPlayer : public PlayerBody {
public:
    Node* tool = nullptr;
    Node* get_current_tool_node() const override { return tool; }
};

constexpr float FIELD_W = 1200.0f;
constexpr float FIELD_H = 900.0f;

struct Night {
    SceneTree tree;
    Node2D* world = nullptr;
    BenchPlayer* player = nullptr;
    WeaponAffixEffects* fx = nullptr;
    std::vector<BenchEnemy*> enemies;
    std::vector<ObjectID> shots;
    std::vector<std::string> paths;

    Night() {
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        world = tree.get_root()->make_child<Node2D>();
        player = world->make_child<BenchPlayer>();
        player->add_to_group(GameGroups::PLAYER);
        player->set_position({-FIELD_W, 0.0f});
        auto gun = SceneRegistry::instantiate(Gun::SCENE_PATH);
        auto* g = dynamic_cast<Gun*>(gun.get());
        player->tool = g;
        player->add_child(std::move(gun));
        auto item = std::make_shared<ItemDataTool>();
        item->name = "bench";
        item->tool_scene_path = Gun::SCENE_PATH;
        item->base_damage = 20;
        item->affix_id = "flame";
        g->setup(player, item);
    }

    // 2,000 small walls and props over the field, away from the shots' lanes.
    void add_props(int count) {
        for (int i = 0; i < count; ++i) {
            auto* prop = world->make_child<StaticBody2D>();
            prop->set_collision_layer(PhysicsLayers::WALLS);
            prop->set_collision_mask(0);
            const float x = -FIELD_W * 0.5f + float(i % 50) * (FIELD_W / 50.0f);
            const float y = -FIELD_H * 0.5f + float(i / 50) * (FIELD_H / 40.0f) + 9.0f;
            prop->set_position({x, y});
            prop->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(6.0f, 4.0f)));
        }
    }

    void add_enemies(int count) {
        for (int i = 0; i < count; ++i) {
            auto* e = world->make_child<BenchEnemy>();
            e->add_to_group(GameGroups::ENEMY);
            e->set_position({-FIELD_W * 0.5f + float(i % 30) * (FIELD_W / 30.0f),
                             -FIELD_H * 0.5f + float(i / 30) * (FIELD_H / 10.0f)});
            auto* health = e->make_child<HealthComponent>();
            health->set_name("HealthComponent");
            health->set_max_health(1000000000);
            health->set_current_health(1000000000);
            e->health_component = health;
            auto* hurt = e->make_child<HurtArea2D>();
            hurt->set_name("HurtArea2D");
            hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
            hurt->set_collision_mask(0);
            hurt->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(12.0f, 16.0f)));
            e->hurt_area = hurt;
            enemies.push_back(e);
        }
    }

    // (Re)launches one shot of `path` at lane `i` from the field's west edge.
    void launch(Projectile* p, int i) {
        p->set_global_position(
            {-FIELD_W * 0.5f - 20.0f + float(i % 7) * 3.0f, -FIELD_H * 0.5f + float(i % 90) * (FIELD_H / 90.0f)});
        p->direction = Vector2(1.0f, 0.0f);
        p->damage = 20;
        p->lifetime_sec = 0.0;
        if (auto* laser = dynamic_cast<LaserGunProjectile*>(p)) {
            ProjectileAffixMods mods;
            laser->configure(false, 1.35, false, mods);
        } else if (auto* bolt = dynamic_cast<StaffProjectile*>(p)) {
            bolt->configure(false, 1.0, false, {});
            bolt->affix_piercing = true;
        } else if (auto* bullet = dynamic_cast<GunProjectile*>(p)) {
            ProjectileAffixMods mods;
            mods.enemy_piercing = true;
            bullet->configure(i % 4 == 0, 1.35, false, mods);
        } else if (auto* arrow = dynamic_cast<BowProjectile*>(p)) {
            arrow->arc_gravity_direction = Vector2();
            arrow->target_global = p->get_global_position() + Vector2(100000.0f, 0.0f);
            arrow->lifetime = 1.0e9;
        }
        if (HitArea2D* hit = p->get_hit_area()) hit->set_attacking_player(player);
    }

    Projectile* fire(const std::string& path, int lane) {
        std::unique_ptr<Node> made = ProjectilePool::acquire_in(&tree, path);
        auto* p = dynamic_cast<Projectile*>(made.get());
        launch(p, lane);
        world->add_child(std::move(made));
        return p;
    }

    void add_shots(const char* path, int count, int lane0) {
        for (int i = 0; i < count; ++i) {
            shots.push_back(fire(path, lane0 + i)->get_instance_id());
            paths.push_back(path);
        }
    }

    // Shots past the east edge end (back to the pool at the end of the frame); a slot whose shot went
    // back fires a new one of its kind from the pool, as a weapon would.
    void wrap() {
        for (size_t i = 0; i < shots.size(); ++i) {
            auto* p = dynamic_cast<Projectile*>(ObjectDB::get_instance(shots[i]));
            if (p == nullptr || !p->is_inside_tree()) {
                shots[i] = fire(paths[i], int(i))->get_instance_id();
                continue;
            }
            if (!p->is_finished() && p->get_global_position().x > FIELD_W * 0.5f) p->finish();
        }
    }
};

void BM_ThreeHundredShotsOneStep_2000Props_300Enemies(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    Night night;
    night.add_props(2000);
    night.add_enemies(300);
    night.add_shots(GunProjectile::SCENE_PATH, 150, 0);
    night.add_shots(LaserGunProjectile::SCENE_PATH, 50, 150);
    night.add_shots(BowProjectile::SCENE_PATH, 50, 200);
    night.add_shots(StaffProjectile::SCENE_PATH, 50, 250);
    for (int i = 0; i < 240; ++i) { // warm: every shot has flown, hit, wrapped and been reused
        night.tree.step(1);
        night.wrap();
    }
    probe.start_loop();
    auto hits = [&] {
        int64_t sum = 0;
        for (BenchEnemy* e : night.enemies) sum += e->hits;
        return sum;
    };
    const int64_t hits_before = hits();
    for (auto _ : state) {
        night.tree.step(1);
        night.wrap();
    }
    state.counters["damage_calls_per_step"] =
        state.iterations() > 0 ? double(hits() - hits_before) / double(state.iterations()) : 0.0;
    state.counters["burning_enemies"] = double(night.fx->get_enemy_dot_count());
    probe.report(state);
}
BENCHMARK(BM_ThreeHundredShotsOneStep_2000Props_300Enemies)->Unit(benchmark::kMicrosecond);

void BM_StaffBurstAmongThreeHundredEnemies(benchmark::State& state) {
    Night night;
    night.add_props(2000);
    night.add_enemies(300);
    // Twenty enemies in one blast circle, the rest spread.
    for (int i = 0; i < 20; ++i)
        night.enemies[size_t(i)]->set_global_position({float(i % 5) * 12.0f, float(i / 5) * 12.0f});
    night.tree.step(1);
    int64_t blasted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Node> made = ProjectilePool::acquire_in(&night.tree, StaffProjectile::SCENE_PATH);
        auto* bolt = dynamic_cast<StaffProjectile*>(made.get());
        bolt->damage = 20;
        bolt->configure(true, 1.35, false, {}, 80.0, 2.0);
        bolt->get_hit_area()->set_attacking_player(night.player);
        night.world->add_child(std::move(made));
        state.ResumeTiming();
        bolt->_explode_at({24.0f, 18.0f});
        state.PauseTiming();
        bolt->dispose();
        night.tree.step(1);
        ++blasted;
        state.ResumeTiming();
    }
    state.counters["bursts"] = double(blasted);
}
BENCHMARK(BM_StaffBurstAmongThreeHundredEnemies)->Unit(benchmark::kMicrosecond);

void BM_AffixServiceFrame_300BurningPoisonedEnemies(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    Night night;
    night.add_enemies(300);
    night.tree.step(1);
    auto apply_all = [&] {
        for (BenchEnemy* e : night.enemies) {
            night.fx->_apply_flame(e, 1.0);
            night.fx->_apply_venom(e, 1.0);
        }
    };
    apply_all();
    probe.start_loop();
    int64_t frame = 0;
    for (auto _ : state) {
        night.fx->update_damage_over_time(1.0 / 60.0);
        if (++frame % 150 == 0) {
            state.PauseTiming();
            apply_all();
            state.ResumeTiming();
        }
    }
    state.counters["entries"] = double(night.fx->get_enemy_dot_count());
    probe.report(state);
}
BENCHMARK(BM_AffixServiceFrame_300BurningPoisonedEnemies)->Unit(benchmark::kMicrosecond);

} // namespace
