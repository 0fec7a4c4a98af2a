/*
 * Runs a single coin from its hop to its collection or expiry. The constructor builds the nodes
 * with the collision shape disabled; entering the tree registers the coin, and _ready starts one
 * timer that makes it touchable and another that removes it. launch feeds _hop, which _process
 * advances only while it bounces. Touch and outside gathering both end in try_auto_collect, where
 * _collecting lets just the first call through.
 */
#include "src/scenes/entities/pick_up_object/coin_pick_up.hpp"

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/pick_up_object/pickup_visuals.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(CoinPickUp::SCENE_PATH, CoinPickUp)

CoinPickUp::CoinPickUp() {
    set_name("CoinPickUp");
    set_collision_layer(PhysicsLayers::PICKUPS);
    set_collision_mask(PhysicsLayers::PLAYER_HURT);
    auto* shadow = make_child<Sprite2D>();
    shadow->set_name("Shadow");
    shadow->set_texture(PickupVisuals::shadow_texture());
    shadow->set_position({0.0f, 1.0f});
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load("res://assets/Icons/items/coin"));
    _sprite->set_scale({0.75f, 0.75f});
    _sprite->set_position({0.0f, -4.0f});
    _base_sprite_position = _sprite->get_position();
    _shape = make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
    _shape->set_name("CollisionShape2D");
    // Stays off until the delay in _ready has passed, so a fresh coin is not taken by touch at the
    // spot where it appears.
    _shape->set_disabled(true);
    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _anim->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_IDLE);
    _anim->add_animation("idle", PickupVisuals::make_idle_animation(_sprite, nullptr));
    // Any overlapping area arrives here; only one whose owner is a PlayerInventoryHolder collects
    // the coin.
    area_entered.connect(
        [this](Area2D* area) {
            Node* player = pickup_find_player_owner(area);
            if (player != nullptr && dynamic_cast<PlayerInventoryHolder*>(player) != nullptr) try_auto_collect(player);
        },
        this);
}

void CoinPickUp::_enter_tree() {
    Area2D::_enter_tree();
    add_to_group(GameGroups::PICKUP);
    PickupRegistry::register_pickup(this);
    // Pairs each registration with one removal in _exit_tree.
    _registered = true;
}

void CoinPickUp::_ready() {
    // launch may have run before the coin entered the tree, so processing follows the hop's
    // present state.
    set_process(_hop.bouncing);
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    WeakRef<CoinPickUp> weak(this);
    // The timers can outlast the coin, so their callbacks hold it weakly and do nothing once it is
    // gone.
    tree->create_timer(PickUp::COLLISION_DELAY_SEC, false)->timeout.connect([weak] {
        CoinPickUp* p = weak.get();
        if (p == nullptr) return;
        p->_shape->set_disabled(false);
        GameSettings* settings = autoload<GameSettings>();
        if (settings != nullptr && settings->is_pickup_float_enabled()) p->_anim->play("idle");
    });
    // An infinite or NaN lifetime falls back to the default. Zero or less starts no timer, and the
    // coin then stays until something else removes it.
    double life = std::isfinite(max_lifetime_sec) ? max_lifetime_sec : PickUp::DEFAULT_LIFETIME_SEC;
    if (life > 0.0)
        tree->create_timer(life, true)->timeout.connect([weak] {
            if (CoinPickUp* p = weak.get(); p != nullptr && !p->is_queued_for_deletion()) p->queue_free();
        });
}

void CoinPickUp::_exit_tree() {
    if (_registered) PickupRegistry::unregister_pickup(this);
    _registered = false;
    Area2D::_exit_tree();
}

void CoinPickUp::launch(Vector2 direction, double speed, double initial_height) {
    _hop.launch(direction, speed, initial_height);
    set_process(_hop.bouncing);
}

void CoinPickUp::_process(double delta) {
    _hop.step(delta, *this);
    // Height lifts the sprite alone, while the shadow keeps its offset. At height 20 the sprite
    // goes from (0, -4) to (0, -24).
    _sprite->set_position(_base_sprite_position - Vector2(0.0f, float(_hop.height)));
    if (!_hop.bouncing) set_process(false);
}

bool CoinPickUp::try_auto_collect(Node* player) {
    (void)player;
    if (_collecting) return false;
    // queue_free does not remove the coin at once, so this flag stops a second touch or gather
    // from paying out again.
    _collecting = true;
    _hop.stop();
    WeakRef<CollisionShape2D> shape(_shape);
    // The call may come from area_entered, while overlaps are still being reported, so the shape
    // is switched off afterwards.
    call_deferred([shape] {
        if (CollisionShape2D* s = shape.get()) s->set_disabled(true);
    });
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->play_coin_collect_fx(get_global_position(), 1);
    queue_free();
    return true;
}

void CoinPickUp::apply_pickup_quality_visuals() {
    // A coin that is leaving or outside the tree keeps its state; otherwise the clip is stopped
    // first so that a changed float setting takes effect.
    if (_collecting || is_queued_for_deletion() || !is_inside_tree()) return;
    _anim->stop(true);
    GameSettings* settings = autoload<GameSettings>();
    if (settings == nullptr || settings->is_pickup_float_enabled()) _anim->play("idle");
}
