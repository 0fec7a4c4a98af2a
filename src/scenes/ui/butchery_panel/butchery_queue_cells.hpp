#pragma once
// The butchery panel's cells: one per pending, queued or running entry. ButcheryFishCell
// (scene res://scenes/ui/butchery_panel/butchery_fish_cell) shows the fish in an item slot with its
// recorded weight and length; ButcheryLivestockCell (res://scenes/ui/butchery_panel/butchery_livestock_cell)
// the animal's picture and its pen slot. Both show a short name, a progress bar from 0 to 1 and a coloured
// status line (what it yields and how long it takes while waiting), and a three-line tooltip with the full
// name, the meat and the time. They keep running while the game is paused.
//
// Parts: "NameLabel", "Progress", "StatusLabel"; the fish cell "IconHost" (holding one InventorySlot), the
// livestock cell "Icon".

#include <string>

#include "engine/ui/container.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"

class InventorySlot;
class Label;
class ProgressBar;
class TextureRect;

class ButcheryQueueCell : public PanelContainer {
    QM_CLASS(ButcheryQueueCell, PanelContainer)
public:
    enum class State { PENDING, PROCESSING, DONE, FAILED };
    static constexpr const char* STATUS_PENDING = "等待屠宰";
    static constexpr const char* STATUS_PROCESSING = "屠宰中…";
    static constexpr const char* STATUS_DONE = "完成";
    static constexpr const char* STATUS_FAILED = "失败";
    static constexpr const char* TOOLTIP_FORMAT = "%s\n%s\n耗时 %.1fs";
    static constexpr float CELL_WIDTH = 52.0f;
    static constexpr float ICON_SIZE = 34.0f;
    static constexpr int NAME_MAX_CHARS = 6;
    // The status line's colour of each state.
    static Color state_color(State state);
    static const char* state_text(State state);
    // A name longer than NAME_MAX_CHARS characters: its first NAME_MAX_CHARS - 1 and "…" ("..." after a
    // Latin letter).
    static std::string short_name(const std::string& name);

    ButcheryQueueCell();

    const ButcheryQueueManager::Entry& get_entry() const { return _entry; }
    State get_state() const { return _state; }
    // The bar shows `ratio` clamped to 0..1.
    void set_progress(double ratio);
    // Colour and text of `state`; an empty `text` shows the state's own (translated).
    void set_state(State state, const std::string& text = "");

    Label* get_name_label() const { return _name; }
    ProgressBar* get_progress_bar() const { return _progress; }
    Label* get_status_label() const { return _status; }

protected:
    // The subject's row (icon) goes first, then the name, the bar and the status line.
    Control* icon_row() const { return _icon_row; }
    void fill(const std::string& name, const std::string& meat_line, double seconds, const std::string& status);

    ButcheryQueueManager::Entry _entry;
    State _state = State::PENDING;

private:
    Control* _icon_row = nullptr;
    Label* _name = nullptr;
    ProgressBar* _progress = nullptr;
    Label* _status = nullptr;
};

class ButcheryFishCell : public ButcheryQueueCell {
    QM_CLASS(ButcheryFishCell, ButcheryQueueCell)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/butchery_panel/butchery_fish_cell";
    static constexpr const char* STATUS_FORMAT = "鱼肉 x%d · %.1fs";
    static constexpr const char* MEAT_FORMAT = "预计获得鱼肉 x%d";

    ButcheryFishCell();
    void setup(const ButcheryQueueManager::Entry& entry);
    InventorySlot* get_icon_slot() const { return _slot; }

private:
    Control* _icon_host = nullptr;
    InventorySlot* _slot = nullptr;
};

class ButcheryLivestockCell : public ButcheryQueueCell {
    QM_CLASS(ButcheryLivestockCell, ButcheryQueueCell)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/butchery_panel/butchery_livestock_cell";
    static constexpr const char* NAME_FORMAT = "%s #%d";
    static constexpr const char* STATUS_FORMAT = "%s x%d · %.1fs";
    static constexpr const char* FALLBACK_NAME = "家畜";
    static constexpr const char* FALLBACK_MEAT = "肉";
    static constexpr const char* DEFAULT_ICON = "res://assets/Elements/Kitchen/butchery";

    ButcheryLivestockCell();
    void setup(const ButcheryQueueManager::Entry& entry);
    TextureRect* get_icon() const { return _icon; }

private:
    TextureRect* _icon = nullptr;
};
