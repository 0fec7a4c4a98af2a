#pragma once
// CookingWorkshop (scene res://scenes/ui/cooking_workshop/cooking_workshop): the cooking pot's panel. The
// cooking level and its bar, a grid of the 36 recipes (locked ones too, tinted), the selected recipe's
// result and ingredients, and three cook buttons: once, ten times, and as many as the ingredients and the
// backpack allow. Ingredients are counted in and taken from the planting box first, then the backpack;
// the food goes into the backpack only. The game scene and the main menu each keep one and open it; it
// keeps working while the game is paused.
//
// A cook is all or nothing: when the backpack turns out not to hold every dish while they are placed, the
// sources and the backpack go back to how they were before the cook and the backpack-full dialog names
// the whole batch (no dish, no XP).
//
// Parts: "Panel" with "CloseButton", "CookingLevelLabel", "CookingXpProgress", "CookingXpBarLabel",
// "RecipeGrid" (in "RecipeScroll"), "IngredientLabel", "IngredientRow", "ResultIcon", "ResultName",
// "CookButton", "CookTenButton", "CookAllButton"; the dialog "CookingInfoDialog" is made on first need.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/cooking/cooking_recipe.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"

class Button;
class GridContainer;
class InventoryData;
class Label;
class PanelConfirmDialog;
class ProgressBar;
class TouchDragScrollContainer;

class CookingWorkshop : public Control, public GameWorkshopPanel {
    QM_CLASS(CookingWorkshop, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/cooking_workshop/cooking_workshop";
    static constexpr int64_t BATCH_COOK_COUNT = 10;
    static inline const Color INGREDIENT_COLOR{1.0f, 0.956863f, 0.839216f, 1.0f};
    static inline const Color INGREDIENT_INSUFFICIENT_COLOR{1.0f, 0.45f, 0.4f, 1.0f};
    static inline const Vector2 INGREDIENT_ICON_SIZE{16.0f, 16.0f};
    static constexpr int INGREDIENT_FONT_SIZE = 12;
    static inline const Color RECIPE_SELECTED_MODULATE{1.0f, 1.0f, 1.0f, 1.0f};
    static inline const Color RECIPE_UNSELECTED_MODULATE{0.55f, 0.55f, 0.55f, 1.0f};
    static inline const Color RECIPE_LOCKED_MODULATE{0.35f, 0.35f, 0.38f, 0.75f};
    static inline const Color RECIPE_LOCKED_SELECTED_MODULATE{0.55f, 0.5f, 0.45f, 1.0f};
    static constexpr float RECIPE_CELL_SIZE = 40.0f;
    static constexpr int RECIPE_COLUMNS = 5;
    static constexpr double LEVEL_UP_TOAST_SEC = 2.4;

    static constexpr const char* TITLE = "烹饪";
    static constexpr const char* MSG_LEVEL = "厨艺 Lv.%d";
    static constexpr const char* MSG_MAX_LEVEL = "满级";
    static constexpr const char* MSG_INGREDIENTS = "所需材料";
    static constexpr const char* MSG_INGREDIENTS_COLON = "所需材料：";
    static constexpr const char* MSG_COOK = "烹饪";
    static constexpr const char* MSG_COOK_TEN = "烹饪 x10";
    static constexpr const char* MSG_COOK_ALL = "全部烹饪（%d）";
    static constexpr const char* MSG_FULL_TITLE = "背包已满";
    static constexpr const char* MSG_FULL_TEXT = "背包已满，无法放入 %s ×%d。\n请先整理背包后再烹饪。";
    static constexpr const char* MSG_FULL_OK = "知道了";
    static constexpr const char* MSG_FOOD = "食物";
    static constexpr const char* MSG_LEVEL_UP = "厨艺提升至 Lv.{0}";

    CookingWorkshop();
    void _ready() override;

    void open(const std::shared_ptr<InventoryData>& backpack, const std::shared_ptr<InventoryData>& planting_box = {});
    void close();
    void toggle_panel(const std::shared_ptr<InventoryData>& backpack,
                      const std::shared_ptr<InventoryData>& planting_box = {});
    Signal<> closed;

    // GameWorkshopPanel.
    void open_workshop(const std::shared_ptr<InventoryData>& backpack,
                       const std::shared_ptr<InventoryData>& planting_box, Node* target) override;
    void close_workshop() override { close(); }
    Signal<>& closed_signal() override { return closed; }

    // The panel's operations as its buttons run them (public for the tests and the dev scene).
    void select_recipe(int index);
    void cook_times(int64_t times);
    int64_t get_max_cookable_count() const;
    std::vector<std::shared_ptr<InventoryData>> item_sources() const;
    const std::vector<CookingRecipeRef>& get_recipes() const { return _recipes; }
    int get_selected_index() const { return _selected; }
    const CookingRecipe* get_selected_recipe() const;

    Button* get_cook_button() const { return _cook; }
    Button* get_cook_ten_button() const { return _cook_ten; }
    Button* get_cook_all_button() const { return _cook_all; }
    Label* get_result_name() const { return _result_name; }
    Label* get_level_label() const { return _level_label; }
    Label* get_xp_bar_label() const { return _xp_label; }
    ProgressBar* get_xp_progress() const { return _xp_bar; }
    GridContainer* get_recipe_grid() const { return _grid; }
    GridContainer* get_ingredient_row() const { return _ingredient_row; }
    PanelConfirmDialog* get_info_dialog() const { return _dialog; }
    Control* get_panel() const { return _panel; }

private:
    void _build_grid();
    void _apply_tints();
    void _refresh_result();
    void _refresh_ingredients();
    void _refresh_buttons();
    void _refresh_level();
    void _show_full_dialog(int64_t dishes);
    void _layout();
    void _hook_inventories();
    void _unhook_inventories();

    std::shared_ptr<InventoryData> _backpack;
    std::shared_ptr<InventoryData> _planting_box;
    std::vector<CookingRecipeRef> _recipes;
    std::vector<Button*> _cells;
    int _selected = -1;
    Connection _backpack_hook;
    Connection _planting_hook;

    Control* _panel = nullptr;
    Button* _close = nullptr;
    Label* _level_label = nullptr;
    ProgressBar* _xp_bar = nullptr;
    Label* _xp_label = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    GridContainer* _grid = nullptr;
    Label* _ingredient_label = nullptr;
    GridContainer* _ingredient_row = nullptr;
    Button* _result_icon = nullptr;
    Label* _result_name = nullptr;
    Button* _cook = nullptr;
    Button* _cook_ten = nullptr;
    Button* _cook_all = nullptr;
    PanelConfirmDialog* _dialog = nullptr;
};
