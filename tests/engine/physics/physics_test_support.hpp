#pragma once
// Small builders for collision tests: bodies and areas with one shape, and a counter of an
// area's enter and exit reports.

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace physics_test {

template <class T>
T* add_with_shape(Node* parent, Vector2 position, Ref<Shape2D> shape, uint32_t layer = 1, uint32_t mask = 1) {
    auto node = std::make_unique<T>();
    node->set_position(position);
    node->set_collision_layer(layer);
    node->set_collision_mask(mask);
    node->template make_child<CollisionShape2D>(std::move(shape));
    return parent->add_child(std::move(node));
}

inline Ref<Shape2D> circle(float r) { return std::make_shared<CircleShape2D>(r); }
inline Ref<Shape2D> box(float w, float h) { return std::make_shared<RectangleShape2D>(Vector2(w, h)); }

inline CollisionShape2D* shape_of(Node* object) { return object->find_child_of_type<CollisionShape2D>(false); }

// Walks its heading and turns away (back and a little round) whenever a slide met something: the walled
// level's walkers, as the physics benchmarks build them.
class TurningWalker : public CharacterBody2D {
public:
    Vector2 heading;
    int hits = 0;
    void _physics_process(double) override {
        velocity = heading;
        move_and_slide();
        if (get_slide_collision_count() > 0) {
            ++hits;
            heading = -heading.rotated(0.7f);
        }
    }
};

// Counts what an area reports, by node id.
struct OverlapLog {
    std::vector<std::string> events;
    int enters = 0;
    int exits = 0;

    void watch(Area2D* area) {
        area->body_entered.connect([this](Node2D* n) { note("+body ", n); });
        area->body_exited.connect([this](Node2D* n) { note("-body ", n); });
        area->area_entered.connect([this](Area2D* n) { note("+area ", n); });
        area->area_exited.connect([this](Area2D* n) { note("-area ", n); });
    }
    void note(const char* what, Node* n) {
        events.push_back(std::string(what) + n->get_name());
        if (what[0] == '+')
            ++enters;
        else
            ++exits;
    }
};

} // namespace physics_test
