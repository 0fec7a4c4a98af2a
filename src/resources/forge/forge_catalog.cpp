/*
 * Turns the packaged JSON table into recipe records and answers queries by category, tier or id.
 * table_rows parses the table through weapon_rows and armour_rows and caches the result;
 * build_recipes then copies out the rows whose product loads, and the other queries filter that
 * list. A malformed row or tier is skipped with a warning, so one bad entry does not cost the rest
 * of the table.
 */
#include "src/resources/forge/forge_catalog.hpp"

#include <array>

#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

constexpr const char* WHO = "ForgeCatalog";

// Describes one tier of an armour row: the JSON field that holds its costs, the prefix of the
// product name, and the exact length the cost list must have.
struct TierColumn {
    const char* key;
    const char* prefix;
    ForgeRecipe::MaterialTier tier;
    size_t numbers;
};
constexpr std::array<TierColumn, 3> TIERS = {{{"iron", "铁", ForgeRecipe::IRON, 3},
                                              {"silver", "银", ForgeRecipe::SILVER, 3},
                                              {"gold", "金", ForgeRecipe::GOLD, 5}}};

// Accepts whole numbers from 0 to 1e9: 3.0 passes, 3.5 and -1 do not. The negated range test also
// refuses NaN, and it must come before the cast, which is undefined for doubles outside int64_t.
// On failure out is left alone.
bool read_cost(const Json& row, const char* key, int64_t& out) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_number() || it->is_boolean()) return false;
    const double v = it->get<double>();
    if (!(v >= 0.0 && v <= 1e9) || v != static_cast<double>(static_cast<int64_t>(v))) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// An empty string counts as missing, so ids, names and paths are not built from blanks.
bool read_text(const Json& row, const char* key, std::string& out) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_string() || it->get<std::string>().empty()) return false;
    out = it->get<std::string>();
    return true;
}

// The index is later cast to ForgeRecipe::Category, so the order of NAMES must follow that enum.
// The search starts at 1, so "WEAPON" gives -1 and cannot appear as an armour row, while "HELMET"
// gives 2.
int category_of(const std::string& name) {
    static const char* const NAMES[] = {"WEAPON", "ARMOR", "HELMET", "GLOVES", "PANTS", "SHOES", "NECKLACE"};
    for (int i = 1; i < 7; ++i) {
        if (name == NAMES[i]) return i;
    }
    return -1;
}

// The weapon and tool rows, each formed once from the table.
std::vector<ForgeRecipe> weapon_rows(const Json& table) {
    std::vector<ForgeRecipe> out;
    // A missing list becomes an empty one without a warning; only a value of another type is
    // reported.
    const Json rows = table.value("weapons", Json::array());
    if (!rows.is_array()) {
        push_warning(std::string(WHO) + ": the weapon table is not a list");
        return out;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        ForgeRecipe r;
        std::string key;
        // The object test comes first because the readers search the row by key. Fields filled
        // before a later test fails are dropped along with r.
        if (!row.is_object() || !read_text(row, "key", key) || !read_text(row, "display_name", r.display_name) ||
            !read_text(row, "base_item_path", r.base_item_path) || !read_cost(row, "coal", r.coal_cost) ||
            !read_cost(row, "iron", r.extra_material_cost) || !read_cost(row, "wood", r.wood_cost) ||
            !ItemTemplates::is_item_template_path(r.base_item_path)) {
            push_warning(std::string(WHO) + ": left out malformed weapon row " + std::to_string(i));
            continue;
        }
        r.id = "w_" + key;
        r.category = ForgeRecipe::WEAPON;
        // Weapon rows are all filed under the iron tier, so asking for weapons of another tier
        // finds nothing.
        r.tier = ForgeRecipe::IRON;
        r.is_weapon = true;
        if (r.extra_material_cost > 0) r.extra_material_path = ForgeCatalog::IRON;
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<ForgeRecipe> armour_rows(const Json& table) {
    std::vector<ForgeRecipe> out;
    const Json rows = table.value("armour", Json::array());
    if (!rows.is_array()) {
        push_warning(std::string(WHO) + ": the armour table is not a list");
        return out;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        std::string category_name, folder, suffix;
        int category = -1;
        // A row that is no object leaves category at -1, which stops the next condition before it
        // reads any field.
        if (row.is_object() && read_text(row, "category", category_name)) category = category_of(category_name);
        // The folder becomes a single path segment and part of the id, so slashes and dots are
        // refused.
        if (category < 0 || !read_text(row, "folder", folder) || !read_text(row, "suffix", suffix) ||
            folder.find('/') != std::string::npos || folder.find('.') != std::string::npos) {
            push_warning(std::string(WHO) + ": left out malformed armour row " + std::to_string(i));
            continue;
        }
        for (const TierColumn& column : TIERS) {
            auto it = row.find(column.key);
            std::vector<int64_t> numbers;
            if (it != row.end() && it->is_array() && it->size() == column.numbers) {
                for (const Json& n : *it) {
                    int64_t v = 0;
                    // The number is wrapped in a small object so that read_cost applies the same
                    // limits here. A bad number ends the loop early, and the short list then fails
                    // the length check below, dropping this tier but not the others.
                    if (!read_cost(Json{{"n", n}}, "n", v)) break;
                    numbers.push_back(v);
                }
            }
            if (numbers.size() != column.numbers) {
                push_warning(std::string(WHO) + ": left out the " + column.key + " tier of armour row " +
                             std::to_string(i));
                continue;
            }
            ForgeRecipe r;
            r.display_name = std::string(column.prefix) + suffix;
            // The file name is the display name, so changing a prefix or suffix also changes which
            // resource is loaded. With folder "helmet" and suffix "头盔", the iron tier gives the
            // path ending in helmet/铁头盔 and the id e_iron_helmet.
            r.base_item_path = "res://resources/equip/" + folder + "/" + r.display_name;
            r.id = std::string("e_") + column.key + "_" + folder;
            r.is_weapon = false;
            r.category = static_cast<ForgeRecipe::Category>(category);
            r.tier = column.tier;
            // The list order is coal, extra material, wood, then bonus and diamond for gold: [4,
            // 2, 1] means 4 coal, 2 extra and 1 wood.
            r.coal_cost = numbers[0];
            r.wood_cost = numbers[2];
            r.extra_material_cost = numbers[1];
            // Gold recipes also take iron as the extra material; gold itself is their bonus
            // material.
            if (r.extra_material_cost > 0)
                r.extra_material_path = column.tier == ForgeRecipe::SILVER ? ForgeCatalog::SILVER : ForgeCatalog::IRON;
            if (column.tier == ForgeRecipe::GOLD) {
                r.bonus_material_cost = numbers[3];
                r.diamond_material_cost = numbers[4];
                if (r.bonus_material_cost > 0) r.bonus_material_path = ForgeCatalog::GOLD;
                if (r.diamond_material_cost > 0) r.diamond_material_path = ForgeCatalog::DIAMOND;
            }
            out.push_back(std::move(r));
        }
    }
    return out;
}

// The table's rows, formed when the packaged table is read (the loader keeps it, so once).
const std::vector<ForgeRecipe>& table_rows() {
    static bool read = false;
    static std::shared_ptr<const Json> read_from;
    static std::vector<ForgeRecipe> rows;
    std::shared_ptr<const Json> table = ResourceLoader::load_json(ForgeCatalog::TABLE_PATH);
    // The cache holds as long as the loader returns the same table object. The read flag is needed
    // for a missing table: without it the first null would equal the initial read_from and skip
    // the warning. After that, a table that stays missing gives an empty list without warning
    // again.
    if (read && table == read_from) return rows;
    read = true;
    read_from = table;
    rows.clear();
    if (!table || !table->is_object()) {
        push_warning(std::string(WHO) + ": no recipe table at " + ForgeCatalog::TABLE_PATH);
        return rows;
    }
    rows = weapon_rows(*table);
    std::vector<ForgeRecipe> armour = armour_rows(*table);
    rows.insert(rows.end(), armour.begin(), armour.end());
    // Cutting from the end drops armour before weapons. Six complete armour rows make 18 recipes,
    // which leaves room for 10 weapon rows.
    if (rows.size() > static_cast<size_t>(ForgeCatalog::MAX_RECIPES)) rows.resize(ForgeCatalog::MAX_RECIPES);
    return rows;
}

// A failed load gives a null item, for which either cast yields null, so it counts as not loading.
bool product_loads(const ForgeRecipe& r) {
    if (!ItemTemplates::template_exists(r.base_item_path)) return false;
    std::shared_ptr<ItemData> item = ItemTemplates::load_item(r.base_item_path, WHO);
    if (r.is_weapon) return dynamic_cast<const ItemDataTool*>(item.get()) != nullptr;
    return dynamic_cast<const ItemDataEquip*>(item.get()) != nullptr;
}

} // namespace

// Copies each row, so a caller may change its records without touching the cache. Products are
// loaded on every call, and the queries below all pay that cost.
std::vector<ForgeRecipeRef> ForgeCatalog::build_recipes() {
    std::vector<ForgeRecipeRef> out;
    for (const ForgeRecipe& row : table_rows()) {
        if (product_loads(row)) out.push_back(std::make_shared<ForgeRecipe>(row));
    }
    return out;
}

std::vector<ForgeRecipeRef> ForgeCatalog::get_recipes_for(int category, int tier) {
    std::vector<ForgeRecipeRef> out;
    for (auto& r : build_recipes()) {
        if (r->category == category && r->tier == tier) out.push_back(std::move(r));
    }
    return out;
}

// The first match wins, so ids must be unique in the table. A row whose product does not load is
// not found here either.
ForgeRecipeRef ForgeCatalog::get_recipe_by_id(const std::string& recipe_id) {
    if (recipe_id.empty()) return nullptr;
    for (auto& r : build_recipes()) {
        if (r->id == recipe_id) return r;
    }
    return nullptr;
}

// Adds one entry per recipe in the order of get_recipes_for, so the same index fits both lists.
std::vector<Ref<Texture2D>> ForgeCatalog::get_recipe_previews(int category, int tier) const {
    std::vector<Ref<Texture2D>> out;
    for (const auto& r : get_recipes_for(category, tier)) out.push_back(r->get_preview_texture());
    return out;
}

const ForgeCatalog& ForgeCatalog::preview_source() {
    static const ForgeCatalog catalog;
    return catalog;
}
