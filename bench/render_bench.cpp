// Renderer costs: building the draw list of a busy screen (must stay under 2 ms a frame in Release),
// and rasterising it offscreen.
#include <benchmark/benchmark.h>

#include "engine/render/canvas_renderer.hpp"
#include "engine/render/font.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {

// A world label: text with an outline, as damage numbers and name tags draw it.
class TextItem : public Node2D {
public:
    explicit TextItem(std::string t) : _text(std::move(t)) {}
    void _draw() override {
        TextDrawOptions o;
        o.font_size = 10;
        o.outline_size = 1;
        draw_text({0, 0}, _text, o);
    }

private:
    std::string _text;
};

struct BusyScene {
    SceneTree tree;
    std::vector<Sprite2D*> sprites;
    BusyScene() {
        Viewport::main().reset();
        Font::get_default();
        Image img(16, 16, Color(0.5f, 0.7f, 0.3f, 1));
        auto tex = Texture2D::create_from_image(img);
        Node2D* world = tree.get_root()->make_child<Node2D>();
        world->set_y_sort_enabled(true);
        for (int i = 0; i < 5000; ++i) {
            // Named up front: finding a free name among thousands of unnamed siblings is slow.
            auto made = std::make_unique<Sprite2D>();
            made->set_name("Sprite" + std::to_string(i));
            auto* s = world->add_child(std::move(made));
            s->set_texture(tex);
            s->set_position({float(i % 100) * 5.0f, float(i / 100) * 5.0f});
            if (i % 7 == 0) s->set_modulate(Color(1.2f, 1, 1, 1));
            sprites.push_back(s);
        }
        auto* hud = tree.get_root()->make_child<CanvasLayer>();
        for (int i = 0; i < 500; ++i) {
            auto made = std::make_unique<TextItem>(i % 2 ? "背包已满" : "Coins 1250");
            made->set_name("Label" + std::to_string(i));
            auto* t = hud->add_child(std::move(made));
            t->set_position({float(i % 20) * 24.0f, float(i / 20) * 10.0f});
        }
    }
};

void BM_BuildDrawList5000Sprites500Labels(benchmark::State& state) {
    BusyScene scene;
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(scene.tree.get_root(), list); // first build records every item once
    int frame = 0;
    for (auto _ : state) {
        // Things move every frame (y-sort re-orders), nothing redraws.
        ++frame;
        for (size_t i = 0; i < scene.sprites.size(); i += 10)
            scene.sprites[i]->set_position(scene.sprites[i]->get_position() + Vector2(0, (frame % 2) ? 1.0f : -1.0f));
        renderer.build(scene.tree.get_root(), list);
        benchmark::DoNotOptimize(list.canvases.data());
    }
    state.SetLabel("5,000 y-sorted sprites and 500 outlined labels; budget 2 ms");
}
BENCHMARK(BM_BuildDrawList5000Sprites500Labels)->Unit(benchmark::kMicrosecond);

void BM_RasteriseOffscreen480x270(benchmark::State& state) {
    BusyScene scene;
    CanvasRenderer renderer;
    DrawList list;
    auto device = RenderDevice::create_offscreen({480, 270});
    renderer.build(scene.tree.get_root(), list);
    for (auto _ : state) {
        renderer.render(list, *device, 0.0);
    }
    state.SetLabel("software rasteriser, view size");
}
BENCHMARK(BM_RasteriseOffscreen480x270)->Unit(benchmark::kMillisecond);

} // namespace
