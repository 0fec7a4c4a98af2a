/*
 * Turns calls such as click, swipe and walk_to into input events for the Input singleton, with
 * frames stepping the scene tree in between so the game can act on them. The driver remembers the
 * state of its devices: _held lists the keys that are down and _mouse is the last pointer
 * position, so releases and relative motion come out right. Walking is layered: way_to measures
 * the player's body and asks plan_way for corners, walk_around_to visits them through walk_to, and
 * walk_to steers by holding W, A, S and D. The tree starts bare, so boot comes before anything
 * that looks for a player or a button.
 */
#include "game_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <thread>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "src/game_boot.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"

GameDriver::GameDriver() : _tree(std::make_unique<SceneTree>()) { Time::use_virtual_clock(true); }

// Keys go up first, while the tree still stands to take the events; _tree itself is freed only
// after game_shutdown has returned.
GameDriver::~GameDriver() {
    release_all_keys();
    game_shutdown(*_tree);
}

std::string GameDriver::boot(const std::string& scene) {
    LaunchOptions options;
    options.headless = true;
    options.scene = scene;
    return game_boot(*_tree, options);
}

// Unpaced, the whole count goes to the tree in one call. Paced, frames are stepped one by one so
// each can be timed, and a quit request ends the loop early.
void GameDriver::frames(int count, double delta) {
    if (!_paced) {
        _tree->step(count, delta);
    } else {
        for (int i = 0; i < count && !_tree->is_quit_requested(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            const bool held = TextureLoader::is_background_held();
            _tree->step(1, delta);
            // The hold is read before and after the step, so the frame that starts a hold and the
            // one that ends it are both slowed too.
            if (held || TextureLoader::is_background_held())
                std::this_thread::sleep_until(start + std::chrono::duration<double>(delta));
        }
    }
    // Counts the frames asked for, even if a quit cut them short, so the time budget in
    // walk_around_to still runs down. A negative count adds nothing.
    _frames_run += uint64_t(std::max(count, 0));
}

bool GameDriver::run_until(const std::function<bool()>& done, double max_sec, double delta) {
    // Rounded, so that a division landing just under a whole number loses no frame: 3.0 s at 1/60
    // s gives 180.
    const int limit = int(max_sec / delta + 0.5);
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        frames(1, delta);
    }
    // The condition is tested before each frame and once more after the last, so a change made by
    // the final frame counts, and a max_sec of 0 tests once without running a frame.
    return done();
}

// A key already in _held sends no second press, which lets the walking code call this every frame.
// key_up mirrors it: a key that is not held sends no release.
void GameDriver::key_down(Key key) {
    if (std::find(_held.begin(), _held.end(), key) != _held.end()) return;
    _held.push_back(key);
    InputEventKey event(key, true);
    Input::get_singleton().parse_input_event(event);
}

void GameDriver::key_up(Key key) {
    auto it = std::find(_held.begin(), _held.end(), key);
    if (it == _held.end()) return;
    _held.erase(it);
    InputEventKey event(key, false);
    Input::get_singleton().parse_input_event(event);
}

void GameDriver::tap_key(Key key, int hold_frames) {
    key_down(key);
    frames(hold_frames);
    key_up(key);
    frames(1);
}

// key_up erases the key from _held, which is what ends the loop.
void GameDriver::release_all_keys() {
    while (!_held.empty()) key_up(_held.back());
}

void GameDriver::move_mouse(Vector2 view_pos) {
    // The relative motion needs the old _mouse, so the event is built before _mouse is updated.
    // The button mask lets a move with a button down be told from a plain hover.
    InputEventMouseMotion event(view_pos, view_pos - _mouse, Input::get_singleton().get_mouse_button_mask());
    event.position = view_pos;
    event.global_position = view_pos;
    _mouse = view_pos;
    Input::get_singleton().parse_input_event(event);
}

void GameDriver::mouse_down(Vector2 view_pos, MouseButton button) {
    // The pointer moves before the button event, so the press arrives with the pointer already at
    // that spot.
    move_mouse(view_pos);
    InputEventMouseButton event(button, true, view_pos);
    Input::get_singleton().parse_input_event(event);
}

void GameDriver::mouse_up(Vector2 view_pos, MouseButton button) {
    move_mouse(view_pos);
    InputEventMouseButton event(button, false, view_pos);
    Input::get_singleton().parse_input_event(event);
}

// The two frames between press and release let the game see the button held, and the last one lets
// it react before the caller looks at the result.
void GameDriver::click(Vector2 view_pos, MouseButton button) {
    mouse_down(view_pos, button);
    frames(2);
    mouse_up(view_pos, button);
    frames(1);
}

void GameDriver::click(Control* control) {
    if (control == nullptr) return;
    const Rect2 r = control->get_global_rect();
    // The centre of the control: a rectangle at (100, 40) sized 80 by 20 is clicked at (140, 50).
    // A null control returned above, with no event sent and no frame run.
    click(r.position + r.size * 0.5f);
}

void GameDriver::touch_down(Vector2 view_pos, int index) {
    InputEventScreenTouch event(index, true, view_pos);
    Input::get_singleton().parse_input_event(event);
}

void GameDriver::touch_up(Vector2 view_pos, int index) {
    InputEventScreenTouch event(index, false, view_pos);
    Input::get_singleton().parse_input_event(event);
}

void GameDriver::tap(Vector2 view_pos, int hold_frames) {
    touch_down(view_pos);
    frames(hold_frames);
    touch_up(view_pos);
    frames(1);
}

void GameDriver::tap(Control* control, int hold_frames) {
    if (control == nullptr) return;
    const Rect2 r = control->get_global_rect();
    tap(r.position + r.size * 0.5f, hold_frames);
}

void GameDriver::swipe(Vector2 from, Vector2 to, int steps, int index) {
    touch_down(from, index);
    frames(1);
    Vector2 last = from;
    for (int i = 1; i <= steps; ++i) {
        const Vector2 at = from + (to - from) * (float(i) / float(steps));
        // Carries the movement since the last event and its speed per second. A 60 px swipe in 6
        // steps moves 10 px a frame, which is 600 px/s.
        InputEventScreenDrag event(index, at, at - last, (at - last) / float(FRAME_SEC));
        Input::get_singleton().parse_input_event(event);
        last = at;
        frames(1);
    }
    touch_up(to, index);
    frames(1);
}

void GameDriver::drag(Vector2 from, Vector2 to, int steps) {
    mouse_down(from);
    frames(2);
    for (int i = 1; i <= steps; ++i) {
        move_mouse(from + (to - from) * (float(i) / float(steps)));
        frames(1);
    }
    mouse_up(to);
    frames(2);
}

Vector2 GameDriver::world_to_view(Vector2 world) const { return Viewport::main().world_to_view(world); }

// Visits a parent before its children and siblings in order. The visitor cannot stop the walk, so
// searches that want the first match must ignore later nodes themselves, as find_button does.
void GameDriver::walk(Node* node, const std::function<void(Node*)>& visit) {
    if (node == nullptr) return;
    visit(node);
    for (int i = 0; i < node->get_child_count(); ++i) walk(node->get_child(i), visit);
}

Button* GameDriver::find_button(const std::string& text) const {
    const std::string translated = LocaleManager::tr(text);
    Button* found = nullptr;
    walk(root(), [&](Node* n) {
        if (found != nullptr) return;
        auto* b = dynamic_cast<Button*>(n);
        if (b == nullptr || !b->is_visible_in_tree() || b->is_disabled()) return;
        if (b->get_text() == text || b->get_text() == translated) found = b;
    });
    return found;
}

PlayerBody* GameDriver::player() const {
    for (Node* n : _tree->get_nodes_in_group(GameGroups::PLAYER))
        if (auto* body = dynamic_cast<PlayerBody*>(n)) return body;
    return nullptr;
}

Vector2 GameDriver::player_position() const {
    PlayerBody* body = player();
    // No player also gives (0, 0), so callers that must tell the two apart check player() first.
    return body != nullptr ? body->get_global_position() : Vector2();
}

// Turns a unit direction into held keys, with y growing downwards. (0.8, 0.6) holds D and S, while
// (0.95, 0.31) holds D alone because 0.31 is inside the dead zone. A zero vector lets go of all
// four keys.
void GameDriver::_set_move_keys(Vector2 direction) {
    const float dead = 0.35f;
    auto hold = [&](Key key, bool on) { on ? key_down(key) : key_up(key); };
    hold(Key::D, direction.x > dead);
    hold(Key::A, direction.x < -dead);
    hold(Key::S, direction.y > dead);
    hold(Key::W, direction.y < -dead);
}

bool GameDriver::walk_to(Vector2 target, double radius, double max_sec) {
    const int limit = int(max_sec / FRAME_SEC);
    Vector2 last_check = player_position();
    int since_check = 0;
    int sidestep_frames = 0;
    int stuck = 0;
    Vector2 sidestep;
    for (int i = 0; i < limit; ++i) {
        if (player() == nullptr) break;
        const Vector2 offset = target - player_position();
        if (offset.length() <= radius) {
            _set_move_keys(Vector2());
            frames(2);
            return true;
        }
        Vector2 direction = offset.normalized();
        if (sidestep_frames > 0) {
            direction = sidestep;
            --sidestep_frames;
        }
        _set_move_keys(direction);
        frames(1);
        // Progress is judged every 30 frames, half a second: under 6 px counts as stuck.
        if (++since_check >= 30) {
            // Stuck against something: step aside for a moment, to either side first, then back the way it
            // came and the slants between (out of a pocket between rocks that opens behind the player).
            if ((player_position() - last_check).length() < 6.0f && sidestep_frames == 0) {
                static constexpr float TURNS_DEG[] = {90.0f, -90.0f, 180.0f, 135.0f, -135.0f, 45.0f, -45.0f};
                // stuck is not reset during the walk, so each new stall tries the next turn and
                // wraps after the seventh. With the target due east, the first two turns hold only
                // S or only W, and the third holds A.
                const float turn = float(Math::deg_to_rad(TURNS_DEG[stuck++ % int(std::size(TURNS_DEG))]));
                sidestep = offset.normalized().rotated(turn);
                // Shorter than the 30 frames between checks, so a sidestep is over and the
                // straight walk has resumed before progress is judged again.
                sidestep_frames = 24;
            }
            last_check = player_position();
            since_check = 0;
        }
    }
    // Giving up or losing the player also releases the move keys, so the player does not walk on
    // after the call.
    _set_move_keys(Vector2());
    return false;
}

// A breadth-first search over grid points: came records the point each one was reached from, and
// the path is read back from the goal end and thinned to its corners.
std::vector<Vector2> GameDriver::plan_way(PhysicsWorld2D& world, ObjectID self, uint32_t mask, Vector2 from, Vector2 to,
                                          float radius, float clearance, Vector2 offset, float margin) {
    constexpr float step = WAY_STEP;
    // The grid's points are a step apart: the way ends at the first point within a step of the goal (or
    // `radius`, when larger), and the walk takes the last few pixels straight.
    const float reach = std::max(radius, step);
    constexpr int MAX_SIDE = 256;
    const Vector2 lo(std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin);
    // One more point than there are steps. From x 412 to 648 with a margin of 96 the box is 428 px
    // wide, so 54 steps and 55 points starting at x 316. MAX_SIDE bounds the search; a box over
    // 2040 px long is cut at its right or bottom side.
    const int w = std::min(MAX_SIDE, int(std::ceil((std::abs(to.x - from.x) + 2.0f * margin) / step)) + 1);
    const int h = std::min(MAX_SIDE, int(std::ceil((std::abs(to.y - from.y) + 2.0f * margin) / step)) + 1);
    auto point = [&](int i) { return lo + Vector2(float(i % w) * step, float(i / w) * step); };
    auto index_of = [&](Vector2 p) {
        const int x = std::clamp(int(std::lround((p.x - lo.x) / step)), 0, w - 1);
        const int y = std::clamp(int(std::lround((p.y - lo.y) / step)), 0, h - 1);
        return y * w + x;
    };
    PhysicsShapeQueryParameters2D query;
    query.shape = std::make_shared<CircleShape2D>(clearance);
    query.collision_mask = mask;
    query.exclude.push_back(self);
    std::vector<PhysicsShapeResult> hits;
    // 0 unknown, 1 open, 2 blocked.
    std::vector<uint8_t> open(size_t(w * h), 0);
    // Tests a point against the physics world on first need and remembers the answer, so each
    // point costs at most one query. One hit is enough to block it, hence the limit of 1.
    auto is_open = [&](int i) {
        if (open[size_t(i)] == 0) {
            query.transform = Transform2D(0.0f, point(i) + offset);
            open[size_t(i)] = world.intersect_shape_into(query, hits, 1) == 0 ? 1 : 2;
        }
        return open[size_t(i)] == 1;
    };
    const int start = index_of(from);
    std::vector<int> came(size_t(w * h), -1);
    std::deque<int> frontier{start};
    // The start is its own predecessor, which marks it visited and ends the trace back. It is
    // queued without an is_open test, so a body standing nearer to a wall than clearance can still
    // set out.
    came[size_t(start)] = start;
    int reached = -1;
    while (!frontier.empty()) {
        const int c = frontier.front();
        frontier.pop_front();
        // Points leave the queue in order of steps from the start, so the first one within reach
        // has the fewest steps, a diagonal counting as one.
        if ((point(c) - to).length() <= reach) {
            reached = c;
            break;
        }
        const int cx = c % w, cy = c / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = cx + dx, ny = cy + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const int n = ny * w + nx;
                if (came[size_t(n)] != -1 || !is_open(n)) continue;
                // A diagonal step only where both straight steps beside it are open (no cut corners).
                if (dx != 0 && dy != 0 && (!is_open(cy * w + nx) || !is_open(ny * w + cx))) continue;
                came[size_t(n)] = c;
                frontier.push_back(n);
            }
    }
    std::vector<Vector2> way;
    if (reached < 0) return way;
    std::vector<int> cells;
    // The start is left out of the path. If it is already within reach, the result is empty, just
    // as when no way exists; walk_around_to answers both by walking straight.
    for (int c = reached; c != start; c = came[size_t(c)]) cells.push_back(c);
    std::reverse(cells.begin(), cells.end());
    for (size_t i = 0; i < cells.size(); ++i) {
        const bool last = i + 1 == cells.size();
        if (!last) {
            const int prev = i == 0 ? start : cells[i - 1];
            // Equal index differences mean the same direction. With w at 55, right is 1 and
            // down-right is 56: from start 672 through 673, 674 and 730, point 673 is dropped, 674
            // is kept as the corner and 730 as the end.
            const int a = cells[i] - prev, b = cells[i + 1] - cells[i];
            if (a == b) continue; // still going the same way
        }
        way.push_back(point(cells[i]));
    }
    return way;
}

std::vector<Vector2> GameDriver::way_to(Vector2 target, double radius, float margin) const {
    PlayerBody* body = player();
    PhysicsWorld2D* world = body != nullptr ? PhysicsWorld2D::for_node(body) : nullptr;
    if (world == nullptr) return {};
    // The player's body circle and where it sits under the player, grown by two pixels of room.
    float clearance = 6.0f;
    Vector2 offset(0.0f, -3.0f);
    // Only shapes directly under the body count, though the walk goes deeper. If none is a circle
    // the values above stand; if several are, the last one wins.
    walk(body, [&](Node* n) {
        auto* shape = dynamic_cast<CollisionShape2D*>(n);
        if (shape == nullptr || n->get_parent() != body) return;
        if (auto* circle = dynamic_cast<CircleShape2D*>(shape->get_shape().get())) {
            clearance = circle->get_radius() + 2.0f;
            offset = shape->get_position();
        }
    });
    return plan_way(*world, body->get_instance_id(), body->get_collision_mask(), player_position(), target,
                    float(radius), clearance, offset, margin);
}

// The way is planned once, from where the player stands now. All legs share one budget, measured
// through _frames_run: with 30 s given and 600 frames spent, the next leg gets 20 s.
bool GameDriver::walk_around_to(Vector2 target, double radius, double max_sec, float margin) {
    const std::vector<Vector2> way = way_to(target, radius, margin);
    if (way.empty()) return walk_to(target, radius, max_sec);
    const int limit = int(max_sec / FRAME_SEC);
    const uint64_t frames_at_start = _frames_run;
    for (const Vector2& corner : way) {
        const double left = double(limit - int(_frames_run - frames_at_start)) * FRAME_SEC;
        if (left <= 0.0 || player() == nullptr) break;
        if ((target - player_position()).length() <= radius) break;
        // The tight 3 px radius keeps the player close to the legs that were planned. The answer
        // is not used, since the last walk_to decides whether the player arrived.
        walk_to(corner, 3.0, left);
    }
    const double left = double(limit - int(_frames_run - frames_at_start)) * FRAME_SEC;
    // At least two frames, because walk_to with no time left would answer false without looking at
    // the position, even for a player already there.
    return walk_to(target, radius, std::max(left, 2.0 * FRAME_SEC));
}

void GameDriver::attack_at(Vector2 target_world, int swings, int frames_between, int hold_frames) {
    for (int i = 0; i < swings && player() != nullptr; ++i) {
        // Worked out afresh for each swing, since the camera may have moved in between.
        const Vector2 at = world_to_view(target_world);
        mouse_down(at);
        if (hold_frames > 0) frames(hold_frames);
        mouse_up(at);
        frames(frames_between);
    }
}

// The steering sits inside the condition given to run_until, so it runs before every frame. A null
// target or a missing player makes it answer false until max_sec is used up.
bool GameDriver::walk_beside(Node2D* target, float reach, double max_sec) {
    const bool ok = run_until(
        [&] {
            PlayerBody* p = player();
            if (p == nullptr || target == nullptr) return false;
            const Vector2 delta = target->get_global_position() - p->get_global_position();
            // Drops every held key, including ones the caller pressed, then presses those the new
            // offset needs. An axis within 3 px is left alone, so at (3, 3), about 4.2 px away, no
            // key is pressed and a smaller reach is not met.
            release_all_keys();
            if (delta.length() <= reach) return true;
            if (delta.x > 3) key_down(Key::D);
            if (delta.x < -3) key_down(Key::A);
            if (delta.y > 3) key_down(Key::S);
            if (delta.y < -3) key_down(Key::W);
            return false;
        },
        max_sec);
    // The last check may have pressed keys just before time ran out, so they are let go here on
    // either outcome.
    release_all_keys();
    frames(10);
    return ok;
}

bool GameDriver::draw_frame(Image& picture, std::string* error, DrawList* drawn) {
    std::string why;
    std::unique_ptr<RenderDevice> device = RenderDevice::create_offscreen(Viewport::main().get_window_size(), &why);
    if (!device) {
        if (error) *error = "no offscreen renderer: " + why;
        return false;
    }
    // Pictures still waiting for their pixels are drawn as they will be.
    TextureLoader::rasterise_pending();
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(root(), list);
    renderer.render(list, *device, 1.0);
    // Moved out only after render has used the list. The caller gets it even when the read-back
    // below fails.
    if (drawn) *drawn = std::move(list);
    if (device->read_pixels(picture)) return true;
    if (error) *error = "the frame could not be read back";
    return false;
}

void GameDriver::save_shot(const std::string& name) {
    const char* dir = std::getenv("QUELMOR_SHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    Image picture;
    std::string error;
    // ASSERT_TRUE leaves only this function: the test is marked failed, but its body runs on after
    // the call.
    ASSERT_TRUE(draw_frame(picture, &error)) << error;
    EXPECT_TRUE(picture.save_png(std::string(dir) + "/" + name + ".png")) << name;
}
