// The function keys of the workshop dev scenes: which presses reach the scene, and whether they still do
// while a panel holds the game paused.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"

namespace {

// Each case gets its own tree and list, so a number heard in one cannot leak into the next.
TEST(DevFunctionKeysTest, OnlyFreshPressesOfTheScenesKeysReachIt) {
    struct Case {
        const char* what;
        Key key;
        bool pressed;
        bool echo;
        int heard; // the number passed on, 0 for none
    };
    const Case cases[] = {
        {"F1 is the first", Key::F1, true, false, 1},
        {"the last key the scene has", Key::F6, true, false, 6},
        {"one past the scene's keys", Key::F7, true, false, 0},
        {"a letter", Key::A, true, false, 0},
        {"a release", Key::F2, false, false, 0},
        {"a held key's repeat", Key::F3, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTree tree;
        std::vector<int> heard;
        // With six keys, F6 passes on 6 and F7 falls just outside the range.
        tree.get_root()->make_child<DevFunctionKeys>(
            6, [&](int n) { heard.push_back(n); }, false);
        InputEventKey key(c.key, c.pressed);
        // The constructor takes only key and press state, so the repeat flag is set separately,
        // before the event is pushed.
        key.echo = c.echo;
        tree.push_input(key);
        // Checks both directions: F1 must end up handled, while F7, the letter, the release and
        // the repeat must stay unhandled for others.
        EXPECT_EQ(key.is_handled(), c.heard != 0) << "the key is taken from the game only when the scene uses it";
        EXPECT_EQ(heard, c.heard != 0 ? std::vector<int>{c.heard} : std::vector<int>{});
    }
}

TEST(DevFunctionKeysTest, KeysThatListenWhilePausedStillReachTheSceneUnderAPanel) {
    // The same press is tried with both settings, so the false pass shows that the flag, not the
    // key, decides the outcome.
    for (const bool while_paused : {true, false}) {
        SCOPED_TRACE(while_paused ? "listening while paused" : "paused with the game");
        SceneTree tree;
        int heard = 0;
        tree.get_root()->make_child<DevFunctionKeys>(
            3, [&](int) { ++heard; }, while_paused);
        // Paused before the press; F2 is within the three keys, so only the pause can silence it.
        tree.set_paused(true);
        InputEventKey key(Key::F2, true);
        tree.push_input(key);
        EXPECT_EQ(heard, while_paused ? 1 : 0);
    }
}

} // namespace
