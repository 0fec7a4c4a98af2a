#pragma once
// CooldownUi: the HUD row of the player's running cooldowns: the roll's reload, each weapon skill, each
// consumable cooldown and the armour affix recharges. New blocks come from the player manager's signals
// (the affix recharges from the poll alone); ten times a second the strip reads every owner again and
// frees the blocks whose cooldown is over. It only shows cooldowns; it never changes one.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class CooldownBlock;
class ItemDataConsumable;
class Node;

class CooldownUi : public Control {
    QM_CLASS(CooldownUi, Control)
public:
    static constexpr const char* _COOLDOWN_KIND_META = "cooldown_kind_key";
    static constexpr const char* _EQUIP_AFFIX_KIND_PREFIX = "equip_affix|";
    static constexpr const char* _ROLL_KIND_KEY = "roll";
    static constexpr double _POLL_INTERVAL_SEC = 0.1;
    static constexpr const char* DEFAULT_ROLL_ICON = "res://assets/Characters/Human/ROLL/base_roll_strip10_动画 2_0";

    CooldownUi();

    // The block scene; empty makes no blocks.
    std::string block_scene = "res://scenes/ui/cooldown_strip/cooldown_block";
    std::string roll_skill_icon;

    HBoxContainer* get_box() const { return _box; }
    CooldownBlock* find_block(const std::string& key) const;
    bool is_already_showing(const std::string& key) const;
    // The tooltip of an armour affix block: "name · seconds 秒".
    static std::string affix_tooltip(const std::string& name, double remaining_sec);

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

    void _on_tool_skill_cooldown(Node* tool);
    void _on_roll_cooldown_started(double duration_sec);
    void _on_consumable_cooldown_started(double duration_sec, const ItemDataConsumable* consumable);
    void poll_now();

private:
    CooldownBlock* _make_block(double cd, const std::string& icon, const std::string& key, double remaining = -1.0);
    double _read_remaining(const std::string& key) const;
    double _roll_remaining() const;
    void _poll_equip_affixes();
    void _poll_player_manager();

    HBoxContainer* _box = nullptr;
    double _poll_accum = 0.0;
    Connection _skill_conn, _roll_conn, _consumable_conn;
    ObjectID _manager_id;
};
