/*
 * Keeps the rack's weapon slots, passes their changes to the container service and draws the
 * weapons from them. Both setups take the slots from a container handle, pad them to six and
 * redraw. Putting in and taking out leave the checks and the move to PlacedGearSlots, and only a
 * change that went through is persisted and drawn. The drawn nodes are rebuilt from weapon_slots
 * each time, so code that changes the slots directly must call refresh_visuals() itself.
 */
#include "src/scenes/interactable/placed_weapon_rack/placed_weapon_rack.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/container_handles.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/interactable/placed_gear_slots.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

QM_REGISTER_SCENE(PlacedWeaponRack::SCENE_PATH, PlacedWeaponRack)

namespace {
// The tool a slot is drawn with: the tool itself; for an affixed tool its base tool, or its resolved
// tool when it has no base.
std::shared_ptr<ItemDataTool> rack_tool(const std::shared_ptr<ItemData>& item) {
    if (auto tool = std::dynamic_pointer_cast<ItemDataTool>(item)) return tool;
    if (auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedTool>(item))
        return wrapper->base_tool ? wrapper->base_tool : wrapper->resolve_tool();
    // Neither kind of tool: refresh_visuals() leaves such an item undrawn.
    return nullptr;
}
} // namespace

PlacedWeaponRack::PlacedWeaponRack() {
    set_name("PlacedWeaponRack");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load(TEXTURE));
    sprite->set_offset({0.0f, -11.0f});
    auto* box = make_child<CollisionShape2D>();
    box->set_shape(std::make_shared<RectangleShape2D>(Vector2(40, 5)));
    box->set_position({0.0f, -2.0f});
    _visuals = make_child<Node2D>();
    _visuals->set_name("Visuals");
    // The weapons hang on the upper bar.
    _visuals->set_position({0.0f, -6.0f});
    // Gives the rack its six entries before any setup has run, so indices 0 to 5 exist from the
    // start.
    PlacedGearSlots::pad_to_six(weapon_slots);
}

void PlacedWeaponRack::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(GameGroups::PLACED_OBJECT);
    InteractDetectionZone::build(this, DETECTION_RADIUS);
    // Draws whatever the slots hold by now. Repeating this after a setup does no harm, because
    // refresh_visuals() drops the old anchors first.
    refresh_visuals();
}

void PlacedWeaponRack::setup_new(const std::string& id, int64_t /*slot_count*/) {
    placed_id = id;
    std::shared_ptr<WeaponRackContainerHandle> handle;
    if (auto* containers = autoload<InventoryContainerManager>()) handle = containers->create_weapon_rack_handle(id);
    // Without the service, or when it returns no handle, a handle made here supplies the slots, so
    // the rack still works.
    if (!handle) {
        handle = std::make_shared<WeaponRackContainerHandle>();
        handle->setup_new(id);
    }
    // The handle is local; the rack keeps only its slot vector.
    weapon_slots = handle->weapon_slots;
    PlacedGearSlots::pad_to_six(weapon_slots);
    refresh_visuals();
}

// Takes the same path as setup_new(), but the slots come from the record, read by the service or
// by a handle made here. Padding matters more here, since a record may hold fewer or more than six
// slots.
void PlacedWeaponRack::setup_from_save(const std::string& id, const Json& record) {
    placed_id = id;
    std::shared_ptr<WeaponRackContainerHandle> handle;
    if (auto* containers = autoload<InventoryContainerManager>())
        handle = containers->create_weapon_rack_handle(id, record);
    if (!handle) {
        handle = std::make_shared<WeaponRackContainerHandle>();
        handle->setup_from_save(id, record);
    }
    weapon_slots = handle->weapon_slots;
    PlacedGearSlots::pad_to_six(weapon_slots);
    refresh_visuals();
}

bool PlacedWeaponRack::can_pickup_placed_object() const { return PlacedGearSlots::all_empty(weapon_slots); }

std::shared_ptr<ItemData> PlacedWeaponRack::get_slot_item_at(int64_t index) const {
    return PlacedGearSlots::item_at(weapon_slots, index);
}

// Resolves through ItemDisplay and not through rack_tool(), so for an affixed weapon the result
// need not be the base tool that the rack draws.
std::shared_ptr<ItemDataTool> PlacedWeaponRack::get_weapon_at(int64_t index) const {
    return ItemDisplay::resolve_tool_for_equip(get_slot_item_at(index));
}

std::string PlacedWeaponRack::set_weapon_from_player_slot(int64_t index, InventoryData* player_inventory,
                                                          int64_t slot_idx) {
    PlacedGearSlots::PutInRules rules;
    rules.fits = [](const ItemData* item) { return WeaponRackContainerHandle::is_rack_item(item); };
    rules.misfit_message = MSG_NOT_A_WEAPON;
    rules.grab_failed_message = MSG_GRAB_FAILED;
    std::string refused =
        PlacedGearSlots::put_in(weapon_slots, index, !placed_id.empty(), player_inventory, slot_idx, rules);
    // A refusal has changed nothing, so there is nothing to persist or redraw.
    if (!refused.empty()) return refused;
    _persist();
    refresh_visuals();
    return "";
}

std::string PlacedWeaponRack::clear_weapon_to_inventory(int64_t index, InventoryData* player_inventory) {
    // Has to be read before take_out(), which returns "" both for a success and for an empty slot.
    // If slot 3 was empty, the result is "" and was_empty ends the method without a write; if it
    // held a sword, the result is also "" but the change is persisted and drawn.
    const bool was_empty = PlacedGearSlots::item_at(weapon_slots, index) == nullptr;
    std::string refused = PlacedGearSlots::take_out(weapon_slots, index, player_inventory);
    if (!refused.empty() || was_empty) return refused;
    _persist();
    refresh_visuals();
    return "";
}

void PlacedWeaponRack::interact() {
    if (!can_interact) return;
    if (auto* events = autoload<GameEvents>()) events->emit_weapon_rack_open_requested(this);
}

// The id is the key of the record. Without it, or without the service, a change stays in this node
// only.
void PlacedWeaponRack::_persist() {
    if (placed_id.empty()) return;
    if (auto* containers = autoload<InventoryContainerManager>())
        containers->notify_weapon_rack_changed(placed_id, weapon_slots);
}

// Null also when the index is valid but nothing was drawn there, or the anchor has since been
// freed.
Node2D* PlacedWeaponRack::get_weapon_anchor(int64_t index) const {
    if (index < 0 || index >= int64_t(_anchors.size())) return nullptr;
    return _anchors[size_t(index)].get();
}

void PlacedWeaponRack::refresh_visuals() {
    // The references are reset at once and not left to the queued deletion, so get_weapon_anchor()
    // does not hand out an anchor on its way out, and slots skipped below end up with none.
    for (WeakRef<Node2D>& anchor : _anchors) {
        if (Node2D* old = anchor.get()) old->queue_free();
        anchor.reset();
    }
    if (_visuals == nullptr) return;
    // Bounded by both containers, since weapon_slots is public and can be resized while _anchors
    // is fixed at six.
    for (int64_t i = 0; i < int64_t(weapon_slots.size()) && i < int64_t(_anchors.size()); ++i) {
        const SlotRef& slot = weapon_slots[size_t(i)];
        if (PlacedGearSlots::is_empty(slot)) continue;
        // An affixed weapon is drawn with its base weapon's scene (resolve_rack_tool), marked as the stored item.
        std::shared_ptr<ItemDataTool> tool = rack_tool(slot->get_item_data());
        if (!tool) continue;
        std::string scene = tool->tool_scene_path;
        // The tool's own scene path comes first; an empty or unregistered one falls back on
        // resolve_tool_scene().
        if (scene.empty() || !SceneRegistry::has(scene)) scene = tool->resolve_tool_scene();
        if (scene.empty()) continue;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        // Checked before the anchor is made, so a scene that fails leaves no empty anchor behind;
        // the unique_ptr frees a node of the wrong type.
        if (!made || dynamic_cast<Node2D*>(made.get()) == nullptr) continue;
        auto* anchor = _visuals->make_child<Node2D>();
        // Named by slot, not by drawing order: a lone weapon in slot 2 is "WeaponAnchor2".
        anchor->set_name("WeaponAnchor" + std::to_string(i));
        // Offsets are relative to Visuals, which itself sits at y -6, so slot 0 hangs at (-16,
        // -14) from the rack's origin.
        anchor->set_position(size_t(i) < WEAPON_ANCHOR_OFFSETS.size() ? WEAPON_ANCHOR_OFFSETS[size_t(i)] : Vector2());
        // Scaling the anchor leaves the weapon scene's own scale untouched; a part 20 units wide
        // is drawn 9 wide.
        anchor->set_scale(WEAPON_ANCHOR_SCALE);
        // Ownership passes to the anchor and `made` is empty from here on, so the code goes on
        // with the returned pointer.
        Node* visual = anchor->add_child(std::move(made));
        if (auto* tool_scene = dynamic_cast<ToolScene*>(visual)) {
            // Shown only: no wielder, so it takes no part in combat.
            tool_scene->setup(nullptr, tool);
        }
        // Star and enhance levels come from the stored item, because the base tool drawn for an
        // affixed weapon is a different object.
        const ItemData* stored = slot->get_item_data().get();
        EquipStarOutlineUtil::schedule_node_outline_sync(visual, EquipStarOutlineUtil::get_star_level(stored));
        EnhanceGlowUtil::apply_glow(visual, EnhanceGlowUtil::get_enhance_level(stored));
        _anchors[size_t(i)] = WeakRef<Node2D>(anchor);
    }
}
