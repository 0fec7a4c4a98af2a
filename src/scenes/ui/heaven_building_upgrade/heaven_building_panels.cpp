// The two heaven building panels: the attributes popup and the craftsman's upgrade panel.
#include <memory>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placeable_catalog.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/heaven_building_upgrade/building_attributes_panel.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_card.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_upgrade_panel.hpp"

namespace {
// Accepts a left button or a touch going down. A release, a motion or another button gives false,
// so one click counts once, on its press.
bool is_backdrop_press(const InputEvent& e) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e))
        return mb->pressed && mb->button_index == MouseButton::LEFT;
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e)) return t->pressed;
    return false;
}

// An empty path or an item that does not load gives a null texture, and the cards get that as
// their icon.
Ref<Texture2D> icon_of(const std::string& item_path) {
    if (item_path.empty()) return nullptr;
    auto item = ItemTemplates::load_item(item_path, "HeavenBuildingPanels");
    return item ? ItemDisplay::get_texture(item.get()) : nullptr;
}

// The backdrop, the panel, its column with the title, the hint and a close button at the bottom.
struct Frame {
    // Borrowed pointers: the nodes belong to the scene tree under the panel. `close` stays null
    // until add_close fills it in.
    PanelContainer* panel = nullptr;
    VBoxContainer* column = nullptr;
    Label* title = nullptr;
    Button* close = nullptr;
};

// Both panel constructors start here. It is a template because the backdrop handler calls
// `close()` on the concrete panel class, where each panel defines its own.
template <class Panel>
Frame build_frame(Panel* self, const char* title, const char* hint) {
    GameTheme::apply(self);
    self->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    self->set_mouse_filter(Control::MOUSE_FILTER_STOP);
    const UiKit::Modal modal = UiKit::modal(self);
    modal.backdrop->gui_input.connect(
        [self](InputEvent& e) {
            if (!is_backdrop_press(e)) return;
            // Marked as handled before `close()` begins to take the panel down.
            e.set_handled(true);
            self->close();
        },
        self);
    // The backdrop handler closes on a press, so the panel stops presses on its own area from
    // counting as presses beside it.
    modal.panel->set_mouse_filter(Control::MOUSE_FILTER_STOP);
    Frame f;
    f.panel = modal.panel;
    f.column = UiKit::column(modal.panel, 4);
    f.title = UiKit::title(f.column, title);
    UiKit::label(f.column, hint, GameTheme::DIM_LABEL, "HintLabel")->set_autowrap_mode(TextWrap::WORD_SMART);
    return f;
}

// Appends its row to the end of the column, so it runs after the constructor has added its
// content; otherwise the button would sit above the cards.
void add_close(Frame& f, Control* self, std::function<void()> on_close) {
    auto* row = UiKit::button_row(f.column);
    f.close = UiKit::button(row, "CloseButton", "关闭");
    f.close->pressed.connect(std::move(on_close), self);
}

void toast(const std::string& text, int kind, double seconds) { GameNotificationHub::toast(text, kind, seconds); }
} // namespace

// ============================================================================================ attributes

BuildingAttributesPanel::BuildingAttributesPanel() {
    set_name("BuildingAttributesPanel");
    // The title starts empty because the building is not known yet; `fill` sets it after opening.
    Frame f = build_frame(this, "", HINT);
    _panel = f.panel;
    _title = f.title;
    _holder = UiKit::column(f.column, 2, "CardHolder");
    _card = _holder->add_child(std::make_unique<HeavenBuildingCard>());
    add_close(f, this, [this] { close(); });
    resized.connect([this] { _fit(); }, this);
}

// Ownership moves into the popup call, so the raw pointer is taken beforehand and used again only
// once that call has succeeded. A null parent or a refused popup gives null.
BuildingAttributesPanel* BuildingAttributesPanel::open(Node* parent, const std::string& placeable_id,
                                                       const std::string& display_name,
                                                       const std::string& icon_item_path) {
    if (parent == nullptr) return nullptr;
    auto made = std::make_unique<BuildingAttributesPanel>();
    BuildingAttributesPanel* panel = made.get();
    ScreenStack::ScreenOptions options;
    options.pause_reason = PAUSE_REASON;
    // The back handler holds a weak reference, so a back action that arrives after the panel was
    // freed finds null and does nothing.
    WeakRef<BuildingAttributesPanel> weak(panel);
    options.on_back = [weak] {
        if (BuildingAttributesPanel* p = weak.get()) p->close();
    };
    if (!ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::MONSTER_INFO, LAYER_NAME, &options))
        return nullptr;
    // The panel pauses the game under its own reason and must keep processing during that pause,
    // or it could not react to the input that closes it.
    ScreenStack::apply_process_always(panel);
    panel->fill(placeable_id, display_name, icon_item_path);
    panel->_fit();
    return panel;
}

// Shows the present level only: the next stats are an empty object, the price is 0 and both
// closing flags are false. Without a manager the level falls back to 1; the stats come from a
// static call and need no instance.
void BuildingAttributesPanel::fill(const std::string& placeable_id, const std::string& display_name,
                                   const std::string& icon_item_path) {
    _title->set_text(LocaleManager::tr(display_name));
    _card->setup(placeable_id, LocaleManager::tr(display_name), icon_of(icon_item_path), true);
    auto* manager = autoload<HeavenBuildingManager>();
    const int64_t level = manager != nullptr ? manager->get_level(placeable_id) : 1;
    _card->update_stats(level, HeavenBuildingManager::MAX_LEVEL,
                        HeavenBuildingManager::get_building_stats(placeable_id, level), Json::object(), 0, false,
                        false);
}

// Keeps the width between 280 and 420 with 32 taken off the view: a view 400 wide gives 368, one
// 1000 wide gives 420. A height of 0 sets no minimum there.
void BuildingAttributesPanel::_fit() {
    const Vector2 view = get_size();
    // Before the first layout the size can still be zero; the `resized` connection calls this
    // again once there is a real one.
    if (view.x <= 0.0f) return;
    _panel->set_custom_minimum_size({std::min(420.0f, std::max(280.0f, view.x - 32.0f)), 0.0f});
}

// The button, the backdrop, the back action and the cancel key all end here, and `_closing` lets
// only the first through. The free is queued, not immediate, because the call often comes from a
// handler of the panel's own children.
void BuildingAttributesPanel::close() {
    if (_closing) return;
    _closing = true;
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    queue_free();
}

void BuildingAttributesPanel::_input(InputEvent& event) {
    // A closing panel lives on until the queued free, and in that time it must not swallow a
    // cancel press meant for another screen.
    if (_closing || !is_visible_in_tree() || !event.is_action_pressed("ui_cancel")) return;
    event.set_handled(true);
    close();
}

// Covers a panel that leaves the tree without `close()`, for instance along with its parent, so
// its stack entry does not stay behind. After a normal close this asks for the same pop a second
// time.
void BuildingAttributesPanel::_exit_tree() {
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}

// ============================================================================================ upgrades

HeavenBuildingUpgradePanel::HeavenBuildingUpgradePanel() {
    set_name("HeavenBuildingUpgradePanel");
    Frame f = build_frame(this, TITLE, HINT);
    _panel = f.panel;
    // Only the cards scroll; the title, the hint and the close button are outside the scroll area
    // and stay in view when the panel is short.
    auto* scroll = f.column->make_child<ScrollContainer>();
    scroll->set_name("Scroll");
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* grid = scroll->make_child<GridContainer>();
    grid->set_name("CardGrid");
    grid->set_columns(2);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    // The grid owns the cards, and `_cards` keeps plain pointers to them by id for `refresh` and
    // `get_card`. With two columns the third card stands alone in the second row.
    for (const CardDef& def : CARD_DEFS) {
        auto* card = grid->add_child(std::make_unique<HeavenBuildingCard>());
        card->set_h_size_flags(SIZE_EXPAND_FILL);
        card->setup(def.placeable_id, LocaleManager::tr(def.name),
                    icon_of(PlaceableCatalog::item_path(def.placeable_id)));
        card->upgrade_pressed.connect([this](const std::string& id) { on_upgrade_pressed(id); }, this);
        _cards[def.placeable_id] = card;
    }
    add_close(f, this, [this] { close(); });
    resized.connect([this] { _fit(); }, this);
}

HeavenBuildingUpgradePanel* HeavenBuildingUpgradePanel::open(Node* parent) {
    if (parent == nullptr) return nullptr;
    auto made = std::make_unique<HeavenBuildingUpgradePanel>();
    HeavenBuildingUpgradePanel* panel = made.get();
    ScreenStack::ScreenOptions options;
    options.pause_reason = PAUSE_REASON;
    WeakRef<HeavenBuildingUpgradePanel> weak(panel);
    options.on_back = [weak] {
        if (HeavenBuildingUpgradePanel* p = weak.get()) p->close();
    };
    if (!ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::MONSTER_INFO, LAYER_NAME, &options))
        return nullptr;
    ScreenStack::apply_process_always(panel);
    // The constructor gives the cards only names and icons; levels, stats and prices first arrive
    // with this call.
    panel->refresh();
    panel->_fit();
    return panel;
}

HeavenBuildingCard* HeavenBuildingUpgradePanel::get_card(const std::string& placeable_id) const {
    auto it = _cards.find(placeable_id);
    return it != _cards.end() ? it->second : nullptr;
}

// Updates all cards, not just the upgraded one, because spending coins can make the other upgrades
// unaffordable too.
void HeavenBuildingUpgradePanel::refresh() {
    auto* manager = autoload<HeavenBuildingManager>();
    auto* pm = autoload<PlayerManager>();
    const int64_t coins = pm != nullptr ? pm->get_coins() : 0;
    for (auto& [id, card] : _cards) {
        const int64_t level = manager != nullptr ? manager->get_level(id) : 1;
        const bool maxed = level >= HeavenBuildingManager::MAX_LEVEL;
        const Json now = HeavenBuildingManager::get_building_stats(id, level);
        // At the top level nothing is asked for level + 1 and the price becomes 0. Any purse
        // covers a price of 0, so the button also needs `!maxed`. Below the top, 100 coins against
        // a price of 100 is enough, and 99 is not.
        const Json next = maxed ? Json::object() : HeavenBuildingManager::get_building_stats(id, level + 1);
        const int64_t cost = maxed ? 0 : HeavenBuildingManager::get_upgrade_cost(id, level);
        card->update_stats(level, HeavenBuildingManager::MAX_LEVEL, now, next, cost, !maxed && coins >= cost, maxed);
    }
}

// The manager's answer decides, not the state of the button. The level is read after the upgrade,
// so the message shows the new one. A missing manager and a refused upgrade share one warning, and
// the cards are left as they were.
void HeavenBuildingUpgradePanel::on_upgrade_pressed(const std::string& placeable_id) {
    auto* manager = autoload<HeavenBuildingManager>();
    if (manager != nullptr && manager->upgrade(placeable_id)) {
        toast(TextFormat::fill(LocaleManager::tr(MSG_UPGRADED), {std::to_string(manager->get_level(placeable_id))}),
              GameNotificationHub::SUCCESS, TOAST_SEC);
        refresh();
        return;
    }
    toast(LocaleManager::tr(MSG_FAILED), GameNotificationHub::WARNING, TOAST_SEC);
}

void HeavenBuildingUpgradePanel::_fit() {
    const Vector2 view = get_size();
    if (view.x <= 0.0f) return;
    // Width runs from 340 to 600 and the minimum height is at most 220, each after taking 32 off
    // the view. A view of 500 by 200 gives 468 by 168; the outer max keeps the height from going
    // negative in a very low view.
    _panel->set_custom_minimum_size(
        {std::min(600.0f, std::max(340.0f, view.x - 32.0f)), std::max(0.0f, std::min(220.0f, view.y - 32.0f))});
}

void HeavenBuildingUpgradePanel::close() {
    if (_closing) return;
    _closing = true;
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    queue_free();
}

void HeavenBuildingUpgradePanel::_input(InputEvent& event) {
    if (_closing || !is_visible_in_tree() || !event.is_action_pressed("ui_cancel")) return;
    event.set_handled(true);
    close();
}

void HeavenBuildingUpgradePanel::_exit_tree() {
    // Removes the stack entry also when the panel is taken out of the tree by something other than
    // `close()`.
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}
