#pragma once
// PlayerStatsPanel: the player's attribute sheet, opened and closed with the "player_stats" action (C).
// It lists the numbers of the live player's stat snapshot in rows of a caption, a main value and, for
// some rows, a bonus text that breaks the value into its sources. It does not pause the game; while it
// is visible the player manager's is_player_stats_panel_open is set, so the body ignores movement input.
// The panel sits at the left edge of the view, vertically centred, and its content scrolls when the view
// is too low for it.

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/components/player_stat_snapshot.hpp"

class Label;
class PlayerStatsComponent;
class TouchDragScrollContainer;

// The texts of the rows, built from a snapshot; "" for a bonus means no bonus label.
struct PlayerStatsRowTexts {
    std::string health;
    std::string defence, defence_bonus;
    std::string damage_reduction, damage_reduction_bonus;
    std::string weapon;
    std::string weapon_base;
    std::string attack, attack_bonus;
    std::string crit_damage, crit_damage_bonus;
    std::string attack_speed, attack_speed_bonus;
    std::string crit_chance;
    std::string lifesteal;
    std::string move_speed, move_speed_bonus;
    std::string roll, roll_bonus;
    std::string skill_cd, skill_cd_bonus;
    std::string buff_count;
    std::string permanent_attack;
    std::string permanent_health;
};

namespace PlayerStatsText {
inline constexpr const char* EMPTY = "-";
inline constexpr const char* JOIN = " · ";
// Nearest whole number, halves away from zero.
int64_t round_half_away(double v);
bool is_approx_whole(double v);
bool is_approx_tenth(double v);
// "0%" for 0 or less, else the rounded percent.
std::string percent(double v);
// EMPTY for 0 or less; one decimal when it is a multiple of 0.1, else two ("3.0s", "2.55s").
std::string seconds(double s);
// "×1.0" from 1 up; else one or two decimals.
std::string cooldown_factor(double m);
// Drops empty parts and joins the rest with JOIN.
std::string join(std::initializer_list<std::string> parts);
// Every row's text, the patterns passed through the translator.
PlayerStatsRowTexts rows(const PlayerStatSnapshot& s);
} // namespace PlayerStatsText

class PlayerStatsPanel : public PanelContainer {
    QM_CLASS(PlayerStatsPanel, PanelContainer)
public:
    static constexpr const char* TITLE_TEXT = "角色属性 [C]";
    static constexpr float PANEL_WIDTH = 320.0f;
    static constexpr float VIEWPORT_MARGIN = 12.0f;
    static constexpr float MARGIN_VERTICAL = 16.0f;
    static constexpr float TITLE_AREA_HEIGHT = 32.0f;
    static constexpr float MIN_SCROLL_HEIGHT = 120.0f;
    static constexpr float MIN_PANEL_HEIGHT = 200.0f;
    static constexpr float ROW_HEIGHT = 15.0f;
    static constexpr float NAME_COLUMN_WIDTH = 64.0f;

    PlayerStatsPanel();

    // Closes the panel when it is visible, else binds, refreshes, fills, shows and scrolls to the top.
    void toggle_panel();
    // Binds to the live player's stats component (the game scene calls it after binding a new body).
    void _try_bind_player();
    // Writes every row from a snapshot and asks for a layout.
    void fill(const PlayerStatSnapshot& snapshot);
    // Lays the panel out at the end of the frame (twice deferred, so the boxes have sorted first).
    void request_layout();
    // The layout itself, at once, for the current view size.
    void apply_layout();

    bool is_bound() const;
    PlayerStatsComponent* get_bound_component() const;
    Label* get_title_label() const { return _title; }
    TouchDragScrollContainer* get_content_scroll() const { return _scroll; }
    VBoxContainer* get_content_vbox() const { return _content; }
    // A value or bonus label by its unique name (HealthValue, DefenceBonus, ...), none for others.
    Label* get_value_label(const std::string& name) const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void _build_rows();
    void _setup_deferred();
    void _configure_rows();
    void _on_visibility_changed();
    void _set_row(const char* value_name, const std::string& text);
    void _set_row(const char* value_name, const char* bonus_name, const std::string& text, const std::string& bonus);

    Label* _title = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    VBoxContainer* _content = nullptr;
    ObjectID _component_id;
    Connection _stats_conn;
    Connection _viewport_conn;
    bool _layout_pending = false;
};
