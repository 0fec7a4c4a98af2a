#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"

#include <algorithm>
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

Ref<Texture2D> compose(const Ref<Texture2D>& tile, int gx, int gy, int tile_size) {
    auto& cache = composites();
    const CompositeKey key{tile.get(), gx, gy};
    if (auto it = cache.find(key); it != cache.end())
        if (Ref<Texture2D> made = it->second.made.lock(); made && it->second.source.lock() == tile) return made;
    std::erase_if(cache, [](const auto& entry) { return entry.second.made.expired(); });
    const Image source = tile->get_image();
    if (source.get_width() <= 0 || source.get_height() <= 0) return nullptr;
    Image composite(gx * tile_size, gy * tile_size);
    for (int y = 0; y < gy; ++y)
        for (int x = 0; x < gx; ++x)
            composite.blit_rect(source, Rect2i(0, 0, source.get_width(), source.get_height()),
                                Vector2i(x * tile_size, y * tile_size));
    // Moved into the texture: a copy would hold the pixels twice while the realm loads.
    Ref<Texture2D> made = std::make_shared<Texture2D>(std::move(composite));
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
