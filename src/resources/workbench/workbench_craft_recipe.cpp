/*
 * Holds the data of one recipe and turns its result template into new items. Both constructors end
 * in `_load_result`, which leaves `result_item` null when nothing can be loaded, and the other
 * methods accept that state. `create_result_instance` tries the path again on each call, so a
 * result that failed to load at construction can still be made later.
 */
#include "src/resources/workbench/workbench_craft_recipe.hpp"

#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

WorkbenchCraftRecipe::WorkbenchCraftRecipe(std::string id_, std::string name, std::string desc,
                                           std::vector<CookingIngredient> items, const std::string& result_path,
                                           int64_t amount, int64_t level, int64_t limit)
    : id(std::move(id_)), display_name(std::move(name)), description(std::move(desc)), ingredients(std::move(items)),
      result_item_path(result_path), result_amount(amount), required_level(level), max_total_crafts(limit) {
    _load_result();
}

WorkbenchCraftRecipe::WorkbenchCraftRecipe(std::string id_, std::string name, std::string desc,
                                           std::vector<CookingIngredient> items, std::shared_ptr<ItemData> result,
                                           int64_t amount, int64_t level, int64_t limit)
    : id(std::move(id_)), display_name(std::move(name)), description(std::move(desc)), ingredients(std::move(items)),
      result_item(std::move(result)), result_amount(amount), required_level(level), max_total_crafts(limit) {
    // Keeps the template's source path so that later instances can be loaded from it. With a null
    // result the path stays empty, and `_load_result` then has nothing to load.
    if (result_item && !result_item->get_source_path().empty()) result_item_path = result_item->get_source_path();
    _load_result();
}

void WorkbenchCraftRecipe::_load_result() {
    if (result_item || result_item_path.empty()) return;
    result_item = ItemTemplates::load_item(result_item_path, "WorkbenchCraftRecipe");
}

Ref<Texture2D> WorkbenchCraftRecipe::get_preview_texture() const {
    return result_item ? ItemDisplay::get_texture(result_item.get()) : nullptr;
}

// The path comes from the recipe, then the template's source path, then its `template_item_path`.
// If nothing loads from it, the held template is copied instead. The caller gets a duplicate, not
// the recipe's own template.
std::shared_ptr<ItemData> WorkbenchCraftRecipe::create_result_instance() const {
    std::string path = result_item_path;
    if (path.empty() && result_item)
        path =
            !result_item->get_source_path().empty() ? result_item->get_source_path() : result_item->template_item_path;
    std::shared_ptr<ItemData> loaded = path.empty() ? nullptr : ItemTemplates::load_item(path, "WorkbenchCraftRecipe");
    if (!loaded) return result_item ? result_item->duplicate_item(true) : nullptr;
    std::shared_ptr<ItemData> copy = loaded->duplicate_item(true);
    // Records which template the copy came from; the fallback copy above does not get this stamp.
    if (copy) copy->template_item_path = path;
    return copy;
}

// A recipe without ingredients is complete as soon as its result is loaded.
bool WorkbenchCraftRecipe::is_complete() const {
    if (!result_item) return false;
    for (const CookingIngredient& ingredient : ingredients)
        if (!ingredient.item_data) return false;
    return true;
}
