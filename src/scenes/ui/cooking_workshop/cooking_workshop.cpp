/*
 * Lets the player pick a recipe from a grid and cook it from the items in the backpack and the
 * planting box. open() takes the inventories, builds the grid and selects a recipe; the selection
 * then drives the result, ingredient and button refreshes, which inventory updates and cooking run
 * again. cook_times() does the work inside a transaction, so a cook that cannot be finished or
 * paid back is undone. The selection is an index into _recipes, and _cells follows the same order.
 */
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"

#include <algorithm>
#include <climits>

#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(CookingWorkshop::SCENE_PATH, CookingWorkshop)

namespace {
constexpr Vector2 PREFERRED_SIZE{372.0f, 240.0f};
constexpr float EDGE_MARGIN = 8.0f;
std::string tr(const char* key) { return LocaleManager::tr(key); }
} // namespace

// Builds the widgets only. Signals, the process mode and the theme wait for _ready(), and recipe
// cells for the first open().
CookingWorkshop::CookingWorkshop() {
    set_name("CookingWorkshop");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    const UiKit::Modal modal = UiKit::modal(this);
    _panel = modal.panel;
    VBoxContainer* column = UiKit::column(_panel, 4);

    auto* header = column->make_child<HBoxContainer>();
    header->set_name("Header");
    header->set_separation(8);
    UiKit::title(header, TITLE);
    _level_label = UiKit::label(header, "", "", "CookingLevelLabel");
    // Taking the spare width here pushes the close button to the right end of the header.
    _level_label->set_h_size_flags(SIZE_EXPAND_FILL);
    _level_label->set_vertical_alignment(VerticalAlignment::CENTER);
    _close = UiKit::button(header, "CloseButton", "关闭", GameTheme::SMALL_BUTTON);

    _xp_bar = column->make_child<ProgressBar>();
    _xp_bar->set_name("CookingXpProgress");
    _xp_bar->set_show_percentage(false);
    _xp_bar->set_custom_minimum_size({0.0f, 12.0f});
    // The label is a child of the bar and fills it, so the XP numbers stand on the bar in place of
    // its own percentage.
    _xp_label = UiKit::label(_xp_bar, "", GameTheme::DIM_LABEL, "CookingXpBarLabel");
    _xp_label->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _xp_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _xp_label->set_vertical_alignment(VerticalAlignment::CENTER);

    auto* body = column->make_child<HBoxContainer>();
    body->set_name("Body");
    body->set_separation(6);
    body->set_v_size_flags(SIZE_EXPAND_FILL);
    _scroll = body->make_child<TouchDragScrollContainer>();
    _scroll->set_name("RecipeScroll");
    _scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    // The width is the cells, the 2 px gaps between them and 8 px more; 5 columns of 30 px would
    // need 150 + 8 + 8 = 166. The 2 must match h_separation below.
    _scroll->set_custom_minimum_size({RECIPE_COLUMNS * RECIPE_CELL_SIZE + (RECIPE_COLUMNS - 1) * 2.0f + 8.0f, 0.0f});
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _grid = _scroll->make_child<GridContainer>();
    _grid->set_name("RecipeGrid");
    _grid->set_columns(RECIPE_COLUMNS);
    _grid->add_theme_constant_override("h_separation", 2);
    _grid->add_theme_constant_override("v_separation", 2);

    auto* side = body->make_child<VBoxContainer>();
    side->set_name("Detail");
    side->set_separation(4);
    side->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* result_row = side->make_child<HBoxContainer>();
    result_row->set_separation(4);
    // A button and not a plain picture, so that a press can open the item's info popup.
    _result_icon = result_row->make_child<Button>();
    _result_icon->set_name("ResultIcon");
    _result_icon->set_flat(true);
    _result_icon->set_expand_icon(true);
    _result_icon->set_custom_minimum_size({28.0f, 28.0f});
    _result_name = UiKit::label(result_row, "", "", "ResultName");
    _result_name->set_autowrap_mode(TextWrap::WORD);
    _result_name->set_h_size_flags(SIZE_EXPAND_FILL);
    _result_name->set_vertical_alignment(VerticalAlignment::CENTER);
    _ingredient_label = UiKit::label(side, MSG_INGREDIENTS, GameTheme::DIM_LABEL, "IngredientLabel");
    _ingredient_row = side->make_child<GridContainer>();
    _ingredient_row->set_name("IngredientRow");
    _ingredient_row->set_columns(3);
    _ingredient_row->add_theme_constant_override("h_separation", 4);
    _ingredient_row->add_theme_constant_override("v_separation", 2);
    _ingredient_row->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* buttons = side->make_child<VBoxContainer>();
    buttons->set_name("CookButtons");
    buttons->set_separation(3);
    _cook = UiKit::button(buttons, "CookButton", MSG_COOK);
    _cook_ten = UiKit::button(buttons, "CookTenButton", MSG_COOK_TEN);
    _cook_all = UiKit::button(buttons, "CookAllButton", "");
}

void CookingWorkshop::_ready() {
    // Keeps the panel working while the scene tree is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    _close->pressed.connect([this] { close(); }, this);
    _cook->pressed.connect([this] { cook_times(1); }, this);
    _cook_ten->pressed.connect([this] { cook_times(BATCH_COOK_COUNT); }, this);
    _cook_all->pressed.connect(
        [this] {
            // The count is worked out again at the press instead of being read from the button's
            // text, so it fits the inventories as they are now.
            if (const int64_t most = get_max_cookable_count(); most > 0) cook_times(most);
        },
        this);
    _result_icon->pressed.connect(
        [this] {
            if (const CookingRecipe* recipe = get_selected_recipe(); recipe && recipe->result_item)
                ItemInfoPopup::toggle(this, recipe->result_item, _result_icon);
        },
        this);
    _scroll->bind_content_container(_grid);
    // The recipe cells are made when the panel first opens (open() builds the grid), not with the screen
    // that holds it hidden.
    if (auto* cooking = autoload<CookingManager>())
        cooking->cooking_changed.connect(
            [this](int64_t, int64_t, int64_t) {
                // The level is refreshed even while the panel is hidden; cells, result and buttons
                // only matter on screen, and open() renews them anyway.
                _refresh_level();
                if (!is_visible()) return;
                // Cells, tints and tooltips follow the new level; the order stays, so the selection does too.
                _build_grid();
                if (_selected >= 0) _refresh_result();
                _refresh_buttons();
            },
            this);
    Viewport::main().size_changed.connect([this] { _layout(); }, this);
    _layout();
    _refresh_level();
    hide();
}

void CookingWorkshop::_layout() { UiKit::fit_modal_panel(this, _panel, PREFERRED_SIZE, EDGE_MARGIN); }

// ---------------------------------------------------------------- opening and closing

void CookingWorkshop::open(const std::shared_ptr<InventoryData>& backpack,
                           const std::shared_ptr<InventoryData>& planting_box) {
    _backpack = backpack;
    _planting_box = planting_box;
    // A caller may pass no planting box; the one registered with the player manager then takes its
    // place, if there is a manager.
    if (!_planting_box)
        if (auto* manager = autoload<PlayerManager>()) _planting_box = manager->get_registered_planting_box_inventory();
    _hook_inventories();
    _build_grid();
    // select_recipe() ignores the index already selected. Clearing the selection makes it run
    // fully even when the same recipe is chosen again.
    _selected = -1;
    // The first unlocked recipe is selected: with 0 and 1 locked and 2 unlocked it is 2. If all
    // are locked it is 0, so the panel still shows a recipe and why it is locked; an empty catalog
    // gives -1.
    int first = _recipes.empty() ? -1 : 0;
    for (size_t i = 0; i < _recipes.size(); ++i)
        if (CookingCatalog::is_recipe_unlocked(_recipes[i].get())) {
            first = int(i);
            break;
        }
    if (first >= 0) select_recipe(first);
    // With an empty catalog select_recipe() never ran, and these calls clear what an earlier
    // opening left in the detail side.
    _refresh_result();
    _refresh_ingredients();
    _refresh_buttons();
    _refresh_level();
    _layout();
    // Switched on under this panel as the key; close() switches it off with the same key, so every
    // way out of the panel should go through close().
    ItemInfoPopup::set_overlay_input_block(this, true);
    show();
    if (auto* audio = autoload<AudioManager>()) audio->play_cooking_sfx();
}

void CookingWorkshop::open_workshop(const std::shared_ptr<InventoryData>& backpack,
                                    const std::shared_ptr<InventoryData>& planting_box, Node*) {
    open(backpack, planting_box);
}

// The signal goes out last, when the panel is hidden and the hooks are gone, so a listener may
// open it again at once. The cleared selection also makes a late cook_times() return without
// cooking.
void CookingWorkshop::close() {
    ItemInfoPopup::hide();
    ItemInfoPopup::set_overlay_input_block(this, false);
    _unhook_inventories();
    _selected = -1;
    hide();
    closed.emit();
}

void CookingWorkshop::toggle_panel(const std::shared_ptr<InventoryData>& backpack,
                                   const std::shared_ptr<InventoryData>& planting_box) {
    if (is_visible())
        close();
    else
        open(backpack, planting_box);
}

void CookingWorkshop::_hook_inventories() {
    // Old connections go first; otherwise opening again with other inventories would leave the
    // former ones refreshing this panel.
    _unhook_inventories();
    auto refresh = [this](InventoryData*) {
        // open() fills the panel before it shows it, so updates that arrive while it is hidden can
        // be dropped.
        if (!is_visible() || _selected < 0) return;
        _refresh_ingredients();
        _refresh_buttons();
    };
    if (_backpack) _backpack_hook = _backpack->inventory_updated.connect(refresh, this);
    // When one inventory serves as both, it is hooked once, which avoids a double refresh for each
    // update.
    if (_planting_box && _planting_box != _backpack)
        _planting_hook = _planting_box->inventory_updated.connect(refresh, this);
}

void CookingWorkshop::_unhook_inventories() {
    _backpack_hook.disconnect();
    _planting_hook.disconnect();
}

// Gives the inventories that ingredients are counted in and paid from. Without a backpack the list
// is empty, and an inventory used as both backpack and box is not added a second time here.
std::vector<std::shared_ptr<InventoryData>> CookingWorkshop::item_sources() const {
    if (!_backpack) return {};
    if (auto* manager = autoload<PlayerManager>()) {
        std::vector<std::shared_ptr<InventoryData>> sources = manager->get_farm_item_inventories(_backpack);
        // The box handed to this panel comes first even when the player manager has none registered.
        if (_planting_box && _planting_box != _backpack &&
            std::find(sources.begin(), sources.end(), _planting_box) == sources.end())
            sources.insert(sources.begin(), _planting_box);
        return sources;
    }
    if (_planting_box && _planting_box != _backpack) return {_planting_box, _backpack};
    return {_backpack};
}

// ---------------------------------------------------------------- the grid and the selection

void CookingWorkshop::_build_grid() {
    // A fresh recipe list at every build; the cells are made once (one per recipe, in catalog order) and
    // take the new list's icons and tooltips.
    _recipes = CookingCatalog::get_all_recipes();
    // Cells are added but never removed. If a later list is shorter, say 10 recipes for 12 cells,
    // the loop below hides cells 10 and 11.
    while (_cells.size() < _recipes.size()) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate("res://scenes/ui/animated_button/animated_button");
        // Falls back to a plain button when the scene is missing or its root is not a Button, so
        // the static_cast below holds.
        if (dynamic_cast<Button*>(made.get()) == nullptr) made = std::make_unique<Button>();
        auto* cell = static_cast<Button*>(made.get());
        // The index is fixed when the cell is made, so cell 3 selects whatever recipe stands at 3
        // in the current list. The catalog must keep its order between builds for the selection to
        // stay on the same recipe.
        const int index = int(_cells.size());
        cell->set_name("Recipe" + std::to_string(index));
        cell->set_text("");
        cell->set_custom_minimum_size({RECIPE_CELL_SIZE, RECIPE_CELL_SIZE});
        cell->set_expand_icon(true);
        cell->pressed.connect([this, index] { select_recipe(index); }, this);
        _grid->add_child(std::move(made));
        _scroll->register_interactive_control(cell);
        // The grid owns the button after the move above; _cells keeps a plain pointer, which is
        // valid because cells stay in the grid.
        _cells.push_back(cell);
    }
    for (size_t i = 0; i < _cells.size(); ++i) {
        Button* cell = _cells[i];
        cell->set_visible(i < _recipes.size());
        if (i >= _recipes.size()) continue;
        const CookingRecipe& recipe = *_recipes[i];
        cell->set_icon(recipe.get_preview_texture());
        std::string tip = recipe.get_localized_display_name();
        if (!CookingCatalog::is_recipe_unlocked(&recipe))
            tip.append("\n").append(CookingCatalog::get_recipe_unlock_block_reason(&recipe));
        cell->set_tooltip_text(tip);
    }
    _apply_tints();
}

// The pointer belongs to an entry of _recipes, which _build_grid() replaces: fetch it anew after a
// rebuild. No selection or an index past the list gives null.
const CookingRecipe* CookingWorkshop::get_selected_recipe() const {
    return _selected >= 0 && _selected < int(_recipes.size()) ? _recipes[size_t(_selected)].get() : nullptr;
}

void CookingWorkshop::select_recipe(int index) {
    // Locked recipes pass this check: they can be selected and read, while _refresh_buttons() and
    // cook_times() refuse to cook them.
    if (index < 0 || index >= int(_recipes.size()) || index == _selected) return;
    _selected = index;
    _apply_tints();
    _refresh_result();
    _refresh_ingredients();
    _refresh_buttons();
}

void CookingWorkshop::_apply_tints() {
    for (size_t i = 0; i < _cells.size() && i < _recipes.size(); ++i) {
        const bool unlocked = CookingCatalog::is_recipe_unlocked(_recipes[i].get());
        const bool selected = int(i) == _selected;
        // Lock and selection are combined into four tints, so a locked recipe still shows when it
        // is the selected one.
        _cells[i]->set_modulate(unlocked ? (selected ? RECIPE_SELECTED_MODULATE : RECIPE_UNSELECTED_MODULATE)
                                         : (selected ? RECIPE_LOCKED_SELECTED_MODULATE : RECIPE_LOCKED_MODULATE));
    }
}

// ---------------------------------------------------------------- the detail side

void CookingWorkshop::_refresh_result() {
    const CookingRecipe* recipe = get_selected_recipe();
    if (recipe == nullptr) {
        _result_icon->set_icon(Ref<Texture2D>());
        _result_name->set_text("");
        return;
    }
    if (Ref<Texture2D> icon = recipe->get_preview_texture()) _result_icon->set_icon(icon);
    std::string line = TextFormat::fill(LocaleManager::tr("%s（x%d）"),
                                        {recipe->get_localized_display_name(), std::to_string(recipe->result_amount)});
    // A locked recipe gets the reason behind its name, so the player sees why the cook button is
    // disabled.
    if (!CookingCatalog::is_recipe_unlocked(recipe))
        line += TextFormat::fill(" · %s", {CookingCatalog::get_recipe_unlock_block_reason(recipe)});
    _result_name->set_text(line);
}

void CookingWorkshop::_refresh_ingredients() {
    // The popup may be anchored to one of the entries freed below, so it closes first.
    ItemInfoPopup::hide();
    for (Node* child : _ingredient_row->get_children()) child->queue_free();
    const CookingRecipe* recipe = get_selected_recipe();
    if (recipe == nullptr) {
        _ingredient_label->set_text(tr(MSG_INGREDIENTS));
        return;
    }
    _ingredient_label->set_text(tr(MSG_INGREDIENTS_COLON));
    const auto sources = item_sources();
    for (const CookingIngredient& ing : recipe->ingredients) {
        // Entries without an item or with an amount of 0 or less are no requirement; the cookable
        // count and the refund skip them by the same test.
        if (!ing.item_data || ing.amount <= 0) continue;
        // The colour answers for one dish, counted over all sources together: needing 3, with 2 in
        // the box and 1 in the backpack, is enough.
        const bool enough = CookingCatalog::count_item_sources(sources, ing.item_data.get()) >= ing.amount;
        auto* entry = _ingredient_row->make_child<ItemIconCount>();
        entry->setup(ing.item_data, ing.amount, enough ? INGREDIENT_COLOR : INGREDIENT_INSUFFICIENT_COLOR,
                     INGREDIENT_ICON_SIZE, INGREDIENT_FONT_SIZE);
        entry->info_requested.connect(
            [this](std::shared_ptr<ItemData> item, Control* anchor) { ItemInfoPopup::toggle(this, item, anchor); },
            this);
    }
}

// The cook and cook-ten buttons look at ingredients alone; lack of room is found by cook_times(),
// which explains it in a dialog. The cook-all count includes room, so it can be 0 and disabled
// while a single cook is still offered.
void CookingWorkshop::_refresh_buttons() {
    const CookingRecipe* recipe = get_selected_recipe();
    if (recipe == nullptr || !CookingCatalog::is_recipe_unlocked(recipe)) {
        _cook->set_disabled(true);
        _cook_ten->hide();
        _cook_all->hide();
        return;
    }
    const auto sources = item_sources();
    _cook->set_disabled(!CookingCatalog::can_pay_recipe_times_sources(sources, recipe, 1));
    _cook_ten->set_visible(CookingCatalog::can_pay_recipe_times_sources(sources, recipe, BATCH_COOK_COUNT));
    const int64_t most = get_max_cookable_count();
    // The branch for locked recipes hides this button, so it has to be shown again here.
    _cook_all->show();
    _cook_all->set_disabled(most <= 0);
    _cook_all->set_text(TextFormat::fill(tr(MSG_COOK_ALL), {std::to_string(most)}));
}

void CookingWorkshop::_refresh_level() {
    const auto* cooking = autoload<CookingManager>();
    const int64_t level = cooking ? cooking->get_level() : 1;
    _level_label->set_text(TextFormat::fill(tr(MSG_LEVEL), {std::to_string(level)}));
    // At the top level there is no next goal, so the bar is simply filled, 1 of 1, and the text
    // replaces the numbers.
    if (cooking != nullptr && cooking->is_max_level()) {
        _xp_bar->set_min(0.0);
        _xp_bar->set_max(1.0);
        _xp_bar->set_value(1.0);
        _xp_label->set_text(tr(MSG_MAX_LEVEL));
        return;
    }
    // At least 1, so the bar never gets an empty range. XP is kept within it: 400 of 320 would
    // show as 320/320.
    const int64_t need = std::max<int64_t>(1, cooking ? cooking->xp_required_for_next_level() : 320);
    const int64_t xp = std::clamp<int64_t>(cooking ? cooking->get_xp() : 0, 0, need);
    _xp_bar->set_min(0.0);
    _xp_bar->set_max(double(need));
    _xp_bar->set_value(double(xp));
    _xp_label->set_text(std::to_string(xp) + "/" + std::to_string(need));
}

// ---------------------------------------------------------------- cooking

int64_t CookingWorkshop::get_max_cookable_count() const {
    const CookingRecipe* recipe = get_selected_recipe();
    if (recipe == nullptr || !CookingCatalog::is_recipe_unlocked(recipe) || !_backpack || !recipe->result_item)
        return 0;
    const auto sources = item_sources();
    // Start value for the minimum; a recipe without any real ingredient keeps it and is limited by
    // room alone.
    int64_t limit = INT32_MAX;
    for (const CookingIngredient& ing : recipe->ingredients) {
        if (!ing.item_data || ing.amount <= 0) continue;
        // Whole dishes only: 11 of an item needed twice and 9 of one needed three times allow 5
        // and 3, so the limit is 3.
        limit = std::min(limit, CookingCatalog::count_item_sources(sources, ing.item_data.get()) / ing.amount);
    }
    if (limit <= 0) return 0;
    int64_t low = 1, high = limit, best = 0;
    auto probe = std::make_shared<SlotData>(recipe->result_item, 1);
    // This relies on room being monotonic: if a batch fits, a smaller one does too. With a limit
    // of 10 and room for 6, it tries 5 (fits), 8 (no), 6 (fits), 7 (no) and returns 6.
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        probe->set_pickup_quantity(recipe->result_amount * middle);
        if (_backpack->can_pick_up_slot_data(probe)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

// Refusals come before any change: no selection, locked, unpayable, no room. Only then are
// ingredients taken and dishes placed in stacks, with a partial refund or a full rollback if the
// room gives out.
void CookingWorkshop::cook_times(int64_t times) {
    const CookingRecipe* recipe = get_selected_recipe();
    if (recipe == nullptr || times <= 0 || !_backpack) return;
    if (!CookingCatalog::is_recipe_unlocked(recipe)) {
        _refresh_buttons();
        return;
    }
    const auto sources = item_sources();
    if (!CookingCatalog::can_pay_recipe_times_sources(sources, recipe, times) || !recipe->result_item) {
        // The buttons offered something the inventories no longer cover, so the display is brought
        // up to date instead of cooking.
        _refresh_ingredients();
        _refresh_buttons();
        return;
    }
    const int64_t units = recipe->result_amount * times;
    auto probe = std::make_shared<SlotData>(recipe->result_item, 1);
    probe->set_pickup_quantity(units);
    // Room is tested with the ingredients still in place, so a slot that paying would empty does
    // not count. No ingredient has been taken yet when this refuses.
    if (!_backpack->can_pick_up_slot_data(probe)) {
        _show_full_dialog(times);
        return;
    }
    // Everything the cook touches can be put back as it was: the box and the backpack.
    FarmInventoryOps::Transaction transaction(sources);
    // The check above passed, but a payment that fails may have taken some items already; the
    // rollback returns them.
    if (!CookingCatalog::pay_recipe_times_sources(sources, recipe, times)) {
        transaction.rollback();
        _refresh_ingredients();
        _refresh_buttons();
        return;
    }
    // At least 1, because a stack size of 0 would make every portion 0 and the loop would never
    // end.
    const int64_t stack = std::max<int64_t>(1, recipe->result_item->max_stack_size);
    int64_t delivered = 0;
    while (delivered < units) {
        // 25 units with a stack size of 10 are placed as 10, 10 and 5.
        const int64_t portion = std::min(stack, units - delivered);
        auto slot = std::make_shared<SlotData>(recipe->result_item, 1);
        slot->set_pickup_quantity(portion);
        const bool placed_all = _backpack->pick_up_slot_data(slot);
        // A refused stack may still have left some of its units in the backpack.
        delivered += portion - std::clamp<int64_t>(slot->has_item() ? slot->get_quantity() : 0, 0, portion);
        if (!placed_all) break;
    }
    if (delivered < units) {
        // The room ran out while placing: the dishes delivered stay, the ingredients of the rest come back
        // (into the backpack, else the planting box they were taken from) and the dialog names the rest.
        const int64_t result_amount = std::max<int64_t>(1, recipe->result_amount);
        // Rounded up to whole dishes. Four dishes of 3 units with 7 delivered leave 5 units, so (5
        // + 2) / 3 = 2 dishes are refunded, and the one unit of the third dish stays in the
        // backpack.
        const int64_t undelivered = (units - delivered + result_amount - 1) / result_amount;
        FarmInventoryOps::InventoryList back_to = {_backpack};
        for (const auto& inv : sources)
            if (inv && inv != _backpack) back_to.push_back(inv);
        bool returned = true;
        for (const CookingIngredient& ing : recipe->ingredients) {
            if (!ing.item_data || ing.amount <= 0) continue;
            // Each ingredient is returned whole or not at all. If a later one finds no room, the
            // earlier ones are already back, and the rollback below removes them again with the
            // rest.
            if (!FarmInventoryOps::give_all_or_nothing(back_to, ing.item_data, ing.amount * undelivered)) {
                returned = false;
                break;
            }
        }
        if (!returned) {
            // The ingredients found no room anywhere: the whole cook is undone instead, so nothing is lost.
            transaction.rollback();
            _show_full_dialog(times);
        } else {
            _show_full_dialog(undelivered);
        }
        _refresh_ingredients();
        _refresh_buttons();
        // The success notice and the cooking XP belong to complete cooks; this path returns before
        // both.
        return;
    }
    // The notice counts units, not dishes: three dishes of 2 units report 6.
    if (auto* hub = autoload<GameNotificationHub>())
        hub->notify_cooking_success(recipe->get_localized_display_name(), delivered);
    if (auto* cooking = autoload<CookingManager>()) {
        if (cooking->grant_cook_xp_for_recipe(recipe, times) > 0)
            GameNotificationHub::toast(TextFormat::fill(tr(MSG_LEVEL_UP), {std::to_string(cooking->get_level())}),
                                       GameNotificationHub::SUCCESS, LEVEL_UP_TOAST_SEC);
    }
    _refresh_level();
    _refresh_ingredients();
    _refresh_buttons();
}

// Takes a number of dishes and names the units: 2 dishes of a recipe that yields 3 are shown as 6.
// Without a selection it uses a general word for food and one unit per dish.
void CookingWorkshop::_show_full_dialog(int64_t dishes) {
    const CookingRecipe* recipe = get_selected_recipe();
    const std::string name = recipe ? recipe->get_localized_display_name() : tr(MSG_FOOD);
    const int64_t amount = (recipe ? recipe->result_amount : 1) * dishes;
    // The dialog is made at first need and reused afterwards.
    if (_dialog == nullptr) {
        _dialog = make_child<PanelConfirmDialog>();
        _dialog->set_name("CookingInfoDialog");
    }
    if (_dialog == nullptr) {
        if (auto* hub = autoload<GameNotificationHub>()) hub->notify_inventory_full();
        return;
    }
    _dialog->show_dialog(tr(MSG_FULL_TITLE), TextFormat::fill(tr(MSG_FULL_TEXT), {name, std::to_string(amount)}),
                         tr(MSG_FULL_OK), true, true);
}
