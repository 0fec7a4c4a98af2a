#pragma once
// FarmSeedSelectPopup (scene res://scenes/farm/farm_seed_select_popup): the choice of seed a plot offers
// when several kinds are at hand. It stands on its own layer "FarmSeedSelectLayer" at the action list's
// order (90), keeps running while the game is paused and pauses the game through the screen stack while
// it is open (a pause that was there before stays). One button per crop ("小麦 x3" with the crop's icon)
// emits `crop_selected`; a press on the dim around it emits `cancelled`; either closes it.

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class ColorRect;
class VBoxContainer;
class Button;
struct FarmPlantableEntry;

class FarmSeedSelectPopup : public Control {
    QM_CLASS(FarmSeedSelectPopup, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/farm/farm_seed_select_popup";
    static constexpr const char* LAYER_NAME = "FarmSeedSelectLayer";
    static constexpr const char* PAUSE_REASON = "farm_seed_select";

    Signal<std::string> crop_selected;
    Signal<> cancelled;

    FarmSeedSelectPopup();
    void _ready() override;

    // Opens the popup for `opener` (it closes when the opener leaves the tree) with the options.
    static FarmSeedSelectPopup* show_popup(Node* opener, const std::vector<FarmPlantableEntry>& options);
    void setup(const std::vector<FarmPlantableEntry>& options);
    void choose(const std::string& crop_id);
    void cancel();
    void close();

    ColorRect* get_dim() const { return _dim; }
    VBoxContainer* get_options_box() const { return _options; }
    std::vector<Button*> get_option_buttons() const;

private:
    ColorRect* _dim = nullptr;
    VBoxContainer* _options = nullptr;
    bool _closing = false;
};
