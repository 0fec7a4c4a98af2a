#pragma once
// PurpleLightningSword: the purple lightning sword (res://scenes/tools/sword_scene/purple_lightning_sword).
// Every damaging weapon hit of its player while it is in hand (its blade, its affix's sword qi and flying
// swords, anything the weapon affix service reports) zaps the six nearest enemies within 200 px
// (PurpleLightningField::zap); the skill zaps at once and raises a 5 s lightning field round the wielder,
// or restarts the running one. The skill is one strike that never opens the blade's hit area.
//
// A zap's base is max(1, round(damage x 0.5 x (1 + stars / 3))) of the wielder's wielded item (else the
// sword's item; damage 1 and no stars without one): 50/67/83/100 for a weapon of 100 at 0-3 stars. While
// a zap deals its damage `_field_zap_depth` is above 0 and the hits it reports zap no further.
//
// Other wielders: a hostile clone's skill and hits zap nothing (its zaps would strike round the clone for
// the player's side); an ally summon's zap and field act round the summon.

#include "src/scenes/tools/sword_scene/sword.hpp"

class PurpleLightningSword : public Sword {
    QM_CLASS(PurpleLightningSword, Sword)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/purple_lightning_sword";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/purple_lightning_sword";
    static constexpr double PURPLE_LIGHTNING_DAMAGE_RATIO = 0.5;

    PurpleLightningSword();

    HitWindow get_hit_window(const std::string& animation) const override;
    int get_skill_shot_count() const override { return 1; }
    bool try_start_skill_burst() override;
    void on_weapon_hit(Node* enemy, int64_t damage) override;
    void begin_field_zap() override { ++_field_zap_depth; }
    void end_field_zap() override { _field_zap_depth = _field_zap_depth > 0 ? _field_zap_depth - 1 : 0; }
    int get_field_zap_depth() const { return _field_zap_depth; }

    // The base of one zap (see above), worked out anew each time.
    int64_t _get_purple_per_tick_base() const;
    // One zap round the wielder; false when the wielder may not zap.
    bool zap_once();

private:
    Node2D* zap_wielder() const;

    int _field_zap_depth = 0;
};
