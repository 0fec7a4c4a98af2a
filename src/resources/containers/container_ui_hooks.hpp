#pragma once

#include <memory>
#include <string>

#include "engine/core/signal.hpp"

class InventoryData;
class ItemData;
class Node;

// A world node that holds a container the inventory screen can show (a chest, a placed storage,
// the warehouse or planting box of a level). Its `toggle_inventory` signal asks for the screen.
class ExternalInventoryOwner {
public:
    virtual ~ExternalInventoryOwner() = default;
    virtual std::shared_ptr<InventoryData> get_inventory_data() const = 0;
    virtual void set_inventory_data(std::shared_ptr<InventoryData> inventory) = 0;
    // Emitted with the owner node; none for an owner that never toggles the screen.
    virtual Signal<Node*>* toggle_inventory_signal() { return nullptr; }

    // The opening and closing look; the screen calls them when it shows and lets go of the owner.
    // Default: nothing.
    virtual void open_chest() {}
    virtual void close_chest() {}
    // Whether this container takes `item` (a fish barrel only fish). Default: every item.
    virtual bool can_accept_storage_item(const ItemData& item) const {
        (void)item;
        return true;
    }
    // The notice for a refused item; empty keeps the screen's own text.
    virtual std::string get_storage_reject_message() const { return {}; }
    // The placed-object record id of a placed container; empty for the others.
    virtual std::string get_placed_id() const { return {}; }
};

// The inventory screen as the container service drives it.
class InventoryScreenHooks {
public:
    virtual ~InventoryScreenHooks() = default;
    virtual void set_external_inventory(Node* owner) = 0;
    virtual void clear_external_inventory() = 0;
    virtual Node* get_external_inventory_owner() const = 0;
    virtual void bind_transaction_inventory(const std::shared_ptr<InventoryData>& shop, const std::string& title) = 0;
    virtual void unbind_transaction_inventory() = 0;
};

// A screen host that takes container toggles itself (the game scene's `_on_inventory_toggled`).
class InventoryToggleHost {
public:
    virtual ~InventoryToggleHost() = default;
    virtual void _on_inventory_toggled(Node* external_owner) = 0;
};
