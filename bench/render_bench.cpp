// Renderer costs: building the draw list of a busy screen (must stay under 2 ms a frame in Release),
// and rasterising it offscreen.
#include <benchmark/benchmark.h>

#include "bench/bench_memory.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/font.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {

// A world label: text with an outline, as damage numbers and name tags draw it.
class TextItem : public Node2D {
public:
    explicit TextItem(std::string t) : _text(std::move(t)) {}
    // Draws at the node's own origin, so where a label lands comes from the position BusyScene
    // gives its node.
    void _draw() override {
        TextDrawOptions o;
        o.font_size = 10;
        o.outline_size = 1;
        draw_text({0, 0}, _text, o);
    }

private:
    std::string _text;
};

// A screen of overlapping sprites under one y-sorted node, with labels on a layer of their own.
// The tree owns the nodes; `sprites` holds plain pointers into it, valid while `tree` lives and no
// sprite is removed.
struct BusyScene {
    SceneTree tree;
    std::vector<Sprite2D*> sprites;
    BusyScene() {
        // The main viewport is reached through a static call rather than owned by the scene, so it
        // is reset before nodes are added and settings from an earlier benchmark do not carry
        // over.
        Viewport::main().reset();
        // The returned font is dropped: the call is there to have the default font fetched during
        // setup instead of inside a timed frame.
        Font::get_default();
        Image img(16, 16, Color(0.5f, 0.7f, 0.3f, 1));
        // One texture is shared by the 5,000 sprites, so the cost measured is that of many items,
        // not of many textures.
        auto tex = Texture2D::create_from_image(img);
        Node2D* world = tree.get_root()->make_child<Node2D>();
        world->set_y_sort_enabled(true);
        for (int i = 0; i < 5000; ++i) {
            // Named up front: finding a free name among thousands of unnamed siblings is slow.
            auto made = std::make_unique<Sprite2D>();
            made->set_name("Sprite" + std::to_string(i));
            // add_child takes over the unique_ptr and hands back a plain pointer; `made` is empty
            // from here on, so later calls must go through `s`.
            auto* s = world->add_child(std::move(made));
            s->set_texture(tex);
            // A grid of 100 columns and 50 rows, 5 px apart: sprite 250 is in column 50, row 2, at
            // (250, 10). The 16 px images overlap, and the 100 sprites of a row share one y, so
            // the sort meets many ties.
            s->set_position({float(i % 100) * 5.0f, float(i / 100) * 5.0f});
            // Sprites 0, 7, 14 and so on get a red factor above 1, so neighbours in the list
            // differ in colour.
            if (i % 7 == 0) s->set_modulate(Color(1.2f, 1, 1, 1));
            sprites.push_back(s);
        }
        auto* hud = tree.get_root()->make_child<CanvasLayer>();
        for (int i = 0; i < 500; ++i) {
            // Odd labels are Chinese and even ones Latin, so both kinds of glyph go through the
            // text path.
            auto made = std::make_unique<TextItem>(i % 2 ? "背包已满" : "Coins 1250");
            made->set_name("Label" + std::to_string(i));
            auto* t = hud->add_child(std::move(made));
            // 20 columns, 24 px by 10 px apart: label 41 is in column 1, row 2, at (24, 20).
            t->set_position({float(i % 20) * 24.0f, float(i / 20) * 10.0f});
        }
    }
};

void BM_BuildDrawList5000Sprites500Labels(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    BusyScene scene;
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(scene.tree.get_root(), list); // first build records every item once
    int frame = 0;
    // A couple of frames to settle the reused buffers, then count what a steady frame allocates.
    for (int i = 0; i < 2; ++i) renderer.build(scene.tree.get_root(), list);
    // Started after the three builds above, so that the recording of the items and the first
    // growth of the buffers stay out of the count.
    probe.start_loop();
    for (auto _ : state) {
        // Things move every frame (y-sort re-orders), nothing redraws.
        ++frame;
        // Moves 500 of the 5,000 sprites by 1 px, down on odd frames and up on even ones. A sprite
        // at y 10 goes to 11 and back to 10, so the scene does not drift however many iterations
        // run, yet its order within the row changes.
        for (size_t i = 0; i < scene.sprites.size(); i += 10)
            scene.sprites[i]->set_position(scene.sprites[i]->get_position() + Vector2(0, (frame % 2) ? 1.0f : -1.0f));
        renderer.build(scene.tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
    }
    probe.report(state);
    state.SetLabel("5,000 y-sorted sprites and 500 outlined labels; target < 0.45 ms, 0 allocations");
}
BENCHMARK(BM_BuildDrawList5000Sprites500Labels)->Unit(benchmark::kMicrosecond);

void BM_RasteriseOffscreen480x270(benchmark::State& state) {
    BusyScene scene;
    CanvasRenderer renderer;
    DrawList list;
    auto device = RenderDevice::create_offscreen({480, 270});
    // Built once, outside the loop: the timed part replays the same list, so it holds rasterising
    // without the cost of building.
    renderer.build(scene.tree.get_root(), list);
    for (auto _ : state) {
        renderer.render(list, *device, 0.0);
    }
    state.SetLabel("software rasteriser, view size");
}
BENCHMARK(BM_RasteriseOffscreen480x270)->Unit(benchmark::kMillisecond);

// A night level: a floor of 96 x 64 tiles, walls whose tiles occlude light, 1,000 y-sorted sprites, a
// night tint and 50 lights, 5 of them (the carried ones) with shadows, under a moving camera.
struct NightScene {
    SceneTree tree;
    Camera2D* camera = nullptr;
    std::vector<PointLight2D*> lights;
    NightScene() {
        Viewport::main().reset();
        // Two 16 px tiles side by side: the left one for the floor, and the right one, painted
        // darker, for the walls.
        Image atlas(32, 16, Color(0.5f, 0.45f, 0.4f, 1));
        atlas.fill_rect(Rect2i(16, 0, 16, 16), Color(0.2f, 0.2f, 0.25f, 1));
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(Texture2D::create_from_image(atlas));
        source->create_tile({0, 0});
        source->create_tile({1, 0});
        // The occluder is a square of 16 by 16 px around the origin, the full size of a tile, so
        // neighbouring wall tiles have touching edges.
        source->get_tile_data({1, 0})->set_occluder(0, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
        auto set = std::make_shared<TileSet>();
        set->add_occlusion_layer(1);
        int sid = set->add_source(source);
        Node* root = tree.get_root();
        // The floor has to stay the first child added to the root: BM_RasteriseTileFloor hides the
        // children after index 0 and counts on this one being left.
        auto* floor = root->make_child<TileMapLayer>();
        floor->set_tile_set(set);
        auto* walls = root->make_child<TileMapLayer>();
        walls->set_tile_set(set);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                floor->set_cell({x, y}, sid, {0, 0});
                // Walls go on their own layer above a complete floor. Every twelfth column has
                // runs of five tiles with gaps of three, and every tenth row runs of four with
                // gaps of five. Cell (12, 3) is a wall since 3 % 8 < 5; (12, 6) is not, as 6 % 8
                // is 6 and 6 is no multiple of 10.
                if ((x % 12 == 0 && y % 8 < 5) || (y % 10 == 0 && x % 9 < 4)) walls->set_cell({x, y}, sid, {1, 0});
            }
        Image img(16, 16, Color(0.5f, 0.7f, 0.3f, 1));
        auto tex = Texture2D::create_from_image(img);
        Node2D* world = root->make_child<Node2D>();
        world->set_y_sort_enabled(true);
        for (int i = 0; i < 1000; ++i) {
            auto made = std::make_unique<Sprite2D>();
            made->set_name("Sprite" + std::to_string(i));
            auto* s = world->add_child(std::move(made));
            s->set_texture(tex);
            // 40 columns and 25 rows: sprite 85 is in column 5, row 2, at (185, 82). Steps of 37
            // and 41 px are no multiples of 16, so sprites sit at varying offsets to the tiles.
            s->set_position({float(i % 40) * 37.0f, float(i / 40) * 41.0f});
        }
        root->make_child<CanvasModulate>()->set_color(Color(0.15f, 0.17f, 0.3f, 1));
        for (int i = 0; i < 50; ++i) {
            auto made = std::make_unique<PointLight2D>();
            made->set_name("Light" + std::to_string(i));
            auto* l = root->add_child(std::move(made));
            // Ten columns and five rows from (200, 120): light 23 is in column 3, row 2, at (380,
            // 220).
            l->set_position({200.0f + float(i % 10) * 60.0f, 120.0f + float(i / 10) * 50.0f});
            l->set_color(Color(1, 0.8f, 0.5f, 1));
            // The first five lights are both the larger ones and the ones with shadows; move()
            // relies on light 0 being among them.
            l->set_texture_scale(i < 5 ? 2.5f : 1.0f);
            l->set_shadow_enabled(i < 5);
            lights.push_back(l);
        }
        camera = root->make_child<Camera2D>();
        camera->set_position({480, 300});
        camera->force_update_scroll();
    }
    // Places things from the frame number alone, so equal frames give equal scenes. The camera
    // repeats after 40 frames and the light after 30: frame 45 puts them at x 485 and x 415.
    void move(int frame) {
        camera->set_position({480.0f + float(frame % 40), 300.0f});
        // The benchmarks in this file do not step the tree, so the scroll has to be brought up to
        // date by hand after the camera moves and before the next build.
        camera->force_update_scroll();
        // This light casts shadows, so moving it changes which wall edges its shadows need.
        lights[0]->set_position({400.0f + float(frame % 30), 250.0f});
    }
};

void BM_BuildDrawListNight50Lights(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    NightScene scene;
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(scene.tree.get_root(), list);
    int frame = 0;
    for (int i = 0; i < 2; ++i) renderer.build(scene.tree.get_root(), list);
    probe.start_loop();
    for (auto _ : state) {
        // Counts up before the move, so the first timed frame already differs from the position
        // the camera was built with.
        scene.move(++frame);
        renderer.build(scene.tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
    }
    probe.report(state);
    state.SetLabel(
        "96x64 tiles with wall occluders, 1,000 sprites, 50 lights (5 shadowed); target < 0.1 ms, 0 allocations");
}
BENCHMARK(BM_BuildDrawListNight50Lights)->Unit(benchmark::kMicrosecond);

// Rasterising the night scene in software at the view size (Arg 1) and at a 1500x900 window (Arg 3).
void BM_RasteriseNight50Lights(benchmark::State& state) {
    NightScene scene;
    CanvasRenderer renderer;
    DrawList list;
    const int scale = int(state.range(0));
    // An argument of 1 picks the view size; another value picks the large window.
    auto device = RenderDevice::create_offscreen(scale == 1 ? Vector2i(480, 270) : Vector2i(1500, 900));
    int frame = 0;
    // Building and rasterising are timed together here, unlike in BM_RasteriseOffscreen480x270,
    // and with no build beforehand the first iteration also records the items.
    for (auto _ : state) {
        scene.move(++frame);
        renderer.build(scene.tree.get_root(), list);
        renderer.render(list, *device, 0.0);
    }
    state.SetLabel(scale == 1 ? "software rasteriser, view size" : "software rasteriser, 1500x900");
}
BENCHMARK(BM_RasteriseNight50Lights)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Shadow edges the carried light gathers from the wall tiles in its reach, per frame.
void BM_CollectOccluderEdges(benchmark::State& state) {
    NightScene scene;
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(scene.tree.get_root(), list);
    std::vector<Vector2> edges;
    // Covers x 240 to 560 and y 100 to 420, a region that stays fixed because the scene is not
    // moved in this benchmark.
    const Rect2 reach({240, 100}, {320, 320});
    for (auto _ : state) {
        // clear() keeps the vector's capacity, so once it has grown the loop measures the
        // gathering of edges rather than reallocation.
        edges.clear();
        CanvasRenderer::collect_occluder_edges(list.canvases[0], 1, reach, edges);
        benchmark::DoNotOptimize(edges.data());
    }
    state.SetLabel("one light of 320 px across");
}
BENCHMARK(BM_CollectOccluderEdges)->Unit(benchmark::kMicrosecond);

// A floor of 96 x 64 tiles alone, rasterised at view size: what drawing the tile chunks in view costs.
void BM_RasteriseTileFloor(benchmark::State& state) {
    NightScene scene;
    // Hides the root's canvas items after the first, which leaves the floor; children that are no
    // CanvasItem are passed over. Nodes are hidden, not removed, so the camera and light pointers
    // that move() uses stay valid.
    for (int i = 0, n = scene.tree.get_root()->get_child_count(); i < n; ++i)
        if (auto* item = dynamic_cast<CanvasItem*>(scene.tree.get_root()->get_child(i)); item && i > 0) item->hide();
    // Switched off as well as hidden, so that no light work is mixed into the cost of the tiles.
    for (PointLight2D* l : scene.lights) l->set_enabled(false);
    CanvasRenderer renderer;
    DrawList list;
    auto device = RenderDevice::create_offscreen({480, 270});
    int frame = 0;
    for (auto _ : state) {
        // The camera still moves over a span of 39 px, more than two 16 px tiles, so the tiles in
        // view change between frames.
        scene.move(++frame);
        renderer.build(scene.tree.get_root(), list);
        renderer.render(list, *device, 0.0);
    }
    state.SetLabel("one tile layer filling the view");
}
BENCHMARK(BM_RasteriseTileFloor)->Unit(benchmark::kMicrosecond);

} // namespace
