#pragma once
// PlayerSandbox (res://scenes/dev/player_sandbox): a walled training room for the player body. The
// player walks, sprints, rolls and attacks a training dummy that strikes back every two seconds, finds
// an interactable post, and the HUD pieces that follow the player (buffs, cooldowns, stats panel on C,
// the death menu, the pointer) are bound to it. Dev keys: 1 wields the starter sword, 2 the bare hand,
// 3 wears five armour pieces built in code with the aegis, holy, poise, thorns and undying affixes, 4
// fires a player projectile. The room gives the player inventories of its own, so nothing of the saved
// profile changes.

#include "src/scenes/levels/level.hpp"

class ButtonLayoutEditor;
class DeathMenu;
class MobileControls;
class Player;
class PlayerStatsPanel;
class TrainingDummy;
class TrainingPost;

class PlayerSandbox : public Level {
    QM_CLASS(PlayerSandbox, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/player_sandbox";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr float ROOM_W = 400.0f;
    static constexpr float ROOM_H = 240.0f;
    static constexpr float WALL = 12.0f;

    PlayerSandbox();

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    Vector2 get_player_spawn_position() const override { return {150.0f, 130.0f}; }

    Player* get_sandbox_player() const;
    TrainingDummy* get_dummy() const { return _dummy; }
    TrainingPost* get_post() const { return _post; }
    DeathMenu* get_death_menu() const { return _death_menu; }
    MobileControls* get_mobile_controls() const { return _mobile; }

    static constexpr const char* STARTER_SWORD = "res://resources/tools/weapons/sword/长剑";

    // The dev keys' actions.
    void wield_starter_sword();
    void wield_bare_hand();
    // The dev-only wooden practice sword (combo and skill).
    void wield_training_blade();
    void wear_dev_pieces();
    void fire_dev_projectile();
    // Death menu: "try again" brings the player back with full health.
    void retry_after_death();

private:
    void _build_room();
    void _build_hud();

    TrainingDummy* _dummy = nullptr;
    TrainingPost* _post = nullptr;
    DeathMenu* _death_menu = nullptr;
    PlayerStatsPanel* _stats_panel = nullptr;
    MobileControls* _mobile = nullptr;
    ButtonLayoutEditor* _layout_editor = nullptr;
    ObjectID _player;
};
