#include "src/scenes/effects/thunder/thunder_effect.hpp"

#include "engine/scene/light_2d.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"

QM_REGISTER_SCENE(ThunderEffect::SCENE_PATH, ThunderEffect)

ThunderEffect::ThunderEffect() {
    set_name("Thunder");
    set_z_index(3);
    // One read of the sheet, shared by every strike.
    static Ref<SpriteFrames> kept; // kept once the sheet has loaded whole; read again until then
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    Ref<SpriteFrames> frames = kept ? kept : SpriteFrames::load_sheet(SHEET);
    if (!kept && frames && !frames->has_missing_texture()) kept = frames;
    if (frames) set_sprite_frames(frames);
    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_texture(PointLight2D::make_radial_texture(128));
    _light->set_color(Color(0.75f, 0.8f, 1.0f, 1.0f));
    _light->set_energy(0.8f);
    _light->set_texture_scale(0.35f);
    _light->set_position({0.0f, -10.0f});
}
