/*
 * Plays the sliding-tile puzzle and animates it. The rules live in _board, a flat array indexed
 * row * 4 + column, while _cells holds the on-screen tiles under the same indices. Swipes and keys
 * both end in move(), which has compute_move() work out the result, updates _board at once and
 * then lets the panels slide to catch up. Merged faces, the new tile's growth and the game-over
 * test wait for the callback after the slide, and _animating refuses further moves until then.
 * reset_game(), called from setup(), starts the first game.
 */
#include "src/scenes/ui/phone_panel/game_2048.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/theme.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"

QM_REGISTER_SCENE(Game2048::SCENE_PATH, Game2048)

namespace {
// The line's cells in order from the side the tiles move toward.
std::array<int, Game2048::SIZE> line_cells(int line, Game2048::Direction d) {
    std::array<int, Game2048::SIZE> out{};
    for (int i = 0; i < Game2048::SIZE; ++i) {
        const int k = (d == Game2048::Direction::RIGHT || d == Game2048::Direction::DOWN) ? Game2048::SIZE - 1 - i : i;
        out[size_t(i)] = (d == Game2048::Direction::LEFT || d == Game2048::Direction::RIGHT)
                             ? line * Game2048::SIZE + k
                             : k * Game2048::SIZE + line;
    }
    return out;
}
} // namespace

// Works only on its arguments and leaves the game untouched. Each tile gets one slide, even one
// that stays put, because move() rebuilds _cells from the slides and would lose a tile without
// one.
Game2048::MoveResult Game2048::compute_move(const Board& board, Direction direction) {
    MoveResult r;
    for (int line = 0; line < SIZE; ++line) {
        const auto cells = line_cells(line, direction);
        std::vector<int> tiles; // cell indices holding a tile, front first
        for (int cell : cells)
            if (board[size_t(cell)] != 0) tiles.push_back(cell);
        size_t target = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            // The target advances once per resulting tile, so the results pack against the front
            // with no gaps.
            const int to = cells[target++];
            const int value = board[size_t(tiles[i])];
            // Compares values of the old board, so a merged tile cannot merge again in the same
            // move. Moving left, 2 2 4 0 becomes 4 4 0 0 and not 8, with a gain of 4. Of three
            // equal tiles the front pair merges: 2 2 2 0 becomes 4 2 0 0.
            if (i + 1 < tiles.size() && board[size_t(tiles[i + 1])] == value) {
                r.board[size_t(to)] = value * 2;
                r.gain += value * 2;
                r.slides.push_back({tiles[i], to, false});
                r.slides.push_back({tiles[i + 1], to, true});
                // Skips the absorbed partner, which already has its slide.
                ++i;
            } else {
                r.board[size_t(to)] = value;
                r.slides.push_back({tiles[i], to, false});
            }
        }
    }
    // False when nothing slid or merged; move() then adds no tile, so pushing against a packed
    // side costs nothing.
    r.changed = r.board != board ||
                std::any_of(r.slides.begin(), r.slides.end(), [](const Slide& s) { return s.from != s.to; });
    return r;
}

// The game goes on while there is an empty cell or an equal pair side by side. Looking right and
// down is enough, since each pair is met from its left or upper cell.
bool Game2048::is_over(const Board& board) {
    for (int i = 0; i < SIZE * SIZE; ++i) {
        if (board[size_t(i)] == 0) return false;
        const int c = i % SIZE;
        // The column test keeps cell 3, the end of the first row, from being compared with cell 4,
        // which starts the second.
        if (c + 1 < SIZE && board[size_t(i)] == board[size_t(i + 1)]) return false;
        if (i + SIZE < SIZE * SIZE && board[size_t(i)] == board[size_t(i + SIZE)]) return false;
    }
    return true;
}

Color Game2048::tile_color(int value) {
    switch (value) {
    case 2: return {0.93f, 0.89f, 0.85f, 1};
    case 4: return {0.93f, 0.88f, 0.78f, 1};
    case 8: return {0.95f, 0.69f, 0.47f, 1};
    case 16: return {0.96f, 0.58f, 0.39f, 1};
    case 32: return {0.96f, 0.49f, 0.37f, 1};
    case 64: return {0.96f, 0.37f, 0.23f, 1};
    case 128: return {0.93f, 0.81f, 0.45f, 1};
    case 256: return {0.93f, 0.8f, 0.38f, 1};
    case 512: return {0.93f, 0.78f, 0.31f, 1};
    case 1024: return {0.93f, 0.77f, 0.25f, 1};
    case 2048: return {0.93f, 0.76f, 0.18f, 1};
    // Values above 2048, such as 4096, share this dark colour.
    default: return {0.23f, 0.21f, 0.18f, 1};
    }
}

Game2048::Game2048() {
    set_name("Game2048");
    GameTheme::apply(this);
    auto* column = UiKit::column(this, 3);
    column->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    auto* top = column->make_child<HBoxContainer>();
    _score_label = UiKit::label(top, "", "", "ScoreLabel");
    _score_label->set_meta("i18n_src", std::string());
    _score_label->set_h_size_flags(SIZE_EXPAND_FILL);
    _back = UiKit::button(top, "BackButton", "返回", GameTheme::SMALL_BUTTON);
    _back->pressed.connect([this] { _on_back_pressed(); }, this);
    auto* frame = column->make_child<PanelContainer>();
    auto style = std::make_shared<StyleBoxFlat>(Color(0.73f, 0.68f, 0.63f, 1));
    style->set_corner_radius_all(4);
    style->set_content_margin_all(4);
    frame->add_theme_stylebox_override("panel", style);
    frame->set_v_size_flags(SIZE_EXPAND_FILL);
    // The board's frame lets presses through to the puzzle, which reads the swipes.
    frame->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _board_area = frame->make_child<Control>();
    _board_area->set_name("BoardArea");
    _board_area->set_custom_minimum_size({110, 110});
    _board_area->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Tiles are placed by hand inside a plain control, so they have to be laid out again whenever
    // the area changes size.
    _board_area->resized.connect([this] { _layout_tiles(); }, this);
    _status = UiKit::label(column, "", GameTheme::DIM_LABEL, "StatusLabel");
    _status->set_meta("i18n_src", std::string());
    _status->set_horizontal_alignment(HorizontalAlignment::CENTER);
}

void Game2048::setup(std::function<void()> on_closed) {
    _on_closed = std::move(on_closed);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_offset(SIDE_LEFT, 4);
    set_offset(SIDE_RIGHT, -4);
    set_offset(SIDE_TOP, 20);
    set_offset(SIDE_BOTTOM, -8);
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_process_mode(PROCESS_MODE_ALWAYS);
    reset_game();
}

void Game2048::_on_back_pressed() {
    if (_on_closed) _on_closed();
}

void Game2048::reset_game() {
    for (auto& tile : _cells) {
        if (tile && tile->panel) tile->panel->queue_free();
        tile.reset();
    }
    // Has to come before the two spawns, which choose among the zero cells of _board.
    _board.fill(0);
    _score = 0;
    _won = _over = _animating = false;
    _spawn_tile(true);
    _spawn_tile(true);
    _layout_tiles();
    _update_labels();
}

// Creates the on-screen tile and stores it in _cells; writing the value to _board is left to the
// caller. The returned pointer is not owning, the tile lives as long as its shared entries do.
Game2048::Tile* Game2048::_make_tile(int cell, int value) {
    auto tile = std::make_shared<Tile>();
    tile->cell = cell;
    tile->panel = _board_area->make_child<PanelContainer>();
    tile->panel->set_mouse_filter(MOUSE_FILTER_IGNORE);
    tile->label = tile->panel->make_child<Label>();
    tile->label->set_meta("i18n_src", std::string());
    tile->label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    tile->label->set_vertical_alignment(VerticalAlignment::CENTER);
    _face(*tile, value);
    tile->panel->set_position(_cell_position(cell));
    tile->panel->set_size(_cell_size());
    _cells[size_t(cell)] = tile;
    return tile.get();
}

void Game2048::_face(Tile& tile, int value) {
    tile.value = value;
    // Clears the waiting merge value, so the callback after a slide does not treat this tile as
    // merged again.
    tile.pending_value = 0;
    auto style = std::make_shared<StyleBoxFlat>(tile_color(value));
    style->set_corner_radius_all(4);
    tile.panel->add_theme_stylebox_override("panel", style);
    tile.label->set_text(std::to_string(value));
    tile.label->add_theme_color_override("font_color", value >= 8 ? Color(1, 1, 1, 1) : Color(0.25f, 0.23f, 0.2f, 1));
    const int digits = int(std::to_string(value).size());
    // Longer numbers get a smaller font: 64 uses size 12, 128 uses 10 and 1024 uses 9.
    tile.label->add_theme_font_size_override("font_size", digits <= 2 ? 12 : digits == 3 ? 10 : 9);
}

// Puts a 2 (nine times in ten) or a 4 on a random empty cell, or does nothing on a full board. The
// value enters _board right away, while the panel starts at scale zero and stays invisible until
// _grow() runs.
void Game2048::_spawn_tile(bool grow_now) {
    std::vector<int> empty;
    for (int i = 0; i < SIZE * SIZE; ++i)
        if (_board[size_t(i)] == 0) empty.push_back(i);
    if (empty.empty()) return;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    const int cell = empty[size_t(rng.randi_range(0, int64_t(empty.size()) - 1))];
    const int value = rng.randf() < 0.9 ? 2 : 4;
    _board[size_t(cell)] = value;
    Tile* tile = _make_tile(cell, value);
    tile->panel->set_scale({0, 0});
    if (grow_now) {
        _grow(*tile);
        _spawned.reset();
    } else {
        // During a move the new tile waits here, so that it appears only after the others have
        // finished sliding.
        _spawned = _cells[size_t(cell)];
    }
}

void Game2048::_grow(Tile& tile) {
    PanelContainer* panel = tile.panel;
    // The pivot goes to the middle so the tile swells from its centre instead of from a corner.
    panel->set_pivot_offset(_cell_size() * 0.5f);
    auto tween = panel->create_tween();
    tween
        ->tween_property<Vector2>([panel](Vector2 v) { panel->set_scale(v); }, [panel] { return panel->get_scale(); },
                                  {1, 1}, SPAWN_DURATION)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_OUT);
}

// Returns true when the board changed. By then _board and _score hold the new state while the
// panels are still on their way, so readers of the board do not have to wait for the animation.
bool Game2048::move(Direction direction) {
    if (_over || _animating) return false;
    const MoveResult r = compute_move(_board, direction);
    if (!r.changed) return false;
    _board = r.board;
    _score += r.gain;
    // Stays set until the next reset; reaching 2048 changes the status text but does not stop
    // play.
    if (!_won && std::find(_board.begin(), _board.end(), WIN_VALUE) != _board.end()) _won = true;
    // Rebuild the cells: survivors take their new cells, the absorbed ones slide there and go.
    std::array<std::shared_ptr<Tile>, SIZE * SIZE> next{};
    std::vector<std::shared_ptr<Tile>> absorbed;
    std::vector<std::shared_ptr<Tile>> moving;
    for (const Slide& s : r.slides) {
        std::shared_ptr<Tile> tile = _cells[size_t(s.from)];
        if (!tile) continue;
        // Absorbed tiles get the new cell as well, because the tween below takes its end position
        // from it.
        tile->cell = s.to;
        moving.push_back(tile);
        if (s.absorbed) {
            absorbed.push_back(tile);
            continue;
        }
        // Both halves of a merge keep their old face while sliding. Two 2s meeting leave the
        // survivor with value 2 and a pending 4, which the callback then shows.
        if (_board[size_t(s.to)] != tile->value) tile->pending_value = _board[size_t(s.to)];
        next[size_t(s.to)] = tile;
    }
    // Comes before the spawn, which writes its tile into _cells; the other way round that tile
    // would be overwritten.
    _cells = next;
    _spawn_tile(false);
    _animating = true;
    auto tween = _board_area->create_tween();
    // All slides run side by side; switching back to sequence afterwards makes the callback wait
    // for them.
    tween->set_parallel(true);
    for (const auto& tile : moving) {
        PanelContainer* panel = tile->panel;
        tween
            ->tween_property<Vector2>([panel](Vector2 p) { panel->set_position(p); },
                                      [panel] { return panel->get_position(); }, _cell_position(tile->cell),
                                      MOVE_DURATION)
            .set_trans(TweenEasing::TRANS_QUAD)
            .set_ease(TweenEasing::EASE_OUT);
    }
    tween->set_parallel(false);
    tween->chain();
    // The copied list keeps the absorbed tiles alive after they have left _cells, so their panels
    // can be freed once they have arrived.
    tween->tween_callback([this, absorbed] {
        for (const auto& tile : absorbed)
            if (tile->panel) tile->panel->queue_free();
        for (auto& tile : _cells) {
            if (!tile || tile->pending_value == 0) continue;
            _face(*tile, tile->pending_value);
            PanelContainer* panel = tile->panel;
            panel->set_pivot_offset(_cell_size() * 0.5f);
            auto pop = panel->create_tween();
            auto set = [panel](Vector2 v) { panel->set_scale(v); };
            auto get = [panel] { return panel->get_scale(); };
            // Two steps in sequence: the merged tile swells to 1.18 and then settles at its normal
            // size.
            pop->tween_property<Vector2>(set, get, {1.18f, 1.18f}, POP_DURATION)
                .set_trans(TweenEasing::TRANS_BACK)
                .set_ease(TweenEasing::EASE_OUT);
            pop->tween_property<Vector2>(set, get, {1, 1}, POP_DURATION);
        }
        if (_spawned) _grow(*_spawned);
        _spawned.reset();
        // Tested with the spawned tile already counted, since that tile may have filled the last
        // gap.
        _over = is_over(_board);
        _update_labels();
        // Cleared last, so new input is accepted only once faces, labels and the game-over flag
        // agree with the board.
        _animating = false;
    });
    return true;
}

Vector2 Game2048::_cell_size() const {
    const Vector2 area = _board_area->get_size();
    return {(area.x - 3 * SEP) / SIZE, (area.y - 3 * SEP) / SIZE};
}

Vector2 Game2048::_cell_position(int cell) const {
    const Vector2 s = _cell_size();
    // At that size cell 6 is column 2, row 1, and lands at x = 57, y = 28.5.
    return {float(cell % SIZE) * (s.x + SEP), float(cell / SIZE) * (s.y + SEP)};
}

void Game2048::_layout_tiles() {
    for (auto& tile : _cells) {
        if (!tile || !tile->panel) continue;
        tile->panel->set_position(_cell_position(tile->cell));
        tile->panel->set_size(_cell_size());
        tile->panel->set_pivot_offset(_cell_size() * 0.5f);
    }
}

void Game2048::_update_labels() {
    _score_label->set_text(LocaleManager::tr_fmt("得分: %d", {std::to_string(_score)}));
    // The end of the game takes precedence over the win message, so a game that reached 2048 and
    // then got stuck shows the restart hint.
    if (_over)
        _status->set_text(LocaleManager::tr("游戏结束 - 点击重开"));
    else if (_won)
        _status->set_text(LocaleManager::tr("拼出 2048！继续挑战"));
    else
        _status->set_text("");
}

void Game2048::_gui_input(InputEvent& event) {
    // Touches (and, on a desktop, the left mouse button): a swipe moves, a tap restarts a finished game.
    // One finger at a time, the one that came down first; the pointer events a touch also makes (and the
    // touches a mouse makes) are the same swipe again and are left out.
    Vector2 at;
    bool pressed = false, canceled = false;
    int index = -1; // the mouse
    if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event)) {
        if (t->emulated) return;
        at = t->position;
        pressed = t->pressed;
        canceled = t->canceled;
        index = t->index;
    } else if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event); mb && mb->button_index == MouseButton::LEFT) {
        if (mb->emulated) return;
        at = mb->position;
        pressed = mb->pressed;
        canceled = mb->canceled;
    } else {
        return;
    }
    if (pressed) {
        // The same finger down again lost its last release somewhere: its swipe starts over.
        if (_swipe_active && index != _swipe_index) return;
        _swipe_active = true;
        _swipe_index = index;
        _touch_start = at;
        return;
    }
    // A release counts only for the finger that began the swipe; others, and releases without a
    // press, are ignored.
    if (!_swipe_active || index != _swipe_index) return;
    event.set_handled(true);
    // Cleared before the checks below, so a canceled swipe or one that ends during an animation
    // does not block the next press.
    _swipe_active = false;
    const Vector2 d = at - _touch_start;
    if (canceled || _animating) return;
    // Movement shorter than 16 is a tap, which restarts a finished game and otherwise does
    // nothing.
    if (d.length() < SWIPE_THRESHOLD) {
        if (_over) reset_game();
        return;
    }
    // The longer axis decides, and a tie goes to the vertical one: (-30, 12) moves left, (20, 20)
    // moves down, since y grows downward.
    if (std::abs(d.x) > std::abs(d.y))
        move(d.x > 0 ? Direction::RIGHT : Direction::LEFT);
    else
        move(d.y > 0 ? Direction::DOWN : Direction::UP);
}

void Game2048::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Echo events are dropped, so holding a key makes one move and not a stream of them.
    if (key == nullptr || !key->pressed || key->echo) return;
    Direction d;
    switch (key->keycode) {
    case Key::UP:
    case Key::W: d = Direction::UP; break;
    case Key::DOWN:
    case Key::S: d = Direction::DOWN; break;
    case Key::LEFT:
    case Key::A: d = Direction::LEFT; break;
    case Key::RIGHT:
    case Key::D: d = Direction::RIGHT; break;
    default: return;
    }
    // Game keys are consumed even during an animation, when the move itself is dropped and not
    // queued.
    event.set_handled(true);
    if (!_animating) move(d);
}
