#pragma once
// FishSwordLava: the lava fish sword (res://scenes/tools/sword_scene/fish_sword_lava), a katana whose
// blade sets what it hits burning. Its hit area carries the meta "player_weapon_burn_source" naming the
// sword; the target's hurt area calls `apply_lava_burn_to_enemy` after each hit with the hit's rolled
// damage, and the burn ticks for max(1, round(base x 0.18)) every 0.3 s for 3 s (LavaSwordWeaponBurn),
// where base is the hit's damage, or the item's damage for a hit of 0 (80 without an item). The sword qi
// and flying swords of its affix have hit areas of their own and set nothing burning.
//
// The three exported values fall back to their defaults when not finite (0.18, 3 s, 1.0); the chance is
// held to 0..1.

#include "src/scenes/tools/sword_scene/katana_sword.hpp"

class FishSwordLava : public KatanaSword {
    QM_CLASS(FishSwordLava, KatanaSword)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/fish_sword_lava";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/fish_sword_lava";
    static constexpr double DEFAULT_BURN_RATIO = 0.18;
    static constexpr double DEFAULT_BURN_DURATION = 3.0;
    static constexpr int64_t FALLBACK_BURN_BASE = 80;

    FishSwordLava();

    double lava_burn_damage_ratio = DEFAULT_BURN_RATIO;
    double lava_burn_duration = DEFAULT_BURN_DURATION;
    double lava_burn_apply_chance = 1.0;

    void _enter_tree() override;
    void apply_lava_burn_to_enemy(Node* enemy, int64_t hit_damage = 0) override;
    // The tick of a hit of `hit_damage` (see above).
    int64_t burn_tick_for(int64_t hit_damage) const;
};
