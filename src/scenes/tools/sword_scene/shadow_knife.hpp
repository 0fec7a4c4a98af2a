#pragma once
// ShadowKnife: the shadow knife (res://scenes/tools/sword_scene/shadow_knife). It has the katana's
// finisher (its own copy: early "slash3" window, 0.1 s finisher cooldown, the attack ended at once), and
// its skill is one strike that never opens the blade and throws a shadow vortex 100 px ahead
// (ShadowKnifeProjectile) from the blade, along the player's aim. The vortex always belongs to the live
// player and goes under the player's parent; its damage is the blade's, its size grows with the stars.
//
// Other wielders: a hostile clone's strikes throw nothing (the vortex fights for the player); an ally
// summon's throw one per strike for the player.

#include "src/scenes/tools/sword_scene/sword.hpp"

class ShadowKnife : public Sword {
    QM_CLASS(ShadowKnife, Sword)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/shadow_knife";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/shadow_knife";
    static constexpr double SKILL_PROJECTILE_TRAVEL_PX = 100.0;
    static constexpr HitWindow KNIFE_SLASH3_WINDOW{0.16666667, 0.33333334};

    ShadowKnife();

    double combo_finisher_cooldown = 0.1;

    HitWindow get_hit_window(const std::string& animation) const override;
    double get_attack_cooldown_sec(int for_combo_stage = 0) const override;
    void on_animation_finished(const std::string& animation) override;
    void _apply_finisher_cooldown();
    int get_skill_shot_count() const override { return 1; }
    void play_skill_animation() override;

    // Throws one vortex now; none when nothing may be thrown.
    Node* throw_vortex();
};
