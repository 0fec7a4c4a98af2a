/*
 * Free functions that assemble a melee tool: some hang named child nodes under a parent, others
 * fill an animation clip with tracks. A clip starts empty from make_clip and gains tracks call by
 * call. The value tracks' callbacks capture their target as a raw pointer, so the target has to
 * live as long as the clip can play.
 */
#include "src/scenes/tools/melee_tool_parts.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace MeleeToolParts {

Sprite2D* add_sprite(Node* parent, const std::string& texture, int hframes, Vector2 grip) {
    auto* sprite = parent->make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load(texture));
    sprite->set_hframes(hframes < 1 ? 1 : hframes);
    sprite->set_centered(false);
    // An uncentered sprite is drawn from its top left corner, so the negative offset brings the
    // grip to the origin: with grip (1, 9) drawing starts at (-1, -9).
    sprite->set_offset(-grip);
    return sprite;
}

HitArea2D* add_hit_area(Node* parent, Ref<Shape2D> shape, Vector2 position, uint32_t mask) {
    return add_player_hit_area(parent, {std::move(shape), mask, position, {}, false});
}

Timer* add_timer(Node* parent, const char* name, double wait_time) {
    auto* timer = parent->make_child<Timer>();
    timer->set_name(name);
    timer->set_one_shot(true);
    timer->set_wait_time(wait_time);
    return timer;
}

AnimationPlayer* add_animation_player(Node* parent) {
    auto* player = parent->make_child<AnimationPlayer>();
    player->set_name("AnimationPlayer");
    return player;
}

std::shared_ptr<Animation> make_clip(double length) {
    auto clip = std::make_shared<Animation>();
    clip->set_length(length);
    return clip;
}

void add_rotation_track(Animation& clip, Node2D* target, const std::string& path, std::initializer_list<Key> keys) {
    const int t = clip.add_value_track(
        path, "rotation",
        [target](const Variant& v) {
            // Keys are stored as double radians, so -45 degrees arrives here as about -0.785; a
            // value of another type is ignored.
            if (v.is<double>()) target->set_rotation(float(v.get<double>()));
        },
        Animation::INTERPOLATION_LINEAR);
    for (const Key& k : keys) clip.insert_value_key(t, k.time, Variant(double(Math::deg_to_rad(k.value))));
}

void add_offset_x_track(Animation& clip, Node2D* target, const std::string& path, std::initializer_list<Key> keys) {
    const int t = clip.add_value_track(
        path, "position:x",
        [target](const Variant& v) {
            // Only x is keyed; y is read back at each update so that the track leaves it as it is.
            if (v.is<double>()) target->set_position(Vector2(float(v.get<double>()), target->get_position().y));
        },
        Animation::INTERPOLATION_LINEAR);
    for (const Key& k : keys) clip.insert_value_key(t, k.time, Variant(double(k.value)));
}

void add_window_track(Animation& clip, HitArea2D* area, const std::string& path, double start, double end) {
    const int t = clip.add_value_track(path, "monitoring", [area](const Variant& v) {
        if (v.is<bool>()) area->set_monitoring(v.get<bool>());
    });
    // The key at 0 makes a replayed clip start with the area off. The three keys need 0 < start <
    // end to describe one window.
    clip.insert_value_key(t, 0.0, Variant(false));
    clip.insert_value_key(t, start, Variant(true));
    clip.insert_value_key(t, end, Variant(false));
}

void add_call(Animation& clip, const std::string& path, double time, std::function<void()> fn) {
    int t = clip.find_track(path);
    // Calls on one path share a method track. If find_track gives nothing, or a track of another
    // kind such as a value track posing the same node, a new method track is added.
    if (t < 0 || clip.track(t).kind != Animation::Track::METHOD) t = clip.add_method_track(path);
    clip.insert_method_key(t, time, std::move(fn));
}

} // namespace MeleeToolParts
