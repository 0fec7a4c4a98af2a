#pragma once
// EnemyCharger: winds up, then dashes at the player with its hit area live (EnemyChargeBase). Spawners
// scale its charge speed and cooldown by testing for this class.

#include "src/scenes/entities/enemies/enemy_charger/enemy_charge_base.hpp"

class EnemyCharger : public EnemyChargeBase {
    QM_CLASS(EnemyCharger, EnemyChargeBase)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_charger/enemy_charger";
    EnemyCharger();
};
