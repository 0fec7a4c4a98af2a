#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"

#include "engine/scene/cpu_particles_2d.hpp"

namespace {
Node* visuals_of(Node* host) {
    if (host == nullptr) return nullptr;
    if (Node* v = host->find_child("Visuals", false)) return v;
    return host;
}
} // namespace

void BurnDebuffVfx::attach(Node* host, const std::string& name) {
    Node* parent = visuals_of(host);
    if (parent == nullptr || parent->find_child(name, false) != nullptr) return;
    auto* fire = parent->make_child<CPUParticles2D>();
    fire->set_name(name);
    fire->set_amount(10);
    fire->set_lifetime(0.5);
    fire->set_direction({0.0f, -1.0f});
    fire->set_spread(25.0f);
    fire->set_gravity({0.0f, -40.0f});
    fire->set_initial_velocity(8.0f, 20.0f);
    fire->set_scale_amount(1.0f, 2.0f);
    fire->set_scale_end(0.2f);
    fire->set_color(Color(1.0f, 0.75f, 0.2f, 0.95f));
    fire->set_color_end(Color(0.9f, 0.2f, 0.05f, 0.0f));
    fire->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_RECTANGLE);
    fire->set_emission_rect_extents({5.0f, 3.0f});
    fire->set_position({0.0f, -8.0f});
    fire->set_z_index(2);
}

void BurnDebuffVfx::remove(Node* host, const std::string& name) {
    Node* parent = visuals_of(host);
    if (parent == nullptr) return;
    if (Node* marker = parent->find_child(name, false)) parent->remove_child(marker);
}

bool BurnDebuffVfx::is_burning(const Node* host) {
    if (host == nullptr) return false;
    auto* h = const_cast<Node*>(host);
    for (Node* parent : {h, visuals_of(h)})
        if (parent->find_child(AFFIX_NAME, false) || parent->find_child(DAY_NAME, false)) return true;
    return false;
}
