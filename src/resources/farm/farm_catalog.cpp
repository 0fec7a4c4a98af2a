/*
 * Builds crop and pen records from fixed data, loading their items through ItemTemplates. Each
 * call returns new records and nothing is cached here, so callers should compare ids or template
 * paths, not record pointers. Finding a crop from an item goes by template path, and the seed
 * crafting check compares the crop's level with the player level that FarmLinks reports.
 */
#include "src/resources/farm/farm_catalog.hpp"

#include <algorithm>

#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_random.hpp"
#include "src/resources/farm/farm_text.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {
struct CropRow {
    const char* id;
    const char* name;
    const char* crop_path;
    const char* seed_path;
    double grow_sec;
    int64_t seed_craft_level;
};

// Row order is the order of get_all_crops() and of every lookup, so if two rows shared an item
// path the earlier one would win.
constexpr CropRow CROPS[] = {
    {FarmCatalog::CROP_WHEAT, "小麦", "res://resources/items/ingredients/小麦", "res://resources/items/farm/小麦种子",
     300.0, 5},
    {FarmCatalog::CROP_POTATO, "土豆", "res://resources/items/ingredients/土豆", "res://resources/items/farm/土豆种子",
     380.0, 15},
    {FarmCatalog::CROP_CARROT, "胡萝卜", "res://resources/items/ingredients/胡萝卜",
     "res://resources/items/farm/胡萝卜种子", 450.0, 30},
    {FarmCatalog::CROP_ONION, "洋葱", "res://resources/items/ingredients/洋葱", "res://resources/items/farm/洋葱种子",
     480.0, 45},
    {FarmCatalog::CROP_TOMATO, "番茄", "res://resources/items/ingredients/番茄", "res://resources/items/farm/番茄种子",
     480.0, 60},
    {FarmCatalog::CROP_LETTUCE, "生菜", "res://resources/items/ingredients/生菜", "res://resources/items/farm/生菜种子",
     400.0, FarmCatalog::MAX_SEED_CRAFT_UNLOCK_LEVEL},
};

std::shared_ptr<ItemData> load(const char* path) { return ItemTemplates::load_item(path, "FarmCatalog"); }

std::shared_ptr<FarmCropData> make_crop(const CropRow& row) {
    // The two zeros are the survival day and dungeon depth, so rows of this table differ in their
    // unlocks by seed crafting level alone.
    return std::make_shared<FarmCropData>(row.id, row.name, load(row.crop_path), load(row.seed_path), row.grow_sec, 0,
                                          0, row.seed_craft_level);
}

// Compares paths because the catalog's items are loaded separately from the item asked about. An
// empty path matches nothing; otherwise two items without a template would count as the same.
bool same_template(const ItemData* a, const std::shared_ptr<ItemData>& b) {
    if (a == nullptr || !b) return false;
    const std::string path = a->get_template_path();
    return !path.empty() && path == b->get_template_path();
}
} // namespace

// The seed crafting level is raised to at least 1, so 0 or a negative value is stored as 1; the
// other numbers are kept as given.
FarmCropData::FarmCropData(std::string id_, std::string name, std::shared_ptr<ItemData> crop,
                           std::shared_ptr<ItemData> seed, double grow_sec, int64_t day, int64_t depth,
                           int64_t seed_craft_level)
    : id(std::move(id_)), display_name(std::move(name)), crop_item(std::move(crop)), seed_item(std::move(seed)),
      grow_duration_sec(grow_sec), unlock_survival_day(day), unlock_dungeon_depth(depth),
      unlock_seed_craft_level(std::max<int64_t>(1, seed_craft_level)) {}

std::string FarmAnimalPenData::get_feed_item_name() const {
    return feed_item ? ItemDisplay::get_item_name(feed_item.get()) : std::string("饲料");
}

// A negative count means the owned amount is not known and selects the wording without it, while 0
// is a real count and is shown. The required amount is shown as at least 1.
std::string FarmAnimalPenData::format_feed_shortage_message(int64_t owned) const {
    const int64_t amount = std::max<int64_t>(1, feed_amount);
    if (owned >= 0)
        return FarmText::fmt("喂食需要 %s x%d（当前 %d）",
                             {get_feed_item_name(), std::to_string(amount), std::to_string(owned)});
    return FarmText::fmt("喂食需要 %s x%d，背包不足", {get_feed_item_name(), std::to_string(amount)});
}

std::vector<std::shared_ptr<FarmCropData>> FarmCatalog::get_all_crops() {
    std::vector<std::shared_ptr<FarmCropData>> out;
    out.reserve(std::size(CROPS));
    for (const CropRow& row : CROPS) out.push_back(make_crop(row));
    return out;
}

// Compares ids on the raw rows first, so only the matching crop has its items loaded; an unknown
// id gives null.
std::shared_ptr<FarmCropData> FarmCatalog::get_crop(const std::string& crop_id) {
    for (const CropRow& row : CROPS)
        if (crop_id == row.id) return make_crop(row);
    return nullptr;
}

std::shared_ptr<FarmCropData> FarmCatalog::get_crop_for_seed(const ItemData* item) {
    if (item == nullptr) return nullptr;
    // Builds every crop with both its items before the first comparison, which makes this dearer
    // than get_crop(). The returned shared pointer keeps the match alive after the temporary list
    // is gone.
    for (auto& crop : get_all_crops())
        if (same_template(item, crop->seed_item)) return crop;
    return nullptr;
}

std::shared_ptr<FarmCropData> FarmCatalog::get_crop_for_crop_item(const ItemData* item) {
    if (item == nullptr) return nullptr;
    for (auto& crop : get_all_crops())
        if (same_template(item, crop->crop_item)) return crop;
    return nullptr;
}

bool FarmCatalog::is_crop_unlocked_for_seed_craft(const FarmCropData* crop) {
    // Without a known player level every crop counts as locked.
    if (crop == nullptr || !FarmLinks::has_player_level()) return false;
    // The bound is inclusive: at level 30 wheat (5), potato (15) and carrot (30) are open, while
    // onion (45) stays locked.
    return FarmLinks::player_level() >= crop->unlock_seed_craft_level;
}

// An empty string means crafting is allowed. Null is answered first because the unlock check
// returns false for it too, and the message below reads the crop's level.
std::string FarmCatalog::get_seed_craft_block_reason(const FarmCropData* crop) {
    if (crop == nullptr) return MSG_UNKNOWN_CROP;
    if (is_crop_unlocked_for_seed_craft(crop)) return "";
    // The required level comes first, then the player's: tomato at level 40 fills in 60 and 40.
    return FarmText::fmt(MSG_SEED_CRAFT_LEVEL,
                         {std::to_string(crop->unlock_seed_craft_level), std::to_string(FarmLinks::player_level())});
}

// Any other id gets 1 slot, even one for which get_pen() returns null, so the result does not
// prove that the pen exists.
int64_t FarmCatalog::get_default_pen_slots(const std::string& pen_id) {
    return pen_id == PEN_CHICKEN ? DEFAULT_CHICKEN_SLOTS : 1;
}

int64_t FarmCatalog::roll_harvest_yield(FarmRandom& random) {
    return random.randi_range(HARVEST_YIELD_MIN, HARVEST_YIELD_MAX);
}

std::vector<std::shared_ptr<FarmAnimalPenData>> FarmCatalog::get_all_pens() { return {get_pen(PEN_CHICKEN)}; }

// The single place where a pen is defined; get_all_pens() takes its entry from here, so a further
// pen needs a branch here and an entry there.
std::shared_ptr<FarmAnimalPenData> FarmCatalog::get_pen(const std::string& pen_id) {
    if (pen_id != PEN_CHICKEN) return nullptr;
    auto pen = std::make_shared<FarmAnimalPenData>();
    pen->pen_id = PEN_CHICKEN;
    pen->display_name = "鸡舍";
    pen->product_item = load("res://resources/items/ingredients/鸡蛋");
    // The same path as the wheat crop's item in the table above, so harvested wheat serves as
    // feed; a change to one path has to be made in both.
    pen->feed_item = load("res://resources/items/ingredients/小麦");
    pen->feed_amount = 1;
    pen->produce_interval_sec = CHICKEN_PRODUCE_INTERVAL_SEC;
    pen->satiety_duration_sec = CHICKEN_SATIETY_DURATION_SEC;
    pen->max_slots = MAX_CHICKEN_SLOTS;
    pen->max_pending_qty = MAX_CHICKEN_PENDING_EGGS;
    return pen;
}
