#pragma once
// ForgeInventoryUtil: costs and rewards over one inventory or an ordered list of inventories, first
// entry first: costs are taken from the first inventories first, lowest slot first; rewards go to the
// first inventories first. Entries that are null are skipped and an inventory listed twice counts
// once. Three matching rules:
//   identity            ItemLockUtil::items_match (template, label, affix, quenches, stars);
//   template and star   the same template path (EquipStarUtil::resolve_template_path) at `min_star` stars
//                       or more; a `min_star` of 0 or less falls back to identity;
//   lock-safe           either rule, locked slots left out.
// Takes from a list are all or nothing; gives are not rolled back (check the capacity first).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InventoryData;
class ItemData;
struct ForgeRecipe;

class ForgeInventoryUtil {
public:
    ForgeInventoryUtil() = delete;
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;
    using InventoryRef = std::shared_ptr<InventoryData>;

    static constexpr const char* COAL_PATH = "res://resources/items/coal";
    static constexpr const char* WOOD_PATH = "res://resources/items/wood";
    static constexpr const char* IRON_PATH = "res://resources/items/iron";
    static constexpr const char* SILVER_PATH = "res://resources/items/silver";
    static constexpr const char* GOLD_PATH = "res://resources/items/gold";
    static constexpr const char* DIAMOND_PATH = "res://resources/items/diamond";
    // The six packaged materials (none when a file is missing).
    static std::shared_ptr<ItemData> coal();
    static std::shared_ptr<ItemData> wood();
    static std::shared_ptr<ItemData> iron();
    static std::shared_ptr<ItemData> silver();
    static std::shared_ptr<ItemData> gold();
    static std::shared_ptr<ItemData> diamond();

    // ---- counting (sums saturate) -------------------------------------------------------------------
    // Units of `item` held in one inventory (0 for a null one).
    static int64_t count_item(const InventoryRef& inventory, const ItemData* item);
    static int64_t count_item(const InventoryList& inventories, const ItemData* item);
    static int64_t count_item_across(const InventoryList& inventories, const ItemData* item);
    static int64_t count_item_lock_safe(const InventoryRef& inventory, const ItemData* item);
    static int64_t count_item_across_lock_safe(const InventoryList& inventories, const ItemData* item);
    static int64_t count_item_star_filtered(const InventoryRef& inventory, const ItemData* item, int64_t min_star);
    static int64_t count_item_across_star_filtered(const InventoryList& inventories, const ItemData* item,
                                                   int64_t min_star);
    static int64_t count_item_star_filtered_lock_safe(const InventoryRef& inventory, const ItemData* item,
                                                      int64_t min_star);
    static int64_t count_item_across_star_filtered_lock_safe(const InventoryList& inventories, const ItemData* item,
                                                             int64_t min_star);

    // ---- taking from one inventory -------------------------------------------------------------------
    // Takes `amount` units, lowest slot first, and signals the inventory once; false (nothing taken)
    // for a null inventory or item, an amount of 0 or less, or fewer units than asked.
    static bool try_consume(const InventoryRef& inventory, const ItemData* item, int64_t amount);
    static bool try_consume_lock_safe(const InventoryRef& inventory, const ItemData* item, int64_t amount);
    static bool try_consume_star_filtered(const InventoryRef& inventory, const ItemData* item, int64_t amount,
                                          int64_t min_star);
    static bool try_consume_star_filtered_lock_safe(const InventoryRef& inventory, const ItemData* item,
                                                    int64_t amount, int64_t min_star);

    // ---- taking from a list, all or nothing ------------------------------------------------------------
    // True at once for an amount of 0 or less (a null item too); false for a null item otherwise, or
    // when the list holds fewer units than asked (nothing is taken then).
    static bool try_consume_priority(const InventoryList& inventories, const ItemData* item, int64_t amount);
    static bool try_consume_priority_lock_safe(const InventoryList& inventories, const ItemData* item,
                                               int64_t amount);
    static bool try_consume_priority_star_filtered(const InventoryList& inventories, const ItemData* item,
                                                   int64_t amount, int64_t min_star);
    static bool try_consume_priority_star_filtered_lock_safe(const InventoryList& inventories, const ItemData* item,
                                                             int64_t amount, int64_t min_star);

    // ---- giving -----------------------------------------------------------------------------------------
    // Units that `pick_up_item` could still place: free positions, and the room in matching stacks that
    // it fills (unlocked, unnamed, without a fish record). A stack size of 0 or less counts 1.
    static int64_t count_pickup_capacity(const InventoryRef& inventory, const ItemData* item);
    static int64_t count_pickup_capacity_across(const InventoryList& inventories, const ItemData* item);
    static bool can_pick_up_across(const InventoryList& inventories, const ItemData* item, int64_t amount);
    // Places `amount` units of `item`, the first inventories first. Answers the units placed: what fits
    // stays placed when not everything fits.
    static int64_t give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                 int64_t amount);
    // Whether all `amount` units were placed (true for 0 or less).
    static bool try_give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                  int64_t amount);

    // ---- forge recipes (one inventory) -------------------------------------------------------------------
    struct CostEntry {
        std::shared_ptr<ItemData> item;
        int64_t amount = 0;
    };
    static bool can_pay_recipe(const InventoryRef& inventory, const ForgeRecipe* recipe);
    static bool pay_recipe(const InventoryRef& inventory, const ForgeRecipe* recipe);
    // Coal, wood, iron, silver, gold, diamond (missing files left out).
    static std::vector<std::shared_ptr<ItemData>> get_owned_material_items();
    // Coal always, then wood, the extra, bonus and diamond materials when their cost is above 0.
    static std::vector<CostEntry> get_recipe_cost_entries(const ForgeRecipe* recipe);
    // "煤炭×5 木材×18 铁矿石×12".
    static std::string format_recipe_cost(const ForgeRecipe* recipe);

private:
    enum class Rule { IDENTITY, STAR };
    static InventoryList _distinct(const InventoryList& inventories);
    static int64_t _count(const InventoryRef& inventory, const ItemData* item, Rule rule, bool lock_safe,
                          int64_t min_star);
    static int64_t _count_across(const InventoryList& inventories, const ItemData* item, Rule rule, bool lock_safe,
                                 int64_t min_star);
    static bool _consume(const InventoryRef& inventory, const ItemData* item, int64_t amount, Rule rule,
                         bool lock_safe, int64_t min_star);
    static bool _consume_priority(const InventoryList& inventories, const ItemData* item, int64_t amount, Rule rule,
                                  bool lock_safe, int64_t min_star);
};
