#pragma once
// The game's start-up: the global services in their fixed order, then the first screen.

#include <string>

class SceneTree;
struct LaunchOptions;

// Answers "" or the reason start-up failed.
std::string game_boot(SceneTree& tree, const LaunchOptions& options);
// Last work before the tree goes away (the window closed or the frame limit was reached).
void game_shutdown(SceneTree& tree);

// The screen the game opens on when no --scene is given.
inline constexpr const char* GAME_FIRST_SCENE = "res://scenes/boot/boot_screen";
