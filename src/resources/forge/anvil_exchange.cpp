/*
 * Trades chosen inventory items for one result. Entries are resolved to an inventory and slot, the
 * whole choice is validated before anything changes, then one unit per slot is taken and the
 * result placed. Slots are looked up by index again when taking, so the source list must keep its
 * order throughout. The update signals sent here wait until the result is placed or the materials
 * are back.
 */
#include "src/resources/forge/anvil_exchange.hpp"

#include <charconv>
#include <set>
#include <utility>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace AnvilExchange {
namespace {

// The whole text must be one non-negative number: "12x" leaves characters over, "-3" parses but is
// refused, and an overflowing number reports an error. `out` may have changed even when the answer
// is false.
bool parse_index(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

struct Target {
    std::shared_ptr<InventoryData> inventory;
    int64_t slot = -1;
};

bool resolve(const InventoryList& sources, const SelectionEntry& entry, Target& out) {
    int64_t inv = -1, slot = -1;
    if (!resolve_indexes(entry, inv, slot)) return false;
    if (inv < 0 || size_t(inv) >= sources.size() || slot < 0) return false;
    const std::shared_ptr<InventoryData>& inventory = sources[size_t(inv)];
    if (!inventory || dynamic_cast<InventoryDataEquip*>(inventory.get()) != nullptr) return false;
    if (slot >= inventory->get_slot_count()) return false;
    out = {inventory, slot};
    return true;
}

} // namespace

bool resolve_indexes(const SelectionEntry& entry, int64_t& inv_idx, int64_t& slot_idx) {
    inv_idx = entry.inv_idx;
    slot_idx = entry.slot_idx;
    // One negative field is enough to discard both, and the key then supplies the pair.
    if (inv_idx >= 0 && slot_idx >= 0) return true;
    const std::string_view key(entry.key);
    if (key.substr(0, 5) != "inst:") return false;
    const size_t second = key.find(':', 5);
    if (second == std::string_view::npos) return false;
    // Anything after a third colon is ignored: "inst:2:14:x" gives inventory 2 and slot 14, as
    // does "inst:2:14".
    size_t third = key.find(':', second + 1);
    if (third == std::string_view::npos) third = key.size();
    return parse_index(key.substr(5, second - 5), inv_idx) &&
           parse_index(key.substr(second + 1, third - second - 1), slot_idx);
}

bool validate(const InventoryList& sources, const std::vector<SelectionEntry>& chosen, const Accepts& accepts) {
    // Keyed by the inventory itself rather than its index, so a slot is still caught as a
    // duplicate when the same inventory is listed twice among the sources.
    std::set<std::pair<const InventoryData*, int64_t>> seen;
    for (const SelectionEntry& entry : chosen) {
        Target t;
        if (!resolve(sources, entry, t)) return false;
        if (!seen.insert({t.inventory.get(), t.slot}).second) return false; // one slot twice
        const SlotRef& slot = t.inventory->slot_datas[size_t(t.slot)];
        if (!slot || !slot->has_item() || slot->get_quantity() < 1 || slot->is_locked) return false;
        // An empty `accepts` lets any item through.
        if (accepts && !accepts(*slot->get_item_data())) return false;
    }
    return true;
}

InventoryList destinations(const InventoryList& sources) {
    InventoryList out;
    for (const auto& inv : sources) {
        if (!inv || dynamic_cast<InventoryDataEquip*>(inv.get()) != nullptr) continue;
        bool listed = false;
        // A linear search keeps the order of the sources, which is the order handed on for placing
        // the result.
        for (const auto& o : out) listed = listed || o == inv;
        if (!listed) out.push_back(inv);
    }
    return out;
}

Outcome exchange(const InventoryList& sources, const std::vector<SelectionEntry>& chosen, const Accepts& accepts,
                 const std::shared_ptr<ItemData>& result, const Give& give) {
    if (!validate(sources, chosen, accepts)) return Outcome::INVALID;
    const InventoryList dest = destinations(sources);
    // Since nothing has been taken yet, a slot that the exchange itself would empty does not count
    // as free.
    if (!result || ForgeInventoryUtil::count_pickup_capacity_across(dest, result.get()) < 1) return Outcome::NO_ROOM;
    struct Taken {
        std::shared_ptr<InventoryData> inventory;
        int64_t slot;
        SlotRef record;
        int64_t quantity;
    };
    std::vector<Taken> taken;
    std::vector<InventoryData*> touched;
    for (const SelectionEntry& entry : chosen) {
        Target t;
        if (!resolve(sources, entry, t)) return Outcome::TAKE_FAILED;
        SlotRef& slot = t.inventory->slot_datas[size_t(t.slot)];
        // Keeps both the record and its count, because a larger stack is lowered in the record
        // itself. A stack of 5 drops to 4 and is reset to 5 on failure; a single unit has its slot
        // cleared, and this reference keeps the record alive to be put back.
        taken.push_back({t.inventory, t.slot, slot, slot->get_quantity()});
        if (slot->get_quantity() > 1)
            slot->set_quantity(slot->get_quantity() - 1);
        else
            slot = nullptr;
        bool listed = false;
        for (InventoryData* inv : touched) listed = listed || inv == t.inventory.get();
        if (!listed) touched.push_back(t.inventory.get());
    }
    // An empty `give` falls back to the default placement of one unit.
    const bool placed = give ? give(dest, result) : ForgeInventoryUtil::try_give_priority(dest, result, 1);
    if (!placed) {
        // The materials go back where they were, as they were.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            it->record->set_quantity(it->quantity);
            it->inventory->slot_datas[size_t(it->slot)] = it->record;
        }
        for (InventoryData* inv : touched) inv->emit_inventory_updated();
        return Outcome::PLACE_FAILED;
    }
    for (InventoryData* inv : touched) inv->emit_inventory_updated();
    return Outcome::DONE;
}

// Both ways of running out of room share one message, since the player can only act on the full
// bag.
const char* message_for(Outcome outcome) {
    switch (outcome) {
    case Outcome::DONE: return "";
    case Outcome::INVALID: return "所选材料已变更或无效，请重试";
    case Outcome::NO_ROOM:
    case Outcome::PLACE_FAILED: return "背包已满";
    case Outcome::TAKE_FAILED: return "材料扣除失败";
    }
    return "";
}

Node* popup_host(Node* parent) {
    if (parent != nullptr) return parent;
    SceneTree* tree = SceneTree::get_singleton();
    return tree ? tree->get_current_scene() : nullptr;
}

void toast(const std::string& key, const std::vector<std::string>& args, int kind) {
    if (key.empty()) return;
    // Translation comes before filling, so the key must still hold its placeholders; a text
    // already filled in would not match its entry.
    GameNotificationHub::toast(TextFormat::fill(LocaleManager::tr(key), args), kind, TOAST_SEC);
}

void hammer_sound() {
    if (AudioManager* audio = autoload<AudioManager>()) audio->play_forge_hammer_sfx();
}
} // namespace AnvilExchange
