/*
 * Fills a walled yard with moving bodies to show the physics engine at work. _ready builds
 * everything through add_object, which gives each node its layers and one collision shape. From
 * then on the walkers steer themselves in each physics step, the balls are left to the rigid body
 * simulation, and the pads and balls react to body signals with light and sound. Every object is
 * drawn from its own collision shapes, so the picture shows what the engine collides.
 */
#include "src/scenes/dev/physics_sandbox.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_loader.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/audio_manager.hpp"

QM_REGISTER_SCENE(PhysicsSandboxDevScene::SCENE_PATH, PhysicsSandboxDevScene)

namespace {

// These are layer bits, combined with | into masks. Walkers and balls look for all three kinds (4
// | 2 | 8 = 14). Walls have mask 0 and are only found by others; pads sit on layer 0, so nothing
// bumps into them, and detect with mask 2 | 8 = 10.
constexpr uint32_t WALLS = 4;
constexpr uint32_t WALKERS = 2;
constexpr uint32_t BALLS = 8;

const Color WALL_COLOR = Color::from_html("#5B6770");
const Color WALKER_COLOR = Color::from_html("#E8C170");
const Color BALL_COLOR = Color::from_html("#7FC8F8");
const Color PAD_OFF = Color::from_html("#2E4A3A");
const Color PAD_ON = Color::from_html("#8BE37A");

// Plays a named game sound where it happens, through the game's audio service when it runs.
void play_at(const char* name, Vector2 where, double pitch = 1.0) {
    // Stays silent when the service is not running or the sound does not load.
    AudioManager* audio = autoload<AudioManager>();
    if (!audio) return;
    if (Ref<AudioStream> stream = AudioLoader::load_named(name)) audio->play_sfx_2d(stream, where, 0.6, pitch);
}

// Draws the node's shapes in its own coordinates.
void draw_shapes(CanvasItem* item, Node* object, Color color, bool filled) {
    // Only direct children holding a shape are drawn; a disabled one is drawn faint.
    for (Node* child : object->get_children()) {
        auto* cs = dynamic_cast<CollisionShape2D*>(child);
        if (!cs || !cs->get_shape()) continue;
        Color c = cs->is_disabled() ? color.with_alpha(0.3f) : color;
        item->draw_set_transform(cs->get_position(), cs->get_rotation(), cs->get_scale());
        const Shape2D* shape = cs->get_shape().get();
        if (auto* circle = dynamic_cast<const CircleShape2D*>(shape)) {
            item->draw_circle({}, circle->get_radius(), c, filled, 1.0f);
        } else if (auto* rect = dynamic_cast<const RectangleShape2D*>(shape)) {
            item->draw_rect(rect->get_rect(), c, filled, 1.0f);
        } else if (auto* capsule = dynamic_cast<const CapsuleShape2D*>(shape)) {
            // The height includes both round ends. For radius 10 and height 50, half is 25 - 10 =
            // 15: circles at y -15 and 15 plus a 20 by 30 box make up the full 50.
            float r = capsule->get_radius(), half = capsule->get_height() * 0.5f - r;
            item->draw_circle({0.0f, -half}, r, c, filled, 1.0f);
            item->draw_circle({0.0f, half}, r, c, filled, 1.0f);
            item->draw_rect(Rect2(-r, -half, r * 2.0f, half * 2.0f), c, filled, 1.0f);
        } else if (auto* poly = dynamic_cast<const ConvexPolygonShape2D*>(shape)) {
            if (filled)
                item->draw_colored_polygon(poly->get_points(), c);
            else {
                // The outline needs its first point again at the end to close; front() must not be
                // called on an empty list.
                std::vector<Vector2> loop = poly->get_points();
                if (!loop.empty()) loop.push_back(loop.front());
                item->draw_polyline(loop, c, 1.0f);
            }
        } else if (auto* seg = dynamic_cast<const SegmentShape2D*>(shape)) {
            item->draw_line(seg->get_a(), seg->get_b(), c, 2.0f);
        }
    }
    // Drops the last shape's transform, or whatever the caller draws next, such as a walker's
    // heading line, would be shifted by it.
    item->draw_set_transform({});
}

class SandboxWall : public StaticBody2D {
public:
    void _draw() override { draw_shapes(this, this, WALL_COLOR, true); }
};

// Walks straight, slides along what it meets, and turns away after a few blocked steps.
class SandboxWalker : public CharacterBody2D {
public:
    // The wanted velocity, speed included, not just a direction. It is zero until _ready sets it,
    // and a walker without one stands still.
    Vector2 heading;
    // Blocked steps in a row.
    int blocked = 0;
    void _physics_process(double) override {
        // Set afresh each step, because move_and_slide changes velocity when the body slides and
        // the walker would otherwise lose its course.
        velocity = heading;
        move_and_slide();
        // Blocked means touching something and moving at under half the wanted speed: below 35 for
        // a heading of length 70. A glancing slide above that does not count.
        if (get_slide_collision_count() > 0 && get_real_velocity().length() < heading.length() * 0.5f) {
            // The seventh blocked step in a row triggers the turn of 2.2 radians, about 126
            // degrees. Rotation keeps the length, so the speed is unchanged.
            if (++blocked > 6) {
                heading = heading.rotated(2.2f);
                blocked = 0;
            }
        } else {
            blocked = 0;
        }
    }
    void _draw() override {
        draw_shapes(this, this, WALKER_COLOR, true);
        draw_line({}, heading.normalized() * 9.0f, Color(0.2f, 0.15f, 0.1f, 1.0f), 1.0f);
    }
};

// Ticks like a marble whenever it hits something.
class SandboxBall : public RigidBody2D {
public:
    SandboxBall() {
        // body_entered on a rigid body needs both the monitor and a contact limit above zero.
        set_contact_monitor(true);
        set_max_contacts_reported(4);
        // The sound depends on whether the node's place among its siblings is odd or even, so
        // balls added one after another alternate.
        body_entered.connect(
            [this](Node2D*) { play_at(get_index() % 2 ? "球碰撞" : "球碰撞2", get_global_position()); }, this);
    }
    void _draw() override { draw_shapes(this, this, BALL_COLOR, true); }
};

// Lit while at least one body stands on it.
class SandboxPad : public Area2D {
public:
    // Bodies now on the pad. Enter and exit signals must pair up for it to go dark again.
    int inside = 0;
    SandboxPad() {
        body_entered.connect(
            [this](Node2D*) {
                // Only the step from 0 to 1 sounds; a second body joining the first is silent.
                if (inside++ == 0) play_at("拾取物品", get_global_position());
                queue_redraw();
            },
            this);
        body_exited.connect(
            [this](Node2D*) {
                --inside;
                queue_redraw();
            },
            this);
    }
    void _draw() override {
        draw_shapes(this, this, inside > 0 ? PAD_ON : PAD_OFF, true);
        draw_shapes(this, this, PAD_ON.with_alpha(0.8f), false);
    }
};

// The node gets its place, layers and shape before it joins the tree. The parent owns it from then
// on, and the returned pointer is only for further setup.
template <class T>
T* add_object(Node* parent, Vector2 at, Ref<Shape2D> shape, uint32_t layer, uint32_t mask, float rotation = 0.0f) {
    auto node = std::make_unique<T>();
    node->set_position(at);
    node->set_rotation(rotation);
    node->set_collision_layer(layer);
    node->set_collision_mask(mask);
    node->template make_child<CollisionShape2D>(std::move(shape));
    return parent->add_child(std::move(node));
}

} // namespace

PhysicsSandboxDevScene::PhysicsSandboxDevScene() { set_name("PhysicsSandboxDevScene"); }

void PhysicsSandboxDevScene::_draw() { draw_rect(Rect2(0, 0, 480, 270), Color::from_html("#1E2B24")); }

void PhysicsSandboxDevScene::_ready() {
    // Floor pads first, so bodies are drawn over them.
    const Vector2 pads[] = {{80, 70}, {400, 70}, {240, 135}, {80, 205}, {400, 205}};
    for (int i = 0; i < 5; ++i) {
        auto* pad = add_object<SandboxPad>(this, pads[i], std::make_shared<RectangleShape2D>(Vector2(44, 30)), 0,
                                           WALKERS | BALLS);
        pad->set_name("Pad" + std::to_string(i + 1));
    }

    // The yard: four walls, a rotated block, a round pillar, a capsule and a wedge.
    auto wall = [&](Vector2 at, Ref<Shape2D> shape, float rotation = 0.0f) {
        add_object<SandboxWall>(this, at, std::move(shape), WALLS, 0, rotation);
    };
    // Positions are centres: a 480 by 10 wall at y 5 covers 0 to 10. The four walls leave x 10 to
    // 470 and y 10 to 260 free.
    wall({240, 5}, std::make_shared<RectangleShape2D>(Vector2(480, 10)));
    wall({240, 265}, std::make_shared<RectangleShape2D>(Vector2(480, 10)));
    wall({5, 135}, std::make_shared<RectangleShape2D>(Vector2(10, 270)));
    wall({475, 135}, std::make_shared<RectangleShape2D>(Vector2(10, 270)));
    wall({160, 135}, std::make_shared<RectangleShape2D>(Vector2(60, 18)), 0.6f);
    wall({320, 110}, std::make_shared<CircleShape2D>(18.0f));
    wall({330, 200}, std::make_shared<CapsuleShape2D>(10.0f, 50.0f), 1.2f);
    // Points are relative to the node, so the wedge has its tip at y 25 and its base at y 55.
    wall({160, 40}, std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>{{-25, 15}, {25, 15}, {0, -15}}));

    RandomNumberGenerator rng;
    // The fixed seed gives the same directions on every run. Walkers draw from it before the
    // balls, so changing their number also changes how the balls start.
    rng.set_seed(2024);
    for (int i = 0; i < 8; ++i) {
        // Starts run from x 40 to 404 in steps of 52, alternating between the top and bottom of
        // the yard.
        auto* w = add_object<SandboxWalker>(this, {40.0f + 52.0f * float(i), i % 2 ? 240.0f : 30.0f},
                                            std::make_shared<CircleShape2D>(6.0f), WALKERS, WALLS | WALKERS | BALLS);
        w->set_name("Walker" + std::to_string(i + 1));
        w->heading = Vector2::from_angle(float(rng.randf_range(0.0, Math::TAU))) * 70.0f;
    }
    for (int i = 0; i < 3; ++i) {
        auto* ball = add_object<SandboxBall>(this, {120.0f + 120.0f * float(i), 100.0f},
                                             std::make_shared<CircleShape2D>(7.0f), BALLS, WALLS | WALKERS | BALLS);
        ball->set_name("Ball" + std::to_string(i + 1));
        ball->set_physics_material_override(std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.1f, 0.9f}));
        ball->set_linear_velocity(Vector2::from_angle(float(rng.randf_range(0.0, Math::TAU))) * 160.0f);
        // Keeps a slow ball simulated instead of letting it be put to rest.
        ball->set_can_sleep(false);
    }
}
