#pragma once
// LavaSwordfishBurn: the burn the lava swordfish sets on the player it hits (`attach`, called by the
// swordfish after its melee hit dealt damage). A plain node named "LavaSwordfishBurn" under the player,
// at most one, refreshed instead of stacked, with the flames "LavaSwordfishBurnDebuff" and the debuff
// "lava_swordfish_burn" ("岩浆灼烧") in the buff strip.
//
// Every 0.3 s of time in which the player may be hurt it deals one tick: the aegis shield may take it
// whole, then the player's reduction and defence act on it (the health component's rule, capped at the
// hit points left), and the player takes it with 0.5 s of invincibility. While the player is invincible
// the burn waits, so a 3 s burn of 10 ticks lasts about 7.5 s. A tick that falls while the player cannot
// take damage (rolling) is counted and deals nothing. The burn ends after its ticks, when the player
// dies, or with the player; it stands still while the game is paused.

#include <cstdint>

#include "engine/scene/node.hpp"

class Player;

class LavaSwordfishBurn : public Node {
    QM_CLASS(LavaSwordfishBurn, Node)

public:
    static constexpr const char* NODE_NAME = "LavaSwordfishBurn";
    static constexpr const char* VFX_NODE_NAME = "LavaSwordfishBurnDebuff";
    static constexpr const char* DEBUFF_ID = "lava_swordfish_burn";
    static constexpr const char* DEBUFF_NAME = "岩浆灼烧";
    static constexpr const char* DEBUFF_DESCRIPTION = "被岩浆剑鱼点燃，每跳受到 %d 点火焰伤害";
    static constexpr double TICK_INTERVAL = 0.3;
    static constexpr double PLAYER_INVINCIBLE_SEC = 0.5;

    LavaSwordfishBurn();

    // Sets the player burning, or refreshes the burn it has; nothing for an invalid player. Returns the burn.
    static LavaSwordfishBurn* attach(Node* player, double tick_damage, double duration);

    // New tick (rounded, at least 1), duration (at least 0.1 s), ticks restarted; the debuff entry anew.
    void refresh(double tick_damage, double duration);

    int64_t get_tick_damage() const { return _tick_damage; }
    int get_ticks_done() const { return _ticks_done; }
    int get_total_ticks() const { return _total_ticks; }

    void _process(double delta) override;
    void _exit_tree() override;

private:
    void deal_tick(Player* player);
    void set_debuff_entry(Player* player);
    void clean_up(Player* player);

    int64_t _tick_damage = 1;
    double _duration = 3.0;
    double _accumulator = 0.0;
    int _ticks_done = 0;
    int _total_ticks = 10;
    bool _ended = false;
};
