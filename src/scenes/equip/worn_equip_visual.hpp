#pragma once

#include <memory>

#include "engine/scene/node2d.hpp"

class ItemDataEquip;
class Sprite2D;

// The worn look of a helmet or body armour: a 2D node whose scene holds a sprite child named
// "Sprite" cut into one frame per skin. It picks the piece's skin frame once, stores it on the item it
// was given, and scales itself by the piece's `range_multiplier`. The player, the player clone and the
// armour stand (which passes no wielder) add it under their anchor and call `setup`; they put the
// star outline and enhance glow on it themselves.
class WornEquipVisual : public Node2D {
    QM_CLASS(WornEquipVisual, Node2D)

public:
    // The frame count assumed when the sprite has no texture.
    static constexpr int64_t SKIN_FRAME_COUNT = 1;
    static constexpr const char* SPRITE_NAME = "Sprite";

    // The "Sprite" child, looked up when the node enters the tree.
    Sprite2D* sprite = nullptr;
    // The one who wears the piece; none on an armour stand.
    WeakRef<Node> wielder;
    // The piece shown; for a wrapped piece the resolved copy the host was given.
    std::shared_ptr<ItemDataEquip> current_equip_data;

    // Stores the wielder and the data (when given); with data, applies skin and stats now when in the
    // tree, else at the end of the frame if the node is in the tree by then.
    void setup(Node* new_wielder, const std::shared_ptr<ItemDataEquip>& equip_data = nullptr);
    // Scales the node on both axes by the data's `range_multiplier`.
    void apply_stats();
    // The number of skins of the sprite (1 without a texture).
    int64_t get_skin_frame_count() const;

    void _enter_tree() override;

protected:
    void _apply_skin();
    void _apply_now();
};
