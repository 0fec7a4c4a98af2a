/*
 * Lets the player move XP from one pet to another in two stages. try_begin_from_workshop builds
 * the list of eligible pets and opens the chooser; the chooser's confirmed signal later runs
 * confirm, which looks the target up again, has the collection move the XP, saves and then calls
 * on_done. The eligibility rule lives in is_target, so the test for enabling a button and the list
 * of cells agree on it.
 */
#include "src/scenes/ui/pet_workshop/pet_inherit_service.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/pet_workshop/pet_star_upgrade_service.hpp"

namespace {
// Answers the text it was given, so a failing step of confirm can show and return its message in
// one statement. An empty text shows no toast.
std::string warn(const std::string& text) {
    if (!text.empty()) GameNotificationHub::toast(text, GameNotificationHub::WARNING, PetInheritService::TOAST_SEC);
    return text;
}
} // namespace

namespace {
// A pet may receive XP when it is not the source, its species is known, it is below its level cap,
// and its species names an egg template that exists. `out` may be null and is written only on
// success, so a caller sees no species from a rejected pet.
bool is_target(const PetInstanceData& p, const PetInstanceData& source, std::shared_ptr<PetSpeciesData>* out) {
    if (&p == &source || p.instance_id == source.instance_id) return false;
    auto species = PetCatalog::get_species(p.species_id);
    if (species == nullptr || PetStarUtil::is_at_level_cap(&p, species.get())) return false;
    if (species->egg_item_path.empty() || !ItemTemplates::template_exists(species->egg_item_path)) return false;
    if (out) *out = std::move(species);
    return true;
}
} // namespace

// Stops at the first eligible pet, which keeps it cheap enough to run at each button refresh.
// try_begin_from_workshop still tests the built list for emptiness, because building also drops a
// pet without a display item.
bool PetInheritService::has_inherit_target(const PetCollectionData* collection, const PetInstanceData* source) {
    if (collection == nullptr || source == nullptr) return false;
    for (const PetRef& p : collection->pets)
        if (is_target(*p, *source, nullptr)) return true;
    return false;
}

std::vector<ItemSelectEntry> PetInheritService::build_inherit_entries(const PetCollectionData* collection,
                                                                      const PetInstanceData* source) {
    std::vector<std::pair<std::string, ItemSelectEntry>> found;
    if (collection == nullptr || source == nullptr) return {};
    for (const PetRef& p : collection->pets) {
        std::shared_ptr<PetSpeciesData> species;
        if (!is_target(*p, *source, &species)) continue;
        const auto icon = PetStarUtil::build_select_display_item(species.get());
        if (icon == nullptr) continue;
        found.emplace_back(PetStarUtil::get_group_display_name(p.get(), species.get()),
                           PetStarUtil::make_select_entry(p, icon));
    }
    // Sorted by display name alone, and stably, so pets with equal names keep their order in the
    // collection: pets 1, 2, 3 named "B", "A", "A" come out as 2, 3, 1.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ItemSelectEntry> out;
    for (auto& [name, e] : found) out.push_back(std::move(e));
    return out;
}

bool PetInheritService::try_begin_from_workshop(Node* parent, const std::shared_ptr<PetCollectionData>& collection,
                                                const PetRef& source, std::function<void()> on_done) {
    if (parent == nullptr || collection == nullptr || source == nullptr || source->current_xp <= 0) return false;
    std::vector<ItemSelectEntry> entries = build_inherit_entries(collection.get(), source.get());
    if (entries.empty()) return false;
    ItemSelectConfig config;
    config.entries = std::move(entries);
    config.options["title"] = Variant(std::string("经验继承"));
    config.options["hint"] =
        Variant(PetText::fmt("单选 · 将【{0}】的经验（{1}）继承给所选宠物",
                             {PetStarUtil::get_group_display_name(source.get()), std::to_string(source->current_xp)}));
    config.options["mode"] = Variant(int64_t(ItemSelectSettings::SINGLE));
    config.options["min_select"] = Variant(int64_t(1));
    config.options["max_select"] = Variant(int64_t(1));
    config.options["confirm_text"] = Variant(std::string("继承"));
    config.options["empty_text"] = Variant(std::string("没有其他未满级宠物可继承经验"));
    config.options["show_select_all"] = Variant(false);
    ItemSelectPopup* chooser = ItemSelectPopup::open(parent, config);
    if (chooser == nullptr) return false;
    // The callback holds the collection and the source by shared pointer, so both stay alive while
    // the chooser waits for the player.
    chooser->confirmed.connect(
        [collection, source, on_done](const std::vector<SelectionEntry>& selected) {
            confirm(collection, source, selected, on_done);
        },
        chooser);
    return true;
}

std::string PetInheritService::confirm(const std::shared_ptr<PetCollectionData>& collection, const PetRef& source,
                                       const std::vector<SelectionEntry>& selected,
                                       const std::function<void()>& on_done) {
    if (collection == nullptr || source == nullptr || selected.empty()) return warn(PetText::tr("请选择继承目标"));
    // Looked up again in the collection, because the chosen pet may have left it while the chooser
    // was open.
    const PetRef target = PetStarUpgradeService::resolve_entry_pet(*collection, selected.front());
    if (target == nullptr) return warn(PetText::tr("所选宠物已不存在"));
    if (target == source || target->instance_id == source->instance_id)
        return warn(PetText::tr("不能将经验继承给自己"));
    const PetCollectionData::InheritResult r = collection->inherit_pet_xp(source->instance_id, target->instance_id);
    if (!r.error.empty()) return warn(r.error);
    if (auto* pets = autoload<PetManager>()) pets->save_collection(true);
    std::string text = PetText::fmt("已将 {0} 经验继承给 {1}",
                                    {std::to_string(r.transferred), PetStarUtil::get_group_display_name(target.get())});
    // The remainder is mentioned only when there is one: with 300 transferred and 200 remaining,
    // the toast names 300 for the target and adds that 200 were kept.
    if (r.remaining > 0) text += PetText::fmt("，剩余 {0} 经验已保留", {std::to_string(r.remaining)});
    GameNotificationHub::toast(text, GameNotificationHub::SUCCESS, TOAST_SEC);
    // Reached only after a successful transfer; the refusals above return without calling it.
    if (on_done) on_done();
    return text;
}
