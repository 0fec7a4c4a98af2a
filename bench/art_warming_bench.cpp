#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"

namespace {

constexpr const char* CROWD_KIND = "res://scenes/entities/enemies/enemy_normal/enemy_normal";
constexpr const char* NEW_KIND = "res://scenes/entities/enemies/enemy_charger/enemy_charger";

class NightLevel : public Level {
public:
    NightLevel() {
        make_child<Node2D>()->set_name("CorpseLayer");
        make_child<Node2D>()->set_name("Enemies");
    }
};

class Target : public Node2D {
public:
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A night on a 1500 x 900 window: grass tufts and rocks round the player, 40 monsters of one kind
// closing in, the whole frame (process and physics, draw list, software rasterising at window size)
// drawn offscreen with the oversampling a window of that size uses.
struct WindowNight {
    SceneTree tree;
    NightLevel* level = nullptr;
    std::unique_ptr<RenderDevice> device;
    CanvasRenderer renderer;
    DrawList list;
    WindowNight() {
        Time::use_virtual_clock(true);
        RandomNumberGenerator::global().set_seed(5);
        Viewport::main().reset();
        Viewport::main().set_window_size({1500, 900});
        TextureLoader::set_oversample(int(std::ceil(Viewport::main().get_stretch_scale() - 0.01f)));
        device = RenderDevice::create_offscreen({1500, 900});
        tree.get_root()->add_child(std::make_unique<GameEvents>());
        tree.get_root()->add_child(std::make_unique<CorpseManager>());
        level = tree.get_root()->add_child(std::make_unique<NightLevel>());
        RandomNumberGenerator rng(11);
        const char* props[] = {"res://assets/Props/decorations/grass_tuft", "res://assets/Props/decorations/bush",
                               "res://assets/Props/tree/tree"};
        for (int i = 0; i < 120; ++i) {
            auto* s = level->make_child<Sprite2D>();
            s->set_texture(TextureLoader::load(props[i % 3]));
            s->set_position({float(rng.randf_range(-260.0, 260.0)), float(rng.randf_range(-150.0, 150.0))});
        }
        auto* target = level->add_child(std::make_unique<Target>());
        target->make_child<Camera2D>();
        for (int i = 0; i < 40; ++i) {
            std::unique_ptr<Node> made = SceneRegistry::instantiate(CROWD_KIND);
            auto* monster = dynamic_cast<Node2D*>(made.get());
            if (!monster) break;
            const float a = float(i) * 0.157f, r = 120.0f + float(i % 5) * 20.0f;
            monster->set_position({std::cos(a) * r, std::sin(a) * r * 0.6f});
            level->add_child(std::move(made));
        }
        tree.advance(0.5);
    }
    ~WindowNight() {
        Time::use_virtual_clock(false);
        TextureLoader::set_oversample(1);
        Viewport::main().reset();
    }
    void frame() {
        tree.step(1);
        renderer.build(tree.get_root(), list);
        renderer.render(list, *device, 0.0);
    }
};

// The frame in which a monster of a kind not yet on screen first appears (made, added and drawn in
// that frame) against the frame before it. Warmed: the level warmed the kinds its spawn tables name
// when it loaded, as the island's night spawner does. Not warmed (for comparison): the kind's art is
// rasterised inside the frame, as it was before warming.
void BM_MonsterFirstAppearance(benchmark::State& state) {
    const bool warmed = state.range(0) == 1;
    if (!SceneRegistry::has(CROWD_KIND) || !SceneRegistry::has(NEW_KIND)) {
        state.SkipWithError("the monster scenes are not registered");
        return;
    }
    WindowNight night;
    if (!night.device) {
        state.SkipWithError("no offscreen device");
        return;
    }
    // Not warmed, the art is rasterised in the frame, not read back from what an earlier run kept.
    ArtDiskCache::set_enabled(warmed);
    std::vector<double> plain, appearing;
    uint64_t rasterised_in_frames = 0;
    for (auto _ : state) {
        if (!warmed) TextureLoader::clear_cache();
        if (warmed) SceneRegistry::warm(NEW_KIND);
        auto start = std::chrono::steady_clock::now();
        night.frame();
        plain.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

        const uint64_t before = TextureLoader::rasterised_count();
        start = std::chrono::steady_clock::now();
        std::unique_ptr<Node> made = SceneRegistry::instantiate(NEW_KIND);
        auto* monster = dynamic_cast<Node2D*>(made.get());
        if (monster) monster->set_position({60.0f, -30.0f});
        Node* added = night.level->add_child(std::move(made));
        night.frame();
        appearing.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        rasterised_in_frames += TextureLoader::rasterised_count() - before;

        state.PauseTiming();
        if (added) night.level->remove_child(added);
        state.ResumeTiming();
    }
    ArtDiskCache::set_enabled(true);
    const double p = median(plain), a = median(appearing);
    state.counters["frame_ms"] = p;
    state.counters["appearing_ms"] = a;
    state.counters["extra_ms"] = a - p;
    state.counters["rasterised_per_appearance"] =
        state.iterations() > 0 ? double(rasterised_in_frames) / double(state.iterations()) : 0.0;
    state.SetLabel(warmed ? "warmed at load; target: extra_ms < 0.5 (medians), 0 rasterised in the frame"
                          : "not warmed, for comparison: the kind's art rasterised inside the frame");
}
BENCHMARK(BM_MonsterFirstAppearance)->Arg(1)->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond);

// Every monster a camp of the world can bring (its roster's bands and bosses; the other world's camps
// also send their skulls), each scene once, as the roster names them.
std::vector<std::string> camp_kinds(const char* world) {
    const EnemyRosterTable::World& roster = EnemyRosterTable::world(world);
    std::vector<std::string> ids = roster.bosses;
    for (const EnemyRosterTable::Band& band : roster.bands) ids.insert(ids.end(), band.ids.begin(), band.ids.end());
    if (std::string(world) == "other_world") ids.push_back("skull");
    std::vector<std::string> scenes;
    for (const std::string& id : ids) {
        std::string scene = EnemyRosterTable::scene_for(world, id);
        if (!scene.empty() && std::find(scenes.begin(), scenes.end(), scene) == scenes.end())
            scenes.push_back(std::move(scene));
    }
    return scenes;
}

// The frame in which each kind a camp can bring first appears (made, added and drawn in that frame)
// against the frame before it, after the world's camp spawner was set up as its level sets it up on
// load: 0 the deep jungle, 1 the other world. Each kind appears once, on a cold texture cache and with
// no art kept on disk, so only what the level warmed is ready.
void BM_CampKindFirstAppearance(benchmark::State& state) {
    const bool jungle = state.range(0) == 0;
    const char* world = jungle ? "jungle_deep" : "other_world";
    state.SetLabel(std::string(world) + "; target: extra_ms < 0.5 (median of the kinds), 0 rasterised in a frame");
    ArtDiskCache::set_enabled(false);
    TextureLoader::clear_cache();
    WindowNight night;
    if (!night.device) {
        ArtDiskCache::set_enabled(true);
        state.SkipWithError("no offscreen device");
        return;
    }
    auto* camps_root = night.level->make_child<Node2D>();
    if (jungle) {
        auto* spawner = night.level->make_child<JungleCampSpawner>();
        spawner->setup(nullptr, camps_root, night.level, nullptr, nullptr, 1, 0);
    } else {
        auto* spawner = night.level->make_child<OtherWorldCampSpawner>();
        spawner->setup(nullptr, camps_root, night.level, nullptr, 0);
    }
    night.frame();
    const std::vector<std::string> kinds = camp_kinds(world);
    std::vector<double> extra;
    double worst = 0.0;
    uint64_t rasterised_in_frames = 0;
    for (auto _ : state) {
        for (const std::string& kind : kinds) {
            auto start = std::chrono::steady_clock::now();
            night.frame();
            const double plain =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const uint64_t before = TextureLoader::rasterised_count();
            start = std::chrono::steady_clock::now();
            std::unique_ptr<Node> made = SceneRegistry::instantiate(kind);
            if (auto* monster = dynamic_cast<Node2D*>(made.get())) monster->set_position({60.0f, -30.0f});
            Node* added = made ? night.level->add_child(std::move(made)) : nullptr;
            night.frame();
            const double appearing =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            rasterised_in_frames += TextureLoader::rasterised_count() - before;
            extra.push_back(appearing - plain);
            worst = std::max(worst, appearing - plain);
            if (added) night.level->remove_child(added);
        }
    }
    ArtDiskCache::set_enabled(true);
    TextureLoader::clear_cache();
    state.counters["kinds"] = double(kinds.size());
    state.counters["extra_ms"] = median(extra);
    state.counters["worst_extra_ms"] = worst;
    state.counters["rasterised_in_frames"] = double(rasterised_in_frames);
}
BENCHMARK(BM_CampKindFirstAppearance)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
