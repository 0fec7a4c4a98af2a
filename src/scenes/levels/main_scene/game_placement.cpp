/*
 * Carries one placement from start to end: try_begin tests the item and fills the state,
 * physics_step moves the preview and reads the input, confirm turns the preview into a recorded
 * object, and cancel wipes the state. Position and validity come from PlacementValidity, which is
 * given a freshly built context; the code here counts its answers into two streaks and derives the
 * tint from them. The source inventory is held weakly with a slot index, so it is looked up and
 * checked again before a unit is taken. The refusal helpers return an empty string for yes and the
 * text to show for no, both at the start and at confirmation.
 */
#include "src/scenes/levels/main_scene/game_placement.hpp"

#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collision_object_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

namespace {
// Node names looked up below the mobile UI; a name that is not found there is skipped, so renaming
// a control there without changing it here ends its blocking.
constexpr const char* PHONE_BLOCKING_CONTROLS[] = {"Backpack", "Pause", "PlayerStats", "Map",
                                                   "Recover",  "Skill", "Roll",        "Virtual joystick left"};

// Signed, so that it compares with _block_until_msec without mixing signed and unsigned values.
int64_t now_msec() { return static_cast<int64_t>(Time::get_ticks_msec()); }

// Recurses through the whole subtree, because a placeable may carry further collision objects
// below its root.
void silence_collisions(Node* node) {
    if (auto* body = dynamic_cast<CollisionObject2D*>(node)) {
        body->set_collision_layer(0);
        body->set_collision_mask(0);
    }
    for (int i = 0; i < node->get_child_count(); ++i) silence_collisions(node->get_child(i));
}
} // namespace

GamePlacement::GamePlacement(Game& game) : _game(game) {}
GamePlacement::~GamePlacement() = default;

bool GamePlacement::_in_heaven() const { return GameLevelQueries::is_heaven_level(_game._get_current_level()); }
bool GamePlacement::_on_own_island() const { return GameLevelQueries::is_my_island_level(_game._get_current_level()); }

// Translation happens here, at the moment of showing, so callers pass the MSG constants as they
// stand.
void GamePlacement::_message(const std::string& text) const {
    GameNotificationHub::toast(LocaleManager::tr(text), GameNotificationHub::WARNING, MESSAGE_SEC);
}

// Splits the kinds in two: building kinds are refused outside heaven, all others outside the own
// island.
std::string GamePlacement::_realm_refusal(const std::string& placeable_id) const {
    if (PlacedObjectManager::is_building_kind(placeable_id)) return _in_heaven() ? "" : MSG_HEAVEN_ONLY;
    return _on_own_island() ? "" : MSG_MAIN_ONLY;
}

// Without a manager nothing can be recorded, so its absence counts as a refusal and not as "no
// limit".
std::string GamePlacement::_limit_refusal(const std::string& placeable_id) const {
    auto* placed = autoload<PlacedObjectManager>();
    if (placed == nullptr) return MSG_LIMIT_NO_MANAGER;
    return placed->can_add_placeable(placeable_id) ? "" : placed->get_placeable_limit_block_message(placeable_id);
}

// Holds raw pointers to the player, level and preview, so a context is for use at once and must
// not be kept across frames.
PlacementValidity::Context GamePlacement::make_context() const {
    PlacementValidity::Context c;
    c.player = _game.get_player();
    c.level = _game._get_current_level();
    c.heaven = _in_heaven();
    c.mobile = Game::_is_mobile_platform();
    c.placeable_id = _item ? _item->placeable_id : std::string();
    c.preview = _preview.get();
    c.footprint = _footprint;
    c.footprint_offset = _footprint_offset;
    return c;
}

// ---------------------------------------------------------------------------------------------- beginning

bool GamePlacement::try_begin(const std::shared_ptr<SlotData>& slot, int slot_index,
                              const std::shared_ptr<InventoryData>& source) {
    auto item = slot ? std::dynamic_pointer_cast<ItemDataPlaceable>(slot->get_item_data()) : nullptr;
    if (!item) return false;
    if (auto* pm = autoload<PlayerManager>(); pm != nullptr && pm->is_backpack_ui_open) return false;
    // Realm and limit are tested before a running placement is cancelled: a refused item leaves
    // the current one as it was.
    if (std::string refusal = _realm_refusal(item->placeable_id); !refusal.empty()) {
        _message(refusal);
        return false;
    }
    if (std::string refusal = _limit_refusal(item->placeable_id); !refusal.empty()) {
        _message(refusal);
        return false;
    }
    if (_active) cancel();
    // By now an earlier placement has ended, so an item with an unregistered scene leaves no
    // placement active.
    if (item->place_scene.empty() || !SceneRegistry::has(item->place_scene)) {
        _message(MSG_NO_SCENE);
        return false;
    }
    _active = true;
    _game._placement_active = true;
    _item = item;
    _source = source;
    _source_slot_index = slot_index;
    // The armed mark serves one start: it is read, cleared and handed on, so a later start does
    // not inherit it.
    const bool armed = _hotbar_click_armed;
    _hotbar_click_armed = false;
    _block_confirmation(armed);
    // The streaks and the cache must be reset before _make_preview, which ends with a first
    // update_preview and so already counts one step.
    _valid_streak = 0;
    _invalid_streak = 0;
    _validity.reset_cache();
    _make_preview();
    _sync_mobile_controls();
    return true;
}

void GamePlacement::_block_confirmation(bool armed_click) {
    const bool desktop = !Game::_is_mobile_platform();
    if (desktop)
        _block_until_mouse_release = armed_click || Input::get_singleton().is_mouse_button_pressed(MouseButton::LEFT);
    _block_until_msec = now_msec() + CONFIRM_BLOCK_MSEC;
    SceneTree* tree = _game.get_tree();
    // The input test refuses while frame <= this value: set in frame 100 it becomes 101, and frame
    // 102 is the first that may confirm. Without a tree the input side uses frame 0, which stays
    // blocked by the 1.
    _block_until_frame = tree != nullptr ? int64_t(tree->get_process_frames()) + 1 : 1;
}

// Refreshes the game's reference if it is empty, and returns null for a layer outside the tree.
// Each caller then picks its own fallback: the game node for the preview, the level container for
// the real object.
Node* GamePlacement::_placement_parent() const {
    if (_game.get_y_sort() == nullptr) _game._update_y_sort_reference();
    Node2D* ysort = _game.get_y_sort();
    if (ysort != nullptr && ysort->is_inside_tree()) return ysort;
    return nullptr;
}

void GamePlacement::_make_preview() {
    _free_preview();
    std::unique_ptr<Node> instance = SceneRegistry::instantiate(_item->place_scene);
    // If the root is no Node2D, the unique_ptr frees the instance on return and there is no
    // preview; update_preview then leaves early, the valid streak stays at 0 and confirm refuses.
    auto* root = dynamic_cast<Node2D*>(instance.get());
    if (root == nullptr) return;
    // Set before the node enters the tree, so the preview does not process even one frame there.
    root->set_process_mode(Node::PROCESS_MODE_DISABLED);
    _footprint.reset();
    _footprint_offset = Vector2();
    // The footprint is read from the scene's own body shape, so the validity test measures what
    // will really stand there. A shape that is no rectangle leaves it empty.
    if (auto* shape = dynamic_cast<CollisionShape2D*>(root->find_child("BodyCollision", false))) {
        if (auto rect = std::dynamic_pointer_cast<RectangleShape2D>(shape->get_shape())) {
            _footprint = rect;
            _footprint_offset = shape->get_position();
        }
        // Held weakly because the preview may be freed before the deferred call runs.
        WeakRef<CollisionShape2D> weak(shape);
        if (SceneTree* tree = _game.get_tree())
            tree->call_deferred([weak] {
                if (CollisionShape2D* s = weak.get()) s->set_disabled(true);
            });
    }
    Node* parent = _placement_parent();
    Node* added = parent != nullptr ? parent->add_child(std::move(instance)) : _game.add_child(std::move(instance));
    // The preview is a picture only: nothing may hit it, find it or talk to it. It never processes, so
    // a building's scale-in is ended at once: its art shows whole, tinted.
    if (auto* building = dynamic_cast<Enemy*>(added)) building->finish_spawn_scale_in();
    // Done after add_child, so layers and groups that a node takes on while entering the tree are
    // cleared as well.
    silence_collisions(added);
    for (const char* group : {GameGroups::INTERACTABLE, GameGroups::PLACED_OBJECT, GameGroups::ENEMY})
        added->remove_from_group(group);
    _preview = WeakRef<Node2D>(dynamic_cast<Node2D*>(added));
    update_preview();
}

// queue_free leaves the node alive for a while; dropping the reference at once keeps later calls
// from moving or tinting the old preview.
void GamePlacement::_free_preview() {
    if (Node2D* preview = _preview.get()) preview->queue_free();
    _preview.reset();
}

void GamePlacement::_tint_preview(Color color) {
    if (Node2D* preview = _preview.get()) preview->set_modulate(color);
}

// ---------------------------------------------------------------------------------------------- the preview

void GamePlacement::update_preview() {
    Node2D* preview = _preview.get();
    PlayerBody* player = _game.get_player();
    if (!_active || preview == nullptr || player == nullptr) return;
    const PlacementValidity::Context c = make_context();
    // Two stages: the aim point is found first, then turned into the position where the object
    // would stand. That result is kept in _position, which confirm uses for both the record and
    // the node.
    _position = _validity.resolve_position(c, _validity.resolve_aim_point(c));
    preview->set_global_position(_position);
    const bool valid = _validity.query_valid_cached(c, _position);
    if (valid) {
        _invalid_streak = 0;
        ++_valid_streak;
    } else if (_invalid_streak < INVALID_RESET_FRAMES) {
        ++_invalid_streak;
    } else {
        _valid_streak = 0;
    }
    _valid = _valid_streak >= CONFIRM_STABLE_FRAMES;
    _tint_preview(_valid ? VALID_TINT : INVALID_TINT);
}

// ---------------------------------------------------------------------------------------------- confirming

bool GamePlacement::_source_still_holds_kind() const {
    // Compares the kind and not the item object, so another stack of the same kind in that slot
    // will do. The index is checked against the present slot count, since the inventory may have
    // changed size since the start.
    auto source = _source.lock();
    if (!source || !_item || _source_slot_index < 0 || _source_slot_index >= source->get_slot_count()) return false;
    SlotRef slot = source->get_slot(_source_slot_index);
    auto held = slot ? std::dynamic_pointer_cast<ItemDataPlaceable>(slot->get_item_data()) : nullptr;
    return held && held->placeable_id == _item->placeable_id && slot->get_quantity() > 0;
}

bool GamePlacement::_take_unit() {
    // Cleared first, so that a failed take, or an item not consumed on placing, leaves
    // _give_unit_back with nothing to return.
    _consumed_unit = false;
    if (!_source_still_holds_kind()) return false;
    auto source = _source.lock();
    SlotRef slot = source->get_slot(_source_slot_index);
    if (_item->consumes_on_place) {
        // A stack of 3 becomes 2. A stack of 1 empties the slot and keeps its own quantity of 1,
        // so the object held in _last_taken can be put back whole.
        if (slot->get_quantity() - 1 < 1)
            source->slot_datas[size_t(_source_slot_index)] = nullptr;
        else
            slot->set_quantity(slot->get_quantity() - 1);
        _consumed_unit = true;
        _last_taken = slot;
    }
    source->emit_inventory_updated();
    return true;
}

// Undoes _take_unit once; clearing _consumed_unit at the end keeps a second call from adding
// another unit.
void GamePlacement::_give_unit_back() {
    auto source = _source.lock();
    if (!_consumed_unit || !source || _source_slot_index < 0 || _source_slot_index >= source->get_slot_count()) return;
    SlotRef& at = source->slot_datas[size_t(_source_slot_index)];
    if (!at) {
        // The slot was emptied by the take: the same slot object returns, with its quantity set to
        // 1.
        at = _last_taken;
        if (at) at->set_quantity(1);
    } else {
        at->set_quantity(at->get_quantity() + 1);
    }
    _consumed_unit = false;
    source->emit_inventory_updated();
}

bool GamePlacement::confirm() {
    if (!_active) return false;
    // Counts as a step of its own: a valid streak of 1 reaches 2 here and passes the test below.
    update_preview();
    const PlacementValidity::Context c = make_context();
    // The streak tolerates a few invalid steps and its answers may come from the cache, so the
    // exact position is tested once more without it. A failure here keeps the mode active, unlike
    // the failures further down, which cancel.
    if (_valid_streak < CONFIRM_STABLE_FRAMES || !_validity.is_position_valid(c, _position)) {
        _message(MSG_INVALID_POSITION);
        return false;
    }
    if (!_item || !_source.lock()) {
        cancel();
        return false;
    }
    const std::string kind = _item->placeable_id;
    // Both refusals are asked again because the level or the number of placed objects may have
    // changed since the start. If both apply, the limit message is the one shown.
    for (const std::string& refusal : {_limit_refusal(kind), _realm_refusal(kind)}) {
        if (refusal.empty()) continue;
        _message(refusal);
        cancel();
        return false;
    }
    if (!_take_unit()) {
        _message(MSG_CANNOT_CONSUME);
        cancel();
        return false;
    }
    auto* placed = autoload<PlacedObjectManager>();
    const std::string realm = c.heaven ? PlacedObjectManager::REALM_HEAVEN : PlacedObjectManager::REALM_MAIN;
    // The record comes before the node: its id is needed to set up and register the node, and an
    // empty id, also the result without a manager, means nothing may be built.
    const std::string id =
        placed != nullptr ? placed->add_object(kind, _position, _item->container_slot_count, realm) : "";
    if (id.empty()) {
        // No record (a snapshot, a limit reached meanwhile): the unit goes back and nothing is built.
        _give_unit_back();
        _message(MSG_NO_SCENE);
        cancel();
        return false;
    }
    std::unique_ptr<Node> instance = SceneRegistry::instantiate(_item->place_scene);
    if (instance) {
        Node* parent = _placement_parent();
        if (parent == nullptr) parent = _game.get_level_container();
        Node* node = parent->add_child(std::move(instance));
        // Set after add_child, because a global position depends on the parent's transform.
        if (auto* n2d = dynamic_cast<Node2D*>(node)) n2d->set_global_position(_position);
        if (auto* placed_node = dynamic_cast<PlacedObjectNode*>(node))
            placed_node->setup_new(id, _item->container_slot_count);
        _game.overlays().connect_external_inventory_node(node);
        // The manager needs no null test here: a non-empty id can have come from nowhere else.
        placed->register_runtime_node(id, node);
    }
    if (auto* pm = autoload<PlayerManager>()) pm->schedule_profile_autosave();
    _continue_after_success();
    return true;
}

// Keeps the mode open for the next unit, or cancels when the limit is reached or the slot no
// longer holds the kind. An item that is not consumed keeps its stack, so for it the limit is what
// ends the series.
void GamePlacement::_continue_after_success() {
    if (!_item) return cancel();
    if (std::string refusal = _limit_refusal(_item->placeable_id); !refusal.empty()) {
        _message(refusal);
        return cancel();
    }
    if (!_source_still_holds_kind()) return cancel();
    _valid_streak = 0;
    _invalid_streak = 0;
    _validity.reset_cache();
    _valid = false;
    // No armed click is passed, but if the button that placed this object is still down, the
    // desktop check sees it and waits for its release.
    _block_confirmation(false);
    update_preview();
}

// ---------------------------------------------------------------------------------------------- cancelling

void GamePlacement::cancel() {
    _active = false;
    _game._placement_active = false;
    _item.reset();
    _source.reset();
    _footprint.reset();
    _last_taken.reset();
    _source_slot_index = -1;
    _valid = false;
    _position = Vector2();
    _footprint_offset = Vector2();
    _block_until_frame = -1;
    _block_until_msec = 0;
    _block_until_mouse_release = false;
    _hotbar_click_armed = false;
    _valid_streak = 0;
    _invalid_streak = 0;
    _validity.reset_cache();
    _free_preview();
    // Comes after _active is cleared, since that flag is what the buttons are given.
    _sync_mobile_controls();
}

// The ground layers are refreshed even with no placement active, so the next start finds those of
// the present level.
void GamePlacement::on_level_refreshed(Node* level) {
    _validity.refresh_ground_layers(level, GameLevelQueries::is_my_island_level(level));
    if (_active && _item && !_realm_refusal(_item->placeable_id).empty()) cancel();
}

// ---------------------------------------------------------------------------------------------- input

void GamePlacement::_sync_mobile_controls() {
    if (!Game::_is_mobile_platform() || _game._mobile_ui == nullptr) return;
    if (auto* attack =
            dynamic_cast<MobileAttackButton*>(_game._mobile_ui->find_child(MobileAttackButton::NODE_NAME, true)))
        attack->set_placement_mode(_active);
    if (auto* interact =
            dynamic_cast<MobileInteractButton*>(_game._mobile_ui->find_child(MobileInteractButton::NODE_NAME, true)))
        interact->set_placement_mode(_active);
}

void GamePlacement::physics_step() {
    if (!_active) return;
    // The preview moves first, so a confirmation in this step is judged at the current aim and not
    // at the last one.
    update_preview();
    _take_confirmation_input();
}

void GamePlacement::_take_confirmation_input() {
    Input& input = Input::get_singleton();
    SceneTree* tree = _game.get_tree();
    const int64_t frame = tree != nullptr ? int64_t(tree->get_process_frames()) : 0;
    if (Game::_is_mobile_platform()) {
        if (now_msec() < _block_until_msec || frame <= _block_until_frame || _game._mobile_ui == nullptr) return;
        const std::vector<int>& order = input.get_touch_order();
        if (!order.empty()) {
            // The last touch in the order decides: if it lies on a visible listed control, it
            // belongs to that control and the attack button is not asked.
            const Vector2 touch = input.get_touch_position(order.back());
            for (const char* name : PHONE_BLOCKING_CONTROLS) {
                auto* control = dynamic_cast<Control*>(_game._mobile_ui->find_child(name, true));
                if (control != nullptr && control->is_visible_in_tree() && control->get_global_rect().has_point(touch))
                    return;
            }
        }
        auto* attack =
            dynamic_cast<MobileAttackButton*>(_game._mobile_ui->find_child(MobileAttackButton::NODE_NAME, true));
        if (attack == nullptr || !attack->consume_placement_confirm()) return;
        if (_validity.is_position_valid(make_context(), _position))
            confirm();
        else
            _message(MSG_INVALID_POSITION);
        return;
    }
    // Once the button is seen up the wait ends for good, and the time and frame tests below still
    // apply in the same step.
    if (_block_until_mouse_release) {
        if (input.is_mouse_button_pressed(MouseButton::LEFT)) return;
        _block_until_mouse_release = false;
    }
    if (now_msec() < _block_until_msec || frame <= _block_until_frame) return;
    // A click on the hot bar chooses a slot and must not place an object behind it.
    if (Control* bar = _game.hot_bar_control();
        bar != nullptr && bar->is_visible_in_tree() && bar->get_global_rect().has_point(input.get_mouse_position()))
        return;
    // The interact key confirms through the player (its own frame step), so only the attack is taken here.
    if (input.is_action_just_pressed("attack")) confirm();
}
