/*
 * Builds the island's mushrooms, graves and torches from child nodes and registers their scenes.
 * Constructors set up the fixed parts, while _enter_tree picks random looks and hands lights to
 * GameSettings. A mushroom takes damage from steps and attacks through one health component;
 * _process notices when it runs out and starts the burst, which clears the cell, drops the item
 * and frees the node. Graves and torches have no such life cycle.
 */
#include "src/scenes/decorations/island/island_decorations.hpp"

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/pickup_spawner.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"

QM_REGISTER_SCENE(Grave::SCENE_PATH, Grave)
QM_REGISTER_SCENE(Torch::SCENE_PATH, Torch)

namespace {
// The mushrooms are registered by hand because one class serves two scenes and the factory must
// pass the colour.
const bool mushrooms_registered = [] {
    SceneRegistry::register_scene(Mushroom::BLUE_SCENE,
                                  [] { return std::unique_ptr<Node>(std::make_unique<Mushroom>(true)); });
    SceneRegistry::register_scene(Mushroom::RED_SCENE,
                                  [] { return std::unique_ptr<Node>(std::make_unique<Mushroom>(false)); });
    return true;
}();

// The parent owns the light; the returned pointer is for further set-up and stays good only while
// the parent keeps that child.
PointLight2D* make_night_light(Node* parent, Color color, float energy) {
    auto* light = parent->make_child<PointLight2D>();
    light->set_name("PointLight2D");
    light->set_color(color);
    light->set_energy(energy);
    light->set_texture_scale(0.45f);
    light->set_position({0.0f, -6.0f});
    return light;
}

void register_world_light(PointLight2D* light) {
    // With GameSettings present the light is left to its control; without it the light is simply
    // switched on.
    if (GameSettings* settings = autoload<GameSettings>())
        settings->register_world_point_light(light, true, true);
    else
        light->set_enabled(true);
}
} // namespace

// ============================================================================================ Mushroom

Mushroom::Mushroom(bool blue) : _item_path(blue ? BLUE_ITEM : RED_ITEM) {
    set_name(blue ? "BlueMushroom" : "RedMushroom");
    // With no layer and no mask the body itself neither blocks nor detects anything; contact goes
    // through the hurt area below.
    set_collision_layer(0);
    set_collision_mask(0);
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(blue ? "res://assets/Props/decorations/blue_mushroom"
                                                  : "res://assets/Props/decorations/red_mushroom",
                                             ArtUse::WORLD));
    _sprite->set_hframes(4);
    _sprite->set_position({0.0f, -6.0f});
    _shape = make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(4.0f));
    _shape->set_name("CollisionShape2D");
    _health = make_child<HealthComponent>();
    _health->set_name("HealthComponent");
    _health->set_owner(this);
    _health->set_max_health(MAX_HEALTH);
    _health->set_current_health(MAX_HEALTH);
    _hurt = make_child<HurtArea2D>();
    _hurt->set_name("HurtArea2D");
    _hurt->set_collision_layer(PhysicsLayers::OBSTACLE_HURT);
    // Steps: the player's and the enemies' bodies; hits: the player-side attacks on the obstacle layer.
    _hurt->set_collision_mask(PhysicsLayers::PLAYER_BODY | PhysicsLayers::ENEMY_BODY);
    _hurt->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f))->set_position({0.0f, -3.0f});
    _hurt->area_entered.connect([this](Area2D*) { _step(); }, this);
    _hurt->body_entered.connect([this](Node2D*) { _step(); }, this);
    _light = make_night_light(this, blue ? Color(0.4f, 0.7f, 1.0f, 1.0f) : Color(1.0f, 0.45f, 0.4f, 1.0f), 0.5f);
}

void Mushroom::_enter_tree() {
    StaticBody2D::_enter_tree();
    // The sheet has four frames side by side, and the remainder picks frame 0 to 3 anew on each
    // entry into the tree.
    _sprite->set_frame(int(RandomNumberGenerator::global().randi() % 4));
    register_world_light(_light);
}

void Mushroom::_step() {
    if (_dead || _health->get_current_health() <= 0) return;
    const int64_t now = int64_t(Time::get_ticks_msec());
    // Limits the sound, not the damage: two steps 30 ms apart play one sound but both hurt. The
    // starting value of -999 lets the first step sound even at time 0, as 999 is above 80.
    if (now - _last_step_msec >= STEP_SOUND_MIN_MSEC) {
        if (AudioManager* audio = autoload<AudioManager>()) audio->play_mushroom_step_sfx();
        _last_step_msec = now;
    }
    _health->take_damage(1, false);
}

void Mushroom::take_damage(int64_t amount, bool) {
    // The health test covers the gap between the last hit and the next _process, when _dead is
    // still false.
    if (_dead || _health->get_current_health() <= 0) return;
    _health->take_damage(amount, false);
}

void Mushroom::_process(double) {
    // Polling here gives steps, attacks and other health changes one common way to end, outside
    // the contact signals.
    if (!_dead && _health->get_current_health() <= 0) _burst();
}

void Mushroom::_burst() {
    // Set first, since the node lives on until its queued deletion and _process could otherwise
    // burst it again.
    _dead = true;
    // The node is queued for deletion in this same burst, so the deferred call may find it gone.
    // Deferring keeps collision changes out of a running physics step.
    WeakRef<Mushroom> self(this);
    call_deferred([self] {
        if (Mushroom* m = self.get()) {
            m->_shape->set_disabled(true);
            m->_hurt->set_monitoring(false);
            m->_hurt->set_monitorable(false);
        }
    });
    _light->set_enabled(false);
    _light->set_visible(false);
    // Done while the mushroom still has its place in the tree, before drop_mushroom queues it for
    // deletion.
    InfiniteGrasslandStreamer::mark_prop_cell_cleared(this);
    drop_mushroom();
}

void Mushroom::drop_mushroom() {
    Node* parent = get_parent();
    if (parent != nullptr) {
        set_visible(false);
        RandomNumberGenerator& rng = RandomNumberGenerator::global();
        // The inner max keeps the range valid if the minimum is set above the maximum: 5 and 2
        // give exactly 5.
        const int64_t count = rng.randi_range(drop_amount_min, std::max(drop_amount_min, drop_amount_max));
        // The pickups go to the parent, so they survive the mushroom. If the item does not load,
        // nothing drops and the node is still freed.
        if (auto item = ItemTemplates::load_item(_item_path, "Mushroom"))
            PickupSpawner::spawn_scattered(parent, get_global_position(), item, count, rng);
    }
    queue_free();
}

// ============================================================================================ Grave and torch

Grave::Grave() {
    set_name("Grave");
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load("res://assets/Props/props_atlas", ArtUse::WORLD));
    _sprite->set_region_enabled(true);
    _sprite->set_position({0.0f, -7.0f});
}

void Grave::_enter_tree() {
    Node2D::_enter_tree();
    // Left edges of five neighbouring 16-pixel pictures in the atlas row at y 256; a _region of 3
    // shows the one at x 736.
    static constexpr float XS[5] = {688.0f, 704.0f, 720.0f, 736.0f, 752.0f};
    _region = int(RandomNumberGenerator::global().randi() % 5);
    _sprite->set_region_rect(Rect2(XS[_region], 256.0f, 16.0f, 16.0f));
}

Torch::Torch() {
    set_name("Torch");
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load("res://assets/Props/decorations/torch", ArtUse::WORLD));
    sprite->set_position({0.0f, -8.0f});
    _light = make_night_light(this, Color(1.0f, 0.72f, 0.35f, 1.0f), 0.8f);
    // Replaces the height of -6 set by make_night_light, lifting the glow to the upper part of the
    // torch.
    _light->set_position({0.0f, -14.0f});
}

void Torch::_enter_tree() {
    Node2D::_enter_tree();
    // A torch that leaves the tree and comes back must not register its light a second time.
    if (_registered) return;
    _registered = true;
    register_world_light(_light);
}
