/*
 * Builds the species file paths from families and role suffixes, loads them on demand into one
 * shared store, and answers lookups from it. The store keeps a list in load order plus two
 * indexes, by species id and by egg item path, which share the same objects. Family and role data
 * also give the sort keys for listing pets.
 */
#include "src/resources/pets/pet_catalog.hpp"

#include <map>

#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/pets/pet_records.hpp"
#include "src/resources/pets/species_data.hpp"

namespace {
struct Loaded {
    std::vector<std::shared_ptr<PetSpeciesData>> order;
    std::map<std::string, std::shared_ptr<PetSpeciesData>, std::less<>> by_id;
    std::map<std::string, std::shared_ptr<PetSpeciesData>, std::less<>> by_egg_path;
};
Loaded& loaded() {
    static Loaded l;
    return l;
}

// Registers the loader's factory for this kind during static initialization, so lookups should
// start only after that phase: another file's initializer could run before this one.
const bool g_species_kind = [] {
    ResourceLoader::register_kind("PetSpeciesData", [](const Json& data, const std::string&) {
        auto s = std::make_shared<PetSpeciesData>();
        s->read_template(data);
        return std::static_pointer_cast<Resource>(s);
    });
    return true;
}();

void ensure_loaded() {
    (void)g_species_kind;
    Loaded& l = loaded();
    // One loaded species is enough to end the retries, so a file that was missing in that pass
    // stays missing until reset_for_tests.
    if (!l.order.empty()) return;
    for (const std::string& path : PetCatalog::SPECIES_PATHS()) {
        if (!ResourceLoader::exists(path)) {
            push_warning("PetCatalog: missing species " + path);
            continue;
        }
        auto species = ResourceLoader::load_as<PetSpeciesData>(path);
        if (species == nullptr || species->species_id.empty()) continue;
        auto it = l.by_id.find(species->species_id);
        if (it != l.by_id.end()) {
            // When two files carry the same species_id, the later one takes over the earlier one's
            // position, so the list never holds an id twice. The list is updated first because the
            // comparison needs the old pointer still in by_id.
            for (auto& s : l.order)
                if (s == it->second) s = species;
            it->second = species;
        } else {
            l.by_id.emplace(species->species_id, species);
            l.order.push_back(species);
        }
        if (!species->egg_item_path.empty()) l.by_egg_path[species->egg_item_path] = species;
    }
}
} // namespace

// The id serves twice: as the file name prefix in SPECIES_PATHS and as the key matched in
// get_species_boss_unlock_depth. Changing one therefore moves four file paths and the depth lookup
// together.
const std::vector<PetCatalog::Family>& PetCatalog::families() {
    static const std::vector<Family> f = {
        {"minotaur", 1, "牛头人"},
        {"caster", 10, "火莽"},
        {"stone", 20, "石像鬼"},
        {"dark_warrior", 30, "暗黑"},
        {"crystal_knight", 40, "水晶骑士"},
        {"bloodfiend", 50, "嗜血魔君"},
        {"corruption", 60, "腐化领主"},
        {"element_mage", 70, "元素法师"},
        {"hell_cat", 80, "地狱猫"},
        {"cursed_spirit", 90, "诅咒之灵"},
    };
    return f;
}

const std::vector<std::string>& PetCatalog::SPECIES_ROLE_SUFFIXES() {
    static const std::vector<std::string> s = {"_combat", "_support", "_defense", "_hybrid"};
    return s;
}

const std::vector<std::string>& PetCatalog::SPECIES_PATHS() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        for (const Family& f : families())
            for (const std::string& suffix : SPECIES_ROLE_SUFFIXES())
                p.push_back(std::string(SPECIES_DIR) + f.id + suffix);
        return p;
    }();
    return paths;
}

// The result is the catalog's own object, not a copy, so a change made through it is seen by every
// other holder.
std::shared_ptr<PetSpeciesData> PetCatalog::get_species(const std::string& species_id) {
    ensure_loaded();
    auto it = loaded().by_id.find(species_id);
    return it == loaded().by_id.end() ? nullptr : it->second;
}

// The egg's own species_id takes precedence over its path. If that id is set but unknown, the
// result is null and the path is not tried.
std::shared_ptr<PetSpeciesData> PetCatalog::get_species_for_egg_item(const ItemData* egg) {
    if (egg == nullptr) return nullptr;
    ensure_loaded();
    if (const auto* pet_egg = dynamic_cast<const ItemDataPetEgg*>(egg); pet_egg && !pet_egg->species_id.empty())
        return get_species(pet_egg->species_id);
    const std::string path = egg->get_source_path();
    if (path.empty()) return nullptr;
    auto it = loaded().by_egg_path.find(path);
    return it == loaded().by_egg_path.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<PetSpeciesData>> PetCatalog::get_all_species() {
    ensure_loaded();
    return loaded().order;
}

// Cuts the suffix from the end because family ids contain underscores themselves:
// "hell_cat_support" has 16 characters, loses 8 and leaves "hell_cat". An id without a known
// suffix, or one that is nothing but a suffix, comes back unchanged.
std::string PetCatalog::get_species_family_id(const std::string& species_id) {
    for (const std::string& suffix : SPECIES_ROLE_SUFFIXES())
        if (species_id.size() > suffix.size() &&
            species_id.compare(species_id.size() - suffix.size(), suffix.size(), suffix) == 0)
            return species_id.substr(0, species_id.size() - suffix.size());
    return species_id;
}

// Family depths start at 1, so 0 for a null or unknown species places it after every known family
// when the deepest come first.
int64_t PetCatalog::get_species_boss_unlock_depth(const PetSpeciesData* species) {
    if (species == nullptr || species->species_id.empty()) return 0;
    const std::string family = get_species_family_id(species->species_id);
    for (const Family& f : families())
        if (family == f.id) return f.depth;
    return 0;
}

int64_t PetCatalog::get_species_type_sort_order(const PetSpeciesData* species) {
    if (species == nullptr) return 99;
    if (species->pet_type == PetSpeciesData::COMBAT) return 0;
    switch (species->support_subtype) {
    case PetSpeciesData::MAX_HP: return 1;
    case PetSpeciesData::DEFENSE: return 2;
    case PetSpeciesData::HEAL: return 3;
    case PetSpeciesData::MIXED: return 4;
    default: return 5;
    }
}

// Each key is consulted only when all earlier ones tie: a crystal_knight at level 1 (depth 40)
// precedes a stone at level 50 (depth 20). A pet whose species is not found gets depth 0 and type
// order 99. Comparing a pet with itself gives false, as std::sort requires.
bool PetCatalog::compare_pets_for_display(const PetInstanceData& a, const PetInstanceData& b) {
    const auto sa = get_species(a.species_id);
    const auto sb = get_species(b.species_id);
    const int64_t da = get_species_boss_unlock_depth(sa.get());
    const int64_t db = get_species_boss_unlock_depth(sb.get());
    if (da != db) return da > db;
    const int64_t ta = get_species_type_sort_order(sa.get());
    const int64_t tb = get_species_type_sort_order(sb.get());
    if (ta != tb) return ta < tb;
    if (a.level != b.level) return a.level > b.level;
    const std::string na = a.get_display_name(sa.get());
    const std::string nb = b.get_display_name(sb.get());
    if (na != nb) return na < nb;
    // The instance id settles full ties, so the order of distinct ids does not depend on the input
    // order.
    return a.instance_id < b.instance_id;
}

// Species already handed out stay alive through their shared pointers; the next lookup builds new
// entries.
void PetCatalog::reset_for_tests() { loaded() = Loaded{}; }
