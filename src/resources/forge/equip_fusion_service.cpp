/*
 * Trades a fixed number of pieces of one equipment set for a piece of that set picked by the
 * player. Control runs through a chain of popups: try_begin_anvil_fusion offers the sets,
 * _open_targets the pieces, _open_materials the items to give up, and confirm_materials makes the
 * exchange. The source list is collected once and passed along the chain by value, since the
 * chosen entries refer to it. Each stage builds the target again with make_target, so no
 * half-finished result is carried between popups.
 */
#include "src/resources/forge/equip_fusion_service.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/forge/anvil_exchange.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {
// Keeps the required count as int64_t, so the comparisons, the texts and the popup limits draw on
// the same number.
constexpr int64_t N = EquipFusionService::REQUIRED_COUNT;
using GNH = GameNotificationHub;
std::string n(int64_t v) { return std::to_string(v); }

// The filter copies set_id, because the popup goes on using it after the caller's reference may be
// gone. Locked slots are left out, which keeps locked pieces from being offered as material.
ItemSelectFilter set_filter(const std::string& set_id) {
    return ItemSelectFilter(
        std::function<bool(const SlotData&, const ItemData&)>([set_id](const SlotData& slot, const ItemData& item) {
            return !slot.is_locked && BossSetCatalog::is_item_in_set(&item, set_id);
        }));
}
} // namespace

int64_t EquipFusionService::count_set_items(const InventoryList& sources, const std::string& set_id) {
    // The set's pieces (and its weapon) across the backpacks of the list, each listed once; worn ones
    // never count.
    std::vector<const InventoryData*> lists;
    for (const auto& inv : AnvilExchange::destinations(sources)) lists.push_back(inv.get());
    return BossSetCatalog::count_set_pieces_across(lists, set_id);
}

// Returns a fresh copy of the set's weapon for WEAPON_SLOT, otherwise of the piece for that slot
// kind. Null means that the set has nothing there; the callers then leave out the option or stop.
std::shared_ptr<ItemData> EquipFusionService::make_target(const std::string& set_id, int64_t target_slot) {
    const std::string path = target_slot == WEAPON_SLOT
                                 ? BossSetCatalog::get_weapon_path_for_set(set_id)
                                 : BossSetCatalog::get_piece_path_for_slot_kind(set_id, target_slot);
    std::shared_ptr<ItemData> templ = target_slot == WEAPON_SLOT
                                          ? BossSetCatalog::get_weapon_for_set(set_id)
                                          : BossSetCatalog::get_piece_for_slot_kind(set_id, target_slot);
    if (path.empty() || !templ) return nullptr;
    // Copies the item because the catalog's own object serves as the template; handing that out
    // would let changes to one player's item reach it.
    std::shared_ptr<ItemData> copy = templ->duplicate_item(true);
    if (!copy) return nullptr;
    // Records which template the copy was made from, which is why a missing path is refused above
    // even when the template itself was found.
    copy->template_item_path = path;
    return copy;
}

bool EquipFusionService::try_begin_anvil_fusion(Node* popup_parent) {
    const InventoryList sources = AnvilService::collect_fusion_inventories();
    if (sources.empty()) {
        AnvilExchange::toast("无法访问背包", {}, GNH::WARNING);
        return false;
    }
    Node* parent = AnvilExchange::popup_host(popup_parent);
    if (parent == nullptr) {
        AnvilExchange::toast("当前无法融合", {}, GNH::WARNING);
        return false;
    }
    ActionSelectPopup::Config config;
    config.title = LocaleManager::tr("装备融合");
    config.hint = TextFormat::fill(
        LocaleManager::tr("提交 {0} 件同套装装备，合成 1 件该套装任意部位\n材料仅来自背包（不含已穿戴）"), {n(N)});
    WeakRef<Node> weak(parent);
    for (const BossSetCatalog::SetDef& set : BossSetCatalog::sets()) {
        const std::string id = set.id;
        const std::string name = BossSetCatalog::get_set_display_name(id);
        // Counted anew whenever the menu opens, so the numbers shown are those of that moment.
        const int64_t count = count_set_items(sources, id);
        ActionSelectPopup::Operation op = ActionSelectPopup::op(id, name);
        op.description = TextFormat::fill(LocaleManager::tr("背包 {0} 件"), {n(count)});
        // A set with too few pieces stays in the menu, disabled, and its hint tells how many are
        // needed and how many there are. Exactly N pieces are enough.
        if (count < N) {
            op.disabled = true;
            op.disabled_hint = TextFormat::fill(LocaleManager::tr("背包至少需要 {0} 件{1}套装装备（当前 {2}）"),
                                                {n(N), name, n(count)});
        }
        // Copies the id and the source list, as the loop variables are gone when the option is
        // picked. If the parent no longer exists, the pick does nothing.
        op.callback = [weak, sources, id] {
            if (Node* p = weak.get()) _open_targets(p, sources, id);
        };
        config.operations.push_back(std::move(op));
    }
    // True means that the menu opened, not that anything was fused.
    return ActionSelectPopup::open(parent, config) != nullptr;
}

void EquipFusionService::_open_targets(Node* parent, const InventoryList& sources, const std::string& set_id) {
    const std::string name = BossSetCatalog::get_set_display_name(set_id);
    ActionSelectPopup::Config config;
    config.title = TextFormat::fill(LocaleManager::tr("{0} · 选择目标"), {name});
    config.hint =
        TextFormat::fill(LocaleManager::tr("选择要合成得到的装备（消耗 {0} 件同套装材料，含该套装武器/护甲）"), {n(N)});
    WeakRef<Node> weak(parent);
    // A slot for which the set has no piece adds no option, so the menu can be shorter than seven
    // entries.
    auto add = [&](int64_t slot, const std::string& id, const std::string& description) {
        std::shared_ptr<ItemData> target = make_target(set_id, slot);
        if (!target) return;
        ActionSelectPopup::Operation op = ActionSelectPopup::op(id, ItemDisplay::get_item_name(target.get()));
        op.description = description;
        op.icon = ItemDisplay::get_texture(target.get());
        // Captures the slot number and not the target built above; that copy only supplies the
        // name and the icon.
        op.callback = [weak, sources, set_id, slot] {
            if (Node* p = weak.get()) _open_materials(p, sources, set_id, slot);
        };
        config.operations.push_back(std::move(op));
    };
    // Covers the slot kinds 0 to 5, with ids slot_0 to slot_5. The weapon follows separately,
    // because make_target looks it up through other catalog calls.
    for (int64_t slot = 0; slot < 6; ++slot)
        add(slot, "slot_" + std::to_string(slot), LocaleManager::tr(BossSetCatalog::get_slot_kind_label(slot)));
    add(WEAPON_SLOT, "slot_weapon", LocaleManager::tr("武器"));
    ActionSelectPopup::open(parent, config);
}

void EquipFusionService::_open_materials(Node* parent, const InventoryList& sources, const std::string& set_id,
                                         int64_t slot) {
    std::shared_ptr<ItemData> target = make_target(set_id, slot);
    if (!target) {
        AnvilExchange::toast("该部位无法融合", {}, GNH::WARNING);
        return;
    }
    const std::string name = BossSetCatalog::get_set_display_name(set_id);
    // Lists the entries with the same filter that the popup gets below, so the count tested here
    // is the number of items the player will be able to select.
    const auto entries = ItemSelectPopup::list_inventory_entries(sources, set_filter(set_id));
    if (int64_t(entries.size()) < N) {
        AnvilExchange::toast("{0}套装装备不足（需要 {1} 件，当前 {2}）", {name, n(N), n(int64_t(entries.size()))},
                             GNH::WARNING);
        return;
    }
    ItemSelectConfig config;
    config.inventories = sources;
    config.filter = set_filter(set_id);
    config.options["title"] = Variant(std::string("提交材料"));
    config.options["hint"] = Variant(
        TextFormat::fill(LocaleManager::tr("多选 · 从背包选择 {0} 件【{1}】套装装备\n合成得到：{2}（已穿戴不可选）"),
                         {n(N), name, ItemDisplay::get_item_name(target.get())}));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    // Equal limits ask for exactly N items, neither fewer nor more.
    config.options["min_select"] = Variant(N);
    config.options["max_select"] = Variant(N);
    config.options["confirm_text"] = Variant(std::string("合成"));
    config.options["empty_text"] = Variant(std::string("背包中没有可用于合成的套装装备"));
    config.options["show_select_all"] = Variant(true);
    ItemSelectPopup* chooser = ItemSelectPopup::open(parent, config);
    if (chooser == nullptr) return;
    // The target is captured as set and slot, so the result is made at confirmation and not while
    // the popup is still open.
    chooser->confirmed.connect([sources, set_id, slot](const std::vector<SelectionEntry>& chosen) {
        confirm_materials(sources, set_id, slot, chosen);
    });
}

bool EquipFusionService::confirm_materials(const InventoryList& sources, const std::string& set_id, int64_t target_slot,
                                           const std::vector<SelectionEntry>& chosen) {
    // Tested again here, so the exchange does not depend on the popup having kept to its limits.
    if (int64_t(chosen.size()) != N) {
        AnvilExchange::toast("需要选择 {0} 件套装装备", {n(N)}, GNH::WARNING);
        return false;
    }
    // Made before the exchange, so an invalid target ends the fusion while the materials are still
    // untouched.
    std::shared_ptr<ItemData> result = make_target(set_id, target_slot);
    if (!result) {
        AnvilExchange::toast("融合目标无效", {}, GNH::WARNING);
        return false;
    }
    // Passed along so that the exchange can judge the items by set membership itself, and not only
    // by the filter that was applied when the popup was opened.
    const AnvilExchange::Accepts accepts = [set_id](const ItemData& item) {
        return BossSetCatalog::is_item_in_set(&item, set_id);
    };
    const AnvilExchange::Outcome outcome = AnvilExchange::exchange(sources, chosen, accepts, result);
    // Only DONE counts as success. Any other outcome shows its own message and returns before
    // anything is persisted.
    if (outcome != AnvilExchange::Outcome::DONE) {
        AnvilExchange::toast(AnvilExchange::message_for(outcome), {}, GNH::WARNING);
        return false;
    }
    // Persisting waits until the exchange is done, so the removed materials and the new piece are
    // saved together. Without a manager this step is skipped and the fusion still counts as
    // successful.
    if (PlayerManager* pm = autoload<PlayerManager>()) pm->persist_player_inventories_immediately(nullptr, true);
    AnvilExchange::hammer_sound();
    AnvilExchange::toast("合成成功：{0}", {ItemDisplay::get_item_name(result.get())}, GNH::SUCCESS);
    return true;
}
