// The worn helmet and body armour scenes: one per metal of the forge's armour and one per boss set,
// each a `Helmet` or `Armor` over its skin sheet.
#include <memory>
#include <string>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/scenes/equip/armor.hpp"
#include "src/scenes/equip/helmet.hpp"

namespace {

constexpr int SKINS_PER_SHEET = 3;
// The armour sprite is drawn at worn size against its anchor's rest scale (0.5, 0.3).
const Vector2 ARMOR_SPRITE_SCALE(2.0f, 3.333f);

template <class Visual>
std::unique_ptr<Node> make_visual(const std::string& sheet, Vector2 sprite_scale) {
    auto visual = std::make_unique<Visual>();
    auto sprite = std::make_unique<Sprite2D>();
    sprite->set_name(WornEquipVisual::SPRITE_NAME);
    sprite->set_texture(TextureLoader::load(sheet));
    sprite->set_hframes(SKINS_PER_SHEET);
    sprite->set_scale(sprite_scale);
    visual->add_child(std::move(sprite));
    return visual;
}

const bool registered = [] {
    const char* looks[] = {"iron",         "silver",        "gold",           "minotaur",   "caster",
                           "stone_statue", "dark_warrior",  "crystal_knight", "bloodfiend", "corruption",
                           "element_mage", "cursed_spirit", "hell_cat"};
    for (const char* look : looks) {
        const std::string helmet = std::string("helmet_") + look;
        const std::string armor = std::string("armor_") + look;
        SceneRegistry::register_scene("res://scenes/equip/" + helmet, [helmet] {
            return make_visual<Helmet>("res://assets/Equip/helmet/" + helmet, Vector2(1, 1));
        });
        SceneRegistry::register_scene("res://scenes/equip/" + armor, [armor] {
            return make_visual<Armor>("res://assets/Equip/armor/" + armor, ARMOR_SPRITE_SCALE);
        });
    }
    return true;
}();

} // namespace
