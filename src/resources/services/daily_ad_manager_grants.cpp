// DailyAdManager: the grants. Each checks room, changes the state and gives the items, persists at once
// with a forced write, and undoes everything (in memory and in the profile) when that write fails; only
// then is the reward announced, applied to the live player and counted for the milestones.

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/adverts/daily_ad_profile_migration.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
using Cat = DailyAdCatalog;
using Hub = GameNotificationHub;

constexpr const char* MSG_NOT_READY = "背包尚未就绪，请稍后再试";
constexpr const char* MSG_NO_ROOM = "背包空间不足，请清理后再领取";
// For grants that hand over no items (both bonuses and the collector buff). An item pack whose
// write failed uses the next message, since its items were already placed and then taken back.
constexpr const char* MSG_PERSIST_FAILED = "奖励发放失败，请稍后再试";
constexpr const char* MSG_PERSIST_FAILED_ITEMS = "发放成功但存档失败，奖励已撤回，请稍后再试";
} // namespace

// Both are held as weak references (get_reward_inventories locks them), so this object does not
// keep an inventory alive. Once one has expired, the lookup falls back to the one registered with
// PlayerManager.
void DailyAdManager::set_inventories(InventoryRef player_inventory, InventoryRef warehouse_inventory) {
    _player_inventory = player_inventory;
    _warehouse_inventory = warehouse_inventory;
}

// The backpack comes before the warehouse, and that order is what the give and consume helpers
// receive. An empty result means that neither is ready, and callers must treat it as a refusal.
std::vector<DailyAdManager::InventoryRef> DailyAdManager::get_reward_inventories() const {
    std::vector<InventoryRef> out;
    auto* manager = autoload<PlayerManager>();
    InventoryRef backpack = _player_inventory.lock();
    if (!backpack && manager) backpack = manager->get_registered_player_inventory();
    InventoryRef warehouse = _warehouse_inventory.lock();
    if (!warehouse && manager) warehouse = manager->get_registered_warehouse_inventory();
    if (backpack) out.push_back(backpack);
    // One inventory may serve in both roles. It is listed once, so that the capacity and give
    // helpers are not handed the same room twice.
    if (warehouse && warehouse != backpack) out.push_back(warehouse);
    return out;
}

// Returns an empty string when nothing stands in the way, otherwise the message to show. The
// entries are measured one by one against the present room, so a pass does not prove that they all
// fit together; _try_grant_item_entries deals with that case.
std::string DailyAdManager::_get_inventory_block_reason(int slot) const {
    if (!Cat::is_daily_once_slot(slot) && slot != Cat::REFORGE_STONE_PACK) return "";
    const std::vector<InventoryRef> inventories = get_reward_inventories();
    if (inventories.empty()) return MSG_NOT_READY;
    for (const Cat::RewardEntry& entry : Cat::get_item_reward_entries(slot)) {
        // An entry without an item cannot be placed, so it blocks the whole slot before anything
        // is given.
        if (!entry.item) return MSG_NOT_READY;
        if (entry.count > ForgeInventoryUtil::count_pickup_capacity_across(inventories, entry.item.get()))
            return MSG_NO_ROOM;
    }
    return "";
}

// All or nothing: on true every entry was placed in full, on false the parts already placed have
// been handed to the rollback. Nothing is saved here; the caller must persist.
bool DailyAdManager::_try_grant_item_entries(const std::vector<Cat::RewardEntry>& entries) {
    const std::vector<InventoryRef> inventories = get_reward_inventories();
    std::vector<Cat::RewardEntry> placed;
    for (const Cat::RewardEntry& entry : entries) {
        const int64_t given = entry.item ? ForgeInventoryUtil::give_priority(inventories, entry.item, entry.count) : 0;
        // For entries of 5 and 10 where the second places only 4, the list handed to the rollback
        // is 5 of the first and 4 of the second. A null item counts as 0 given and so fails the
        // same way for a positive count.
        if (given < entry.count) {
            // Take back this entry's part and every whole entry before it.
            if (given > 0) placed.push_back({entry.item, entry.path, given});
            _rollback_item_entries(placed);
            return false;
        }
        placed.push_back(entry);
    }
    return true;
}

// Takes the items back by kind and amount from the inventories as they are now. A failure on one
// entry is logged and the loop goes on, so the remaining entries are still taken back.
void DailyAdManager::_rollback_item_entries(const std::vector<Cat::RewardEntry>& entries) {
    const std::vector<InventoryRef> inventories = get_reward_inventories();
    for (const Cat::RewardEntry& entry : entries) {
        if (!entry.item || entry.count <= 0) continue;
        if (!ForgeInventoryUtil::try_consume_priority(inventories, entry.item.get(), entry.count))
            push_error("DailyAdManager: could not take back " + std::to_string(entry.count) + " of " + entry.path);
    }
}

// Two entries come out as "A x2、B x1". An entry without an item shows its path instead of a name.
std::string DailyAdManager::_format_reward_summary(const std::vector<Cat::RewardEntry>& entries) {
    std::string out;
    for (const Cat::RewardEntry& entry : entries) {
        if (!out.empty()) out += LocaleManager::tr("、");
        const std::string name = entry.item ? LocaleManager::tr(entry.item->name) : entry.path;
        out += LocaleManager::tr_fmt("{0} x{1}", {name, std::to_string(entry.count)});
    }
    return out;
}

// Writes the inventories first and the profile second, and stops at the first failure. A false
// result can therefore mean that the inventories were already saved with the new items, which is
// why _grant_item_slot saves them again after its rollback.
bool DailyAdManager::_persist_after_reward_grant() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return false;
    // The inventory write is skipped when either the backpack or the equipment is not registered;
    // the profile is still written then.
    if (manager->get_registered_player_inventory() && manager->get_active_equip_inventory() &&
        !manager->persist_player_inventories_immediately(nullptr, false))
        return false;
    // A grant is the live state's own: it is written even before a saved profile was ever read.
    if (!manager->merge_profile_and_save(_full_patch(), true)) return false;
    // The profile now holds this object's state, so from here on it counts as loaded.
    _profile_loaded = true;
    return true;
}

// End point of a watched advert, real or simulated. The request code clears the pending slot
// before it calls this.
void DailyAdManager::_on_reward_verified(int slot) { _grant(slot, false, true); }

// Does not lower the counter itself. The grant methods do so after taking their snapshot, so a
// failed write gives the use back.
void DailyAdManager::_grant_with_ad_free(int slot) {
    if (_ad_free_uses <= 0 || slot == Cat::PHONE_WHEEL) return;
    _grant(slot, true, false);
}

// Passes use_ad_free as false, so no counted use is spent. request_rewarded_ad comes here before
// it asks for a block reason, and _grant_item_slot does not look at the claimed flag, so the check
// for the once-a-day packs has to stand here.
void DailyAdManager::_grant_ad_free_permanent(int slot) {
    if (!_ad_free_permanent) return;
    if ((slot == Cat::FISHING_PACK || slot == Cat::SOUP_PACK || slot == Cat::FEAST_PACK ||
         slot == Cat::LEGENDARY_STORAGE_CHEST_PACK) &&
        is_daily_pack_claimed(slot)) {
        _notify(LocaleManager::tr_fmt("今日%s已领取", {Cat::get_slot_title(slot)}), Hub::WARNING);
        return;
    }
    _grant(slot, false, false);
}

// True means that the reward was given. Unknown slots give false, and so does the wheel when a
// counted ad-free use is asked for, since the wheel takes no such use.
bool DailyAdManager::_grant(int slot, bool use_ad_free, bool watched_ad) {
    switch (slot) {
    case Cat::DAILY_RANDOM_BONUS: return _grant_daily_random_bonus_ad(use_ad_free, watched_ad);
    case Cat::XP_BONUS: return _grant_xp_bonus_ad(use_ad_free, watched_ad);
    case Cat::FISHING_PACK:
    case Cat::SOUP_PACK:
    case Cat::FEAST_PACK:
    case Cat::LEGENDARY_STORAGE_CHEST_PACK:
    case Cat::REFORGE_STONE_PACK: return _grant_item_slot(slot, use_ad_free, watched_ad);
    case Cat::COLLECTOR_BUFF: return _grant_collector_buff(use_ad_free, watched_ad);
    case Cat::PHONE_WHEEL: return use_ad_free ? false : _grant_phone_wheel_ad(watched_ad);
    default: return false;
    }
}

// Call this only after the write has succeeded, since listeners and milestones are told here and
// nothing takes that back. The notification is left out after a watched advert; listeners get the
// same flag with the signal and can tell the cases apart.
void DailyAdManager::_finish_grant(int slot, std::string summary, bool use_ad_free, bool watched_ad,
                                   const std::string& toast) {
    // The use has already been subtracted, so a player who had 3 uses is told that 2 remain.
    if (use_ad_free) summary += LocaleManager::tr_fmt("（免广告，剩余 %d 次）", {std::to_string(_ad_free_uses)});
    reward_granted.emit(slot, summary, watched_ad);
    if (!watched_ad) _notify(toast.empty() ? summary : toast, Hub::SUCCESS);
    _track_lifetime_rewarded_ad_watch();
    state_changed.emit();
}

// Filled by position, so this order must match the members of GrantSnapshot. A new field that a
// grant changes has to be added there, here and in _fail_persisted_grant, or a failed write would
// leave it changed.
DailyAdManager::GrantSnapshot DailyAdManager::_snapshot() const {
    return {
        _xp_watch_count,        _xp_bonus_percent, _reforge_stone_watch_count, _random_bonus_watch_count, _ad_free_uses,
        _random_bonus_percents, _daily_claimed};
}

void DailyAdManager::_fail_persisted_grant(const GrantSnapshot& before, const char* message) {
    // Every value the grant changed comes back, in memory and in the profile's keys (which the failed
    // forced write had already merged), so no later write brings the grant back.
    _xp_watch_count = before.xp_watch_count;
    _xp_bonus_percent = before.xp_bonus_percent;
    _reforge_stone_watch_count = before.reforge_stone_watch_count;
    _random_bonus_watch_count = before.random_bonus_watch_count;
    _ad_free_uses = before.ad_free_uses;
    _random_bonus_percents = before.random_bonus_percents;
    _daily_claimed = before.daily_claimed;
    // Must follow the assignments above, so that the restored values are the ones saved. Items are
    // not part of the snapshot; a grant that placed some must take them back before calling this.
    _save_state(false);
    _notify(message, Hub::WARNING);
    state_changed.emit();
}

// Rolls among the bonus types still below their maximum and raises the chosen one by its step, cut
// to what is left.
bool DailyAdManager::_grant_daily_random_bonus_ad(bool use_ad_free, bool watched_ad) {
    std::vector<Cat::RandomBonusType> open;
    for (auto type : Cat::RANDOM_BONUS_TYPES)
        if (get_daily_random_bonus_percent_for_type(type) < Cat::RANDOM_BONUS_MAX_PERCENT) open.push_back(type);
    const GrantSnapshot before = _snapshot();
    // With no type open, GOLD merely fills the variable: add becomes 0 below and the method leaves
    // before anything changes.
    const auto type = open.empty() ? Cat::GOLD : Cat::roll_random_bonus_type(open);
    const int64_t current = get_daily_random_bonus_percent_for_type(type);
    // With a maximum of 100, a step of 10 and a current value of 97, add is min(10, 3) = 3, so the
    // sum never passes the maximum.
    const int64_t add =
        open.empty() ? 0
                     : std::min(Cat::get_random_bonus_per_ad_percent(type), Cat::RANDOM_BONUS_MAX_PERCENT - current);
    if (add <= 0) {
        _notify("今日随机加成已达上限", Hub::WARNING);
        return false;
    }
    _random_bonus_percents[size_t(type)] = current + add;
    ++_random_bonus_watch_count;
    if (use_ad_free) --_ad_free_uses;
    if (!_persist_after_reward_grant()) {
        _fail_persisted_grant(before, MSG_PERSIST_FAILED);
        return false;
    }
    const std::string summary =
        LocaleManager::tr_fmt("{0} +{1}%（当前 +{2}%）", {Cat::get_random_bonus_type_short_label(type),
                                                          std::to_string(add), std::to_string(current + add)});
    // The live player is touched after the write, so a failed grant leaves no health or attack
    // behind on it. Without a live player the stored percentage stands on its own.
    if (PlayerBody* player = PlayerBody::live_player()) {
        if (type == Cat::HP) player->apply_skill_tree_max_health();
        if (type == Cat::ATTACK) player->refresh_stats();
    }
    _finish_grant(Cat::DAILY_RANDOM_BONUS, summary, use_ad_free, watched_ad, "");
    return true;
}

// Same clamping as for the random bonus: at 90 with a step of 20 and a maximum of 100, 10 is
// added. At the maximum nothing is changed or saved.
bool DailyAdManager::_grant_xp_bonus_ad(bool use_ad_free, bool watched_ad) {
    const int64_t add = std::min(Cat::XP_BONUS_PER_AD_PERCENT, Cat::XP_BONUS_MAX_PERCENT - _xp_bonus_percent);
    if (add <= 0) {
        _notify("经验加成已达上限", Hub::WARNING);
        return false;
    }
    const GrantSnapshot before = _snapshot();
    _xp_bonus_percent += add;
    ++_xp_watch_count;
    if (use_ad_free) --_ad_free_uses;
    if (!_persist_after_reward_grant()) {
        _fail_persisted_grant(before, MSG_PERSIST_FAILED);
        return false;
    }
    const std::string summary =
        LocaleManager::tr_fmt("经验加成 +{0}%（当前 +{1}%）", {std::to_string(add), std::to_string(_xp_bonus_percent)});
    _finish_grant(Cat::XP_BONUS, summary, use_ad_free, watched_ad, "");
    return true;
}

bool DailyAdManager::_grant_item_slot(int slot, bool use_ad_free, bool watched_ad) {
    // Room is checked again although the request already did so, because the inventories may have
    // changed while the advert was loading or playing.
    const std::string block = _get_inventory_block_reason(slot);
    if (!block.empty()) {
        _notify(block, Hub::WARNING);
        state_changed.emit();
        return false;
    }
    const std::vector<Cat::RewardEntry> entries = Cat::get_item_reward_entries(slot);
    if (!_try_grant_item_entries(entries)) {
        _notify(LocaleManager::tr_fmt("背包空间不足，无法领取{0}，请清理后再试", {Cat::get_slot_title(slot)}),
                Hub::WARNING);
        state_changed.emit();
        return false;
    }
    // Taken after the items were placed, as it covers counters and flags only. The failure path
    // below therefore needs both the item rollback and the snapshot.
    const GrantSnapshot before = _snapshot();
    // Reforge stones can be taken several times a day and are counted; the other packs are marked
    // as claimed, with the slot number as the index.
    if (slot == Cat::REFORGE_STONE_PACK)
        ++_reforge_stone_watch_count;
    else
        _daily_claimed[size_t(slot)] = true;
    if (use_ad_free) --_ad_free_uses;
    if (!_persist_after_reward_grant()) {
        // The order matters: first the items leave the inventories, then the inventories are saved
        // without them, as the failed attempt may have written them with the items, and last the
        // counters and flags go back.
        _rollback_item_entries(entries);
        if (auto* manager = autoload<PlayerManager>()) manager->persist_player_inventories_immediately(nullptr, false);
        _fail_persisted_grant(before, MSG_PERSIST_FAILED_ITEMS);
        return false;
    }
    std::string summary = _format_reward_summary(entries);
    if (slot == Cat::REFORGE_STONE_PACK)
        summary +=
            LocaleManager::tr_fmt("（今日 %d / %d 次）", {std::to_string(_reforge_stone_watch_count),
                                                          std::to_string(Cat::REFORGE_STONE_MAX_WATCHES_PER_DAY)});
    const std::string toast = LocaleManager::tr_fmt("已领取{0}：{1}", {Cat::get_slot_title(slot), summary});
    _finish_grant(slot, summary, use_ad_free, watched_ad, toast);
    return true;
}

bool DailyAdManager::_grant_collector_buff(bool use_ad_free, bool watched_ad) {
    // Checked here because the permanent ad-free path tests only the four item packs before it
    // calls _grant.
    if (_daily_claimed[Cat::COLLECTOR_BUFF]) {
        _notify(LocaleManager::tr_fmt("今日%s已领取", {Cat::get_slot_title(Cat::COLLECTOR_BUFF)}), Hub::WARNING);
        state_changed.emit();
        return false;
    }
    // The buff gives no items itself, but it is refused until at least one inventory is ready.
    if (get_reward_inventories().empty()) {
        _notify(MSG_NOT_READY, Hub::WARNING);
        state_changed.emit();
        return false;
    }
    const GrantSnapshot before = _snapshot();
    _daily_claimed[Cat::COLLECTOR_BUFF] = true;
    if (use_ad_free) --_ad_free_uses;
    if (!_persist_after_reward_grant()) {
        _fail_persisted_grant(before, MSG_PERSIST_FAILED);
        return false;
    }
    const std::string summary = LocaleManager::tr("今日自动拾取掉落物");
    // The running player picks the buff up at once through a refresh. If the effects service or
    // the player is absent, the claimed flag is still set and saved.
    if (auto* effects = autoload<EquipAffixEffects>())
        if (PlayerBody* player = PlayerBody::live_player()) effects->refresh_from_player(player);
    const std::string toast =
        LocaleManager::tr_fmt("已激活%s：%s", {Cat::get_slot_title(Cat::COLLECTOR_BUFF), summary});
    _finish_grant(Cat::COLLECTOR_BUFF, summary, use_ad_free, watched_ad, toast);
    return true;
}

bool DailyAdManager::_grant_phone_wheel_ad(bool watched_ad) {
    if (_pending_slot >= 0) _clear_pending_ad_request();
    // The stored count stops at the limit that the profile migration also uses; at that limit
    // another spin leaves it unchanged.
    _phone_wheel_spin_count = std::min(_phone_wheel_spin_count + 1, DailyAdProfileMigration::MAX_STORED_COUNT);
    _save_state(true);
    const std::string summary = LocaleManager::tr("获得 1 次转盘抽奖机会");
    reward_granted.emit(Cat::PHONE_WHEEL, summary, watched_ad);
    if (!watched_ad) _notify(summary, Hub::SUCCESS);
    state_changed.emit();
    return true;
}

// Without a milestone manager the reward stands and is simply not counted.
void DailyAdManager::_track_lifetime_rewarded_ad_watch() {
    if (auto* milestones = autoload<AdMilestoneManager>()) milestones->record_rewarded_ad_watched();
}
