/*
 * Steers a shot toward a player by a limited angle each frame before the base class moves it along
 * the new direction, and defines an orb that differs from its base only in art and name.
 */
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/game_groups.hpp"

QM_REGISTER_SCENE(CurseProjectile::SCENE_PATH, CurseProjectile)
QM_REGISTER_SCENE(CurseOrbProjectile::SCENE_PATH, CurseOrbProjectile)

CurseProjectile::CurseProjectile()
    : EnemyProjectile("res://assets/Enemies/enemy_boss_cursed_spirit/curse_projectile", Color::from_html("#B873FF")) {
    set_name("CurseProjectile");
    _curse_sprite = dynamic_cast<Sprite2D*>(find_child("Sprite2D", false));
}

void CurseProjectile::advance(double delta) {
    // A negative rate has to stay out too: it would hand std::clamp a lower bound above the upper
    // one.
    if (homing_turn_rate > 0.0 && std::isfinite(homing_turn_rate)) {
        Node2D* t = _homing_target.get();
        if ((t == nullptr || t->is_queued_for_deletion()) && is_inside_tree()) {
            _homing_target = WeakRef<Node2D>();
            for (Node* n : get_tree()->get_nodes_in_group(GameGroups::PLAYER))
                if (auto* p = dynamic_cast<Node2D*>(n); p != nullptr && !p->is_queued_for_deletion()) {
                    _homing_target = WeakRef<Node2D>(p);
                    break;
                }
            t = _homing_target.get();
        }
        if (t != nullptr) {
            const Vector2 to = t->get_global_position() - get_global_position();
            // Closer than a pixel the angle to the target means little, so the shot keeps its
            // course.
            if (to.length() > 1.0f) {
                const double cur = double(direction.angle());
                // Takes the short way round: from 3.0 to -3.0 rad the plain difference is -6.0,
                // the remainder about 0.28. At 1.2 rad/s a frame of 1/60 s may turn 0.02 rad of
                // that.
                const double diff = std::remainder(double(to.angle()) - cur, Math::TAU);
                const double max_turn = homing_turn_rate * delta;
                direction = direction.rotated(float(std::clamp(diff, -max_turn, max_turn)));
                if (_curse_sprite != nullptr) _curse_sprite->set_rotation(direction.angle());
            }
        }
    }
    EnemyProjectile::advance(delta);
}

CurseOrbProjectile::CurseOrbProjectile()
    : ElementOrbProjectile("res://assets/Enemies/enemy_boss_cursed_spirit/curse_orb") {
    set_name("CurseOrbProjectile");
}
