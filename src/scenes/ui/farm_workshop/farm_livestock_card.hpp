#pragma once
// FarmLivestockCard (scene res://scenes/ui/farm_workshop/farm_livestock_card): one livestock slot of the
// farm panel: empty ("放置"; a short tap on the card places too), growing (growth and satiety left),
// hungry (feed it), adult (off to the butchery) or paused while the farm clock is blocked. While active,
// occupied, fed and not adult it redraws once a second and notices the end of satiety, adulthood and a
// slot emptied by the butchery. `place_pressed` and `feed_pressed` carry the slot.

#include <cstdint>
#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_card.hpp"

struct FarmLivestockView;

class FarmLivestockCard : public FarmWorkshopCard {
    QM_CLASS(FarmLivestockCard, FarmWorkshopCard)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/farm_workshop/farm_livestock_card";
    static constexpr float TAP_SLOP_PX = 18.0f;
    static constexpr float EMPTY_ACTION_HEIGHT = 28.0f;

    int64_t slot_index = -1;
    Signal<int64_t> place_pressed;
    Signal<int64_t> feed_pressed;

    FarmLivestockCard();
    void _process(double delta) override;
    void _gui_input(InputEvent& event) override;

    void setup(int64_t slot);
    void refresh(bool forced = false);
    void apply_view(const FarmLivestockView& view, bool forced = false);
    bool is_empty_slot() const { return _is_empty; }
    bool is_tap_pending() const { return _empty_tap_active; }

protected:
    bool _wants_frames() const override { return !_is_empty && !_is_adult && _is_fed; }
    void _on_action_pressed() override;

private:
    void _show_state(const FarmLivestockView& view);
    std::string _growing_status() const;

    bool _is_empty = true;
    bool _is_fed = false;
    bool _is_adult = false;
    double _status_time_left_sec = -1.0;
    double _grow_duration_sec = 1.0;
    double _growth_progress = 0.0;
    // When satiety ends by the view last drawn (trusted Unix seconds).
    double _satiety_ends_at = 0.0;
    bool _empty_tap_active = false;
    Vector2 _empty_tap_start;
    int _empty_tap_index = -1;
};
