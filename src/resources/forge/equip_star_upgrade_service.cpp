/*
 * Trades a set of matching items for one of the next star level through two popups and a final
 * exchange. try_begin_anvil_star_upgrade gathers the inventories, groups the candidates and offers
 * one operation per group; picking one calls open_material_selector, whose confirmed signal ends
 * in confirm_materials. The popups only collect a choice: items change hands in the exchange call
 * alone. Because inventories can change while a popup is open, the choice travels as a match key
 * and slot entries, which are tested afresh against the inventories before use.
 */
#include "src/resources/forge/equip_star_upgrade_service.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/anvil_exchange.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {
constexpr int64_t N = EquipStarUtil::REQUIRED_COUNT;
using GNH = GameNotificationHub;

std::string n(int64_t v) { return std::to_string(v); }

// Shared by the group listing and the material chooser, so both offer the same slots. The lock
// belongs to the slot and not to the item, which is why the slot is needed here.
bool candidate(const SlotData& slot, const ItemData& item) {
    return !slot.is_locked && EquipStarUtil::can_star_upgrade_item(&item);
}
} // namespace

// Groups by match key with a linear search, which keeps first-seen order. With N at 3, entries
// keyed A, B, A, A, B give A three entries and B two, and B is then dropped.
std::vector<EquipStarUpgradeService::Group> EquipStarUpgradeService::collect_groups(const InventoryList& sources) {
    std::vector<Group> groups;
    const auto entries = ItemSelectPopup::list_inventory_entries(
        sources, ItemSelectFilter(std::function<bool(const SlotData&, const ItemData&)>(candidate)));
    for (const ItemSelectEntry& e : entries) {
        if (!e.item) continue;
        const std::string key = EquipStarUtil::get_fusion_match_key(e.item.get());
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
        if (it == groups.end()) {
            groups.push_back({key, {}});
            // The search ended at the old end iterator, which push_back invalidates, so it is
            // taken again before the entry is added.
            it = groups.end() - 1;
        }
        it->entries.push_back(e);
    }
    // Callers read entries.front() of the returned groups without a check, so small and empty
    // groups must not get past this point.
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [](const Group& g) { return int64_t(g.entries.size()) < N; }),
        groups.end());
    return groups;
}

bool EquipStarUpgradeService::try_begin_anvil_star_upgrade(Node* popup_parent) {
    const InventoryList sources = AnvilService::collect_fusion_inventories();
    if (sources.empty()) {
        AnvilExchange::toast("无法访问背包", {}, GNH::WARNING);
        return false;
    }
    Node* parent = AnvilExchange::popup_host(popup_parent);
    if (parent == nullptr) {
        AnvilExchange::toast("当前无法升星", {}, GNH::WARNING);
        return false;
    }
    std::vector<Group> groups = collect_groups(sources);
    if (groups.empty()) {
        AnvilExchange::toast("背包中没有可升星的装备（需要 {0} 件同模板、同星级装备，且未满 {1} 星）",
                             {n(N), n(EquipStarUtil::MAX_STAR)}, GNH::WARNING);
        return false;
    }
    ActionSelectPopup::Config config;
    config.title = LocaleManager::tr("装备升星");
    config.hint = TextFormat::fill(
        LocaleManager::tr("选择要升星的装备类型（{0} 件同模板、同星级装备合成 1 件，品质 +1 星，最高 {1} 星）"),
        {n(N), n(EquipStarUtil::MAX_STAR)});
    // The operation callbacks run later, when the parent node may be gone; the weak reference then
    // yields null and the click does nothing.
    WeakRef<Node> weak(parent);
    for (const Group& g : groups) {
        const ItemData* sample = g.entries.front().item.get();
        ActionSelectPopup::Operation op = ActionSelectPopup::op(g.key, EquipStarUtil::get_group_display_name(sample));
        op.icon = ItemDisplay::get_texture(sample);
        // The first number is the size of the whole group, not the number consumed: five matching
        // items at star 1 fill in 5 and 2.
        op.description = TextFormat::fill(LocaleManager::tr("背包 {0} 件 → {1} 星"),
                                          {n(int64_t(g.entries.size())), n(EquipStarUtil::get_star_level(sample) + 1)});
        // Inventories and group are captured by value, since the local groups vector is gone by
        // the time the popup calls back. The inventories stay shared through their pointers, so
        // later steps see their current contents.
        op.callback = [weak, sources, g] {
            if (Node* p = weak.get()) open_material_selector(p, sources, g);
        };
        config.operations.push_back(std::move(op));
    }
    // Replaces first-seen order with label order. Each operation carries its own callback, so
    // sorting cannot pair a label with the wrong group.
    std::sort(config.operations.begin(), config.operations.end(),
              [](const auto& a, const auto& b) { return a.label < b.label; });
    return ActionSelectPopup::open(parent, config) != nullptr;
}

// Uses the group for its size, its key and a sample item. The chooser gets the inventories and a
// filter rather than the stored entries, so the group's list does not decide what can be picked.
void EquipStarUpgradeService::open_material_selector(Node* parent, const InventoryList& sources, const Group& group) {
    if (int64_t(group.entries.size()) < N) {
        AnvilExchange::toast("可用于升星的装备不足", {}, GNH::WARNING);
        return;
    }
    const ItemData* sample = group.entries.front().item.get();
    if (sample == nullptr) {
        AnvilExchange::toast("升星目标无效", {}, GNH::WARNING);
        return;
    }
    const std::string group_name = EquipStarUtil::get_group_display_name(sample);
    // Built from the sample only to name the result in the hint, with the group name as fallback.
    // The item handed out is built in confirm_materials from the chosen materials.
    std::shared_ptr<ItemData> preview = EquipStarUtil::build_upgraded_item(sample);
    const std::string result_name = preview ? ItemDisplay::get_item_name(preview.get()) : group_name;
    const int64_t star = EquipStarUtil::get_star_level(sample);
    ItemSelectConfig config;
    config.inventories = sources;
    const std::string key = group.key;
    // The key is copied into the filter, which outlives the group reference passed to this
    // function.
    config.filter = ItemSelectFilter(
        std::function<bool(const SlotData&, const ItemData&)>([key](const SlotData& slot, const ItemData& item) {
            return candidate(slot, item) && EquipStarUtil::get_fusion_match_key(&item) == key;
        }));
    config.options["title"] = Variant(std::string("提交材料"));
    config.options["hint"] = Variant(TextFormat::fill(
        LocaleManager::tr("多选 · 从背包选择 {0} 件【{1}】（同模板、同星级，词缀可不同）\n合成得到：{2}（{3} → "
                          "{4}）\n词缀：材料全无则无词缀；"),
        {n(N), group_name, result_name, EquipStarUtil::format_star_label(star),
         EquipStarUtil::format_star_label(star + 1)}));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    // Equal minimum and maximum make the choice exactly N; confirm_materials still checks the
    // count itself.
    config.options["min_select"] = Variant(N);
    config.options["max_select"] = Variant(N);
    config.options["confirm_text"] = Variant(std::string("升星"));
    config.options["empty_text"] = Variant(std::string("背包中没有可用于升星的装备"));
    config.options["show_select_all"] = Variant(true);
    ItemSelectPopup* chooser = ItemSelectPopup::open(parent, config);
    if (chooser == nullptr) return;
    chooser->confirmed.connect(
        [sources, key](const std::vector<SelectionEntry>& chosen) { confirm_materials(sources, key, chosen); });
}

// Runs count check, validation, snapshots, result and exchange in that order. Each failure before
// the exchange shows a toast and returns with the materials untouched.
bool EquipStarUpgradeService::confirm_materials(const InventoryList& sources, const std::string& key,
                                                const std::vector<SelectionEntry>& chosen) {
    if (int64_t(chosen.size()) != N) {
        AnvilExchange::toast("需要选择 {0} 件同模板、同星级装备", {n(N)}, GNH::WARNING);
        return false;
    }
    // One rule serves both validate and exchange, so the two cannot disagree on what counts as a
    // material.
    const AnvilExchange::Accepts accepts = [key](const ItemData& item) {
        return EquipStarUtil::can_star_upgrade_item(&item) && EquipStarUtil::get_fusion_match_key(&item) == key;
    };
    if (!AnvilExchange::validate(sources, chosen, accepts)) {
        AnvilExchange::toast("所选材料已变更或无效，请重试", {}, GNH::WARNING);
        return false;
    }
    // The result is formed from duplicates of the materials, while the originals stay in their
    // slots until the exchange. The resolved indexes go straight into the vectors, so this loop
    // has to stay behind validate.
    std::vector<std::shared_ptr<ItemData>> snapshots;
    for (const SelectionEntry& e : chosen) {
        int64_t inv = -1, slot = -1;
        AnvilExchange::resolve_indexes(e, inv, slot);
        const SlotRef& s = sources[size_t(inv)]->slot_datas[size_t(slot)];
        if (auto snap = EquipStarUtil::duplicate_material_snapshot(s->get_item_data().get())) snapshots.push_back(snap);
    }
    // A material that could not be duplicated was skipped above, so a short list means the result
    // would be built from too few items.
    if (int64_t(snapshots.size()) < N) {
        AnvilExchange::toast("升星失败", {}, GNH::WARNING);
        return false;
    }
    std::shared_ptr<ItemData> result = EquipStarUtil::build_upgraded_item_from_materials(snapshots);
    if (!result) {
        AnvilExchange::toast("升星失败", {}, GNH::WARNING);
        return false;
    }
    const AnvilExchange::Outcome outcome = AnvilExchange::exchange(sources, chosen, accepts, result);
    if (outcome != AnvilExchange::Outcome::DONE) {
        AnvilExchange::toast(AnvilExchange::message_for(outcome), {}, GNH::WARNING);
        return false;
    }
    // Saved before the sound and the toast, so success is announced after the save call. Without a
    // PlayerManager the save is skipped and the upgrade still counts as done.
    if (PlayerManager* pm = autoload<PlayerManager>()) pm->persist_player_inventories_immediately(nullptr, true);
    AnvilExchange::hammer_sound();
    AnvilExchange::toast("升星成功：{0}", {ItemDisplay::get_item_name(result.get())}, GNH::SUCCESS);
    return true;
}
