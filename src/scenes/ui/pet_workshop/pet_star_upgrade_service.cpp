/*
 * Runs a star upgrade in two stages, from the choice of material pets to the fused result.
 * try_begin_from_workshop refuses with a toast or opens a chooser that demands a fixed number of
 * pets; its confirmed signal runs confirm. The collection can change in between, so confirm
 * resolves and tests each chosen pet afresh and fuses only when they all pass. resolve_entry_pet
 * turns a chooser entry back into a pet and also serves the XP inheritance.
 */
#include "src/scenes/ui/pet_workshop/pet_star_upgrade_service.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {
std::string warn(const std::string& text) {
    if (!text.empty()) GameNotificationHub::toast(text, GameNotificationHub::WARNING, PetStarUpgradeService::TOAST_SEC);
    return text;
}
} // namespace

// pet_instance_id wins over the key. Otherwise the key must begin with the prefix, which rfind at
// position 0 tests without searching further: "pet:p7" looks up "p7". A key of another form names
// no pet.
PetRef PetStarUpgradeService::resolve_entry_pet(const PetCollectionData& collection, const SelectionEntry& entry) {
    if (!entry.pet_instance_id.empty()) return collection.get_pet_by_id(entry.pet_instance_id);
    const std::string prefix = "pet:";
    if (entry.key.rfind(prefix, 0) == 0) return collection.get_pet_by_id(entry.key.substr(prefix.size()));
    return nullptr;
}

// Missing arguments and star rule refusals are toasted here, so the caller does not add a message
// of its own for them.
bool PetStarUpgradeService::try_begin_from_workshop(Node* parent, const std::shared_ptr<PetCollectionData>& collection,
                                                    const PetRef& anchor) {
    if (parent == nullptr || collection == nullptr || anchor == nullptr) {
        warn(PetText::tr("请选择宠物"));
        return false;
    }
    if (std::string reason = PetStarUtil::get_star_upgrade_block_reason(collection.get(), anchor.get());
        !reason.empty()) {
        warn(reason);
        return false;
    }
    const auto species = PetCatalog::get_species(anchor->species_id);
    std::vector<ItemSelectEntry> entries = PetStarUtil::build_select_entries(collection.get(), anchor.get());
    const std::string anchor_key = "pet:" + anchor->instance_id;
    bool anchor_listed = false;
    // The anchor can be absent from the candidates, so its key is looked for first and is
    // preselected below only when a cell carries it.
    for (const ItemSelectEntry& e : entries) anchor_listed = anchor_listed || e.key == anchor_key;
    const int64_t stars = anchor->star_level;
    // Both caps go into the hint: for an anchor with 1 star, cap is the limit at 1 star and
    // next_cap the limit at 2.
    const int64_t cap = PetStarUtil::get_effective_max_level(species.get(), stars);
    const int64_t next_cap = PetStarUtil::get_effective_max_level(species.get(), stars + 1);
    const std::string name = PetStarUtil::get_group_display_name(anchor.get(), species.get());
    const std::string hint =
        PetText::fmt("多选 · 选择 {0} 只【{1}】（同物种、同星级、Lv.{2} 满级）",
                     {std::to_string(PetStarUtil::REQUIRED_COUNT), name, std::to_string(cap)}) +
        "\n" +
        PetText::fmt("合成得到：{0}（{1} → {2}，等级上限 {3} → {4}）",
                     {name, PetStarUtil::format_star_label(stars), PetStarUtil::format_star_label(stars + 1),
                      std::to_string(cap), std::to_string(next_cap)});
    ItemSelectConfig config;
    config.entries = std::move(entries);
    config.options["title"] = Variant(std::string("宠物升星"));
    config.options["hint"] = Variant(hint);
    config.options["mode"] = Variant(int64_t(ItemSelectSettings::MULTIPLE));
    // Minimum and maximum are equal, so the chooser asks for exactly the number of pets that
    // confirm accepts.
    config.options["min_select"] = Variant(PetStarUtil::REQUIRED_COUNT);
    config.options["max_select"] = Variant(PetStarUtil::REQUIRED_COUNT);
    config.options["confirm_text"] = Variant(std::string("升星"));
    config.options["empty_text"] = Variant(std::string("没有可用于升星的宠物"));
    config.options["show_select_all"] = Variant(false);
    if (anchor_listed) config.options["initial_selected_keys"] = Variant(VariantArray{Variant(anchor_key)});
    ItemSelectPopup* chooser = ItemSelectPopup::open(parent, config);
    if (chooser == nullptr) return false;
    chooser->confirmed.connect(
        [collection, anchor](const std::vector<SelectionEntry>& selected) { confirm(collection, anchor, selected); },
        chooser);
    return true;
}

// Every test comes before the fusion, so a refusal leaves the collection as it was. The anchor
// supplies only the match key here; it need not be among the chosen pets.
std::string PetStarUpgradeService::confirm(const std::shared_ptr<PetCollectionData>& collection, const PetRef& anchor,
                                           const std::vector<SelectionEntry>& selected) {
    if (collection == nullptr || anchor == nullptr) return warn(PetText::tr("升星失败"));
    if (selected.size() != size_t(PetStarUtil::REQUIRED_COUNT))
        return warn(
            PetText::fmt("需要选择 {0} 只同物种、同星级满级宠物", {std::to_string(PetStarUtil::REQUIRED_COUNT)}));
    // Species and star level are compared through this one key, taken from the anchor, so the
    // materials must match the anchor and not merely each other.
    const std::string key = PetStarUtil::get_fusion_match_key(anchor.get());
    std::vector<std::string> ids;
    for (const SelectionEntry& entry : selected) {
        if (entry.key.empty() && entry.pet_instance_id.empty()) return warn(PetText::tr("所选材料无效"));
        const PetRef pet = resolve_entry_pet(*collection, entry);
        if (pet == nullptr) return warn(PetText::tr("所选宠物已不存在"));
        if (PetStarUtil::get_fusion_match_key(pet.get()) != key) return warn(PetText::tr("所选宠物种类或星级不一致"));
        if (collection->is_active(pet->instance_id)) return warn(PetText::tr("出战中的宠物无法作为材料"));
        const auto species = PetCatalog::get_species(pet->species_id);
        if (species == nullptr || !PetStarUtil::is_at_level_cap(pet.get(), species.get()))
            return warn(PetText::tr("所选宠物未达到等级上限"));
        ids.push_back(pet->instance_id);
    }
    if (ids.size() < size_t(PetStarUtil::REQUIRED_COUNT)) return warn(PetText::tr("升星失败"));
    // Two different entries can resolve to one pet, one through pet_instance_id and one through
    // its key, so the resolved ids are compared and not the entries. With three ids the pairs are
    // 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            if (ids[i] == ids[j]) return warn(PetText::tr("不能选择同一只宠物两次"));
    const PetRef fused = collection->fuse_pets_for_star_upgrade(ids);
    if (fused == nullptr) return warn(PetText::tr("升星失败"));
    if (auto* pets = autoload<PetManager>()) pets->save_collection(true);
    if (auto* audio = autoload<AudioManager>()) audio->play_forge_hammer_sfx();
    // Named after the pet the fusion returned, so the toast shows the result and not the anchor.
    const std::string text = PetText::fmt("升星成功：{0}", {PetStarUtil::get_group_display_name(fused.get())});
    GameNotificationHub::toast(text, GameNotificationHub::SUCCESS, TOAST_SEC);
    return text;
}
