#pragma once
// Game2048: the phone's tile-merging puzzle: a 4 x 4 board whose tiles slide together toward one side;
// equal tiles that meet merge into their sum, each at most once a move. A pastime only: it gives nothing
// and saves nothing, and each opening starts a new game.

#include <array>
#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "src/scenes/ui/phone_panel/phone_app.hpp"

class Button;
class Label;
class PanelContainer;

class Game2048 : public PhoneApp {
    QM_CLASS(Game2048, PhoneApp)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/phone_panel/game_2048";
    static constexpr int SIZE = 4;
    static constexpr int WIN_VALUE = 2048;
    static constexpr float SWIPE_THRESHOLD = 16.0f;
    static constexpr double MOVE_DURATION = 0.12;
    static constexpr double SPAWN_DURATION = 0.12;
    static constexpr double POP_DURATION = 0.09;
    static constexpr float SEP = 4.0f;
    enum class Direction { LEFT, RIGHT, UP, DOWN };
    using Board = std::array<int, SIZE * SIZE>;

    // One move over a board: the board after it, the score it gains, and where each moved tile went
    // (from index, to index, merged away).
    struct Slide {
        int from, to;
        bool absorbed;
    };
    struct MoveResult {
        Board board{};
        int gain = 0;
        bool changed = false;
        std::vector<Slide> slides;
    };
    static MoveResult compute_move(const Board& board, Direction direction);
    static bool is_over(const Board& board);
    static Color tile_color(int value);

    Game2048();
    void setup(std::function<void()> on_closed) override;

    void reset_game();
    bool move(Direction direction);
    const Board& get_board() const { return _board; }
    int get_score() const { return _score; }
    bool is_won() const { return _won; }
    bool is_game_over() const { return _over; }
    bool is_animating() const { return _animating; }
    Label* get_status_label() const { return _status; }
    Label* get_score_label() const { return _score_label; }
    void _on_back_pressed();

    void _gui_input(InputEvent& event) override;
    void _unhandled_input(InputEvent& event) override;

private:
    struct Tile {
        int value = 0;
        int pending_value = 0;
        int cell = 0;
        PanelContainer* panel = nullptr;
        Label* label = nullptr;
    };
    void _spawn_tile(bool grow_now);
    Tile* _make_tile(int cell, int value);
    void _face(Tile& tile, int value);
    Vector2 _cell_position(int cell) const;
    Vector2 _cell_size() const;
    void _layout_tiles();
    void _update_labels();
    void _grow(Tile& tile);

    Board _board{};
    std::array<std::shared_ptr<Tile>, SIZE * SIZE> _cells{};
    int _score = 0;
    bool _won = false;
    bool _over = false;
    bool _animating = false;
    Vector2 _touch_start;
    bool _swipe_active = false;
    int _swipe_index = -1; // the finger of the swipe under way, -1 for the mouse
    std::function<void()> _on_closed;
    Control* _board_area = nullptr;
    Label* _score_label = nullptr;
    Label* _status = nullptr;
    Button* _back = nullptr;
    std::shared_ptr<Tile> _spawned;
};
