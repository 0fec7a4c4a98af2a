/*
 * Answers questions about a species from a constant table: row_of finds the row, and the getters
 * return a field of it, load the item it names or build a label from other getters. An unknown id
 * is no error, since row_of then hands out a fallback row whose empty id, meat, scene and sheet
 * mark it as such. is_valid_species tells the two apart by that empty id.
 */
#include "src/resources/farm/farm_livestock_catalog.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/image.hpp"
#include "src/resources/farm/farm_text.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {
constexpr const char* WHEAT = "res://resources/items/ingredients/小麦";
constexpr const char* POTATO = "res://resources/items/ingredients/土豆";
constexpr const char* LETTUCE = "res://resources/items/ingredients/生菜";

// One species: grow_sec is the base time before speed bonuses, and coins plus material_amount of
// material is the price of placing one. Feed and material name the same item in each row below but
// carry separate amounts.
struct SpeciesRow {
    const char* id;
    const char* name;
    double grow_sec;
    const char* feed;
    int64_t feed_amount;
    int64_t coins;
    const char* material;
    int64_t material_amount;
    const char* meat;
    int64_t meat_yield;
    const char* scene;
    const char* sheet;
};

// The ids here and the list in get_all_species are kept apart, so a new species has to be added to
// both.
constexpr SpeciesRow ROWS[] = {
    {FarmLivestockCatalog::SPECIES_PIG, "猪", 3600.0, POTATO, 2, 120, POTATO, 3,
     "res://resources/items/ingredients/猪肉", 64, "res://scenes/entities/animal/pig/pig",
     "res://assets/Elements/Animals/Without_shadow/Piglet_animation_without_shadow"},
    {FarmLivestockCatalog::SPECIES_COW, "牛", 7200.0, WHEAT, 3, 200, WHEAT, 5, "res://resources/items/ingredients/牛肉",
     64, "res://scenes/entities/animal/cow/cow",
     "res://assets/Elements/Animals/Without_shadow/Calf_animation_without_shadow"},
    {FarmLivestockCatalog::SPECIES_SHEEP, "羊", 5400.0, LETTUCE, 2, 150, LETTUCE, 2,
     "res://resources/items/ingredients/羊肉", 32, "res://scenes/entities/animal/sheep/sheep",
     "res://assets/Elements/Animals/Without_shadow/Lamb_animation_without_shadow"},
    {FarmLivestockCatalog::SPECIES_CHICKEN, "肉鸡", 1800.0, WHEAT, 1, 60, WHEAT, 2,
     "res://resources/items/ingredients/鸡肉", 16, "res://scenes/entities/animal/chicken/chicken",
     "res://assets/Elements/Animals/Without_shadow/Chick_animation_without_shadow"},
};

// The numbers here are positive, so growth time and prices stay usable for an unknown id. The
// yield of 8 goes with no meat item, so a yield alone does not prove there is meat to give.
constexpr SpeciesRow FALLBACK = {"", "", 3600.0, WHEAT, 1, 120, WHEAT, 1, "", 8, "", ""};

// Compares text, not pointers, and returns a reference to constant data, so the result stays valid
// for the whole run. An empty id matches no row and gets the fallback.
const SpeciesRow& row_of(const std::string& id) {
    for (const SpeciesRow& row : ROWS)
        if (id == row.id) return row;
    return FALLBACK;
}

std::shared_ptr<ItemData> load(const char* path) {
    // The fallback row's meat is an empty path; it gives null without asking the loader.
    if (path == nullptr || path[0] == '\0') return nullptr;
    return ItemTemplates::load_item(path, "FarmLivestockCatalog");
}

std::string item_name_or(const std::shared_ptr<ItemData>& item, const char* fallback) {
    return item ? ItemDisplay::get_item_name(item.get()) : LocaleManager::tr(fallback);
}
} // namespace

std::vector<std::string> FarmLivestockCatalog::get_all_species() {
    return {SPECIES_PIG, SPECIES_COW, SPECIES_SHEEP, SPECIES_CHICKEN};
}

bool FarmLivestockCatalog::is_valid_species(const std::string& id) { return row_of(id).id[0] != '\0'; }

std::string FarmLivestockCatalog::get_species_display_name(const std::string& id) {
    const SpeciesRow& row = row_of(id);
    // An unknown id is shown as it is, untranslated.
    return row.id[0] == '\0' ? id : LocaleManager::tr(row.name);
}

double FarmLivestockCatalog::get_grow_duration_sec(const std::string& id) { return row_of(id).grow_sec; }
std::shared_ptr<ItemData> FarmLivestockCatalog::get_feed_item(const std::string& id) { return load(row_of(id).feed); }
int64_t FarmLivestockCatalog::get_feed_amount(const std::string& id) { return row_of(id).feed_amount; }

std::string FarmLivestockCatalog::get_feed_item_name(const std::string& id) {
    return item_name_or(get_feed_item(id), "饲料");
}

std::string FarmLivestockCatalog::format_feed_need_label(const std::string& id) {
    return FarmText::fmt("%s x%d", {get_feed_item_name(id), std::to_string(get_feed_amount(id))});
}

std::string FarmLivestockCatalog::format_feed_shortage_message(const std::string& id, int64_t owned) {
    // A negative count is shown as 0.
    return FarmText::fmt("缺少%s（需要 %d，当前 %d）", {get_feed_item_name(id), std::to_string(get_feed_amount(id)),
                                                        std::to_string(std::max<int64_t>(0, owned))});
}

int64_t FarmLivestockCatalog::get_place_coin_cost(const std::string& id) { return row_of(id).coins; }
std::shared_ptr<ItemData> FarmLivestockCatalog::get_place_material_item(const std::string& id) {
    return load(row_of(id).material);
}
int64_t FarmLivestockCatalog::get_place_material_amount(const std::string& id) { return row_of(id).material_amount; }

std::string FarmLivestockCatalog::format_place_cost_label(const std::string& id) {
    return FarmText::fmt("%d金 + %sx%d",
                         {std::to_string(get_place_coin_cost(id)), item_name_or(get_place_material_item(id), "材料"),
                          std::to_string(get_place_material_amount(id))});
}

std::shared_ptr<ItemData> FarmLivestockCatalog::get_meat_item(const std::string& id) { return load(row_of(id).meat); }
int64_t FarmLivestockCatalog::get_meat_yield(const std::string& id) { return row_of(id).meat_yield; }
std::string FarmLivestockCatalog::get_scene(const std::string& id) { return row_of(id).scene; }
std::string FarmLivestockCatalog::get_sheet_path(const std::string& id) { return row_of(id).sheet; }

Ref<Texture2D> FarmLivestockCatalog::get_species_icon(const std::string& id) {
    const std::string sheet_path = get_sheet_path(id);
    if (sheet_path.empty()) return nullptr;
    Ref<Texture2D> sheet = TextureLoader::load(sheet_path);
    // A placeholder counts as no picture, so the result is null instead of a cell cut out of the
    // placeholder.
    if (!sheet || sheet->is_placeholder()) return nullptr;
    const Image image = sheet->get_image();
    const double cell_w = double(image.get_width()) / double(ICON_COLUMNS);
    const double cell_h = double(image.get_height()) / double(ICON_ROWS);
    const int64_t column = ICON_FRAME % ICON_COLUMNS, row = ICON_FRAME / ICON_COLUMNS;
    // Sizes stay fractions until here, so a sheet that does not divide evenly has its cell edges
    // rounded only once. On a 192 x 256 sheet a cell is 32 x 32, and frame 18 in column 0, row 3
    // is cut from (0, 96).
    const Rect2i cell(int(std::lround(column * cell_w)), int(std::lround(row * cell_h)), int(std::lround(cell_w)),
                      int(std::lround(cell_h)));
    return Texture2D::create_from_image(image.get_region(cell));
}
