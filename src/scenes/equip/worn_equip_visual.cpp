/*
 * Dresses a wearer in a piece of gear: setup takes the item data, then the skin frame and the
 * scale are applied from it. Both need the node in the scene tree, so a setup made earlier is
 * finished by a deferred call. The chosen skin lives in the item data, not here, so another visual
 * of the same data shows the same look.
 */
#include "src/scenes/equip/worn_equip_visual.hpp"

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"

void WornEquipVisual::_enter_tree() { sprite = dynamic_cast<Sprite2D*>(get_node_or_null(SPRITE_NAME)); }

void WornEquipVisual::setup(Node* new_wielder, const std::shared_ptr<ItemDataEquip>& equip_data) {
    wielder = WeakRef<Node>(new_wielder);
    // Null data keeps the piece set before, which is then applied again.
    if (equip_data != nullptr) current_equip_data = equip_data;
    if (current_equip_data == nullptr) return;
    if (is_inside_tree()) {
        _apply_now();
        return;
    }
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return;
    WeakRef<WornEquipVisual> self(this);
    // Gives the caller until the deferred call to add the node; if it is still outside the tree by
    // then, nothing is applied.
    tree->call_deferred([self] {
        WornEquipVisual* v = self.get();
        if (v != nullptr && v->is_inside_tree()) v->_apply_now();
    });
}

void WornEquipVisual::_apply_now() {
    _apply_skin();
    apply_stats();
}

void WornEquipVisual::apply_stats() {
    if (current_equip_data == nullptr) return;
    const float s = static_cast<float>(GearMath::finite_or(current_equip_data->range_multiplier, 1.0));
    set_scale(Vector2(s, s));
}

int64_t WornEquipVisual::get_skin_frame_count() const {
    if (sprite == nullptr || sprite->get_texture() == nullptr) return SKIN_FRAME_COUNT;
    const int64_t count = static_cast<int64_t>(sprite->get_hframes()) * sprite->get_vframes();
    // At least 1, so the highest frame index, count - 1, never drops below 0.
    return count < 1 ? 1 : count;
}

void WornEquipVisual::_apply_skin() {
    if (current_equip_data == nullptr) return;
    if (sprite == nullptr) sprite = dynamic_cast<Sprite2D*>(get_node_or_null(SPRITE_NAME));
    if (sprite == nullptr) return;
    if (sprite->get_texture() == nullptr) {
        // Nothing to choose from yet: show the first frame and keep whatever the piece stored.
        sprite->set_frame(0);
        return;
    }
    const int64_t count = get_skin_frame_count();
    // A reference, so the roll or clamp below is written back to the item.
    int64_t& stored = current_equip_data->runtime_skin_frame;
    if (stored < 0) {
        stored = RandomNumberGenerator::global().randi_range(0, count - 1);
    } else {
        // With a sheet of 3 frames, a stored 5 becomes 2 and stays 2 afterwards.
        stored = GearMath::clamp_int(stored, 0, count - 1);
    }
    sprite->set_frame(static_cast<int>(stored));
}
