// The melee weapons' hot paths among a boss night's 300 enemies: a swing's window step and overlap scan
// with 20 enemies in reach, six sword qi and eight flying swords sweeping one physics step, a blossom
// spear's step with its two phantoms, and a pickaxe's rock query among 50 rocks. Together they must stay
// a small share (under 3 %) of the 8 ms frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/flying_sword/flying_sword.hpp"
#include "src/scenes/effects/sword_qi/sword_qi.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/tools/pickaxe_scene/pickaxe.hpp"
#include "src/scenes/tools/spear_scene/spear.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"

namespace {

// An enemy as the hit pipeline sees it: a hurt area and a health that never runs out.
class BenchEnemy : public Node2D, public DamageableTarget, public CombatDamageTarget {
public:
    bool is_damageable() const override { return true; }
    void take_damage(int64_t, bool) override {}
};

struct Night {
    SceneTree tree;
    Node2D* world = nullptr;
    PlayerBody* player = nullptr;

    Night() {
        world = tree.get_root()->make_child<Node2D>();
        player = world->make_child<PlayerBody>();
        player->add_to_group(GameGroups::PLAYER);
    }

    // `near` enemies within reach in front of the player, the rest spread over a 1,200 px field.
    void add_enemies(int total, int near, float reach = 14.0f) {
        for (int i = 0; i < total; ++i) {
            auto* e = world->make_child<BenchEnemy>();
            e->add_to_group(GameGroups::ENEMY);
            if (i < near)
                e->set_position(Vector2(reach + float(i % 5) * 2.0f, float(i / 5) * 3.0f - 6.0f));
            else
                e->set_position(Vector2(80.0f + float(i % 20) * 55.0f, -500.0f + float(i / 20) * 70.0f));
            auto* health = e->make_child<HealthComponent>();
            health->set_name("HealthComponent");
            health->set_max_health(1000000000);
            health->set_current_health(1000000000);
            auto* hurt = e->make_child<HurtArea2D>();
            hurt->set_name("HurtArea2D");
            hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
            hurt->set_collision_mask(0);
            hurt->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(12.0f, 16.0f)));
        }
    }

    // Lets hit areas see the hurt areas too (as they see the player's), so a scan walks every one in reach.
    void make_hurt_areas_visible() {
        tree.step(1);
        for (Node* n : tree.get_nodes_in_group(GameGroups::ENEMY))
            if (auto* hurt = dynamic_cast<HurtArea2D*>(n->get_node_or_null("HurtArea2D"))) hurt->set_monitorable(true);
        tree.step(2);
    }

    template <class T>
    T* hold(const char* scene, std::shared_ptr<ItemDataTool> item) {
        auto made = SceneRegistry::instantiate(scene);
        T* tool = dynamic_cast<T*>(made.get());
        player->add_child(std::move(made));
        tool->setup(player, item);
        tree.step(1);
        return tool;
    }
};

std::shared_ptr<ItemDataTool> item(const char* scene, const char* affix = "") {
    auto i = std::make_shared<ItemDataTool>();
    i->name = "bench";
    i->template_item_path = "res://resources/tools/bench";
    i->tool_scene_path = scene;
    i->base_damage = 20;
    i->efficiency = 1.0;
    i->affix_id = affix;
    return i;
}

void BM_SwordWindowStepAndScan_20InReach_300Enemies(benchmark::State& state) {
    Night night;
    night.add_enemies(300, 20);
    Sword* sword = night.hold<Sword>(Sword::SCENE_PATH, item(Sword::SCENE_PATH));
    AnimationPlayer* anim = sword->get_animation_player();
    anim->play("skill");
    anim->seek(0.3, true);
    anim->set_speed_scale(0.0);
    night.tree.step(3); // window open, overlaps found
    night.make_hurt_areas_visible();
    state.counters["overlaps"] = double(sword->get_hit_area()->get_overlapping_areas().size());
    for (auto _ : state) {
        sword->step_hit_window();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SwordWindowStepAndScan_20InReach_300Enemies)->Unit(benchmark::kMicrosecond);

void BM_SixQiAndEightFlyingSwordsSweepOneStep_300Enemies(benchmark::State& state) {
    Night night;
    night.add_enemies(300, 20, 40.0f);
    std::vector<Projectile*> shots;
    for (int i = 0; i < 6; ++i) {
        auto qi = std::make_unique<SwordQi>();
        qi->setup(Vector2(0.0f, float(i) * 4.0f), Vector2(1.0f, 0.0f), 10, 250.0, night.player);
        shots.push_back(qi.get());
        night.world->add_child(std::move(qi));
    }
    for (int i = 0; i < 8; ++i) {
        auto blade = std::make_unique<FlyingSword>();
        blade->setup(Vector2(0.0f, float(i) * 3.0f), nullptr, Vector2(1.0f, 0.0f), 10, 500.0, night.player, 200.0);
        shots.push_back(blade.get());
        night.world->add_child(std::move(blade));
    }
    night.tree.step(3); // revealed
    int ready = 0;
    for (Projectile* p : shots) {
        auto* qi = dynamic_cast<SwordQi*>(p);
        auto* blade = dynamic_cast<FlyingSword*>(p);
        ready += (qi != nullptr && qi->is_ready_to_fly()) || (blade != nullptr && blade->is_ready_to_fly()) ? 1 : 0;
    }
    state.counters["flying"] = double(ready);
    // One physics step's sweep of each shot through the enemies ahead (qi 5 px, blades 8.3 px a step);
    // the first pass lands the hits, every later one finds the targets already hit in this flight.
    for (auto _ : state) {
        int landed = 0;
        for (Projectile* p : shots)
            landed += p->sweep_hits(Vector2(float(p->speed / 60.0), 0.0f), PhysicsLayers::ENEMY_HURT);
        benchmark::DoNotOptimize(landed);
    }
}
BENCHMARK(BM_SixQiAndEightFlyingSwordsSweepOneStep_300Enemies)->Unit(benchmark::kMicrosecond);

void BM_BlossomSpearStep_300Enemies(benchmark::State& state) {
    Night night;
    night.add_enemies(300, 20, 20.0f);
    Spear* spear = night.hold<Spear>(Spear::SCENE_PATH, item(Spear::SCENE_PATH, "spear_blossom"));
    night.make_hurt_areas_visible();
    AnimationPlayer* anim = spear->get_animation_player();
    anim->set_speed_scale(0.0);
    anim->play("slash3");
    night.tree.step(2);
    anim->seek(0.4, true);
    std::vector<Spear*> clones;
    for (ObjectID id : spear->get_blossom_clones()) clones.push_back(dynamic_cast<Spear*>(ObjectDB::get_instance(id)));
    for (auto _ : state) {
        spear->_physics_process(1.0 / 60.0);
        for (Spear* c : clones) c->_physics_process(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
    state.counters["phantoms"] = double(clones.size());
}
BENCHMARK(BM_BlossomSpearStep_300Enemies)->Unit(benchmark::kMicrosecond);

void BM_PickaxeGatherQuery_50Rocks(benchmark::State& state) {
    Night night;
    night.add_enemies(300, 0);
    Pickaxe* pickaxe = night.hold<Pickaxe>(Pickaxe::SCENE_PATH, item(Pickaxe::SCENE_PATH));
    for (int i = 0; i < 50; ++i) {
        auto made = SceneRegistry::instantiate(Rock::SCENE_PATH);
        auto* rock = dynamic_cast<Rock*>(made.get());
        rock->mineral = "Diamond";
        rock->set_position(i < 2 ? Vector2(14.0f + float(i) * 4.0f, 6.0f)
                                 : Vector2(-400.0f + float(i % 10) * 40.0f, 100.0f + float(i / 10) * 40.0f));
        night.world->add_child(std::move(made));
    }
    AnimationPlayer* anim = pickaxe->get_animation_player();
    anim->play("attack");
    anim->set_speed_scale(0.0);
    anim->seek(0.3, true);
    night.tree.step(2);
    for (auto _ : state) {
        pickaxe->_physics_process(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
    state.counters["queries"] = double(pickaxe->get_rock_queries());
}
BENCHMARK(BM_PickaxeGatherQuery_50Rocks)->Unit(benchmark::kMicrosecond);

} // namespace
