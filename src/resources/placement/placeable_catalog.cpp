/*
 * Turns the JSON table of placeable kinds into typed rows and answers lookups by kind id from
 * them. Each lookup goes through rows(), which asks the resource loader for the table and rebuilds
 * the rows only when a different table object comes back. Unlisted ids get a neutral answer: null,
 * false, the default slot count or an empty path.
 */
#include "src/resources/placement/placeable_catalog.hpp"

#include <memory>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"

namespace {
PlaceableCatalog::Content content_of(const std::string& text) {
    if (text == "slots") return PlaceableCatalog::Content::SLOTS;
    if (text == "equip_slots") return PlaceableCatalog::Content::EQUIP_SLOTS;
    if (text == "weapon_slots") return PlaceableCatalog::Content::WEAPON_SLOTS;
    return PlaceableCatalog::Content::NONE;
}

std::vector<PlaceableCatalog::Row> load_rows(const std::shared_ptr<const Json>& table) {
    std::vector<PlaceableCatalog::Row> out;
    if (table == nullptr) {
        push_error("PlaceableCatalog: the table of placeable kinds is missing");
        return out;
    }
    for (const Json& r : JsonUtil::get_array(*table, "rows")) {
        PlaceableCatalog::Row row;
        row.id = JsonUtil::get_string(r, "id", "");
        // The id is the lookup key and find refuses an empty one, so such a row could never be
        // reached.
        if (row.id.empty()) continue;
        row.display_name = JsonUtil::get_string(r, "name", "");
        row.content = content_of(JsonUtil::get_string(r, "content", "none"));
        row.slot_count = JsonUtil::has(r, "slot_count") ? JsonUtil::get_int(r, "slot_count", -1) : -1;
        row.scene = JsonUtil::get_string(r, "scene", "");
        row.lazy = JsonUtil::get_bool(r, "lazy", false);
        row.building = JsonUtil::get_bool(r, "building", false);
        out.push_back(std::move(row));
    }
    return out;
}
} // namespace

const std::vector<PlaceableCatalog::Row>& PlaceableCatalog::rows() {
    // Read again whenever the loader hands out another table (its cache was cleared, the data moved).
    static std::shared_ptr<const Json> source;
    static std::vector<Row> table;
    static bool loaded = false;
    std::shared_ptr<const Json> now = ResourceLoader::load_json(DATA_PATH);
    // The flag makes the first call run load_rows even when the loader returned null, which equals
    // the initial source. A missing table is then reported once, not on every lookup while it
    // stays missing.
    if (!loaded || now != source) {
        loaded = true;
        source = now;
        table = load_rows(now);
    }
    return table;
}

// The pointer leads into the shared table and dangles once rows() rebuilds it, so use it at once
// and do not store it.
const PlaceableCatalog::Row* PlaceableCatalog::find(const std::string& placeable_id) {
    if (placeable_id.empty()) return nullptr;
    for (const Row& row : rows())
        if (row.id == placeable_id) return &row;
    return nullptr;
}

bool PlaceableCatalog::is_building(const std::string& placeable_id) {
    const Row* row = find(placeable_id);
    return row != nullptr && row->building;
}

int64_t PlaceableCatalog::slot_count(const std::string& placeable_id) {
    const Row* row = find(placeable_id);
    return row != nullptr && row->slot_count >= 0 ? row->slot_count : DEFAULT_SLOT_COUNT;
}

std::string PlaceableCatalog::item_path(const std::string& placeable_id) {
    return find(placeable_id) != nullptr ? std::string(ITEM_FOLDER) + placeable_id : std::string();
}
