#pragma once
// DamageHitResult: the damage of one hit, after its rolls and a critical strike, and whether the hit
// is shown and counted as critical. Made by the damage rolls (hit areas, the player's buffs, clones)
// and handed to the target.

#include <cstdint>
#include <memory>

struct DamageHitResult {
    int64_t damage = 0;
    bool is_critical = false;

    DamageHitResult() = default;
    DamageHitResult(int64_t d, bool crit) : damage(d), is_critical(crit) {}

    static std::shared_ptr<DamageHitResult> make(int64_t damage, bool is_critical) {
        return std::make_shared<DamageHitResult>(damage, is_critical);
    }
};

using DamageHitResultRef = std::shared_ptr<DamageHitResult>;
