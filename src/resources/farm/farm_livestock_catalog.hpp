#pragma once
// FarmLivestockCatalog: the four livestock species of the home island's pens: growth time, feed, placing
// price, meat and the scene and icon that show them. Every lookup of an id outside the table answers the
// fallback row (3600 s, wheat x1, 120 coins + wheat x1, no meat, yield 8, no scene, no icon).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"

class ItemData;

class FarmLivestockCatalog {
public:
    FarmLivestockCatalog() = delete;

    static constexpr const char* SPECIES_PIG = "pig";
    static constexpr const char* SPECIES_COW = "cow";
    static constexpr const char* SPECIES_SHEEP = "sheep";
    static constexpr const char* SPECIES_CHICKEN = "chicken";
    // The feed of every species (and the picture of an empty pen slot in the farm panel).
    static constexpr const char* WHEAT = "res://resources/items/ingredients/小麦";
    static constexpr int64_t DEFAULT_LIVESTOCK_SLOTS = 2;
    static constexpr int64_t MAX_LIVESTOCK_SLOTS = 8;
    static constexpr double FEED_SATIETY_SEC = 900.0;
    static constexpr int64_t ICON_COLUMNS = 6;
    static constexpr int64_t ICON_ROWS = 8;
    static constexpr int64_t ICON_FRAME = 18;

    static std::vector<std::string> get_all_species();
    static bool is_valid_species(const std::string& id);
    static std::string get_species_display_name(const std::string& id);
    static double get_grow_duration_sec(const std::string& id);
    static std::shared_ptr<ItemData> get_feed_item(const std::string& id);
    static int64_t get_feed_amount(const std::string& id);
    static std::string get_feed_item_name(const std::string& id);
    static std::string format_feed_need_label(const std::string& id);
    static std::string format_feed_shortage_message(const std::string& id, int64_t owned);
    static int64_t get_place_coin_cost(const std::string& id);
    static std::shared_ptr<ItemData> get_place_material_item(const std::string& id);
    static int64_t get_place_material_amount(const std::string& id);
    static std::string format_place_cost_label(const std::string& id);
    static std::shared_ptr<ItemData> get_meat_item(const std::string& id);
    static int64_t get_meat_yield(const std::string& id);
    // The animal scene's path; empty for an id outside the table.
    static std::string get_scene(const std::string& id);
    // The picture sheet's path; empty for an id outside the table.
    static std::string get_sheet_path(const std::string& id);
    // A new picture of frame 18 (column 0, row 3) of the species' 6 x 8 sheet; null without a sheet.
    static Ref<Texture2D> get_species_icon(const std::string& id);
};
