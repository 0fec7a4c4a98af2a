/*
 * Swaps one unit of a cost item for a fixed amount of a reward item held in the player's
 * containers. The try_ functions differ only in the paths, amount and shortfall text they hand to
 * _trade, which checks, places the reward, takes the cost and then saves. All checks come before
 * the first change; once the reward has started to move, a failure is undone by taking matching
 * reward units out again. Nothing is kept between calls, so each trade collects the containers
 * afresh, and their list order decides where units leave and land first.
 */
#include "src/scenes/entities/npc/shady_merchant_trade_service.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
using InventoryList = ShadyMerchantTradeService::InventoryList;

void say(const std::string& text, int kind) {
    GameNotificationHub::toast(LocaleManager::tr(text), kind, ShadyMerchantTradeService::TOAST_SEC);
}

// Takes `amount` of `item` from every stack that matches, inventory by inventory, first slot first.
void take_matching(const InventoryList& inventories, const ItemData* item, int64_t amount) {
    // What is still owed carries over from one inventory to the next. For 5 units against stacks
    // of 3 and 4, the first slot is emptied and the second keeps 2. If the stacks run out first,
    // the remainder is silently dropped, so callers must know the amount is there.
    int64_t left = amount;
    for (const auto& inv : inventories) {
        for (auto& slot : inv->slot_datas) {
            if (left <= 0) break;
            if (!slot || !slot->has_item() || !ItemLockUtil::items_match(slot->get_item_data().get(), item)) continue;
            const int64_t take = std::min(left, slot->get_quantity());
            left -= take;
            if (take >= slot->get_quantity())
                slot = nullptr;
            else
                slot->set_quantity(slot->get_quantity() - take);
        }
        // Emitted for each inventory in the list, including one that lost nothing.
        inv->inventory_updated.emit(inv.get());
    }
}

// Whether `inv` by itself takes all of `quantity` units of `item` (free cells and its own part stacks).
bool takes_whole(const InventoryData& inv, const std::shared_ptr<ItemData>& item, int64_t quantity) {
    // An item that does not stack counts one unit per cell, and a stack limit below 1 is raised to
    // 1. With a limit of 20, one free cell and a matching stack of 10 give room for 30, so a
    // reward of 32 does not fit.
    const int64_t max = item->stackable ? std::max<int64_t>(1, item->max_stack_size) : 1;
    int64_t room = 0;
    for (const SlotRef& own : inv.slot_datas) {
        if (InventoryData::is_free_position(own))
            room += max;
        else if (item->stackable && own->has_item() &&
                 ItemLockUtil::items_match(own->get_item_data().get(), item.get()))
            room += std::max<int64_t>(0, max - own->get_quantity());
        if (room >= quantity) return true;
    }
    return false;
}

// Counts before taking, so the cost leaves in full or not at all; take_matching alone would accept
// a partial amount.
bool consume_priority(const InventoryList& inventories, const ItemData* item, int64_t amount) {
    if (ForgeInventoryUtil::count_item(inventories, item) < amount) return false;
    take_matching(inventories, item, amount);
    return true;
}
} // namespace

// The backpack must stay ahead of the warehouse, because both taking and placing walk this list
// from the front. A container that is absent is left out, and without the manager the list is
// empty, which _trade refuses.
InventoryList ShadyMerchantTradeService::collect_player_inventories() {
    InventoryList out;
    if (auto* containers = autoload<InventoryContainerManager>()) {
        if (auto backpack = containers->get_backpack()) out.push_back(backpack);
        if (auto warehouse = containers->get_warehouse()) out.push_back(warehouse);
    }
    return out;
}

// An empty list means the player's own containers, not zero items. An item that cannot be loaded
// counts as 0.
int64_t ShadyMerchantTradeService::count_item(const char* path, const InventoryList& inventories) {
    std::shared_ptr<ItemData> item = ItemTemplates::load_item(path, "ShadyMerchantTradeService");
    if (!item) return 0;
    return ForgeInventoryUtil::count_item(inventories.empty() ? collect_player_inventories() : inventories, item.get());
}

bool ShadyMerchantTradeService::_trade(const char* cost_path, const char* reward_path, int64_t reward_qty,
                                       const char* shortfall) {
    const InventoryList inventories = collect_player_inventories();
    if (inventories.empty()) {
        say("无法访问背包", GameNotificationHub::WARNING);
        return false;
    }
    std::shared_ptr<ItemData> cost = ItemTemplates::load_item(cost_path, "ShadyMerchantTradeService");
    // A cost item that failed to load skips this message and ends in the general failure below,
    // since the shortfall text would be misleading.
    if (cost && ForgeInventoryUtil::count_item(inventories, cost.get()) < COST_QTY) {
        say(shortfall, GameNotificationHub::WARNING);
        return false;
    }
    std::shared_ptr<ItemData> reward = ItemTemplates::load_item(reward_path, "ShadyMerchantTradeService");
    if (!cost || !reward || reward_qty <= 0) {
        say("兑换失败", GameNotificationHub::WARNING);
        return false;
    }
    if (ForgeInventoryUtil::count_item(inventories, cost.get()) < COST_QTY) {
        say("材料不足", GameNotificationHub::WARNING);
        return false;
    }
    // One of the inventories must be able to take the whole reward by itself; then the backpack takes
    // what it can and the rest spills on into the warehouse.
    bool room = false;
    // Room is judged before the cost is taken, so a cell that the cost would free does not count.
    for (const auto& inv : inventories) room = room || takes_whole(*inv, reward, reward_qty);
    if (!room) {
        say("背包/仓库空间不足", GameNotificationHub::WARNING);
        return false;
    }
    auto stack = std::make_shared<SlotData>(reward, 1);
    stack->set_pickup_quantity(reward_qty);
    bool placed = false;
    // The same stack is offered to each inventory in turn, so whatever one leaves in it is what
    // the next one is offered.
    for (const auto& inv : inventories) {
        if (inv->pick_up_slot_data(stack)) {
            placed = true;
            break;
        }
    }
    if (!placed) {
        // The stack tells how much was not placed. With 32 offered and 12 left, 20 units are taken
        // back; an emptied stack means all 32 are. The clamp keeps the amount taken back between 0
        // and reward_qty.
        const int64_t left = stack->has_item() ? std::clamp<int64_t>(stack->get_quantity(), 0, reward_qty) : 0;
        take_matching(inventories, reward.get(), reward_qty - left);
        say("发放奖励失败", GameNotificationHub::WARNING);
        return false;
    }
    // The reward is already in place here, so a cost that cannot be taken means withdrawing the
    // full reward_qty.
    if (!consume_priority(inventories, cost.get(), COST_QTY)) {
        take_matching(inventories, reward.get(), reward_qty);
        say("扣除收藏品失败", GameNotificationHub::WARNING);
        return false;
    }
    for (const auto& inv : inventories) inv->inventory_updated.emit(inv.get());
    // Saving waits until both halves of the swap are done, so the failure paths above return
    // without requesting a save.
    if (PlayerManager* manager = autoload<PlayerManager>())
        manager->persist_player_inventories_immediately(nullptr, true);
    GameNotificationHub::toast(LocaleManager::tr_fmt("兑换成功：{0}×{1}", {ItemDisplay::get_item_name(reward.get()),
                                                                           std::to_string(reward_qty)}),
                               GameNotificationHub::SUCCESS, TOAST_SEC);
    return true;
}

// One unit of the cost buys PET_FOOD_REWARD_QTY, 32 units; the other three exchanges give one for
// one.
bool ShadyMerchantTradeService::try_pet_food_trade() {
    return _trade(PHOENIX_FEATHER, PET_FOOD, PET_FOOD_REWARD_QTY, "需要 1 个凤凰尾羽");
}
bool ShadyMerchantTradeService::try_crystal_trade() {
    return _trade(ANCIENT_EYEBALL, EYE_CRYSTAL, CRYSTAL_REWARD_QTY, "需要 1 个远古石像眼球");
}
bool ShadyMerchantTradeService::try_stele_fragment_4_trade() {
    return _trade(STAR_ARMILLARY, STELE_FRAGMENT_4, FRAGMENT_REWARD_QTY, "需要 1 个星象浑天仪");
}
bool ShadyMerchantTradeService::try_stele_fragment_5_trade() {
    return _trade(ETERNAL_CLOCK_PART, STELE_FRAGMENT_5, FRAGMENT_REWARD_QTY, "需要 1 个永恒时钟零件");
}
