#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {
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
        const Image source = tmpl->get_texture()->get_image();
        if (source.get_width() <= 0 || source.get_height() <= 0) continue;
        Image composite(gx * TILE_SIZE, gy * TILE_SIZE);
        for (int y = 0; y < gy; ++y)
            for (int x = 0; x < gx; ++x)
                composite.blit_rect(source, Rect2i(0, 0, source.get_width(), source.get_height()),
                                    Vector2i(x * TILE_SIZE, y * TILE_SIZE));
        auto* sprite = layer->make_child<Sprite2D>();
        sprite->set_name("BgComposite");
        sprite->set_texture(Texture2D::create_from_image(composite));
        sprite->set_centered(false);
        sprite->set_position(Vector2(-float(composite.get_width()) / 2.0f, -float(composite.get_height()) / 2.0f));
    }
}
