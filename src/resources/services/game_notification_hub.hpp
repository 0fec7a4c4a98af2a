#pragma once
// GameNotificationHub: the toast service (node "NotificationHub" under the root), an overlay layer that
// shows short messages without blocking anything. Every enqueue translates its text; all toasts queued in
// a frame are shown at the end of that frame; at most three are on screen (each new one beyond three
// removes the oldest at once) and at most 32 wait. Toasts fade in, hold and fade out also while paused.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/canvas_layer.hpp"

class Control;
class PanelContainer;
class VBoxContainer;
class Tween;

class GameNotificationHub : public CanvasLayer {
    QM_CLASS(GameNotificationHub, CanvasLayer)
public:
    static constexpr const char* NODE_NAME = "NotificationHub";
    static constexpr int LAYER = 110; // above every popup (90 to 101)
    enum Kind { INFO = 0, SUCCESS = 1, WARNING = 2 };
    static constexpr int MAX_VISIBLE = 3;
    static constexpr int MAX_PENDING = 32;
    static constexpr double FADE_IN_SEC = 0.14;
    static constexpr double FADE_OUT_SEC = 0.32;
    static constexpr const char* TWEEN_META = "toast_tween";

    struct PendingEntry {
        std::string text;
        int kind = INFO;
        double duration = 2.0;
    };

    GameNotificationHub();
    ~GameNotificationHub() override;

    // Looks the service up and enqueues; nothing when it is absent.
    static void toast(const std::string& message, int kind = INFO, double duration_sec = 2.0);

    void enqueue(const std::string& message, int kind = INFO, double duration_sec = 2.0);

    void notify_trade_coin_shortfall(int64_t needed);
    void notify_trade_purchase(const std::string& item_name, int64_t quantity, int64_t paid);
    void notify_trade_sell(const std::string& item_name, int64_t quantity, int64_t earned);
    void notify_trade_no_drop_merchant_to_world();
    void notify_trade_invalid_container_pair();
    void notify_trade_merchant_bag_full();
    void notify_trade_merchant_slot_cannot_take_sell();
    void notify_trade_buy_bad_target_slot();
    void notify_inventory_quick_transfer_no_space();
    void notify_inventory_full();
    void notify_cooking_success(const std::string& item_name, int64_t quantity);
    void notify_quick_use_no_healing_consumable();
    void notify_quick_use_healing_at_full_hp();
    void notify_quick_use_healing_on_cooldown(double remaining_sec);
    void notify_world_drop_forbidden();
    void notify_progression_crash_recovery(int64_t xp_granted);

    const std::deque<PendingEntry>& get_pending() const { return _pending; }
    // The toasts on screen, oldest first.
    std::vector<PanelContainer*> get_active_toasts() const;
    // The text shown by a toast panel.
    static std::string get_toast_text(const Control* panel);
    static Color kind_color(int kind);

    void _ready() override;
    void _exit_tree() override;

private:
    // Fits the toasts to their column and places the list where it keeps clear of what the player is
    // answering, inside the view.
    void _place_toasts();
    void _schedule_pump();
    void _run_deferred_pump();
    void _pump();
    void _evict_oldest();
    void _mount_toast(const PendingEntry& entry);
    void _finalize_toast(ObjectID panel);
    PanelContainer* _build_toast_panel(const PendingEntry& entry);
    std::string _fmt(const std::string& key, const std::vector<std::string>& args) const;

    std::deque<PendingEntry> _pending;
    std::vector<WeakRef<PanelContainer>> _active;
    std::map<uint64_t, std::shared_ptr<Tween>> _tweens;
    bool _pumping = false;
    WeakRef<VBoxContainer> _list;
};
