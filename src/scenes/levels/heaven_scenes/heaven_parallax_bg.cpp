#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {
// Composites by template texture and grid, held only by the backgrounds that show them: two skies alive
// at once (a realm loading behind the one it replaces) share one, and the composite (some 20 MB of
// pixels) goes with the last background that shows it, so it is not kept while the player is in
// another mode. An entry counts only while both its template and its composite are alive: a template
// gone and its address reused by another texture never finds the old composite.
struct CompositeKey {
    const Texture2D* source;
    int gx, gy;
    bool operator<(const CompositeKey& o) const { return std::tie(source, gx, gy) < std::tie(o.source, o.gx, o.gy); }
};
struct Composite {
    std::weak_ptr<Texture2D> source, made;
};
std::map<CompositeKey, Composite>& composites() {
    static std::map<CompositeKey, Composite> cache;
    return cache;
}

// The composite alive for `tile`'s grid, or null.
Ref<Texture2D> find_composite(const Ref<Texture2D>& tile, int gx, int gy) {
    auto& cache = composites();
    if (auto it = cache.find(CompositeKey{tile.get(), gx, gy}); it != cache.end())
        if (Ref<Texture2D> made = it->second.made.lock(); made && it->second.source.lock() == tile) return made;
    return nullptr;
}

// The grid's pixels: `source` copied into every cell. Pure work on its arguments, so a worker may run it.
Image lay_out_grid(const Image& source, int gx, int gy, int tile_size) {
    Image composite(gx * tile_size, gy * tile_size);
    for (int y = 0; y < gy; ++y)
        for (int x = 0; x < gx; ++x)
            composite.blit_rect(source, Rect2i(0, 0, source.get_width(), source.get_height()),
                                Vector2i(x * tile_size, y * tile_size));
    return composite;
}

// The texture of laid-out `pixels`, kept for the other skies alive while it is.
Ref<Texture2D> keep_composite(const Ref<Texture2D>& tile, int gx, int gy, Image pixels) {
    auto& cache = composites();
    std::erase_if(cache, [](const auto& entry) { return entry.second.made.expired(); });
    // Moved into the texture: a copy would hold the pixels twice while the realm loads.
    Ref<Texture2D> made = std::make_shared<Texture2D>(std::move(pixels));
    cache[CompositeKey{tile.get(), gx, gy}] = {tile, made};
    return made;
}

int odd_in_range(int value) {
    value = std::clamp(value, 3, 31);
    return value % 2 == 0 ? value + 1 : value;
}
} // namespace

HeavenParallaxBg::HeavenParallaxBg() {
    set_name("HeavenParallaxBg");
    set_layer(-10);
    auto* layer = make_child<ParallaxLayer>();
    layer->set_name("SkyLayer");
    layer->set_motion_scale({0.2f, 0.2f});
    auto* tile = layer->make_child<Sprite2D>();
    tile->set_name("Sprite2D");
    tile->set_texture(TextureLoader::load(SKY_TILE, {TILE_SIZE, TILE_SIZE}));
}

void HeavenParallaxBg::_enter_tree() {
    ParallaxBackground::_enter_tree();
    if (_composed) return;
    _composed = true;
    const int gx = odd_in_range(grid_tiles_x), gy = odd_in_range(grid_tiles_y);
    // Behind a swap's black screen the grid is laid out on a worker, not in this frame.
    const bool off_the_frame = TextureLoader::is_background_enabled() && TextureLoader::is_background_held();
    for (int i = 0; i < get_child_count(); ++i) {
        auto* layer = dynamic_cast<ParallaxLayer*>(get_child(i));
        if (layer == nullptr) continue;
        auto* tmpl = layer->find_child_of_type<Sprite2D>(false);
        if (tmpl == nullptr || !tmpl->get_texture()) {
            push_warning("HeavenParallaxBg: the layer " + layer->get_name() + " has no textured sprite");
            continue;
        }
        tmpl->set_visible(false);
        const Ref<Texture2D>& tile = tmpl->get_texture();
        if (Ref<Texture2D> shared = find_composite(tile, gx, gy)) {
            _show(layer, shared);
            continue;
        }
        Image source = tile->get_image();
        if (source.get_width() <= 0 || source.get_height() <= 0) continue;
        if (!off_the_frame) {
            _show(layer, keep_composite(tile, gx, gy, lay_out_grid(source, gx, gy, TILE_SIZE)));
            continue;
        }
        Making making;
        making.layer = WeakRef<Node>(layer);
        making.tile = tile;
        making.gx = gx;
        making.gy = gy;
        making.pixels = std::async(std::launch::async, [source = std::move(source), gx, gy] {
            return lay_out_grid(source, gx, gy, TILE_SIZE);
        });
        _making.push_back(std::move(making));
    }
    set_process(!_making.empty());
}

void HeavenParallaxBg::_process(double) {
    // Its turn after the pictures the level loads: the frame that uploads the composite (some 20 MB) is
    // not also one that finishes a large picture of theirs.
    if (TextureLoader::background_count() > 0) return;
    _show_made(false);
}

void HeavenParallaxBg::finish_composing() { _show_made(true); }

void HeavenParallaxBg::_show_made(bool wait) {
    for (auto it = _making.begin(); it != _making.end();) {
        if (!wait && it->pixels.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        Image pixels = it->pixels.get();
        if (Node* layer = it->layer.get()) {
            // A sky of the same grid that finished first shares its composite.
            Ref<Texture2D> composite = find_composite(it->tile, it->gx, it->gy);
            _show(layer, composite ? composite : keep_composite(it->tile, it->gx, it->gy, std::move(pixels)));
        }
        it = _making.erase(it);
    }
    if (_making.empty()) set_process(false);
}

void HeavenParallaxBg::_show(Node* layer, const Ref<Texture2D>& composite) {
    auto* sprite = layer->make_child<Sprite2D>();
    sprite->set_name("BgComposite");
    sprite->set_texture(composite);
    sprite->set_centered(false);
    const Vector2 size = composite->get_size();
    sprite->set_position(Vector2(-size.x / 2.0f, -size.y / 2.0f));
}
