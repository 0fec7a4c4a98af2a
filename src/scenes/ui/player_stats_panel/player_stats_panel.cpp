/*
 * Turns a snapshot of the player's stats into display texts and shows them in a scrolling panel at
 * the left edge of the window. A snapshot comes from the bound stats component, passes through the
 * text functions as one record of strings, and is written to labels looked up by node name, so the
 * names used when building rows and when filling them must match. The component is held by object
 * ID and looked up again on use, since the player can be replaced while the panel lives on. Layout
 * requests are merged into one delayed pass that sizes and places the panel.
 */
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/deferred.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/label.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace PlayerStatsText {

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t round_half_away(double v) { return static_cast<int64_t>(std::llround(v)); }

namespace {
// Tests whether v is a multiple of step within a small tolerance, because steps such as 0.1 have
// no exact binary form and a plain comparison could miss. The tolerance grows with v but never
// drops below 0.00001.
bool near_step(double v, double step) {
    const double nearest = std::round(v / step) * step;
    return std::fabs(v - nearest) < std::max(0.00001, 0.00001 * std::fabs(v));
}

std::string fixed(double v, int decimals) {
    // snprintf is bounded by the buffer, so a huge value is cut at 63 characters instead of
    // writing past the end.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string whole(int64_t v) { return std::to_string(v); }

// A translated pattern filled with one value.
std::string fragment(const char* pattern, const std::string& value) { return LocaleManager::tr_fmt(pattern, {value}); }

// "装备 +e%" and "增益 +b%" for the parts above 0.
std::string equip_and_buff(double total_percent, double equip_percent) {
    // The buff part is what remains of the rounded total, not a rounding of its own, so the two
    // parts agree with the total. Total 10.4 with equipment 5.5 gives 6 and 10 - 6 = 4; rounding
    // 4.9 separately would give 5 and a sum of 11. A part that ends at 0 or below is left out.
    const int64_t e = round_half_away(equip_percent);
    const int64_t b = round_half_away(total_percent) - e;
    return join({e > 0 ? fragment("装备 +%d%%", whole(e)) : "", b > 0 ? fragment("增益 +%d%%", whole(b)) : ""});
}

std::string reduction(double r) { return r <= 0.0 ? "" : fragment("缩减 -%d%%", whole(round_half_away(r))); }
} // namespace

bool is_approx_whole(double v) { return near_step(v, 1.0); }
bool is_approx_tenth(double v) { return near_step(v, 0.1); }

std::string percent(double v) { return v <= 0.0 ? "0%" : whole(round_half_away(v)) + "%"; }

std::string seconds(double s) {
    if (s <= 0.0) return EMPTY;
    // One decimal when that loses nothing, otherwise two: 0.8 gives "0.8s", 0.75 gives "0.75s" and
    // 1 gives "1.0s".
    return fixed(s, is_approx_tenth(s) ? 1 : 2) + "s";
}

// Factors of 1 or more all read "×1.0". Below that the decimals follow the value: 0.9 gives "×0.9"
// and 0.85 gives "×0.85".
std::string cooldown_factor(double m) {
    if (m >= 1.0) return "×1.0";
    return "×" + fixed(m, is_approx_tenth(m) ? 1 : 2);
}

// Skips empty parts, so callers can pass "" for an absent bonus without leaving a stray separator.
// If all parts are empty the result is empty, which later hides the bonus label.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += JOIN;
        out += p;
    }
    return out;
}

PlayerStatsRowTexts rows(const PlayerStatSnapshot& s) {
    PlayerStatsRowTexts t;
    t.health = whole(s.current_health) + " / " + whole(s.max_health);

    t.defence = whole(s.total_defence);
    t.defence_bonus = join({s.equip_defence > 0 ? fragment("装备 %d", whole(s.equip_defence)) : "",
                            s.buff_defence > 0 ? fragment("增益 %d", whole(s.buff_defence)) : ""});

    t.damage_reduction = percent(s.damage_reduction_percent);
    // Same remainder method as for equipment and buffs: equipment 12.6 of a total 20.2 shows 13
    // and 20 - 13 = 7.
    const int64_t dr_equip = round_half_away(s.equip_damage_reduction_percent);
    const int64_t dr_other = round_half_away(s.damage_reduction_percent) - dr_equip;
    t.damage_reduction_bonus = join({dr_equip > 0 ? fragment("装备 %d%%", whole(dr_equip)) : "",
                                     dr_other > 0 ? fragment("其他 %d%%", whole(dr_other)) : ""});

    // Only the bare-hand fallback is translated here; a weapon name from the snapshot is shown as
    // it stands.
    t.weapon = s.weapon_name.empty() ? LocaleManager::tr(PlayerStatsComponent::BARE_HAND_TEXT) : s.weapon_name;
    t.weapon_base = s.weapon_base_damage <= 0 ? EMPTY : whole(s.weapon_base_damage);

    // Falls back from the final damage to the weapon's base damage, then to the empty mark. A
    // snapshot with final 0 and base 12 shows 12.
    if (s.final_attack_damage > 0)
        t.attack = whole(s.final_attack_damage);
    else if (s.weapon_base_damage > 0)
        t.attack = whole(s.weapon_base_damage);
    else
        t.attack = EMPTY;
    if (s.weapon_base_damage > 0) {
        std::string flat;
        if (s.attack_damage_flat > 0.0) {
            // Whole bonuses drop the decimal: 5.0 gives "+5". Others are rounded to tenths before
            // formatting, so that halves go away from zero: 0.25 becomes 2.5, then 3, then "0.3",
            // where printf alone would usually print "0.2".
            flat = is_approx_whole(s.attack_damage_flat)
                       ? fragment("增益 +%d", whole(round_half_away(s.attack_damage_flat)))
                       : fragment("增益 +%.1f", fixed(std::round(s.attack_damage_flat * 10.0) / 10.0, 1));
        }
        std::string pct;
        // This field is a fraction, unlike the other percent fields here, which are already in
        // percent: 0.15 shows as 15%.
        if (s.attack_damage_percent > 0.0)
            pct = fragment("增益 +%d%%", whole(round_half_away(s.attack_damage_percent * 100.0)));
        t.attack_bonus = join({fragment("基础 %d", whole(s.weapon_base_damage)), flat, pct});
    }

    t.crit_damage = s.crit_attack_damage <= 0 ? EMPTY : whole(s.crit_attack_damage);
    // Depends on the final attack damage, not on the critical damage shown beside it, so the
    // multiplier can be absent while a critical value is present.
    if (s.final_attack_damage > 0)
        t.crit_damage_bonus = fragment("倍率 ×%.1f", fixed(PlayerBuffComponent::CRIT_DAMAGE_MULT, 1));

    const double as = s.weapon_attack_speed_mult;
    // The zero test must come first, since 0 also counts as whole and would read "×0". After it,
    // 2.0 gives "×2", while 1.5 gives "×1.50" with its two fixed decimals.
    if (as <= 0.0)
        t.attack_speed = EMPTY;
    else if (is_approx_whole(as))
        t.attack_speed = "×" + whole(round_half_away(as));
    else
        t.attack_speed = "×" + fixed(as, 2);
    t.attack_speed_bonus = equip_and_buff(s.attack_speed_bonus_percent, s.equip_attack_speed_bonus_percent);

    t.crit_chance = percent(s.crit_chance_percent);
    t.lifesteal = percent(s.lifesteal_percent);

    t.move_speed = s.move_speed_run <= 0 ? EMPTY : whole(s.move_speed_run);
    t.move_speed_bonus = equip_and_buff(s.move_speed_bonus_percent, s.equip_move_speed_bonus_percent);

    t.roll = seconds(s.roll_reload_sec);
    t.roll_bonus = reduction(s.roll_reload_reduction_percent);
    t.skill_cd = cooldown_factor(s.skill_cooldown_mult);
    t.skill_cd_bonus = reduction(s.skill_cooldown_reduction_percent);

    t.buff_count = whole(s.active_buff_count);

    // Shows "0" only when neither part is positive. A flat 3 with a bonus of 2.5 gives "+3" and
    // "+2.5" joined; one part alone stands without a separator.
    if (s.permanent_attack_flat <= 0 && s.permanent_attack_bonus <= 0.0) {
        t.permanent_attack = "0";
    } else {
        std::string flat = s.permanent_attack_flat > 0 ? "+" + whole(s.permanent_attack_flat) : "";
        std::string bonus;
        if (s.permanent_attack_bonus > 0.0) {
            bonus = is_approx_whole(s.permanent_attack_bonus)
                        ? "+" + whole(round_half_away(s.permanent_attack_bonus))
                        : "+" + fixed(std::round(s.permanent_attack_bonus * 10.0) / 10.0, 1);
        }
        t.permanent_attack = join({flat, bonus});
    }
    t.permanent_health = s.permanent_max_health_flat <= 0 ? "0" : "+" + whole(s.permanent_max_health_flat);
    return t;
}

} // namespace PlayerStatsText

namespace {
constexpr int CAPTION_FONT = 8;
constexpr int VALUE_FONT = 8;

// The live player's stats component, none without one.
PlayerStatsComponent* live_stats_component() {
    PlayerManager* pm = autoload<PlayerManager>();
    if (pm == nullptr) return nullptr;
    auto* player = dynamic_cast<Node*>(pm->get_player());
    // A player already queued for deletion counts as absent, so the panel does not bind to a
    // component that is about to go.
    if (player == nullptr || !is_instance_valid(player) || player->is_queued_for_deletion()) return nullptr;
    // Searches direct children only and takes the first match; a component nested deeper is not
    // found.
    for (Node* child : player->get_children())
        if (auto* stats = dynamic_cast<PlayerStatsComponent*>(child)) return stats;
    return nullptr;
}

// The name given here is the key by which the label is later found and filled, so each value and
// bonus needs its own.
Label* value_label(Node* parent, const char* name, Color color) {
    auto* label = parent->make_child<Label>();
    label->set_name(name);
    label->add_theme_font_size_override("font_size", VALUE_FONT);
    label->add_theme_color_override("font_color", color);
    return label;
}
} // namespace

PlayerStatsPanel::PlayerStatsPanel() {
    set_name("PlayerStatsPanel");
    GameTheme::apply(this);
    this->add_theme_stylebox_override("panel", UiStyle::panel_box(MARGIN_VERTICAL / 2.0f));
    auto* column = make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(4);
    _title = column->make_child<Label>(TITLE_TEXT);
    _title->set_name("TitleLabel");
    // The 4 taken off equals the column's separation, so title and gap together fill the
    // TITLE_AREA_HEIGHT that the layout subtracts.
    _title->set_custom_minimum_size({0, TITLE_AREA_HEIGHT - 4});
    _title->set_vertical_alignment(VerticalAlignment::CENTER);
    _title->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _scroll = column->make_child<TouchDragScrollContainer>();
    _scroll->set_name("ContentScroll");
    _scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _content = _scroll->make_child<VBoxContainer>();
    _content->set_name("ContentVBox");
    _content->set_separation(1);
    _content->set_h_size_flags(SIZE_EXPAND_FILL);
    _build_rows();
    // Connected before the panel enters the tree, so the shared open flag follows later shows and
    // hides without each caller setting it.
    visibility_changed.connect([this] { _on_visibility_changed(); }, this);
}

void PlayerStatsPanel::_build_rows() {
    // The row helpers capture this pointer by reference and add to whichever section was begun
    // last. A section must therefore be begun before the first row, or they would use a null
    // pointer.
    VBoxContainer* section = nullptr;
    auto begin_section = [&](const char* title) {
        section = _content->make_child<VBoxContainer>();
        section->set_separation(0);
        auto* heading = section->make_child<Label>(title);
        heading->set_name("SectionTitle");
        heading->add_theme_font_size_override("font_size", CAPTION_FONT);
        heading->add_theme_color_override("font_color", UiStyle::TITLE);
    };
    auto caption = [](HBoxContainer* row, const char* text) {
        auto* label = row->make_child<Label>(text);
        // The row setup recognises captions by this exact name, as it does "ValuesRow" below.
        // Renaming either one here alone would lose the column width or the bonus layout.
        label->set_name("Label");
        label->add_theme_font_size_override("font_size", CAPTION_FONT);
        label->add_theme_color_override("font_color", UiStyle::TEXT_DIM);
    };
    auto plain_row = [&](const char* text, const char* value) {
        auto* row = section->make_child<HBoxContainer>();
        caption(row, text);
        value_label(row, value, UiStyle::TEXT);
    };
    auto bonus_row = [&](const char* text, const char* value, const char* bonus) {
        auto* row = section->make_child<HBoxContainer>();
        caption(row, text);
        auto* values = row->make_child<HBoxContainer>();
        values->set_name("ValuesRow");
        value_label(values, value, UiStyle::TEXT);
        // Hidden until a fill brings text, so an empty bonus takes no room in the row.
        value_label(values, bonus, UiStyle::TEXT_DIM)->hide();
    };
    begin_section("生存");
    plain_row("生命", "HealthValue");
    bonus_row("防御", "DefenceValue", "DefenceBonus");
    bonus_row("伤害减免", "DamageReductionValue", "DamageReductionBonus");
    begin_section("攻击");
    plain_row("武器", "WeaponValue");
    plain_row("武器基础伤害", "WeaponBaseValue");
    bonus_row("攻击力", "AttackValue", "AttackBonus");
    bonus_row("暴击伤害", "CritDamageValue", "CritDamageBonus");
    bonus_row("攻击速度", "AttackSpeedValue", "AttackSpeedBonus");
    plain_row("暴击率", "CritValue");
    plain_row("吸血", "LifestealValue");
    begin_section("机动");
    bonus_row("移动速度", "MoveSpeedValue", "MoveSpeedBonus");
    bonus_row("翻滚恢复", "RollValue", "RollBonus");
    bonus_row("战技冷却", "SkillCdValue", "SkillCdBonus");
    begin_section("成长");
    plain_row("生效状态", "BuffCountValue");
    plain_row("永久攻击", "PermanentAttackValue");
    plain_row("永久生命", "PermanentHealthValue");
}

// Searches the whole content tree, so it suits the unique value names. "Label" and "SectionTitle"
// occur many times and cannot pick out a particular row. Returns null for an unknown name or a
// node that is not a label.
Label* PlayerStatsPanel::get_value_label(const std::string& name) const {
    if (_content == nullptr) return nullptr;
    return dynamic_cast<Label*>(_content->find_child(name, true));
}

// Resolves the stored ID on each call instead of keeping a pointer. Callers must take null as "not
// bound", whether nothing was bound yet or the component has gone.
PlayerStatsComponent* PlayerStatsPanel::get_bound_component() const {
    return dynamic_cast<PlayerStatsComponent*>(ObjectDB::get_instance(_component_id));
}

bool PlayerStatsPanel::is_bound() const { return get_bound_component() != nullptr; }

void PlayerStatsPanel::_enter_tree() {
    // Each entry into the tree starts closed, whatever state the panel had when it left.
    hide();
    _title->set_text(LocaleManager::tr(TITLE_TEXT));
    _viewport_conn = Viewport::main().size_changed.connect([this] { request_layout(); }, this);
    // The deferred call can run after the panel has been destroyed, so it holds a weak reference
    // and does nothing if that is empty.
    WeakRef<PlayerStatsPanel> self(this);
    call_deferred([self] {
        if (PlayerStatsPanel* panel = self.get()) panel->_setup_deferred();
    });
}

void PlayerStatsPanel::_exit_tree() {
    Viewport::main().size_changed.disconnect(_viewport_conn);
    _viewport_conn = Connection();
    // The component may have gone before the panel, so the disconnect runs only if its ID still
    // resolves, and it must come before the ID is cleared.
    if (PlayerStatsComponent* old = get_bound_component()) old->stats_changed.disconnect(_stats_conn);
    _stats_conn = Connection();
    // Clearing the ID lets a later entry bind again. With the old ID kept, binding to the same
    // component would return early and leave the panel without its signal.
    _component_id = ObjectID();
    // Only an open panel clears the shared flag; a closed one leaves it untouched.
    if (is_visible())
        if (PlayerManager* pm = autoload<PlayerManager>()) pm->is_player_stats_panel_open = false;
}

void PlayerStatsPanel::_setup_deferred() {
    _try_bind_player();
    if (_scroll != nullptr && _content != nullptr) {
        _scroll->bind_content_container(_content);
        _scroll->register_draggable_surface(_content);
        for (Node* child : _content->get_children())
            if (auto* ctrl = dynamic_cast<Control*>(child)) _scroll->register_draggable_surface(ctrl);
    }
    _configure_rows();
    request_layout();
}

// Gives the built rows their sizes, telling the parts apart by type and name. Only horizontal
// boxes are changed, so section headings, being labels, keep their own height. Captions get one
// fixed width, which lines the values up across sections.
void PlayerStatsPanel::_configure_rows() {
    if (_scroll == nullptr || _content == nullptr) return;
    auto configure = [](Control* row) {
        auto* box = dynamic_cast<HBoxContainer*>(row);
        if (box == nullptr) return;
        box->set_custom_minimum_size({box->get_custom_minimum_size().x, ROW_HEIGHT});
        for (Node* child : box->get_children()) {
            if (auto* label = dynamic_cast<Label*>(child)) {
                if (label->get_name() == "Label") {
                    label->set_custom_minimum_size({NAME_COLUMN_WIDTH, 0});
                } else {
                    label->set_h_size_flags(SIZE_EXPAND_FILL);
                    label->set_clip_text(true);
                }
                continue;
            }
            auto* values = dynamic_cast<HBoxContainer*>(child);
            if (values == nullptr || values->get_name() != "ValuesRow") continue;
            values->set_separation(6);
            values->set_h_size_flags(SIZE_EXPAND_FILL);
            int index = 0;
            for (Node* v : values->get_children()) {
                auto* label = dynamic_cast<Label*>(v);
                if (label == nullptr) continue;
                // The first label is the value: it keeps its natural width and is not clipped. The
                // bonus after it takes the remaining width and is clipped, so a long bonus gives
                // way instead of pushing the value out.
                if (index == 0) {
                    label->set_h_size_flags(SIZE_SHRINK_BEGIN);
                    label->set_clip_text(false);
                } else {
                    label->set_h_size_flags(SIZE_EXPAND_FILL);
                    label->set_clip_text(true);
                }
                ++index;
            }
        }
    };
    for (Node* child : _content->get_children()) {
        if (auto* section = dynamic_cast<VBoxContainer*>(child)) {
            for (Node* row : section->get_children())
                if (auto* ctrl = dynamic_cast<Control*>(row)) configure(ctrl);
        } else if (auto* ctrl = dynamic_cast<Control*>(child)) {
            configure(ctrl);
        }
    }
}

void PlayerStatsPanel::_try_bind_player() {
    PlayerStatsComponent* stats = live_stats_component();
    // Returning early for the same ID makes repeated calls harmless and avoids a second
    // connection. With no live player the present binding is left as it is.
    if (stats == nullptr || stats->get_instance_id() == _component_id) return;
    // The old component must be released before the two fields are overwritten, because both the
    // lookup and the disconnect still need their old values.
    if (PlayerStatsComponent* old = get_bound_component()) old->stats_changed.disconnect(_stats_conn);
    _component_id = stats->get_instance_id();
    // A closed panel ignores announcements; opening it fetches a current snapshot instead, so
    // nothing needs to be stored meanwhile.
    _stats_conn = stats->stats_changed.connect(
        [this](std::shared_ptr<const PlayerStatSnapshot> snapshot) {
            // Nested announcements during a refresh are fine: each one is a whole record.
            if (snapshot != nullptr && is_visible()) fill(*snapshot);
        },
        this);
    // The signal covers only later changes, so an open panel that has just been bound takes the
    // existing snapshot at once.
    if (auto snapshot = stats->get_snapshot(); snapshot != nullptr && is_visible()) fill(*snapshot);
}

void PlayerStatsPanel::toggle_panel() {
    if (is_visible()) {
        hide();
        return;
    }
    // Binding comes before the refresh so that a player replaced while the panel was closed is
    // picked up; the per-frame check does nothing while it is hidden.
    _try_bind_player();
    if (PlayerStatsComponent* stats = get_bound_component()) {
        // The refresh announces before the panel is visible, so the panel fills from it here.
        stats->refresh();
        // Without a snapshot the labels keep their earlier texts and the panel still opens.
        if (auto snapshot = stats->get_snapshot()) fill(*snapshot);
    }
    show();
    if (_scroll != nullptr) _scroll->set_v_scroll(0.0f);
    request_layout();
}

void PlayerStatsPanel::_process(double /*delta*/) {
    // Recovers when the player is replaced while the panel is open: the old ID stops resolving,
    // and later frames retry until a live component is found. While bound, this costs one ID
    // lookup per frame.
    if (is_visible() && !is_bound()) _try_bind_player();
}

void PlayerStatsPanel::_on_visibility_changed() {
    if (PlayerManager* pm = autoload<PlayerManager>()) pm->is_player_stats_panel_open = is_visible();
    if (is_visible()) request_layout();
}

void PlayerStatsPanel::_set_row(const char* value_name, const std::string& text) {
    // An unknown name is skipped without an error, so a mistyped one shows only as a row that
    // never changes.
    if (Label* value = get_value_label(value_name)) value->set_text(text);
}

void PlayerStatsPanel::_set_row(const char* value_name, const char* bonus_name, const std::string& text,
                                const std::string& bonus) {
    _set_row(value_name, text);
    Label* label = get_value_label(bonus_name);
    if (label == nullptr) return;
    label->set_text(bonus);
    // Visibility is set on every fill, not only when hiding, so a bonus that vanished with a buff
    // reappears with the next one.
    label->set_visible(!bonus.empty());
}

// Rewrites every row from one snapshot, so the panel never mixes values from two. It does not test
// visibility itself; its callers decide when to fill. The new texts may change the measured
// content height, hence the layout request.
void PlayerStatsPanel::fill(const PlayerStatSnapshot& snapshot) {
    const PlayerStatsRowTexts t = PlayerStatsText::rows(snapshot);
    _set_row("HealthValue", t.health);
    _set_row("DefenceValue", "DefenceBonus", t.defence, t.defence_bonus);
    _set_row("DamageReductionValue", "DamageReductionBonus", t.damage_reduction, t.damage_reduction_bonus);
    _set_row("WeaponValue", t.weapon);
    _set_row("WeaponBaseValue", t.weapon_base);
    _set_row("AttackValue", "AttackBonus", t.attack, t.attack_bonus);
    _set_row("CritDamageValue", "CritDamageBonus", t.crit_damage, t.crit_damage_bonus);
    _set_row("AttackSpeedValue", "AttackSpeedBonus", t.attack_speed, t.attack_speed_bonus);
    _set_row("CritValue", t.crit_chance);
    _set_row("LifestealValue", t.lifesteal);
    _set_row("MoveSpeedValue", "MoveSpeedBonus", t.move_speed, t.move_speed_bonus);
    _set_row("RollValue", "RollBonus", t.roll, t.roll_bonus);
    _set_row("SkillCdValue", "SkillCdBonus", t.skill_cd, t.skill_cd_bonus);
    _set_row("BuffCountValue", t.buff_count);
    _set_row("PermanentAttackValue", t.permanent_attack);
    _set_row("PermanentHealthValue", t.permanent_health);
    request_layout();
}

void PlayerStatsPanel::request_layout() {
    // Requests made while one is waiting are merged. Opening the panel asks several times, through
    // the fill, the visibility change and the toggle itself, and still gets one pass.
    if (_layout_pending) return;
    _layout_pending = true;
    WeakRef<PlayerStatsPanel> self(this);
    call_deferred([self] {
        // Once more, so the boxes sort their children first.
        call_deferred([self] {
            PlayerStatsPanel* panel = self.get();
            if (panel == nullptr) return;
            // Cleared before the layout runs, so a request raised during that pass queues a new
            // one instead of being lost.
            panel->_layout_pending = false;
            panel->apply_layout();
        });
    });
}

void PlayerStatsPanel::apply_layout() {
    if (!is_inside_tree() || _scroll == nullptr || _content == nullptr) return;
    _content->queue_sort();
    const Vector2 view = Viewport::main().get_size();
    const float w = view.x, h = view.y;
    // A window without height, as can happen when minimised, leaves the last size and position in
    // place.
    if (h <= 0.0f) return;
    const float max_height = h - 2.0f * VIEWPORT_MARGIN;
    const float width = std::min(PANEL_WIDTH, w - 2.0f * VIEWPORT_MARGIN);
    _content->set_custom_minimum_size({std::max(width - 20.0f, 0.0f), 0.0f});
    // Headings count as rows because they are children of their section: the four sections hold 4,
    // 8, 4 and 4 children, 20 in all.
    int rows = 0;
    for (Node* child : _content->get_children()) {
        if (auto* section = dynamic_cast<VBoxContainer*>(child))
            rows += section->get_child_count();
        else
            rows += 1;
    }
    // The row count gives a lower bound for the content height, here 20 * ROW_HEIGHT + 24, in case
    // the measured minimum comes out smaller.
    const float content_height = std::max(_content->get_combined_minimum_size().y, rows * ROW_HEIGHT + 24.0f);
    // The minimum height is applied before the window limit, so in a low window the limit wins.
    // Content that no longer fits is then reached by scrolling.
    const float natural = std::max(content_height + MARGIN_VERTICAL + TITLE_AREA_HEIGHT, MIN_PANEL_HEIGHT);
    const float height = std::min(natural, max_height);
    const float scroll_height = std::max(height - MARGIN_VERTICAL - TITLE_AREA_HEIGHT, MIN_SCROLL_HEIGHT);
    _scroll->set_custom_minimum_size({0.0f, scroll_height});
    set_custom_minimum_size({width, height});
    set_h_size_flags(SIZE_SHRINK_BEGIN);
    set_v_size_flags(SIZE_SHRINK_BEGIN);
    // Centres the panel vertically but keeps the margin: a height of 200 in a window of 300 gives
    // y = 50, if the margin is no more than that. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp requires. A panel at the full permitted height lands
    // exactly on the margin.
    const float y =
        std::clamp((h - height) / 2.0f, VIEWPORT_MARGIN, std::max(VIEWPORT_MARGIN, h - height - VIEWPORT_MARGIN));
    // With all four anchors at 0 the offsets are plain distances from the parent's top left
    // corner, so right and bottom are position plus size.
    for (Side side : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) set_anchor(side, 0.0f);
    set_offset(SIDE_LEFT, VIEWPORT_MARGIN);
    set_offset(SIDE_RIGHT, VIEWPORT_MARGIN + width);
    set_offset(SIDE_TOP, y);
    set_offset(SIDE_BOTTOM, y + height);
}
