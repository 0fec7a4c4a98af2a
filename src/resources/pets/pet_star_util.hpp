#pragma once
// PetStarUtil: every star rule. Three pets of one species and star level, each at its level cap, fuse
// into one pet with a star more (at most 3). A star raises the level cap by 50 and multiplies every
// milestone bonus: x 1.08, 1.18, 1.30 at 1, 2, 3 stars (each star 0.02 more than the one before).
// Removing the materials is the collection's work (PetCollectionData::fuse_pets_for_star_upgrade).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/resources/pets/pet_records.hpp"

class ItemData;
class PetCollectionData;
class PetSpeciesData;
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

class PetStarUtil {
public:
    static constexpr int64_t MAX_STAR = 3;
    static constexpr int64_t REQUIRED_COUNT = 3;
    static constexpr int64_t LEVEL_CAP_BONUS_PER_STAR = 50;
    static constexpr double STAR_BONUS_BASE = 0.08;
    static constexpr double STAR_BONUS_GROWTH = 0.02;

    static double get_stat_multiplier(int64_t stars);
    static double get_total_bonus_percent(int64_t stars);
    static double get_star_increment_fraction(int64_t stars);
    static int64_t get_effective_max_level(const PetSpeciesData* species, int64_t stars);
    static bool is_at_level_cap(const PetInstanceData* pet, const PetSpeciesData* species);
    static bool can_star_upgrade_pet(const PetInstanceData* pet, const PetSpeciesData* species);
    static std::string get_star_upgrade_block_reason(const PetCollectionData* collection, const PetInstanceData* pet);
    // "pet_star:<species>:<stars 0..3>"; empty for no pet or no species id.
    static std::string get_fusion_match_key(const PetInstanceData* pet);
    // The same dictionary at 0 stars (and for an empty one); otherwise a copy with the integer keys
    // multiplied and rounded half away from zero and the fractions multiplied.
    static Json apply_star_to_bonus_totals(const Json& totals, int64_t stars);
    static PetRef build_upgraded_pet_from_materials(const std::vector<PetRef>& materials);
    // The species' egg item (the icon that stands for the species), or none.
    static std::shared_ptr<ItemData> build_select_display_item(const PetSpeciesData* species);
    static std::vector<ItemSelectEntry> build_select_entries(const PetCollectionData* collection,
                                                             const PetInstanceData* anchor);
    static int64_t count_star_fusion_candidates(const PetCollectionData* collection, const PetInstanceData* anchor);
    static std::string format_star_suffix(int64_t stars);
    static std::string format_star_label(int64_t stars);
    static std::string get_group_display_name(const PetInstanceData* pet, const PetSpeciesData* species = nullptr);
    // One selector cell for a pet: its egg icon, "pet:<id>" and "Lv.<level>".
    static ItemSelectEntry make_select_entry(const PetRef& pet, const std::shared_ptr<ItemData>& icon);
};
