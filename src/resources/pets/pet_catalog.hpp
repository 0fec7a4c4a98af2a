#pragma once
// PetCatalog: the 40 species files (ten boss families in the roles combat, support, defense, hybrid),
// loaded once on the first lookup (and again while nothing could be loaded), looked up by id or by egg
// item, and the order in which pets are listed (deepest boss family first, then role, level, name, id).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemData;
class PetInstanceData;
class PetSpeciesData;

class PetCatalog {
public:
    struct Family {
        const char* id;
        int64_t depth;
        const char* egg_word; // the family's word in its egg names
    };
    static constexpr const char* SPECIES_DIR = "res://resources/pets/species/";
    static constexpr const char* EGG_DIR = "res://resources/items/pets/eggs/";

    static const std::vector<Family>& families();
    static const std::vector<std::string>& SPECIES_PATHS();
    static const std::vector<std::string>& SPECIES_ROLE_SUFFIXES();

    static std::shared_ptr<PetSpeciesData> get_species(const std::string& species_id);
    static std::shared_ptr<PetSpeciesData> get_species_for_egg_item(const ItemData* egg);
    static std::vector<std::shared_ptr<PetSpeciesData>> get_all_species();
    static std::string get_species_family_id(const std::string& species_id);
    static int64_t get_species_boss_unlock_depth(const PetSpeciesData* species);
    static int64_t get_species_type_sort_order(const PetSpeciesData* species);
    // True when `a` is listed before `b`.
    static bool compare_pets_for_display(const PetInstanceData& a, const PetInstanceData& b);
    // Forgets what was loaded (tests that change the species files).
    static void reset_for_tests();
};
