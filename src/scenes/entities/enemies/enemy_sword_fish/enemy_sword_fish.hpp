#pragma once
// EnemySwordFish: the monster a fishing encounter pulls out of the water. It charges as the charger does
// but is a class of its own: the achievements end the sword fish fight on its death, and spawners scale
// chargers without touching it.

#include "src/scenes/entities/enemies/enemy_charger/enemy_charge_base.hpp"

class EnemySwordFish : public EnemyChargeBase {
    QM_CLASS(EnemySwordFish, EnemyChargeBase)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish";
    EnemySwordFish();
    explicit EnemySwordFish(const EnemySceneSpec& spec) : EnemyChargeBase(spec) {}
    // The sword fish's body from the sheet `sheet` (a res:// path) with `max_health`: a long low fish.
    static EnemySceneSpec fish_spec(const char* sheet, int64_t max_health);
};
