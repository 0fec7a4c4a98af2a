/*
 * Shows one page of combat HUD pieces filled with fixed sample values, so that a screenshot comes
 * out the same each time. _ready lays a backdrop and picks a single page builder from the
 * environment. The builders share no state and bypass the game: they create the real widgets and
 * feed them numbers that a running fight would otherwise supply. Where a piece would move or count
 * down, the builder stops it or measures it against a fixed time.
 */
#include "src/scenes/dev/combat_hud.hpp"

#include "engine/core/os.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/buff_status_snapshot.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_block.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/buff_status_ui/buff_tooltip.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"
#include "src/scenes/ui/damage_label/damage_label.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"

QM_REGISTER_SCENE(CombatHudDevScene::SCENE_PATH, CombatHudDevScene)

CombatHudDevScene::CombatHudDevScene() { set_name("CombatHudDevScene"); }

void CombatHudDevScene::_ready() {
    auto* backdrop = make_child<ColorRect>(Color::from_html("#2B4A3A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    // Lets the pointer reach the pieces in front of and behind the full-screen backdrop.
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    const std::string page = OS::get_environment(PAGE_ENV);
    // Each builder returns void, so returning its call ends _ready and keeps the pages from being
    // stacked on each other.
    if (page == "2") return _build_cooldown_page();
    if (page == "3") return _build_buff_page();
    if (page == "4") return _build_stats_page();
    // Any other value, unset included, ends up on the numbers page.
    _build_numbers_page();
}

void CombatHudDevScene::_build_numbers_page() {
    auto* world = make_child<Node2D>();
    world->set_name("Level");
    auto* effects = world->make_child<Node2D>();
    // The name comes from DamageFloaterUtil's own constant and has to be set before the first
    // number is spawned below.
    effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    struct Spot {
        Vector2 at;
        int kind;
        int64_t amount;
    };
    // Kind 0 is plain damage, 1 is damage with the extra flag set, 2 is healing and 3 is poison.
    // The hosts stand 100 units apart so that the numbers do not overlap.
    const Spot spots[] = {{{80, 150}, 0, 37}, {{180, 150}, 1, 128}, {{280, 150}, 2, 12}, {{380, 150}, 3, 6}};
    for (const Spot& s : spots) {
        auto* host = world->make_child<Node2D>();
        host->set_position(s.at);
        auto* mark = host->make_child<ColorRect>(Color(0.8f, 0.8f, 0.85f, 1.0f));
        // Half the size to the left and up centres the 12 by 12 square on the host's origin.
        mark->set_position({-6, -6});
        mark->set_size({12, 12});
        // Stays null when no number was spawned, which the check below allows for.
        DamageLabelUi* label = nullptr;
        if (s.kind == 0) label = DamageFloaterUtil::spawn_damage(host, nullptr, s.amount);
        if (s.kind == 1) label = DamageFloaterUtil::spawn_damage(host, nullptr, s.amount, true);
        if (s.kind == 2) label = DamageFloaterUtil::spawn_heal(host, nullptr, s.amount);
        if (s.kind == 3) label = DamageFloaterUtil::spawn_poison_damage(host, nullptr, s.amount);
        // Still for the picture: no drift and no fall.
        if (label) {
            label->gravity = {0, 0};
            // Setting gravity to zero is not enough, since the label's own processing would still
            // advance it.
            label->set_process(false);
        }
    }
}

void CombatHudDevScene::_build_cooldown_page() {
    auto* strip = make_child<CooldownUi>();
    strip->set_position({180, 230});
    const char* icons[] = {CooldownUi::DEFAULT_ROLL_ICON, "res://assets/Icons/tools/weapons/sword/长剑", ""};
    // Seconds left out of 10, so the blocks show 22%, 60% and 95% of the cooldown still to run.
    const double left[] = {2.2, 6.0, 9.5};
    for (int i = 0; i < 3; ++i) {
        auto* block = strip->get_box()->make_child<CooldownBlock>();
        block->set_icon_path(icons[i]);
        // The progress is given once and never updated, so the blocks stay at these values.
        block->update_external_progress(left[i], 10.0);
    }
}

void CombatHudDevScene::_build_buff_page() {
    auto* strip = make_child<BuffStatusUi>();
    strip->set_position({8, 8});
    // Still pictures: the entries are measured against a fixed game time.
    auto entry = [](const char* id, const char* name, bool debuff, double left, double duration) {
        BuffStatusSnapshot s;
        s.buff_id = id;
        s.display_name = LocaleManager::tr(name);
        s.is_debuff = debuff;
        // With the clock fixed at 0 the expiry time equals the time left: 42.5 s becomes 42500 ms,
        // and against a duration of 60 s about 71% remains.
        s._game_time_msec = 0;
        s.expires_at_msec = static_cast<int64_t>(left * 1000.0);
        s.duration_sec = duration;
        return s;
    };
    BuffStatusSnapshot strength = entry("strength", "普通力量药水", false, 42.5, 60.0);
    strength.icon = "res://assets/Icons/items/consumables/普通力量药水";
    strength.description = LocaleManager::tr("60秒内攻击力提高10%。");
    // A fraction, so 0.1 agrees with the 10% in the description.
    strength.attack_damage_percent = 0.1;
    BuffStatusSnapshot swift = entry("swift", "高级疾风药水", false, 12.3, 30.0);
    swift.icon = "res://assets/Icons/items/consumables/高级疾风药水";
    swift.tier = ConsumableTier::ADVANCED;
    // The multipliers are relative to 1: 1.2 is 20% faster, a roll reload of 0.8 is 20% shorter,
    // and the 0.5 on the slow entry below halves the speed.
    swift.move_speed_mult = 1.2;
    swift.roll_reload_mult = 0.8;
    BuffStatusSnapshot wall = entry("iron_wall", "普通铁壁药水", false, 5.0, 45.0);
    wall.icon = "res://assets/Icons/items/consumables/普通铁壁药水";
    wall.defence_bonus = 3;
    BuffStatusSnapshot slow = entry("frost_slow", "", true, 3.4, 6.0);
    slow.display_name.clear();
    // Uses the strip's own fallback picture, so this block also shows how an effect without its
    // own icon looks.
    slow.icon = strip->fallback_icon;
    slow.move_speed_mult = 0.5;
    // The flag alone decides the row, which puts three blocks among the buffs and one among the
    // debuffs.
    for (const BuffStatusSnapshot& s : {strength, swift, wall, slow}) {
        auto* row = s.is_debuff ? strip->get_debuffs_row() : strip->get_buffs_row();
        row->make_child<BuffStatusBlock>()->setup(s);
    }
    // Called after the rows are filled, because the blocks were added directly and the strip has
    // to catch up with them.
    strip->sync();

    // The tooltip the pointer would open over the first block.
    auto tooltip = std::make_unique<BuffTooltip>();
    // Given the same snapshot as the first block, so tooltip and block agree.
    tooltip->set_snapshot(strength);
    tooltip->set_position({14, 52});
    add_child(std::move(tooltip));
}

// The fields are typed in by hand and nothing here derives one from another, so related values
// must be changed together. Defence is 14 + 3 = 17, attack is (20 + 5) * 1.2 = 30, and the
// critical hit is 1.5 times that, 45.
void CombatHudDevScene::_build_stats_page() {
    PlayerStatSnapshot s;
    s.current_health = 86;
    s.max_health = 120;
    s.equip_defence = 14;
    s.buff_defence = 3;
    s.total_defence = 17;
    s.damage_reduction_percent = 45.0;
    s.equip_damage_reduction_percent = 30.0;
    s.weapon_name = LocaleManager::tr("长剑");
    s.weapon_base_damage = 20;
    s.attack_damage_flat = 5.0;
    s.attack_damage_percent = 0.2;
    s.final_attack_damage = 30;
    s.crit_attack_damage = 45;
    s.weapon_attack_speed_mult = 1.25;
    s.attack_speed_bonus_percent = 25.0;
    s.equip_attack_speed_bonus_percent = 10.0;
    s.crit_chance_percent = 12.0;
    s.lifesteal_percent = 5.0;
    s.move_speed_run = 102;
    s.move_speed_bonus_percent = 20.0;
    s.equip_move_speed_bonus_percent = 8.0;
    s.roll_reload_sec = 2.55;
    s.roll_reload_reduction_percent = 15.0;
    // The multiplier and the percentage below state the same thing: 1 - 0.8 is a 20% reduction.
    s.skill_cooldown_mult = 0.8;
    s.skill_cooldown_reduction_percent = 20.0;
    s.permanent_attack_flat = 3;
    s.permanent_attack_bonus = 2.5;
    s.permanent_max_health_flat = 20;
    s.active_buff_count = 2;
    auto* panel = make_child<PlayerStatsPanel>();
    panel->fill(s);
    panel->show();
}
