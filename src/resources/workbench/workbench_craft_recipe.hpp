#pragma once
// WorkbenchCraftRecipe: one thing the workbench makes: its id (the key of the craft counts), title and
// description (translation keys), the ingredients in payment order, the result (a template path, with the
// template itself when it is packaged), the results per craft, the level gate and the lifetime limit
// (0: none).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"
#include "src/resources/cooking/cooking_ingredient.hpp"

class ItemData;

class WorkbenchCraftRecipe {
public:
    std::string id;
    std::string display_name;
    std::string description;
    std::vector<CookingIngredient> ingredients;
    std::shared_ptr<ItemData> result_item;
    std::string result_item_path;
    int64_t result_amount = 1;
    int64_t required_level = 1;
    int64_t max_total_crafts = 0;

    // The result by path; the template is loaded when one is packaged there.
    WorkbenchCraftRecipe(std::string id_, std::string name, std::string desc, std::vector<CookingIngredient> items,
                         const std::string& result_path, int64_t amount = 1, int64_t level = 1, int64_t limit = 0);
    // The result as a template (its path is kept when it has one).
    WorkbenchCraftRecipe(std::string id_, std::string name, std::string desc, std::vector<CookingIngredient> items,
                         std::shared_ptr<ItemData> result, int64_t amount = 1, int64_t level = 1, int64_t limit = 0);

    bool has_limit() const { return max_total_crafts > 0; }
    Ref<Texture2D> get_preview_texture() const;
    // A new item for one craft result, or none when the result cannot be made.
    std::shared_ptr<ItemData> create_result_instance() const;
    // Whether every ingredient's template and the result's are packaged.
    bool is_complete() const;

private:
    void _load_result();
};
