#pragma once
// A scene tree for the ranged weapons: the melee range's player-like wielder, the weapon affix service,
// dummies on the enemies' hurt layer, named walls, a pointer to aim with, and steps that run a shot.

#include <memory>
#include <string>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/render/viewport.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/projectile.hpp"
#include "src/scenes/effects/projectile_pool.hpp"
#include "tests/src/scenes/tools/melee_test_support.hpp"

namespace ranged_test {

using combat_test::FakeFighter;

struct RangedRange : melee_test::Range {
    WeaponAffixEffects* fx = nullptr;
    double roll = 0.5;

    RangedRange() {
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        fx->set_random_source([this] { return roll; });
    }

    // Points the pointer at `world` (what the player-path shots aim at).
    void point_at(Vector2 world) {
        InputEventMouseMotion motion(Viewport::main().world_to_view(world), {});
        Input::get_singleton().parse_input_event(motion);
    }

    // A wall of `size` centred at `at` on the walls' layer, under `name`.
    StaticBody2D* add_wall(const std::string& name, Vector2 at, Vector2 size) {
        auto* wall = world->make_child<StaticBody2D>();
        wall->set_name(name);
        wall->set_position(at);
        wall->set_collision_layer(PhysicsLayers::WALLS);
        wall->set_collision_mask(0);
        wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size));
        return wall;
    }

    // Plays one attack of the held tool and steps until it has run out.
    void attack() {
        tool->play_attack_animation();
        run_out();
    }

    // The projectiles of kind T under the world now.
    template <class T>
    std::vector<T*> shots() const {
        std::vector<T*> out;
        for (Node* n : world->get_children())
            if (auto* p = dynamic_cast<T*>(n); p != nullptr && !p->is_finished()) out.push_back(p);
        return out;
    }

    int64_t total_damage(FakeFighter* f) const {
        int64_t sum = 0;
        for (int64_t d : f->damage_taken) sum += d;
        return sum;
    }
};

} // namespace ranged_test
