/*
 * Provides a chest body with a two-frame lid and contents that come from an owner or from a
 * template. Both sources pass through set_inventory_data, so the _on_inventory_assigned hook of a
 * derived class runs for either. interact leaves the lid alone and just emits toggle_inventory;
 * open_chest and close_chest move it and keep is_open, which makes repeated calls harmless to
 * sound and animation.
 */
#include "src/scenes/interactable/chest/chest.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(Chest::SCENE_PATH, Chest)

namespace {
// A clip with a single key: it sets the frame at time zero and nothing in it changes the frame
// again, so the lid stays put once the 0.12 s are over.
std::shared_ptr<Animation> lid_clip(Sprite2D* sprite, int frame) {
    auto clip = std::make_shared<Animation>();
    clip->set_length(0.12);
    const int track = clip->add_value_track(
        "Sprite", "frame", [sprite](const Variant& v) { sprite->set_frame(int(v.as_int())); },
        Animation::INTERPOLATION_NEAREST);
    clip->insert_value_key(track, 0.0, Variant(int64_t(frame)));
    return clip;
}
} // namespace

Chest::Chest() {
    set_name("Chest");
    _build_body(TEXTURE, {14.0f, 6.0f});
}

// Can be called again, for example by a derived constructor after Chest() has already built the
// plain body. The child nodes are made the first time and kept; texture, box size and lid clips
// are set on each call.
void Chest::_build_body(const char* texture, Vector2 box_size) {
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    if (_sprite == nullptr) {
        _sprite = make_child<Sprite2D>();
        _sprite->set_name("Sprite");
    }
    _sprite->set_texture(TextureLoader::load(texture));
    _sprite->set_hframes(2);
    _sprite->set_frame(0);
    _sprite->set_offset({0.0f, -8.0f});
    // One check on _anim guards both the player and the box, since they are created together.
    if (_anim == nullptr) {
        _anim = make_child<AnimationPlayer>();
        _anim->set_name("AnimationPlayer");
        _box = make_child<CollisionShape2D>();
        _box->set_name("CollisionShape2D");
        _box->set_position({0.0f, -3.0f});
    }
    _box->set_shape(std::make_shared<RectangleShape2D>(box_size));
    _anim->add_animation("closed", lid_clip(_sprite, 0));
    _anim->add_animation("open", lid_clip(_sprite, 1));
}

void Chest::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(GameGroups::GRAPPLE_BOX);
    // The screen pauses the game as it opens a chest; the lid moves all the same.
    if (_anim != nullptr) _anim->set_process_mode(PROCESS_MODE_ALWAYS);
    InteractDetectionZone::build(this, interact_detection_radius);
    // An inventory handed over before _ready wins over the template.
    if (!inventory_data && !default_inventory_path.empty()) {
        // Only packaged inventory templates of the scenes' folder, read as an inventory.
        if (ItemTemplates::is_res_path_under(default_inventory_path, "res://scenes/")) {
            // Loading uncached gives this chest an inventory of its own; a cached one would be
            // shared, and taking an item from one chest would empty the slot in another. A
            // resource of another type casts to null and the chest stays without contents.
            auto loaded =
                std::dynamic_pointer_cast<InventoryData>(ResourceLoader::load_uncached(default_inventory_path));
            if (loaded) set_inventory_data(loaded);
        }
    }
}

void Chest::interact() {
    if (!can_interact) return;
    toggle_inventory.emit(this);
}

void Chest::open_chest() {
    if (is_open) return;
    is_open = true;
    if (_anim != nullptr) _anim->play("open");
    if (auto* audio = autoload<AudioManager>()) audio->play_open_chest_sfx(get_global_position());
}

void Chest::close_chest() {
    if (!is_open) return;
    is_open = false;
    if (_anim != nullptr) _anim->play("closed");
}

void Chest::set_inventory_data(std::shared_ptr<InventoryData> inventory) {
    inventory_data = std::move(inventory);
    // Runs on each assignment, also for a null inventory, so an override has to cope with one.
    _on_inventory_assigned();
}
