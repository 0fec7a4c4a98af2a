/*
 * Supplies the common ground of single-room dungeon levels: the node layers, a fogless room, a
 * custom entry trigger, the player and an exit question. The constructor lays out the layers
 * first, since rooms and the player are both added under the y-sorted node. Dialog answers are
 * routed to the level's exit handlers, and the dialog must be built before it can be shown or
 * hidden. The loading signal is deferred and emitted at most once.
 */
#include "src/scenes/levels/dungeon_scenes/dungeon_arena_level.hpp"

#include "engine/core/log.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/ui/main_menu/kept_confirm_dialog.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

DungeonArenaLevel::DungeonArenaLevel(const char* node_name) {
    set_name(node_name);
    auto* corpses = make_child<Node2D>();
    corpses->set_name("CorpseLayer");
    corpses->set_z_index(-5);
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    ysort->add_to_group(GameGroups::YSORT);
    auto* enemies = ysort->make_child<Node2D>();
    enemies->set_name("Enemies");
    enemies->set_y_sort_enabled(true);
    adopt_common_nodes();
}

// Runs the function later through the tree. The weak reference drops the call if the level is gone
// by then, which protects callbacks that capture the level; outside a tree the function is
// discarded.
void DungeonArenaLevel::defer(std::function<void()> fn) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    WeakRef<DungeonArenaLevel> self(this);
    tree->call_deferred([self, fn = std::move(fn)] {
        if (self.get() != nullptr) fn();
    });
}

void DungeonArenaLevel::request_loading_finished() {
    // The tree is checked before the scheduled flag is set: defer would drop the callback without
    // a tree, and the flag would then stay set and block later requests.
    if (_loading_finished_emitted || _loading_scheduled || get_tree() == nullptr) return;
    _loading_scheduled = true;
    defer([this] {
        _loading_scheduled = false;
        if (_loading_finished_emitted) return;
        _loading_finished_emitted = true;
        loading_finished.emit();
    });
}

bool DungeonArenaLevel::is_player_body(const Node* body) {
    return body != nullptr && body->is_in_group(GameGroups::PLAYER);
}

BaseRoom* DungeonArenaLevel::build_room(Vector2 at, int64_t door_mask, const std::string& type, int64_t depth) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(BaseRoom::SCENE_PATH);
    auto* room = dynamic_cast<BaseRoom*>(made.get());
    if (room == nullptr || _y_sort == nullptr) {
        push_error(get_class() + ": the dungeon room scene cannot be made");
        return nullptr;
    }
    room->set_position(at);
    // Ownership passes to the y-sorted node, so setup runs on a room that is already a child. On
    // the failure path above, the unique pointer still owns the instance and frees it.
    _y_sort->add_child(std::move(made));
    room->setup(door_mask, type, depth);
    room->set_fog_enabled(false);
    return room;
}

Area2D* DungeonArenaLevel::replace_room_trigger(BaseRoom* room, const char* name, std::function<void()> on_enter) {
    if (room == nullptr) return nullptr;
    if (Area2D* own = room->get_spawn_area()) {
        // Freeing is queued, so the old area lives a little longer; disconnecting first keeps it
        // from starting the room's own fight meanwhile.
        own->body_entered.disconnect_all();
        own->queue_free();
    }
    auto* area = room->make_child<Area2D>();
    area->set_name(name);
    area->set_collision_layer(0);
    area->set_collision_mask(PhysicsLayers::PLAYER_BODY);
    area->set_monitorable(false);
    area->set_monitoring(true);
    auto* shape = area->make_child<CollisionShape2D>();
    shape->set_shape(std::make_shared<RectangleShape2D>(BaseRoom::FIGHT_TRIGGER_RECT.size));
    // The shape is centred on its own position, hence the rectangle's centre: inset 16 + 28 = 44
    // and size 344 x 184 give (216, 136) in room coordinates.
    shape->set_position(BaseRoom::FIGHT_TRIGGER_RECT.get_center());
    area->body_entered.connect(
        [on_enter = std::move(on_enter)](Node2D* body) {
            // The connection stays after the first entry, so the callback runs on each entry of
            // the player and must tolerate repeats.
            if (is_player_body(body)) on_enter();
        },
        this);
    return area;
}

void DungeonArenaLevel::spawn_player(const char* who) {
    // Makes repeated calls harmless: a direct child named Player, the name given below, ends the
    // call early.
    if (_y_sort == nullptr || _y_sort->find_child("Player", false) != nullptr) return;
    if (!SceneRegistry::has(PLAYER_PATH)) {
        push_error(std::string(who) + ": failed to load player scene: " + PLAYER_PATH);
        return;
    }
    std::unique_ptr<Node> made = SceneRegistry::instantiate(PLAYER_PATH);
    auto* body = dynamic_cast<Node2D*>(made.get());
    if (body == nullptr) {
        push_error(std::string(who) + ": failed to instantiate player");
        return;
    }
    body->set_name("Player");
    body->set_position(ROOM_CENTER);
    body->set_z_index(5);
    _y_sort->add_child(std::move(made));
    adopt_common_nodes();
}

void DungeonArenaLevel::build_exit_dialog() {
    PanelConfirmDialog* dialog = KeptConfirmDialog::create(this, EXIT_DIALOG_NAME, EXIT_LAYER_NAME);
    if (dialog == nullptr) return;
    // When no dialog could be made this stays empty, and showing or hiding the question then does
    // nothing.
    _dialog = WeakRef<PanelConfirmDialog>(dialog);
    dialog->confirmed.connect([this] { on_exit_confirmed(); }, this);
    dialog->cancelled.connect([this] { on_exit_cancelled(); }, this);
    dialog->extra_pressed.connect([this] { on_exit_extra(); }, this);
}

bool DungeonArenaLevel::is_exit_question_shown() const {
    PanelConfirmDialog* d = _dialog.get();
    return d != nullptr && d->is_visible();
}

void DungeonArenaLevel::show_exit_question(const std::string& title, const std::string& message,
                                           const std::string& confirm, const std::string& extra_text) {
    PanelConfirmDialog* dialog = _dialog.get();
    if (dialog == nullptr) return;
    if (ScreenStack* stack = ScreenStack::of(this)) {
        WeakRef<DungeonArenaLevel> self(this);
        ScreenStack::ScreenOptions options;
        options.pause_reason = EXIT_PAUSE_REASON;
        // The stack keeps this callback, so it holds the level weakly, and back counts as cancel
        // only while the question is visible.
        options.on_back = [self] {
            if (DungeonArenaLevel* level = self.get(); level != nullptr && level->is_exit_question_shown())
                level->on_exit_cancelled();
        };
        stack->push_screen(dialog, std::move(options));
    }
    // Runs with or without a screen stack; without one the question still appears, but no pause
    // reason is registered through it.
    dialog->show_dialog(title, message, confirm, true, false, extra_text);
}

void DungeonArenaLevel::hide_exit_question() {
    PanelConfirmDialog* dialog = _dialog.get();
    if (dialog == nullptr) return;
    dialog->hide_dialog();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(dialog);
}
