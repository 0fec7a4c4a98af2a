// FarmWorkshop: the expansion rows and the actions of the plot, pen and livestock pages.
#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/farm_workshop/farm_livestock_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_plot_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {
// Both numbers go in as text because tr_fmt takes strings, even where the key says %d. For example
// "农田 %d/%d" with 6 and 12 reads "农田 6/12", with the words around the numbers taken from the
// translation of the key.
std::string count_text(const char* key, int64_t now, int64_t max) {
    return LocaleManager::tr_fmt(key, {std::to_string(now), std::to_string(max)});
}

// "name xN" entries joined by "，" (", " in English), in the order of the harvest.
std::string join_totals(const FarmHarvestTotals& totals) {
    // The separator goes in front of each entry except the first, so one entry has none and an
    // empty list gives an empty string. Entries A 3 and B 2 become "A x3，B x2".
    std::string out;
    for (const auto& [name, count] : totals) {
        if (!out.empty()) out += LocaleManager::tr("，");
        out += TextFormat::fill("%s x%d", {name, std::to_string(count)});
    }
    return out;
}

// Callers pass the untranslated key as text, since it is translated here. The button stays owned
// by the row, and the returned pointer is for connecting its signal; it dies with the row's next
// rebuild.
Button* row_button(HBoxContainer* row, const char* name, const std::string& text, bool enabled) {
    auto* button = row->make_child<Button>();
    button->set_name(name);
    button->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    button->set_text(LocaleManager::tr(text));
    button->set_custom_minimum_size(FarmWorkshop::EXPAND_BUTTON_SIZE);
    // The signal fires when the button goes down, not on release, so a handler runs while the
    // press is still being handled.
    button->set_action_mode(Button::ACTION_MODE_BUTTON_PRESS);
    button->set_disabled(!enabled);
    return button;
}
} // namespace

// ------------------------------------------------------------------------------------------------ rows

std::vector<Control*> FarmWorkshop::get_row_parts(Row row) const {
    // After a rebuild the old children stay in the tree, next to the new ones of the same name,
    // until queue_free() takes effect. Without the filter a lookup could return a button that is
    // about to go.
    std::vector<Control*> out;
    for (Node* child : _rows[row]->get_children())
        if (auto* control = dynamic_cast<Control*>(child); control && !control->is_queued_for_deletion())
            out.push_back(control);
    return out;
}

// Compares translated text with translated text, so the same key works in every language. The row
// matters: "扩建栏位" stands on both the pen and the livestock row. The result is null if no live
// button matches.
Button* FarmWorkshop::find_row_button(Row row, const std::string& text) const {
    for (Control* part : get_row_parts(row))
        if (auto* button = dynamic_cast<Button*>(part); button && button->get_text() == LocaleManager::tr(text))
            return button;
    return nullptr;
}

void FarmWorkshop::_rebuild_all_rows() {
    for (int row = 0; row < ROW_COUNT; ++row) _rebuild_row(Row(row));
}

// Builds the row from scratch: count label, cost part while the limit is not reached, spacer, then
// buttons. The layout follows the order of creation, so moving a block moves it on screen.
void FarmWorkshop::_rebuild_row(Row row) {
    // The info popup may be anchored to a cost icon of this row, and those icons are about to be
    // removed, so it goes first.
    ItemInfoPopup::hide();
    HBoxContainer* box = _rows[row];
    for (Node* child : box->get_children()) {
        // Freeing waits for the end of the frame, so each old part is hidden now; otherwise old
        // and new parts would share the row's space until then.
        if (auto* control = dynamic_cast<Control*>(child)) control->hide();
        child->queue_free();
    }
    auto* farm = autoload<FarmManager>();
    // Without a FarmManager the row is left empty: the old parts are already on their way out and
    // nothing replaces them.
    if (farm == nullptr) return;
    bool can_grow = false;
    std::string text;
    FarmCost cost;
    switch (row) {
    case PLOT_ROW:
        // can_expand_* is asked in two ways. Without an inventory it decides here between the
        // plain count and the "已达上限" text, and whether a price is fetched; with the inventory,
        // further down, it decides whether the button can be pressed.
        can_grow = farm->can_expand_plot();
        text = count_text(can_grow ? "农田 %d/%d" : "农田 %d/%d  已达上限", farm->farm.unlocked_plot_count,
                          FarmCatalog::MAX_PLOT_COUNT);
        if (can_grow) cost = farm->get_plot_expand_entries();
        break;
    case PEN_ROW: {
        const auto pen = FarmCatalog::get_pen(FarmCatalog::PEN_CHICKEN);
        can_grow = farm->can_expand_pen(FarmCatalog::PEN_CHICKEN);
        // A missing pen definition shows as a maximum of 0 instead of being dereferenced.
        text = count_text(can_grow ? "鸡舍 %d/%d" : "鸡舍 %d/%d  已达上限",
                          farm->farm.get_unlocked_pen_slots(FarmCatalog::PEN_CHICKEN), pen ? pen->max_slots : 0);
        if (can_grow) cost = farm->get_pen_expand_entries(FarmCatalog::PEN_CHICKEN);
        break;
    }
    default:
        can_grow = farm->can_expand_livestock();
        text = count_text(can_grow ? "养殖 %d/%d" : "养殖 %d/%d  已达上限", farm->get_livestock_slot_capacity(),
                          FarmLivestockCatalog::MAX_LIVESTOCK_SLOTS);
        if (can_grow) cost = farm->get_livestock_expand_entries();
        break;
    }
    Label* count = box->make_child<Label>();
    count->set_name("CountLabel");
    count->set_text(text);
    count->add_theme_font_size_override("font_size", ROW_FONT_SIZE);
    count->set_v_size_flags(SIZE_SHRINK_CENTER);
    // At the limit there is no next price, so cost stays empty and both the prefix and the icons
    // are left out. The expand button is still created below.
    if (can_grow) {
        Label* prefix = box->make_child<Label>();
        prefix->set_name("CostLabel");
        prefix->set_text(LocaleManager::tr("消耗："));
        prefix->add_theme_font_size_override("font_size", ROW_FONT_SIZE);
        prefix->set_v_size_flags(SIZE_SHRINK_CENTER);
        _add_cost_icons(box, cost);
    }
    auto* spacer = box->make_child<Control>();
    spacer->set_name("Spacer");
    // Takes all spare width, which pushes the buttons to the far end. It ignores the mouse, so the
    // gap does not swallow input meant for the row.
    spacer->set_h_size_flags(SIZE_EXPAND_FILL);
    spacer->set_mouse_filter(MOUSE_FILTER_IGNORE);
    switch (row) {
    case PLOT_ROW: {
        row_button(box, "ExpandButton", "扩建农田", farm->can_expand_plot(_inventory))
            ->pressed.connect([this] { expand(PLOT_ROW); }, this);
        // The answer is kept as well as used, so _ready_answer tells which state the "收取全部" button
        // was last built with. Change the two together.
        _ready_answer = _any_plot_ready();
        row_button(box, "CollectAllButton", "收取全部", _ready_answer)
            ->pressed.connect([this] { harvest_all_plots(); }, this);
        break;
    }
    case PEN_ROW:
        row_button(box, "ExpandButton", "扩建栏位", farm->can_expand_pen(FarmCatalog::PEN_CHICKEN, _inventory))
            ->pressed.connect([this] { expand(PEN_ROW); }, this);
        // Unlike the plot row's button this one is always enabled; collect_all_eggs() shows the
        // manager's reason when a collection is refused.
        row_button(box, "CollectAllButton", "收取全部", true)->pressed.connect([this] { collect_all_eggs(); }, this);
        break;
    default:
        row_button(box, "ExpandButton", "扩建栏位", farm->can_expand_livestock(_inventory))
            ->pressed.connect([this] { expand(LIVESTOCK_ROW); }, this);
        break;
    }
    // The Row value is also the index into _pages, so the enum must keep the order of the first
    // three pages.
    _pages[row]->register_draggable_surface(box);
}

// Adds one icon per cost entry and colours it by whether the player has enough. With a cost of 5,
// holding 3 gives the insufficient colour, while holding exactly 5 gives the normal one.
void FarmWorkshop::_add_cost_icons(HBoxContainer* row, const FarmCost& cost) {
    auto* icons = row->make_child<HBoxContainer>();
    icons->set_name("CostIcons");
    icons->set_separation(4);
    const InventoryList sources = farm_item_sources();
    auto* pm = autoload<PlayerManager>();
    for (const FarmCostEntry& entry : cost) {
        if (!entry.item || entry.amount <= 0) continue;
        bool short_of = false;
        // Coins are counted on the PlayerManager, other items across all farm item sources.
        // Without a PlayerManager the purse counts as 0, so every coin price shows as short.
        if (entry.from_coins)
            short_of = (pm ? pm->coins : 0) < entry.amount;
        else
            short_of = ForgeInventoryUtil::count_item_across(sources, entry.item.get()) < entry.amount;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(ItemIconCount::SCENE_PATH);
        // The typed pointer is taken before ownership moves to the icon box and stays valid
        // afterwards, because the box keeps the node. If the scene has another root type, made
        // frees it on continue.
        auto* icon = dynamic_cast<ItemIconCount*>(made.get());
        if (icon == nullptr) continue;
        icons->add_child(std::move(made));
        icon->setup(entry.item, entry.amount, short_of ? COST_INSUFFICIENT_COLOR : COST_AMOUNT_COLOR, COST_ICON_SIZE,
                    ROW_FONT_SIZE);
        icon->info_requested.connect(
            [this](std::shared_ptr<ItemData> item, Control* anchor) { ItemInfoPopup::toggle(this, item, anchor); },
            this);
    }
}

// An empty reason means success, the convention for the FarmManager calls in these actions. A
// refusal changes nothing here and only shows the reason.
void FarmWorkshop::expand(Row row) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    std::string reason;
    if (row == PLOT_ROW)
        reason = farm->expand_plot(_inventory);
    else if (row == PEN_ROW)
        reason = farm->expand_pen(FarmCatalog::PEN_CHICKEN, _inventory);
    else
        reason = farm->expand_livestock(_inventory);
    if (!reason.empty()) {
        _warn(reason);
        return;
    }
    // This runs inside the press of a button in the row, so the rebuild is scheduled, not done
    // here. Paying for one expansion can also change what the other rows can afford.
    _schedule_rows_rebuild();
}

// ------------------------------------------------------------------------------------------------ plots

void FarmWorkshop::on_plot_action(int64_t plot) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    const FarmPlotView view = farm->get_plot_view(plot);
    if (view.empty)
        _sow(plot);
    else if (view.ready)
        _harvest_one(plot);
}

// The number of plantable crops picks the path: none gives a message, exactly one is planted
// without asking, and two or more open the selection popup.
void FarmWorkshop::_sow(int64_t plot) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    const std::vector<FarmPlantableEntry> options = farm->list_plantable_crops(_inventory);
    if (options.empty()) {
        _warn(LocaleManager::tr(MSG_NO_SEEDS));
        return;
    }
    if (options.size() == 1) {
        if (options.front().crop) _plant(plot, options.front().crop->id);
        return;
    }
    // One seed popup at a time: while the weak reference still resolves, a further press is
    // ignored.
    if (_active_seed_popup.get() != nullptr) return;
    FarmSeedSelectPopup* popup = FarmSeedSelectPopup::show_popup(this, options);
    if (popup == nullptr) return;
    _active_seed_popup = WeakRef<FarmSeedSelectPopup>(popup);
    // The handlers hold their own copy of the shared flag, so it can be read even after the panel
    // is gone. Test it before touching any member.
    auto alive = _alive;
    popup->crop_selected.connect(
        [this, alive, plot](std::string crop_id) {
            if (!*alive) return;
            _active_seed_popup.reset();
            _plant(plot, crop_id);
        },
        this);
    popup->cancelled.connect(
        [this, alive] {
            if (*alive) _active_seed_popup.reset();
        },
        this);
}

void FarmWorkshop::_plant(int64_t plot, const std::string& crop_id) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    _warn(farm->plant_seed(plot, crop_id, _inventory));
}

void FarmWorkshop::_harvest_one(int64_t plot) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    // The view must be read before harvesting, since the crop's name belongs to the plot's state
    // that the harvest changes. The last_harvest_* fields are read after it, before another
    // harvest overwrites them.
    const FarmPlotView view = farm->get_plot_view(plot);
    const std::string reason = farm->harvest_plot(plot, _inventory);
    if (!reason.empty()) {
        _warn(reason);
        return;
    }
    std::string text =
        LocaleManager::tr_fmt("收取 %s x%d", {view.display_name.empty() ? LocaleManager::tr("蔬菜") : view.display_name,
                                              std::to_string(farm->last_harvest_yield)});
    if (farm->last_harvest_seed_granted) text += LocaleManager::tr_fmt("，{0} x1", {farm->last_harvest_seed_name});
    if (farm->last_harvest_bait_granted) text += LocaleManager::tr_fmt("，{0} x1", {farm->last_harvest_bait_name});
    _info(text);
}

// Unlike the single harvest, a reason does not end the method: some plots may have been harvested
// before the manager gave it, so the summary and the reason are both reported.
void FarmWorkshop::harvest_all_plots() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    const std::string reason = farm->harvest_all_plots(_inventory);
    std::string summary;
    if (!farm->last_harvest_totals.empty()) {
        // With totals A 3 and B 2 and one seed S the summary reads "收取 A x3，B x2（种子 S x1）". Seeds
        // and bait are added only when there is a crop total to attach them to.
        summary = LocaleManager::tr("收取 ") + join_totals(farm->last_harvest_totals);
        if (!farm->last_harvest_seed_totals.empty())
            summary += LocaleManager::tr_fmt("（种子 %s）", {join_totals(farm->last_harvest_seed_totals)});
        if (!farm->last_harvest_bait_totals.empty())
            summary += LocaleManager::tr_fmt("（鱼饵 %s）", {join_totals(farm->last_harvest_bait_totals)});
    }
    _info(summary);
    _warn(reason);
    _sync_plot_grid(true);
}

// ------------------------------------------------------------------------------------------------ the pen

namespace {
std::string product_name(const std::string& pen_id) {
    const auto pen = FarmCatalog::get_pen(pen_id);
    if (pen && pen->product_item) return ItemDisplay::get_item_name(pen->product_item.get());
    return LocaleManager::tr("产物");
}
} // namespace

// Waiting products come before feeding: a slot with pending_qty above 0 is collected even if it is
// also unfed, and feeding takes another press. A fed slot with nothing pending ignores the press.
void FarmWorkshop::on_pen_action(const std::string& pen_id, int64_t slot) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    const FarmPenSlotView view = farm->get_animal_slot_view(pen_id, slot, true);
    if (view.pending_qty > 0) {
        _collect_slot(pen_id, slot);
    } else if (!view.fed) {
        _warn(farm->feed_animal_slot(pen_id, slot, _inventory));
    }
}

// Does not check the manager or the inventory itself; the caller must have done so, as
// on_pen_action() does.
void FarmWorkshop::_collect_slot(const std::string& pen_id, int64_t slot) {
    auto* farm = autoload<FarmManager>();
    const std::string reason = farm->collect_animal_slot(pen_id, slot, _inventory);
    if (!reason.empty()) {
        _warn(reason);
        return;
    }
    _info(LocaleManager::tr_fmt("收取 %s x%d", {product_name(pen_id), std::to_string(farm->last_collect_qty)}));
    // Success can still be partial, so the slot is read again. With 5 waiting and 3 collected, the
    // first toast says 3 and the second reports the 2 left.
    const FarmPenSlotView after = farm->get_animal_slot_view(pen_id, slot, true);
    if (after.pending_qty > 0) _warn(LocaleManager::tr_fmt(MSG_EGGS_LEFT, {std::to_string(after.pending_qty)}));
}

void FarmWorkshop::collect_all_eggs() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    const std::string reason = farm->collect_animal_products(FarmCatalog::PEN_CHICKEN, _inventory);
    if (!reason.empty()) {
        _warn(reason);
        return;
    }
    _info(LocaleManager::tr_fmt("收取 %s x%d",
                                {product_name(FarmCatalog::PEN_CHICKEN), std::to_string(farm->last_collect_qty)}));
    // The remainder is summed over the whole pen here, not for one slot, to match last_collect_qty
    // of the collective call.
    const int64_t left = farm->farm.pending_products(FarmCatalog::PEN_CHICKEN);
    if (left > 0) _warn(LocaleManager::tr_fmt(MSG_EGGS_LEFT, {std::to_string(left)}));
}

// ------------------------------------------------------------------------------------------------ livestock

void FarmWorkshop::on_livestock_feed(int64_t slot) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    _warn(farm->feed_livestock(slot, _inventory));
}

void FarmWorkshop::on_livestock_place(int64_t slot) {
    if (autoload<FarmManager>() == nullptr || !_inventory || slot < 0 || get_tree() == nullptr) return;
    // The popup opens from a deferred call, after the current press has been handled. The panel
    // may be gone or closed by then, so the flag is tested first and _open_species_popup() repeats
    // the checks.
    auto alive = _alive;
    get_tree()->call_deferred([this, alive, slot] {
        if (*alive) _open_species_popup(slot);
    });
}

void FarmWorkshop::_open_species_popup(int64_t slot) {
    auto* farm = autoload<FarmManager>();
    if (!is_visible() || farm == nullptr || !_inventory || slot < 0 || _active_livestock_popup.get() != nullptr) return;
    ItemInfoPopup::set_overlay_input_block(this, false);
    ActionSelectPopup::Config config;
    config.title = "选择家畜";
    config.hint = "不同家畜消耗不同金币与材料";
    // The popup leaves the pause state alone; that belongs to the panel's host, which may or may
    // not have paused the game.
    config.pause_game = false;
    const InventoryList sources = farm_item_sources();
    for (const std::string& species : FarmLivestockCatalog::get_all_species()) {
        ActionSelectPopup::Operation op =
            ActionSelectPopup::op(species, FarmLivestockCatalog::get_species_display_name(species),
                                  [this, species, slot] { _place_species(species, slot); });
        op.icon = FarmLivestockCatalog::get_species_icon(species);
        op.description =
            TextFormat::fill(LocaleManager::tr("%s · 喂食 %s · 成长 %s"),
                             {FarmLivestockCatalog::format_place_cost_label(species),
                              FarmLivestockCatalog::format_feed_need_label(species),
                              FarmWorkshopUiUtil::format_time(farm->get_livestock_grow_duration_sec(species))});
        op.disabled = !farm->can_place_livestock(species, _inventory, slot);
        op.disabled_hint = "金币或材料不足";
        // The most basic obstacle wins: an occupied slot, then a full farm (4 animals at capacity
        // 4 is full), then the payment error. If none of these explains it, the general hint set
        // above stays.
        if (op.disabled) {
            if (!farm->farm.is_livestock_slot_empty(slot)) {
                op.disabled_hint = "栏位已被占用";
            } else if (farm->get_livestock_count() >= farm->get_livestock_slot_capacity()) {
                op.disabled_hint = "养殖栏位已满";
            } else {
                const std::string pay =
                    FarmExpandCost::get_pay_error_inventories(sources, farm->get_livestock_place_cost_entries(species));
                if (!pay.empty()) op.disabled_hint = pay;
            }
        }
        config.operations.push_back(std::move(op));
    }
    ActionSelectPopup* popup = ActionSelectPopup::open(get_tree()->get_root(), config);
    if (popup == nullptr) return;
    _active_livestock_popup = WeakRef<ActionSelectPopup>(popup);
    // Marks that the panel's input block is lifted for this popup and has to be put back once, by
    // _forget_livestock_popup().
    _species_popup_open = true;
    auto alive = _alive;
    popup->cancelled.connect(
        [this, alive] {
            if (*alive) _forget_livestock_popup();
        },
        this);
    popup->tree_exiting.connect(
        [this, alive] {
            if (*alive) _forget_livestock_popup();
        },
        this);
}

// Both cancelled and tree_exiting lead here, so one popup can call it twice. Clearing the flag
// first makes the second call harmless, and a panel that is already hidden does not get its input
// block back.
void FarmWorkshop::_forget_livestock_popup() {
    const bool was_open = _species_popup_open;
    _species_popup_open = false;
    _active_livestock_popup.reset();
    if (was_open && is_visible()) ItemInfoPopup::set_overlay_input_block(this, true);
}

void FarmWorkshop::_place_species(const std::string& species, int64_t slot) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || !_inventory) return;
    const std::string reason = farm->place_livestock(species, _inventory, slot);
    if (!reason.empty()) {
        _warn(reason);
        return;
    }
    _info(LocaleManager::tr_fmt("放置%s成功", {FarmLivestockCatalog::get_species_display_name(species)}));
    // The grid is synced at once, so the card shows the new animal without waiting for the refresh
    // timer.
    _sync_livestock_grid(false);
}
