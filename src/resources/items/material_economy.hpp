#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class ItemData;
class RandomNumberGenerator;

// Sell values and rarity tiers of the materials that a table prices: minerals, rare materials and
// collectibles. One type reads all three from one packaged table (`TABLE_PATH`), so a price or a tier
// is written once, in the data; the three named economies below are its views.
class MaterialEconomy {
public:
    enum Kind { MINERALS = 0, RARE_MATERIALS = 1, COLLECTIBLES = 2 };
    static constexpr const char* TABLE_PATH = "res://resources/economy/material_economy.json";

    struct Row {
        std::string path;
        int64_t tier = 0;
        int64_t value = 0;
    };

    // The economy of one kind, read from the table (again whenever the packaged table is reloaded).
    static const MaterialEconomy& of(Kind kind);

    const std::string& type_label() const { return _type_label; }
    // The rows in table order (for collectibles also the order of the loot pools).
    const std::vector<Row>& rows() const { return _rows; }
    const std::map<std::string, Row>& by_path() const { return _by_path; }
    // The item's row: minerals and rare materials are found by the source path, else the template
    // path; collectibles by the template path first.
    const Row* find(const ItemData* item) const;
    bool contains(const ItemData* item) const { return find(item) != nullptr; }
    // The row's tier, else the lowest tier.
    int64_t tier_for_item(const ItemData* item) const;
    // 0 for no item; the row's value; else the tier's value when the tiers carry values (minerals),
    // else the item's own value.
    int64_t value_for_item(const ItemData* item) const;
    // The tier's value, the lowest tier's for an unknown tier; 0 when the tiers carry none.
    int64_t value_for_tier(int64_t tier) const;
    // The untranslated rarity name, empty outside the tiers.
    std::string raw_rarity_name(int64_t tier) const;
    std::string get_rarity_display_name(int64_t tier) const;
    // The translated type label, " · " and the translated rarity name.
    std::string get_type_detail_label(const ItemData* item) const;

    // Builds an economy from its section of the table (tests give their own).
    static MaterialEconomy from_json(const Json& section);

private:
    std::string _type_label;
    bool _template_first = false;
    std::vector<std::string> _tier_names;
    std::vector<int64_t> _tier_values;
    std::vector<Row> _rows;
    std::map<std::string, Row> _by_path;
};

// Minerals: ores and stone.
class MineralEconomy {
public:
    enum Tier : int64_t { COMMON = 0, UNCOMMON = 1, RARE = 2, VERY_RARE = 3, LEGENDARY = 4 };
    static constexpr const char* TYPE_LABEL = "矿石";
    using Entry = MaterialEconomy::Row;
    static const std::map<std::string, Entry>& table() { return economy().by_path(); }
    static const MaterialEconomy& economy() { return MaterialEconomy::of(MaterialEconomy::MINERALS); }

    static bool is_mineral(const ItemData* item) { return economy().contains(item); }
    static std::string get_type_label(const ItemData*) { return TYPE_LABEL; }
    static std::string get_rarity_display_name(int64_t tier) { return economy().get_rarity_display_name(tier); }
    static std::string get_type_detail_label(const ItemData* item) { return economy().get_type_detail_label(item); }
    static Tier tier_for_item(const ItemData* item) { return static_cast<Tier>(economy().tier_for_item(item)); }
    static int64_t value_for_mineral(const ItemData* item) { return economy().value_for_item(item); }
    static int64_t value_for_tier(int64_t tier) { return economy().value_for_tier(tier); }
    static std::string raw_rarity_name(int64_t tier) { return economy().raw_rarity_name(tier); }
};

// Rare woods and ores and a few special items.
class RareMaterialEconomy {
public:
    enum Tier : int64_t { RARE = 0, VERY_RARE = 1, LEGENDARY = 2 };
    static constexpr const char* TYPE_LABEL = "稀有材料";
    using Entry = MaterialEconomy::Row;
    static const std::map<std::string, Entry>& table() { return economy().by_path(); }
    static const MaterialEconomy& economy() { return MaterialEconomy::of(MaterialEconomy::RARE_MATERIALS); }

    static bool is_rare_material(const ItemData* item) { return economy().contains(item); }
    static std::string get_type_label(const ItemData*) { return TYPE_LABEL; }
    static std::string get_rarity_display_name(int64_t tier) { return economy().get_rarity_display_name(tier); }
    static std::string get_type_detail_label(const ItemData* item) { return economy().get_type_detail_label(item); }
    static Tier tier_for_item(const ItemData* item) { return static_cast<Tier>(economy().tier_for_item(item)); }
    static int64_t value_for_item(const ItemData* item) { return economy().value_for_item(item); }
    static std::string raw_rarity_name(int64_t tier) { return economy().raw_rarity_name(tier); }
};

// Collectibles: treasures found in chests and sold for coins.
class CollectibleEconomy {
public:
    enum Tier : int64_t { FINE = 0, HEIRLOOM = 1, UNIQUE = 2 };
    static constexpr const char* TYPE_LABEL = "收藏品";
    using Row = MaterialEconomy::Row;
    static const std::vector<Row>& rows() { return economy().rows(); }
    static const MaterialEconomy& economy() { return MaterialEconomy::of(MaterialEconomy::COLLECTIBLES); }

    static bool is_collectible(const ItemData* item) { return economy().contains(item); }
    static std::string get_type_label(const ItemData*) { return TYPE_LABEL; }
    static std::string get_rarity_display_name(int64_t tier) { return economy().get_rarity_display_name(tier); }
    static std::string get_type_detail_label(const ItemData* item) { return economy().get_type_detail_label(item); }
    static Tier tier_for_item(const ItemData* item) { return static_cast<Tier>(economy().tier_for_item(item)); }
    static int64_t value_for_item(const ItemData* item) { return economy().value_for_item(item); }
    static std::string raw_rarity_name(int64_t tier) { return economy().raw_rarity_name(tier); }

    static Tier roll_loot_tier(RandomNumberGenerator& rng, int64_t chest_tier = 0);
    static std::string random_path_for_loot_tier(int64_t tier, RandomNumberGenerator& rng);
};
