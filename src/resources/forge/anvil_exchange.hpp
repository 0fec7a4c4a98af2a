#pragma once
// AnvilExchange: the steps the anvil's item exchanges share (the star upgrade, set fusion and the naming
// and reforge choosers). A chosen entry names its slot by its inventory and slot index, or by its key
// "inst:<inventory>:<slot>"; a choice is valid only when every entry names a distinct slot of a source
// inventory that is no worn-equipment inventory, holding an unlocked item that the flow accepts. The
// exchange counts the room for the result while the materials are still in place, takes one unit of
// each chosen slot and places the result; should placing still fail, the materials are put back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/items/item_lock_util.hpp"

class InventoryData;
class ItemData;
class Node;

namespace AnvilExchange {
using InventoryList = std::vector<std::shared_ptr<InventoryData>>;
using Accepts = std::function<bool(const ItemData&)>;

inline constexpr double TOAST_SEC = 2.6;

// The entry's inventory and slot index (from the key when either field is negative); false for a key
// that is not "inst:<number>:<number>..." .
bool resolve_indexes(const SelectionEntry& entry, int64_t& inv_idx, int64_t& slot_idx);
// Every entry resolves, names a distinct existing slot of a source that is not worn equipment, and that
// slot holds at least one unit of an unlocked item that `accepts` takes.
bool validate(const InventoryList& sources, const std::vector<SelectionEntry>& chosen, const Accepts& accepts);
// The sources each once, without worn-equipment inventories.
InventoryList destinations(const InventoryList& sources);

enum class Outcome { DONE, INVALID, NO_ROOM, TAKE_FAILED, PLACE_FAILED };
// Validates again, counts the room, takes one unit of each chosen slot (each touched inventory signals
// once), gives `result` to the destinations; on a failed placement the materials go back.
// `give` places the result (ForgeInventoryUtil::try_give_priority, one unit, by default).
using Give = std::function<bool(const InventoryList& destinations, const std::shared_ptr<ItemData>& result)>;
Outcome exchange(const InventoryList& sources, const std::vector<SelectionEntry>& chosen, const Accepts& accepts,
                 const std::shared_ptr<ItemData>& result, const Give& give = {});
// The player-facing message of an outcome that is not DONE ("背包已满" ...), a translation key.
const char* message_for(Outcome outcome);

// The node an exchange's popups open under: `parent`, else the current scene (null without a tree).
Node* popup_host(Node* parent);
// A toast of the translated `key` filled with {0}, {1} ...; none for an empty key.
void toast(const std::string& key, const std::vector<std::string>& args, int kind);
// The hammer sound of a finished exchange.
void hammer_sound();
} // namespace AnvilExchange
