/*
 * Each physics step updates the shake offset, eases the look-ahead towards its target, then eases
 * the camera's position towards the body plus that look-ahead; the base class step runs last, on
 * the finished values. The static shake finds its camera through the group joined on entering the
 * tree and only sets a strength, which later physics steps turn into movement and wear down.
 */
#include "src/scripts/game_camera.hpp"

#include <cmath>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"

namespace {
// Eases `from` towards `to` by a fraction that depends only on the elapsed time.
Vector2 ease_towards(Vector2 from, Vector2 to, float delta, float speed) {
    // At speed 10 a step of 1/60 s covers about 15% of the remaining distance. Two half steps
    // cover as much as one whole step, and the fraction stays below 1, so a long frame cannot
    // overshoot.
    const float f = 1.0f - std::exp(-delta * speed);
    return from + (to - from) * f;
}
} // namespace

GameCamera::GameCamera() {
    set_name("GameCamera");
    // The camera smooths by itself; the engine's smoothing would lag it twice.
    set_position_smoothing_enabled(false);
    noise_texture = std::make_shared<NoiseGenerator>(1, 0.02);
}

GameCamera::~GameCamera() = default;

GameCamera* GameCamera::current() {
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    // The newest camera in the tree takes over.
    const std::vector<Node*> cameras = tree->get_nodes_in_group(GameGroups::GAME_CAMERA);
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it)
        if (auto* camera = dynamic_cast<GameCamera*>(*it); camera && !camera->is_queued_for_deletion()) return camera;
    return nullptr;
}

bool GameCamera::_shake_setting_on() {
    const GameSettings* settings = autoload<GameSettings>();
    // Without the settings service the saved default holds: shake off.
    return settings != nullptr && settings->is_camera_shake_enabled();
}

void GameCamera::shake(float shake_percent) {
    GameCamera* camera = current();
    if (!_shake_setting_on() || camera == nullptr) return;
    camera->current_shake_percentage = Math::clamp(shake_percent, 0.0f, 1.0f);
}

Node2D* GameCamera::get_player() const { return dynamic_cast<Node2D*>(get_parent()); }

void GameCamera::snap_to_player() {
    Node2D* player = get_player();
    if (player == nullptr || !is_instance_valid(player) || player->is_queued_for_deletion()) return;
    set_enabled(true);
    // The eased look-ahead is state carried between steps; left alone, it would pull the camera
    // off the body again on the next one.
    _current_lookahead_offset = Vector2();
    current_shake_percentage = 0.0f;
    set_offset(Vector2());
    set_global_position(player->get_global_position());
    reset_smoothing();
    make_current();
}

Vector2 GameCamera::compute_lookahead_target() const {
    if (!_shake_setting_on()) return Vector2();
    if (OS::is_phone() && mobile_direction_lookahead) {
        Vector2 dir;
        Node2D* player = get_player();
        if (const auto* source = dynamic_cast<const CameraLookAheadSource*>(player)) {
            dir = source->get_effective_aim();
            // The limit is on the squared length, so input shorter than 0.01 counts as none. The
            // order is aim, then movement, then the way the body faces.
            if (dir.length_squared() <= 0.0001f) dir = source->get_movement_vector();
        }
        if (dir.length_squared() <= 0.0001f) {
            const auto* visuals =
                player ? dynamic_cast<const Node2D*>(player->get_node_or_null(VISUALS_NODE)) : nullptr;
            // Without a visuals node the body counts as facing right, so this branch always has a
            // direction to normalize.
            dir = (visuals == nullptr || visuals->get_scale().x >= 0.0f) ? Vector2(1, 0) : Vector2(-1, 0);
        }
        return dir.normalized() * mouse_lookahead_distance;
    }
    const Vector2 center = get_viewport_rect().size * 0.5f;
    if (center.x <= 0.0f || center.y <= 0.0f) return Vector2();
    const Vector2 mouse = Input::get_singleton().get_mouse_position();
    // Each axis runs from -1 to 1 across the viewport. At 1920x1080 a pointer at (1440, 540) gives
    // (0.5, 0), or 25 pixels to the right at the default distance. A corner gives (1, 1), which is
    // cut to length 1 so that diagonals reach no further than the sides.
    Vector2 d((mouse.x - center.x) / center.x, (mouse.y - center.y) / center.y);
    if (d.length() > 1.0f) d = d.normalized();
    return d * mouse_lookahead_distance;
}

void GameCamera::_shake_step(float delta) {
    if (!_shake_setting_on()) {
        // Switching the setting off in the middle of a shake recentres the view on the next step.
        current_shake_percentage = 0.0f;
        set_offset(Vector2());
        return;
    }
    if (current_shake_percentage <= 0.0f) return;
    noise_offset_x += NOISE_GROWTH * delta;
    noise_offset_y += NOISE_GROWTH * delta;
    float nx = 0.0f, ny = 0.0f;
    if (noise_texture) {
        // The two axes read the noise along different lines, so they do not move in step.
        nx = float(noise_texture->get_noise_2d(noise_offset_x, 0.0));
        ny = float(noise_texture->get_noise_2d(0.0, noise_offset_y));
    }
    const float p = current_shake_percentage;
    // Squaring makes the shake fade faster than its strength: at 0.5 the noise is scaled by 6 *
    // 0.25 = 1.5 pixels. The decay of 10 per second ends a full shake in about 0.1 s.
    set_offset(Vector2(nx, ny) * shake_strength * (p * p));
    current_shake_percentage = std::max(p - SHAKE_DECAY_RATE * delta, 0.0f);
}

void GameCamera::_physics_process(double delta) {
    const float dt = float(delta);
    _shake_step(dt);
    const Vector2 target = compute_lookahead_target();
    _current_lookahead_offset = ease_towards(_current_lookahead_offset, target, dt, lookahead_smoothing_speed);
    if (Node2D* player = get_player()) {
        const Vector2 goal = player->get_global_position() + _current_lookahead_offset;
        set_global_position(ease_towards(get_global_position(), goal, dt, camera_smoothing_speed));
    }
    Camera2D::_physics_process(delta);
}

void GameCamera::_enter_tree() {
    Camera2D::_enter_tree();
    add_to_group(GameGroups::GAME_CAMERA);
}

void GameCamera::_exit_tree() {
    remove_from_group(GameGroups::GAME_CAMERA);
    Camera2D::_exit_tree();
}
