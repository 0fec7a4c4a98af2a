/*
 * Runs one enhancement at a time on a backpack item the panel shares with the inventory. A pick,
 * by chooser or by slot index, sets _selected and _selected_slot, and refresh then rebuilds every
 * line from that item and returns the panel to IDLE. A press on the action button recomputes the
 * odds, takes the payment, rolls, changes or removes the item, shows the outcome and saves.
 * _show_result sets RESULT, which blocks picking and enhancing by press until the result is
 * dismissed, when refresh reads the item's new level.
 */
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"

#include <algorithm>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/input_event.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

QM_REGISTER_SCENE(EnhancePanel::SCENE_PATH, EnhancePanel)

namespace {

std::string fill(const char* key, const std::vector<std::string>& args) {
    return TextFormat::fill(LocaleManager::tr(key), args);
}

// Gives null when there is no tree, no node in the player group or a node there that is no
// PlayerBody; the panel then still opens, but a press on the pick slot only brings up a warning.
std::shared_ptr<InventoryData> player_backpack(SceneTree* tree) {
    if (tree == nullptr) return nullptr;
    auto* player = dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER));
    return player ? player->get_inventory_data() : nullptr;
}

} // namespace

EnhancePanel::EnhancePanel() {
    set_name("EnhancePanel");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    GameTheme::apply(this);
    UiKit::Modal modal = UiKit::modal(this);
    dim = modal.backdrop;
    panel = modal.panel;
    auto* column = UiKit::column(panel, 4);
    auto* head = UiKit::button_row(column, 6, "HeadRow");
    title = UiKit::title(head, LocaleManager::tr("魔核强化"), "Title");
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    close_button = UiKit::button(head, "CloseButton", LocaleManager::tr("关闭"), GameTheme::SMALL_BUTTON);
    auto* body = UiKit::button_row(column, 8, "BodyRow");
    item_slot = body->make_child<CenterContainer>();
    item_slot->set_name("ItemSlot");
    pick_slot = item_slot->make_child<InventorySlot>();
    pick_slot->set_custom_minimum_size({60, 60});
    // The slot has to take the mouse itself, since its slot_clicked signal is what opens the
    // chooser.
    pick_slot->set_mouse_filter(MOUSE_FILTER_STOP);
    auto* lines = body->make_child<VBoxContainer>();
    lines->set_name("Lines");
    lines->set_h_size_flags(SIZE_EXPAND_FILL);
    item_name = UiKit::label(lines, "", "", "ItemName");
    current_level = UiKit::label(lines, "", GameTheme::DIM_LABEL, "CurrentLevel");
    preview = lines->make_child<VBoxContainer>();
    preview->set_name("PreviewContainer");
    success_rate = UiKit::label(preview, "", "", "SuccessRate");
    cost = UiKit::label(preview, "", "", "Cost");
    penalty = UiKit::label(preview, "", "", "Penalty");
    protection = UiKit::label(preview, "", "", "Protection");
    result = lines->make_child<VBoxContainer>();
    result->set_name("ResultContainer");
    result_label = UiKit::label(result, "", "", "ResultLabel");
    result_close = UiKit::button(result, "ResultCloseBtn", LocaleManager::tr("确定"), GameTheme::SMALL_BUTTON);
    auto* row = UiKit::button_row(column, 6, "ActionRow");
    action_button = UiKit::button(row, "ActionButton", "");
}

EnhancePanel* EnhancePanel::open(Node* parent) {
    if (parent == nullptr) return nullptr;
    return open(parent, player_backpack(parent->get_tree()));
}

EnhancePanel* EnhancePanel::open(Node* parent, std::shared_ptr<InventoryData> backpack) {
    if (parent == nullptr) return nullptr;
    auto* layer = parent->make_child<CanvasLayer>();
    layer->set_name(LAYER_NAME);
    layer->set_layer(LAYER_ORDER);
    // The panel pauses the game in _ready, so its layer must go on processing during a pause.
    layer->set_process_mode(PROCESS_MODE_ALWAYS);
    auto made = std::make_unique<EnhancePanel>();
    made->_backpack = std::move(backpack);
    auto* panel = static_cast<EnhancePanel*>(layer->add_child(std::move(made)));
    // The layer goes with the panel.
    WeakRef<CanvasLayer> weak(layer);
    // Handles the panel leaving first. When the layer goes first and takes the panel with it, the
    // weak reference or the deletion check keeps it from being queued a second time.
    panel->tree_exited.connect([weak] {
        if (CanvasLayer* l = weak.get(); l != nullptr && !l->is_queued_for_deletion()) l->queue_free();
    });
    return panel;
}

void EnhancePanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_mouse_filter(MOUSE_FILTER_STOP);
    // A left press or a touch on the backdrop closes the panel like the close button; other mouse
    // buttons and releases are ignored.
    dim->gui_input.connect(
        [this](InputEvent& event) {
            if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
                mb != nullptr && mb->pressed && mb->button_index == MouseButton::LEFT)
                close();
            else if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event); touch != nullptr && touch->pressed)
                close();
        },
        this);
    close_button->pressed.connect([this] { close(); }, this);
    action_button->pressed.connect([this] { _on_action_pressed(); }, this);
    result_close->pressed.connect([this] { _on_result_closed(); }, this);
    pick_slot->slot_clicked.connect([this](int64_t, int64_t) { _on_pick_pressed(); }, this);
    resized.connect([this] { _layout(); }, this);
    _layout();
    // Brings the freshly built controls into the empty state: prompt shown, preview, action button
    // and result hidden.
    refresh();
    // The game stays paused while the panel is open; its reason goes with the panel.
    if (ScreenStack* stack = ScreenStack::of(this)) stack->push_pause(PAUSE_REASON, this);
}

void EnhancePanel::_layout() {
    const Vector2 view = get_size();
    // Before the first real layout the width can be zero, which would give a negative minimum
    // width; the resized signal calls this again later.
    if (view.x <= 0) return;
    // A view 400 wide gives min(420, 368) = 368, one 640 wide gives 420. The minimum height of 0
    // leaves the height to the content.
    panel->set_custom_minimum_size({std::min(PANEL_MAX_WIDTH, view.x - PANEL_SIDE_MARGIN), 0});
}

bool EnhancePanel::is_enhanceable(const ItemData* item) { return EquipStarOutlineUtil::is_equip_or_tool_item(item); }

// EnhanceService takes a list of inventories to search and pay from. Holding the backpack alone,
// it keeps other storage out of the payment; without a backpack the list is empty.
std::vector<std::shared_ptr<InventoryData>> EnhancePanel::_list() const {
    if (!_backpack) return {};
    return {_backpack};
}

void EnhancePanel::_on_pick_pressed() {
    // While a result is shown the selection must stay as it is, so the press is ignored until the
    // result is closed.
    if (_phase != Phase::IDLE) return;
    if (!_backpack) {
        GameNotificationHub::toast(LocaleManager::tr("无法找到玩家背包"), GameNotificationHub::WARNING, TOAST_SEC);
        return;
    }
    ItemSelectConfig config;
    config.inventory = _backpack;
    // The same test guards select_slot, so both ways of picking accept the same items.
    config.filter = ItemSelectFilter(
        std::function<bool(const ItemData&)>([](const ItemData& item) { return is_enhanceable(&item); }));
    config.options["title"] = Variant(std::string("选择要强化的武器"));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::SINGLE));
    ItemSelectPopup* chooser = ItemSelectPopup::open(this, config);
    if (chooser == nullptr) return;
    // The confirmation comes later, when the panel may already be gone; the weak reference then
    // turns it into a no-op.
    WeakRef<EnhancePanel> self(this);
    chooser->confirmed.connect([self](const std::vector<SelectionEntry>& selection) {
        EnhancePanel* p = self.get();
        if (p == nullptr || selection.empty() || !selection.front().item) return;
        p->_selected = selection.front().item;
        // The chooser hands back an item, not a slot index, so the slot is found by comparing
        // pointers: equal items in other slots do not match. If no slot holds this object, the
        // index stays -1 and _remove_broken_item falls back to its own search.
        p->_selected_slot = -1;
        for (size_t i = 0; p->_backpack && i < p->_backpack->slot_datas.size(); ++i)
            if (const SlotRef& s = p->_backpack->slot_datas[i]; s && s->get_item_data() == p->_selected) {
                p->_selected_slot = int64_t(i);
                break;
            }
        p->refresh();
    });
}

void EnhancePanel::select_slot(int64_t slot_idx) {
    // A missing backpack, an index out of range, an empty slot or an item that can't be enhanced
    // leaves the current selection untouched.
    if (!_backpack || slot_idx < 0 || slot_idx >= _backpack->get_slot_count()) return;
    const SlotRef& slot = _backpack->slot_datas[size_t(slot_idx)];
    if (!slot || !is_enhanceable(slot->get_item_data().get())) return;
    _selected = slot->get_item_data();
    _selected_slot = slot_idx;
    refresh();
}

// Safe to repeat: it derives all it shows from _selected and the backpack, and hides any result
// still on view. Three states come out of it: nothing selected, an item that can go no further,
// and an item ready to enhance.
void EnhancePanel::refresh() {
    result->hide();
    _phase = Phase::IDLE;
    if (!_selected) {
        item_name->set_text(LocaleManager::tr("点击上方槽位选择武器"));
        current_level->set_text("");
        preview->hide();
        action_button->hide();
        pick_slot->clear_slot();
        return;
    }
    item_name->set_text(ItemDisplay::get_item_name(_selected.get()));
    // A stored level outside the range is shown as the nearest valid one, so -1 counts as 0.
    // _on_action_pressed clamps in the same way, so that it rolls from the level shown here.
    const int64_t level = std::clamp<int64_t>(_selected->enhance_level, 0, EnhanceEconomy::MAX_ENHANCE_LEVEL);
    current_level->set_text(fill("当前强化: %s", {EnhanceService::format_enhance_level(level)}));
    // Wraps the item in a slot of its own, so the pick slot displays the shared item without
    // holding the backpack's slot object.
    pick_slot->set_slot_data(std::make_shared<SlotData>(_selected, 1));
    const EnhanceService::Preview p = EnhanceService::get_level_preview(level);
    preview->show();
    // No further level is possible: the reason takes the place of the success rate and the button
    // goes away, but the item stays selected and displayed.
    if (!p.can_enhance) {
        success_rate->set_text(p.reason);
        cost->set_text("");
        penalty->set_text("");
        protection->hide();
        action_button->hide();
        return;
    }
    const int64_t t = p.target_level;
    success_rate->set_text(fill("成功率: %s", {EnhanceEconomy::format_rate(p.success_rate)}));
    cost->set_text(fill("消耗: %s", {EnhanceEconomy::format_cost(t)}));
    penalty->set_text(fill("失败惩罚: %s", {EnhanceEconomy::format_failure_penalty(t)}));
    // The scroll line appears only where a failure can reset the level and the break rate is above
    // zero. _on_action_pressed uses the same two conditions to decide whether a scroll is offered,
    // so they have to change together.
    const bool risky = p.resets_to_zero && EnhanceEconomy::get_break_rate(t) > 0.0;
    protection->set_visible(risky);
    if (risky)
        protection->set_text(fill("保护卷: %s", {EnhanceService::has_protection_scroll(_list()) ? "✓ 持有" : "✗ 无"}));
    // At level 3 with target 4 the button reads "强化 +3 → +4".
    action_button->set_text(fill("强化 +%d → +%d", {std::to_string(level), std::to_string(t)}));
    action_button->show();
    // Only a display of what the backpack holds now; consume_materials makes the binding check
    // when the button is pressed.
    action_button->set_disabled(!EnhanceService::can_afford(_list(), t));
}

// The order matters: the payment comes before the roll, so a failed attempt costs the materials
// too, and the save comes last, so payment and outcome are written together.
void EnhancePanel::_on_action_pressed() {
    if (!_selected || _phase != Phase::IDLE) return;
    const int64_t level = std::clamp<int64_t>(_selected->enhance_level, 0, EnhanceEconomy::MAX_ENHANCE_LEVEL);
    const EnhanceService::Preview p = EnhanceService::get_level_preview(level);
    if (!p.can_enhance) return;
    const int64_t t = p.target_level;
    const auto list = _list();
    // When payment is refused, the toast is all that happens: no roll, no change to the item and
    // no save.
    if (!EnhanceService::consume_materials(list, t)) {
        GameNotificationHub::toast(LocaleManager::tr("材料不足"), GameNotificationHub::WARNING, TOAST_SEC);
        return;
    }
    // Looked up after the payment, so it reflects what the backpack still holds. Offering a scroll
    // doesn't spend it.
    const bool offered =
        p.resets_to_zero && EnhanceEconomy::get_break_rate(t) > 0.0 && EnhanceService::has_protection_scroll(list);
    const EnhanceService::Attempt a = EnhanceService::try_enhance_from(level, offered);
    // The roll reports whether the scroll came into play; one that was offered but not needed
    // stays in the backpack.
    if (a.protection_used) EnhanceService::consume_protection_scroll(list);
    using R = EnhanceService::Result;
    switch (a.result) {
    case R::SUCCESS:
        // Writes to the item object shared with the backpack slot, so the backpack holds the new
        // level without a copy back.
        _selected->enhance_level = a.new_level;
        _show_result(TextFormat::fill("强化成功！→ +%d", {std::to_string(a.new_level)}), COLOR_SUCCESS);
        break;
    case R::FAIL_DROP:
        _selected->enhance_level = a.new_level;
        _show_result(
            TextFormat::fill("强化失败 → +%d（-%d）", {std::to_string(a.new_level), std::to_string(a.level_dropped)}),
            COLOR_FAILURE);
        break;
    case R::FAIL_RESET:
        _selected->enhance_level = 0;
        _show_result(a.protection_used ? "保护卷生效！归零 → +0" : "强化失败！归零 → +0", COLOR_FAILURE);
        break;
    case R::BREAK:
        // Has to run before the notification and the save below, so that both see the slot already
        // empty.
        _remove_broken_item();
        _show_result("装备破碎了！", COLOR_FAILURE);
        break;
    }
    // The slots and the item were changed directly, so listeners hear of it only through this
    // call.
    if (_backpack) _backpack->emit_inventory_updated();
    if (PlayerManager* pm = autoload<PlayerManager>()) pm->persist_player_inventories_immediately(nullptr, true);
}

void EnhancePanel::_remove_broken_item() {
    if (_backpack) {
        auto& slots = _backpack->slot_datas;
        // The remembered index counts only if that slot still holds the same object; items may
        // have been moved since the pick, and clearing by index alone could delete another one.
        if (_selected_slot >= 0 && size_t(_selected_slot) < slots.size() && slots[size_t(_selected_slot)] &&
            slots[size_t(_selected_slot)]->get_item_data() == _selected) {
            slots[size_t(_selected_slot)] = nullptr;
        } else {
            // Searches by pointer and stops at the first match, so one slot at most is emptied.
            for (SlotRef& s : slots)
                if (s && s->get_item_data() == _selected) {
                    s = nullptr;
                    break;
                }
        }
    }
    // With the selection gone, closing the result leads refresh to the prompt for a new pick.
    _selected = nullptr;
    _selected_slot = -1;
}

// Takes the place of the preview and the action button. Both stay hidden until refresh brings them
// back.
void EnhancePanel::_show_result(const std::string& text, Color color) {
    result_label->set_text(text);
    result_label->add_theme_color_override("font_color", color);
    result->show();
    preview->hide();
    action_button->hide();
    _phase = Phase::RESULT;
}

void EnhancePanel::_on_result_closed() {
    result->hide();
    _phase = Phase::IDLE;
    refresh();
}

void EnhancePanel::close() {
    // A second call, such as a cancel press right after a click on the backdrop, must not pop the
    // pause again.
    if (is_queued_for_deletion()) return;
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_pause(PAUSE_REASON, this);
    // Deletion is deferred, so the panel is hidden at once and _unhandled_input ignores it from
    // here on.
    hide();
    queue_free();
}

void EnhancePanel::_unhandled_input(InputEvent& event) {
    if (!is_visible() || is_queued_for_deletion()) return;
    if (event.is_action_pressed("ui_cancel")) {
        close();
        // Marked as handled so that the same cancel press does not also act on a screen
        // underneath.
        event.set_handled(true);
    }
}
