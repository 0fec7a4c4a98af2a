#pragma once
// EnemyLavaSwordFish: a sword fish (its charge, its class for the achievements) whose hits also set the
// player burning. Its hit area carries the "enemy_bullet_burn_source" mark naming it, so the player's
// hurt area calls apply_bullet_burn_to_player after a hit that cost health: with chance
// lava_burn_apply_chance, a live Player burns for max(1, attack_damage x lava_burn_damage_ratio) a tick
// for lava_burn_duration (a new burning hit restarts the burn).

#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"

class EnemyLavaSwordFish : public EnemySwordFish {
    QM_CLASS(EnemyLavaSwordFish, EnemySwordFish)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish";

    EnemyLavaSwordFish();

    // Lava Burn · 岩浆灼烧
    double lava_burn_damage_ratio = 0.18;
    double lava_burn_duration = 3.0; // the legendary burn's duration
    double lava_burn_apply_chance = 1.0;

    // The burn's tick damage for the current attack damage.
    double lava_burn_tick_damage() const;
    void apply_bullet_burn_to_player(Node* player) override;

protected:
    void _enter_tree() override;
};
