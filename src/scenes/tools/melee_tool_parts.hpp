#pragma once
// MeleeToolParts: the pieces the melee tool scenes build themselves from — the in-hand sprite sheet with
// its grip at the tool's origin, a switched-off hit area, the one-shot timers, and swing animations made
// of keyed poses of the sprite. A swing may also carry the authored hit window as "monitoring" keys of
// its hit area (the tool turns those tracks off when it enters the tree and switches the area from code)
// and call keys (the combo timer, the finisher's dash).

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/physics/shape_2d.hpp"

class Animation;
class AnimationPlayer;
class HitArea2D;
class Node;
class Node2D;
class Sprite2D;
class Timer;

namespace MeleeToolParts {

// One key of a pose track: time in seconds, value (degrees for rotation, px for an offset).
struct Key {
    double time;
    float value;
};

// The in-hand sheet `texture` ("res://assets/Tools/..."), `hframes` skins in a row, drawn so that the
// cell point `grip` sits on the tool's origin.
Sprite2D* add_sprite(Node* parent, const std::string& texture, int hframes, Vector2 grip);
// A hit area named "HitArea2D" with one shape, switched off, on the player's hit layer with `mask`.
HitArea2D* add_hit_area(Node* parent, Ref<Shape2D> shape, Vector2 position, uint32_t mask);
Timer* add_timer(Node* parent, const char* name, double wait_time);
AnimationPlayer* add_animation_player(Node* parent);

// A clip of `length` seconds whose tracks pose `target` (reached from the tool as `path`).
std::shared_ptr<Animation> make_clip(double length);
void add_rotation_track(Animation& clip, Node2D* target, const std::string& path, std::initializer_list<Key> keys);
void add_offset_x_track(Animation& clip, Node2D* target, const std::string& path, std::initializer_list<Key> keys);
// The authored window as monitoring keys of `area` (on at `start`, off at `end`).
void add_window_track(Animation& clip, HitArea2D* area, const std::string& path, double start, double end);
void add_call(Animation& clip, const std::string& path, double time, std::function<void()> fn);

} // namespace MeleeToolParts
