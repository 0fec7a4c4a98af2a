#pragma once
// DungeonArenaLevel: what the two arenas the game scene builds from code share (the boss challenge and
// the caves): two dungeon rooms side by side (a start room at the origin with its east door, the arena
// room to the east with its west door, sharing one doorway), the player at the start room's centre, a
// trigger area over the arena room, the loading handshake of a loaded scene, and the exit question on its
// own dialog layer (order 100, running while paused) that pauses the game through the screen stack while
// it is up and goes away with the level.
//
// Scene (built in the constructor): "CorpseLayer", "YSort" (the rooms, the player, the monsters; with
// "Enemies"), then the rooms and the player once the level enters the tree.

#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"

class Area2D;
class BaseRoom;
class PanelConfirmDialog;

class DungeonArenaLevel : public Level, public LoadingHandshakeScene {
    QM_CLASS(DungeonArenaLevel, Level)
public:
    static constexpr Vector2 ROOM_CENTER{208.0f, 128.0f};
    static constexpr float ROOM_WIDTH = 432.0f;
    static constexpr float ROOM_HEIGHT = 272.0f;
    static constexpr int64_t DOOR_EAST = 2;
    static constexpr int64_t DOOR_WEST = 8;
    static constexpr const char* PLAYER_PATH = "res://scenes/entities/player/player";
    static constexpr const char* MAIN_MENU_SCENE = "res://scenes/ui/main_menu/main_menu";
    static constexpr const char* GAME_SCENE = "res://scenes/levels/main_scene/game";
    static constexpr const char* EXIT_DIALOG_NAME = "ExitConfirmDialog";
    static constexpr const char* EXIT_LAYER_NAME = "ExitConfirmCanvasLayer";
    static constexpr const char* EXIT_PAUSE_REASON = "arena_exit_question";

    Signal<> loading_finished;
    Signal<>& loading_finished_signal() override { return loading_finished; }
    void request_loading_finished() override;
    bool has_loading_finished() const override { return _loading_finished_emitted; }

    Kind get_level_kind() const override { return Kind::DUNGEON; }
    Vector2 get_player_spawn_position() const override { return ROOM_CENTER; }

    BaseRoom* get_start_room() const { return _start_room.get(); }
    BaseRoom* get_arena_room() const { return _arena_room.get(); }
    Area2D* get_arena_trigger() const { return _trigger.get(); }
    PanelConfirmDialog* get_exit_dialog() const { return _dialog.get(); }
    bool is_exit_question_shown() const;

protected:
    explicit DungeonArenaLevel(const char* node_name);

    // Builds a room at `at` in the sorted layer and sets it up; none when the room scene is missing.
    BaseRoom* build_room(Vector2 at, int64_t door_mask, const std::string& type, int64_t depth);
    // Frees the room's own fight trigger and puts `name` in its place, over the same rectangle (the
    // interior inset from the doorways, so that the doors shut behind the player's whole body); a player
    // body entering it calls `on_enter`.
    Area2D* replace_room_trigger(BaseRoom* room, const char* name, std::function<void()> on_enter);
    // The player from its scene at the start room's centre (z index 5); `who` prefixes the errors.
    void spawn_player(const char* who);
    // The exit question's dialog (hidden), wired to the level's answers.
    void build_exit_dialog();
    // Shows the question and pauses the game; `extra_text` empty hides the extra button.
    void show_exit_question(const std::string& title, const std::string& message, const std::string& confirm,
                            const std::string& extra_text);
    // Hides the question and gives its pause back.
    void hide_exit_question();

    virtual void on_exit_confirmed() {}
    virtual void on_exit_cancelled() { hide_exit_question(); }
    virtual void on_exit_extra() {}

    static bool is_player_body(const Node* body);
    void defer(std::function<void()> fn);

    WeakRef<BaseRoom> _start_room;
    WeakRef<BaseRoom> _arena_room;
    WeakRef<Area2D> _trigger;
    WeakRef<PanelConfirmDialog> _dialog;
    bool _loading_finished_emitted = false;

private:
    bool _loading_scheduled = false;
};
