/*
 * Registers the item and inventory kinds with the resource loader and turns item paths into shared
 * templates. A requested path is first mapped to its present place, then checked for form and
 * folder, and only then given to the loader. Registration has to come before loading, so it runs
 * at start-up and again, harmlessly, on each load that passes the checks.
 */
#include "src/resources/items/item_templates.hpp"

#include <utility>

#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_data_placeable.hpp"

namespace {

// T needs a default constructor and a read_template that takes the JSON; the loader receives the
// filled object as a plain Resource.
template <class T>
void register_inventory_kind(const char* name) {
    ResourceLoader::register_kind(name, [](const Json& data, const std::string&) -> Ref<Resource> {
        auto inventory = std::make_shared<T>();
        inventory->read_template(data);
        return inventory;
    });
}

// This initialiser exists for its side effect. The order of static initialisers across source
// files is not fixed, which is why load_item also calls the registration itself.
const bool g_kinds_registered_at_start = [] {
    ItemTemplates::ensure_kinds_registered();
    return true;
}();

} // namespace

void ItemTemplates::ensure_kinds_registered() {
    static bool done = false;
    if (done) {
        return;
    }
    // Set before the registrations, so a call made while they run returns at once instead of
    // starting over.
    done = true;
    ItemTemplates::register_item_kind<ItemData>("ItemData");
    ItemTemplates::register_item_kind<ItemDataPlaceable>("ItemDataPlaceable");
    ItemTemplates::register_item_kind<ItemDataConsumable>("ItemDataConsumable");
    ItemTemplates::register_item_kind<ItemDataConsumableBuff>("ItemDataConsumableBuff");
    ItemTemplates::register_item_kind<ItemDataFood>("ItemDataFood");
    ItemTemplates::register_item_kind<ItemDataTool>("ItemDataTool");
    ItemTemplates::register_item_kind<ItemDataFishingRod>("ItemDataFishingRod");
    ItemTemplates::register_item_kind<ItemDataFish>("ItemDataFish");
    ItemTemplates::register_item_kind<ItemDataBait>("ItemDataBait");
    ItemTemplates::register_item_kind<ItemDataEquip>("ItemDataEquip");
    ItemTemplates::register_item_kind<ItemDataEquipHelmet>("ItemDataEquipHelmet");
    ItemTemplates::register_item_kind<ItemDataEquipArmor>("ItemDataEquipArmor");
    ItemTemplates::register_item_kind<ItemDataEquipNecklace>("ItemDataEquipNecklace");
    ItemTemplates::register_item_kind<ItemDataEquipGloves>("ItemDataEquipGloves");
    ItemTemplates::register_item_kind<ItemDataEquipPants>("ItemDataEquipPants");
    ItemTemplates::register_item_kind<ItemDataEquipShoes>("ItemDataEquipShoes");
    ItemTemplates::register_item_kind<ItemDataAffixedTool>("ItemDataAffixedTool");
    ItemTemplates::register_item_kind<ItemDataAffixedEquip>("ItemDataAffixedEquip");
    register_inventory_kind<InventoryData>("InventoryData");
    register_inventory_kind<InventoryDataEquip>("InventoryDataEquip");
}

bool ItemTemplates::is_normalised_res_path(const std::string& path) {
    static const std::string scheme = "res://";
    if (path.size() <= scheme.size() || path.compare(0, scheme.size(), scheme) != 0) {
        return false;
    }
    std::string rest = path.substr(scheme.size());
    if (rest.front() == '/' || rest.back() == '/') {
        return false;
    }
    size_t start = 0;
    // Walks the segments between slashes. For "items/a" it takes "items" from 0 to 5, then "a"
    // from 6 to 7, and stops when start reaches 8.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        std::string segment = rest.substr(start, end - start);
        // An empty segment means a doubled slash. The dots are refused only as a whole segment, so
        // a name such as "a..b" passes.
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    // The bytes must be read as unsigned: where char is signed, the UTF-8 bytes of Chinese file
    // names would be negative and fail the test for control characters.
    for (unsigned char c : rest) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

bool ItemTemplates::is_res_path_under(const std::string& path, const std::string& prefix) {
    // The length test refuses the prefix itself; something has to follow it.
    return is_normalised_res_path(path) && ResourceLoader::is_safe_res_path(path, prefix) &&
           path.size() > prefix.size();
}

bool ItemTemplates::is_item_template_path(const std::string& path) {
    return is_res_path_under(path, "res://resources/items/") || is_res_path_under(path, "res://resources/tools/") ||
           is_res_path_under(path, "res://resources/equip/");
}

// Returns a reference either into the static table or to the argument itself, so the argument must
// outlive the result. The lookup is a single exact step, not a chain: if a template moves again,
// its older rows must name the newest place directly.
const std::string& ItemTemplates::current_template_path(const std::string& path) {
    // Old path, new path.
    static const std::pair<std::string, std::string> MOVED[] = {
        {"res://resources/items/ingredients/红蘑菇", "res://resources/items/ingredients/红色蘑菇"},
        {"res://resources/items/ingredients/蓝蘑菇", "res://resources/items/ingredients/蓝色蘑菇"},
    };
    for (const auto& [was, now] : MOVED)
        if (path == was) return now;
    return path;
}

// Tests the path as given, without mapping moved templates, so an old path has to go through
// current_template_path first.
bool ItemTemplates::template_exists(const std::string& path) {
    return is_item_template_path(path) && ResourceLoader::exists(path);
}

std::shared_ptr<ItemData> ItemTemplates::load_item(const std::string& given, const char* who) {
    if (given.empty()) {
        return nullptr;
    }
    // Mapping comes before the check, so the folder rule and the warning both apply to the path
    // that would really be loaded.
    const std::string& path = current_template_path(given);
    if (!is_item_template_path(path)) {
        push_warning(std::string(who) + ": refused item path '" + path + "' (not a packaged item template)");
        return nullptr;
    }
    ensure_kinds_registered();
    // A missing file gives none without a message (and is not cached); a loaded one comes from the
    // loader's cache without touching the disk again.
    std::string missing;
    // The cast yields null for a resource that is not an item. Callers share the cached object, so
    // a change made through the result shows up in later loads of the same path.
    return std::dynamic_pointer_cast<ItemData>(ResourceLoader::load(path, &missing));
}
