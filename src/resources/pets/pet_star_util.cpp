/*
 * Works out what stars do to a pet, from its level cap and bonus multiplier to the fusion of equal
 * pets into one of a higher star. The functions keep no state of their own: they work from their
 * arguments, the species catalog, the item templates and, for a fused pet, the random generator.
 * One match key, built from species and star, decides which pets belong together both in the
 * selection list and in the fusion. Candidates are counted through that same list, so the reason
 * given for a blocked upgrade agrees with what the list offers.
 */
#include "src/resources/pets/pet_star_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_milestone_catalog.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

namespace {
int64_t clamp_star(int64_t s) { return std::clamp<int64_t>(s, 0, PetStarUtil::MAX_STAR); }
// Sums the steps 0.08, 0.10 and 0.12 in closed form: s * (s - 1) / 2 counts the growth steps, so 3
// stars give 0.24 + 0.06 = 0.30. Callers clamp the star first.
double total_fraction(int64_t s) {
    if (s <= 0) return 0.0;
    return PetStarUtil::STAR_BONUS_BASE * double(s) + PetStarUtil::STAR_BONUS_GROWTH * double(s * (s - 1)) / 2.0;
}
} // namespace

double PetStarUtil::get_stat_multiplier(int64_t stars) { return 1.0 + total_fraction(clamp_star(stars)); }
double PetStarUtil::get_total_bonus_percent(int64_t stars) { return total_fraction(clamp_star(stars)) * 100.0; }
// The share one star adds by itself, 0.12 for the third, where total_fraction gives the sum so
// far. The argument is not held to MAX_STAR here.
double PetStarUtil::get_star_increment_fraction(int64_t stars) {
    return stars <= 0 ? 0.0 : STAR_BONUS_BASE + STAR_BONUS_GROWTH * double(stars - 1);
}

// The star is clamped before it is multiplied, so an out-of-range value cannot push the cap
// further: a species with max level 100 gives 100, 150, 200 and 250 at 0 to 3 stars. Without a
// species the answer is 100 whatever the stars.
int64_t PetStarUtil::get_effective_max_level(const PetSpeciesData* species, int64_t stars) {
    if (species == nullptr) return 100;
    return species->max_level + LEVEL_CAP_BONUS_PER_STAR * clamp_star(stars);
}

bool PetStarUtil::is_at_level_cap(const PetInstanceData* pet, const PetSpeciesData* species) {
    if (pet == nullptr || species == nullptr) return false;
    return pet->level >= get_effective_max_level(species, pet->star_level);
}

// Looks at the pet alone; whether it is active and has enough partners is left to
// get_star_upgrade_block_reason.
bool PetStarUtil::can_star_upgrade_pet(const PetInstanceData* pet, const PetSpeciesData* species) {
    if (pet == nullptr || species == nullptr || pet->star_level >= MAX_STAR) return false;
    return is_at_level_cap(pet, species);
}

// The checks run from the pet itself to the pets around it and the first failure supplies the
// text, so one obstacle is reported at a time. An empty string means nothing blocks the upgrade.
std::string PetStarUtil::get_star_upgrade_block_reason(const PetCollectionData* collection,
                                                       const PetInstanceData* pet) {
    if (collection == nullptr || pet == nullptr) return PetText::tr("请选择宠物");
    if (collection->is_active(pet->instance_id)) return PetText::tr("出战中的宠物无法升星，请先取消出战");
    const PetSpeciesData* species = PetCatalog::get_species(pet->species_id).get();
    if (species == nullptr) return PetText::tr("宠物数据异常");
    if (pet->star_level >= MAX_STAR) return PetText::fmt("该宠物已满星（最高 {0} 星）", {std::to_string(MAX_STAR)});
    const int64_t cap = get_effective_max_level(species, pet->star_level);
    if (pet->level < cap)
        return PetText::fmt("需先培养至 Lv.{0} 满级（当前 Lv.{1}）", {std::to_string(cap), std::to_string(pet->level)});
    // The count includes the pet itself when it is in the collection, so two more like it are
    // enough to reach three.
    const int64_t count = count_star_fusion_candidates(collection, pet);
    if (count < REQUIRED_COUNT)
        return PetText::fmt("可用于升星的宠物不足：需要 {0} 只同物种、同星级、Lv.{1} 满级且未出战的宠物（当前 {2} 只）",
                            {std::to_string(REQUIRED_COUNT), std::to_string(cap), std::to_string(count)});
    return "";
}

std::string PetStarUtil::get_fusion_match_key(const PetInstanceData* pet) {
    if (pet == nullptr || pet->species_id.empty()) return "";
    return "pet_star:" + pet->species_id + ":" + std::to_string(clamp_star(pet->star_level));
}

Json PetStarUtil::apply_star_to_bonus_totals(const Json& totals, int64_t stars) {
    if (!totals.is_object() || totals.empty()) return totals;
    const double m = get_stat_multiplier(stars);
    if (m <= 1.0) return totals;
    Json out = totals;
    // Only the catalog's keys are scaled; other entries and values that are not numbers stay as
    // copied. At 2 stars an attack_flat of 20 becomes 23.6 and is stored as 24, while a lifesteal
    // of 0.05 becomes 0.059.
    for (const std::string& key : PetMilestoneCatalog::totals_keys()) {
        auto it = out.find(key);
        if (it == out.end() || !JsonUtil::is_number(*it)) continue;
        if (PetMilestoneCatalog::is_integer_key(key))
            *it = int64_t(std::round(JsonUtil::to_float(*it) * m));
        else
            *it = JsonUtil::to_float(*it) * m;
    }
    return out;
}

// Returns null unless exactly three materials share one match key and each has reached its cap;
// the new pet is created only after all three have passed.
PetRef PetStarUtil::build_upgraded_pet_from_materials(const std::vector<PetRef>& materials) {
    if (materials.size() != size_t(REQUIRED_COUNT) || materials[0] == nullptr) return nullptr;
    const std::shared_ptr<PetSpeciesData> species = PetCatalog::get_species(materials[0]->species_id);
    if (species == nullptr) return nullptr;
    const std::string key = get_fusion_match_key(materials[0].get());
    int64_t level = 1;
    int64_t xp = 0;
    std::vector<std::string> names;
    for (const PetRef& m : materials) {
        if (m == nullptr || get_fusion_match_key(m.get()) != key || !is_at_level_cap(m.get(), species.get()))
            return nullptr;
        // The highest level and the highest XP are kept, not summed or reset: three starless pets
        // at a cap of 100 give a one-star pet at level 100 with room up to 150.
        level = std::max(level, m->level);
        xp = std::max(xp, m->current_xp);
        if (!m->nickname.empty()) names.push_back(m->nickname);
    }
    auto pet = std::make_shared<PetInstanceData>();
    pet->instance_id = PetText::new_id();
    pet->species_id = materials[0]->species_id;
    pet->star_level = std::min<int64_t>(clamp_star(materials[0]->star_level) + 1, MAX_STAR);
    pet->level = level;
    pet->current_xp = xp;
    // The species name is stored untranslated because get_display_name compares the nickname with
    // it to decide whether to translate. Otherwise one material's nickname is drawn; a name two
    // pets share is in the list twice and so is twice as likely.
    pet->nickname = names.empty()
                        ? species->display_name
                        : names[size_t(RandomNumberGenerator::global().randi_range(0, int64_t(names.size()) - 1))];
    return pet;
}

std::shared_ptr<ItemData> PetStarUtil::build_select_display_item(const PetSpeciesData* species) {
    if (species == nullptr || species->egg_item_path.empty()) return nullptr;
    if (!ItemTemplates::template_exists(species->egg_item_path)) return nullptr;
    return ItemTemplates::load_item(species->egg_item_path, "PetStarUtil");
}

// The pet must not be null, since its fields are read directly.
ItemSelectEntry PetStarUtil::make_select_entry(const PetRef& pet, const std::shared_ptr<ItemData>& icon) {
    ItemSelectEntry e;
    e.item = icon;
    e.quantity = 1;
    e.key = "pet:" + pet->instance_id;
    e.pet_instance_id = pet->instance_id;
    e.cell_label = PetText::fmt("Lv.{0}", {std::to_string(pet->level)});
    e.custom_name = get_group_display_name(pet.get());
    return e;
}

// Lists the pets that can be fused with the anchor, the anchor included if it qualifies. A missing
// species or icon gives an empty list, and so a candidate count of 0.
std::vector<ItemSelectEntry> PetStarUtil::build_select_entries(const PetCollectionData* collection,
                                                               const PetInstanceData* anchor) {
    std::vector<ItemSelectEntry> out;
    if (collection == nullptr || anchor == nullptr) return out;
    const std::string key = get_fusion_match_key(anchor);
    if (key.empty()) return out;
    const std::shared_ptr<PetSpeciesData> species = PetCatalog::get_species(anchor->species_id);
    if (species == nullptr) return out;
    const std::shared_ptr<ItemData> icon = build_select_display_item(species.get());
    if (icon == nullptr) return out;
    std::vector<std::pair<std::string, PetRef>> chosen;
    for (const PetRef& p : collection->pets) {
        // A null pet yields an empty key, which never equals the non-empty one here, so it is
        // skipped before its id is read.
        if (get_fusion_match_key(p.get()) != key || collection->is_active(p->instance_id)) continue;
        if (p->level < get_effective_max_level(species.get(), p->star_level)) continue;
        chosen.emplace_back(p->get_display_name(species.get()), p);
    }
    // Sorts by the name's bytes; the stable sort keeps pets of equal name in collection order.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, p] : chosen) out.push_back(make_select_entry(p, icon));
    return out;
}

int64_t PetStarUtil::count_star_fusion_candidates(const PetCollectionData* collection, const PetInstanceData* anchor) {
    return int64_t(build_select_entries(collection, anchor).size());
}

std::string PetStarUtil::format_star_suffix(int64_t stars) {
    if (stars <= 0) return "";
    std::string s = " ";
    for (int64_t i = 0; i < stars; ++i) s += "★";
    return s;
}

std::string PetStarUtil::format_star_label(int64_t stars) {
    if (stars <= 0) return PetText::tr("无星");
    return PetText::fmt("{0} 星", {std::to_string(stars)});
}

std::string PetStarUtil::get_group_display_name(const PetInstanceData* pet, const PetSpeciesData* species) {
    if (pet == nullptr) return PetText::tr("宠物");
    // Holds the looked-up species alive while the raw pointer is in use below.
    std::shared_ptr<PetSpeciesData> looked;
    if (species == nullptr) {
        looked = PetCatalog::get_species(pet->species_id);
        species = looked.get();
    }
    return pet->get_display_name(species) + format_star_suffix(pet->star_level);
}
