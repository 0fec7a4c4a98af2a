/*
 * Names the template path of each fishing rod and declares the loader that turns those paths into
 * items.
 */
#pragma once
// FishingRodCatalog: the five rods, from the basic rod to the legendary one.

#include <array>
#include <memory>
#include <vector>

class ItemData;

class FishingRodCatalog {
public:
    FishingRodCatalog() = delete;
    static constexpr const char* ROD_鱼竿 = "res://resources/tools/fishing_rod";
    static constexpr const char* ROD_优良鱼竿 = "res://resources/tools/fishing/优良鱼竿";
    static constexpr const char* ROD_珍贵鱼竿 = "res://resources/tools/fishing/珍贵鱼竿";
    static constexpr const char* ROD_史诗鱼竿 = "res://resources/tools/fishing/史诗鱼竿";
    static constexpr const char* ROD_传说鱼竿 = "res://resources/tools/fishing/传说鱼竿";
    // get_all_rods walks this array, so its order is the order of the result; adding a rod means
    // raising the array size too.
    static constexpr std::array<const char*, 5> PATHS = {ROD_鱼竿, ROD_优良鱼竿, ROD_珍贵鱼竿, ROD_史诗鱼竿,
                                                         ROD_传说鱼竿};
    static std::vector<std::shared_ptr<ItemData>> get_all_rods();
};
