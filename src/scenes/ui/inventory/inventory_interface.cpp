/*
 * Binds up to four inventories to panels and turns slot clicks, keys, pointer moves and frames
 * into calls on the rule objects. A click travels from an inventory's signal through
 * _connect_interact to on_inventory_interact and on to _clicks; whoever changes grabbed_slot_data
 * then calls update_grabbed_slot so the floating slot matches the hand. The external container is
 * held by weak reference and polled from _process, which lets go of a dead owner and asks for a
 * close when the player walks off. Binding code drops the old connection before making the new
 * one, so rebinding does not answer one click twice.
 */
#include "src/scenes/ui/inventory/inventory_interface.hpp"

#include <algorithm>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_bulk_moves.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_parts.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/inventory/inventory_trash_rules.hpp"

QM_REGISTER_SCENE(InventoryInterface::SCENE_PATH, InventoryInterface)

namespace {
// Gives null both for a null node and for a node that does not implement the owner interface, so
// callers make one check for both cases.
ExternalInventoryOwner* as_owner(Node* node) { return dynamic_cast<ExternalInventoryOwner*>(node); }
bool shown(const Control* c) { return c != nullptr && c->is_visible(); }
} // namespace

InventoryInterface::InventoryInterface() : InventoryInterface(make_inventory_screen_parts()) {}

// The rule objects get a reference to a screen that is still being constructed. The plain fields
// are declared before them and are initialised by then, but the panel pointers stay null until
// _build runs, and _build itself needs _layout to exist.
InventoryInterface::InventoryInterface(InventoryScreenParts parts)
    : _clicks(std::make_unique<InventoryClickRules>(*this)), _trade(std::make_unique<InventoryTradeRules>(*this)),
      _bulk(std::make_unique<InventoryBulkMoves>(*this)), _trash(std::make_unique<InventoryTrashRules>(*this)),
      _touch(std::make_unique<InventoryTouchInput>(*this)), _layout(std::make_unique<InventoryScreenLayout>(*this)) {
    set_name(NODE_NAME);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_STOP);
    // Keeps frames and input coming while the tree is paused; _tick_auto_close therefore has to
    // test for the pause itself.
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    _build(std::move(parts));
    // A change signalled by the hide() below ends early in the handler: _was_visible starts false,
    // so after the touch state is reset there is no transition to act on.
    visibility_changed.connect([this] { _on_visibility_changed(); }, this);
    hide();
}

InventoryInterface::~InventoryInterface() {
    // These slots capture a raw this, and the inventories are shared objects that can outlive the
    // screen, so the links are cut before the fields go.
    for (Connection* c :
         {&_player_interact, &_equip_interact, &_external_interact, &_shop_interact, &_trash_connection,
          &_transfer_all_connection, &_deposit_existing_connection, &_withdraw_all_connection, &_pickup_connection})
        c->disconnect();
}

void InventoryInterface::_build(InventoryScreenParts parts) {
    // The panels stand in the scale root from the start (moving them later would take every cell out of
    // the tree and back); the floating slot stays outside it, last, so it draws above everything.
    Control* scale_root = _layout->make_scale_root();
    auto add = [this, scale_root](std::unique_ptr<Control> part, const char* name) -> Control* {
        // A missing part leaves its pointer null, which is why the rest of the code tests panels
        // before using them.
        if (!part) return nullptr;
        part->set_name(name);
        if (std::string_view(name) == "GrabbedSlot") return add_child(std::move(part));
        return scale_root->add_child(std::move(part));
    };
    player_inventory = add(std::move(parts.player_inventory), "PlayerInventory");
    equip_inventory = add(std::move(parts.equip_inventory), "EquipInventory");
    external_inventory = add(std::move(parts.external_inventory), "ExternalInventory");
    _transaction_ui_root = add(std::move(parts.transaction_ui), "TransactionUi");
    grabbed_slot = add(std::move(parts.grabbed_slot), "GrabbedSlot");
    // Two pointers per part: the Control is used to show and hide it, the cast one to talk to it
    // as a panel. A part of another type is still placed in the tree, but its cast pointer is null
    // and panel calls are skipped.
    _player_panel = dynamic_cast<InventoryScreenPanel*>(player_inventory);
    _equip_panel = dynamic_cast<InventoryScreenPanel*>(equip_inventory);
    _external_panel = dynamic_cast<InventoryScreenPanel*>(external_inventory);
    _transaction_panel = dynamic_cast<InventoryScreenPanel*>(_transaction_ui_root);
    _held_view = dynamic_cast<InventoryHeldSlotView*>(grabbed_slot);
    if (external_inventory) external_inventory->hide();
    if (_transaction_ui_root) _transaction_ui_root->hide();
    if (grabbed_slot) {
        grabbed_slot->hide();
        // With relative z off, the index of 100 counts on its own instead of being added to the
        // parent's.
        grabbed_slot->set_z_as_relative(false);
        grabbed_slot->set_z_index(GRABBED_SLOT_Z_INDEX);
        // The floating slot sits right under the pointer; if it or a child took mouse events, the
        // cells beneath would not get the click that puts the stack down.
        grabbed_slot->set_mouse_filter_recursive(MOUSE_FILTER_IGNORE);
    }
}

Control* InventoryInterface::get_grabbed_slot_control() const { return grabbed_slot; }

// Asks the live owner at the time of the call, so the answer can differ from
// _bound_external_inventory when the owner has swapped its inventory since binding.
std::shared_ptr<InventoryData> InventoryInterface::get_external_inventory_data() const {
    auto* owner = as_owner(external_inventory_owner.get());
    return owner != nullptr ? owner->get_inventory_data() : nullptr;
}

// ---------------------------------------------------------------- lifecycle

void InventoryInterface::_enter_tree() {
    set_process_input(true);
    set_process_unhandled_input(true);
    previous_mouse_position = Input::get_singleton().get_mouse_position();
    // The deferred call may run after the screen is destroyed, so it holds a weak reference and
    // does nothing if the screen is gone.
    WeakRef<InventoryInterface> self(this);
    get_tree()->call_deferred([self] {
        if (InventoryInterface* ui = self.get()) ui->_layout->setup_scale_root();
    });
}

void InventoryInterface::_ready() { set_process(true); }

void InventoryInterface::_exit_tree() { _touch->hide_mobile_tooltip(); }

void InventoryInterface::_on_visibility_changed() {
    _touch->hide_mobile_tooltip();
    _touch->reset_touch_state();
    const bool now_visible = is_visible();
    // Lets real transitions through and drops repeated signals, so the opening and hiding steps
    // below run once per change. The touch cleanup above runs either way.
    if (now_visible == _was_visible) return;
    _was_visible = now_visible;
    if (now_visible) {
        // Raised until the deferred call runs, so that the input event which opened the screen can
        // be kept from closing it again at once.
        _close_input_blocked = true;
        if (SceneTree* tree = get_tree()) {
            WeakRef<InventoryInterface> self(this);
            tree->call_deferred([self] {
                if (InventoryInterface* ui = self.get()) ui->_close_input_blocked = false;
            });
        } else {
            // Without a tree there is nothing to defer to, and the flag would otherwise stay
            // raised.
            _close_input_blocked = false;
        }
        _layout->schedule_adaptive_scale();
        flush_dirty_grid_rebuild();
        return;
    }
    // Reached when the screen has just been hidden with a stack still in hand. The rule may empty
    // the hand, so the floating slot is redrawn afterwards from whatever is left.
    if (grabbed_slot_data) {
        _apply_hide_rule();
        update_grabbed_slot();
    }
}

// Runs after the screen is already hidden, so the result is dropped: it is too late to refuse.
// settle_held_stack() passes true and returns the answer to a caller that can still keep the
// screen open.
void InventoryInterface::_apply_hide_rule() { _clicks->settle_on_hide(false); }

bool InventoryInterface::settle_held_stack() { return _clicks->settle_on_hide(true); }

void InventoryInterface::flush_dirty_grid_rebuild() {
    for (InventoryScreenPanel* panel : {_player_panel, _equip_panel, _external_panel, _transaction_panel})
        if (panel != nullptr) panel->flush_dirty_grid_rebuild();
}

// Nothing here advances while the screen is hidden, the auto-close timer included.
void InventoryInterface::_process(double delta) {
    if (!is_visible()) return;
    _follow_pointer(delta);
    _touch->process_frame(delta);
    if (grabbed_slot_data && delta > 0.0) _layout->update_drag_edge_auto_scroll(delta);
    _tick_auto_close(delta);
}

// Tilts the held stack in the direction of travel and eases it back upright when the pointer
// rests. Example: 10 units right in 0.02 s is a speed of 500, times 0.001 gives a lean of 0.5 rad;
// the blend weight is 0.02 * 10 = 0.2, so an upright slot turns to 0.1 rad this frame. Speeds
// above 700 are capped at 0.7 rad.
void InventoryInterface::_follow_pointer(double delta) {
    if (grabbed_slot == nullptr || !grabbed_slot->is_visible()) return;
    const Vector2 pointer = _layout->get_pointer_viewport_position();
    grabbed_slot->set_global_position(pointer);
    // The position is already updated; a zero delta must not reach the division below.
    if (delta <= 0.0) return;
    const float speed = float((pointer.x - previous_mouse_position.x) / delta);
    const float lean = std::clamp(speed * ROTATION_STRENGTH, -MAX_ROTATION, MAX_ROTATION);
    grabbed_slot->set_rotation(float(Math::lerp_angle(grabbed_slot->get_rotation(), lean, delta * RECOVERY_SPEED)));
    previous_mouse_position = pointer;
}

void InventoryInterface::_tick_auto_close(double delta) {
    // Frame time adds up to the 0.5 s period, then restarts from zero. With frames of 0.2 s the
    // sums are 0.2, 0.4 and 0.6, so the third frame does the check.
    _auto_close_timer += delta;
    if (_auto_close_timer < AUTO_CLOSE_PERIOD_SEC) return;
    _auto_close_timer = 0.0;
    // The stored id tells "no container bound" from "container was bound but its node is gone";
    // get() returns null in both cases, and the second one needs the cleanup below.
    if (!external_inventory_owner.id().value) return;
    Node* owner = external_inventory_owner.get();
    if (owner == nullptr || owner->is_queued_for_deletion()) {
        clear_external_inventory();
        return;
    }
    SceneTree* tree = get_tree();
    // The distance check waits while the game is paused, but the dead-owner cleanup above does
    // not.
    if (tree == nullptr || tree->is_paused()) return;
    Node2D* player = nullptr;
    if (auto* pm = autoload<PlayerManager>()) player = dynamic_cast<Node2D*>(pm->get_player());
    // Fallback for when the manager is absent or its player is not a Node2D.
    if (player == nullptr) player = dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER));
    auto* place = dynamic_cast<Node2D*>(owner);
    // Without a placed player or a position for the owner no distance can be measured, and the
    // container stays open.
    if (player == nullptr || !player->is_inside_tree() || place == nullptr) return;
    // Strictly greater: at exactly 25 the container stays open. The signal is a request and
    // unbinds nothing, so it repeats every period until the listener acts or the player comes
    // back.
    if (player->get_global_position().distance_to(place->get_global_position()) > AUTO_CLOSE_DISTANCE)
        force_close.emit(FORCE_CLOSE_REASON_DEFAULT);
}

// Brings the floating slot in line with grabbed_slot_data; call it after every change to the hand.
// A held stack is shown with a short pop, scaling from 0.1 to 1.1 in 0.15 s and settling at 1.0 in
// another 0.1 s. An empty hand hides the slot and ends the touch split session.
void InventoryInterface::update_grabbed_slot() {
    if (grabbed_slot == nullptr) return;
    if (grabbed_slot_data) {
        if (_held_view != nullptr) _held_view->show_stack(grabbed_slot_data);
        grabbed_slot->show();
        grabbed_slot->set_scale({0.1f, 0.1f});
        grabbed_slot->set_rotation(0.0f);
        grabbed_slot->set_global_position(_layout->get_pointer_viewport_position());
        // Starting from the current pointer makes the first measured speed count from here, so a
        // new stack does not lurch from an old position.
        previous_mouse_position = _layout->get_pointer_viewport_position();
        if (is_inside_tree()) {
            // The tween callbacks may fire after the slot is freed, so they look it up through a
            // weak reference each time.
            WeakRef<Control> weak(grabbed_slot);
            Ref<Tween> pop = grabbed_slot->create_tween();
            auto set = [weak](Vector2 s) {
                if (Control* c = weak.get()) c->set_scale(s);
            };
            auto get = [weak] { return weak.get() ? weak.get()->get_scale() : Vector2{1.0f, 1.0f}; };
            // Lets the pop play while the tree is paused, as the screen itself does.
            pop->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
            pop->tween_property<Vector2>(set, get, Vector2{1.1f, 1.1f}, 0.15)
                .set_trans(TweenEasing::TRANS_BACK)
                .set_ease(TweenEasing::EASE_OUT);
            pop->tween_property<Vector2>(set, get, Vector2{1.0f, 1.0f}, 0.1);
        }
        return;
    }
    _touch->end_mobile_split_session();
    grabbed_slot->hide();
    grabbed_slot->set_rotation(0.0f);
    if (_held_view != nullptr) _held_view->clear_stack();
}

// ---------------------------------------------------------------- input

void InventoryInterface::_input(InputEvent& event) {
    if (!is_visible()) return;
    // A key that closes the screen is consumed here, so the touch code does not also act on it.
    if (_bulk->handle_close_keys(event)) return;
    _touch->handle_input(event);
}

void InventoryInterface::_unhandled_input(InputEvent& event) { _bulk->handle_unhandled_keys(event); }

void InventoryInterface::_gui_input(InputEvent& event) {
    // On mobile platforms background presses are left to the touch code, fed from _input.
    if (!is_visible() || InventoryTouchInput::is_mobile_platform()) return;
    auto* button = dynamic_cast<InputEventMouseButton*>(&event);
    if (button == nullptr) return;
    const int64_t index = int64_t(button->button_index);
    if (index != InventoryClickRules::BUTTON_LEFT && index != InventoryClickRules::BUTTON_RIGHT) return;
    const Vector2 point = button->global_position;
    const bool outside = !_layout->is_pointer_on_open_inventory_panel(point);
    // A press on a panel's own frame while holding leaves the stack in hand.
    if (grabbed_slot_data && button->pressed && !outside) {
        accept_event();
        return;
    }
    // The rule is called first, so it sees the event whatever the other conditions are. What stays
    // unaccepted is a release with an empty hand that the rule did not take.
    if (_clicks->on_background_button(index, button->pressed, outside) || grabbed_slot_data || button->pressed)
        accept_event();
}

// ---------------------------------------------------------------- clicks

void InventoryInterface::on_inventory_interact(const std::shared_ptr<InventoryData>& inventory, int64_t index,
                                               int64_t button) {
    _clicks->on_inventory_interact(inventory, index, button);
}

void InventoryInterface::on_trash_slot_interact(InventoryScreenPanel* trash_panel, int64_t button) {
    _trash->on_trash_slot_interact(trash_panel, button);
}

void InventoryInterface::clear_player_trash() { _trash->clear_player_trash(); }

// ---------------------------------------------------------------- binding

void InventoryInterface::_connect_interact(const std::shared_ptr<InventoryData>& inventory, Connection& slot) {
    // Runs before the null check, so passing a null inventory serves to unhook the old one.
    slot.disconnect();
    if (!inventory) return;
    // The inventory owns the signal that stores this callback; a shared pointer captured here
    // would make the inventory keep itself alive.
    std::weak_ptr<InventoryData> weak = inventory;
    slot = inventory->inventory_interact.connect(
        [this, weak](InventoryData*, int64_t index, int64_t button) {
            if (auto inv = weak.lock()) on_inventory_interact(inv, index, button);
        },
        this);
}

void InventoryInterface::set_player_inventory_data(const std::shared_ptr<InventoryData>& backpack) {
    // Done while the previous backpack is still bound, before the new one replaces it.
    clear_player_trash();
    _bound_player_inventory = backpack;
    _connect_interact(backpack, _player_interact);
    if (_player_panel != nullptr) {
        _player_panel->apply_player_container_preset();
        if (backpack) _player_panel->set_inventory_data(backpack);
        // Panel signals outlive a rebind, so the old link goes first; otherwise a second call
        // would handle one bin click twice. The accessor may return null for a panel without a
        // bin.
        _trash_connection.disconnect();
        if (Signal<int64_t>* trash = _player_panel->trash_slot_interact_signal())
            _trash_connection =
                trash->connect([this](int64_t button) { on_trash_slot_interact(_player_panel, button); }, this);
        _transfer_all_connection.disconnect();
        if (Signal<>* all = _player_panel->transfer_all_requested_signal())
            _transfer_all_connection = all->connect([this] { _bulk->on_player_transfer_all_requested(); }, this);
    }
    _layout->schedule_adaptive_scale();
}

void InventoryInterface::set_equip_inventory_data(const std::shared_ptr<InventoryDataEquip>& equip) {
    // A null equipment inventory is not an unbind: the earlier binding and its connection stay,
    // and just the layout is refreshed.
    if (!equip) {
        _layout->schedule_adaptive_scale();
        return;
    }
    _bound_equip_inventory = equip;
    _connect_interact(equip, _equip_interact);
    if (_equip_panel != nullptr) _equip_panel->set_inventory_data(equip);
    _layout->schedule_adaptive_scale();
}

void InventoryInterface::_configure_external_pickup_button(Node* owner) {
    _pickup_connection.disconnect();
    // Placed objects can be picked up from the panel, roulette wheels excepted even when they are
    // also in the placed group.
    const bool show = owner != nullptr && owner->is_in_group("placed_object") && !owner->is_in_group("roulette_wheel");
    if (_external_panel == nullptr) return;
    _external_panel->set_pickup_button_visible(show);
    if (!show) return;
    if (Signal<>* pickup = _external_panel->pickup_requested_signal())
        _pickup_connection = pickup->connect([this] { _bulk->on_placed_object_pickup_requested(); }, this);
}

// The first match wins, so the order runs from specific to general: the inventories registered
// with PlayerManager, then groups and node names, with "placed_object" last. An owner in both
// "fish_barrel" and "placed_object" is therefore titled 鱼桶, not 储物箱. An owner that matches nothing
// gets 箱子.
std::string InventoryInterface::_resolve_external_title(Node* owner) const {
    const char* title = EXTERNAL_PANEL_TITLE_CHEST;
    auto* pm = autoload<PlayerManager>();
    auto* external = as_owner(owner);
    const std::shared_ptr<InventoryData> inventory = external != nullptr ? external->get_inventory_data() : nullptr;
    const std::string name = owner != nullptr ? owner->get_name() : std::string();
    if (owner == nullptr) {
        title = EXTERNAL_PANEL_TITLE_CHEST;
    } else if (pm && inventory && inventory == pm->get_registered_planting_box_inventory()) {
        title = EXTERNAL_PANEL_TITLE_PLANTING_BOX;
    } else if (pm && inventory && inventory == pm->get_registered_warehouse_inventory()) {
        title = EXTERNAL_PANEL_TITLE_WAREHOUSE;
    } else if (owner->is_in_group("planting_box") || name == "PlantingBox" || name == "MenuPlantingBox") {
        title = EXTERNAL_PANEL_TITLE_PLANTING_BOX;
    } else if (owner->is_in_group("player_warehouse") || name == "Warehouse") {
        title = EXTERNAL_PANEL_TITLE_WAREHOUSE;
    } else if (owner->is_in_group("fish_barrel")) {
        title = EXTERNAL_PANEL_TITLE_FISH_BARREL;
    } else if (owner->is_in_group("roulette_wheel")) {
        title = EXTERNAL_PANEL_TITLE_ROULETTE_WHEEL;
    } else if (name == "MenuTestItemsChest") {
        title = EXTERNAL_PANEL_TITLE_TEST_CONTAINER;
    } else if (owner->is_in_group("placed_object")) {
        title = EXTERNAL_PANEL_TITLE_PLACED_STORAGE;
    }
    // The chosen constant is passed through the translator, so changing its text also changes the
    // lookup key.
    return LocaleManager::tr(title);
}

void InventoryInterface::_detach_external_owner(Node* owner) {
    if (auto* external = as_owner(owner)) external->close_chest();
    _release_external_inventory();
}

// Cuts the container's links to the panel without telling the owner. It leaves
// external_inventory_owner and _bound_external_inventory for the caller to replace or reset, and
// can be called repeatedly.
void InventoryInterface::_release_external_inventory() {
    _external_interact.disconnect();
    if (_external_panel != nullptr) {
        // The panel is told which inventory to let go of, so this must run before
        // _bound_external_inventory is reset or replaced.
        if (_bound_external_inventory) _external_panel->clear_inventory_data(_bound_external_inventory);
        _external_panel->set_pickup_button_visible(false);
    }
    _pickup_connection.disconnect();
    _deposit_existing_connection.disconnect();
    _withdraw_all_connection.disconnect();
}

// Opens a container, replacing a different one that is already shown. A null owner, or one without
// an inventory, ends with no container bound.
void InventoryInterface::set_external_inventory(Node* owner) {
    if (owner == nullptr) return clear_external_inventory();
    Node* previous = external_inventory_owner.get();
    // The old owner gets its close_chest() before the new one is bound; calling again with the
    // same owner does not close it.
    if (previous != nullptr && previous != owner) _detach_external_owner(previous);
    auto* external = as_owner(owner);
    std::shared_ptr<InventoryData> inventory = external != nullptr ? external->get_inventory_data() : nullptr;
    if (!inventory) {
        push_warning("set_external_inventory: owner has no inventory_data (" + owner->get_name() + ")");
        return clear_external_inventory();
    }
    // Same owner, new inventory: the links are renewed but close_chest() is not called, as the
    // container itself stays open.
    if (previous == owner && inventory != _bound_external_inventory) _release_external_inventory();
    external_inventory_owner = WeakRef<Node>(owner);
    _bound_external_inventory = inventory;
    // Still connected means the same owner and inventory were bound again, so the link is kept.
    // After a switch the release above has cut it.
    if (!_external_interact.is_connected()) _connect_interact(inventory, _external_interact);
    if (_external_panel != nullptr) {
        _external_panel->apply_external_container_preset();
        _external_panel->set_panel_title(_resolve_external_title(owner));
        _configure_external_pickup_button(owner);
        _deposit_existing_connection.disconnect();
        if (Signal<>* deposit = _external_panel->deposit_existing_requested_signal())
            _deposit_existing_connection =
                deposit->connect([this] { _bulk->on_external_deposit_existing_requested(); }, this);
        _withdraw_all_connection.disconnect();
        if (Signal<>* withdraw = _external_panel->withdraw_all_requested_signal())
            _withdraw_all_connection = withdraw->connect([this] { _bulk->on_external_withdraw_all_requested(); }, this);
        _external_panel->set_inventory_data(inventory);
        if (external_inventory) external_inventory->show();
    }
    // external cannot be null here, since the inventory checked above came from it.
    external->open_chest();
    _layout->schedule_adaptive_scale();
}

void InventoryInterface::clear_external_inventory() {
    Node* owner = external_inventory_owner.get();
    // A live owner is told to close; one that has been freed cannot be, so just the panel links
    // are released.
    if (owner != nullptr)
        _detach_external_owner(owner);
    else if (_bound_external_inventory)
        _release_external_inventory();
    external_inventory_owner.reset();
    _bound_external_inventory.reset();
    // With the bound inventory already reset, this pass skips the panel's data and makes sure the
    // pickup button and button links are off even when nothing was bound.
    _release_external_inventory();
    if (external_inventory) external_inventory->hide();
    _layout->schedule_adaptive_scale();
}

void InventoryInterface::bind_transaction_inventory(const std::shared_ptr<InventoryData>& shop,
                                                    const std::string& title) {
    // The old shop is closed before the new one is checked, so a null or refused shop leaves the
    // screen with no shop bound.
    unbind_transaction_inventory();
    if (!shop) return;
    // Compares identity, not contents. One inventory shown on two sides would make a trade move
    // stacks within itself, so a shop that is also the backpack, equipment or open container is
    // refused.
    if (shop == _bound_player_inventory || shop == std::static_pointer_cast<InventoryData>(_bound_equip_inventory) ||
        shop == get_external_inventory_data()) {
        push_warning("Shop inventory must use a dedicated InventoryData resource separate from player/equip.");
        return;
    }
    _bound_transaction_inventory = shop;
    _connect_interact(shop, _shop_interact);
    if (_transaction_panel != nullptr) {
        _transaction_panel->apply_trade_container_preset();
        if (_transaction_ui_root) _transaction_ui_root->show();
        // An empty title keeps whatever the panel already shows.
        if (!title.empty()) _transaction_panel->set_panel_title(title);
        _transaction_panel->set_inventory_data(shop);
    }
    _layout->schedule_adaptive_scale();
}

void InventoryInterface::unbind_transaction_inventory() {
    if (_bound_transaction_inventory) {
        // Settles a held stack against the closing shop while that shop is still bound and
        // connected; the rule needs to run before the fields below are cleared.
        _trade->resolve_grabbed_when_trade_closes(_bound_transaction_inventory);
        _shop_interact.disconnect();
        if (_transaction_panel != nullptr) _transaction_panel->clear_inventory_data(_bound_transaction_inventory);
    }
    _bound_transaction_inventory.reset();
    // A stack still in hand keeps its origin, which is needed to put it back later.
    if (!grabbed_slot_data) _clicks->reset_origin();
    update_grabbed_slot();
    if (_transaction_panel != nullptr && shown(_transaction_ui_root)) _transaction_panel->close_panel();
    _layout->schedule_adaptive_scale();
}
