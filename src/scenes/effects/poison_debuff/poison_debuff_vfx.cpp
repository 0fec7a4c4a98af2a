#include "src/scenes/effects/poison_debuff/poison_debuff_vfx.hpp"

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {
// The host's visuals container: its `visuals` member (enemies), else its child "Visuals", else itself.
Node* visuals_of(const Node* host) {
    if (host == nullptr) return nullptr;
    auto* h = const_cast<Node*>(host);
    if (auto* enemy = dynamic_cast<Enemy*>(h); enemy != nullptr && enemy->visuals != nullptr) return enemy->visuals;
    if (Node* v = h->find_child("Visuals", false)) return v;
    return h;
}
} // namespace

Node* PoisonDebuffVfx::find(const Node* host, const std::string& name) {
    if (host == nullptr) return nullptr;
    if (Node* direct = const_cast<Node*>(host)->find_child(name, false)) return direct;
    Node* parent = visuals_of(host);
    return parent != nullptr ? parent->find_child(name, false) : nullptr;
}

void PoisonDebuffVfx::attach(Node* host, const std::string& name) {
    Node* parent = visuals_of(host);
    if (parent == nullptr || find(host, name) != nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(POISON_SCENE);
    auto* bubbles = dynamic_cast<Node2D*>(made.get());
    if (bubbles == nullptr) return;
    bubbles->set_name(name);
    bubbles->set_position({0.0f, -18.0f});
    bubbles->set_z_index(2);
    parent->add_child(std::move(made));
}

void PoisonDebuffVfx::remove(Node* host, const std::string& name) {
    Node* marker = find(host, name);
    if (marker == nullptr) return;
    // Freed at the end of the frame; renamed now so that a new poison in this frame shows again.
    marker->set_name(name + "_ended");
    marker->queue_free();
}

bool PoisonDebuffVfx::has_marker(const Node* host, const std::string& name) { return find(host, name) != nullptr; }
