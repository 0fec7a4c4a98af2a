#pragma once
// Tree: a choppable tree of the island forest. It rolls its health each time it comes to life (most trees
// are thin, a few are sturdy and up to 20 % larger), takes chops only from an axe, and when felled leaves
// a stump, frees its cell for walking and drops wood, sometimes an ingredient and sometimes a rare wood.
// The streamer places it through the prop pool; one placed by hand makes itself live on entering.
//
// Children: "Trunk" (its collision shape), then its parts: "HealthComponent", "HurtArea2D" { "Shape" },
// "Obstacle" (for avoidance). A forest holds thousands of trees, so a tree is as few nodes and heap blocks as it can
// be: it draws its crown (or its stump once felled) itself, at its size and facing the last chopper, and steps a chop's
// sway itself (processing only while it sways), with no sprite or animation player of its own. A standing tree has its
// parts while they are wanted (always, unless a streamer says the tree stands beyond where any axe, hit or avoiding
// monster reaches: the deep jungle's forest far from the player), and gets them back, with the health it had, as soon
// as they are wanted again or anything asks for its health. A parked or felled tree has none. The trunk stays in every
// case (switched off while parked or felled): whatever moves meets a standing tree wherever it stands.

#include <cstdint>
#include <string>

#include "engine/physics/physics_body_2d.hpp"
#include "engine/render/texture.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

class Area2D;
class CollisionShape2D;
class HealthComponent;
class HurtArea2D;
class NavigationObstacle2D;
class ToolScene;

class Tree : public StaticBody2D, public PoolableProp {
    QM_CLASS(Tree, StaticBody2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/tree/tree";
    static constexpr const char* SCENE2_PATH = "res://scenes/entities/tree/tree2";
    static constexpr const char* WOOD_ITEM = "res://resources/items/wood";

    explicit Tree(const char* texture = "res://assets/Props/tree/tree");

    int64_t wood_drop_amount = 2;
    int64_t health_min = 5;
    int64_t health_max = 120;

    bool is_dead = false;

    void _enter_tree() override;
    void _process(double delta) override;
    void _draw() override;

    void activate_from_pool() override;
    void release_to_pool() override;
    void set_parts_wanted(bool wanted) override;
    bool are_parts_wanted() const { return _parts_wanted; }
    // The health, hurt area and obstacle are children now.
    bool has_parts() const { return _hurt != nullptr; }
    // One chop of `axe` (nothing when dead).
    void get_hit(ToolScene* axe);
    int64_t get_rolled_max_health() const { return _max_health; }
    double get_size_scale() const { return _size_scale; }
    // The tree's health; a standing tree without its parts gets them first.
    HealthComponent* get_health_component();
    // Null while the tree has no parts.
    HurtArea2D* get_hurt_area() const { return _hurt; }
    // Where the crown (or the stump) is drawn, relative to the tree: its size, its facing and the sway.
    Transform2D get_crown_transform() const;
    // The picture drawn: the crown, or the stump once felled.
    const Ref<Texture2D>& get_drawn_texture() const { return _shows_stump ? _stump_texture : _crown_texture; }
    // The sway of a chop: the crown's rotation (radians, before the facing) `t` seconds into it.
    static float sway_at(double t);
    static constexpr double SWAY_LENGTH = 0.24;

private:
    void _fall();
    void _drop_all();
    void _free_particles();
    void _spawn_particles(bool death);
    void _save_layers();
    void _on_hurt_area_entered(Area2D* area);
    // Draws the crown again swayed by `sway` radians (before the facing).
    void _pose(float sway);
    void _stop_sway();
    // Makes the parts (as a standing tree has them) unless there are some; drops them, keeping the health.
    void _build_parts();
    void _drop_parts();

    Ref<Texture2D> _crown_texture, _stump_texture;
    bool _shows_stump = false;
    float _sway = 0.0f; // the crown's rotation now (radians, before the facing)
    CollisionShape2D* _body_shape = nullptr;
    CollisionShape2D* _hurt_shape = nullptr;
    HealthComponent* _health = nullptr;
    HurtArea2D* _hurt = nullptr;
    NavigationObstacle2D* _obstacle = nullptr;
    int64_t _max_health = 5;
    double _size_scale = 1.0;
    float _facing = 1.0f;     // -1: the crown drawn mirrored (the last chop came from the other side)
    double _sway_time = -1.0; // seconds into the chop's sway; below 0 when not swaying
    int64_t _saved_layer = -1, _saved_mask = -1;
    bool _particles_spawned = false;
    bool _parts_wanted = true;
    // The health while the parts are away (the maximum below 0: none kept, the rolled maximum is used).
    int64_t _kept_max_health = -1, _kept_health = -1;
    // Whether others see the hurt area (monitorable) as it stood before its parts went: shown by an
    // activation, hidden a frame after the tree entered the tree, when parked and when felled.
    bool _hurt_shown = false;
};

// Sham tree: a greyed, solid tree that can never be cut (the island's outer wall).
class ShamTree : public StaticBody2D, public PoolableProp {
    QM_CLASS(ShamTree, StaticBody2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/tree/sham_tree";
    static constexpr const char* SCENE2_PATH = "res://scenes/entities/tree/sham_tree2";

    explicit ShamTree(const char* texture = "res://assets/Props/tree/tree");

    Color visual_modulate{0.6f, 0.62f, 0.66f, 1.0f};

    void _enter_tree() override;
    void activate_from_pool() override;
    void release_to_pool() override;

private:
    CollisionShape2D* _shape = nullptr;
    int64_t _saved_layer = -1, _saved_mask = -1;
    bool _tinted = false;
};
