#include "src/scenes/entities/pick_up_object/pickup_visuals.hpp"

#include <algorithm>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

namespace PickupVisuals {

Ref<Texture2D> shadow_texture() { return TextureLoader::load("res://assets/Props/pickup_shadow"); }

Ref<Texture2D> icon_texture(const ItemData* item) {
    if (item == nullptr || item->texture.empty() || !TextureLoader::exists(item->texture)) return nullptr;
    return TextureLoader::load(item->texture);
}

float world_scale(const Ref<Texture2D>& icon, float world_size) {
    if (!icon) return 1.0f;
    const float larger = float(std::max(icon->get_width(), icon->get_height()));
    return larger > 0.0f ? world_size / larger : 1.0f;
}

std::shared_ptr<Animation> make_drop_animation(Sprite2D* sprite, double length) {
    auto anim = std::make_shared<Animation>();
    anim->set_length(length);
    // It fades in as it leaves its source.
    const int track = anim->add_value_track(
        "Sprite", "modulate:a",
        [sprite](const Variant& v) {
            Color c = sprite->get_modulate();
            c.a = float(v.as_float());
            sprite->set_modulate(c);
        },
        Animation::INTERPOLATION_LINEAR);
    anim->insert_value_key(track, 0.0, Variant(0.35));
    anim->insert_value_key(track, length, Variant(1.0));
    return anim;
}

std::shared_ptr<Animation> make_idle_animation(Sprite2D* sprite, std::function<void()> on_frame) {
    auto anim = std::make_shared<Animation>();
    anim->set_length(1.6);
    anim->set_loop_mode(Animation::LOOP_LINEAR);
    // Offsets, so the hop's sprite position and the float add up.
    const int track = anim->add_value_track(
        "Sprite", "offset:y",
        [sprite, on_frame](const Variant& v) {
            sprite->set_offset({sprite->get_offset().x, float(v.as_float())});
            if (on_frame) on_frame();
        },
        Animation::INTERPOLATION_LINEAR);
    anim->insert_value_key(track, 0.0, Variant(0.0));
    anim->insert_value_key(track, 0.8, Variant(-1.5));
    anim->insert_value_key(track, 1.6, Variant(0.0));
    return anim;
}

void apply_gear_marks(const ItemData* item, Sprite2D& main, const std::vector<Sprite2D*>& pile) {
    if (!EquipStarOutlineUtil::is_equip_or_tool_item(item)) return;
    const int64_t star = EquipStarOutlineUtil::get_star_level(item);
    const int64_t enhance = EnhanceGlowUtil::get_enhance_level(item);
    auto mark = [&](Sprite2D* s) {
        EquipStarOutlineUtil::sync_canvas_item_outline(s, star, EquipStarOutlineUtil::WORLD_OUTLINE_WIDTH);
        EnhanceGlowUtil::apply_glow_to_canvas_item(s, enhance);
    };
    mark(&main);
    for (Sprite2D* s : pile) mark(s);
}

} // namespace PickupVisuals
