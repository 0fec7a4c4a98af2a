#pragma once

#include <memory>
#include <string>

#include "engine/core/signal.hpp"

class InventoryData;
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
