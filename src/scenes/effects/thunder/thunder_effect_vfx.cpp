#include "src/scenes/effects/thunder/thunder_effect_vfx.hpp"

#include <algorithm>
#include <array>

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

QM_REGISTER_SCENE(ThunderEffectVfx::SCENE_PATH, ThunderEffectVfx)

namespace {
// The bolt's zig-zag from 40 px above the host down to its centre.
constexpr std::array<Vector2, 6> BOLT = {Vector2(2.0f, -46.0f), Vector2(-3.0f, -34.0f), Vector2(3.0f, -26.0f),
                                         Vector2(-2.0f, -18.0f), Vector2(2.0f, -12.0f), Vector2(0.0f, -6.0f)};
const Color GLOW(0.55f, 0.75f, 1.0f, 0.55f);
const Color CORE(1.0f, 1.0f, 0.85f, 1.0f);
} // namespace

ThunderEffectVfx::ThunderEffectVfx() {
    set_name(NODE_NAME);
    set_z_index(3);
}

ThunderEffectVfx* ThunderEffectVfx::play(Node* host) {
    if (host == nullptr || !ObjectDB::is_valid(host->get_instance_id())) return nullptr;
    Node* parent = nullptr;
    if (auto* enemy = dynamic_cast<Enemy*>(host); enemy != nullptr && enemy->visuals != nullptr) parent = enemy->visuals;
    if (parent == nullptr) parent = host->find_child("Visuals", false);
    if (parent == nullptr) parent = host;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(SCENE_PATH);
    auto* strike = dynamic_cast<ThunderEffectVfx*>(made.get());
    if (strike == nullptr) return nullptr;
    parent->add_child(std::move(made));
    strike->queue_redraw();
    return strike;
}

void ThunderEffectVfx::_process(double delta) {
    _age += delta;
    if (_age >= FALLBACK_DURATION) {
        queue_free();
        return;
    }
    // Two flickers, then a fade.
    const double t = _age / FALLBACK_DURATION;
    const float alpha = (t < 0.15 || (t > 0.3 && t < 0.45)) ? 1.0f : float(std::max(0.0, 1.0 - t));
    set_modulate(Color(1.0f, 1.0f, 1.0f, alpha));
}

void ThunderEffectVfx::_draw() {
    for (size_t i = 0; i + 1 < BOLT.size(); ++i) draw_line(BOLT[i], BOLT[i + 1], GLOW, 4.0f);
    for (size_t i = 0; i + 1 < BOLT.size(); ++i) draw_line(BOLT[i], BOLT[i + 1], CORE, 1.5f);
    draw_circle(BOLT.back(), 4.0f, GLOW);
}
