#pragma once
// AdSimulatorGame: the phone's lucky wheel. Spins are earned by watching the wheel's full-screen advert and
// kept by the daily advert service; a spin turns a twelve-sector wheel that slows under exponential drag,
// and the sector that stops under the pointer at the top is the prize: coins, materials, food or bait.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "src/scenes/ui/phone_panel/phone_app.hpp"

class Button;
class ItemData;
class Label;

class AdSimulatorGame : public PhoneApp {
    QM_CLASS(AdSimulatorGame, PhoneApp)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/phone_panel/ad_simulator_game";
    static constexpr int SEGMENT_COUNT = 12;
    static constexpr double SPIN_DURATION_MIN = 4.0;
    static constexpr double SPIN_DURATION_MAX = 8.0;
    static constexpr double VISC_DRAG_K_FACTOR = 4.5;
    static constexpr double STOP_THRESHOLD = 0.04;
    static constexpr double TOAST_SEC = 3.0;

    struct Segment {
        const char* label;
        bool gold;
        int64_t count;
        const char* item_path;
        Color color;
    };
    static const std::array<Segment, SEGMENT_COUNT>& segments();
    // The sector under the pointer after the wheel turned by `rotation` (clockwise radians).
    static int sector_for_rotation(double rotation);

    AdSimulatorGame();
    ~AdSimulatorGame() override;
    void setup(std::function<void()> on_closed) override;

    void _on_watch_ad_pressed();
    void _on_spin_pressed();
    void _on_back_pressed();
    bool is_spinning() const { return _spinning; }
    bool is_waiting_for_ad() const { return _waiting; }
    double get_rotation_radians() const { return _rotation; }
    // The control the wheel is drawn on (its centre is the wheel's).
    Control* get_wheel_surface() const { return _wheel; }
    Label* get_spin_count_label() const { return _count_label; }
    Button* get_ad_button() const { return _ad_button; }
    Button* get_spin_button() const { return _spin_button; }
    Button* get_back_button() const { return _back_button; }
    // Grants a sector's prize; true when it arrived whole.
    bool grant_reward(int sector);
    // The backpack has room for each item prize whole (a spin only starts then).
    bool backpack_takes_every_prize();

    // Draws the wheel again (it redraws by itself on every turn).
    void redraw_wheel();
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    void _exit_tree() override;

private:
    class WheelSurface;
    void _set_buttons_enabled(bool enabled);
    void _refresh_count();
    void _refresh_tooltip();
    void _finish_spin();
    void _disconnect();
    void _toast(const std::string& text, int kind) const;

    bool _spinning = false;
    double _rotation = 0.0;
    double _omega = 0.0;
    double _k = 0.0;
    bool _waiting = false;
    std::map<std::string, std::shared_ptr<ItemData>> _items;
    std::function<void()> _on_closed;
    Control* _wheel = nullptr;
    Label* _count_label = nullptr;
    Label* _status = nullptr;
    Button* _ad_button = nullptr;
    Button* _spin_button = nullptr;
    Button* _back_button = nullptr;
    bool _connected = false;
};
