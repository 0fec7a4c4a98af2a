/*
 * Trades an event currency, zongzi items held in the backpack and the warehouse, for inventory
 * slots or reward items, through a modal panel with a row per exchange. The constructor builds the
 * rows from a table, set_inventories() supplies the inventories, and open() refreshes the rows and
 * shows the panel while the event is active. A row's button leads through exchange() to
 * _try_expand() or _try_item(), which check the limits and the food, move the goods and undo
 * earlier steps when a later one fails. Redemptions and counts live in PlayerManager, not here. A
 * successful exchange ends in _finish_exchange(), which saves, reports and refreshes.
 */
#include "src/scenes/ui/duanwu_event_panel/duanwu_event_panel.hpp"

#include <algorithm>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(DuanwuEventPanel::SCENE_PATH, DuanwuEventPanel)

namespace {
// The two cost colours also serve the status line: _set_status() uses the first for success and
// the second for errors.
const Color COST_SUFFICIENT_COLOR(0.75f, 1, 0.7f, 1);
const Color COST_INSUFFICIENT_COLOR(1, 0.55f, 0.45f, 1);
const Color GREYED(0.55f, 0.55f, 0.6f, 1);
using Id = DuanwuEventPanel::ExchangeId;

// Translates first and fills afterwards, so the lookup key is the constant template and not a text
// that already holds numbers.
std::string fill(const char* key, const std::vector<std::string>& args) {
    return TextFormat::fill(LocaleManager::tr(key), args);
}
} // namespace

DuanwuEventPanel::DuanwuEventPanel() {
    set_name("DuanwuEventPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    UiKit::Modal modal = UiKit::modal(this);
    _frame = modal.panel;
    auto* column = UiKit::column(_frame, 4);
    UiKit::title(column, "端午活动");
    _period_label = UiKit::label(column, "", GameTheme::DIM_LABEL, "PeriodLabel");
    _count_label = UiKit::label(column, "", "", "ZongziCountLabel");
    // Each entry gives id, cost, one_time, limited_max and text. One-time rows end through a
    // redeemed flag in the player manager, so their limited_max is not read; the others compare a
    // running count with it.
    const Row rows[] = {{Id::BACKPACK_EXPAND, EXPAND_COST, true, 1, "背包扩展 +8 格"},
                        {Id::WAREHOUSE_EXPAND, EXPAND_COST, true, 1, "仓库扩展 +16 格"},
                        {Id::PET_FOOD, 2, false, PlayerManager::DUANWU_LIMITED_EXCHANGE_MAX, "灵宠珍馐"},
                        {Id::DIAMOND, 1, false, PlayerManager::DUANWU_LIMITED_EXCHANGE_MAX, "钻石"},
                        {Id::DALI_PILL, 8, false, PlayerManager::DUANWU_DALI_PILL_EXCHANGE_MAX, "大力丸"}};
    auto* list = column->make_child<VBoxContainer>();
    list->set_name("ExchangeList");
    list->set_separation(3);
    for (const Row& r : rows) {
        // The entry is copied into the slot of its enum value, so later lookups by id do not
        // depend on the table's order. The reference points at the stored copy, which keeps the
        // widget pointers set below.
        Row& row = _rows[int(r.id)] = r;
        auto* line = list->make_child<HBoxContainer>();
        line->set_separation(4);
        row.cost_label = UiKit::label(line, "", "", "CostLabel");
        row.cost_label->set_custom_minimum_size({64, 0});
        row.reward = UiKit::label(line, row.text, "", "RewardLabel");
        row.reward->set_h_size_flags(SIZE_EXPAND_FILL);
        row.button = UiKit::button(line, "ActionButton", "兑换", GameTheme::SMALL_BUTTON);
        row.button->set_custom_minimum_size({52, 18});
        // Captured by value because the table is local to the constructor, while the button's
        // callback outlives it.
        const Id id = r.id;
        row.button->pressed.connect([this, id] { exchange(id); }, this);
    }
    _status_label = UiKit::label(column, "", "", "StatusLabel");
    _status_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _status_label->set_autowrap_mode(TextWrap::WORD_SMART);
    auto* buttons = UiKit::button_row(column);
    UiKit::button(buttons, "CloseButton", "关闭")->pressed.connect([this] { close(); }, this);
}

void DuanwuEventPanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _period_label->set_text(DuanwuEventSchedule::get_period_display_text());
}

// Only stores the pointers and leaves the rows as they are, so it belongs before open(), which
// counts the food from them. The equip inventory is needed just for saving.
void DuanwuEventPanel::set_inventories(std::shared_ptr<InventoryData> backpack,
                                       std::shared_ptr<InventoryData> warehouse,
                                       std::shared_ptr<InventoryDataEquip> equip) {
    _player_inventory = std::move(backpack);
    _warehouse_inventory = std::move(warehouse);
    _equip_inventory = std::move(equip);
}

// Outside the event period this does nothing, and the panel stays hidden.
void DuanwuEventPanel::open() {
    if (!DuanwuEventSchedule::is_active()) return;
    // Each axis takes the preferred size or the panel's own size less 24, whichever is smaller: a
    // panel 300 wide allows a frame minimum of at most 276. It is worked out again at each
    // opening, so a changed size is picked up.
    _frame->set_custom_minimum_size(
        {std::min(PANEL_PREFERRED_SIZE.x, get_size().x - 24), std::min(PANEL_PREFERRED_SIZE.y, get_size().y - 24)});
    _set_status("", false);
    _refresh_exchange_rows();
    show();
    // The mouse filter changes together with visibility: it stops the mouse while the panel is
    // open and ignores it once closed.
    set_mouse_filter(MOUSE_FILTER_STOP);
}

void DuanwuEventPanel::close() {
    // Keeps `closed` to one emission per closing: a call on a hidden panel emits nothing.
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

void DuanwuEventPanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        event.set_handled(true);
        close();
    }
}

Button* DuanwuEventPanel::get_action_button(ExchangeId id) const { return _rows[int(id)].button; }
Label* DuanwuEventPanel::get_reward_label(ExchangeId id) const { return _rows[int(id)].reward; }
std::string DuanwuEventPanel::get_status_text() const { return _status_label->get_text(); }

std::shared_ptr<ItemData> DuanwuEventPanel::_item(const char* path) const {
    return ItemTemplates::load_item(path, "DuanwuEventPanel");
}

// Counts the backpack and the warehouse together, the same two inventories that payment draws on.
// The local pointer keeps the item alive while its raw pointer is in use.
int64_t DuanwuEventPanel::count_zongzi() const {
    std::shared_ptr<ItemData> z = _item(ZONGZI);
    return ForgeInventoryUtil::count_item_across({_player_inventory, _warehouse_inventory}, z.get());
}

// Recomputes the rows from the live inventories and the manager's records. With no manager,
// nothing counts as redeemed and counts read 0, but the exchange methods then return without
// acting.
void DuanwuEventPanel::_refresh_exchange_rows() {
    PlayerManager* manager = autoload<PlayerManager>();
    const int64_t food = count_zongzi();
    _count_label->set_text(fill("拥有粽子：%d", {std::to_string(food)}));
    for (Row& row : _rows) {
        bool finished = false, capped = false;
        int64_t count = 0;
        if (manager != nullptr) {
            switch (row.id) {
            case Id::BACKPACK_EXPAND: finished = manager->is_duanwu_backpack_expand_redeemed(); break;
            case Id::WAREHOUSE_EXPAND: finished = manager->is_duanwu_warehouse_expand_redeemed(); break;
            case Id::PET_FOOD: count = manager->get_duanwu_pet_food_exchange_count(); break;
            case Id::DIAMOND: count = manager->get_duanwu_diamond_exchange_count(); break;
            case Id::DALI_PILL: count = manager->get_duanwu_dali_pill_exchange_count(); break;
            default: break;
            }
        }
        if (!row.one_time) capped = count >= row.limited_max;
        row.cost_label->set_text(fill("粽子 x%d", {std::to_string(row.cost)}));
        row.cost_label->add_theme_color_override("font_color",
                                                 food >= row.cost ? COST_SUFFICIENT_COLOR : COST_INSUFFICIENT_COLOR);
        if (row.one_time)
            row.reward->set_text(LocaleManager::tr(row.text));
        else
            row.reward->set_text(LocaleManager::tr(row.text) + " " +
                                 fill("(%d/%d)", {std::to_string(count), std::to_string(row.limited_max)}));
        // Too little food disables the button yet leaves its usual text. With 5 zongzi, a row
        // costing 2 stays usable, while one costing 8 is disabled and shows its cost in the
        // insufficient colour; its reward text is greyed only when redeemed or at its cap.
        row.button->set_disabled(finished || capped || food < row.cost);
        row.button->set_text(LocaleManager::tr(finished ? "已兑换" : capped ? "已达上限" : "兑换"));
        row.reward->add_theme_color_override("font_color", finished || capped ? GREYED : Color(1, 1, 1, 1));
    }
}

bool DuanwuEventPanel::_try_consume_zongzi(int64_t amount) {
    if (amount <= 0) return true;
    // All or nothing: the backpack first, then the warehouse.
    return ForgeInventoryUtil::try_consume_priority({_player_inventory, _warehouse_inventory}, _item(ZONGZI).get(),
                                                    amount);
}

// Puts food back after a failed exchange, leaving out an inventory that is not set.
void DuanwuEventPanel::_give_back_zongzi(int64_t amount) {
    if (amount <= 0) return;
    ForgeInventoryUtil::InventoryList list;
    if (_player_inventory) list.push_back(_player_inventory);
    if (_warehouse_inventory) list.push_back(_warehouse_inventory);
    ForgeInventoryUtil::give_priority(list, _item(ZONGZI), amount);
}

// COUNT is no exchange and is ignored. The methods called here check limits and food again,
// because a button's disabled state is only as fresh as the last refresh.
void DuanwuEventPanel::exchange(ExchangeId id) {
    if (id == Id::BACKPACK_EXPAND || id == Id::WAREHOUSE_EXPAND)
        _try_expand(id);
    else if (id != Id::COUNT)
        _try_item(id);
}

// Pays first, then adds the slots, and marks the redemption last, so a failed expansion leaves the
// exchange open for another try. An id other than BACKPACK_EXPAND is treated as the warehouse;
// exchange() passes only the two expansions.
void DuanwuEventPanel::_try_expand(ExchangeId id) {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    const bool backpack = id == Id::BACKPACK_EXPAND;
    if (backpack ? manager->is_duanwu_backpack_expand_redeemed() : manager->is_duanwu_warehouse_expand_redeemed()) {
        _set_status(LocaleManager::tr("该兑换已完成"), true);
        _refresh_exchange_rows();
        return;
    }
    if (count_zongzi() < EXPAND_COST) {
        // The 99 is part of the translation key and is not filled from EXPAND_COST, so the two
        // have to change together.
        _set_status(LocaleManager::tr("粽子不足，需要 99 个"), true);
        _refresh_exchange_rows();
        return;
    }
    if (!_try_consume_zongzi(EXPAND_COST)) {
        _set_status(LocaleManager::tr("扣除粽子失败"), true);
        return;
    }
    // The player manager clamps a size at the largest inventory and still answers true: an expansion
    // that would pass it adds nothing, so it fails here.
    const int64_t amount = backpack ? 8 : 16;
    const int64_t current = backpack ? manager->get_backpack_size() : manager->get_warehouse_size();
    // The size test comes first, so the add call is skipped when the result would be too large. A
    // backpack 8 below the maximum lands exactly on it and passes; one 5 below would exceed it by
    // 3 and fails.
    const bool added = current + amount <= ProfileKeys::MAX_INVENTORY_SLOTS &&
                       (backpack ? manager->add_backpack_slots(amount, _player_inventory)
                                 : manager->add_warehouse_slots(amount, _warehouse_inventory));
    if (!added) {
        // Nothing was bought: the food goes back.
        _give_back_zongzi(EXPAND_COST);
        _set_status(LocaleManager::tr(backpack ? "背包扩容失败" : "仓库扩容失败"), true);
        _refresh_exchange_rows();
        return;
    }
    if (backpack)
        manager->mark_duanwu_backpack_expand_redeemed();
    else
        manager->mark_duanwu_warehouse_expand_redeemed();
    _finish_exchange(LocaleManager::tr(backpack ? "兑换成功：背包扩展 +8 格" : "兑换成功：仓库扩展 +16 格"));
}

// Works in the opposite order to _try_expand(): the reward is placed, then the food is taken, then
// the count is stepped. A failed payment takes the reward back, and a failed count reverses both.
void DuanwuEventPanel::_try_item(ExchangeId id) {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    const Row& row = _rows[int(id)];
    const char* path = id == Id::PET_FOOD ? PET_FOOD : id == Id::DIAMOND ? DIAMOND : DALI_PILL;
    const bool can = id == Id::PET_FOOD  ? manager->can_duanwu_exchange_pet_food()
                     : id == Id::DIAMOND ? manager->can_duanwu_exchange_diamond()
                                         : manager->can_duanwu_exchange_dali_pill();
    const int64_t count = id == Id::PET_FOOD  ? manager->get_duanwu_pet_food_exchange_count()
                          : id == Id::DIAMOND ? manager->get_duanwu_diamond_exchange_count()
                                              : manager->get_duanwu_dali_pill_exchange_count();
    if (!can) {
        const char* cap = id == Id::PET_FOOD  ? "灵宠珍馐已达兑换上限（%d/%d）"
                          : id == Id::DIAMOND ? "钻石已达兑换上限（%d/%d）"
                                              : "大力丸已达兑换上限（%d/%d）";
        _set_status(fill(cap, {std::to_string(count), std::to_string(row.limited_max)}), true);
        _refresh_exchange_rows();
        return;
    }
    // The amounts in these messages (2, 1 and 8) are fixed text that mirrors the costs in the
    // constructor's table; a new cost needs a new message too.
    if (count_zongzi() < row.cost) {
        const char* need = id == Id::PET_FOOD  ? "粽子不足，需要 2 个"
                           : id == Id::DIAMOND ? "粽子不足，需要 1 个"
                                               : "粽子不足，需要 8 个";
        _set_status(LocaleManager::tr(need), true);
        _refresh_exchange_rows();
        return;
    }
    std::shared_ptr<ItemData> reward = _item(path);
    const ForgeInventoryUtil::InventoryList targets{_player_inventory, _warehouse_inventory};
    // Room is checked while the food is still held, so a slot that the payment would empty does
    // not count as free. Nothing has changed yet, so failing here needs no undo.
    if (!reward || !ForgeInventoryUtil::can_pick_up_across(targets, reward.get(), 1)) {
        _set_status(LocaleManager::tr("背包/仓库空间不足"), true);
        return;
    }
    const bool placed = ForgeInventoryUtil::try_give_priority(targets, reward, 1);
    if (!placed) {
        _set_status(LocaleManager::tr("发放奖励失败"), true);
        return;
    }
    if (!_try_consume_zongzi(row.cost)) {
        _revoke_reward(reward, 1);
        _set_status(LocaleManager::tr("扣除粽子失败"), true);
        return;
    }
    const bool stepped = id == Id::PET_FOOD  ? manager->increment_duanwu_pet_food_exchange_count()
                         : id == Id::DIAMOND ? manager->increment_duanwu_diamond_exchange_count()
                                             : manager->increment_duanwu_dali_pill_exchange_count();
    if (!stepped) {
        // The exchange did not happen: the reward is taken back and the food given back.
        _revoke_reward(reward, 1);
        _give_back_zongzi(row.cost);
        _set_status(LocaleManager::tr("兑换计数失败"), true);
        _refresh_exchange_rows();
        return;
    }
    const char* done = id == Id::PET_FOOD  ? "兑换成功：灵宠珍馐 x1"
                       : id == Id::DIAMOND ? "兑换成功：钻石 x1"
                                           : "兑换成功：大力丸 x1";
    _finish_exchange(LocaleManager::tr(done));
}

// Removes by matching item, backpack first, and not from the exact slot that was filled: the total
// is restored, not the layout. For a quantity of 5 against stacks of 3 and 4, the first slot is
// emptied and the second keeps 2.
void DuanwuEventPanel::_revoke_reward(const std::shared_ptr<ItemData>& item, int64_t quantity) {
    int64_t left = quantity;
    for (const auto& inv : {_player_inventory, _warehouse_inventory}) {
        if (!inv || left <= 0) continue;
        // The slot is taken by reference, so assigning null below empties it in the inventory
        // itself.
        for (auto& slot : inv->slot_datas) {
            if (left <= 0) break;
            if (!slot || !slot->has_item() || !ItemLockUtil::items_match(slot->get_item_data().get(), item.get()))
                continue;
            const int64_t take = std::min(left, slot->get_quantity());
            left -= take;
            // A stack that is used up becomes a null slot instead of staying with quantity 0.
            if (take >= slot->get_quantity())
                slot = nullptr;
            else
                slot->set_quantity(slot->get_quantity() - take);
        }
        inv->inventory_updated.emit(inv.get());
    }
}

// Runs once the exchange has been recorded in the manager. A failed save therefore undoes nothing:
// it only replaces the status text, and exchange_completed still carries the success summary.
void DuanwuEventPanel::_finish_exchange(const std::string& summary) {
    if (_player_inventory) _player_inventory->inventory_updated.emit(_player_inventory.get());
    if (_warehouse_inventory) _warehouse_inventory->inventory_updated.emit(_warehouse_inventory.get());
    PlayerManager* manager = autoload<PlayerManager>();
    // Without an equip inventory or a manager the save is not attempted, and the player sees the
    // same message as for a failed save.
    const bool persisted = _equip_inventory && manager &&
                           manager->persist_menu_inventories(_equip_inventory, _player_inventory, _warehouse_inventory);
    if (!persisted)
        _set_status(LocaleManager::tr("兑换成功，但存档失败\n请检查设备存储空间"), true);
    else
        _set_status(summary, false);
    exchange_completed.emit(summary);
    _refresh_exchange_rows();
}

void DuanwuEventPanel::_set_status(const std::string& text, bool error) {
    _status_error = error;
    _status_label->set_text(text);
    _status_label->add_theme_color_override("font_color", error ? COST_INSUFFICIENT_COLOR : COST_SUFFICIENT_COLOR);
}
