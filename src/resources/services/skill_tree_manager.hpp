#pragma once
// SkillTreeManager: the global service (node "SkillTreeManager") that owns the player's skill ranks. The
// player's level gives a budget of skill points (2 a level above 1, one more every 5 levels); each point
// buys one rank of a catalog skill whose prerequisites are met; all ranks, or one skill with everything
// that hangs on it, can be reset for a price that grows by 500 coins a reset (the first is free). It answers
// every part of the game that needs a skill bonus: the buff and stats components and the body
// (SkillTreeBonusSource, SkillTreeBodyLink), the clone challenge (a summed snapshot of any rank map) and
// the maximum-health formula (`apply_to_health_component`).
//
// Ranks are kept by catalog index, so every bonus getter is one pass over the 68 records; nothing is
// cached, and a change of rank shows in the next call. Ranks saved under ids the catalog does not hold are
// kept beside: they count as spent points and are saved back until a full reset clears them.
//
// The profile store knows it as the provider "skill_tree" (ProgressionProfileProvider).

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "src/resources/farm/farm_links.hpp"

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/skills/skill_definition.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class HealthComponent;
class PlayerManager;

// The pets' share of the maximum health (node "PetManager").
class PetMaxHealthSource {
public:
    static constexpr const char* NODE_NAME = "PetManager";
    virtual ~PetMaxHealthSource() = default;
    virtual int64_t get_total_max_hp_bonus() const = 0;
};

// Today's random health factor from the advert reward (node "DailyAdManager").
class DailyHealthBonusSource {
public:
    static constexpr const char* NODE_NAME = "DailyAdManager";
    virtual ~DailyHealthBonusSource() = default;
    virtual double get_daily_random_hp_multiplier() const = 0;
};

// A tool that counts as a fishing rod: general for the skill tree, whatever tool class it is built on.
class FishingRodTool {
public:
    virtual ~FishingRodTool() = default;
};

class SkillTreeManager : public Node,
                         public SkillTreeBonusSource,
                         public SkillTreeBodyLink,
                         public ProgressionProfileProvider,
                         public FarmSkillBonuses {
    QM_CLASS(SkillTreeManager, Node)

public:
    static constexpr const char* NODE_NAME = "SkillTreeManager";
    static constexpr const char* PROFILE_KEY_SKILL_RANKS = "skill_tree_ranks";
    static constexpr const char* PROFILE_KEY_SKILL_RESET_COUNT = "skill_tree_reset_count";
    static constexpr int64_t BASE_PLAYER_MAX_HEALTH = 100;
    static constexpr int64_t SKILL_POINTS_PER_LEVEL = 2;
    static constexpr int64_t BONUS_SKILL_POINT_EVERY_N_LEVELS = 5;
    static constexpr int64_t SKILL_RESET_COST_STEP = 500;

    using WeaponKind = SkillDefinition::WeaponKind;

    SkillTreeManager();
    void _enter_tree() override;

    // `skills_changed` (of SkillTreeBodyLink): after an upgrade, either reset, a reload and every level change.
    Signal<const std::string&, int64_t> skill_upgraded;

    // ---------------------------------------------------------------- catalog and ranks
    const std::vector<SkillDefinitionRef>& get_definitions() const { return _definitions; }
    // None for an id outside the catalog.
    const SkillDefinition* get_definition(const std::string& skill_id) const;
    const std::vector<SkillTreeCatalog::Edge>& get_edges() const { return _edges; }
    int64_t get_rank(const std::string& skill_id) const;

    // ---------------------------------------------------------------- points
    int64_t get_total_ranks_spent() const;
    int64_t get_skill_point_budget() const;
    static int64_t skill_point_budget_for_level(int64_t level);
    int64_t get_available_skill_points() const;

    // ---------------------------------------------------------------- unlock and upgrade
    bool is_prerequisite_met(const SkillDefinition* def) const;
    bool is_unlocked(const std::string& skill_id) const;
    bool can_upgrade(const std::string& skill_id) const;
    std::string get_upgrade_block_reason(const std::string& skill_id) const;
    bool try_upgrade(const std::string& skill_id);

    // ---------------------------------------------------------------- resets
    int64_t get_skill_reset_count() const { return _reset_count; }
    int64_t get_skill_reset_cost() const;
    bool can_reset_ranks() const;
    std::string get_skill_reset_block_reason() const;
    bool reset_all_ranks();
    std::vector<std::string> get_skill_ids_to_reset_from(const std::string& skill_id) const;
    std::vector<std::string> get_skill_ids_upstream(const std::string& skill_id) const;
    std::vector<std::string> get_skill_ids_downstream(const std::string& skill_id) const;
    std::string get_single_skill_reset_block_reason(const std::string& skill_id) const;
    bool can_reset_skill_from(const std::string& skill_id) const;
    bool reset_skill_from(const std::string& skill_id);

    // ---------------------------------------------------------------- bonuses (sums over the learned ranks)
    int64_t get_total_max_health_bonus() const;
    double get_attack_flat_bonus(int64_t kind = GENERAL) const override;
    double get_attack_percent_bonus(int64_t kind = GENERAL) const override;
    int64_t get_defence_bonus() const override;
    double get_damage_reduction_percent_bonus() const override;
    double get_move_speed_percent_bonus() const override;
    double get_skill_cooldown_reduction_percent_bonus(int64_t kind = GENERAL) const override;
    double get_lifesteal_percent_bonus(int64_t kind = GENERAL) const override;
    double get_roll_reload_reduction_percent_bonus() const override;
    double get_gather_efficiency_bonus(int64_t kind = GENERAL) const override;
    double get_health_regen_bonus() const override;
    double get_crop_speed_percent_bonus() const override;
    double get_ranch_speed_percent_bonus() const override;

    // The kind of a wielded tool node; GENERAL for none, bare hands, the fishing rod and other tools.
    static WeaponKind weapon_kind_from_tool(const Node* tool);
    // The kind of the player's current tool; GENERAL when the player or its tool is missing or freed.
    static WeaponKind player_weapon_kind(Node* player);
    int64_t weapon_kind_from_player(Node* player) const override { return player_weapon_kind(player); }
    int64_t weapon_kind_of(Node* player) const override { return player_weapon_kind(player); }

    // The sums over a rank map that is not the player's (ids outside the catalog ignored; a map that is
    // no object reads as empty), for `weapon_kind`.
    Json compute_bonuses_from_rank_snapshot(const Json& ranks, int64_t weapon_kind = GENERAL) const;

    // Sets the maximum health: base + skills + pets + boss set + worn affixes + permanent food, times the
    // day's factor and the permanent factor; the share of current health is kept, and a living body keeps
    // at least 1.
    void apply_to_health_component(HealthComponent* health) override {
        apply_to_health_component(health, BASE_PLAYER_MAX_HEALTH);
    }
    void apply_to_health_component(HealthComponent* health, int64_t base_max);

    // ---------------------------------------------------------------- profile provider "skill_tree"
    Json get_progression_profile_patch() override;
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _read_saved_part; }

    // Ranks saved under ids the catalog does not hold.
    const std::map<std::string, int64_t>& get_unknown_ranks() const { return _unknown_ranks; }

private:
    int64_t _index_of(const std::string& skill_id) const;
    int64_t _required_prerequisite_rank(const SkillDefinition& def, const std::string& prereq_id) const;
    std::string _get_reset_cost_block_reason() const;
    bool _commit_reset_payment();
    void _load_ranks();
    void _save_skill_tree_profile();
    void _apply_to_active_player();
    void _after_change();
    Json _ranks_json() const;
    // The per-rank values of the thirteen fields, in field order.
    enum Field {
        MAX_HEALTH,
        ATTACK_FLAT,
        ATTACK_PERCENT,
        DEFENCE,
        DAMAGE_REDUCTION,
        MOVE_SPEED,
        SKILL_COOLDOWN,
        LIFESTEAL,
        ROLL_RELOAD,
        GATHER,
        HEALTH_REGEN,
        CROP_SPEED,
        RANCH_SPEED,
        FIELD_COUNT
    };
    double _sum(Field field, int64_t kind, bool general_only) const;
    void _set_rank(size_t index, int64_t rank);
    void _clear_catalog_ranks();

    std::vector<SkillDefinitionRef> _definitions;
    std::unordered_map<std::string, int64_t> _index_by_id;
    std::vector<SkillTreeCatalog::Edge> _edges;
    // The catalog's constants laid out by field, so a getter's pass reads one contiguous column.
    std::vector<double> _per_rank[FIELD_COUNT]; // by field, then catalog index
    std::vector<double> _kinds;                 // weapon kind by catalog index
    std::vector<int64_t> _ranks;                // by catalog index
    std::vector<double> _rank_weights;          // the same ranks as reals, for the sums (set by _set_rank)
    std::map<std::string, int64_t> _unknown_ranks;
    int64_t _reset_count = 0;
    bool _level_listener_connected = false;
    bool _read_saved_part = false; // _load_ranks has read the profile
};
