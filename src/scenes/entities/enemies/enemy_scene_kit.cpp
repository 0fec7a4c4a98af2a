/*
 * Assembles the node tree that a monster's constructor calls for, driven by the numbers and art
 * paths in an EnemySceneSpec. The sheet is loaded once per build; its frames go to the body sprite
 * and also to build_animations, which turns them into clips for the AnimationPlayer, so states
 * play clips and the clips drive the sprite. Nodes are found later by the names given here, so
 * renaming one breaks those lookups. Apart from building, it registers corpse scenes and warms the
 * art of a monster together with what it leaves behind on death.
 */
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/corpse/corpse.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

// Names the node before it enters the parent, so it is never in the tree unnamed. The parent takes
// ownership; the pointer handed back is only for further set-up.
template <class T>
T* named(Node* parent, std::unique_ptr<T> node, const char* name) {
    node->set_name(name);
    return parent->add_child(std::move(node));
}

// The animation names of every monster's sheet, each kept once for the process's life: a frame track's
// setter holds the sprite and the name's address, small enough to sit inside the track's function rather
// than in a block of its own on the heap that every monster's animation reads each frame.
const std::string* kept_name(const std::string& name) {
    // An unordered_set keeps its elements at fixed addresses even when it rehashes, so a pointer
    // given out earlier stays good as more names arrive. Inserting a name already present returns
    // the existing element, so equal names share one address. Nothing may be erased from this set,
    // as tracks go on holding these pointers.
    static std::unordered_set<std::string> names;
    return &*names.insert(name).first;
}

} // namespace

void EnemySceneKit::build_animations(AnimationPlayer* player, AnimatedSprite2D* sprite,
                                     const Ref<SpriteFrames>& frames) {
    if (player == nullptr || sprite == nullptr || frames == nullptr) return;
    for (const std::string& name : frames->get_animation_names()) {
        const int count = frames->get_frame_count(name);
        // An animation without frames gets no clip at all, so has_animation on the player answers
        // false for it.
        if (count <= 0) continue;
        // The floor of 0.1 keeps a zero or negative sheet speed from dividing by zero below. Six
        // frames at 12 fps make a clip of 0.5 s; at speed 0 the same six would last 60 s.
        const double fps = std::max(0.1, double(frames->get_animation_speed(name)));
        auto clip = std::make_shared<Animation>();
        clip->set_length(double(count) / fps);
        clip->set_loop_mode(frames->get_animation_loop(name) ? Animation::LOOP_LINEAR : Animation::LOOP_NONE);
        const std::string* kept = kept_name(name);
        const int track = clip->add_value_track("Visuals/Body", "frame", [sprite, kept](const Variant& v) {
            // The animation is switched before the frame, because a frame number only has meaning
            // within its own animation. Both setters run only on a real change, as this function
            // is called again and again during playback.
            if (sprite->get_animation() != *kept) sprite->set_animation(*kept);
            const int f = int(v.as_int());
            if (sprite->get_frame() != f) sprite->set_frame(f);
        });
        // Frame i starts at i / fps. Four frames at 8 fps get keys at 0, 0.125, 0.25 and 0.375 s
        // in a clip of 0.5 s, so the last frame is also shown for its full 0.125 s.
        for (int i = 0; i < count; ++i) clip->insert_value_key(track, double(i) / fps, Variant(int64_t(i)));
        player->add_animation(name, clip);
    }
}

void EnemySceneKit::build(Enemy* enemy, const EnemySceneSpec& spec) {
    enemy->set_collision_layer(PhysicsLayers::ENEMY_BODY);
    enemy->set_collision_mask(PhysicsLayers::WALLS);
    auto* body_shape = named(enemy, std::make_unique<CollisionShape2D>(), "CollisionShape2D");
    auto circle = std::make_shared<CircleShape2D>();
    circle->set_radius(spec.body_radius);
    body_shape->set_shape(circle);
    // Lifts the circle by its own radius so that its lowest point rests on the enemy's origin, at
    // the feet. With the default radius of 5 it spans y from -10 to 0.
    body_shape->set_position({0.0f, -spec.body_radius});

    auto* shadow = named(enemy, std::make_unique<Sprite2D>(), "Shadow");
    if (Ref<Texture2D> t = TextureLoader::load(spec.shadow, ArtUse::WORLD)) shadow->set_texture(t);

    auto* visuals = named(enemy, std::make_unique<Node2D>(), "Visuals");
    auto* body = named(visuals, std::make_unique<AnimatedSprite2D>(), "Body");
    auto* anim = named(enemy, std::make_unique<AnimationPlayer>(), "AnimationPlayer");
    std::string error;
    Ref<SpriteFrames> frames = SpriteFrames::load_sheet(spec.sheet, &error);
    // A sheet that fails to load is logged and the build goes on: the body has no frames and the
    // player no clips. Code that plays a clip should therefore ask has_animation first.
    if (frames == nullptr) {
        push_error("EnemySceneKit: " + spec.sheet + ": " + error);
    } else {
        body->set_sprite_frames(frames);
        build_animations(anim, body, frames);
    }

    auto* sparks = named(enemy, std::make_unique<CPUParticles2D>(), "HitGPUParticles");
    sparks->set_position({0.0f, spec.hurt_offset.y});
    sparks->set_emitting(false);
    sparks->set_one_shot(true);
    sparks->set_amount(8);
    sparks->set_lifetime(0.25);
    sparks->set_explosiveness(1.0f);
    sparks->set_spread(40.0f);
    sparks->set_initial_velocity(60.0f, 120.0f);
    sparks->set_damping(200.0f);
    sparks->set_scale_amount(1.0f, 2.0f);
    sparks->set_scale_end(0.2f);
    sparks->set_color(Color::from_html("#FFF2B3"));
    sparks->set_color_end(Color(1.0f, 0.6f, 0.2f, 0.0f));

    auto* point = named(enemy, std::make_unique<Node2D>(), "DamageSpawningPoint");
    // The heights above the head all hang on spec.top. With the default of -24 the number point is
    // at -22, the bar at -24 and the alert at -30.
    point->set_position({0.0f, spec.top + 2.0f});

    auto* hit = named(enemy, std::make_unique<HitArea2D>(), "HitArea2D");
    hit->set_collision_layer(PhysicsLayers::ENEMY_HITS);
    hit->set_collision_mask(PhysicsLayers::PLAYER_HURT);
    hit->set_position({0.0f, spec.hurt_offset.y});
    auto* hit_shape = named(hit, std::make_unique<CollisionShape2D>(), "CollisionShape2D");
    auto hit_circle = std::make_shared<CircleShape2D>();
    hit_circle->set_radius(spec.hit_radius);
    hit_shape->set_shape(hit_circle);
    // Pushes the circle out along the area's own x axis, so turning the area swings the circle
    // around the enemy. By default it covers 1 to 19 px from the area's centre (reach 10, radius
    // 9).
    hit_shape->set_position({spec.hit_reach, 0.0f});
    hit->enabled_immediate(false);

    auto* hurt = named(enemy, std::make_unique<HurtArea2D>(), "HurtArea2D");
    hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
    // An empty mask means the hurt area looks for nothing itself; it is there to be found by areas
    // whose mask holds ENEMY_HURT.
    hurt->set_collision_mask(0);
    auto* hurt_shape = named(hurt, std::make_unique<CollisionShape2D>(), "CollisionShape2D");
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size(spec.hurt_size);
    hurt_shape->set_shape(box);
    hurt_shape->set_position(spec.hurt_offset);

    auto* agent = named(enemy, std::make_unique<NavigationAgent2D>(), "NavigationAgent2D");
    agent->set_radius(spec.agent_radius);
    agent->set_path_desired_distance(4.0f);
    agent->set_target_desired_distance(6.0f);
    agent->set_path_max_distance(32.0f);
    agent->set_neighbor_distance(40.0f);
    agent->set_max_neighbors(6);
    agent->set_time_horizon(0.5f);
    agent->set_avoidance_enabled(spec.avoidance);

    auto* alert = named(enemy, std::make_unique<Sprite2D>(), "AlertSprite");
    if (Ref<Texture2D> t = TextureLoader::load(spec.alert, ArtUse::WORLD)) alert->set_texture(t);
    alert->set_position({0.0f, spec.top - 6.0f});
    // Zero scale keeps the alert from showing until something scales it up.
    alert->set_scale({0.0f, 0.0f});

    auto* health = named(enemy, std::make_unique<HealthComponent>(), HealthComponent::NODE_NAME);
    health->set_max_health(spec.max_health);
    health->set_current_health(spec.max_health);

    auto* bar = named(enemy, std::make_unique<CustomHealthBar>(), "CustomHealthBar");
    // Half the bar's width of 16 to the left, which centres it on the enemy.
    bar->set_position({-8.0f, spec.top});
    bar->set_size({16.0f, 2.0f});
}

bool EnemySceneKit::register_corpse(const char* scene, const char* sprite) {
    // The lambda keeps its own std::string copy of the sprite path, so the caller's pointer need
    // not outlive this call. Each corpse made gets the path before it is handed out.
    SceneRegistry::register_scene(scene, [texture = std::string(sprite)] {
        auto c = std::make_unique<Corpse>();
        c->corpse_sprite = texture;
        return std::unique_ptr<Node>(std::move(c));
    });
    return true;
}

void EnemySceneKit::warm(const std::string& scene) {
    if (scene.empty() || !SceneRegistry::has(scene)) return;
    SceneRegistry::warm(scene, [](Node& made) {
        auto* enemy = dynamic_cast<Enemy*>(&made);
        if (enemy == nullptr) return;
        // The follow-up scenes are read from a built instance because each kind sets them as
        // members, not in a table. They are warmed without a callback, so the chain ends after
        // this one step.
        for (const std::string* after : {&enemy->corpse_packed, &enemy->death_packed})
            if (!after->empty() && SceneRegistry::has(*after)) SceneRegistry::warm(*after);
    });
}

void EnemySceneKit::warm_and_keep(const std::string& scene, std::vector<Ref<Texture2D>>& keep) {
    if (scene.empty() || !SceneRegistry::has(scene)) return;
    // The callback holds the caller's vector by reference, so the textures of the follow-up scenes
    // land in the same list as the monster's own.
    SceneRegistry::warm_and_keep(scene, keep, [&keep](Node& made) {
        auto* enemy = dynamic_cast<Enemy*>(&made);
        if (enemy == nullptr) return;
        for (const std::string* after : {&enemy->corpse_packed, &enemy->death_packed})
            if (!after->empty() && SceneRegistry::has(*after)) SceneRegistry::warm_and_keep(*after, keep);
    });
}
