/*
 * Reads tier names, values and item rows from a JSON table and answers what an item is worth and
 * how rare it is. The table has three sections, each parsed into its own economy and kept until
 * the loader returns a different table. Item queries go through find, which matches an item by
 * path, and then fall back to tier 0 or the item's own value. The last part rolls a tier for
 * collectible loot and picks a random path within it.
 */
#include "src/resources/items/material_economy.hpp"

#include "engine/core/rng.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_services.hpp"

namespace {

// The order must follow the Kind values, because of() uses the kind as index into the economies
// built from this list.
const char* const SECTIONS[] = {"minerals", "rare_materials", "collectibles"};

// Holding the source keeps the parsed table alive, so its address cannot be reused by a newer
// table and the pointer comparison in of() stays reliable.
struct Loaded {
    std::shared_ptr<const Json> source;
    MaterialEconomy economies[3];
};

} // namespace

MaterialEconomy MaterialEconomy::from_json(const Json& section) {
    MaterialEconomy e;
    if (!section.is_object()) return e;
    e._type_label = JsonUtil::get_string(section, "type_label", "");
    e._template_first = JsonUtil::get_string(section, "match", "") == "template_first";
    Json tiers = JsonUtil::get_array(section, "tiers");
    bool tier_values = true;
    for (const Json& t : tiers) {
        e._tier_names.push_back(JsonUtil::get_string(t, "rarity", ""));
        tier_values = tier_values && JsonUtil::has(t, "value");
        e._tier_values.push_back(JsonUtil::get_int(t, "value", 0));
    }
    // Tier values are all or nothing. If tiers hold 10, none and 30, the whole list is dropped,
    // and unlisted items are then priced by their own value.
    if (!tier_values) e._tier_values.clear();
    for (const Json& r : JsonUtil::get_array(section, "items")) {
        Row row{JsonUtil::get_string(r, "path", ""), JsonUtil::get_int(r, "tier", 0), JsonUtil::get_int(r, "value", 0)};
        // Rows without a path are skipped, and for a repeated path the first row wins.
        if (row.path.empty() || e._by_path.count(row.path) != 0) continue;
        // The map takes its copy before the row is moved into the list; swapped, it would store a
        // moved-from path.
        e._by_path.emplace(row.path, row);
        e._rows.push_back(std::move(row));
    }
    return e;
}

const MaterialEconomy& MaterialEconomy::of(Kind kind) {
    static Loaded loaded;
    std::shared_ptr<const Json> table = ResourceLoader::load_json(TABLE_PATH);
    // A changed pointer means a new table, so all three economies are rebuilt in place. Row
    // pointers obtained earlier from find are invalid after that.
    if (table != loaded.source || loaded.source == nullptr) {
        loaded.source = table;
        for (int i = 0; i < 3; ++i) {
            loaded.economies[i] =
                table != nullptr ? from_json(JsonUtil::get_object(*table, SECTIONS[i])) : MaterialEconomy();
        }
    }
    return loaded.economies[kind];
}

const MaterialEconomy::Row* MaterialEconomy::find(const ItemData* item) const {
    if (item == nullptr) return nullptr;
    const std::string& source = item->get_source_path();
    const std::string& first = _template_first ? item->template_item_path : source;
    const std::string& second = _template_first ? source : item->template_item_path;
    // The second path is used only when the first is empty, not when the first is missing from the
    // table.
    const std::string& path = !first.empty() ? first : second;
    if (path.empty()) return nullptr;
    auto it = _by_path.find(path);
    return it != _by_path.end() ? &it->second : nullptr;
}

int64_t MaterialEconomy::tier_for_item(const ItemData* item) const {
    const Row* row = find(item);
    return row != nullptr ? row->tier : 0;
}

int64_t MaterialEconomy::value_for_tier(int64_t tier) const {
    if (_tier_values.empty()) return 0;
    // Out-of-range tiers get the lowest tier's value and are not clamped to the nearest: with
    // values 5, 20 and 60, tier 7 gives 5.
    if (tier < 0 || tier >= static_cast<int64_t>(_tier_values.size())) return _tier_values.front();
    return _tier_values[static_cast<size_t>(tier)];
}

int64_t MaterialEconomy::value_for_item(const ItemData* item) const {
    if (item == nullptr) return 0;
    const Row* row = find(item);
    if (row != nullptr) return row->value;
    // An unlisted item is priced as tier 0 when the section has tier values, otherwise by its own
    // value.
    return _tier_values.empty() ? item->value : value_for_tier(0);
}

std::string MaterialEconomy::raw_rarity_name(int64_t tier) const {
    if (tier < 0 || tier >= static_cast<int64_t>(_tier_names.size())) return "";
    return _tier_names[static_cast<size_t>(tier)];
}

std::string MaterialEconomy::get_rarity_display_name(int64_t tier) const {
    const std::string raw = raw_rarity_name(tier);
    return raw.empty() ? raw : ItemServices::gear().translate(raw);
}

std::string MaterialEconomy::get_type_detail_label(const ItemData* item) const {
    std::string label = ItemServices::gear().translate(_type_label);
    // A null or unlisted item counts as tier 0 here, so it shows that tier's rarity if one is
    // named.
    const std::string rarity = get_rarity_display_name(tier_for_item(item));
    return rarity.empty() ? label : label + " · " + rarity;
}

// ---- collectible loot ---------------------------------------------------------------------------------

CollectibleEconomy::Tier CollectibleEconomy::roll_loot_tier(RandomNumberGenerator& rng, int64_t chest_tier) {
    // What the two shares leave over is the chance of UNIQUE: 0.05 below chest tier 6, 0.10 from 6
    // to 11, and 0.13 from 12 up.
    double fine = 0.65, heirloom = 0.30;
    if (chest_tier >= 12) {
        fine = 0.45;
        heirloom = 0.42;
    } else if (chest_tier >= 6) {
        fine = 0.52;
        heirloom = 0.38;
    }
    // One roll decides by cumulative shares. A roll of 0.90 is HEIRLOOM at chest tier 3, where the
    // limit is 0.95, but UNIQUE at tier 12, where it is 0.87.
    double r = rng.randf();
    if (r < fine) return FINE;
    if (r < fine + heirloom) return HEIRLOOM;
    return UNIQUE;
}

std::string CollectibleEconomy::random_path_for_loot_tier(int64_t tier, RandomNumberGenerator& rng) {
    std::vector<const std::string*> pool;
    for (const auto& row : rows()) {
        if (row.tier == tier) pool.push_back(&row.path);
    }
    // Must come before the roll, since an empty pool would ask for a range from 0 to -1. The
    // generator is not advanced in that case.
    if (pool.empty()) return "";
    int64_t index = rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1);
    return *pool[static_cast<size_t>(index)];
}
