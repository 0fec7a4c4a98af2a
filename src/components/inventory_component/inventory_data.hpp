#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/resource.hpp"
#include "src/components/inventory_component/slot_data.hpp"

// Every inventory of the game: an ordered list of optional slots and the operations that the
// screens and services use on it. Every change is announced through `inventory_updated`; a
// pick-up batch holds back the announcement, the pickup sound and the feed entries.
class InventoryData : public Resource {
    QM_CLASS(InventoryData, Resource)

public:
    std::vector<SlotRef> slot_datas;

    Signal<InventoryData*> inventory_updated;
    // (inventory, slot index, pointer button)
    Signal<InventoryData*, int64_t, int64_t> inventory_interact;

    InventoryData() = default;
    ~InventoryData() override = default;
    InventoryData(const InventoryData&) = delete;
    InventoryData& operator=(const InventoryData&) = delete;

    int64_t get_slot_count() const { return static_cast<int64_t>(slot_datas.size()); }
    // The slot at `index`, none outside the list.
    SlotRef get_slot(int64_t index) const;

    // Announces a change at once.
    void emit_inventory_updated();
    // Announces a change, or only records it while a pick-up batch is active.
    void announce_update();

    // Pick-up batch.
    void begin_pickup_batch();
    void end_pickup_batch();
    bool is_pickup_batch_active() const { return _batch_depth > 0; }
    void mark_pickup_sfx_deferred();
    void mark_pickup_feed_deferred(const std::shared_ptr<ItemData>& item, int64_t quantity);

    void on_slot_clicked(int64_t index, int64_t button);

    // Slot list.
    int64_t sanitize_slots();
    bool can_resize_slot_count(int64_t target) const;
    bool resize_slot_count(int64_t target);
    virtual bool organize_slots(int64_t keep = 0);

    // Drag and drop.
    virtual SlotRef grab_slot_data(int64_t index);
    virtual SlotRef drop_slot_data(SlotRef grabbed, int64_t index);
    virtual SlotRef drop_single_slot_data(SlotRef grabbed, int64_t index);

    // Using.
    virtual void use_slot_data(int64_t index);
    bool try_equip_to_equip_bar(int64_t index);

    // Picking up and moving stacks.
    bool can_pick_up_slot_data(const SlotRef& slot) const;
    bool pick_up_slot_data(const SlotRef& slot);
    int64_t pick_up_item(const std::shared_ptr<ItemData>& item, int64_t total);
    int64_t absorb_from_foreign_stack(const SlotRef& source);
    int64_t deposit_matching_from(const std::shared_ptr<InventoryData>& source,
                                  const std::function<bool(const ItemData&)>& filter = nullptr);
    int64_t remove_quantity_by_identity(const std::string& key, int64_t quantity);

    // A slot position that picking up may fill: nothing, or a slot object without an item that
    // does not keep an unreadable saved entry.
    static bool is_free_position(const SlotRef& slot);

    // Packaged inventory templates: "slot_count" and "slots" in the item save format.
    virtual void read_template(const Json& data);
    Ref<Resource> duplicate(bool deep = false) const override;

protected:
    virtual std::shared_ptr<InventoryData> make_empty() const { return std::make_shared<InventoryData>(); }
    void _notify_mist_heart(const ItemData* item) const;
    void _apply_consumable(int64_t index, const std::shared_ptr<ItemData>& item);

private:
    // Placement of a pick-up (without batch and achievement counts). True when all of `slot`
    // was placed.
    bool _place_stack(SlotData& slot);
    int64_t _first_free_position() const;

    struct FeedEntry {
        std::string key;
        std::shared_ptr<ItemData> item;
        int64_t quantity = 0;
    };

    int64_t _batch_depth = 0;
    bool _batch_changed = false;
    bool _batch_sfx = false;
    std::vector<FeedEntry> _batch_feed;
};
