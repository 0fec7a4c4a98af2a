/*
 * Builds the stand's nodes, keeps its gear slots in step with a saved record and draws two of
 * them. Both setup calls fill equip_slots through a container handle. The put-in and take-out
 * methods leave the moving to PlacedGearSlots and act on its answer, where an empty string means
 * success. After a change the order is fixed: the slots first, then _persist, then
 * refresh_visuals. The drawn pieces only mirror the slots and are rebuilt whole, so they hold no
 * state worth saving.
 */
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/equip/worn_equip_visual.hpp"
#include "src/scenes/interactable/placed_gear_slots.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

QM_REGISTER_SCENE(PlacedArmorStand::SCENE_PATH, PlacedArmorStand)

PlacedArmorStand::PlacedArmorStand() {
    set_name("PlacedArmorStand");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load(TEXTURE));
    sprite->set_offset({0.0f, -15.0f});
    auto* box = make_child<CollisionShape2D>();
    box->set_shape(std::make_shared<RectangleShape2D>(Vector2(14, 5)));
    box->set_position({0.0f, -2.0f});
    _visuals = make_child<Node2D>();
    _visuals->set_name("Visuals");
    // The stand's head and shoulders: the worn art's origins are the head and torso centres.
    _helmet_anchor = _visuals->make_child<Node2D>();
    _helmet_anchor->set_name("HelmetAnchor");
    _helmet_anchor->set_position({0.0f, -24.0f});
    _armor_anchor = _visuals->make_child<Node2D>();
    _armor_anchor->set_name("ArmorAnchor");
    _armor_anchor->set_position({0.0f, -16.0f});
    // The entries exist from construction on, so code that reads the slots before a setup call
    // finds empty ones and not a short list.
    PlacedGearSlots::pad_to_six(equip_slots);
}

void PlacedArmorStand::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(GameGroups::PLACED_OBJECT);
    // The scale sits on the anchor and not on the piece, so armour drawn under it later is
    // squashed alike: art 20 wide and 20 high shows as 10 by 6.
    if (_armor_anchor != nullptr) _armor_anchor->set_scale(BODY_ARMOR_ANCHOR_SCALE);
    InteractDetectionZone::build(this, DETECTION_RADIUS);
    refresh_visuals();
}

void PlacedArmorStand::setup_new(const std::string& id, int64_t /*slot_count*/) {
    placed_id = id;
    std::shared_ptr<ArmorStandContainerHandle> handle;
    if (auto* containers = autoload<InventoryContainerManager>()) handle = containers->create_armor_stand_handle(id);
    // With no container service a handle made here supplies the slots. The stand can then still be
    // filled and emptied, but _persist writes nothing.
    if (!handle) {
        handle = std::make_shared<ArmorStandContainerHandle>();
        handle->setup_new(id);
    }
    // The stand keeps its own list, which outlives the handle. Replacing an entry in it does not
    // touch the handle's list, which is why each change is passed on by _persist.
    equip_slots = handle->equip_slots;
    PlacedGearSlots::pad_to_six(equip_slots);
    refresh_visuals();
}

void PlacedArmorStand::setup_from_save(const std::string& id, const Json& record) {
    placed_id = id;
    std::shared_ptr<ArmorStandContainerHandle> handle;
    if (auto* containers = autoload<InventoryContainerManager>())
        handle = containers->create_armor_stand_handle(id, record);
    // The same fallback as for a new stand, but fed with the record, so saved gear still appears
    // without the service.
    if (!handle) {
        handle = std::make_shared<ArmorStandContainerHandle>();
        handle->setup_from_save(id, record);
    }
    equip_slots = handle->equip_slots;
    PlacedGearSlots::pad_to_six(equip_slots);
    refresh_visuals();
}

// Looks at every slot, so a stored piece that is not drawn also makes the answer false.
bool PlacedArmorStand::can_pickup_placed_object() const { return PlacedGearSlots::all_empty(equip_slots); }

std::shared_ptr<ItemData> PlacedArmorStand::get_slot_item_at(int64_t kind) const {
    return PlacedGearSlots::item_at(equip_slots, kind);
}

std::shared_ptr<ItemDataEquip> PlacedArmorStand::get_equip_at(int64_t kind) const {
    // An empty slot or an index out of range hands resolve_equip a null item.
    return ItemDisplay::resolve_equip(get_slot_item_at(kind));
}

std::string PlacedArmorStand::set_equip_from_player_slot(int64_t kind, InventoryData* player_inventory,
                                                         int64_t slot_idx) {
    PlacedGearSlots::PutInRules rules;
    // The slot kind that belongs to the item must equal the slot asked for: a helmet offered for
    // ARMOR is refused with the wrong-slot message before anything leaves the backpack.
    rules.fits = [kind](const ItemData* item) { return InventoryDataEquip::slot_index_for_item(item) == kind; };
    rules.misfit_message = MSG_WRONG_SLOT;
    rules.grab_failed_message = MSG_GRAB_FAILED;
    // The third argument tells whether the stand has a record id; without one the piece is
    // refused, as its change could not be saved.
    std::string refused =
        PlacedGearSlots::put_in(equip_slots, kind, !placed_id.empty(), player_inventory, slot_idx, rules);
    if (!refused.empty()) return refused;
    _persist();
    refresh_visuals();
    return "";
}

std::string PlacedArmorStand::clear_equip_to_inventory(int64_t kind, InventoryData* player_inventory) {
    // take_out answers "" both for a piece taken and for a slot that was empty already, so the
    // state is read beforehand. Without it, clearing an empty slot would save and redraw for
    // nothing.
    const bool was_empty = PlacedGearSlots::item_at(equip_slots, kind) == nullptr;
    std::string refused = PlacedGearSlots::take_out(equip_slots, kind, player_inventory);
    if (!refused.empty() || was_empty) return refused;
    _persist();
    refresh_visuals();
    return "";
}

void PlacedArmorStand::interact() {
    if (!can_interact) return;
    if (auto* events = autoload<GameEvents>()) events->emit_armor_stand_open_requested(this);
}

void PlacedArmorStand::_persist() {
    // Without an id there is no record to write to.
    if (placed_id.empty()) return;
    if (auto* containers = autoload<InventoryContainerManager>())
        containers->notify_armor_stand_changed(placed_id, equip_slots);
}

void PlacedArmorStand::refresh_visuals() {
    _show(_helmet_anchor, _helmet_visual, InventoryDataEquip::HELMET);
    _show(_armor_anchor, _armor_visual, InventoryDataEquip::ARMOR);
}

void PlacedArmorStand::_show(Node2D* anchor, WeakRef<Node>& shown, int64_t kind) {
    if (Node* old = shown.get()) old->queue_free();
    // The old piece is only queued for freeing, so the reference is dropped at once. Otherwise an
    // early return below could leave the getters with a piece that is on its way out.
    shown.reset();
    if (anchor == nullptr) return;
    std::shared_ptr<ItemDataEquip> equip = get_equip_at(kind);
    if (!equip || equip->equip_scene.empty()) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(equip->equip_scene);
    if (!made) return;
    Node* visual = anchor->add_child(std::move(made));
    // A scene of another type is still shown; it just gets no setup call.
    if (auto* worn = dynamic_cast<WornEquipVisual*>(visual)) worn->setup(nullptr, equip);
    // Star and enhance levels are read from the item in the slot, not from the equip resolved from
    // it.
    const ItemData* stored = get_slot_item_at(kind).get();
    EquipStarOutlineUtil::schedule_node_outline_sync(visual, EquipStarOutlineUtil::get_star_level(stored));
    EnhanceGlowUtil::apply_glow(visual, EnhanceGlowUtil::get_enhance_level(stored));
    shown = WeakRef<Node>(visual);
}
