#pragma once
// RouletteGame: the full-screen roulette opened from a placed roulette wheel. The player puts minerals into
// the wheel's deposit, picks one multiplier (x1, x3, x5, x10, x20) and spins a wheel of 24 sectors; when it
// stops on a sector of the chosen multiplier the deposit comes back with deposit x multiplier more, all into
// the backpack, else the deposit is spent. A spin starts only while the backpack can take the whole payout.
// The game runs while the rest of the game is paused. The deposit opens the inventory screen above it; a
// click outside that screen brings the roulette back to the front, any other close of it (its inventory or
// escape key) closes the roulette too.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"

class Button;
class InventoryInterface;
class Label;
class RouletteWheel;

// The placed-object service's pick-up (node "PlacedObjectManager"): "" when the object was picked up
// into the backpack, else the reason it was not.
class PlacedObjectPickup {
public:
    static constexpr const char* NODE_NAME = "PlacedObjectManager";
    static constexpr const char* MSG_BACKPACK_FULL = "背包已满，无法收起";
    virtual ~PlacedObjectPickup() = default;
    virtual std::string try_pickup_placed_object(const std::string& placed_id,
                                                 const std::shared_ptr<class InventoryData>& contents,
                                                 const std::shared_ptr<class InventoryData>& backpack) = 0;
};

class RouletteGame : public Control {
    QM_CLASS(RouletteGame, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/roulette_wheel/roulette_game";
    static constexpr const char* PAUSE_REASON = "roulette";
    static constexpr int SEGMENT_COUNT = 24;
    static constexpr std::array<int, SEGMENT_COUNT> SEGMENT_MULTIPLIERS = {1, 3, 1, 5,  1, 3, 1, 20, 1, 3, 1, 5,
                                                                           1, 3, 1, 10, 1, 3, 1, 5,  1, 3, 1, 10};
    static constexpr std::array<int, 5> MULTIPLIERS = {1, 3, 5, 10, 20};
    static constexpr double SPIN_DURATION_MIN = 5.0;
    static constexpr double SPIN_DURATION_MAX = 10.0;
    static constexpr double VISC_DRAG_K_FACTOR = 5.0;
    static constexpr double ROULETTE_STOP_THRESHOLD = 0.05;
    static constexpr float BASE_UI_HEIGHT = 360.0f;
    static constexpr float MIN_WHEEL_DIAMETER = 80.0f;
    static constexpr float MAX_WHEEL_DIAMETER = 260.0f;
    static constexpr double TOAST_SEC = 2.6;
    // The roulette's canvas layer while the deposit's inventory screen shows above it.
    static constexpr int DEPOSIT_LAYER = 2;

    static RouletteGame* open(Node* parent, RouletteWheel* building);
    static RouletteGame* current();
    static int sector_for_rotation(double rotation);
    static Color segment_color(int multiplier);

    RouletteGame();
    ~RouletteGame() override;
    void setup(RouletteWheel* building);
    void close();

    void select_multiplier(int multiplier);
    void spin();
    void deposit();
    void collapse();
    bool is_spinning() const { return _spinning; }
    int get_selected_multiplier() const { return _selected; }
    double get_rotation_radians() const { return _rotation; }
    // Pays a hit with multiplier `m` from the deposit into the backpack.
    void pay_out(int multiplier);
    Label* get_deposit_label() const { return _deposit_label; }
    Label* get_status_label() const { return _status_label; }
    Button* get_spin_button() const { return _spin_button; }

    // Draws the wheel again (it redraws by itself on every turn).
    void redraw_wheel();
    void _process(double delta) override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;

private:
    class WheelSurface;
    void _build();
    void _layout();
    void _refresh();
    void _set_buttons_enabled(bool enabled);
    void _watch_inventory_screen(InventoryInterface* screen);
    void _finish_spin();
    bool _backpack_takes_payout(int multiplier) const;
    RouletteWheel* _wheel() const;

    WeakRef<RouletteWheel> _building;
    int _selected = 0;
    bool _spinning = false;
    double _rotation = 0.0;
    double _omega = 0.0;
    double _k = 0.0;
    float _scale = 1.0f;
    float _diameter = 160.0f;
    Control* _surface = nullptr;
    Label* _title = nullptr;
    Label* _deposit_label = nullptr;
    Label* _status_label = nullptr;
    std::vector<Button*> _multiplier_buttons;
    Button* _spin_button = nullptr;
    Button* _deposit_button = nullptr;
    Button* _collapse_button = nullptr;
    Button* _close_button = nullptr;
    Control* _right = nullptr;
    WeakRef<Control> _hot_bar;
    WeakRef<InventoryInterface> _inventory_screen;
    bool _closed = false;
};
