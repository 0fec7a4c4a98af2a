/*
 * Shows a door that follows the player's targeting and turns a press into one request to leave for
 * the main menu. set_can_interact drives the picture and the sounds, while interact goes through a
 * deferred call to _ask, whose answer arrives in a callback. The flags _ask_pending and
 * _dialog_open together cover the time from the press to the answer, so presses in between are
 * dropped.
 */
#include "src/scenes/interactable/main_menu_entrance/main_menu_entrance.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"

QM_REGISTER_SCENE(MainMenuEntrance::SCENE_PATH, MainMenuEntrance)

MainMenuEntrance::MainMenuEntrance() {
    set_name("MainMenuEntrance");
    _door = make_child<Sprite2D>();
    _door->set_name("Door");
    _door->set_texture(TextureLoader::load(DOOR_ATLAS));
    _door->set_region_enabled(true);
    _door->set_region_rect(DOOR_REGION_CLOSED);
    _door->set_offset({0.0f, -15.0f});
}

void MainMenuEntrance::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // The door is never a trigger itself; the player finds it through its detection zone.
    set_monitoring(false);
    set_collision_layer(0);
    set_collision_mask(0);
    InteractDetectionZone::build(this, interact_detection_radius);
    // Sounds stay off while the first state is applied, so a level does not start with the noise
    // of a closing door.
    _door_sfx_enabled = false;
    _door_open = true; // so that the first state below is a change
    _set_door_open(false);
    _door_sfx_enabled = true;
}

void MainMenuEntrance::set_can_interact(bool can) {
    if (can == _can_interact) return;
    _can_interact = can;
    _set_door_open(can);
}

void MainMenuEntrance::_set_door_open(bool open) {
    if (open == _door_open) return;
    // Leaving before _door_open changes keeps the flag in step with the picture.
    if (_door == nullptr || !_door->is_region_enabled()) return;
    _door_open = open;
    _door->set_region_rect(open ? DOOR_REGION_OPEN : DOOR_REGION_CLOSED);
    if (!_door_sfx_enabled) return;
    if (auto* audio = autoload<AudioManager>()) {
        if (open)
            audio->play_door_open_sfx(get_global_position());
        else
            audio->play_door_close_sfx(get_global_position());
    }
}

void MainMenuEntrance::interact() {
    if (!_can_interact || _dialog_open || _ask_pending) return;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    // The question opens at the end of the frame, once; a second press meanwhile does nothing.
    _ask_pending = true;
    // The weak reference covers a door freed before the deferred call runs; the call then does
    // nothing.
    WeakRef<MainMenuEntrance> self(this);
    tree->call_deferred([self] {
        if (MainMenuEntrance* door = self.get()) door->_ask();
    });
}

void MainMenuEntrance::_ask() {
    _ask_pending = false;
    WeakRef<MainMenuEntrance> self(this);
    auto done = [self](bool confirmed) {
        MainMenuEntrance* door = self.get();
        if (!door) return;
        door->_dialog_open = false;
        if (confirmed)
            if (auto* events = autoload<GameEvents>()) events->emit_return_to_main_menu();
    };
    _dialog_open = _confirm.ask(
        this, "返回主菜单", "是否返回主菜单？\n当前进度将会保存。", "返回", [done] { done(true); },
        [done] { done(false); });
    // When ask returns false no answer will clear a dialog, so the request goes out without a
    // question and the door still leads to the menu.
    if (!_dialog_open)
        if (auto* events = autoload<GameEvents>()) events->emit_return_to_main_menu();
}
