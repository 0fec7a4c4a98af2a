#include "src/scenes/entities/pick_up_object/pickup_visuals.hpp"

#include <algorithm>
#include <string>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "src/scripts/gear_mark_copies.hpp"

namespace PickupVisuals {

Ref<Texture2D> shadow_texture() {
    // Kept as the loader keeps it (a new oversample asks the loader again), so a pickup builds no path.
    static Ref<Texture2D> shadow;
    static int shadow_oversample = 0;
    if (!shadow || shadow_oversample != TextureLoader::get_oversample()) {
        shadow_oversample = TextureLoader::get_oversample();
        shadow = TextureLoader::load("res://assets/Props/pickup_shadow");
    }
    return shadow;
}

Ref<Texture2D> icon_texture(const ItemData* item) {
    if (item == nullptr || item->texture.empty()) return nullptr;
    // Icons found once are kept by path and oversample, as the texture loader keeps their pictures: a
    // burst of drops (thirty coin piles in one frame) asks the disk nothing. A missing icon is asked for
    // again.
    struct Known {
        std::string path;
        int oversample;
        Ref<Texture2D> icon;
    };
    static constexpr size_t KEPT = 64;
    static std::vector<Known> known;
    static size_t next_slot = 0;
    const std::string& path = item->texture;
    const int oversample = TextureLoader::get_oversample();
    for (const Known& k : known)
        if (k.oversample == oversample && k.path == path) return k.icon;
    if (!TextureLoader::exists(path)) return nullptr;
    Ref<Texture2D> icon = TextureLoader::load(path);
    if (icon && icon->is_placeholder()) return icon; // not kept: the loader reads it again next time
    if (known.size() < KEPT) {
        known.push_back({path, oversample, icon});
    } else {
        known[next_slot] = {path, oversample, icon};
        next_slot = (next_slot + 1) % KEPT;
    }
    return icon;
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
            GearMarkCopies::follow_offset(*sprite); // the marks float with it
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
        EquipStarOutlineUtil::sync_canvas_item_outline(s, star, EquipStarOutlineUtil::OUTLINE_WIDTH_WORLD);
        EnhanceGlowUtil::apply_glow_to_canvas_item(s, enhance);
    };
    mark(&main);
    for (Sprite2D* s : pile) mark(s);
}

} // namespace PickupVisuals
