#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/deferred.hpp"
#include "engine/main/main_loop.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// A scene that, as a level does, leaves its set-up to a deferred call from its _ready, and notes
// whether that set-up ran inside a frame (the frame log times it as that frame's work) and whether it
// had run when its first frame was processed.
struct Probe {
    bool set_up = false;
    bool set_up_inside_a_frame = true;
    int frames = 0;
    bool set_up_at_first_frame = false;
};
Probe g_probe;

class DeferredSetUp : public Node {
public:
    void _ready() override {
        set_process(true);
        SceneTree* tree = get_tree();
        call_deferred([tree] {
            g_probe.set_up = true;
            g_probe.set_up_inside_a_frame = tree->is_in_frame() || tree->get_process_frames() > 0;
        });
    }
    void _process(double) override {
        if (g_probe.frames++ == 0) g_probe.set_up_at_first_frame = g_probe.set_up;
    }
};

// What the boot leaves for the end of its frame runs as part of the loading: the first frame the
// player sees already has the scene set up, as a scene swapped in during play has on its next frame.
TEST(MainLoop, TheBootsDeferredSetUpRunsBeforeTheFirstFrame) {
    g_probe = Probe();
    GameHooks hooks;
    hooks.boot = [](SceneTree& tree, const LaunchOptions&) {
        tree.get_root()->add_child(std::make_unique<DeferredSetUp>());
        return std::string();
    };
    char arg0[] = "quelmor", arg1[] = "--headless", arg2[] = "--frames", arg3[] = "2";
    char* argv[] = {arg0, arg1, arg2, arg3};
    EXPECT_EQ(engine_main(4, argv, hooks), 0);
    EXPECT_EQ(g_probe.frames, 2);
    EXPECT_TRUE(g_probe.set_up);
    EXPECT_FALSE(g_probe.set_up_inside_a_frame);
    EXPECT_TRUE(g_probe.set_up_at_first_frame);
}

} // namespace
