#pragma once
// PetSpeciesData: one of the 40 pet species, read from resources/pets/species/<family>_<role>.json
// (template class "PetSpeciesData"). It fixes whether the pet fights or supports and how, which egg
// hatches it, how its follower looks, its heal numbers, the scale of its milestone bonuses and its level
// cap at 0 stars; it answers the XP curve (60 + 12 x L to go from level L to L + 1) and the milestone
// queries over its table.
//
// Bad data is held in range when read: max_level at least 1 (and below a ceiling), a visual scale that
// is not above 0 or not finite reads as 0.32, a heal interval that is not finite as 8.0.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/resource.hpp"
#include "src/resources/pets/pet_milestone_catalog.hpp"

class PetSpeciesData : public Resource {
    QM_CLASS(PetSpeciesData, Resource)
public:
    enum PetType : int64_t { COMBAT = 0, SUPPORT = 1 };
    enum SupportSubtype : int64_t { NONE = 0, HEAL = 1, DEFENSE = 2, MAX_HP = 3, MIXED = 4 };
    static constexpr const char* DEFAULT_SCENE_PATH = "res://scenes/entities/pets/pet_entity";
    static constexpr double DEFAULT_VISUAL_SCALE = 0.32;
    static constexpr double DEFAULT_HEAL_INTERVAL_SEC = 8.0;
    static constexpr double MIN_HEAL_INTERVAL_SEC = 3.0;
    static constexpr int64_t MAX_LEVEL_CEILING = 10000;

    std::string species_id;
    std::string display_name;
    int64_t pet_type = COMBAT;
    int64_t support_subtype = NONE;
    std::string egg_item_path;
    std::string scene_path = DEFAULT_SCENE_PATH;
    std::string boss_visual_source;
    double pet_visual_scale = DEFAULT_VISUAL_SCALE;
    bool pet_visual_flip_facing = false;
    // Carried by the data files; no rule reads them.
    int64_t base_attack_flat = 0;
    double base_attack_percent = 0.0;
    int64_t base_defence = 0;
    int64_t base_max_hp = 0;
    double growth_per_level = 0.08;
    int64_t base_heal_per_tick = 0;
    double heal_interval_sec = DEFAULT_HEAL_INTERVAL_SEC;
    double bonus_scale = 1.0;
    int64_t max_level = 100;

    void read_template(const Json& data);

    // The total XP (from level 1) to reach `target_level`, the target held to 1 .. cap + 1.
    int64_t get_total_xp_for_level(int64_t target_level, int64_t stars = 0) const;
    std::string get_type_label() const;
    // HP restored by one heal tick at that level and star level; 0 for a pet that does not heal.
    int64_t get_heal_tick_amount(int64_t level, int64_t stars = 0) const;
    // Seconds between heal ticks, never below 3.
    double get_heal_interval_sec(int64_t level, int64_t stars = 0) const;
    bool heals() const { return support_subtype == HEAL || support_subtype == MIXED; }

    // ---- milestones ----------------------------------------------------------------------------------
    // The species' table (by type and subtype), extended to its level cap at `stars`.
    const std::vector<PetMilestoneRow>& get_base_milestones() const;
    std::vector<PetMilestoneRow> get_milestones(int64_t stars = 0) const;
    // The totals unlocked at that level, before the star multiplier.
    Json get_unlocked_bonus_totals(int64_t level, int64_t stars = 0) const;
    // The first row above the level (held to 1 .. cap); nullopt-like: level 0 when there is none.
    PetMilestoneRow get_next_milestone(int64_t level, int64_t stars = 0) const;
    bool is_milestone_unlocked(const PetMilestoneRow& row, int64_t level, int64_t stars = 0) const;
    // "Lv.{0}  {1}" with the row's level and its bonus at the species' scale.
    std::string format_milestone_line(const PetMilestoneRow& row) const;
    std::string get_milestone_path_hint(int64_t stars = 0) const;
    std::string get_bonus_preview(int64_t level = 1, int64_t stars = 0) const;
    double effective_bonus_scale() const { return bonus_scale < 0.1 ? 0.1 : bonus_scale; }
    static Json _empty_bonus_totals();
};
