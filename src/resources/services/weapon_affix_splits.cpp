// WeaponAffixEffects, staff split: the split entries of the three wielders and the two pools.
#include <algorithm>

#include "src/resources/services/weapon_affix_effects.hpp"

void WeaponAffixEffects::_prune_active_staff_splits() {
    auto gone = [](ObjectID id) { return !ObjectDB::is_valid(id); };
    _active_player_staff_splits.erase(
        std::remove_if(_active_player_staff_splits.begin(), _active_player_staff_splits.end(), gone),
        _active_player_staff_splits.end());
    _active_other_staff_splits.erase(
        std::remove_if(_active_other_staff_splits.begin(), _active_other_staff_splits.end(), gone),
        _active_other_staff_splits.end());
}

int64_t WeaponAffixEffects::count_player_staff_splits() {
    _prune_active_staff_splits();
    return int64_t(_active_player_staff_splits.size());
}

int64_t WeaponAffixEffects::count_other_staff_splits() {
    _prune_active_staff_splits();
    return int64_t(_active_other_staff_splits.size());
}

// The split itself lands with the staff bolt.
void WeaponAffixEffects::try_staff_split_from_direct_hit(Node*, Node*, HitArea2D*, Vector2, uint64_t) {}
void WeaponAffixEffects::try_ally_summon_staff_split_from_direct_hit(Node*, Node*, Node*, Vector2) {}
void WeaponAffixEffects::_proc_defender_staff_split_on_hit(Node*, Node*, int64_t, Node*, Vector2) {}
void WeaponAffixEffects::_proc_ally_summon_staff_split_on_hit(Node*, Node*, int64_t, Node*, Vector2) {}
