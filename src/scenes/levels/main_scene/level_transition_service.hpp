#pragma once
// LevelTransitionService: the one way the game scene changes its level. Every entry (the dungeon, a floor
// down or up, the hub, the own island, the deep jungle, the other world, heaven, a mine, a cave) runs
// the same swap behind a fade, in this order:
//   gates -> flag set -> unpause, close the backpack, reset combat, despawn pets -> fade out -> depth and
//   hub state -> hub progress -> complete save (a failure warns and goes on) -> buffs stashed -> world
//   state reset -> old level detached (the hub) or freed -> one frame -> new level added -> (worlds: one
//   more frame) -> rebinding -> hub-return steps -> fade in (once the new level's art is made) -> banner and
//   music -> flag cleared -> light, night factor, camera, idle -> (mines and caves: HUD sync).
// From the black screen until the fade-in the art the new level loads is rasterised by a worker thread
// (TextureLoader's background), a few pictures finished a frame, so no frame of the swap holds a whole
// sprite sheet's rasterising; the fade-in waits until the level's art is all made.
// A deep jungle being left builds no more of its window from the first step on; once the screen is black its
// forest leaves the tree FOREST_PER_FRAME props a frame (a step "forest" before the old level goes), and
// is freed REMAINS_PER_FRAME props a frame over the frames that follow.
// A request during a swap, or one whose gates fail, is dropped silently; an entry whose level scene is
// not registered yet is refused before anything changes, with a log line. The steps run over the
// following frames; the caller is not held up.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

class Game;
class Node;

class LevelTransitionService {
public:
    enum class Entry {
        DUNGEON,
        DEEPER,
        UP_ONE_FLOOR,
        RETURN_TO_HUB,
        RETURN_TO_MY_ISLAND,
        DEEP_JUNGLE,
        OTHER_WORLD,
        HEAVEN,
        MINE,
        CAVE
    };

    struct MineKind {
        std::vector<std::string> minerals;
        std::string label;
    };
    struct CaveKind {
        std::string node_name;
        std::string label;
        int64_t start_intensity = 0;
        int64_t max_intensity = 100;
    };
    // Props of a freed level's forest freed a frame (mostly trees of 6 nodes: about half a millisecond's work).
    static constexpr size_t REMAINS_PER_FRAME = 150;
    // Props of a deep jungle being left taken out of the tree a frame, behind the black screen.
    static constexpr size_t FOREST_PER_FRAME = 2000;
    // Behind the black screen the new level's art is rasterised off the frame (a worker thread) and
    // finished ART_BUDGET_MS a frame; the fade-in waits until it is all made and the level says its art
    // is ready, at most MAX_ART_FRAMES frames; then what is left (the level's own art included) is made
    // at once, before the fade-in.
    static constexpr double ART_BUDGET_MS = 12.0;
    static constexpr int MAX_ART_FRAMES = 240;

    static MineKind mine_kind(const std::string& kind);
    static CaveKind cave_kind(const std::string& kind);

    explicit LevelTransitionService(Game& game);
    ~LevelTransitionService();

    // Starts a swap; false when it was refused (a swap runs, or the destination is not built yet).
    bool begin(Entry entry, const std::string& kind = "", int64_t floor = 0);
    bool is_running() const;
    // The steps that ran so far in the current (or last) swap, by name (tests read the order).
    const std::vector<std::string>& get_step_log() const { return _log; }
    // Props of freed levels still waiting out of the tree to be freed.
    size_t get_remains_count() const { return _remains.size(); }

    // Banner and music for the current level.
    void show_banner_for_current_level();
    void update_level_bgm();
    void reset_night_light_factor();

private:
    using Next = std::function<void()>;
    using Step = std::function<void(Next)>;

    bool _destination_available(Entry entry) const;
    std::unique_ptr<Node> _build_level(Entry entry);
    void _run(std::vector<std::pair<std::string, Step>> steps);
    void _advance();
    void _wait_frame(Next next);
    void _hold_art();
    void _release_art();
    void _wait_for_art(Next next, int frames);
    void _detach_hub_if_attached();
    void _free_level(Node* level, bool shutdown_streamers);
    // What a freed level handed out of the tree unfreed (the deep jungle's forest): freed a slice a frame.
    void _free_remains_later(std::vector<std::unique_ptr<Node>> remains);
    // Props just put on _remains: freed a slice a frame from the next frame on.
    void _free_remains_taken();
    void _free_remains_slice();
    void _take_forest(Next next);
    void _persist_hub_progress_for_world(bool deep_jungle);
    void _after_hub_arrival();
    void _follow_hub_phases();
    void _forget_phase_cycle();
    void _on_island_phase_changed(bool is_night);

    Game& _game;
    Entry _entry = Entry::DUNGEON;
    std::string _kind;
    int64_t _floor = 0;
    int64_t _day_of_entry = 1;
    std::vector<std::pair<std::string, Step>> _steps;
    size_t _next_step = 0;
    std::vector<std::string> _log;
    WeakRef<Node> _phase_cycle_level;
    Connection _phase_connection;
    bool _holding_art = false;
    std::vector<std::unique_ptr<Node>> _remains;
    Connection _remains_connection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
