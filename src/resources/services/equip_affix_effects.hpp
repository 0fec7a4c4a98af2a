#pragma once
// EquipAffixEffects: the global service (node "EquipAffixEffects") that gives the legendary armour
// affixes their behaviour in combat: the aegis shield that absorbs one hit and recharges, regeneration
// (undying, the boss sets and the skill tree), thorns around an attacker, the holy revive once per level,
// the collector's automatic pickup and poise, which keeps the player's attacks from being interrupted.
// It also applies the legendary affixes that the worn boss sets grant, and lists the recharging shield
// and poise for the cooldown strip. Every number comes from EquipAffix.
//
// Everything is recounted from the worn gear whenever a caller hands in the player, so a change of gear
// takes effect at the next hit, refresh or revive test. The per-frame update stands still while the game
// is paused.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_links.hpp"

class InventoryDataEquip;
class Node2D;
class Player;

// The daily advert reward "collector" (node "DailyAdManager"): auto-collect for the rest of the day.
class CollectorRewardSource {
public:
    static constexpr const char* NODE_NAME = "DailyAdManager";
    virtual ~CollectorRewardSource() = default;
    virtual bool is_collector_buff_active() const = 0;
};

// A hostile player clone: whether its hit came from its weapon skill (thorns do not answer those).
class WeaponSkillAttacker {
public:
    virtual ~WeaponSkillAttacker() = default;
    virtual bool is_attacking_with_weapon_skill() const = 0;
};

// A weapon skill's own effect node (the blood-drain beam): hits from it or its children are skill hits.
class WeaponSkillEffect {
public:
    virtual ~WeaponSkillEffect() = default;
    virtual bool is_weapon_skill_effect() const { return true; }
};

class EquipAffixEffects : public Node,
                          public PlayerArmourAffixHooks,
                          public EquipAffixCooldownSource,
                          public GameCombatEffects {
    QM_CLASS(EquipAffixEffects, Node)
public:
    static constexpr const char* NODE_NAME = "EquipAffixEffects";
    static constexpr const char* SHIELD_SCENE = "res://scenes/effects/shield/shield";
    static constexpr const char* REBIRTH_SCENE = "res://scenes/effects/rebirth/rebirth";
    static constexpr const char* SHIELD_NODE = "ShieldEffect";
    static constexpr const char* REBIRTH_NODE = "RebirthEffect";
    static constexpr int SHIELD_Z = 10;
    static constexpr int REBIRTH_Z = 20;
    static constexpr double COLLECTOR_SCAN_INTERVAL_SEC = 0.12;
    static constexpr int COLLECTOR_MAX_ITEMS_PER_SCAN = 6;
    static constexpr int COLLECTOR_MAX_COINS_PER_SCAN = 12;
    static constexpr double COLLECTOR_RADIUS_PX = 1000.0;
    static constexpr double COLLECTOR_RADIUS_SQ = COLLECTOR_RADIUS_PX * COLLECTOR_RADIUS_PX;
    static constexpr int THORNS_SKILL_SEARCH_DEPTH = 14;

    EquipAffixEffects();

    void _process(double delta) override;

    // ------------------------------------------------------------------ recount and intake
    void refresh_from_player(Node* player) override;
    int64_t process_incoming_damage(Node* player, int64_t amount) override;
    bool consume_shield_block() override;
    static bool should_suppress_thorns_for_weapon_skill(Node* attacker);
    void on_player_damaged(Node* player, int64_t damage_dealt, Node* attacker) override;
    bool try_holy_revive(Node* player) override;
    void reset_holy_revive_state() { _holy_consumed = false; }
    void reset_combat_runtime_state(Node* player = nullptr) override;
    bool has_active_shield() const { return _shield_active && _has_aegis; }
    bool has_active_poise() const override { return _poise_active && _has_poise; }
    void try_trigger_poise_on_attack() override;
    double get_equipment_light_scale_mult(Node* player) override;

    // ------------------------------------------------------------------ cooldown strip
    const Json& get_cooldown_display_entries() const override;
    std::string get_skill_display_name(const std::string& affix_id) const override;

    // ------------------------------------------------------------------ counted values (read by tests and the HUD)
    bool has_aegis() const { return _has_aegis; }
    double get_aegis_cooldown_sec() const { return _aegis_cooldown_sec; }
    double get_aegis_timer() const { return _aegis_timer; }
    double get_undying_regen_amount() const { return _undying_regen_amount; }
    double get_set_regen_amount() const { return _set_regen_amount; }
    double get_thorns_reflect_ratio() const { return _thorns_reflect_ratio; }
    bool has_holy() const { return _has_holy; }
    bool is_holy_consumed() const { return _holy_consumed; }
    double get_holy_revive_hp_ratio() const { return _holy_revive_hp_ratio; }
    double get_holy_invincible_sec() const { return _holy_invincible_sec; }
    bool is_collector_active() const { return _collector_active; }
    bool has_poise() const { return _has_poise; }
    bool is_poise_ready() const { return _poise_ready; }
    double get_poise_duration_sec() const { return _poise_duration_sec; }
    double get_poise_cooldown_sec() const { return _poise_cooldown_sec; }
    double get_poise_cooldown_timer() const { return _poise_cooldown_timer; }
    Node2D* get_shield_visual() const;
    Node2D* get_rebirth_visual() const;

private:
    struct PoiseSnapshot {
        bool active, ready;
        double cooldown_timer, active_timer;
    };
    Player* _valid_player();
    void _reset_counted_values();
    void _apply_affix(const std::string& id, double power, bool worn, bool& aegis, bool& undying, bool& thorns,
                      bool& holy, bool& poise);
    void _grant_shield();
    void _remove_shield();
    void _tick_poise(double delta);
    void _reset_poise();
    void _set_poise_visual(bool on);
    void _tick_aegis(double delta);
    void _tick_regeneration(double delta);
    void _tick_collector(double delta);
    void _attach_shield_visual();
    void _spawn_rebirth_effect(double duration);
    static void _remove_visual(WeakRef<Node2D>& visual);
    Node2D* _make_effect(const char* scene, const char* name, int z);
    std::string _resolve_affix_icon(const std::string& affix_id) const;

    WeakRef<Player> _player;

    // Counted values.
    bool _has_aegis = false;
    double _aegis_cooldown_sec = 15.0;
    double _undying_regen_amount = 0.0;
    double _thorns_reflect_ratio = 0.0;
    bool _has_holy = false;
    double _holy_revive_hp_ratio = 0.3;
    double _holy_invincible_sec = 3.0;
    bool _collector_active = false;
    bool _has_poise = false;
    double _poise_duration_sec = 5.0;
    double _poise_cooldown_sec = 40.0;
    double _set_regen_amount = 0.0;

    // Run-time state.
    bool _shield_active = false;
    double _aegis_timer = 0.0;
    bool _shield_blocked_last = false;
    double _undying_regen_timer = 0.0;
    bool _holy_consumed = false;
    double _collector_scan_timer = 0.0;
    bool _poise_active = false;
    bool _poise_ready = true;
    double _poise_cooldown_timer = 0.0;
    double _poise_active_timer = 0.0;
    bool _poise_visual_active = false;
    WeakRef<Node2D> _shield_visual;
    WeakRef<Node2D> _rebirth_visual;
    mutable Json _cooldown_entries = Json::array(); // what get_cooldown_display_entries answered last
};
