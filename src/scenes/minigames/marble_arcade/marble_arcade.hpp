#pragma once
// MarbleArcade: the coin game opened from the main menu. The player inserts coins as the bet and starts a
// round: a multiplier is drawn by weight and as many slots at the bottom of the board light up; holding
// the launch control charges it, releasing shoots the marble up the gutter, and a marble that comes to rest
// in a lit slot wins bet x multiplier. The window is in portrait while the arcade is open. The bet is paid
// from, and a win paid into, the player manager's wallet; the arcade keeps nothing of its own.
//
// A win is credited when its coin badge reaches the counter; leaving (or a refused way back) while the
// badge flies credits it at once, so no win is lost.

#include <cstdint>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/node2d.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade_links.hpp"

class Button;
class CanvasLayer;
class ColorRect;
class Control;
class HBoxContainer;
class Label;
class Marble;
class MarbleCoinRewardFly;
class MarbleSlot;
class Node2D;
class ProgressBar;
class TextureRect;
class Tween;

class MarbleArcade : public Node2D {
    QM_CLASS(MarbleArcade, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/minigames/marble_arcade/marble_arcade";
    enum class GameState { IDLE, READY, CHARGING, BALL_IN_PLAY, STALLED, ROUND_END, GAME_OVER };

    static constexpr int64_t MIN_BET = 5;
    static constexpr int64_t MAX_BET = 500;
    static constexpr int64_t COIN_INSERT_STEP = 5;
    static constexpr double COIN_HOLD_REPEAT_DELAY = 0.35;
    static constexpr double COIN_HOLD_REPEAT_INTERVAL = 0.08;
    static constexpr double CHARGE_MAX_SEC = 1.8;
    static constexpr float LAUNCH_MIN_FORCE = 200.0f;
    static constexpr float LAUNCH_MAX_FORCE = 300.0f;
    static constexpr float LAUNCH_ANGLE_SPREAD_DEG = 3.0f;
    static constexpr double BALL_MAX_PLAY_SEC = 14.0;
    static constexpr float TOP_PANEL_HEIGHT = 80.0f;
    struct Multiplier {
        int64_t value;
        int64_t weight;
        int64_t lit_slots;
    };
    static constexpr Multiplier MULTIPLIERS[] = {{2, 45, 5}, {4, 28, 3}, {6, 15, 2}, {8, 8, 1}, {10, 4, 1}};
    static constexpr int64_t TIER_VALUES[] = {2, 4, 6, 8, 10};

    MarbleArcade();
    ~MarbleArcade() override;

    // The multiplier that a draw of r (1..100) gives.
    static int64_t multiplier_for_roll(int64_t r);
    static int64_t lit_slot_count(int64_t multiplier, int64_t slot_count);

    GameState get_state() const { return _state; }
    int64_t get_bet() const { return _bet; }
    int64_t get_multiplier() const { return _multiplier; }
    int64_t get_round_won() const { return _round_won; }
    const std::vector<int>& get_win_slots() const { return _win_slots; }
    Marble* get_marble() const;
    const std::vector<MarbleSlot*>& get_slots() const { return _slots; }
    bool is_payout_pending() const { return _pending_payout > 0; }

    // The controls, as the player uses them.
    bool step_bet(bool up);
    void start_round();
    void press_launch();
    void release_launch();
    void go_back();
    // The marble's outcome (also what its signal and the time limit call).
    void on_marble_rested();
    void on_marble_stalled();

    Button* insert_button = nullptr;
    Button* remove_button = nullptr;
    Button* start_button = nullptr;
    Button* launch_button = nullptr;
    Button* back_button = nullptr;
    Label* bet_label = nullptr;
    Label* estimated_label = nullptr;
    Label* actual_label = nullptr;
    Label* balance_label = nullptr;
    Label* multiplier_label = nullptr;
    Label* message_label = nullptr;
    ProgressBar* charge_bar = nullptr;
    Node2D* launch_point = nullptr;

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    void _draw() override;

private:
    enum class MessageKind { INFO, SUCCESS, WARNING };
    void _build_board();
    void _build_ui();
    void _enter_state(GameState state);
    void _refresh_displays();
    void _refresh_controls();
    void _set_message(const std::string& text, MessageKind kind);
    void _spawn_marble();
    void _free_marble();
    void _roll_round();
    void _launch();
    void _resolve_round(int slot_index);
    void _credit_payout();
    void _finish_round();
    void _apply_safe_inset();
    void _hold_begin(bool up);
    void _hold_end();
    bool _bet_is_paid() const;
    bool _can_step_up() const;
    int64_t _wallet() const;

    GameState _state = GameState::IDLE;
    int64_t _bet = 0;
    int64_t _multiplier = 1;
    int64_t _round_won = 0;
    int64_t _pending_payout = 0;
    std::vector<int> _win_slots;
    std::vector<MarbleSlot*> _slots;
    ObjectID _marble_id;
    double _charge_time = 0.0;
    bool _charging = false;
    bool _round_resolved = false;
    double _time_in_play = 0.0;
    bool _stalled_retry = false;
    // Hold to repeat on the coin buttons.
    bool _holding = false;
    bool _hold_up = false;
    double _hold_time = 0.0;
    double _since_repeat = 0.0;

    Node2D* _playfield = nullptr;
    Node2D* _slots_root = nullptr;
    Node2D* _marble_container = nullptr;
    CanvasLayer* _ui = nullptr;
    Control* _top_panel = nullptr;
    HBoxContainer* _coin_controls = nullptr;
    TextureRect* _coin_icon = nullptr;
    std::vector<ColorRect*> _tier_lights;
    std::shared_ptr<Tween> _pulse;
    bool _coins_connected = false;
};
