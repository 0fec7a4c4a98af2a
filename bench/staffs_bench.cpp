// The special staffs' hot paths on a boss night of 300 enemies: 40 element orbs flying and sweeping in
// one physics step (with their end-of-frame overlap checks) must stay under 0.3 ms. The orbs are launched
// from the player at enemies 200-450 px away and relaunched every half second, so a run mixes wandering,
// locked and finishing orbs as a crystal and a staff keep firing them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"

namespace {

constexpr double STEP = 1.0 / 60.0;
constexpr int ORBS = 40;
constexpr int RELAUNCH_STEPS = 30;

struct OrbNight {
    SceneTree tree;
    Node2D* world = nullptr;
    PlayerBody* player = nullptr;
    std::vector<Node2D*> enemies;
    std::vector<PlayerElementOrb*> orbs;
    RandomNumberGenerator feel{5};

    OrbNight() {
        PlayerElementOrb::set_feel_generator(&feel);
        world = tree.get_root()->make_child<Node2D>();
        player = world->make_child<PlayerBody>();
        player->add_to_group(GameGroups::PLAYER);
        for (int i = 0; i < 300; ++i) {
            auto* e = world->make_child<WeaponRangeDummy>();
            const float a = float(i) * 0.37f;
            const float r = 200.0f + float(i % 10) * 25.0f + float(i / 10) * 3.0f;
            e->set_position(Vector2(std::cos(a) * r, std::sin(a) * r));
            enemies.push_back(e);
        }
        tree.step(30);
    }
    ~OrbNight() { PlayerElementOrb::set_feel_generator(nullptr); }

    void launch() {
        for (PlayerElementOrb* o : orbs)
            if (o != nullptr && o->get_parent() != nullptr) o->get_parent()->remove_child(o);
        orbs.clear();
        for (int i = 0; i < ORBS; ++i) {
            Node2D* target = enemies[size_t(i * 7 % int(enemies.size()))];
            auto orb = std::make_unique<PlayerElementOrb>();
            const float a = float(i) * 0.157f;
            orb->setup(Vector2(), target, Vector2(std::cos(a), std::sin(a)), 10, 260.0, player, 576.0, 480.0);
            orbs.push_back(world->add_child(std::move(orb)));
        }
    }
};

void BM_ElementOrbs_40_Step(benchmark::State& state) {
    OrbNight night;
    int steps = RELAUNCH_STEPS;
    for (auto _ : state) {
        if (steps >= RELAUNCH_STEPS) {
            state.PauseTiming();
            night.launch();
            steps = 0;
            state.ResumeTiming();
        }
        for (PlayerElementOrb* o : night.orbs) {
            if (o->is_finished()) continue;
            o->_physics_process(STEP);
            o->_process(STEP);
        }
        ++steps;
    }
}
BENCHMARK(BM_ElementOrbs_40_Step)->Unit(benchmark::kMicrosecond);

} // namespace
