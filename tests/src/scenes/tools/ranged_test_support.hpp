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
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"
#include "tests/src/scenes/tools/melee_test_support.hpp"

namespace ranged_test {

using combat_test::FakeFighter;

// The melee range's wielder that also answers which tool it holds (the affix service asks).
class RangedWielder : public melee_test::TestWielder {
public:
    ToolScene** held = nullptr;
    Node* get_current_tool_node() const override { return held != nullptr ? *held : nullptr; }
};

// A player clone: hostile (a raid defender) or the player's ally summon, with its weapon item.
class FakeClone : public FakeFighter, public AiWeaponWielder, public OutgoingDamageSource {
public:
    bool ally = false;
    std::shared_ptr<ItemDataTool> weapon;
    Vector2 aim{1.0f, 0.0f};
    bool is_justice_summon() const override { return ally; }
    std::shared_ptr<ItemDataTool> get_weapon_tool_data() const override { return weapon; }
    Vector2 get_effective_aim() const override { return aim; }
    DamageHitResult compute_outgoing_damage_detailed(int64_t raw) override { return DamageHitResult(raw, false); }
};

struct RangedRange : melee_test::Range {
    WeaponAffixEffects* fx = nullptr;
    double roll = 0.5;

    RangedRange() {
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        fx->set_random_source([this] { return roll; });
        // The wielder that names its tool.
        world->remove_child(wielder);
        auto* w = world->make_child<RangedWielder>();
        w->held = &tool;
        w->add_to_group(GameGroups::PLAYER);
        w->set_collision_layer(PhysicsLayers::PLAYER_BODY);
        w->set_collision_mask(PhysicsLayers::WALLS);
        w->make_child<CollisionShape2D>(combat_test::circle(4.0f));
        wielder = w;
    }

    // A clone at `at` holding a fresh instance of `scene` with `item`.
    FakeClone* add_clone(Vector2 at, bool ally, std::shared_ptr<ItemDataTool> item, const std::string& scene,
                         ToolScene** held_tool) {
        auto* clone = combat_test::add_fighter<FakeClone>(world, at, 100000, 5.0f);
        combat_test::hurt_of(clone)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        clone->ally = ally;
        clone->weapon = item;
        if (!ally) clone->add_to_group(GameGroups::RAID_DEFENDER);
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        *held_tool = dynamic_cast<ToolScene*>(made.get());
        clone->add_child(std::move(made));
        (*held_tool)->setup(clone, item);
        tree.step(1);
        return clone;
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
