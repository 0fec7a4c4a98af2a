#pragma once
// HeavenInvasion: the statue defence of the heaven realm, the mage's quest "mage_guard_heaven". Started by
// the mage while the quest is active: for 120 s demon skulls come in waves from the two spawn markers
// (one each, every max(0.8, 3 - 0.2k) s while the guardian container holds fewer than min(40, 12 + 3k)),
// scaled to depth 150 and then by the difficulty d = wins so far + 1 (k = d - 1), and march on the nearest
// standing building or the statue; then the skull king comes, and killing it wins (40000 d coins, the
// quest completed, the next invasion one step harder). The statue's destruction fails the quest and the
// statue is rebuilt at its home for another try at the same difficulty.
//
// A node of the heaven level beside its "YSort"; it finds the statue "HeavenStatue", the markers
// "EnemySpawn1" and "EnemySpawn2" and the container "GuardianEnemies" (made when missing) under it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class Enemy;
class HeavenInvasionHUD;
class HeavenStatue;
class Node2D;

class HeavenInvasion : public Node {
    QM_CLASS(HeavenInvasion, Node)
public:
    static constexpr const char* GROUP = "heaven_invasion";
    static constexpr const char* QUEST_ID = "mage_guard_heaven";
    static constexpr const char* GUARDIAN_CONTAINER = "GuardianEnemies";
    static constexpr const char* BOSS_META = "invasion_boss";
    static constexpr double INVASION_DURATION_SEC = 120.0;
    static constexpr double SPAWN_INTERVAL_SEC = 3.0;
    static constexpr double MIN_SPAWN_INTERVAL = 0.8;
    static constexpr int64_t MAX_ALIVE = 12;
    static constexpr int64_t MAX_ALIVE_CAP = 40;
    static constexpr double DIFFICULTY_HP_MULT_PER = 0.25;
    static constexpr double DIFFICULTY_DMG_MULT_PER = 0.2;
    static constexpr double DIFFICULTY_SPD_MULT_PER = 0.04;
    static constexpr int64_t DIFFICULTY_BONUS_COINS_PER = 40000;
    static constexpr int64_t GUARDIAN_COIN_BASE = 10000;
    static constexpr int64_t GUARDIAN_COIN_PER_DEPTH = 50;
    static constexpr int64_t GUARDIAN_COIN_PER_DIFFICULTY = 8000;
    static constexpr double GUARDIAN_ELITE_COIN_MULT = 2.0;
    static constexpr int64_t BOSS_COIN_PER_DIFFICULTY = 1000;
    static constexpr int64_t DUNGEON_BASE_DEPTH = 150;
    static constexpr double DUNGEON_HP_PER_DEPTH = 0.3;
    static constexpr double DUNGEON_DMG_PER_DEPTH = 0.2;
    static constexpr double DUNGEON_DMG_LATE_PIVOT = 30.0;
    static constexpr double DUNGEON_DMG_LATE_ACCEL = 0.005;
    static constexpr double DUNGEON_SPEED_PER_DEPTH = 0.08;
    static constexpr double DUNGEON_COOLDOWN_PER_DEPTH = 0.025;
    static constexpr double ELITE_CHANCE = 0.15;

    static constexpr const char* MSG_START = "魔族入侵开始！【第 {0} 难度·基准 150 层】守护天界神像！";
    static constexpr const char* MSG_BOSS = "魔族首领降临！（第 {0} 难度）击杀它即可完成守护！";
    static constexpr const char* MSG_WIN = "守护成功！第 {0} 难度通关，额外奖励 {1} 金币！";
    static constexpr const char* MSG_REBUILT = "天界神像已重塑——以相同难度再次挑战吧！";
    static constexpr const char* HUD_BOSS = "魔族首领降临 · 第{0}难度";
    static constexpr const char* HUD_WAVES = "抵御魔族入侵 · 第{0}难度 · 剩余 {1}秒";

    HeavenInvasion();
    void _enter_tree() override;
    void _ready() override;
    void _process(double delta) override;

    void start_invasion();
    bool is_invasion_active() const { return _active; }
    bool is_invasion_completed() const { return _completed; }

    // The rules by difficulty (64-bit, saturating).
    static double spawn_interval(int64_t difficulty);
    static int64_t alive_cap(int64_t difficulty);
    static int64_t guardian_coins(int64_t difficulty, bool elite);
    static int64_t win_bonus(int64_t difficulty);

    // State (tests, the dev scene).
    int64_t get_difficulty() const { return _difficulty; }
    double get_elapsed() const { return _elapsed; }
    bool is_boss_spawned() const { return _boss_spawned; }
    Enemy* get_boss() const;
    HeavenStatue* get_statue() const;
    Node2D* get_guardian_container() const { return _guardians.get(); }
    HeavenInvasionHUD* get_hud() const { return _hud; }
    RandomNumberGenerator& rng() { return _rng; }
    void run_wave();
    void retarget_guardians();
    void update_hud();

private:
    void _find_scene_nodes();
    void _spawn_guardian(Node2D* spawn_point);
    void _spawn_boss();
    void _apply_difficulty(Enemy* enemy) const;
    void _on_enemy_died(Node* enemy);
    void _on_statue_destroyed();
    void _rebuild_statue();
    void _clear_guardians();
    void _connect_statue();
    void _toast(const std::string& text) const;

    WeakRef<HeavenStatue> _statue;
    Vector2 _statue_home;
    std::vector<WeakRef<Node2D>> _spawn_points;
    WeakRef<Node2D> _guardians;
    WeakRef<Node2D> _ysort;
    HeavenInvasionHUD* _hud = nullptr;
    WeakRef<Enemy> _boss;
    RandomNumberGenerator _rng;
    double _elapsed = 0.0;
    double _spawn_accum = 0.0;
    bool _active = false;
    bool _completed = false;
    bool _boss_spawned = false;
    int64_t _difficulty = 1;
    Connection _statue_connection;
    Connection _died_connection;
    // The retargeting's candidates and their positions, reused every frame.
    std::vector<Node2D*> _candidates;
    std::vector<Vector2> _candidate_positions;
};
