/*
 * Holds item stacks in numbered positions and moves units between them, the hand, lying pickups,
 * the equip bar and other inventories. A position is free when it is null or its slot has neither
 * an item nor an unreadable saved entry; such entries are kept and never overwritten by incoming
 * items. Pickups and transfers run through _place_stack, which tops up matching stacks before it
 * opens new positions and leaves what did not fit in the slot it was given. Changes made that way
 * go through announce_update, which a pickup batch gathers into one signal, while direct user
 * actions emit at once.
 */
#include "src/components/inventory_component/inventory_data.hpp"

#include <algorithm>
#include <set>

#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/inventory_organizer.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"

// An index out of range gives null just like an empty position, so callers need only one test.
SlotRef InventoryData::get_slot(int64_t index) const {
    if (index < 0 || index >= get_slot_count()) {
        return nullptr;
    }
    return slot_datas[static_cast<size_t>(index)];
}

// An unreadable entry has no usable item but still occupies its position; treating it as free
// would let a pickup replace the saved data.
bool InventoryData::is_free_position(const SlotRef& slot) {
    return slot == nullptr || (!slot->has_item() && !slot->holds_unreadable_entry());
}

int64_t InventoryData::_first_free_position() const {
    for (size_t i = 0; i < slot_datas.size(); ++i) {
        if (is_free_position(slot_datas[i])) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

void InventoryData::emit_inventory_updated() { inventory_updated.emit(this); }

// Inside a batch this only notes that something changed. Code that calls emit_inventory_updated
// directly bypasses the batch.
void InventoryData::announce_update() {
    if (_batch_depth > 0) {
        _batch_changed = true;
        return;
    }
    emit_inventory_updated();
}

// Batches nest by count: after two begins, the first end changes nothing visible and the second
// sends everything.
void InventoryData::begin_pickup_batch() { ++_batch_depth; }

void InventoryData::end_pickup_batch() {
    // Clamped so that an extra end cannot push the depth below zero, where the next begin would
    // fail to open a batch.
    _batch_depth = std::max<int64_t>(0, _batch_depth - 1);
    if (_batch_depth > 0) {
        return;
    }
    if (_batch_changed) {
        // Cleared before the signal, so a listener that changes the inventory in a batch of its
        // own gets a fresh flag.
        _batch_changed = false;
        emit_inventory_updated();
    }
    InventoryFeedbackHooks* feedback = ItemServices::feedback();
    // The note is cleared even without a feedback service, so an old sound does not play at the
    // end of a later batch.
    if (_batch_sfx) {
        _batch_sfx = false;
        if (feedback != nullptr) {
            feedback->play_item_pickup_sfx();
        }
    }
    std::vector<FeedEntry> entries;
    // The list is taken out first: anything noted while the entries are pushed goes to the next
    // batch and does not disturb this loop.
    entries.swap(_batch_feed);
    if (feedback != nullptr) {
        for (const FeedEntry& entry : entries) {
            if (!feedback->push_pickup(entry.item, entry.quantity)) {
                break; // no active feed: the rest is dropped too
            }
        }
    }
}

void InventoryData::mark_pickup_sfx_deferred() { _batch_sfx = true; }

// Gathers pickups of the same item into one feed line: 3 and then 5 units become one entry of 8.
// Coins are left out.
void InventoryData::mark_pickup_feed_deferred(const std::shared_ptr<ItemData>& item, int64_t quantity) {
    if (!item || quantity < 1 || ItemData::is_coin_currency(item)) {
        return;
    }
    std::string key = item->get_source_path();
    if (key.empty()) {
        // An item without a source path is told apart by its address, so two such objects get
        // separate lines even if they look alike.
        key = "inst:" + std::to_string(reinterpret_cast<uintptr_t>(item.get()));
    }
    for (FeedEntry& entry : _batch_feed) {
        if (entry.key == key) {
            entry.quantity += quantity;
            return;
        }
    }
    _batch_feed.push_back(FeedEntry{key, item, quantity});
}

void InventoryData::on_slot_clicked(int64_t index, int64_t button) { inventory_interact.emit(this, index, button); }

// Replaces slot objects that hold nothing with null and returns how many there were. Slots with an
// unreadable entry stay.
int64_t InventoryData::sanitize_slots() {
    int64_t emptied = 0;
    for (SlotRef& slot : slot_datas) {
        if (slot && !slot->has_item() && !slot->holds_unreadable_entry()) {
            slot = nullptr;
            ++emptied;
        }
    }
    if (emptied > 0) {
        announce_update();
    }
    return emptied;
}

// Growing is possible at any time. Shrinking needs every position that would be cut off to be
// null; even a slot object without an item blocks it, until sanitize_slots has cleared it.
bool InventoryData::can_resize_slot_count(int64_t target) const {
    target = std::max<int64_t>(1, target);
    if (target >= get_slot_count()) {
        return true;
    }
    for (int64_t i = target; i < get_slot_count(); ++i) {
        if (slot_datas[static_cast<size_t>(i)] != nullptr) {
            return false;
        }
    }
    return true;
}

bool InventoryData::resize_slot_count(int64_t target) {
    // At least one position remains, so a target of 0 or less is treated as 1, the same way as in
    // the check.
    target = std::max<int64_t>(1, target);
    if (!can_resize_slot_count(target)) {
        return false;
    }
    slot_datas.resize(static_cast<size_t>(target));
    emit_inventory_updated();
    return true;
}

bool InventoryData::organize_slots(int64_t keep) { return InventoryOrganizer::organize(this, keep); }

// Hands over the slot object itself, not a copy, so the caller then holds the whole stack.
SlotRef InventoryData::grab_slot_data(int64_t index) {
    SlotRef slot = get_slot(index);
    // A slot that keeps an unreadable saved entry stays where it is.
    if (!slot || slot->holds_unreadable_entry()) {
        return nullptr;
    }
    slot_datas[static_cast<size_t>(index)] = nullptr;
    emit_inventory_updated();
    return slot;
}

void InventoryData::_notify_mist_heart(const ItemData* item) const {
    AchievementHooks* achievements = ItemServices::achievements();
    if (item != nullptr && achievements != nullptr && achievements->is_mist_heart_item(*item)) {
        achievements->notify_mist_heart_obtained();
    }
}

// Puts the held stack on a position and returns what the hand holds afterwards, null when it is
// empty. The caller must replace its hand with the result, or the units would exist twice. An
// index out of range changes nothing and returns the stack as it was.
SlotRef InventoryData::drop_slot_data(SlotRef grabbed, int64_t index) {
    if (!grabbed) {
        emit_inventory_updated();
        return nullptr;
    }
    if (index < 0 || index >= get_slot_count()) {
        return grabbed;
    }
    // A reference into the list, so assigning to it below changes the inventory itself.
    SlotRef& target = slot_datas[static_cast<size_t>(index)];
    SlotRef in_hand;
    if (target && target->holds_unreadable_entry()) {
        // Never displace a kept entry into the hand, where it could be lost.
        in_hand = grabbed;
    } else if (!target || !target->has_item()) {
        // The position takes over the held object itself, which is why the hand must come back
        // empty.
        target = grabbed;
    } else if (target->can_fully_merge_with(*grabbed)) {
        target->fully_merge_with(*grabbed);
    } else if (target->can_merge_with(*grabbed)) {
        target->absorb_from_up_to_max(grabbed.get());
        if (grabbed->get_quantity() >= 1) {
            in_hand = grabbed;
        }
    } else {
        // Items that cannot be merged trade places: the old stack goes to the hand.
        in_hand = target;
        target = grabbed;
    }
    _notify_mist_heart(grabbed->get_item_data().get());
    emit_inventory_updated();
    return in_hand;
}

// Gives at most one unit per call. If the target holds something that cannot merge, nothing moves
// and the hand is returned unchanged.
SlotRef InventoryData::drop_single_slot_data(SlotRef grabbed, int64_t index) {
    if (!grabbed) {
        return nullptr;
    }
    if (index < 0 || index >= get_slot_count()) {
        return grabbed;
    }
    SlotRef& target = slot_datas[static_cast<size_t>(index)];
    // A hand holding no unit has nothing to give: splitting would make a unit out of nothing.
    if (grabbed->has_item() && grabbed->get_quantity() >= 1) {
        if (!target) {
            target = grabbed->create_single_slot_data();
        } else if (target->has_item() && target->can_merge_with(*grabbed)) {
            SlotRef single = grabbed->create_single_slot_data();
            target->fully_merge_with(*single);
        }
    }
    _notify_mist_heart(grabbed->get_item_data().get());
    emit_inventory_updated();
    // Null once the last unit has left, so the caller does not go on holding an empty stack.
    return grabbed->get_quantity() >= 1 ? grabbed : nullptr;
}

// Takes one unit and applies it. Since a confirmation may arrive long after the click, the
// position must still hold the very same item object with at least one unit.
void InventoryData::_apply_consumable(int64_t index, const std::shared_ptr<ItemData>& item) {
    SlotRef slot = get_slot(index);
    if (!slot || slot->get_item_data() != item || slot->get_quantity() < 1) {
        return;
    }
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (manager == nullptr) {
        return;
    }
    auto consumable = std::dynamic_pointer_cast<ItemDataConsumable>(item);
    slot->set_quantity(slot->get_quantity() - 1);
    if (slot->get_quantity() <= 0) {
        // The position is emptied before the effect runs, so an effect that adds items can already
        // use it. The local slot reference keeps the object alive: for the last unit, the manager
        // receives a slot with quantity 0.
        slot_datas[static_cast<size_t>(index)] = nullptr;
    }
    manager->use_slot_data(slot);
    if (consumable) {
        manager->notify_consumable_used(*consumable);
    }
    emit_inventory_updated();
}

// Tries the uses in a fixed order: equipping, consuming, placing, and then the manager's general
// use. A step that does not apply, or an equip or placement that fails, falls through to the next,
// while a consumable is settled within its own block.
void InventoryData::use_slot_data(int64_t index) {
    SlotRef slot = get_slot(index);
    if (!slot || !slot->has_item()) {
        return;
    }
    std::shared_ptr<ItemData> item = slot->get_item_data();
    // The equip bar is itself such an inventory and is left out, so using a worn item does not try
    // to equip it again.
    if (dynamic_cast<InventoryDataEquip*>(this) == nullptr && InventoryDataEquip::is_equip_item(item.get())) {
        if (try_equip_to_equip_bar(index)) {
            return;
        }
    }
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (auto consumable = std::dynamic_pointer_cast<ItemDataConsumable>(item)) {
        // Without the player manager nothing could take effect, so no unit is taken.
        if (manager == nullptr) {
            return;
        }
        // A refused use is reported through the manager, whereas healing at full health ends
        // without a notice; neither costs a unit.
        if (!manager->can_use_consumable(*consumable)) {
            manager->notify_consumable_use_blocked(*consumable);
            return;
        }
        if (manager->is_healing_consumable_blocked_at_full_hp(*consumable)) {
            return;
        }
        // Confirmation is asked when the item demands it or when its name contains the word for
        // scroll.
        if (consumable->requires_use_confirmation() || consumable->name.find("卷轴") != std::string::npos) {
            InventoryFeedbackHooks* feedback = ItemServices::feedback();
            // The dialog may outlive this inventory. The weak reference lets the answer come to
            // nothing then, while the captured item stays alive for the comparison in
            // _apply_consumable.
            std::weak_ptr<Resource> self = weak_from_this();
            auto on_confirm = [self, index, item]() {
                // The slot is looked at again: a stack moved or used meanwhile is not used.
                if (auto inventory = std::dynamic_pointer_cast<InventoryData>(self.lock())) {
                    inventory->_apply_consumable(index, item);
                }
            };
            // When no dialog could be shown, the code goes on and uses the item at once.
            if (feedback != nullptr && feedback->show_consumable_confirm(
                                           consumable->get_use_confirm_title(), consumable->get_use_confirm_message(),
                                           ItemServices::gear().translate("确定使用"), on_confirm)) {
                return;
            }
        }
        _apply_consumable(index, item);
        return;
    }
    if (dynamic_cast<ItemDataPlaceable*>(item.get()) != nullptr) {
        PlacedObjectHooks* placed = ItemServices::placed_objects();
        // True means that the placement has taken over; this function then neither removes a unit
        // nor emits a signal.
        if (placed != nullptr && placed->try_begin_placement(slot, index, this)) {
            return;
        }
    }
    if (manager != nullptr) {
        manager->use_slot_data(slot);
    }
    emit_inventory_updated();
}

// Swaps the slot with the matching position of the active equip bar. Whole slots change places, so
// only a single unit may go.
bool InventoryData::try_equip_to_equip_bar(int64_t index) {
    SlotRef slot = get_slot(index);
    if (!slot || !slot->has_item() || slot->get_quantity() != 1 ||
        !InventoryDataEquip::is_equip_item(slot->get_item_data().get())) {
        return false;
    }
    PlayerManagerHooks* manager = ItemServices::player_manager();
    std::shared_ptr<InventoryDataEquip> equip = manager != nullptr ? manager->get_active_equip_inventory() : nullptr;
    if (!equip) {
        return false;
    }
    // Must come before the indexing below, which relies on the bar having its full number of
    // positions.
    equip->ensure_slot_count();
    int64_t target = InventoryDataEquip::slot_index_for_item(slot->get_item_data().get());
    if (target < 0) {
        return false;
    }
    // An empty equip position gives null here, which then simply frees the position in this
    // inventory.
    SlotRef previous = equip->slot_datas[static_cast<size_t>(target)];
    equip->slot_datas[static_cast<size_t>(target)] = slot;
    slot_datas[static_cast<size_t>(index)] = previous;
    // Both signals wait until both sides are written, so no listener sees the item in two places
    // or in none.
    equip->emit_inventory_updated();
    emit_inventory_updated();
    if (InventoryFeedbackHooks* feedback = ItemServices::feedback()) {
        feedback->play_item_move_sfx();
    }
    return true;
}

// Answers whether the whole stack would fit, without changing anything. It has to follow the same
// rules as _place_stack, or pickups would be promised that fail halfway.
bool InventoryData::can_pick_up_slot_data(const SlotRef& slot) const {
    if (!slot || !slot->has_item() || slot->get_quantity() < 1) {
        return false;
    }
    const auto& item = slot->get_item_data();
    if (ItemData::is_coin_currency(item)) {
        return true;
    }
    if (!item->stackable) {
        // One free position per unit (a pile of several is placed unit by unit).
        int64_t free = 0;
        for (const SlotRef& own : slot_datas) {
            // Three units need three free positions, so the answer comes at the third one found.
            if (is_free_position(own) && ++free >= slot->get_quantity()) return true;
        }
        return false;
    }
    int64_t remaining = slot->get_quantity();
    const int64_t max = std::max<int64_t>(1, item->max_stack_size);
    // Free positions alone hold the stack: the answer needs no identity comparison (the costly part,
    // run for every lying pickup when the collector gathers).
    int64_t free_room = 0;
    for (const SlotRef& own : slot_datas) {
        // With a maximum of 99, 250 units need three free positions: the room grows to 99, 198 and
        // then 297.
        if (is_free_position(own) && (free_room += max) >= remaining) return true;
    }
    for (const SlotRef& own : slot_datas) {
        // The cheap tests come first, so the identity comparison runs only for stacks that still
        // have room.
        if (!own || !own->has_item() || !own->get_item_data()->stackable || own->get_quantity() >= max) continue;
        if (!ItemLockUtil::items_match(own->get_item_data().get(), item.get())) continue;
        if (!own->can_merge_with(*slot)) continue;
        // Only the room up to the maximum counts. With 120 units, a maximum of 99 and a stack of
        // 70, this takes off 29 and leaves 91.
        remaining -= std::min(remaining, std::max<int64_t>(0, max - own->get_quantity()));
        if (remaining <= 0) return true;
    }
    // Reached when neither free positions nor partial stacks were enough alone. In the case above,
    // one free position takes the remaining 91 and the answer is yes.
    for (const SlotRef& own : slot_datas) {
        if (!is_free_position(own)) continue;
        remaining -= std::min(remaining, std::max<int64_t>(0, max));
        if (remaining <= 0) return true;
    }
    return false;
}

// Moves units out of the given slot and lowers its quantity as it goes. On false the inventory is
// full: what was placed stays placed, and the slot holds the rest. The caller must make sure that
// the slot has an item.
bool InventoryData::_place_stack(SlotData& slot) {
    const std::shared_ptr<ItemData> item = slot.get_item_data();
    if (!item->stackable) {
        // One unit per free position: a pile of several (a pickup quantity) must not shrink to one
        // unit on the way in.
        while (slot.get_quantity() > 0) {
            int64_t free = _first_free_position();
            if (free < 0) {
                return false;
            }
            SlotRef copy = slot.duplicate_deep();
            // The copy stands for a readable item, so it must not carry over a saved unreadable
            // entry.
            copy->set_unreadable_entry(Json());
            copy->set_quantity(1);
            slot_datas[static_cast<size_t>(free)] = copy;
            if (slot.get_quantity() > 1) {
                slot.set_pickup_quantity(slot.get_quantity() - 1);
            } else {
                slot.set_quantity(0);
            }
            announce_update();
        }
        return true;
    }
    int64_t max = std::max<int64_t>(1, item->max_stack_size);
    // Each round first tops up matching stacks and only then opens one new position, so no new
    // stack starts while an old one can still take units.
    while (slot.get_quantity() > 0) {
        bool moved = false;
        for (const SlotRef& own : slot_datas) {
            if (!own || !own->has_item()) continue;
            if (!ItemLockUtil::items_match(own->get_item_data().get(), item.get()) || !own->can_merge_with(slot))
                continue;
            int64_t before = slot.get_quantity();
            own->absorb_from_up_to_max(&slot);
            // Counts as progress only if units really left the slot. Otherwise a stack that
            // absorbs nothing would restart the loop forever.
            if (slot.get_quantity() < before) moved = true;
            if (slot.get_quantity() <= 0) break;
        }
        if (moved) {
            announce_update();
            continue;
        }
        int64_t free = _first_free_position();
        if (free < 0) {
            return false;
        }
        SlotRef copy = slot.duplicate_deep();
        copy->set_unreadable_entry(Json());
        // A rest that fits one stack ends the work. Larger amounts are cut up: 250 units with a
        // maximum of 99 become 99, 99 and 52.
        if (slot.get_quantity() <= max) {
            copy->set_quantity(slot.get_quantity());
            slot_datas[static_cast<size_t>(free)] = copy;
            slot.set_quantity(0);
            announce_update();
            return true;
        }
        copy->set_quantity(max);
        slot_datas[static_cast<size_t>(free)] = copy;
        slot.set_pickup_quantity(slot.get_quantity() - max);
        announce_update();
    }
    return true;
}

// Takes units directly out of the slot that is passed in. False can still mean that part was
// taken, so the caller has to read the quantity left in the slot.
bool InventoryData::pick_up_slot_data(const SlotRef& slot) {
    if (!slot || !slot->has_item() || slot->get_quantity() < 1) {
        return false;
    }
    std::shared_ptr<ItemData> item = slot->get_item_data();
    if (ItemData::is_coin_currency(item)) {
        PlayerManagerHooks* manager = ItemServices::player_manager();
        if (manager == nullptr) {
            return false; // no wallet: the coins stay where they are
        }
        manager->add_coins(slot->get_quantity());
        // The coins have gone to the wallet; the slot must not keep them as well.
        slot->set_pickup_quantity(1);
        slot->set_quantity(0);
        return true;
    }
    // Joins a batch the caller has already opened; otherwise it opens one of its own, so the many
    // changes of one stack lead to a single signal.
    bool own_batch = !is_pickup_batch_active();
    if (own_batch) {
        begin_pickup_batch();
    }
    int64_t before = slot->get_quantity();
    bool placed_all = _place_stack(*slot);
    if (placed_all) {
        int64_t collected = before - slot->get_quantity();
        AchievementHooks* achievements = ItemServices::achievements();
        if (collected > 0 && achievements != nullptr) {
            if (achievements->is_egg_item(*item)) {
                achievements->notify_eggs_collected(collected);
            }
            if (achievements->is_mist_heart_item(*item)) {
                achievements->notify_mist_heart_obtained();
            }
        }
    }
    if (own_batch) {
        end_pickup_batch();
    }
    return placed_all;
}

// Adds a number of units of one item and returns how many found a place, which may be fewer than
// asked.
int64_t InventoryData::pick_up_item(const std::shared_ptr<ItemData>& item, int64_t total) {
    if (!item || total < 1) {
        return 0;
    }
    if (ItemData::is_coin_currency(item)) {
        PlayerManagerHooks* manager = ItemServices::player_manager();
        if (manager == nullptr) {
            return 0;
        }
        manager->add_coins(total);
        return total;
    }
    // Offers are no larger than one stack: 250 units with a maximum of 99 go in as 99, 99 and 52,
    // and items that do not stack go in one by one. Unless the caller holds a batch open, each
    // offer that changes something sends its own signal.
    int64_t batch = item->stackable ? std::max<int64_t>(1, item->max_stack_size) : 1;
    int64_t remaining = total;
    int64_t placed_total = 0;
    while (remaining > 0) {
        auto offer = std::make_shared<SlotData>(item, std::min(remaining, batch));
        int64_t before = offer->get_quantity();
        bool ok = pick_up_slot_data(offer);
        // Measured by what is left in the offer, so a partly placed last offer still counts before
        // the loop stops.
        int64_t placed = before - std::max<int64_t>(0, offer->get_quantity());
        placed_total += placed;
        remaining -= placed;
        if (!ok || placed <= 0) {
            break;
        }
    }
    return placed_total;
}

// Places a copy and then takes from the source exactly what the copy lost: if 25 of 40 units fit,
// the copy keeps 15 and the source drops to 15. The source is not removed at zero; that is left to
// the caller.
int64_t InventoryData::absorb_from_foreign_stack(const SlotRef& source) {
    if (!source || !source->has_item() || source->get_quantity() < 1) {
        return 0;
    }
    SlotRef copy = source->duplicate_deep();
    copy->set_unreadable_entry(Json());
    int64_t before = copy->get_quantity();
    _place_stack(*copy);
    int64_t absorbed = before - std::max<int64_t>(0, copy->get_quantity());
    if (absorbed < 1) {
        return 0;
    }
    source->set_quantity(source->get_quantity() - absorbed);
    _notify_mist_heart(source->get_item_data().get());
    announce_update();
    return absorbed;
}

// Moves over only the kinds of item this inventory already holds, and returns the number of units
// moved. An empty filter lets everything through.
int64_t InventoryData::deposit_matching_from(const std::shared_ptr<InventoryData>& source,
                                             const std::function<bool(const ItemData&)>& filter) {
    if (!source || source.get() == this) {
        return 0;
    }
    // Collected before anything moves. Only these kinds are brought in, so the set stays valid
    // throughout.
    std::set<std::string> keys;
    for (const SlotRef& own : slot_datas) {
        if (own && own->has_item()) {
            keys.insert(ItemLockUtil::item_identity_key(own->get_item_data().get()));
        }
    }
    if (keys.empty()) {
        return 0;
    }
    int64_t total = 0;
    for (SlotRef& slot : source->slot_datas) {
        if (!slot || !slot->has_item() || slot->get_quantity() < 1) continue;
        if (filter && !filter(*slot->get_item_data())) continue;
        if (keys.count(ItemLockUtil::item_identity_key(slot->get_item_data().get())) == 0) continue;
        while (slot->get_quantity() >= 1) {
            int64_t moved = absorb_from_foreign_stack(slot);
            // Stops when this inventory has no more room for the stack; without it the loop would
            // never end.
            if (moved <= 0) break;
            total += moved;
        }
        if (slot->get_quantity() < 1) {
            slot = nullptr;
        }
    }
    if (total > 0) {
        // One announcement for the source after all moves; this inventory has announced its own
        // changes along the way.
        source->announce_update();
    }
    return total;
}

// Removes units across several stacks from the first position on and passes over locked slots.
// Asking for 10 with stacks of 6 and 8 empties the first and leaves 4 in the second. If there are
// too few, it takes what there is and returns the smaller number.
int64_t InventoryData::remove_quantity_by_identity(const std::string& key, int64_t quantity) {
    if (key.empty() || quantity < 1) {
        return 0;
    }
    int64_t removed = 0;
    for (SlotRef& slot : slot_datas) {
        if (removed >= quantity) break;
        if (!slot || !slot->has_item() || slot->get_quantity() < 1 || slot->is_locked) continue;
        if (ItemLockUtil::item_identity_key(slot->get_item_data().get()) != key) continue;
        int64_t take = std::min(quantity - removed, slot->get_quantity());
        slot->set_quantity(slot->get_quantity() - take);
        removed += take;
        if (slot->get_quantity() <= 0) {
            slot = nullptr;
        }
    }
    if (removed > 0) {
        emit_inventory_updated();
    }
    return removed;
}

// Replaces all positions without sending a signal. The slot count decides the size: 5 with three
// listed entries gives two empty positions at the end, while a count below the list drops the
// surplus entries. Without a count the length of the list is used, and a negative one becomes 0.
void InventoryData::read_template(const Json& data) {
    Json slots = JsonUtil::get_array(data, "slots");
    int64_t listed = slots.is_array() ? static_cast<int64_t>(slots.size()) : 0;
    int64_t count = std::max<int64_t>(JsonUtil::get_int(data, "slot_count", listed), 0);
    slot_datas.assign(static_cast<size_t>(count), nullptr);
    for (int64_t i = 0; i < count && i < listed; ++i) {
        slot_datas[static_cast<size_t>(i)] = ItemPersistence::deserialize_slot(slots[static_cast<size_t>(i)]);
    }
}

// Empty positions are copied as null, so every stack keeps its index. The flag decides only how
// each slot is duplicated; a running pickup batch is not carried over here.
Ref<Resource> InventoryData::duplicate(bool deep) const {
    std::shared_ptr<InventoryData> copy = make_empty();
    copy->slot_datas.reserve(slot_datas.size());
    for (const SlotRef& slot : slot_datas) {
        copy->slot_datas.push_back(slot ? (deep ? slot->duplicate_deep() : slot->duplicate()) : nullptr);
    }
    return copy;
}
