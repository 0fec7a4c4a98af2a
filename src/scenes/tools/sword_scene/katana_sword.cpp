/*
 * Overrides the sword's timing for its third slash and hands the end of that slash to
 * ComboFinisher; other animations fall through to Sword. It also registers a second scene path
 * that builds the same class with another name and texture.
 */
#include "src/scenes/tools/sword_scene/katana_sword.hpp"

#include <algorithm>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/scenes/tools/sword_scene/combo_finisher.hpp"

QM_REGISTER_SCENE(KatanaSword::SCENE_PATH, KatanaSword)

namespace {

// The dark warrior's katana: the katana with the dark warrior's in-hand sheet.
const bool dark_katana_registered = [] {
    // The constant exists so that its initializer runs this registration at program start. The
    // factory makes a plain KatanaSword, so both scenes share every rule below.
    SceneRegistry::register_scene(KatanaSword::DARK_KATANA_SCENE_PATH, [] {
        auto tool = std::make_unique<KatanaSword>();
        tool->set_name("DarkKatana");
        if (Sprite2D* sprite = tool->get_sprite())
            sprite->set_texture(TextureLoader::load(KatanaSword::DARK_KATANA_TEXTURE));
        return std::unique_ptr<Node>(std::move(tool));
    });
    return true;
}();
} // namespace

KatanaSword::KatanaSword(const char* texture) : Sword(texture) { set_name("KatanaSword"); }

ToolScene::HitWindow KatanaSword::get_hit_window(const std::string& animation) const {
    if (animation == ANIM_SLASH3) return KATANA_SLASH3_WINDOW;
    return Sword::get_hit_window(animation);
}

// Stage 3 and above give 0.1 s by default, not yet divided by attack speed; the division happens
// in ComboFinisher::apply_cooldown.
double KatanaSword::get_attack_cooldown_sec(int for_combo_stage) const {
    return ComboFinisher::cooldown_for_stage(for_combo_stage, combo_finisher_cooldown, base_cooldown);
}

void KatanaSword::_apply_finisher_cooldown() { ComboFinisher::apply_cooldown(*this, combo_finisher_cooldown); }

void KatanaSword::on_animation_finished(const std::string& animation) {
    if (animation == ANIM_SLASH3) {
        ComboFinisher::finish(*this, combo_finisher_cooldown);
        // Returning here keeps Sword's own end-of-animation handling from running after the
        // finisher.
        return;
    }
    Sword::on_animation_finished(animation);
}
