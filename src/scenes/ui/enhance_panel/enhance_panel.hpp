#pragma once
// EnhancePanel (scene res://scenes/ui/enhance_panel/enhance_panel): the modal popup in which the player
// raises one weapon, tool or armour piece of the backpack by one enhance level per press, paying magic
// cores and coins from the backpack alone (EnhanceService). `open` puts it on its own canvas layer
// ("EnhancePanelLayer", order 92, working while paused) under the given parent; the layer goes with the
// panel. While it is open the game is held paused by a screen-stack reason, so closing leaves the pause
// as it was found. A press on the pick slot opens the item chooser; the action button pays, rolls,
// applies the result (a broken piece leaves the backpack) and writes the profile at once.

#include <memory>

#include "engine/ui/control.hpp"

class Button;
class ColorRect;
class InventoryData;
class InventorySlot;
class ItemData;
class Label;
class PanelContainer;
class VBoxContainer;

class EnhancePanel : public Control {
    QM_CLASS(EnhancePanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/enhance_panel/enhance_panel";
    static constexpr const char* LAYER_NAME = "EnhancePanelLayer";
    static constexpr int LAYER_ORDER = 92;
    static constexpr const char* PAUSE_REASON = "enhance_panel";
    static constexpr float PANEL_MAX_WIDTH = 420.0f;
    static constexpr float PANEL_SIDE_MARGIN = 32.0f;
    static constexpr double TOAST_SEC = 2.4;
    static inline const Color COLOR_SUCCESS{0.45f, 0.9f, 0.5f, 1.0f};
    static inline const Color COLOR_FAILURE{1.0f, 0.62f, 0.3f, 1.0f};
    enum class Phase { IDLE, CONFIRM, RESULT };

    EnhancePanel();

    // The panel on a new layer under `parent` (the player's backpack is found by the group "player");
    // none for a null parent. The second form names the backpack (tests, the dev scene).
    static EnhancePanel* open(Node* parent);
    static EnhancePanel* open(Node* parent, std::shared_ptr<InventoryData> backpack);

    Phase get_phase() const { return _phase; }
    const std::shared_ptr<ItemData>& get_selected_item() const { return _selected; }
    int64_t get_selected_slot_index() const { return _selected_slot; }
    // Picks the item of backpack slot `slot_idx` as the chooser's confirmation does.
    void select_slot(int64_t slot_idx);
    void refresh();
    void close();

    // The handlers (public so the tests press them as the buttons do).
    void _on_pick_pressed();
    void _on_action_pressed();
    void _on_result_closed();

    // The parts, by their node names.
    ColorRect* dim = nullptr;           // "Dim"
    PanelContainer* panel = nullptr;    // "Panel"
    Label* title = nullptr;             // "Title"
    Button* close_button = nullptr;     // "CloseButton"
    Control* item_slot = nullptr;       // "ItemSlot"
    InventorySlot* pick_slot = nullptr; // the pick slot in it
    Label* item_name = nullptr;         // "ItemName"
    Label* current_level = nullptr;     // "CurrentLevel"
    VBoxContainer* preview = nullptr;   // "PreviewContainer"
    Label* success_rate = nullptr;      // "SuccessRate"
    Label* cost = nullptr;              // "Cost"
    Label* penalty = nullptr;           // "Penalty"
    Label* protection = nullptr;        // "Protection"
    Button* action_button = nullptr;    // "ActionButton"
    VBoxContainer* result = nullptr;    // "ResultContainer"
    Label* result_label = nullptr;      // "ResultLabel"
    Button* result_close = nullptr;     // "ResultCloseBtn"

    static bool is_enhanceable(const ItemData* item);

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _layout();
    void _show_result(const std::string& text, Color color);
    void _remove_broken_item();
    std::vector<std::shared_ptr<InventoryData>> _list() const;

    std::shared_ptr<InventoryData> _backpack;
    std::shared_ptr<ItemData> _selected;
    int64_t _selected_slot = -1;
    Phase _phase = Phase::IDLE;
};
