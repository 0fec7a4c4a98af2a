// AnvilService: the anvil's action menu and its own flows, locking, unlocking and naming a weapon. The
// reroll, set fusion and star upgrade belong to their services.
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/anvil_exchange.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/equip_fusion_service.hpp"
#include "src/resources/forge/equip_star_upgrade_service.hpp"
#include "src/resources/forge/reforge_stone_service.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

namespace {
using GNH = GameNotificationHub;

// Gives the toasts of locking and naming one common duration, so a change to TOAST_SEC reaches
// them together.
void say(const std::string& text, int kind) { GameNotificationHub::toast(text, kind, AnvilService::TOAST_SEC); }

// Translates the key first and fills it afterwards, so the lookup sees the bare key and not a text
// with numbers or names already in it.
std::string fill(const char* key, const std::vector<std::string>& args) {
    return TextFormat::fill(LocaleManager::tr(key), args);
}

// The slot a chosen entry names, or none.
SlotRef chosen_slot(const AnvilService::InventoryList& inventories, const SelectionEntry& entry) {
    // Both start at -1, so an index left unset fails the range tests below.
    int64_t inv = -1, slot = -1;
    // The sign is tested before the cast to size_t, since a negative value would turn into a huge
    // one. A list of two inventories accepts 0 and 1.
    if (!AnvilExchange::resolve_indexes(entry, inv, slot) || inv < 0 || size_t(inv) >= inventories.size())
        return nullptr;
    const auto& inventory = inventories[size_t(inv)];
    // With 20 slots the last accepted index is 19. The slot returned may still be null or hold no
    // item, which the callers test themselves.
    if (!inventory || slot < 0 || slot >= inventory->get_slot_count()) return nullptr;
    return inventory->slot_datas[size_t(slot)];
}

// Checks the inventory index but not the slot index, so a result here does not prove that the
// entry names a real slot. The callers rely on chosen_slot for that.
std::shared_ptr<InventoryData> chosen_inventory(const AnvilService::InventoryList& inventories,
                                                const SelectionEntry& entry) {
    int64_t inv = -1, slot = -1;
    if (!AnvilExchange::resolve_indexes(entry, inv, slot) || inv < 0 || size_t(inv) >= inventories.size())
        return nullptr;
    return inventories[size_t(inv)];
}
} // namespace

void AnvilService::open_action_selector(Node* parent) {
    Node* host = AnvilExchange::popup_host(parent);
    if (host == nullptr) return;
    WeakRef<Node> weak(host);
    // Wraps a flow so that it starts only if the host still exists when the option is picked. The
    // parameter is a plain function pointer, which is why the lambdas below capture nothing and
    // receive the host as an argument; a capturing lambda would not convert.
    auto with_host = [weak](void (*fn)(Node*)) {
        return [weak, fn] {
            if (Node* h = weak.get()) fn(h);
        };
    };
    ActionSelectPopup::Config config;
    config.title = LocaleManager::tr("铁砧");
    config.hint = LocaleManager::tr("选择要进行的操作");
    // Options appear in the config in the order of these calls. The label is a key and is
    // translated here, while a description has to arrive already translated.
    auto add = [&](const char* id, const char* label, std::function<void()> action, std::string description = "") {
        ActionSelectPopup::Operation op = ActionSelectPopup::op(id, LocaleManager::tr(label), std::move(action));
        op.description = std::move(description);
        config.operations.push_back(std::move(op));
    };
    add("lock_item", "锁定物品", with_host([](Node* h) { begin_lock_flow(h, true); }));
    add("unlock_item", "解除锁定", with_host([](Node* h) { begin_lock_flow(h, false); }));
    add("reroll_quench", "重铸淬火强度", with_host([](Node* h) { ReforgeStoneService::try_begin_anvil_reforge(h); }));
    add("fuse_equipment", "装备融合", with_host([](Node* h) { EquipFusionService::try_begin_anvil_fusion(h); }),
        LocaleManager::tr("6 件同套装装备合成 1 件自选部位"));
    add("star_upgrade", "装备升星",
        with_host([](Node* h) { EquipStarUpgradeService::try_begin_anvil_star_upgrade(h); }),
        LocaleManager::tr("3 件同模板、同星级装备合成，词缀从材料中保留，品质 +1 星"));
    add("name_weapon", "命名武器", with_host([](Node* h) { begin_naming_flow(h); }),
        fill("花费 %d 金币为武器起一个名字，永久保存", {std::to_string(WEAPON_NAME_COST)}));
    ActionSelectPopup::open(host, config);
}

// ---- lock and unlock ------------------------------------------------------------------------------------

void AnvilService::begin_lock_flow(Node* parent, bool lock) {
    // Taken once and given to both the chooser and the confirm handler, because the entries are
    // resolved as indexes into this very list.
    const InventoryList inventories = collect_equip_inventories();
    if (inventories.empty()) {
        say(LocaleManager::tr("无法访问背包"), GNH::WARNING);
        return;
    }
    Node* host = AnvilExchange::popup_host(parent);
    if (host == nullptr) return;
    ItemSelectConfig config;
    config.inventories = inventories;
    // Locking offers unlocked items that can_lock_item accepts, unlocking offers slots that are
    // locked, so the list starts out with slots whose state would really change.
    config.filter = ItemSelectFilter(
        std::function<bool(const SlotData&, const ItemData&)>([lock](const SlotData& slot, const ItemData& item) {
            return lock ? !slot.is_locked && ItemLockUtil::can_lock_item(&item) : slot.is_locked;
        }));
    config.options["title"] = Variant(std::string(lock ? "锁定物品" : "解除锁定"));
    config.options["empty_text"] = Variant(std::string(lock ? "没有可锁定的物品" : "没有已锁定的物品"));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    config.options["show_select_all"] = Variant(true);
    ItemSelectPopup* chooser = ItemSelectPopup::open(host, config);
    if (chooser == nullptr) return;
    // Captures by value, since the handler runs after this function has returned and its locals
    // are gone.
    chooser->confirmed.connect([inventories, lock](const std::vector<SelectionEntry>& chosen) {
        apply_lock_choice(inventories.empty() ? collect_equip_inventories() : inventories, chosen, lock);
    });
}

// Takes the entries one by one and skips those that no longer fit, so one stale entry does not
// hold up the rest. If three are chosen and one is already in the wanted state, two slots change
// and the result is 2.
int64_t AnvilService::apply_lock_choice(const InventoryList& inventories, const std::vector<SelectionEntry>& chosen,
                                        bool lock) {
    std::vector<std::string> names;
    for (const SelectionEntry& entry : chosen) {
        if (!entry.item || !ItemLockUtil::can_lock_item(entry.item.get())) continue;
        const SlotRef slot = chosen_slot(inventories, entry);
        const std::shared_ptr<InventoryData> inventory = chosen_inventory(inventories, entry);
        // Looks at what the slot holds now, as opposed to the item remembered in the entry; the
        // content may have changed while the chooser was open.
        if (!slot || !slot->has_item() || !ItemLockUtil::can_lock_item(slot->get_item_data().get())) continue;
        // Also takes care of duplicates: a second entry for the same slot finds the state already
        // set and is not counted again.
        if (slot->is_locked == lock) continue;
        slot->is_locked = lock;
        // Needs no null test, because chosen_slot returns a slot only when this same inventory
        // pointer is set.
        inventory->emit_inventory_updated();
        // The names double as the count of changed slots, so a name must be added only after the
        // change is made.
        names.push_back(ItemDisplay::get_item_name(slot->get_item_data().get()));
    }
    if (names.empty()) {
        say(LocaleManager::tr(lock ? "没有物品被锁定" : "没有物品被解除锁定"), GNH::WARNING);
        return 0;
    }
    AnvilExchange::hammer_sound();
    const std::string prefix = LocaleManager::tr(lock ? "已锁定" : "已解除锁定");
    // One changed item is named in the toast; from two on only the number is given.
    if (names.size() == 1)
        say(TextFormat::fill(LocaleManager::tr("%s：%s"), {prefix, names.front()}), GNH::SUCCESS);
    else
        say(TextFormat::fill(LocaleManager::tr("%s %d 种物品"), {prefix, std::to_string(names.size())}), GNH::SUCCESS);
    // Notified once for a confirmed choice, however many items it locked, and not when unlocking.
    if (lock)
        if (auto* achievements = autoload<AchievementManager>()) achievements->notify_item_locked();
    return int64_t(names.size());
}

// ---- naming ---------------------------------------------------------------------------------------------

std::string AnvilService::clean_weapon_name(const std::string& name) {
    // Blanks at the edges go before the count, so they do not use up any of the 16 characters.
    std::string text = InputDialog::strip_blank(name);
    // At most 16 characters (code points), cut at a character boundary.
    size_t at = 0;
    // The size is in bytes, while the limit is in characters. A pass steps over one lead byte and
    // then over the UTF-8 continuation bytes, whose top two bits are 10. For "铁a", 4 bytes long,
    // the position goes from 0 to 3 and then to 4. Seventeen characters of three bytes each are
    // cut at byte 48 of 51.
    for (int chars = 0; at < text.size() && chars < WEAPON_NAME_MAX_CHARS; ++chars) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    text.resize(at);
    // The cut can leave a new blank at the end: fifteen letters, a space and another word keep the
    // space as character 16.
    return InputDialog::strip_blank(text);
}

void AnvilService::begin_naming_flow(Node* parent) {
    const InventoryList inventories = collect_equip_inventories();
    if (inventories.empty()) {
        say(LocaleManager::tr("无法访问背包"), GNH::WARNING);
        return;
    }
    Node* host = AnvilExchange::popup_host(parent);
    if (host == nullptr) return;
    ItemSelectConfig config;
    config.inventories = inventories;
    // The same is_tool_item test is made again in apply_weapon_name before any coins are spent.
    config.filter = ItemSelectFilter(
        std::function<bool(const ItemData&)>([](const ItemData& item) { return ItemDisplay::is_tool_item(&item); }));
    config.options["title"] = Variant(std::string("选择要命名的武器"));
    config.options["empty_text"] = Variant(std::string("没有可命名的武器"));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::SINGLE));
    ItemSelectPopup* chooser = ItemSelectPopup::open(host, config);
    if (chooser == nullptr) return;
    // Held weakly, as the host may be gone by the time a weapon is confirmed.
    WeakRef<Node> weak(host);
    chooser->confirmed.connect([inventories, weak](const std::vector<SelectionEntry>& chosen) {
        if (chosen.empty()) return;
        const SelectionEntry entry = chosen.front();
        // The slot is looked up at confirmation and has to hold an item matching the chosen one,
        // so the dialog is not opened for something that was moved there meanwhile.
        const SlotRef slot = chosen_slot(inventories, entry);
        if (!slot || !entry.item || !slot->has_item() ||
            !ItemLockUtil::items_match(slot->get_item_data().get(), entry.item.get())) {
            say(LocaleManager::tr("未找到该武器"), GNH::WARNING);
            return;
        }
        SceneTree* tree = SceneTree::get_singleton();
        Node* scene = tree ? tree->get_current_scene() : nullptr;
        // The current scene is preferred as the dialog's parent and the chooser's host is only the
        // fallback. With neither, the flow ends without a message.
        if (scene == nullptr) scene = weak.get();
        if (scene == nullptr) return;
        InputDialog::Config input;
        input.title = LocaleManager::tr("命名武器");
        input.hint = fill("为「%s」起名（花费 %d 金币）",
                          {ItemDisplay::get_item_name(slot->get_item_data().get()), std::to_string(WEAPON_NAME_COST)});
        // Starts from the name the slot already has, so renaming edits the old text.
        input.current_text = slot->custom_name;
        input.max_length = WEAPON_NAME_MAX_CHARS;
        input.placeholder = LocaleManager::tr("输入武器名称…");
        input.allow_empty = false;
        InputDialog* dialog = InputDialog::open(scene, input);
        if (dialog == nullptr) return;
        // Hands on the entry and not the slot, so that apply_weapon_name finds and checks the slot
        // afresh; it may have changed while the player was typing.
        dialog->confirmed.connect(
            [inventories, entry](const std::string& text) { apply_weapon_name(inventories, entry, text); });
    });
}

bool AnvilService::apply_weapon_name(const InventoryList& inventories, const SelectionEntry& chosen,
                                     const std::string& name) {
    // Cleaning comes first, so a name made only of blanks ends here with the coins untouched.
    const std::string clean = clean_weapon_name(name);
    if (clean.empty()) return false;
    const SlotRef slot = chosen_slot(inventories, chosen);
    if (!slot || !slot->has_item()) return false;
    // The slot must still hold the weapon that was chosen: a name is never sold for whatever lies there now.
    if (!chosen.item || !ItemLockUtil::items_match(slot->get_item_data().get(), chosen.item.get()) ||
        !ItemDisplay::is_tool_item(slot->get_item_data().get())) {
        say(LocaleManager::tr("未找到该武器"), GNH::WARNING);
        return false;
    }
    PlayerManager* pm = autoload<PlayerManager>();
    // The order of the conditions matters: the spend comes last and is reached only with a manager
    // that holds at least 10000 coins, so 9999 stops at the comparison. No step after this one
    // returns false, so a paid name is also written.
    if (pm == nullptr || pm->coins < WEAPON_NAME_COST || !pm->try_spend_coins(WEAPON_NAME_COST)) {
        say(fill("金币不足，命名需要 %d 金币", {std::to_string(WEAPON_NAME_COST)}), GNH::WARNING);
        return false;
    }
    slot->custom_name = clean;
    if (auto inventory = chosen_inventory(inventories, chosen)) inventory->emit_inventory_updated();
    // Runs after the coins are spent and the name is set, so both changes are in place when the
    // inventories are persisted.
    pm->persist_player_inventories_immediately(pm->get_player());
    say(fill("武器已命名为：%s", {clean}), GNH::SUCCESS);
    AnvilExchange::hammer_sound();
    return true;
}
