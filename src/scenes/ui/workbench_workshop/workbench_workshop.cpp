/*
 * Builds the panel's widgets once in the constructor, then fills the two lists with rows made from
 * scratch at each rebuild. open() stores the inventories, connects the change signals and rebuilds
 * at once; later changes go through schedule_rebuild(), which folds them into one deferred
 * rebuild_now(). Rows hold no state of their own: a button captures just its track number or
 * recipe id, and the press handlers ask the service or catalog again before anything is paid.
 * close() takes back the connections and the input block that open() set up.
 */
#include "src/scenes/ui/workbench_workshop/workbench_workshop.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_text.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/resources/workbench/workbench_upgrade_catalog.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/animated_button/animated_button.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(WorkbenchWorkshop::SCENE_PATH, WorkbenchWorkshop)

using Upgrades = WorkbenchUpgradeCatalog;
using Crafts = WorkbenchCraftCatalog;

namespace {
// Used for the row labels and handed to the cost icons too, so a separate star amount matches the
// amounts beside it.
constexpr int ROW_FONT = 8;

Label* row_label(Node* parent, const char* name, const std::string& text, const char* variation = "") {
    Label* label = UiKit::label(parent, text, variation, name);
    label->add_theme_font_size_override("font_size", ROW_FONT);
    return label;
}

// Adds the row's action button to the parent and returns a borrowed pointer. The text is
// translated here, so callers pass the Chinese source text.
Button* row_button(Node* parent, const std::string& text, bool enabled) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(AnimatedButton::SCENE_PATH);
    auto* button = dynamic_cast<Button*>(made.get());
    if (button == nullptr) {
        // If the scene is missing or is not a Button, a plain Button takes its place; the
        // assignment also frees whatever was made before.
        made = std::make_unique<Button>();
        button = static_cast<Button*>(made.get());
    }
    // Ownership moves to the parent here. The raw pointer stays usable because the node itself
    // does not move.
    parent->add_child(std::move(made));
    button->set_name("ActionButton");
    button->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    button->set_text(LocaleManager::tr(text));
    button->set_custom_minimum_size({64.0f, UiKit::BUTTON_HEIGHT});
    button->set_h_size_flags(Control::SIZE_SHRINK_END);
    button->set_action_mode(Button::ACTION_MODE_BUTTON_PRESS);
    button->set_disabled(!enabled);
    return button;
}

// Cleared rows remain children until they are really freed, so right after a rebuild a list holds
// old and new rows together. Skipping the queued ones leaves just the current set.
std::vector<Control*> live_children(const Node* list) {
    std::vector<Control*> out;
    for (Node* child : list->get_children())
        if (auto* c = dynamic_cast<Control*>(child); c && !c->is_queued_for_deletion()) out.push_back(c);
    return out;
}

// Hiding takes the old rows out of sight at once, while queue_free() keeps them valid until later.
// That matters when the rebuild was set off from code that still uses one of them.
void clear_list(Node* list) {
    for (Node* child : list->get_children()) {
        if (auto* control = dynamic_cast<Control*>(child)) control->hide();
        child->queue_free();
    }
}

// An empty text means there is nothing to tell, so no blank toast appears.
void toast(const std::string& text, int kind) {
    if (!text.empty()) GameNotificationHub::toast(text, kind, WorkbenchWorkshop::TOAST_SEC);
}
} // namespace

// The whole widget tree exists once the constructor is done, so the getters return real widgets
// before _ready(). Signals, the theme and the tab titles wait for _ready().
WorkbenchWorkshop::WorkbenchWorkshop() {
    set_name("WorkbenchWorkshop");
    const UiKit::WorkshopFrame f = UiKit::workshop_frame(this, "工作台");
    _dim = f.dim;
    _frame = f.frame;
    _close_button = f.close_button;
    VBoxContainer* column = f.column;
    _summary = UiKit::label(column, "", GameTheme::DIM_LABEL, "SummaryLabel");
    _summary->set_autowrap_mode(TextWrap::WORD);
    _tabs = column->make_child<TabContainer>();
    _tabs->set_name("MainTabs");
    _tabs->set_v_size_flags(SIZE_EXPAND_FILL);
    // Makes one tab page with its list and stores both through references to the member pointers.
    auto page = [this](const char* name, const char* list_name, TouchDragScrollContainer*& scroll,
                       VBoxContainer*& list) {
        scroll = _tabs->make_child<TouchDragScrollContainer>();
        scroll->set_name(name);
        scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
        list = scroll->make_child<VBoxContainer>();
        list->set_name(list_name);
        list->set_separation(4);
        list->set_h_size_flags(SIZE_EXPAND_FILL);
    };
    // The order of these two calls fixes the tab indexes: upgrades are 0 and crafts 1, and
    // _ready() sets the titles by those numbers.
    page("UpgradeScroll", "UpgradeList", _upgrade_scroll, _upgrade_list);
    page("CraftScroll", "CraftList", _craft_scroll, _craft_list);
}

// A deferred rebuild may still be waiting when the panel dies. It holds its own share of the
// _alive flag, reads false there and returns without touching the panel.
WorkbenchWorkshop::~WorkbenchWorkshop() {
    *_alive = false;
    _disconnect_triggers();
}

void WorkbenchWorkshop::_ready() {
    // The panel is used over a paused game, so it has to go on processing while the tree is
    // paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    _tabs->set_tab_title(0, LocaleManager::tr("升级"));
    _tabs->set_tab_title(1, LocaleManager::tr("制造"));
    // Binding is done once per list; the rows made later are registered one by one in the
    // rebuilds.
    _upgrade_scroll->bind_content_container(_upgrade_list);
    _craft_scroll->bind_content_container(_craft_list);
    _close_button->pressed.connect([this] { close(); }, this);
    // An open popup belongs to an icon on the tab being left, so it goes away with that tab.
    _tabs->tab_changed.connect([this](int) { ItemInfoPopup::hide(); }, this);
    Viewport::main().size_changed.connect([this] { _layout_frame(); }, this);
    _layout_frame();
    hide();
}

// Takes the preferred size, reduced to what the screen leaves after the margin and never below
// zero. A 1280x720 screen gives 360x300, a 320x240 screen gives 296x216, and a screen 20 wide
// gives width 0.
Vector2 WorkbenchWorkshop::frame_size_for(Vector2 screen) {
    return {std::max(0.0f, std::min(PANEL_WIDTH, screen.x - PANEL_SCREEN_MARGIN)),
            std::max(0.0f, std::min(PANEL_MAX_HEIGHT, screen.y - PANEL_SCREEN_MARGIN))};
}

void WorkbenchWorkshop::_layout_frame() {
    const Vector2 screen = Viewport::main().get_size();
    const Vector2 size = frame_size_for(screen);
    // With no usable screen size the previous layout stays in place.
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    _frame->set_custom_minimum_size(size);
    _frame->set_size(size);
    // Centres the frame: on a 640x360 screen a 360x300 frame lands at (140, 30).
    _frame->set_position({(screen.x - size.x) * 0.5f, (screen.y - size.y) * 0.5f});
    // The summary wraps by words and needs a width to wrap to, so it gets the frame's width less
    // both margins and 8 more pixels.
    _summary->set_custom_minimum_size({size.x - 2.0f * GameTheme::PANEL_MARGIN - 8.0f, 0.0f});
}

// ------------------------------------------------------------------------------------------------ open, close

void WorkbenchWorkshop::open(const InventoryRef& backpack) {
    // The inventories have to be stored before _connect_triggers(), which hooks whichever ones it
    // finds here.
    _inventory = backpack;
    if (auto* pm = autoload<PlayerManager>()) _warehouse_inventory = pm->get_registered_warehouse_inventory();
    _connect_triggers();
    // On a first open the panel is still hidden at this point, so a change signal raised by the
    // reload is ignored by the visibility check. The rebuild_now() at the end shows the reloaded
    // state anyway.
    if (auto* workbench = autoload<WorkbenchManager>()) workbench->reload_from_profile();
    // Must be paired with the false call in close(), which uses the same owner.
    ItemInfoPopup::set_overlay_input_block(this, true);
    _layout_frame();
    show();
    rebuild_now();
}

void WorkbenchWorkshop::close() {
    // A second close in the same escape (the panel's own and its host's) finds it closed already.
    if (!is_visible()) return;
    // The popup, the input block and the hooks are released before the panel hides, and closed is
    // emitted last, so its listeners find a panel that is already hidden and disconnected.
    // _inventory is kept until the next open() replaces it.
    ItemInfoPopup::hide();
    ItemInfoPopup::set_overlay_input_block(this, false);
    _disconnect_triggers();
    _warehouse_inventory.reset();
    hide();
    closed.emit();
}

void WorkbenchWorkshop::_input(InputEvent& event) {
    // An event that something else has already handled is left alone, so one key press does not
    // close two things.
    if (!is_visible_in_tree() || event.is_handled()) return;
    if (event.is_action_pressed("ui_cancel")) {
        // Marked before close(), because closed runs its listeners and they should find the event
        // already taken.
        event.set_handled(true);
        close();
    }
}

// Each hook is connected only if it is not connected yet, so a repeated open() does not make one
// change call the handler twice. A hook whose source is absent is simply left out.
void WorkbenchWorkshop::_connect_triggers() {
    auto rebuild = [this] {
        if (is_visible()) schedule_rebuild();
    };
    if (_inventory && !_backpack_hook.is_connected())
        _backpack_hook = _inventory->inventory_updated.connect([rebuild](InventoryData*) { rebuild(); }, this);
    // Backpack and warehouse may be the same inventory; the backpack hook covers it then, and a
    // second one would be redundant.
    if (_warehouse_inventory && _warehouse_inventory != _inventory && !_warehouse_hook.is_connected())
        _warehouse_hook =
            _warehouse_inventory->inventory_updated.connect([rebuild](InventoryData*) { rebuild(); }, this);
    if (auto* workbench = autoload<WorkbenchManager>(); workbench && !_workbench_hook.is_connected())
        _workbench_hook = workbench->workbench_changed.connect(rebuild, this);
    if (auto* levels = autoload<PlayerProgression>(); levels && !_level_hook.is_connected())
        _level_hook = levels->level_changed.connect([rebuild](int64_t, int64_t, int64_t) { rebuild(); }, this);
    if (auto* pm = autoload<PlayerManager>(); pm && !_coins_hook.is_connected())
        _coins_hook = pm->coins_changed.connect([rebuild](int64_t) { rebuild(); }, this);
}

// Leaves all hooks free for the next open(), which may bring other inventories.
void WorkbenchWorkshop::_disconnect_triggers() {
    _backpack_hook.disconnect();
    _warehouse_hook.disconnect();
    _workbench_hook.disconnect();
    _level_hook.disconnect();
    _coins_hook.disconnect();
}

// Merges requests: the first one queues the rebuild and the rest return at the flag. A craft that
// takes three materials and adds one item may report several changes, yet the lists are built
// once.
void WorkbenchWorkshop::schedule_rebuild() {
    // Outside the tree there is no queue to defer to, so the request is dropped; open() rebuilds
    // by itself.
    if (_rebuild_queued || get_tree() == nullptr) return;
    _rebuild_queued = true;
    // A copy of the shared pointer, so the flag outlives the panel if need be.
    auto alive = _alive;
    get_tree()->call_deferred([this, alive] {
        // Has to come first: after destruction even reading _rebuild_queued would touch freed
        // memory.
        if (!*alive) return;
        // Cleared before rebuilding, so a change reported during the rebuild can queue another
        // one. It is also cleared when the panel has closed meanwhile; otherwise later requests
        // would be blocked for good.
        _rebuild_queued = false;
        if (is_visible()) rebuild_now();
    });
}

// Runs at once and does not look at visibility; callers that react to signals or presses should
// use schedule_rebuild(). The counter goes up once per run.
void WorkbenchWorkshop::rebuild_now() {
    ++_rebuilds;
    _rebuild_summary();
    _rebuild_upgrades();
    _rebuild_crafts();
    _layout_frame();
}

std::vector<Control*> WorkbenchWorkshop::get_upgrade_rows() const { return live_children(_upgrade_list); }
std::vector<Control*> WorkbenchWorkshop::get_craft_rows() const { return live_children(_craft_list); }

// ------------------------------------------------------------------------------------------------ rows

void WorkbenchWorkshop::_rebuild_summary() {
    auto* workbench = autoload<WorkbenchManager>();
    // Without the service the summary keeps its last text.
    if (workbench == nullptr) return;
    _summary->set_text(LocaleManager::tr_fmt(
        "等级 {0}  |  种植箱 {1} 格  |  种植 +{2}%  |  鸡窝 +{3}%  |  养殖 +{4}%",
        {std::to_string(FarmLinks::player_level()), std::to_string(workbench->get_planting_box_capacity()),
         std::to_string(Upgrades::bonus_percent(workbench->get_crop_speed_multiplier())),
         std::to_string(Upgrades::bonus_percent(workbench->get_ranch_speed_multiplier())),
         std::to_string(Upgrades::bonus_percent(workbench->get_livestock_speed_multiplier()))}));
}

// Adds one price entry to a cost line: an icon with its amount, red-tinted when short_of is set. A
// star of 0 keeps the icon's own amount; a higher one replaces it with a separate label.
void WorkbenchWorkshop::_add_cost_icon(HBoxContainer* row, const std::shared_ptr<ItemData>& item, int64_t amount,
                                       bool short_of, int64_t star) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(ItemIconCount::SCENE_PATH);
    auto* icon = dynamic_cast<ItemIconCount*>(made.get());
    // If the scene does not give the expected type, this entry is left out and the node is freed
    // with its unique_ptr.
    if (icon == nullptr) return;
    row->add_child(std::move(made));
    const Color color = short_of ? COST_INSUFFICIENT_COLOR : COST_AMOUNT_COLOR;
    icon->setup(item, amount, color, COST_ICON_SIZE, ROW_FONT);
    // Tapping the icon opens the item's info next to it, and a further tap closes it.
    icon->info_requested.connect(
        [this](std::shared_ptr<ItemData> shown, Control* anchor) { ItemInfoPopup::toggle(this, shown, anchor); }, this);
    if (star <= 0) return;
    // A star-gated entry: the icon's own amount gives way to "3★ x1" in the same colour.
    for (Node* child : icon->get_children())
        if (auto* amount_label = dynamic_cast<Label*>(child)) amount_label->hide();
    // Star 3 and amount 2 read "3★ x2".
    Label* text =
        row_label(row, "StarAmount", FarmText::fmt("%d★ ", {std::to_string(star)}) + "x" + std::to_string(amount));
    text->add_theme_color_override("font_color", color);
}

void WorkbenchWorkshop::_rebuild_upgrades() {
    // The popup may be anchored to an icon in the rows about to go, so it is hidden before they
    // are cleared.
    ItemInfoPopup::hide();
    clear_list(_upgrade_list);
    auto* workbench = autoload<WorkbenchManager>();
    if (workbench == nullptr) return;
    // Gathered once and shared by all tracks of this rebuild.
    const auto materials = WorkbenchManager::material_inventories(_inventory);
    const int64_t level = FarmLinks::player_level();
    for (int track = 0; track < Upgrades::TRACK_COUNT; ++track) {
        auto* row = _upgrade_list->make_child<PanelContainer>();
        row->set_name(std::string("Track_") + std::to_string(track));
        row->set_meta(TRACK_META, Variant(int64_t(track)));
        row->set_theme_type_variation(GameTheme::PANEL);
        auto* box = row->make_child<VBoxContainer>();
        box->set_separation(2);
        row_label(box, "TrackTitle", LocaleManager::tr(Upgrades::TRACK_NAMES[track]), GameTheme::TITLE_LABEL);
        // The current tier is also the index used to ask for the price of the next step.
        const int64_t tier = workbench->get_track_tier(track);
        const bool maxed = workbench->is_track_maxed(track);
        const std::string effect = Upgrades::format_track_effect(track, tier);
        if (maxed) {
            row_label(box, "Status", FarmText::fmt("已满级：%s", {effect}));
        } else {
            // Asked for only below the top tier. The locked suffix depends on the level: with
            // level 4 and a required 5 it is shown, at 5 it is empty.
            const WorkbenchTierDef next = workbench->get_next_tier_def(track);
            row_label(box, "Status",
                      FarmText::fmt("当前：%s\n下一级：%s（需等级 %d%s）",
                                    {effect, next.name, std::to_string(next.required_level),
                                     level >= next.required_level ? std::string() : LocaleManager::tr("，未解锁")}));
        }
        auto* bottom = box->make_child<HBoxContainer>();
        bottom->set_name("CostRow");
        bottom->set_separation(4);
        row_label(bottom, "CostLabel", LocaleManager::tr("消耗："))->set_v_size_flags(SIZE_SHRINK_CENTER);
        // A maxed track has no next step, so its cost line stays without icons.
        if (!maxed)
            for (const FarmCostEntry& entry : Upgrades::get_upgrade_cost_entries(track, tier)) {
                if (!entry.item || entry.amount <= 0) continue;
                bool short_of = false;
                // Coins are compared with the player's balance, counted as 0 without a
                // PlayerManager; other entries are compared with the total over the material
                // inventories. A price of 500 coins with 499 in hand is shown as short.
                if (entry.from_coins) {
                    auto* pm = autoload<PlayerManager>();
                    short_of = (pm ? pm->coins : 0) < entry.amount;
                } else {
                    short_of = ForgeInventoryUtil::count_item_across(materials, entry.item.get()) < entry.amount;
                }
                _add_cost_icon(bottom, entry.item, entry.amount, short_of, 0);
            }
        // Takes up the free width and so pushes the button to the right end. It ignores the mouse
        // so that a press on this gap reaches the row behind it and can start a drag.
        auto* spacer = bottom->make_child<Control>();
        spacer->set_h_size_flags(SIZE_EXPAND_FILL);
        spacer->set_mouse_filter(MOUSE_FILTER_IGNORE);
        if (maxed) {
            row_button(bottom, "已满级", false);
        } else {
            // The service decides whether the button is enabled, and try_upgrade() gives its own
            // answer again at the press. The track is captured by value because the loop variable
            // is gone by then.
            row_button(bottom, "升级", workbench->can_upgrade(track, _inventory))
                ->pressed.connect([this, track] { press_upgrade(track); }, this);
        }
        // Needed for every new row, since the rows registered before are thrown away at each
        // rebuild.
        _upgrade_scroll->register_draggable_surface(row);
    }
}

// Collects the inventories itself for a single question. _rebuild_crafts() calls the private form
// instead, with lists it gathers once for all recipes.
std::string WorkbenchWorkshop::get_craft_disable_reason(const WorkbenchCraftRecipe* recipe) const {
    return _craft_disable_reason(recipe, Crafts::material_sources(_inventory),
                                 Crafts::result_destinations(_inventory, _warehouse_inventory));
}

// The first failing check wins, so the order decides what the player reads: a recipe that is both
// locked and short of materials reports the level. payable is optional and carries an answer the
// caller has already worked out.
std::string WorkbenchWorkshop::_craft_disable_reason(const WorkbenchCraftRecipe* recipe,
                                                     const ForgeInventoryUtil::InventoryList& sources,
                                                     const ForgeInventoryUtil::InventoryList& destinations,
                                                     const bool* payable) const {
    if (recipe == nullptr || !_inventory) return REASON_NO_BACKPACK;
    if (!Crafts::is_recipe_unlocked(recipe)) return REASON_LOCKED;
    if (auto* workbench = autoload<WorkbenchManager>();
        workbench && !workbench->get_recipe_craft_block_reason(recipe).empty())
        return REASON_LIMIT;
    // With payable given, the inventories are not counted again; without it the catalog checks the
    // sources.
    if (payable ? !*payable : !Crafts::can_pay_recipe_sources(sources, recipe)) return REASON_MATERIALS;
    if (!recipe->result_item) return REASON_RESULT_MISSING;
    // Room is added up over all destinations: a result of 3 with room for 2 is refused. The count
    // is taken as things stand, so a slot that paying would empty does not help here.
    if (ForgeInventoryUtil::count_pickup_capacity_across(destinations, recipe->result_item.get()) <
        recipe->result_amount)
        return REASON_NO_ROOM;
    return "";
}

void WorkbenchWorkshop::_rebuild_crafts() {
    ItemInfoPopup::hide();
    clear_list(_craft_list);
    auto* workbench = autoload<WorkbenchManager>();
    const auto sources = Crafts::material_sources(_inventory);
    const auto destinations = Crafts::result_destinations(_inventory, _warehouse_inventory);
    const int64_t level = FarmLinks::player_level();
    // Each material is counted once per rebuild (several recipes ask for the same wood, iron or nanmu).
    std::map<std::pair<const ItemData*, int64_t>, int64_t> held;
    // Counts on first use and answers from the map afterwards. The star is part of the key, so the
    // same item asked for with and without a star is counted separately. The map lives for this
    // one rebuild, so a count cannot go stale between rebuilds.
    auto count_of = [&held, &sources](const CookingIngredient& ingredient) {
        const auto key = std::make_pair(ingredient.item_data.get(), ingredient.required_star);
        auto it = held.find(key);
        if (it == held.end()) it = held.emplace(key, Crafts::count_ingredient(sources, ingredient)).first;
        return it->second;
    };
    for (const Crafts::RecipeRef& recipe : Crafts::get_all_recipes()) {
        auto* row = _craft_list->make_child<PanelContainer>();
        row->set_name("Recipe_" + recipe->id);
        row->set_meta(RECIPE_ID_META, Variant(recipe->id));
        row->set_theme_type_variation(GameTheme::PANEL);
        auto* box = row->make_child<VBoxContainer>();
        box->set_separation(2);
        auto* title_row = box->make_child<HBoxContainer>();
        title_row->set_separation(4);
        // A recipe without a preview picture starts its row with the title.
        if (Ref<Texture2D> preview = recipe->get_preview_texture()) {
            auto* icon = title_row->make_child<TextureRect>();
            icon->set_texture(preview);
            icon->set_custom_minimum_size(COST_ICON_SIZE);
            icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
            icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
        }
        row_label(title_row, "RecipeTitle", recipe->display_name, GameTheme::TITLE_LABEL);
        Label* description = row_label(box, "Description", recipe->description, GameTheme::DIM_LABEL);
        description->set_autowrap_mode(TextWrap::WORD);
        // A wrapping label needs a width of its own: a frame 360 wide gives 312.
        description->set_custom_minimum_size({frame_size_for(Viewport::main().get_size()).x - 48.0f, 0.0f});
        const bool unlocked = Crafts::is_recipe_unlocked(recipe.get());
        row_label(box, "Gate",
                  unlocked ? FarmText::fmt("需要等级 %d（已解锁）", {std::to_string(recipe->required_level)})
                           : FarmText::fmt("需要等级 %d（当前 %d，未解锁）",
                                           {std::to_string(recipe->required_level), std::to_string(level)}));
        if (recipe->has_limit() && workbench != nullptr) {
            // Shown just for recipes with a limit. With a limit of 1, a count of 0 gives "0/1"
            // with the allowed number, and a count of 1 gives "1/1" with the limit-reached text.
            const int64_t count = workbench->get_recipe_craft_count(recipe->id);
            const std::string limit = std::to_string(recipe->max_total_crafts);
            row_label(box, "Limit",
                      count >= recipe->max_total_crafts
                          ? FarmText::fmt("制造进度 %d/%d（已达上限）", {std::to_string(count), limit})
                          : FarmText::fmt("制造进度 %d/%d（仅可制造 %d 个）", {std::to_string(count), limit, limit}));
        }
        // The costs, at most four to a line (the sword box asks for six).
        auto* bottom = box->make_child<HBoxContainer>();
        bottom->set_name("CostRow");
        bottom->set_separation(4);
        row_label(bottom, "CostLabel", LocaleManager::tr("消耗："))->set_v_size_flags(SIZE_SHRINK_CENTER);
        int on_line = 0;
        for (const CookingIngredient& ingredient : recipe->ingredients) {
            if (!ingredient.item_data || ingredient.amount <= 0) continue;
            // The break comes before the fifth entry, not after the fourth, so exactly four costs
            // leave no empty line behind; six make lines of four and two.
            if (on_line == 4) {
                bottom = box->make_child<HBoxContainer>();
                bottom->set_name("CostRowMore");
                bottom->set_separation(4);
                on_line = 0;
            }
            const bool short_of = count_of(ingredient) < ingredient.amount;
            _add_cost_icon(bottom, ingredient.item_data, ingredient.amount, short_of, ingredient.required_star);
            ++on_line;
        }
        // bottom now points to the last cost line, so the spacer and the button land there.
        auto* spacer = bottom->make_child<Control>();
        spacer->set_h_size_flags(SIZE_EXPAND_FILL);
        spacer->set_mouse_filter(MOUSE_FILTER_IGNORE);
        // A recipe with no ingredients counts as not payable. An ingredient without an item also
        // blocks it, although the loop above draws no icon for it.
        bool payable = !recipe->ingredients.empty();
        for (const CookingIngredient& ingredient : recipe->ingredients)
            if (!ingredient.item_data || count_of(ingredient) < ingredient.amount) payable = false;
        const std::string reason = _craft_disable_reason(recipe.get(), sources, destinations, &payable);
        std::string text = "制造";
        // The button text names the limit or the lack of room. The two cannot compete, because the
        // limit is checked before the room. With any other reason the button keeps "制造" and is
        // just disabled.
        if (workbench != nullptr && !workbench->get_recipe_craft_block_reason(recipe.get()).empty()) text = "已制造";
        if (reason == REASON_NO_ROOM) text = "空间不足";
        // The id is copied into the handler, which finds the recipe by it at the press and so
        // depends on nothing from this loop.
        const std::string id = recipe->id;
        row_button(bottom, text, reason.empty())->pressed.connect([this, id] { press_craft(id); }, this);
        _craft_scroll->register_draggable_surface(row);
    }
}

// ------------------------------------------------------------------------------------------------ presses

void WorkbenchWorkshop::press_upgrade(int track) {
    auto* workbench = autoload<WorkbenchManager>();
    if (workbench == nullptr || !_inventory) return;
    // An empty reason means the upgrade was made; any other text is the refusal and goes to the
    // player as a warning, with the rows left as they are.
    const std::string reason = workbench->try_upgrade(track, _inventory);
    if (!reason.empty()) {
        toast(reason, GameNotificationHub::WARNING);
        return;
    }
    // The tier has already gone up here, so the definition just reached sits one below it: after a
    // step from 2 to 3 it is index 2. An empty definition gets a general text instead of a name.
    const WorkbenchTierDef reached = Upgrades::get_tier_def(track, workbench->get_track_tier(track) - 1);
    toast(FarmText::fmt("升级成功：%s", {reached.empty() ? LocaleManager::tr("工作台升级") : reached.name}),
          GameNotificationHub::INFO);
    // Joins a rebuild that the change signals may have queued already, so the press costs one
    // rebuild at most.
    schedule_rebuild();
}

void WorkbenchWorkshop::press_craft(const std::string& recipe_id) {
    // Looked up afresh by id, and craft() gets the current inventories, whatever the button showed
    // when its row was built.
    const Crafts::RecipeRef recipe = Crafts::get_recipe_by_id(recipe_id);
    const WorkbenchCraftOutcome outcome = Crafts::craft(recipe.get(), _inventory, _warehouse_inventory);
    toast(outcome.message, outcome.ok ? GameNotificationHub::INFO : GameNotificationHub::WARNING);
    // The outcome says whether the rows need refreshing, separately from whether the craft
    // succeeded.
    if (outcome.rebuild) schedule_rebuild();
}
