/*
 * Lets the player pick a quenched item and rolls its quench strengths again for one stone.
 * try_begin_anvil_reforge checks inventories, stones and a place for the popup before it opens the
 * chooser, whose confirm signal leads to reforge_selected. That method trusts nothing from the
 * time of the listing: it looks the slot up again and then rolls, pays, notifies and saves in that
 * order. One inventory list serves the chooser, the slot lookup and the payment, so an entry's
 * inventory index keeps its meaning.
 */
#include "src/resources/forge/reforge_stone_service.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/anvil_exchange.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/item_data_reforge_stone.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {
using GNH = GameNotificationHub;

// The open flag: a node under the open chooser, so it leaves with it whatever closes it.
class ReforgeChooserMark : public Node {
    QM_CLASS(ReforgeChooserMark, Node)
public:
    static constexpr const char* NAME = "ReforgeStoneService";
    // Refers to the chooser without owning it; is_pending() tests just this reference, and the
    // code here never resets it by hand.
    static inline WeakRef<ItemSelectPopup> open_chooser;
};

std::shared_ptr<ItemData> stone() {
    // Kept once loaded; a template that could not be read is asked for again next time.
    static std::shared_ptr<ItemData> loaded;
    // The static initialiser runs once, so the hook that drops the stone on a cache clear is
    // registered once however often stone() is called.
    static const bool forgets = PackagedCache::on_clear([] { loaded.reset(); });
    (void)forgets;
    if (!loaded && ItemTemplates::template_exists(ReforgeStoneService::STONE_PATH))
        loaded = ItemTemplates::load_item(ReforgeStoneService::STONE_PATH, "ReforgeStoneService");
    return loaded;
}

} // namespace

bool ReforgeStoneService::is_reforge_stone(const ItemData* item) {
    return ItemDataReforgeStone::is_reforge_stone(item);
}

bool ReforgeStoneService::is_pending() { return ReforgeChooserMark::open_chooser.get() != nullptr; }

// An unreadable stone template counts as no stones, so both callers stop at their stone check
// before stone() is dereferenced for payment.
int64_t ReforgeStoneService::count_stones(const InventoryList& inventories) {
    std::shared_ptr<ItemData> s = stone();
    return s ? ForgeInventoryUtil::count_item_across(inventories, s.get()) : 0;
}

bool ReforgeStoneService::try_begin_anvil_reforge(Node* popup_parent) {
    // A second request opens nothing and still reports success, because a chooser is already
    // there.
    if (is_pending()) return true;
    const InventoryList inventories = AnvilService::collect_reforge_inventories();
    if (inventories.empty()) {
        AnvilExchange::toast("无法访问背包", {}, GNH::WARNING);
        return false;
    }
    if (count_stones(inventories) < 1) {
        AnvilExchange::toast("需要 1 个重铸之石", {}, GNH::WARNING);
        return false;
    }
    Node* parent = AnvilExchange::popup_host(popup_parent);
    if (parent == nullptr) {
        AnvilExchange::toast("当前无法重铸", {}, GNH::WARNING);
        return false;
    }
    ItemSelectConfig config;
    // The selection is later resolved to a position in this list, so the confirm handler must use
    // the same list in the same order.
    config.inventories = inventories;
    config.filter = ItemSelectFilter(std::function<bool(const ItemData&)>(
        [](const ItemData& item) { return ForgeQuality::can_reroll_quench_strength(&item); }));
    config.options["title"] = Variant(std::string("重铸淬火强度"));
    config.options["hint"] = Variant(TextFormat::fill(
        LocaleManager::tr("单选 · 仅装备/武器 · 消耗 1 重铸之石\n单次强化在原值基础上随机 ±10%（上限 {0}～{1}）"),
        {ForgeQuality::format_quench_bonus_pct(ForgeQuality::AFFIX_POWER_BONUS_MIN),
         ForgeQuality::format_quench_bonus_pct(ForgeQuality::AFFIX_POWER_BONUS_MAX)}));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::SINGLE));
    // The popup stays open on confirm because the handler below decides between refreshing and
    // closing it.
    config.options["keep_open_on_confirm"] = Variant(true);
    config.options["empty_text"] = Variant(std::string("没有已淬火、可重铸的装备或武器"));
    config.options["confirm_text"] = Variant(std::string("重铸"));
    ItemSelectPopup* chooser = ItemSelectPopup::open(parent, config);
    if (chooser == nullptr) return false;
    chooser->make_child<ReforgeChooserMark>()->set_name(ReforgeChooserMark::NAME);
    ReforgeChooserMark::open_chooser = WeakRef<ItemSelectPopup>(chooser);
    WeakRef<ItemSelectPopup> weak(chooser);
    // The list is captured by value, as the local one is gone when the signal fires; its shared
    // pointers keep the inventories alive. The chooser is held weakly so that its own signal does
    // not keep a reference to it that could dangle.
    chooser->confirmed.connect([inventories, weak](const std::vector<SelectionEntry>& chosen) {
        // After a refused or failed reforge the chooser is neither refreshed nor closed, so
        // another item can be picked.
        if (!reforge_selected(inventories, chosen)) return;
        ItemSelectPopup* c = weak.get();
        if (c == nullptr) return;
        // Counted after payment: with two stones the first reforge leaves one and refreshes the
        // list, and the second leaves none and closes the popup.
        if (count_stones(inventories) > 0)
            c->refresh();
        else
            c->close_popup();
    });
    return true;
}

bool ReforgeStoneService::reforge_selected(const InventoryList& inventories,
                                           const std::vector<SelectionEntry>& chosen) {
    if (chosen.empty()) return false;
    // The chooser runs in single mode, so only the first entry is used.
    const SelectionEntry& entry = chosen.front();
    int64_t inv = -1, slot_idx = -1;
    // The sign of `inv` is tested before the cast to size_t, which would turn a negative index
    // into a huge one.
    if (!AnvilExchange::resolve_indexes(entry, inv, slot_idx) || inv < 0 || size_t(inv) >= inventories.size()) {
        AnvilExchange::toast("所选物品无效", {}, GNH::WARNING);
        return false;
    }
    const std::shared_ptr<InventoryData>& inventory = inventories[size_t(inv)];
    if (!inventory || slot_idx >= inventory->get_slot_count() || !inventory->slot_datas[size_t(slot_idx)] ||
        !inventory->slot_datas[size_t(slot_idx)]->has_item()) {
        AnvilExchange::toast("所选物品已不在背包中", {}, GNH::WARNING);
        return false;
    }
    std::shared_ptr<ItemData> item = inventory->slot_datas[size_t(slot_idx)]->get_item_data();
    // The slot may hold something else by now, so its present item must match the one that was
    // picked. Without this test the roll could hit whatever moved into the slot.
    if (!entry.item || !ItemLockUtil::items_match(item.get(), entry.item.get())) {
        AnvilExchange::toast("所选物品已变更，请重新选择", {}, GNH::WARNING);
        return false;
    }
    // Repeats the chooser's filter, because the item's state may have changed since it was listed.
    if (!ForgeQuality::can_reroll_quench_strength(item.get())) {
        AnvilExchange::toast("该物品无法重铸淬火强度", {}, GNH::WARNING);
        return false;
    }
    // Asked before the roll, so that a lack of stones ends the call with the item still unrolled.
    if (count_stones(inventories) < 1) {
        AnvilExchange::toast("重铸之石不足", {}, GNH::WARNING);
        return false;
    }
    // Read before the roll, since the message at the end needs the old power and the number of
    // bonuses.
    const std::vector<double> before = ForgeQuality::resolve_item_quench_bonuses(item.get());
    const double power_before = ForgeQuality::get_affix_power_mult(before);
    if (!ForgeQuality::reroll_item_quench_strength(item.get())) {
        AnvilExchange::toast("重铸失败", {}, GNH::WARNING);
        return false;
    }
    // Payment follows a successful roll, so the failure return above costs no stone.
    ForgeInventoryUtil::try_consume_priority(inventories, stone().get(), 1);
    // The stone may have come from an inventory other than the item's, so each one in the list is
    // told to update.
    for (const auto& i : inventories)
        if (i) i->emit_inventory_updated();
    // Saving after both roll and payment keeps the new strengths and the spent stone in the same
    // save.
    if (PlayerManager* pm = autoload<PlayerManager>()) pm->persist_player_inventories_immediately(nullptr, true);
    AnvilExchange::hammer_sound();
    // A multiplier below 1.0 is shown as 1.0, so the message does not report a negative bonus.
    const double power_after = std::max(1.0, ForgeQuality::read_item_affix_power_mult(item.get()));
    GameNotificationHub::toast(
        LocaleManager::tr_fmt("{0} 淬火强度已重铸（×{1} {2} → {3}）",
                              {ItemDisplay::get_item_name(item.get()), std::to_string(before.size()),
                               ForgeQuality::format_affix_power_bonus_pct(power_before),
                               ForgeQuality::format_affix_power_bonus_pct(power_after)}),
        GNH::SUCCESS, AnvilExchange::TOAST_SEC);
    return true;
}
