#pragma once
// The engine's entry: parses the command line, picks a display backend, lets the game build its
// start-up tree and runs frames until the game quits, the window closes or the frame limit is reached.

#include <functional>
#include <string>

#include "engine/main/launch_options.hpp"

class SceneTree;

struct GameHooks {
    // Adds the global services and the first screen; answers "" or the reason start-up failed.
    std::function<std::string(SceneTree&, const LaunchOptions&)> boot;
    // Runs before the tree is torn down (window closed, quit, frame limit): the last chance to save.
    std::function<void(SceneTree&)> shutdown;
};

int engine_main(int argc, char** argv, const GameHooks& hooks);
