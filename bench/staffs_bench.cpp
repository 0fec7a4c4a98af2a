// The special staffs' hot paths on a boss night of 300 enemies:
// - 40 element orbs flying and sweeping in one physics step (with their end-of-frame overlap checks):
//   under 0.3 ms. The orbs are launched from the player at enemies 200-450 px away and relaunched every
//   half second, so a run mixes wandering, locked and finishing orbs as a crystal and a staff keep firing.
// - two element crystals and two blood drains with their 10 beams, updated (orbit, waves, drain ticks,
//   beam lines) and drawn: under 0.1 ms a frame.
// - the cursed staff's skill placing its nine formations on random living enemies: under 0.3 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/effects/blood_drain_beam/blood_drain_beam.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/blood_drain_skill_effect.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/bloodthirsty_staff.hpp"
#include "src/scenes/tools/staff_scene/cursed_staff/cursed_staff.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_crystal.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_staff.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"

// Outside the anonymous namespace: a type there has a local type name, and every dynamic_cast that tests
// it would compare names by text, which is no cost of the game's own classes.
namespace staffs_bench {

// A full enemy (a range dummy's nodes) that takes damage without a reaction of its own: no number, no
// flash, no stagger — those are the enemy's cost, not the drain's.
class QuietDummy : public WeaponRangeDummy {
public:
    int64_t taken = 0;
    void take_damage(int64_t amount, bool) override { taken += amount; }
};

} // namespace staffs_bench

namespace {

using staffs_bench::QuietDummy;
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

    // The first `quiet` enemies take damage without a reaction of their own.
    explicit OrbNight(int quiet = 0) {
        PlayerElementOrb::set_feel_generator(&feel);
        world = tree.get_root()->make_child<Node2D>();
        player = world->make_child<PlayerBody>();
        player->add_to_group(GameGroups::PLAYER);
        for (int i = 0; i < 300; ++i) {
            Node2D* e = i < quiet ? static_cast<Node2D*>(world->make_child<QuietDummy>())
                                  : static_cast<Node2D*>(world->make_child<WeaponRangeDummy>());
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
    state.SetLabel("40 orbs among 300 enemies, one physics step; target < 0.3 ms");
}
BENCHMARK(BM_ElementOrbs_40_Step)->Unit(benchmark::kMicrosecond);

std::shared_ptr<ItemDataTool> staff_item(const char* scene, int64_t damage) {
    auto item = std::make_shared<ItemDataTool>();
    item->name = "bench";
    item->tool_scene_path = scene;
    item->base_damage = damage;
    item->attack_speed = 1.0;
    return item;
}

void BM_TwoCrystalsTwoDrainsTenBeams_Frame(benchmark::State& state) {
    Viewport::main().reset();
    // The drains' ten targets are quiet (see QuietDummy); the crystals aim at the nearest of all 300.
    OrbNight night(10);
    // A second owner for the second crystal, the two drainers beside the player.
    auto* other = night.world->make_child<PlayerBody>();
    other->set_position(Vector2(60.0f, -40.0f));
    Node2D* stage = night.tree.get_root()->make_child<Node2D>();
    std::vector<ElementCrystal*> crystals;
    for (PlayerBody* owner : {night.player, other}) {
        auto* c = stage->make_child<ElementCrystal>();
        c->begin(owner, staff_item(ElementStaff::SCENE_PATH, 20), 1.15);
        crystals.push_back(c);
    }
    std::vector<BloodDrainSkillEffect*> drains(2, nullptr);
    auto begin_drains = [&] {
        for (size_t d = 0; d < drains.size(); ++d) {
            if (drains[d] != nullptr && !drains[d]->is_done()) continue;
            if (drains[d] != nullptr) {
                drains[d]->get_parent()->remove_child(drains[d]);
                drains[d] = nullptr;
            }
            auto* drain = stage->make_child<BloodDrainSkillEffect>();
            std::vector<Node2D*> five(night.enemies.begin() + long(d * 5), night.enemies.begin() + long(d * 5 + 5));
            drain->begin(d == 0 ? night.player : static_cast<Node2D*>(other), five,
                         staff_item(BloodthirstyStaff::SCENE_PATH, 100), 0.6, 2.0, 0.3, 0.2);
            drains[d] = drain;
        }
    };
    begin_drains();
    // Every beam's process, gathered once (no lookups in the frame).
    std::vector<BloodDrainBeam*> beams;
    auto gather = [&] {
        beams.clear();
        for (BloodDrainSkillEffect* d : drains)
            for (Node* n : d->get_children())
                if (auto* b = dynamic_cast<BloodDrainBeam*>(n)) beams.push_back(b);
    };
    gather();
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(stage, list);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) {
            state.PauseTiming();
            // The crystals' orbs fly elsewhere (their own benchmark); the drains start again when done.
            for (Node* n : std::vector<Node*>(night.world->get_children()))
                if (dynamic_cast<PlayerElementOrb*>(n) != nullptr) night.world->remove_child(n);
            begin_drains();
            gather();
            state.ResumeTiming();
        }
        for (ElementCrystal* c : crystals) c->_process(STEP);
        for (BloodDrainSkillEffect* d : drains) d->_process(STEP);
        for (BloodDrainBeam* b : beams) b->_process(STEP);
        renderer.build(stage, list);
        benchmark::DoNotOptimize(list.canvases.data());
    }
    state.SetLabel("2 crystals, 2 drains, 10 beams updated and drawn among 300 enemies; target < 0.1 ms");
}
BENCHMARK(BM_TwoCrystalsTwoDrainsTenBeams_Frame)->Unit(benchmark::kMicrosecond);

void BM_CursedSkillPlacement_300Enemies(benchmark::State& state) {
    OrbNight night;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CursedStaff::SCENE_PATH);
    auto* staff = dynamic_cast<CursedStaff*>(made.get());
    night.player->add_child(std::move(made));
    staff->setup(night.player, staff_item(CursedStaff::SCENE_PATH, 100));
    night.tree.step(1);
    for (auto _ : state) {
        std::vector<CurseGroundHazard*> placed = staff->place_skill_formations(Vector2(40.0f, 0.0f));
        benchmark::DoNotOptimize(placed.data());
        state.PauseTiming();
        for (CurseGroundHazard* c : WeaponAffixEffects::live_player_curse_formations(&night.tree)) c->queue_free();
        night.tree.step(1);
        state.ResumeTiming();
    }
    state.SetLabel("nine formations on random living enemies among 300; target < 0.3 ms");
}
BENCHMARK(BM_CursedSkillPlacement_300Enemies)->Unit(benchmark::kMicrosecond);

} // namespace
