#pragma once
// BossChallengeLevel (registered as Game::BOSS_CHALLENGE_SCENE): the boss of a chosen depth fought
// directly, without its floor. The game scene makes it when the player manager's boss challenge depth is
// above 0 and hands it the depth. A start room and, to the east, a boss room; walking into the boss room
// seals both doors and brings the band's boss, scaled by the room's spawner as on the floor. Its death
// opens the doors and stands an exit portal in the middle of the boss room, which asks: leave to the
// main menu ("离开") or fight the same depth again ("再次挑战").
//
// A challenge records no cleared boss depth (the spawner's own completion handler is swapped for the
// level's) and never raises the best depth. The run is settled with the depth as its scale on Leave and
// on Retry. Leave or Retry is taken once; when the change that follows is refused (the save before it
// failed) the level opens up again: the question can be asked again, the depth is restored, and the stay
// is a new run.

#include <cstdint>

#include "engine/core/object.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_arena_level.hpp"

class Enemy;
class EnemyManager;
class ReturnToHubPortal;

class BossChallengeLevel : public DungeonArenaLevel {
    QM_CLASS(BossChallengeLevel, DungeonArenaLevel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/boss_challenge/boss_challenge_level";
    static constexpr const char* TRIGGER_NAME = "BossRoomTrigger";
    static constexpr const char* MSG_TITLE = "离开挑战";
    static constexpr const char* MSG_QUESTION = "要离开 Boss 挑战返回主菜单，\n还是再次挑战当前层数？";
    static constexpr const char* MSG_LEAVE = "离开";
    static constexpr const char* MSG_RETRY = "再次挑战";

    BossChallengeLevel();

    int64_t challenge_depth = 1;

    void configure_boss_challenge(int64_t depth) override { challenge_depth = depth; }
    int64_t get_challenge_depth() const override { return _depth; }
    int64_t get_dungeon_depth() const override { return _depth; }
    void on_scene_change_refused() override;

    // The boss scene of a depth's band (fixed bands of the packaged table); empty without one.
    static std::string boss_scene_for_depth(int64_t depth);

    // ---------------------------------------------------------------- steps (tests, dev scene)
    void start_fight();
    void on_boss_defeated();
    void ask_exit();
    void leave();
    void retry();

    Enemy* get_boss() const { return _boss.get(); }
    ReturnToHubPortal* get_exit_portal() const { return _exit_portal.get(); }
    BaseRoom* get_boss_room() const { return get_arena_room(); }
    bool is_combat_started() const { return _combat_started; }
    bool is_defeated() const { return _defeated; }
    bool is_transition_under_way() const { return _transition; }

protected:
    void start_level() override;
    void on_exit_confirmed() override { leave(); }
    void on_exit_extra() override { retry(); }

private:
    void _spawn_boss();
    void _on_boss_gone(ObjectID id);
    void _place_exit_portal();
    void _settle_and_flush();
    void _recover_refused_change();
    EnemyManager* _spawner() const;

    int64_t _depth = 1;
    bool _combat_started = false;
    bool _defeated = false;
    bool _portal_placed = false;
    bool _transition = false;
    WeakRef<Enemy> _boss;
    WeakRef<ReturnToHubPortal> _exit_portal;
};
