/*
 * Shows poison bubbles by handing each call to BurnDebuffVfx, adding only an offset and a draw
 * order. It keeps no state: host and name together identify a visual, so removal needs the same
 * name that was given to `attach`.
 */
#include "src/scenes/effects/poison_debuff/poison_debuff_vfx.hpp"

#include "engine/scene/node2d.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"

void PoisonDebuffVfx::attach(Node* host, const std::string& name) {
    // The bubbles rise over the body, drawn above it.
    if (auto* bubbles = dynamic_cast<Node2D*>(BurnDebuffVfx::attach_scene(host, name, SCENE_PATH, false))) {
        bubbles->set_position({0.0f, -18.0f});
        bubbles->set_z_index(2);
    }
}

void PoisonDebuffVfx::remove(Node* host, const std::string& name) { BurnDebuffVfx::remove_visual(host, name); }

Node* PoisonDebuffVfx::find(Node* host, const std::string& name) { return BurnDebuffVfx::find_visual(host, name); }

bool PoisonDebuffVfx::has_marker(const Node* host, const std::string& name) {
    return BurnDebuffVfx::find_visual(const_cast<Node*>(host), name) != nullptr;
}
