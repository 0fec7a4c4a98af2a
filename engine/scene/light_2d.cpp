#include "engine/scene/light_2d.hpp"

#include <cmath>
#include <vector>

Ref<Texture2D> PointLight2D::make_radial_texture(int size, float falloff) {
    size = Math::clamp(size, 2, 2048);
    if (falloff <= 0.0f) falloff = 1.0f;
    // One texture per size and falloff: lights are made by the hundred (every shot, every burning
    // monster) and all read the same gradient, which nobody changes after it is made.
    struct Made {
        int size;
        float falloff;
        Ref<Texture2D> texture;
    };
    static std::vector<Made> made;
    for (const Made& m : made)
        if (m.size == size && m.falloff == falloff) return m.texture;
    Image img(size, size);
    float r = float(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = d >= 1.0f ? 0.0f : std::pow(1.0f - d, falloff);
            // Smooth the centre a little so it does not peak to a point.
            a = a * a * (3.0f - 2.0f * a);
            img.set_pixel(x, y, Color(1, 1, 1, a));
        }
    }
    auto t = Texture2D::create_from_image(img);
    t->set_filter(TextureFilter::LINEAR);
    made.push_back({size, falloff, t});
    return t;
}

Ref<Texture2D> PointLight2D::get_default_texture() {
    static Ref<Texture2D> tex = make_radial_texture(128, 1.0f);
    return tex;
}
