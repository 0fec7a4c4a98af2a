#pragma once
// The enemy crowd dev scene: a walled yard with rocks and a navigation map, a key-moved target standing
// in for the player body, and dev grunts that chase it round the rocks, swing, stagger, die, drop coins
// and leave corpses. Keys: G spawn 20, H hit all within 100 px, K kill all, E make the nearest elite,
// B make the nearest an arena boss, L lock / unlock the nearest, 1 / 2 scale the nearest to depth 21 /
// 120, T auto-hits on or off, N / Z / J / V / C / F / P / U a normal, zombie, giant, bat, charger,
// sword fish, shooter or jumper 40 px beside the target, M the minotaur or X the stone statue boss
// there, O a training scarecrow, I inspect the nearest; arrows or WASD move the target.
// QUELMOR_DEV_PAGE=2 starts 300 grunts, 3 forces the heaven drops on, 4 shows one of each kind, 5 the
// minotaur raised as on the island's fifth night, fighting the target, 6 the stone statue raised alike.
// Y a skull, R a lava sword fish; Q the hell cat, 0 the eye, F1 the eye summoned as the target's ally,
// F2 the skull king, F3 the skull king staff's ally (pages "hell_cat", "eye", "eye_ally", "skull_king",
// "skull_king_ally"; "island" a normal in the island boss mode walking through trees to the target).

#include <string>

#include "src/scenes/levels/level.hpp"

class Label;
class Enemy;

class EnemyCrowdDevScene : public Level {
    QM_CLASS(EnemyCrowdDevScene, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/enemy_crowd";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr float YARD_W = 480.0f;
    static constexpr float YARD_H = 270.0f;

    EnemyCrowdDevScene();
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    void spawn_grunts(int count);
    void hit_all_near_target(float radius);
    void kill_all();
    void spawn_kind_beside_target(const char* scene);

private:
    Enemy* _nearest() const;
    Enemy* _spawn_page_boss(const char* scene, int64_t day = 5);
    // The night bosses' block (enemy_crowd_bosses.cpp): its pages ("boss1" .. "boss7") and keys (3 .. 9
    // a boss beside the target, F4 a wave of curse orbs at the target and a blue curse formation under
    // it); each answers whether it handled the page or key.
    bool _spawn_night_boss_page(const std::string& page);
    bool _night_boss_key(int keycode);
    // The skull kit, hell cat, eye and skull king block (enemy_crowd_kinds.cpp): its pages ("hell_cat",
    // "eye", "eye_ally", "skull_king", "skull_king_ally", "island") and keys; answers whether it took one.
    bool _spawn_kinds_page(const std::string& page);
    bool _kinds_key(int keycode);
    void _tick_kinds_page(double delta);
    void _build_yard();
    bool _blocked(Vector2 p, float margin) const;

    Node2D* _target = nullptr;
    Label* _hud = nullptr;
    std::vector<Rect2> _solids;
    double _auto_hit_left = 1.5;
    bool _auto_hits = true;
    double _frame_ms = 0.0;
    double _worst_ms = 0.0;
    uint64_t _last_usec = 0;
    int _kills = 0;
    uint32_t _spawn_seq = 0;
    double _kinds_map_rebuild_left = 0.0;
    bool _kinds_island_page = false;
};
