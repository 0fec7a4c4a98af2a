#pragma once
// PlaceableCatalog: the ten kinds of placed objects, rows of res://resources/placement/placeables.json:
// the kind id, its display name (a translation key), which content field its record carries, its default
// slot count (listed for the containers only), its scene, whether that scene is loaded when first
// needed, and whether it is a heaven building (kept apart, heaven only). Saved ids and kinds are only
// ever keys into this table, never paths.

#include <cstdint>
#include <string>
#include <vector>

class PlaceableCatalog {
public:
    static constexpr const char* DATA_PATH = "res://resources/placement/placeables.json";
    static constexpr const char* ITEM_FOLDER = "res://resources/items/placeables/";
    static constexpr int64_t DEFAULT_SLOT_COUNT = 16;

    enum class Content { NONE, SLOTS, EQUIP_SLOTS, WEAPON_SLOTS };

    struct Row {
        std::string id;
        std::string display_name;
        Content content = Content::NONE;
        int64_t slot_count = -1; // -1: not listed
        std::string scene;
        bool lazy = false;
        bool building = false;
    };

    static const std::vector<Row>& rows();
    // None for an unlisted id.
    static const Row* find(const std::string& placeable_id);
    static bool is_building(const std::string& placeable_id);
    // The listed slot count, DEFAULT_SLOT_COUNT for every other id.
    static int64_t slot_count(const std::string& placeable_id);
    // The item template path of a listed kind; empty for an unlisted id.
    static std::string item_path(const std::string& placeable_id);
};
