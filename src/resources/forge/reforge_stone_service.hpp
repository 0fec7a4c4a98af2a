#pragma once
// ReforgeStoneService: the anvil's "重铸淬火强度". For one reforge stone the quench strengths of a
// quenched weapon, tool or armour piece are rolled again (one common factor in 0.9..1.1, each bonus
// held to 0.2..0.3). The chooser lists the backpack, the worn equipment and the warehouse, stays open
// after each reforge while stones remain and closes by itself after the last. One chooser at a time:
// the open flag and the chooser sit on a small service node under the chooser, so they go with it.

#include <memory>
#include <vector>

#include "src/resources/items/item_lock_util.hpp"

class InventoryData;
class ItemData;
class ItemSelectPopup;
class Node;

class ReforgeStoneService {
public:
    ReforgeStoneService() = delete;
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;
    static constexpr const char* STONE_PATH = "res://resources/items/rare/重铸之石";

    // True when the chooser opened or one is open already; false after a warning toast.
    static bool try_begin_anvil_reforge(Node* popup_parent = nullptr);
    static bool is_pending();
    static bool is_reforge_stone(const ItemData* item);
    static int64_t count_stones(const InventoryList& inventories);
    // One reforge of the chosen entry paid with one stone; false (nothing spent) with the toast saying why.
    static bool reforge_selected(const InventoryList& inventories, const std::vector<SelectionEntry>& chosen);
};
