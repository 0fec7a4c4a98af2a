#pragma once
// SkillDefinition: the record of one skill of the passive skill tree — identity and texts, branch, type and
// weapon kind, ranks and prerequisites, the centre of its node on the tree canvas, and thirteen bonuses
// that grow linearly with the rank (rank r gives r times each per-rank value). The catalog
// (SkillTreeCatalog) builds the records from the skill table; nothing writes one afterwards, so the skill
// tree service, its by-id map and the screens share the same records.
//
// `WeaponKind` is the game's one classification of wielded weapons. On a skill, GENERAL means the skill
// applies whatever is wielded and any other kind that it applies only while such a weapon is wielded. On
// the wielder's side GENERAL means no weapon kind (bare hands, the fishing rod, any other tool).
//
// Every text operation translates through `_tr` (the key itself while no translation service runs);
// `_format_bonus_amount` gives plain numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

class SkillDefinition {
public:
    // A fixed underlying type: a record may carry a type this build does not know (it is drawn plainly).
    enum SkillType : int { VITALITY, STRENGTH, FURY, RESILIENCE, SWIFTNESS, TACTICS, PLANTING, RANCHING, FOUNDATION };
    enum SkillBranch { SURVIVAL, COMBAT, AGRICULTURE };
    enum WeaponKind { GENERAL, SWORD, SPEAR, BOW, GUN, AXE, PICKAXE, STAFF };

    std::string id;
    std::string display_name; // Chinese, also the translation key
    std::string description;  // Chinese flavour text, also the translation key
    SkillType skill_type = VITALITY;
    SkillBranch branch = SURVIVAL;
    WeaponKind weapon_kind = GENERAL;
    int64_t max_rank = 5;
    Vector2 grid_position;
    std::vector<std::string> prerequisite_ids;
    // The rank every prerequisite must have reached; -1: each prerequisite's own max_rank.
    int64_t required_prerequisite_rank = -1;

    // The per-rank bonuses, in this order everywhere.
    int64_t max_health_per_rank = 0;
    double attack_flat_per_rank = 0.0;
    double attack_percent_per_rank = 0.0; // fractions: 0.03 is 3 %
    int64_t defence_per_rank = 0;
    double damage_reduction_percent_per_rank = 0.0;
    double move_speed_percent_per_rank = 0.0;
    double skill_cooldown_reduction_percent_per_rank = 0.0;
    double lifesteal_percent_per_rank = 0.0;
    double roll_reload_reduction_percent_per_rank = 0.0;
    double gather_efficiency_per_rank = 0.0;
    double health_regen_per_rank = 0.0;
    double crop_speed_percent_per_rank = 0.0;
    double ranch_speed_percent_per_rank = 0.0;

    // Chinese text of an effect without a number, shown with the bonuses.
    std::string unlock_effect_description;

    std::string get_display_name() const;
    std::string get_branch_display_name() const;
    std::string get_weapon_kind_display_name() const;
    // The weapon-kind name with "·专属" for a weapon-only skill, else the type name.
    std::string get_type_display_name() const;
    std::string get_gateway_effect_description() const;
    // The accumulated bonuses at `rank`, one line each, then the effect text; empty for a rank of 0 or less.
    // The rank is not limited to max_rank.
    std::vector<std::string> get_rank_bonus_lines(int64_t rank) const;
    // What one more rank adds, as one line.
    std::string get_next_rank_preview_line() const;

    // A non-percentage amount: a whole number without decimals, else the nearest tenth without trailing
    // zeros (0.6, 1.5).
    static std::string _format_bonus_amount(double value);
    // A fraction as the nearest whole percentage (halves away from zero): 0.008 -> 1, 0.024 -> 2.
    static int64_t whole_percent(double fraction);
    // The translation of `key`; an empty key gives an empty text.
    static std::string _tr(const std::string& key);

    static std::string type_name(int64_t type);
    static std::string branch_name(int64_t branch);
    static std::string weapon_kind_name(int64_t kind);
};

using SkillDefinitionRef = std::shared_ptr<const SkillDefinition>;
