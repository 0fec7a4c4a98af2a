#pragma once
// DungeonMerchantStock: the goods of the mysterious elder in a dungeon floor's merchant room, one shop
// inventory per depth: a healing potion for sure, further consumables of the depth's tiers, pet food and
// incubator lines that each come by chance, and ready-made affixed gear. Every call draws a new stock on
// the process-wide generator. No prices: a line is an item and a quantity; the shop screens trade it.
//
// Consumable and pet lines hold the shared template (a stack is bought by quantity and never changes).
// A gear line is a deep copy that keeps its template path: stars and enhance levels live on the object,
// so the object bought (moved into the backpack) must never be the template every later stock and drop
// shares. Two tries that draw the same ready-made template give one line.

#include <cstdint>
#include <memory>

class InventoryData;

class DungeonMerchantStock {
public:
    static constexpr int64_t MIN_SHOP_SLOTS = 32;
    static constexpr const char* PET_FOOD_BASIC = "res://resources/items/pets/food/宠物口粮";
    static constexpr const char* PET_FOOD_PREMIUM = "res://resources/items/pets/food/灵宠珍馐";
    static constexpr const char* PET_INCUBATOR_BASIC = "res://resources/items/pets/incubator/温养灵液";
    static constexpr const char* PET_INCUBATOR_PREMIUM = "res://resources/items/pets/incubator/孵化晶石";
    // The healing potion of tiers 0 to 2 (a tier prefix and "生命药水" name the template).
    static constexpr const char* HEALTH_POTION_PATHS[3] = {"res://resources/items/consumables/普通生命药水",
                                                           "res://resources/items/consumables/高级生命药水",
                                                           "res://resources/items/consumables/极品生命药水"};

    static std::shared_ptr<InventoryData> build_elder_shop(int64_t depth);

    // The quantity rules (d = max(1, depth)).
    static int64_t health_potion_quantity(int64_t depth, int tier);
    static int64_t consumable_quantity(int64_t depth, int tier);
    static int64_t consumable_line_count(int64_t depth);
    static int64_t affixed_try_count(int64_t depth);
    struct PetLine {
        const char* path;
        double chance;
        int64_t min_quantity, max_quantity;
    };
    static PetLine pet_line(int index, int64_t depth);
};
