/*
 * Shows one skill's rank, bonuses and next step, upgrades it while the button is held and passes
 * on requests to reset it or to close. show_skill() stores the id that the other methods work on,
 * and hide_panel() clears it. The texts are refilled when the skill manager reports a change. A
 * press upgrades at once and starts a hold, which _process() repeats after a delay until an
 * upgrade fails, the button is let go or another skill is shown.
 */
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
std::string n(int64_t v) { return std::to_string(v); }
std::string tr(const char* key) { return LocaleManager::tr(key); }

Label* wrapped(Node* parent, const char* name, const char* variation = "") {
    Label* l = UiKit::label(parent, "", variation, name);
    l->set_autowrap_mode(TextWrap::WORD_SMART);
    l->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    // Filled by the panel in the player's language: the translator leaves it alone.
    l->set_meta(LocaleManager::SOURCE_META, std::string());
    return l;
}
} // namespace

SkillDetailPanel::SkillDetailPanel() {
    set_name("SkillDetailPanel");
    set_theme_type_variation(GameTheme::PANEL);
    auto* column = UiKit::column(this, 3);
    auto* head = column->make_child<HBoxContainer>();
    head->set_name("HeadRow");
    title_label = UiKit::label(head, "", GameTheme::TITLE_LABEL, "TitleLabel");
    title_label->set_h_size_flags(SIZE_EXPAND_FILL);
    title_label->set_clip_text(true);
    close_button = UiKit::button(head, "CloseButton", "×", GameTheme::SMALL_BUTTON);
    close_button->set_meta(LocaleManager::SOURCE_META, std::string());
    close_button->set_custom_minimum_size({18, 16});
    type_label = wrapped(column, "TypeLabel", GameTheme::DIM_LABEL);
    rank_label = wrapped(column, "RankLabel");
    desc_label = wrapped(column, "DescLabel", GameTheme::DIM_LABEL);
    bonus_list_label = wrapped(column, "BonusListLabel");
    next_rank_label = wrapped(column, "NextRankLabel");
    status_label = wrapped(column, "StatusLabel", GameTheme::DIM_LABEL);
    auto* row = UiKit::button_row(column, 4, "ActionRow");
    upgrade_button = UiKit::button(row, "UpgradeButton", "升级");
    upgrade_button->set_custom_minimum_size({72, UiKit::BUTTON_HEIGHT});
    reset_button = UiKit::button(row, "ResetButton", "无法重置", GameTheme::DANGER_BUTTON);
    reset_button->set_custom_minimum_size({88, UiKit::BUTTON_HEIGHT});
    for (Button* b : {upgrade_button, reset_button}) b->set_meta(LocaleManager::SOURCE_META, std::string());

    // Bound to button_down and button_up instead of pressed, because the upgrade starts with the
    // press and repeats until the release.
    upgrade_button->button_down.connect([this] { _on_upgrade_down(); }, this);
    upgrade_button->button_up.connect([this] { _end_hold(); }, this);
    reset_button->pressed.connect(
        [this] {
            if (!_skill_id.empty() && !reset_button->is_disabled()) reset_requested.emit(_skill_id);
        },
        this);
    close_button->pressed.connect([this] { close_requested.emit(); }, this);
    // Frames are needed only during a hold: _on_upgrade_down() turns processing on and _end_hold()
    // turns it off.
    set_process(false);
    hide();
}

void SkillDetailPanel::_enter_tree() {
    PanelContainer::_enter_tree();
    // Each service is listened to once, whenever it is first found.
    if (!_skills_connected)
        if (SkillTreeManager* manager = _manager()) {
            manager->skills_changed.connect(
                [this] {
                    if (is_visible() && !_skill_id.empty()) _fill();
                },
                this);
            _skills_connected = true;
        }
    if (!_coins_connected)
        if (PlayerManager* pm = autoload<PlayerManager>()) {
            pm->coins_changed.connect(
                [this](int64_t) {
                    // A change of coins leaves the texts and the upgrade button as they are and
                    // refreshes only the reset button.
                    if (is_visible() && !_skill_id.empty()) _refresh_reset_button();
                },
                this);
            _coins_connected = true;
        }
}

SkillTreeManager* SkillDetailPanel::_manager() const { return autoload<SkillTreeManager>(); }

void SkillDetailPanel::show_skill(const std::string& skill_id) {
    SkillTreeManager* manager = _manager();
    // An id without a definition closes the panel, so the texts of the skill shown before do not
    // stay up under a wrong id.
    if (manager == nullptr || manager->get_definition(skill_id) == nullptr) {
        hide_panel();
        return;
    }
    // Showing the same skill again keeps a running hold, so a listener that reselects it after an
    // upgrade does not stop the repeat. Another skill ends the hold; otherwise the button still
    // held would spend points on it.
    if (skill_id != _skill_id) _end_hold();
    _skill_id = skill_id;
    _fill();
    show();
}

void SkillDetailPanel::hide_panel() {
    _end_hold();
    _skill_id.clear();
    hide();
}

void SkillDetailPanel::_fill() {
    SkillTreeManager* manager = _manager();
    const SkillDefinition* def = manager ? manager->get_definition(_skill_id) : nullptr;
    if (def == nullptr) return;
    const int64_t rank = manager->get_rank(_skill_id);
    title_label->set_text(def->get_display_name());
    type_label->set_text(
        TextFormat::fill(tr("板块：%s  |  类型：%s"), {def->get_branch_display_name(), def->get_type_display_name()}));
    rank_label->set_text(TextFormat::fill(tr("等级：%d / %d"), {n(rank), n(def->max_rank)}));
    desc_label->set_text(LocaleManager::tr(def->description));
    // No lines means nothing has been gained yet. The text then names the gateway effect an
    // upgrade would bring, if the definition describes one.
    const std::vector<std::string> lines = def->get_rank_bonus_lines(rank);
    if (!lines.empty()) {
        std::string text = tr("当前累计：\n");
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        bonus_list_label->set_text(text);
    } else {
        const std::string unlock = def->get_gateway_effect_description();
        bonus_list_label->set_text(unlock.empty() ? tr("当前累计：无")
                                                  : TextFormat::fill(tr("当前累计：无（升级后%s）"), {unlock}));
    }
    next_rank_label->set_text(rank >= def->max_rank ? tr("已满级") : def->get_next_rank_preview_line());
    _refresh_action_buttons();
}

void SkillDetailPanel::_refresh_action_buttons() {
    SkillTreeManager* manager = _manager();
    if (manager == nullptr) return;
    // The manager alone decides. The status line shows the points left when an upgrade is
    // possible, else the manager's reason why not.
    const bool can = manager->can_upgrade(_skill_id);
    upgrade_button->set_disabled(!can);
    if (can) {
        upgrade_button->set_text(tr("升级"));
        status_label->set_text(TextFormat::fill(tr("可用技能点：%d / %d"), {n(manager->get_available_skill_points()),
                                                                            n(manager->get_skill_point_budget())}));
    } else {
        upgrade_button->set_text(tr("无法升级"));
        status_label->set_text(manager->get_upgrade_block_reason(_skill_id));
    }
    _refresh_reset_button();
}

void SkillDetailPanel::_refresh_reset_button() {
    SkillTreeManager* manager = _manager();
    if (manager == nullptr) return;
    // An empty reason means that the reset is allowed. The price is written only then, and a cost
    // of 0 gets the text for a free reset.
    const bool can = manager->get_single_skill_reset_block_reason(_skill_id).empty();
    reset_button->set_disabled(!can);
    if (!can) {
        reset_button->set_text(tr("无法重置"));
        return;
    }
    const int64_t cost = manager->get_skill_reset_cost();
    reset_button->set_text(cost == 0 ? tr("重置（免费）") : TextFormat::fill(tr("重置（%d金）"), {n(cost)}));
}

// ------------------------------------------------------------------------------------------------ hold

void SkillDetailPanel::_on_upgrade_down() {
    if (upgrade_button->is_disabled()) return;
    _holding = true;
    _held_sec = 0.0;
    _repeat_sec = 0.0;
    // Processing goes on before the first upgrade, because that upgrade's signals may show another
    // skill and so call _end_hold(). Turned on afterwards, it would undo that.
    set_process(true);
    if (!_try_upgrade_once()) _end_hold();
}

void SkillDetailPanel::_end_hold() {
    _holding = false;
    _held_sec = 0.0;
    _repeat_sec = 0.0;
    set_process(false);
}

// Returns true only if a rank was really bought; upgrade_requested is emitted after that, as a
// notice. False tells both callers to end the hold.
bool SkillDetailPanel::_try_upgrade_once() {
    SkillTreeManager* manager = _manager();
    if (_skill_id.empty() || manager == nullptr || !manager->can_upgrade(_skill_id)) return false;
    const std::string id = _skill_id; // the signals below may show another skill
    if (!manager->try_upgrade(id)) return false;
    upgrade_requested.emit(id);
    return true;
}

void SkillDetailPanel::_process(double delta) {
    if (!_holding) return;
    // Checked every frame, so a hold also ends when the button is hidden or disabled under the
    // pointer and not only through button_up.
    if (!upgrade_button->is_visible_in_tree() || !upgrade_button->is_pressing() || upgrade_button->is_disabled()) {
        _end_hold();
        return;
    }
    _held_sec += delta;
    if (_held_sec < UPGRADE_HOLD_REPEAT_DELAY) return;
    _repeat_sec += delta;
    // A long frame catches up: with an interval of 0.1 and 0.25 collected, two upgrades run and
    // 0.05 is kept for the next frame. If a listener shows another skill meanwhile, _end_hold()
    // sets _repeat_sec to 0, which ends the loop as well.
    while (_repeat_sec >= UPGRADE_HOLD_REPEAT_INTERVAL) {
        _repeat_sec -= UPGRADE_HOLD_REPEAT_INTERVAL;
        if (!_try_upgrade_once()) {
            _end_hold();
            return;
        }
    }
}
