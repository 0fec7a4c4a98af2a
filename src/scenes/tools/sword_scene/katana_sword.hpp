#pragma once
// KatanaSword: the katana (res://scenes/tools/sword_scene/katana_sword), a sword whose third slash cuts
// early (its blade is live from 1/6 s to 1/3 s of "slash3", the first slash's window) and finishes the
// combo at once: when "slash3" ends, the combo stage returns to 0, the cooldown restarts with
// `combo_finisher_cooldown` / attack speed (0.1 s at speed 1, 0.05 s at 2, instead of the sword's
// cooldown) and a player wielder leaves its attack state, so a new combo may begin 0.1 s later. The
// wielders also ask the short cooldown for stage 3 when they start the third slash. Everything else is
// the sword's.

#include "src/scenes/tools/sword_scene/sword.hpp"

class KatanaSword : public Sword {
    QM_CLASS(KatanaSword, Sword)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/katana_sword";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/katana_sword";
    // The dark warrior's katana of the boss set: the katana, with its own in-hand sheet.
    static constexpr const char* DARK_KATANA_SCENE_PATH = "res://scenes/tools/sword_scene/dark_katana";
    static constexpr const char* DARK_KATANA_TEXTURE = "res://assets/Tools/sword_scene/dark_katana";
    static constexpr HitWindow KATANA_SLASH3_WINDOW{0.16666667, 0.33333334};

    KatanaSword() : KatanaSword(TEXTURE) {}
    explicit KatanaSword(const char* texture);

    double combo_finisher_cooldown = 0.1;

    HitWindow get_hit_window(const std::string& animation) const override;
    double get_attack_cooldown_sec(int for_combo_stage = 0) const override;
    void on_animation_finished(const std::string& animation) override;
    // Restarts the cooldown timer with the finisher's cooldown at the effective attack speed.
    void _apply_finisher_cooldown();
};
