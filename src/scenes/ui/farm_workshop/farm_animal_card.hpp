#pragma once
// FarmAnimalCard (scene res://scenes/ui/farm_workshop/farm_animal_card): one hen of the chicken pen in the
// farm panel: hungry (feed it, or collect what waits), laying (the time to the next egg), eggs waiting,
// full at the cap. While active and laying it moves its bar and countdown from the trusted clock; when an
// egg is due it has the farm settle and redraws from the new view; while fed it watches for the end of
// satiety. `action_pressed` carries the pen and the slot.

#include <cstdint>
#include <string>

#include "engine/core/signal.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_card.hpp"

struct FarmPenSlotView;

class FarmAnimalCard : public FarmWorkshopCard {
    QM_CLASS(FarmAnimalCard, FarmWorkshopCard)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/farm_workshop/farm_animal_card";

    std::string pen_id = FarmCatalog::PEN_CHICKEN;
    int64_t slot_index = -1;
    Signal<const std::string&, int64_t> action_pressed;

    FarmAnimalCard();
    void _process(double delta) override;

    void setup(const std::string& pen, int64_t slot);
    void refresh(bool settle = false, bool forced = false);
    void apply_view(const FarmPenSlotView& view, bool forced = false);
    bool is_tracking_produce() const { return _track_produce; }
    bool is_shown_fed() const { return _is_fed; }
    int64_t get_shown_pending() const { return _pending_qty; }

protected:
    bool _wants_frames() const override { return _track_produce || _is_fed; }
    void _on_action_pressed() override;

private:
    void _update_icon(const FarmPenSlotView& view, int64_t pending);
    void _advance_egg();
    void _settle_egg();
    std::string _laying_status(double left) const;

    bool _track_produce = false;
    double _last_produce_at = 0.0;
    double _produce_interval_sec = FarmCatalog::CHICKEN_PRODUCE_INTERVAL_SEC;
    int64_t _pending_qty = 0;
    int64_t _max_pending_qty = FarmCatalog::MAX_CHICKEN_PENDING_EGGS;
    double _status_time_left_sec = -1.0;
    bool _status_show_produce = false;
    bool _awaiting_settle_refresh = false;
    bool _in_settle = false;
    bool _is_fed = false;
    bool _shown = false;
    // When satiety ends by the view last drawn (trusted Unix seconds): the card reads the view again then.
    double _satiety_ends_at = 0.0;
    // The picture shown: -1 none yet, 0 the feed, 1 the product.
    int _icon_kind = -1;
};
