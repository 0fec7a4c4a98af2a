#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {
// Composites by template texture and grid: the sky is composed once per run, not on every visit.
struct CompositeKey {
    const Texture2D* source;
    int gx, gy;
    bool operator<(const CompositeKey& o) const { return std::tie(source, gx, gy) < std::tie(o.source, o.gx, o.gy); }
};
std::map<CompositeKey, std::pair<Ref<Texture2D>, Ref<Texture2D>>>& composites() {
    static std::map<CompositeKey, std::pair<Ref<Texture2D>, Ref<Texture2D>>> cache;
    return cache;
}

Ref<Texture2D> compose(const Ref<Texture2D>& tile, int gx, int gy, int tile_size) {
    auto& cache = composites();
    const CompositeKey key{tile.get(), gx, gy};
    // The template is kept with its composite, so its address is never reused by another texture.
    if (auto it = cache.find(key); it != cache.end()) return it->second.second;
    const Image source = tile->get_image();
    if (source.get_width() <= 0 || source.get_height() <= 0) return nullptr;
    Image composite(gx * tile_size, gy * tile_size);
    for (int y = 0; y < gy; ++y)
        for (int x = 0; x < gx; ++x)
            composite.blit_rect(source, Rect2i(0, 0, source.get_width(), source.get_height()),
                                Vector2i(x * tile_size, y * tile_size));
    Ref<Texture2D> made = Texture2D::create_from_image(composite);
    cache[key] = {tile, made};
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
    for (int i = 0; i < get_child_count(); ++i) {
        auto* layer = dynamic_cast<ParallaxLayer*>(get_child(i));
        if (layer == nullptr) continue;
        auto* tmpl = layer->find_child_of_type<Sprite2D>(false);
        if (tmpl == nullptr || !tmpl->get_texture()) {
            push_warning("HeavenParallaxBg: the layer " + layer->get_name() + " has no textured sprite");
            continue;
        }
        tmpl->set_visible(false);
        Ref<Texture2D> composite = compose(tmpl->get_texture(), gx, gy, TILE_SIZE);
        if (!composite) continue;
        auto* sprite = layer->make_child<Sprite2D>();
        sprite->set_name("BgComposite");
        sprite->set_texture(composite);
        sprite->set_centered(false);
        const Vector2 size = composite->get_size();
        sprite->set_position(Vector2(-size.x / 2.0f, -size.y / 2.0f));
    }
}
