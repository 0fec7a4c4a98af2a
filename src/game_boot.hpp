#pragma once
// The game's start-up: the global services in their fixed order, then the first screen.

#include <string>

class SceneTree;
struct LaunchOptions;

// Answers "" or the reason start-up failed.
std::string game_boot(SceneTree& tree, const LaunchOptions& options);
// One running game per user folder: takes the folder's lock for the rest of the process's life. Answers ""
// or, when another copy of the game holds it, MSG_GAME_ALREADY_RUNNING in the player's saved language.
std::string claim_user_folder();
// Player-facing (translation key); {0} is the user folder.
inline constexpr const char* MSG_GAME_ALREADY_RUNNING = "游戏已经在这个存档文件夹上运行：{0}";
// Last work before the tree goes away (the window closed or the frame limit was reached).
void game_shutdown(SceneTree& tree);

// The screen the game opens on when no --scene is given.
inline constexpr const char* GAME_FIRST_SCENE = "res://scenes/boot/boot_screen";
