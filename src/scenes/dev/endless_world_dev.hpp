#pragma once
// The developer scenes of the endless worlds: the game scene in the deep jungle
// (res://scenes/dev/deep_jungle, with the island lord's daughter rescued so that the passage is open) or
// in the other world (res://scenes/dev/other_world). Keys: M moves the player 100 tiles farther out (east),
// K kills every monster of the level (QUELMOR_DEV_PAGE=2 starts 100 tiles out, 3 200 tiles out); a strip shows the
// loaded chunks, the nodes in the tree, the pooled trees (deep jungle), camps, chests and merchants, and the frame
// time.

#include <chrono>
#include <cstdint>
#include <string>

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class EndlessWorldDevScene : public Game {
    QM_CLASS(EndlessWorldDevScene, Game)
public:
    static constexpr const char* DEEP_JUNGLE_PATH = "res://scenes/dev/deep_jungle";
    static constexpr const char* OTHER_WORLD_PATH = "res://scenes/dev/other_world";
    static constexpr int MOVE_TILES = 100;

    explicit EndlessWorldDevScene(bool deep_jungle);
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    // M: the player 100 tiles farther east.
    void move_player_out();
    // K: every monster of the level dies; answers how many.
    int kill_all();
    std::string stats_text() const;

private:
    bool _deep_jungle;
    Label* _strip = nullptr;
    double _frame_ms = 0.0;
    std::chrono::steady_clock::time_point _last_frame;
    bool _has_last_frame = false;
    int _refresh_countdown = 0;
    int _auto_moves = 0, _moves_done = 0, _frames_run = 0;
    // The tree's nodes, counted once and then kept by the tree's added and removed signals (a walk of
    // the jungle's 90,000 nodes at every refresh would be the strip's own hitch).
    int _node_count = 0;
};
