#pragma once
// A scene tree with a player-like wielder holding a melee tool, and dummies on the enemies' hurt layer
// placed where the tool's hit area stands inside a window.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/combat_test_support.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace melee_test {

using combat_test::FakeFighter;

// The player as the tools see it: an aim, a speed multiplier, a hand.
class TestWielder : public PlayerBody {
public:
    Vector2 aim{1.0f, 0.0f};
    double speed_mult = 1.0;
    Vector2 get_aim_direction() const override { return aim; }
    double get_attack_speed_multiplier() const override { return speed_mult; }
};

// Records, every physics step after the tool ran, the tool's animation position and whether its hit
// area is on.
class WindowProbe : public Node {
public:
    ToolScene* tool = nullptr;
    std::string animation;
    std::vector<std::pair<double, bool>> samples;
    void _physics_process(double) override {
        AnimationPlayer* a = tool->get_animation_player();
        if (a != nullptr && a->is_playing() && a->get_current_animation() == animation)
            samples.push_back({a->get_current_animation_position(), tool->is_hit_area_active()});
    }
};

inline std::shared_ptr<ItemDataTool> make_item(const std::string& scene, int64_t damage = 20, double speed = 1.0) {
    auto item = std::make_shared<ItemDataTool>();
    item->name = "test";
    item->tool_scene_path = scene;
    item->template_item_path = "res://resources/tools/test_" + std::to_string(damage);
    item->base_damage = damage;
    item->attack_speed = speed;
    return item;
}

struct Range {
    SceneTree tree;
    Node2D* world = nullptr;
    TestWielder* wielder = nullptr;
    ToolScene* tool = nullptr;
    RandomNumberGenerator rolls{7};

    Range() {
        HitArea2D::set_roll_generator(&rolls);
        world = tree.get_root()->make_child<Node2D>();
        wielder = world->make_child<TestWielder>();
        wielder->add_to_group(GameGroups::PLAYER);
        wielder->set_collision_layer(PhysicsLayers::PLAYER_BODY);
        wielder->set_collision_mask(PhysicsLayers::WALLS);
        wielder->make_child<CollisionShape2D>(combat_test::circle(4.0f));
    }
    ~Range() { HitArea2D::set_roll_generator(nullptr); }

    template <class T = ToolScene>
    T* hold(const std::string& scene, std::shared_ptr<ItemDataTool> item = nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        tool = dynamic_cast<ToolScene*>(made.get());
        wielder->add_child(std::move(made));
        if (item) tool->setup(wielder, item);
        tree.step(1);
        return dynamic_cast<T*>(tool);
    }

    // A dummy standing where the hit area is at `time` of `animation`.
    FakeFighter* add_target_at_window(const std::string& animation, double time) {
        AnimationPlayer* a = tool->get_animation_player();
        a->play(animation);
        a->seek(time, true);
        const Vector2 at = tool->get_hit_area()->get_global_position();
        a->stop();
        if (a->has_animation(ToolScene::ANIM_RESET)) {
            a->play(ToolScene::ANIM_RESET);
            a->seek(0.0, true);
            a->stop();
        }
        return add_target(at);
    }

    FakeFighter* add_target(Vector2 at, float radius = 5.0f) {
        auto* f = combat_test::add_fighter<FakeFighter>(world, at, 100000, radius);
        combat_test::hurt_of(f)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        f->add_to_group(GameGroups::ENEMY);
        return f;
    }

    // Steps until the animation stops playing (at most `limit` frames).
    void run_out(int limit = 240) {
        AnimationPlayer* a = tool->get_animation_player();
        for (int i = 0; i < limit && a->is_playing(); ++i) tree.step(1);
        tree.step(2);
    }
};

} // namespace melee_test
