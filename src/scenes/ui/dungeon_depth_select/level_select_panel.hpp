#pragma once
// LevelSelectPanel: the main menu's modal list of depths to start from, shared by the boss challenge
// selector and the dungeon floor picker. It holds the title, a touch-drag scroll container round the
// vertical list of rows (one button of 160 x 32 per depth) and the close button; a subclass says which
// rows there are and what choosing one stores. The start itself is the same for both: the game is
// unpaused at time scale 1, the profile is saved, and a loading screen on the root of the tree changes to
// the game scene; the achievements hear of the start once that change goes ahead, never of one refused.
//
// A choice is taken once: while a start is under way further presses do nothing. When the change is
// refused (the save before it failed) the loading screen leaves with the menu still current; then the
// rows work again, so the player can try once more instead of facing a dead list.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class Label;
class PanelContainer;
class TouchDragScrollContainer;
class VBoxContainer;

class LevelSelectPanel : public Control {
    QM_CLASS(LevelSelectPanel, Control)
public:
    static constexpr const char* GAME_SCENE = "res://scenes/levels/main_scene/game";
    static constexpr Vector2 ROW_MIN_SIZE{160.0f, 32.0f};
    static constexpr Vector2 PANEL_PREFERRED_SIZE{220.0f, 250.0f};
    static constexpr float PANEL_EDGE_MARGIN = 16.0f;

    struct Row {
        int64_t depth = 1;
        std::string name_key;
    };

    // Rebuilds the list, shows the panel, takes pointer input and focuses the close button.
    void open();
    // Hides the panel, lets pointer input through and emits `closed`; nothing while hidden.
    void close();
    Signal<> closed;

    // Chooses `depth` as a press of its row would.
    void choose(int64_t depth);

    VBoxContainer* get_list() const { return _list; }
    Button* get_close_button() const { return _close_button; }
    TouchDragScrollContainer* get_scroll() const { return _scroll; }
    bool is_transition_under_way() const { return _transition; }
    // The scene the game changes to (tests may point it elsewhere).
    std::string game_scene = GAME_SCENE;

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

protected:
    LevelSelectPanel(const char* node_name, const char* title, const char* list_name);
    // The rows, in list order.
    virtual std::vector<Row> build_rows() const = 0;
    // The row's text in the current language.
    virtual std::string row_text(const Row& row) const = 0;
    // What choosing stores in the player manager, before the start.
    virtual void store_choice(int64_t depth) = 0;

private:
    void _rebuild_list();
    void _start_game_scene();

    PanelContainer* _frame = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    VBoxContainer* _list = nullptr;
    Button* _close_button = nullptr;
    bool _transition = false;
};
