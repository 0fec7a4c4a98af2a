#pragma once
// EnhanceService: one enhance attempt (at most two draws of the shared generator), the preview of the
// next one, whether the player can pay it, the all-or-nothing payment (coins first, then magic cores
// from the listed inventories; the coins come back when the cores cannot be taken), the protection
// scroll and the texts of levels and results. It never changes an item: the caller applies the level,
// removes a broken item and saves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InventoryData;
class ItemData;

class EnhanceService {
public:
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;
    enum class Result { SUCCESS, FAIL_DROP, FAIL_RESET, BREAK };

    struct Attempt {
        Result result = Result::FAIL_DROP;
        // The level the item is to take; -1 for a break.
        int64_t new_level = 0;
        int64_t level_dropped = 0;
        // A protection scroll turned a break into a reset.
        bool protection_used = false;
    };

    struct Preview {
        bool can_enhance = false;
        std::string reason;
        int64_t target_level = 0;
        double success_rate = 1.0;
        int64_t magic_core_cost = 0;
        int64_t gold_cost = 0;
        bool resets_to_zero = false;
        double break_rate = 0.0;
        int64_t level_drop = 0;
    };

    // The attempt from the item's level (held to 0..15) to the next.
    static Attempt try_enhance(const ItemData* item, bool has_protection_scroll = false);
    static Attempt try_enhance_from(int64_t current_level, bool has_protection_scroll = false);
    static Preview get_level_preview(int64_t current_level);
    // The player manager holds the coins and the list the cores (locked stacks count).
    static bool can_afford(const InventoryList& inventories, int64_t target_level);
    static bool consume_materials(const InventoryList& inventories, int64_t target_level);
    static bool has_protection_scroll(const InventoryList& inventories);
    static bool consume_protection_scroll(const InventoryList& inventories);
    // "+7"; empty at 0 or below.
    static std::string format_enhance_level(int64_t level);
    static std::string format_result_text(const Attempt& result, const std::string& item_name);
};
