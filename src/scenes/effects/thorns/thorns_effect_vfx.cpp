#include "src/scenes/effects/thorns/thorns_effect_vfx.hpp"

#include <cmath>

#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/equip_affix.hpp"

namespace {

Vector2 hit_point(Node* n) {
    if (auto* hurt = dynamic_cast<Node2D*>(n->get_node_or_null("HurtArea2D"))) return hurt->get_global_position();
    if (auto* n2d = dynamic_cast<Node2D*>(n)) return n2d->get_global_position();
    return {};
}

void spawn_visual(Node* host, Vector2 centre, float radius) {
    Node* parent = DamageFloaterUtil::resolve_spawn_parent(host);
    if (!parent) return;
    auto* burst = parent->make_child<Polygon2D>();
    burst->set_name(ThornsEffectVfx::VISUAL_NAME);
    std::vector<Vector2> pts;
    constexpr int kSpikes = 10;
    for (int i = 0; i < kSpikes * 2; ++i) {
        const float a = float(Math::PI * i / kSpikes);
        const float r = (i % 2 == 0) ? radius : radius * 0.35f;
        pts.push_back({std::cos(a) * r, std::sin(a) * r * 0.7f});
    }
    burst->set_polygon(std::move(pts));
    burst->set_color(Color(0.55f, 0.85f, 0.35f, 0.85f));
    burst->set_global_position(centre);
    burst->set_z_index(DamageFloaterUtil::FLOATER_Z_INDEX - 1);
    if (SceneTree* tree = burst->get_tree()) {
        WeakRef<Polygon2D> ref(burst);
        tree->create_timer(ThornsEffectVfx::VISUAL_SEC)->timeout.connect([ref]() {
            if (Polygon2D* b = ref.get()) b->queue_free();
        });
    }
}

} // namespace

bool ThornsEffectVfx::burst_centre(Node* attacker, float& x, float& y) {
    if (!attacker || !is_instance_valid(attacker)) return false;
    const Vector2 c = hit_point(attacker);
    x = c.x;
    y = c.y;
    return true;
}

int ThornsEffectVfx::apply_reflect_burst(Node* host, int64_t damage_dealt, double reflect_ratio, Node* attacker,
                                         const char* target_group) {
    if (!host || !is_instance_valid(host) || !attacker || !is_instance_valid(attacker) || reflect_ratio <= 0.0 ||
        damage_dealt <= 0)
        return 0;
    const int64_t damage = std::max<int64_t>(1, int64_t(std::floor(double(damage_dealt) * reflect_ratio)));
    const Vector2 centre = hit_point(attacker);
    const float radius = float(EquipAffix::get_legendary_thorns_radius_px());
    const double radius_sq = double(radius) * double(radius);
    SceneTree* tree = host->get_tree();
    if (!tree) return 0;
    spawn_visual(host, centre, radius);
    int hurt = 0;
    for (Node* n : tree->get_nodes_in_group(target_group)) {
        if (!is_instance_valid(n) || n->is_queued_for_deletion()) continue;
        if (auto* d = dynamic_cast<DamageableTarget*>(n); d && !d->is_damageable()) continue;
        auto* health = dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME));
        if (health && health->get_current_health() <= 0) continue;
        auto* target = dynamic_cast<CombatDamageTarget*>(n);
        if (!target) continue;
        if (double((hit_point(n) - centre).length_squared()) > radius_sq) continue;
        target->take_damage(damage, false);
        ++hurt;
    }
    return hurt;
}
