#pragma once
// What the command line asked for.

#include <string>
#include <vector>

struct LaunchOptions {
    bool headless = false;
    int frames = -1;        // stop after this many frames; -1 runs until quit
    std::string screenshot; // write a PNG of the last frame here
    std::string scene;      // start in this registered scene instead of the game's first screen
    bool show_help = false;
    std::string error; // a bad command line: the reason

    // Parses argv; unknown options set `error`.
    static LaunchOptions parse(const std::vector<std::string>& args);
    static std::string usage();
};
