#pragma once
// The coin-collect flight: coins picked up in the world wait for a batch at the end of the frame, then
// fly as icons from the pickup's screen point to the HUD coin counter, and the wallet grows when an icon
// arrives. Small limits keep a shower of coins from flooding the screen: beyond them the coins are
// credited at once with a throttled sound. Every coin is credited exactly once.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

class Node;
class PlayerManager;

class CoinCollectFlight {
public:
    static constexpr int64_t COIN_FLY_MAX_CONCURRENT = 3;
    static constexpr int64_t COIN_FLY_MAX_SPAWNS_PER_FRAME = 4;
    static constexpr int64_t COIN_FLY_BACKLOG_SKIP_THRESHOLD = 8;
    static constexpr int64_t COIN_FLY_QUEUE_DRAIN_THRESHOLD = 12;
    static constexpr int64_t COIN_FLY_QUEUE_DRAIN_KEEP = 3;
    static constexpr int64_t COIN_FLY_MAX_VISUAL_WHILE_BACKLOGGED = 2;
    static constexpr int64_t COIN_BATCH_SFX_THROTTLE_MSEC = 120;
    static constexpr const char* COIN_FLY_UI = "res://scenes/ui/coin_ui/coin_fly_ui";

    struct Entry {
        Vector2 from_canvas;
        int64_t amount = 0;
    };

    explicit CoinCollectFlight(PlayerManager& owner) : _owner(owner) {}

    // Queues a world pickup (already converted to a screen point).
    void queue_pickup(Vector2 from_canvas, int64_t amount);
    // Credits at once every waiting pickup and every queued flight, without a sound.
    void flush_pending_coin_credits();

    // The batch flush that runs at the end of the frame.
    void _flush_pending_coin_collect_fx();
    void _enqueue_coin_fly(Vector2 from_canvas, int64_t amount, bool force_visual);
    void _drain_coin_fly_queue_if_needed();
    void _start_coin_fly(Vector2 from_canvas, int64_t amount);
    void _on_coin_fly_ui_finished();
    void _start_next_queued_coin_fly();

    // The flight target: the best usable node of the group "coin_ui", its layer and its point.
    Node* _get_cached_coin_ui();
    Node* _get_cached_coin_ui_layer();
    Vector2 _get_cached_coin_ui_canvas_position();
    static bool _is_usable_coin_ui(Node* node);
    static double _coin_ui_pick_score(Node* node);
    static Node* _resolve_coin_fly_layer(Node* node);

    // The widget scene a flight instantiates (COIN_FLY_UI unless a test names its own).
    void set_fly_scene_path(std::string path) { _fly_scene_path = std::move(path); }

    int64_t get_active_fly_count() const { return _active_coin_fly_count; }
    size_t get_pending_count() const { return _pending_coin_collect_entries.size(); }
    size_t get_queue_count() const { return _coin_fly_queue.size(); }
    bool is_flush_scheduled() const { return _coin_collect_flush_scheduled; }

private:
    void _schedule_flush();
    void _credit(int64_t amount);
    void _play_world_coin_gain_sfx_throttled();
    void _play_world_coin_gain_sfx();
    bool _fly_enabled() const;
    int64_t _backlog() const;

    PlayerManager& _owner;
    std::vector<Entry> _pending_coin_collect_entries;
    std::vector<Entry> _coin_fly_queue;
    bool _coin_collect_flush_scheduled = false;
    int64_t _active_coin_fly_count = 0;
    WeakRef<Node> _cached_coin_ui;
    WeakRef<Node> _cached_coin_ui_layer;
    int64_t _last_batch_coin_sfx_msec = -999999;
    std::string _fly_scene_path = COIN_FLY_UI;
};
