/*
 * Runs a fish-only container and reports changes in a placed barrel to InventoryContainerManager.
 * setup_new and setup_from_save store the id first, then obtain an inventory from the manager or
 * build one themselves, and hand it to set_inventory_data. That calls _bind, which listens to
 * inventory_updated, and each update travels through _on_inventory_updated to the manager under
 * the barrel's id. A barrel without an id opens and closes like any other but reports nothing.
 */
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(FishBarrel::SCENE_PATH, FishBarrel)

namespace {
// The lid clip holds one frame number and does not return to the former one by itself, so closing
// needs a clip of its own.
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

FishBarrel::FishBarrel() {
    set_name("FishBarrel");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _sprite->set_hframes(2);
    _sprite->set_offset({0.0f, -8.0f});
    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _anim->add_animation("closed", lid_clip(_sprite, 0));
    _anim->add_animation("open", lid_clip(_sprite, 1));
    auto* box = make_child<CollisionShape2D>();
    box->set_name("CollisionShape2D");
    box->set_position({0.0f, -3.0f});
    box->set_shape(std::make_shared<RectangleShape2D>(Vector2(12.0f, 6.0f)));
}

void FishBarrel::_ready() {
    // The lid keeps moving while the tree is paused.
    if (_anim != nullptr) _anim->set_process_mode(PROCESS_MODE_ALWAYS);
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(GameGroups::EXTERNAL_INVENTORY);
    add_to_group(GROUP);
    // Covers a barrel set up before it entered the tree. One set up afterwards finds this step
    // already past, which is why both setup methods join the group themselves when inside the
    // tree.
    if (!placed_id.empty()) add_to_group(GameGroups::PLACED_OBJECT);
    InteractDetectionZone::build(this, DETECTION_RADIUS);
    // Picks up an inventory that is present but not yet listened to; if set_inventory_data has
    // already bound it, the call returns at once.
    _bind();
}

bool FishBarrel::accepts(const ItemData* item) { return ItemDataFish::is_fish_item(item); }

std::string FishBarrel::get_storage_reject_message() const { return LocaleManager::tr(REJECT_MESSAGE); }

void FishBarrel::setup_new(const std::string& id, int64_t slot_count) {
    placed_id = id;
    if (is_inside_tree()) add_to_group(GameGroups::PLACED_OBJECT);
    std::shared_ptr<InventoryData> inventory;
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory = containers->create_placed_fish_barrel_new(id, slot_count);
    if (!inventory) {
        inventory = std::make_shared<InventoryData>();
        // At least one slot is made, so a slot_count of 0 or less still gives a usable inventory.
        inventory->resize_slot_count(std::max<int64_t>(1, slot_count));
    }
    // Comes after placed_id is stored, so the first update heard through the new binding already
    // has an id to report under.
    set_inventory_data(inventory);
}

void FishBarrel::setup_from_save(const std::string& id, const Json& entry) {
    placed_id = id;
    if (is_inside_tree()) add_to_group(GameGroups::PLACED_OBJECT);
    std::shared_ptr<InventoryData> inventory;
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory = containers->create_placed_fish_barrel_inventory(id, entry);
    if (!inventory) {
        // Without the container service (a test room) the record is read here the same way.
        const Json& saved = JsonUtil::get_array(entry, "slots");
        inventory = std::make_shared<InventoryData>();
        // A long record enlarges the barrel to fit and a short one is filled up to
        // DEFAULT_SLOT_COUNT. The inventory therefore has at least as many slots as the record,
        // which the indexed writes below rely on.
        inventory->resize_slot_count(std::max<int64_t>(DEFAULT_SLOT_COUNT, int64_t(saved.size())));
        // Entries keep their index, so each item returns to the slot it was saved in. The slots
        // are filled before the inventory is bound, so this loop sends no change reports.
        for (size_t i = 0; i < saved.size(); ++i)
            inventory->slot_datas[i] = ItemPersistence::deserialize_slot(saved[i]);
    }
    set_inventory_data(inventory);
}

void FishBarrel::interact() {
    // Without an inventory there is nothing to show, and the signal is not sent.
    if (!can_interact || !inventory_data) return;
    toggle_inventory.emit(this);
}

void FishBarrel::open_chest() {
    // A second call while open returns early, so the sound plays once per opening.
    if (is_open) return;
    is_open = true;
    if (_anim != nullptr && _anim->has_animation("open")) _anim->play("open");
    if (auto* audio = autoload<AudioManager>()) audio->play_fish_barrel_sfx(get_global_position());
}

void FishBarrel::close_chest() {
    if (!is_open) return;
    is_open = false;
    if (_anim != nullptr && _anim->has_animation("closed")) _anim->play("closed");
}

void FishBarrel::set_inventory_data(std::shared_ptr<InventoryData> inventory) {
    inventory_data = std::move(inventory);
    _bind();
}

void FishBarrel::_bind() {
    // Binding the same inventory twice keeps the existing connection. _hooked is a weak pointer:
    // it remembers which inventory is bound without keeping it alive, and an expired one locks to
    // null and counts as different.
    if (!inventory_data || _hooked.lock() == inventory_data) return;
    // The former connection goes first; otherwise changes to the previous inventory would still
    // trigger reports for this barrel.
    _hook.disconnect();
    _hooked = inventory_data;
    _hook = inventory_data->inventory_updated.connect([this](InventoryData*) { _on_inventory_updated(); }, this);
}

void FishBarrel::_on_inventory_updated() {
    // The id is the key under which the manager is told of the change, so a barrel that was not
    // placed stops here.
    if (placed_id.empty() || !inventory_data) return;
    if (auto* containers = autoload<InventoryContainerManager>())
        containers->notify_fish_barrel_changed(placed_id, inventory_data);
}
