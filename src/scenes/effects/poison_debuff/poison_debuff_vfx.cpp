#include "src/scenes/effects/poison_debuff/poison_debuff_vfx.hpp"

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"

namespace {
Node* visuals_of(const Node* host) {
    if (host == nullptr) return nullptr;
    auto* h = const_cast<Node*>(host);
    if (Node* v = h->find_child("Visuals", false)) return v;
    return h;
}
} // namespace

void PoisonDebuffVfx::attach(Node* host, const std::string& name) {
    Node* parent = visuals_of(host);
    if (parent == nullptr || parent->find_child(name, false) != nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(POISON_SCENE);
    auto* bubbles = dynamic_cast<Node2D*>(made.get());
    if (bubbles == nullptr) return;
    bubbles->set_name(name);
    bubbles->set_position({0.0f, -18.0f});
    bubbles->set_z_index(2);
    parent->add_child(std::move(made));
}

void PoisonDebuffVfx::remove(Node* host, const std::string& name) {
    Node* parent = visuals_of(host);
    if (parent == nullptr) return;
    if (Node* marker = parent->find_child(name, false)) parent->remove_child(marker);
}

bool PoisonDebuffVfx::has_marker(const Node* host, const std::string& name) {
    Node* parent = visuals_of(host);
    return parent != nullptr && parent->find_child(name, false) != nullptr;
}
