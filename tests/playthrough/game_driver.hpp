#pragma once
// GameDriver: plays the real game the way a person does. It boots the game's own start-up into a scene
// tree, runs frames on the engine's virtual clock and acts only through input events: keys, the mouse
// pointer and its buttons. It reads the tree to see where things are (a button's rectangle, the nearest
// tree, the player's position), as a person looks at the screen, but never calls into the game to make
// something happen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/keys.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

class Button;
class Image;
struct DrawList;
class Control;
class Node2D;
class PhysicsWorld2D;
class PlayerBody;

class GameDriver {
public:
    static constexpr double FRAME_SEC = 1.0 / 60.0;

    GameDriver();
    ~GameDriver();

    // The game's own start-up (services, boot screen, or `scene` in its place as --scene gives it);
    // answers "" or why it failed.
    std::string boot(const std::string& scene = "");
    SceneTree& tree() { return *_tree; }
    Node* root() const { return _tree->get_root(); }

    // Frames at 60 Hz; `delta` larger than a frame fast-forwards the clock (the physics still steps at
    // 60 Hz inside each frame).
    void frames(int count, double delta = FRAME_SEC);
    void seconds(double sec, double delta = FRAME_SEC) { frames(int(sec / delta + 0.5), delta); }
    // Runs frames until `done` holds or `max_sec` of game time passed; answers whether it held.
    bool run_until(const std::function<bool()>& done, double max_sec, double delta = FRAME_SEC);

    // A window's pace, off unless turned on: while the texture loader's background is held (the black
    // screen of a level swap or of the loading screen, behind which a worker thread makes the new level's
    // art), each frame takes at least its `delta` of wall time, as a window's frame does at 60 Hz, so the
    // worker has the time a player's frames give it. Outside a hold the game's frames wait on no worker,
    // and they run as fast as they can.
    void pace_held_frames(bool on) { _paced = on; }

    // Keys.
    void key_down(Key key);
    void key_up(Key key);
    void tap_key(Key key, int hold_frames = 2);
    void release_all_keys();

    // The pointer, in view coordinates.
    void move_mouse(Vector2 view_pos);
    void mouse_down(Vector2 view_pos, MouseButton button = MouseButton::LEFT);
    void mouse_up(Vector2 view_pos, MouseButton button = MouseButton::LEFT);
    void click(Vector2 view_pos, MouseButton button = MouseButton::LEFT);
    void click(Control* control);
    // The frame the renderer draws now, at the window's size, read back into `picture`; what it drew goes to
    // `drawn` when given. False, with the reason in `error`, when there is no offscreen renderer or the frame
    // cannot be read back.
    bool draw_frame(Image& picture, std::string* error = nullptr, DrawList* drawn = nullptr);
    // That frame saved as QUELMOR_SHOT_DIR/<name>.png, when the variable names a folder: a look at what the
    // playthrough saw. A frame that cannot be drawn or saved fails the test.
    void save_shot(const std::string& name);
    // A finger on the screen (the phone profile's touch buttons take only touches): down, up, and a tap
    // held for `hold_frames` frames, on a point or on the centre of a control.
    void touch_down(Vector2 view_pos, int index = 0);
    void touch_up(Vector2 view_pos, int index = 0);
    void tap(Vector2 view_pos, int hold_frames = 3);
    void tap(Control* control, int hold_frames = 3);
    // A finger swiped from one point to another: down, a drag each frame over `steps` frames, up.
    void swipe(Vector2 from, Vector2 to, int steps = 6, int index = 0);
    // Drags with the left button from one point to another over `steps` frames.
    void drag(Vector2 from, Vector2 to, int steps = 8);
    // The pointer over a world position (through the current camera).
    Vector2 world_to_view(Vector2 world) const;

    // Looking at the screen.
    // The visible, enabled button whose text (or its translation) is `text`; nullptr when none shows.
    Button* find_button(const std::string& text) const;
    template <class T>
    T* find_node() const {
        T* found = nullptr;
        walk(root(), [&](Node* n) {
            if (found == nullptr) found = dynamic_cast<T*>(n);
        });
        return found;
    }
    template <class T>
    std::vector<T*> find_nodes() const {
        std::vector<T*> out;
        walk(root(), [&](Node* n) {
            if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
        });
        return out;
    }
    // The last node of type T shown on screen (and not on its way out), once one is (within `max_sec`);
    // null when none came.
    template <class T>
    T* wait_shown(double max_sec = 2.0) {
        T* shown = nullptr;
        run_until(
            [&] {
                shown = nullptr;
                for (T* t : find_nodes<T>())
                    if (t->is_visible_in_tree() && !t->is_queued_for_deletion()) shown = t;
                return shown != nullptr;
            },
            max_sec);
        return shown;
    }
    static void walk(Node* node, const std::function<void(Node*)>& visit);
    PlayerBody* player() const;
    Vector2 player_position() const;

    // Walks the player (movement keys) until it stands within `radius` of `target`; gives up after
    // `max_sec`. Sidesteps when it stops making progress. Answers whether it arrived.
    bool walk_to(Vector2 target, double radius, double max_sec = 30.0);
    // Walks the player within `radius` of `target` along a way round what stands between (walls, shut
    // doors, rocks), as a person who sees the room picks one: the way is searched on a grid of points
    // 8 px apart over the box round both ends grown by `margin`, a point open where the player's body,
    // a little larger, touches nothing the player collides with. Walks straight when no way is found.
    // Answers whether it arrived.
    bool walk_around_to(Vector2 target, double radius, double max_sec = 30.0, float margin = 96.0f);
    // The way walk_around_to would take from where the player stands (empty: none it can see).
    std::vector<Vector2> way_to(Vector2 target, double radius, float margin = 96.0f) const;
    // The way walk_around_to takes: from `from` to within `radius` of `to` (or a grid step, when larger)
    // for a body whose circle of `clearance` sits `offset` from its position and meets what `mask` names
    // (`self` aside); only the corners where the way turns, the last one near `to`. Empty when no way
    // is found inside the box round both ends grown by `margin`.
    static constexpr float WAY_STEP = 8.0f;
    static std::vector<Vector2> plan_way(PhysicsWorld2D& world, ObjectID self, uint32_t mask, Vector2 from, Vector2 to,
                                         float radius, float clearance, Vector2 offset, float margin);
    // Holds the move keys straight towards `target` (no sidestep, for something standing in the open) until
    // the player stands within `reach`; then lets go and waits ten frames. Answers whether it arrived.
    bool walk_beside(Node2D* target, float reach, double max_sec = 12.0);
    // Aims the pointer at `target` and presses the attack button `swings` times, each press held for
    // `hold_frames` frames (0: pressed and let go before the next frame, as a touchpad tap or a quick click).
    void attack_at(Vector2 target_world, int swings, int frames_between = 30, int hold_frames = 4);

private:
    void _set_move_keys(Vector2 direction);

    std::unique_ptr<SceneTree> _tree;
    std::vector<Key> _held;
    Vector2 _mouse;
    uint64_t _frames_run = 0; // frames run since boot, for walks that share one time limit
    bool _paced = false;
};
