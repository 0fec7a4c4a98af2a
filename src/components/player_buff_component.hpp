#pragma once
// PlayerBuffComponent: every timed effect on the player in one ordered list: buffs from buff consumables
// and foods, debuffs from poison and burns. It keeps its own game clock that stands still while the tree
// is paused, folds the buffs with the player's standing bonuses (skill tree, pets, boss set, the advert
// bonus of the day, permanent upgrades) into the numbers combat asks for, rolls the player's outgoing
// damage and critical hits, and carries its state from one player body to the next on a level swap.
// Nothing of it is saved: buffs live in memory only.
//
// Every change runs the owner refresh (the body's stats) and then emits buffs_changed. Handlers may call
// back into the component; the list is always replaced by a fresh copy, never edited while walked.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/buff_status_snapshot.hpp"
#include "src/components/damage_hit_result.hpp"
#include "src/resources/items/consumables/consumable_tier.hpp"

class ItemDataConsumableBuff;
class RandomNumberGenerator;

class PlayerBuffComponent : public Node {
    QM_CLASS(PlayerBuffComponent, Node)
public:
    static constexpr double CRIT_DAMAGE_MULT = 1.5;
    static constexpr double MAX_DAMAGE_REDUCTION = 0.8;
    static constexpr double MIN_BUFF_DURATION_SEC = 0.01;
    static constexpr double ROLL_RELOAD_MULT_MIN = 0.5;
    static constexpr double SKILL_COOLDOWN_MULT_MIN = 0.35;
    static constexpr double SKILL_COOLDOWN_MULT_MIN_LIMITED = 0.5;
    static constexpr double SKILL_TREE_COOLDOWN_REDUCTION_MAX = 0.5;

    using ActiveBuff = BuffEntry;

    PlayerBuffComponent();

    void _process(double delta) override;

    // The game clock.
    int64_t get_game_time_msec() const;
    int64_t get_paused_ms_accumulated() const { return _paused_ms_accumulated; }
    // Samples the pause state (done every frame).
    void update_game_clock();

    void apply_consumable_buff(const ItemDataConsumableBuff& data);
    void apply_debuff(const std::string& debuff_id, double duration_sec, const std::string& display_name,
                      const std::string& description = "", const std::string& icon = "", double move_speed_mult = 1.0,
                      double damage_reduction_percent = 0.0, bool replace_duration = false);
    void remove_debuff(const std::string& debuff_id);

    DamageHitResult compute_damage_detailed(int64_t base);
    int64_t compute_damage(int64_t base) { return compute_damage_detailed(base).damage; }

    double get_attack_damage_flat_precise() const;
    int64_t get_attack_damage_flat() const;
    double get_attack_damage_percent() const;
    double get_attack_speed_mult() const;
    double get_crit_chance() const;
    double get_lifesteal_percent_before_gatling() const;
    double get_lifesteal_percent() const;
    int64_t get_defence_bonus() const;
    double get_move_speed_mult() const;
    double get_roll_reload_mult() const;
    double get_damage_reduction_percent() const;
    double get_skill_cooldown_duration_mult() const;
    int64_t get_lifesteal_heal(int64_t damage_dealt) const;

    double get_remaining_sec(const std::string& buff_id) const;
    bool has_buff(const std::string& buff_id);
    std::vector<BuffStatusSnapshot> get_status_snapshots();
    const std::vector<ActiveBuff>& get_buffs() const { return _buffs; }

    // Carry across level swaps.
    Json serialize_buffs();
    void deserialize_buffs(const Json& data);
    void copy_state_from(PlayerBuffComponent* other);

    // Whether the player wields a weapon whose combat bonuses are limited (gatling, electric pickaxe).
    bool is_limited_bonus_weapon_wielded() const;
    // The generator of critical rolls; the global one unless set (null restores it).
    void set_random_generator(RandomNumberGenerator* rng) { _rng = rng; }

    Signal<> buffs_changed;

private:
    Node* _buff_owner() const;
    void _drop_expired();
    void _changed();
    void _owner_refresh();
    int64_t _skill_kind() const;
    double _pet_bonus(const char* key) const;
    void _sync_pause_state_from(const PlayerBuffComponent& other);
    static int64_t _now_ticks();

    std::vector<ActiveBuff> _buffs;
    int64_t _paused_ms_accumulated = 0;
    int64_t _pause_anchor_wall_msec = -1;
    RandomNumberGenerator* _rng = nullptr;
};
