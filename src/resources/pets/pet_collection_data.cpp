// PetCollectionData: the records, the persisted form, and the operations on pets alone (growth,
// inheritance, fusion, discarding, the active pets). The operations over an inventory are in
// pet_collection_items.cpp.
#include "src/resources/pets/pet_collection_data.hpp"

#include <algorithm>
#include <unordered_set>

#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/pets/species_data.hpp"

PetEggRef PetCollectionData::get_egg_by_id(const std::string& id) const {
    for (const PetEggRef& e : eggs)
        if (e->egg_id == id) return e;
    return nullptr;
}

// Returns the shared record itself, so inherit_pet_xp can change the owned pet through it. With
// repeated ids the first match wins.
PetRef PetCollectionData::get_pet_by_id(const std::string& id) const {
    for (const PetRef& p : pets)
        if (p->instance_id == id) return p;
    return nullptr;
}

bool PetCollectionData::is_active(const std::string& id) const {
    return std::find(active_pet_ids.begin(), active_pet_ids.end(), id) != active_pet_ids.end();
}

// The active ids keep their order, which matters on load, where only the first MAX_ACTIVE_PETS
// usable ones are taken.
Json PetCollectionData::to_dict() const {
    Json out = Json::object();
    Json egg_list = Json::array();
    for (const PetEggRef& e : eggs) egg_list.push_back(e->to_dict());
    Json pet_list = Json::array();
    for (const PetRef& p : pets) pet_list.push_back(p->to_dict());
    Json active = Json::array();
    for (const std::string& id : active_pet_ids) active.push_back(id);
    out["eggs"] = std::move(egg_list);
    out["pets"] = std::move(pet_list);
    out["active_pet_ids"] = std::move(active);
    return out;
}

// Clearing comes before the shape test, so a value that is not an object leaves an empty
// collection and still advances the revision.
void PetCollectionData::load_from_dict(const Json& value) {
    eggs.clear();
    pets.clear();
    active_pet_ids.clear();
    ++_revision;
    if (!value.is_object()) return;
    // Every egg and pet the save holds is kept, also past the incubation slots and the pet cap: those
    // limits are the operations' (filling a slot and hatching refuse past them), so a collection over
    // them reads back whole and only refuses new eggs and pets until some go.
    for (const Json& e : JsonUtil::get_array(value, "eggs"))
        if (e.is_object()) eggs.push_back(PetEggInstanceData::from_dict(e));
    // Collected while the pets load, so the pets must be read before the active ids that are
    // checked against this set.
    std::unordered_set<std::string> loaded_ids;
    for (const Json& p : JsonUtil::get_array(value, "pets")) {
        if (!p.is_object()) continue;
        pets.push_back(PetInstanceData::from_dict(p));
        loaded_ids.insert(pets.back()->instance_id);
    }
    // The active ones: ids that name a loaded pet, each once, the first two of them.
    for (const Json& a : JsonUtil::get_array(value, "active_pet_ids")) {
        if (int64_t(active_pet_ids.size()) >= MAX_ACTIVE_PETS) break;
        const std::string id = JsonUtil::to_string(a);
        // With pets a, b and c loaded, the list [a, a, x, b, c] gives [a, b]: the second a is a
        // repeat, x names no pet, and c meets the full limit.
        if (id.empty() || is_active(id) || !loaded_ids.count(id)) continue;
        active_pet_ids.push_back(id);
    }
}

std::shared_ptr<PetCollectionData> PetCollectionData::from_dict(const Json& value) {
    auto c = std::make_shared<PetCollectionData>();
    c->load_from_dict(value);
    return c;
}

// The revision rises before the signal, so a listener that compares get_revision already sees the
// new value.
void PetCollectionData::_changed() {
    ++_revision;
    collection_changed.emit();
}

// Does nothing for an id that is not active, and neither signals nor counts a change; callers
// finish with _changed.
void PetCollectionData::_remove_active(const std::string& id) {
    active_pet_ids.erase(std::remove(active_pet_ids.begin(), active_pet_ids.end(), id), active_pet_ids.end());
}

// XP is a running total that levelling does not spend. If levels 2, 3 and 4 needed totals of 100,
// 250 and 450, a level 1 pet with 260 XP would rise to 3 and still hold 260.
void PetCollectionData::apply_level_ups(PetInstanceData& pet, const PetSpeciesData& species) {
    const int64_t cap = PetStarUtil::get_effective_max_level(&species, pet.star_level);
    while (pet.level < cap && pet.current_xp >= species.get_total_xp_for_level(pet.level + 1, pet.star_level))
        ++pet.level;
}

// Every refusal returns before the first write, so an error leaves both pets as they were and
// emits nothing.
PetCollectionData::InheritResult PetCollectionData::inherit_pet_xp(const std::string& source_id,
                                                                   const std::string& target_id) {
    InheritResult r;
    if (source_id.empty() || target_id.empty()) return {PetText::tr("请选择继承目标"), 0, 0};
    if (source_id == target_id) return {PetText::tr("不能将经验继承给自己"), 0, 0};
    const PetRef source = get_pet_by_id(source_id);
    const PetRef target = get_pet_by_id(target_id);
    if (source == nullptr || target == nullptr) return {PetText::tr("宠物不存在"), 0, 0};
    const int64_t available = std::max<int64_t>(0, source->current_xp);
    if (available == 0) return {PetText::tr("没有可继承的经验"), 0, 0};
    const auto target_species = PetCatalog::get_species(target->species_id);
    if (target_species == nullptr) return {PetText::tr("继承目标数据异常"), 0, 0};
    if (PetStarUtil::is_at_level_cap(target.get(), target_species.get()))
        return {PetText::tr("该宠物已满级，无法继承经验"), 0, 0};
    const int64_t cap = PetStarUtil::get_effective_max_level(target_species.get(), target->star_level);
    // The target may fill up to the total of the level after its cap, though its level stops at
    // the cap. If that total is 1000 and the target holds 900, a source with 300 passes on 100 and
    // keeps 200.
    const int64_t room =
        std::max<int64_t>(0, target_species->get_total_xp_for_level(cap + 1, target->star_level) - target->current_xp);
    const int64_t moved = std::min(available, room);
    if (moved == 0) return {PetText::tr("该宠物已满级，无法继承经验"), 0, 0};
    target->current_xp += moved;
    apply_level_ups(*target, *target_species);
    source->current_xp = available - moved;
    if (const auto source_species = PetCatalog::get_species(source->species_id)) {
        // apply_level_ups only raises, so the source restarts at level 1 and climbs to what its
        // remaining XP supports. Without its species there are no thresholds to work from, and the
        // level stays.
        source->level = 1;
        apply_level_ups(*source, *source_species);
    }
    _changed();
    r.transferred = moved;
    r.remaining = source->current_xp;
    return r;
}

// Takes exactly REQUIRED_COUNT ids, all of owned pets that are not active; one bad id refuses the
// whole fusion.
PetRef PetCollectionData::fuse_pets_for_star_upgrade(const std::vector<std::string>& ids) {
    if (ids.size() != size_t(PetStarUtil::REQUIRED_COUNT)) return nullptr;
    std::vector<PetRef> materials;
    for (const std::string& id : ids) {
        PetRef p = get_pet_by_id(id);
        if (p == nullptr || is_active(id)) return nullptr;
        // Three different pets: the same record twice would fuse one pet into itself.
        for (const PetRef& m : materials)
            if (m == p) return nullptr;
        materials.push_back(std::move(p));
    }
    // The result is built before any material is removed, so a null here leaves the collection
    // untouched. Since the materials then go before the result is added, the fusion needs no
    // MAX_PETS check.
    PetRef fused = PetStarUtil::build_upgraded_pet_from_materials(materials);
    if (fused == nullptr) return nullptr;
    for (const PetRef& m : materials) {
        pets.erase(std::remove(pets.begin(), pets.end(), m), pets.end());
        _remove_active(m->instance_id);
    }
    pets.push_back(fused);
    _changed();
    return fused;
}

int64_t PetCollectionData::count_star_fusion_candidates(const PetInstanceData* anchor) const {
    return PetStarUtil::count_star_fusion_candidates(this, anchor);
}

bool PetCollectionData::discard_pet(const std::string& id) {
    // This local reference keeps the record alive after the erase, so an id argument that refers
    // to the pet's own instance_id is still valid for _remove_active.
    const PetRef p = get_pet_by_id(id);
    if (p == nullptr) return false;
    pets.erase(std::remove(pets.begin(), pets.end(), p), pets.end());
    _remove_active(id);
    _changed();
    return true;
}

// Switching off works even at the limit, which applies only to additions. From [a, b], toggling c
// is refused; toggling a gives [b], and then c gives [b, c].
std::string PetCollectionData::toggle_active_pet(const std::string& id) {
    if (get_pet_by_id(id) == nullptr) return PetText::tr("宠物不存在");
    if (is_active(id)) {
        _remove_active(id);
    } else {
        if (int64_t(active_pet_ids.size()) >= MAX_ACTIVE_PETS)
            return PetText::fmt("最多选择 {0} 只出战宠物", {std::to_string(MAX_ACTIVE_PETS)});
        active_pet_ids.push_back(id);
    }
    _changed();
    return "";
}

// A 100th pet is accepted and a 101st refused, with no signal on refusal. Ids are not compared
// here, so the caller must bring a unique instance_id: get_pet_by_id would find only the first of
// two equal ones.
bool PetCollectionData::add_pet(const PetRef& pet) {
    if (pet == nullptr || int64_t(pets.size()) >= MAX_PETS) return false;
    pets.push_back(pet);
    _changed();
    return true;
}
