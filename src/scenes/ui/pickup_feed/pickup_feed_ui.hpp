#pragma once
// PickupFeedUi: the short list on the HUD that reports what the player just picked up (icon, name,
// quantity) and notices such as "背包已满". At most MAX_VISIBLE rows; each fades in, stays
// ENTRY_LIFETIME_SEC and fades out, and a sixth row pushes the oldest out at once. Coins never get a row.
// It keeps running while the game is paused. Callers use the class-wide operations and hold no
// reference to a feed; with the setting `show_pickup_feed` off, pickups are not reported and notices
// become 2.5 s warning toasts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.hpp"

class ItemData;
class Tween;
class VBoxContainer;

class PickupFeedUi : public Control {
    QM_CLASS(PickupFeedUi, Control)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/pickup_feed/pickup_feed";
    static constexpr int MAX_VISIBLE = 5;
    static constexpr double ENTRY_LIFETIME_SEC = 2.2;
    static constexpr double FADE_IN_SEC = 0.12;
    static constexpr double FADE_OUT_SEC = 0.28;
    static constexpr int ICON_SIZE = 16;
    static constexpr int DRAW_ORDER = 4;
    static constexpr double NOTICE_TOAST_SEC = 2.5;

    PickupFeedUi();

    void _enter_tree() override;
    void _exit_tree() override;

    static PickupFeedUi* resolve_active();
    static void notify_from_node(Node* node, const std::shared_ptr<ItemData>& item_data, int64_t quantity);
    static void notify_text(const std::string& text);

    void push_pickup(const std::shared_ptr<ItemData>& item_data, int64_t quantity);
    void push_text(const std::string& text);

    int get_entry_count() const { return int(_entries.size()); }
    // The text of row `index` (oldest first), for tests and the dev scene.
    std::string get_entry_text(int index) const;

private:
    struct Entry {
        Control* row;
        Ref<Tween> tween;
    };
    void _add_row(Control* row);
    void _remove_entry(Control* row);
    void _make_room();

    VBoxContainer* _list = nullptr;
    std::vector<Entry> _entries;
};
