#pragma once
// SixFlyingSwordsSword: the six-swords sword (res://scenes/tools/sword_scene/six_flying_swords_sword).
// Its skill starts no burst: it summons a squadron of six flying blades (SixFlyingSwordsController) under
// the wielder's parent that follows the wielder and attacks the enemies within 200 px, with the item's
// damage at 520 px/s, and spends the skill's cooldown. There is at most one squadron per parent node:
// a skill use while one is there spends the cooldown and changes nothing. The skill strike that a skill
// input during an attack plays opens no blade.
//
// Other wielders: a hostile clone summons nothing (the blades would fight for the player); an ally
// summon's squadron follows it and only rests and flourishes.

#include "src/scenes/tools/sword_scene/sword.hpp"

class SixFlyingSwordsSword : public Sword {
    QM_CLASS(SixFlyingSwordsSword, Sword)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/six_flying_swords_sword";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/six_flying_swords_sword";
    static constexpr const char* CONTROLLER_SCENE = "res://scenes/tools/sword_scene/six_flying_swords_controller";
    static constexpr double SKILL_TARGET_RANGE = 200.0;
    static constexpr double SKILL_BLADE_SPEED = 520.0;

    SixFlyingSwordsSword();

    HitWindow get_hit_window(const std::string& animation) const override;
    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool is_skill_burst_active() const override { return false; }

    // Summons the squadron now; none when one is there or nothing may be summoned.
    Node* summon_squadron();
};
