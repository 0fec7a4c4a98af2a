/*
 * Moves a follower toward a point behind the player, turns and animates it, and lets healing
 * species restore health. setup stores the pet, species and player and defers _install_visuals,
 * which swaps the placeholder for parts taken from a boss scene. From then on _physics_process
 * drives everything: it smooths _behind, steers to the point derived from it, then updates facing,
 * clip and heal timer. The player and manager are held weakly and looked up again at each use, so
 * either may vanish between steps. Until the visuals exist, _visuals and _anim are null and the
 * facing and animation steps do nothing.
 */
#include "src/scenes/entities/pets/pet_entity.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(PetEntity::SCENE_PATH, PetEntity)

namespace {
// Share of the remaining gap to close in one step, written as an exponential so the result does
// not depend on the step length: two half steps leave the same gap as one full step. At rate 10
// and a delta of 1/60 it is about 0.15; at rate 3, about 0.05.
float smooth_fraction(double rate, double delta) { return float(1.0 - std::exp(-rate * delta)); }
} // namespace

PetEntity::PetEntity() {
    set_name("PetEntity");
    // Only walls and props stop a follower: it passes through the player, monsters and pickups.
    set_collision_layer(0);
    // The pet sits on no layer itself, so other bodies' masks cannot find it.
    set_collision_mask(PhysicsLayers::WALLS);
    auto shape = std::make_unique<CollisionShape2D>();
    shape->set_name("CollisionShape2D");
    auto circle = std::make_shared<CircleShape2D>();
    circle->set_radius(4.0f);
    shape->set_shape(circle);
    // A radius of 4 centred 4 above the origin puts the bottom of the circle exactly on the pet's
    // origin.
    shape->set_position({0.0f, -4.0f});
    add_child(std::move(shape));
    auto placeholder = std::make_unique<Sprite2D>();
    placeholder->set_name("PlaceholderSprite");
    if (Ref<Texture2D> t = TextureLoader::load(PLACEHOLDER_SPRITE)) placeholder->set_texture(t);
    placeholder->set_position({0.0f, -6.0f});
    // The tree owns the sprite; this plain pointer is kept so that _install_visuals can remove it.
    _placeholder = static_cast<Node2D*>(add_child(std::move(placeholder)));
}

PetEntity::~PetEntity() = default;

// These are multipliers for the body's own colour, so white leaves it unchanged. The support
// subtype is looked at only when the pet is not a combat one.
Color PetEntity::role_tint(const PetSpeciesData* species) {
    if (species == nullptr) return Color(1, 1, 1, 1);
    if (species->pet_type == PetSpeciesData::COMBAT) return Color(1.0f, 0.92f, 0.82f, 1);
    switch (species->support_subtype) {
    case PetSpeciesData::HEAL: return Color(0.82f, 1.0f, 0.88f, 1);
    case PetSpeciesData::DEFENSE: return Color(0.82f, 0.9f, 1.0f, 1);
    case PetSpeciesData::MAX_HP: return Color(1.0f, 0.86f, 0.86f, 1);
    case PetSpeciesData::MIXED: return Color(0.92f, 0.88f, 1.0f, 1);
    default: return Color(0.9f, 0.95f, 1.0f, 1);
    }
}

// The player must be stored before the direction is worked out, since _desired_behind reads it.
// Setting _behind directly here makes the pet start on the right side instead of swinging round
// from the default (0, 1).
void PetEntity::setup(const PetRef& pet, const std::shared_ptr<PetSpeciesData>& species, Player* player, int64_t slot) {
    _pet = pet;
    _species = species;
    _player = WeakRef<Player>(player);
    // Looked up once: the physics step asks it every frame whether the player is dead.
    _manager = WeakRef<PlayerManager>(autoload<PlayerManager>());
    // Forces the heal figures to be fetched again, as the cached ones may belong to another
    // species.
    _heal_known = false;
    follow_slot = std::max<int64_t>(0, slot);
    add_to_group(GameGroups::PET);
    if (Player* p = _live_player()) {
        const Vector2 d = _desired_behind();
        if (d.length_squared() > 1e-6f) _behind = d.normalized();
        (void)p;
    }
    _heal_cooldown = 0.0;
    if (species != nullptr && species->pet_type == PetSpeciesData::SUPPORT) {
        const int64_t level = pet ? pet->level : 1;
        const int64_t stars = pet ? pet->star_level : 0;
        const bool heals =
            species->support_subtype == PetSpeciesData::HEAL ||
            (species->support_subtype == PetSpeciesData::MIXED && species->get_heal_tick_amount(level, stars) > 0);
        // Half an interval comes first: with 10 seconds between heals, the first falls due after
        // 5. A mixed species counts only if its tick amount is above 0, and a missing pet record
        // is treated as level 1 with no stars.
        if (heals) _heal_cooldown = species->get_heal_interval_sec(level, stars) * 0.5;
    }
    WeakRef<PetEntity> weak(this);
    if (SceneTree* tree = SceneTree::get_singleton()) {
        // The call is queued with a weak reference because the pet may be freed before it runs.
        // The _installed test keeps a second setup from building the look twice.
        tree->call_deferred([weak] {
            if (PetEntity* self = weak.get(); self && !self->_installed) self->_install_visuals();
        });
    }
}

// A player already queued for deletion counts as gone, so callers need only a null check.
Player* PetEntity::_live_player() const {
    Player* p = _player.get();
    return p != nullptr && is_instance_valid(p) && !p->is_queued_for_deletion() ? p : nullptr;
}

Vector2 PetEntity::get_follow_world_position() const {
    Player* p = _live_player();
    if (p == nullptr) return get_global_position();
    // With the player at (100, 50) and _behind (0, 1), slot 0 aims for (100, 72) and slot 1 for
    // (100, 96). Without a player the pet's own position is returned, which means no movement.
    return p->get_global_position() + _behind * float(FOLLOW_DISTANCE + double(follow_slot) * FOLLOW_SPACING);
}

Vector2 PetEntity::_desired_behind() const {
    Player* p = _live_player();
    if (p == nullptr) return {};
    // The limit is a squared speed, so movement counts above 5 px/s. A velocity of (30, 40) gives
    // (-0.6, -0.8); slower drift falls back to the aim, which keeps the direction from jittering.
    if (p->velocity.length_squared() > 25.0f) return -p->velocity.normalized();
    return -p->get_effective_aim();
}

void PetEntity::_refresh_heal_numbers() {
    // The numbers depend on the pet's level and stars only; a feeding or a fusion changes them.
    if (_pet == nullptr || _species == nullptr) return;
    if (_heal_known && _heal_level == _pet->level && _heal_stars == _pet->star_level) return;
    _heal_known = true;
    _heal_level = _pet->level;
    _heal_stars = _pet->star_level;
    _heal_amount = _species->get_heal_tick_amount(_heal_level, _heal_stars);
    _heal_interval = _species->get_heal_interval_sec(_heal_level, _heal_stars);
}

// A pure healer qualifies whatever its amount, a mixed one only with an amount above 0. The
// refresh has to come first, because both this test and _tick_heal read the cached figures.
bool PetEntity::_can_heal() {
    if (_species == nullptr || _pet == nullptr) return false;
    if (_species->support_subtype != PetSpeciesData::HEAL && _species->support_subtype != PetSpeciesData::MIXED)
        return false;
    _refresh_heal_numbers();
    return _species->support_subtype == PetSpeciesData::HEAL || _heal_amount > 0;
}

void PetEntity::_physics_process(double delta) {
    Player* p = _live_player();
    PlayerManager* manager = _manager.get();
    // Returning here also skips _tick_heal, which is what freezes the cooldown. A missing manager
    // does not count as a dead player.
    if (p == nullptr || (manager != nullptr && manager->is_player_dead)) {
        set_visible(false);
        velocity = {};
        _play("idle");
        return;
    }
    set_visible(true);
    const Vector2 desired = _desired_behind();
    if (desired.length_squared() > 1e-6f) {
        Vector2 next = _behind.lerp(desired, smooth_fraction(BEHIND_DIR_SMOOTH, delta));
        // When the player reverses, the blend of two opposite directions can come close to zero
        // and has no usable direction; the desired one is then taken as it is.
        _behind = next.length_squared() > 1e-6f ? next.normalized() : desired;
    }
    const Vector2 offset = get_follow_world_position() - get_global_position();
    double speed = std::max(p->speed, MIN_FOLLOW_SPEED);
    // The multiplier is applied after the floor, so the lowest speed asked for is 18 × 0.78 =
    // 14.04. A player with speed 60 who is moving at 100 gives 78.
    speed = std::max(speed, double(p->velocity.length())) * FOLLOW_SPEED_MULT;
    // Inside STOP_DISTANCE the target velocity is zero, but the blend below still lets the pet
    // glide to rest.
    const Vector2 wanted = offset.length() > float(STOP_DISTANCE) ? offset.normalized() * float(speed) : Vector2{};
    velocity = velocity.lerp(wanted, smooth_fraction(MOVE_SMOOTH, delta));
    move_and_slide();
    _update_facing();
    // The blended velocity only approaches zero, so a small threshold is needed for the idle clip
    // to return.
    _play(velocity.length() > 1.0f ? "walk" : "idle");
    _tick_heal(delta);
}

void PetEntity::_update_facing() {
    if (_visuals == nullptr) return;
    Player* p = _live_player();
    if (p == nullptr) return;
    const float x = p->velocity.length_squared() > 25.0f ? p->velocity.x : p->get_effective_aim().x;
    // A nearly vertical direction keeps the last facing, so the sprite does not flip back and
    // forth.
    if (std::fabs(x) <= 0.01f) return;
    bool right = x > 0.0f;
    if (_species != nullptr && _species->pet_visual_flip_facing) right = !right;
    _facing_right = right;
    // Facing right mirrors the art with a negative x scale. This replaces the scale of the visuals
    // node only; the size of the pet is set on the pet itself.
    _visuals->set_scale({right ? -1.0f : 1.0f, 1.0f});
}

void PetEntity::_play(const char* name) {
    if (_anim == nullptr || _current_anim == name) return;
    if (_anim->has_animation(name)) {
        _current_anim = name;
        _anim->play(name);
    } else if (std::string_view(name) == "walk" && _anim->has_animation("idle")) {
        // A body without a walk clip idles while moving. Without this return, each moving step
        // would start idle again from the beginning.
        if (_current_anim == "idle") return;
        _current_anim = "idle";
        _anim->play("idle");
    }
}

void PetEntity::_tick_heal(double delta) {
    if (!_can_heal()) return;
    Player* p = _live_player();
    if (p == nullptr || p->health_component == nullptr) return;
    _heal_cooldown -= delta;
    if (_heal_cooldown > 0.0) return;
    // The timer restarts before the health check, so a tick at full health is used up, not saved.
    // With a 5 second interval, a player hurt 1 second after such a tick waits another 4.
    _heal_cooldown = _heal_interval;
    if (p->health_component->get_current_health() >= p->health_component->get_max_health()) return;
    _heal_player(_heal_amount);
}

void PetEntity::_heal_player(int64_t amount) {
    if (Player* p = _live_player()) p->heal(amount);
}

void PetEntity::_install_visuals() {
    if (_installed) return;
    // Set before the work starts, so a boss scene that cannot be found is not tried again.
    _installed = true;
    if (_placeholder != nullptr) {
        _placeholder->queue_free();
        _placeholder = nullptr;
    }
    const std::string source = _species != nullptr && !_species->boss_visual_source.empty()
                                   ? _species->boss_visual_source
                                   : std::string(DEFAULT_BOSS_VISUAL_SOURCE);
    const double scale = _species != nullptr && _species->pet_visual_scale > 0.0 ? _species->pet_visual_scale
                                                                                 : PetSpeciesData::DEFAULT_VISUAL_SCALE;
    if (!SceneRegistry::has(source)) {
        push_warning("PetEntity: missing boss visual " + source);
        return;
    }
    // This instance is only a source of parts. Nodes to keep are detached from it and handed to
    // the pet, so the pointers to them stay valid after the boss is destroyed.
    std::unique_ptr<Node> boss = SceneRegistry::instantiate(source);
    if (boss == nullptr) {
        push_warning("PetEntity: missing boss visual " + source);
        return;
    }
    if (Node* shadow = boss->find_child("Shadow", false)) add_child(boss->remove_child(shadow));
    if (Node* visuals = boss->find_child("Visuals", false)) {
        _visuals = dynamic_cast<Node2D*>(visuals);
        // The boss's combat parts stay behind: its effect sprites and whatever its hand holds.
        for (const char* name : {"ExplosionSprite", "SmokeSprite"})
            if (Node* n = visuals->find_child(name, false)) visuals->remove_child(n);
        if (Node* hand = visuals->find_child("HandPivot", true))
            for (Node* c : hand->get_children()) hand->remove_child(c);
        _body = dynamic_cast<AnimatedSprite2D*>(visuals->find_child("Body", false));
        add_child(boss->remove_child(visuals));
    }
    // The boss's clips may call into the boss itself; the follower only walks and idles, so it takes
    // a player of its own with "idle" and "walk" stepping the body sprite it now owns.
    if (_body != nullptr && _body->get_sprite_frames() != nullptr) {
        auto anim = std::make_unique<AnimationPlayer>();
        anim->set_name("AnimationPlayer");
        // The staging player receives the full set of clips and is dropped at the end of this
        // block; only the two wanted clips are carried over.
        auto staging = std::make_unique<AnimationPlayer>();
        EnemySceneKit::build_animations(staging.get(), _body, _body->get_sprite_frames());
        for (const char* name : {"idle", "walk"})
            if (staging->has_animation(name)) anim->add_animation(name, staging->get_animation(name));
        anim->set_root_node(this);
        if (anim->has_animation("idle")) anim->set_autoplay("idle");
        _anim = static_cast<AnimationPlayer*>(add_child(std::move(anim)));
        // An empty name makes sure the next call is not skipped as already playing.
        _current_anim.clear();
        _play("idle");
    }
    set_scale({float(scale), float(scale)});
    // Multiplying keeps any colour the boss body already had and lays the role tint over it.
    if (_body != nullptr && _species != nullptr) _body->set_modulate(_body->get_modulate() * role_tint(_species.get()));
    boss.reset();
    // Applies the facing at once, since the new visuals have not been mirrored yet.
    _update_facing();
}
