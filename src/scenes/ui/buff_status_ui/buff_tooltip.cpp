/*
 * Turns one buff snapshot into five labels in a themed panel. The constructor builds the labels
 * empty; set_snapshot() stores the data, and entering the tree then writes it into them through
 * _fill(). The texts belong to that moment and are not written again afterwards.
 */
#include "src/scenes/ui/buff_status_ui/buff_tooltip.hpp"

#include <algorithm>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/buffs/buff_display_util.hpp"
#include "src/resources/items/consumables/consumable_tier.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_block.hpp"

QM_REGISTER_SCENE(BuffStatusBlock::TOOLTIP_SCENE_PATH, BuffTooltip)

namespace {
constexpr const char* DEBUFF_KIND = "减益";
constexpr const char* BUFF_KIND = "增益 · ";
constexpr const char* TIME_FORMAT = "剩余 %s / %s 秒";
constexpr float TOOLTIP_WIDTH = 120.0f;

Label* add_label(VBoxContainer* box, const char* name, int size, Color color) {
    auto* label = box->make_child<Label>();
    label->set_name(name);
    label->add_theme_font_size_override("font_size", size);
    label->add_theme_color_override("font_color", color);
    label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    return label;
}
} // namespace

BuffTooltip::BuffTooltip() {
    set_name("BuffTooltip");
    GameTheme::apply(this);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    add_theme_stylebox_override("panel", UiStyle::panel_box(4.0f));
    auto* box = make_child<VBoxContainer>();
    box->set_name("Lines");
    box->set_separation(1);
    box->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _name = add_label(box, "NameLabel", 9, BUFF_NAME_COLOR);
    _type = add_label(box, "TypeLabel", 8, UiStyle::TEXT_DIM);
    _desc = add_label(box, "DescLabel", 8, UiStyle::TEXT);
    _desc->set_autowrap_mode(TextWrap::WORD_SMART);
    _desc->set_custom_minimum_size({TOOLTIP_WIDTH, 0.0f});
    _time = add_label(box, "TimeLabel", 8, UiStyle::TEXT_DIM);
    _stats = add_label(box, "StatsLabel", 8, UiStyle::TEXT);
    _stats->hide();
}

void BuffTooltip::set_snapshot(const BuffStatusSnapshot& snapshot) {
    _snapshot = snapshot;
    _has_snapshot = true;
}

void BuffTooltip::_enter_tree() {
    // Without a snapshot nothing is marked as filled, so a later entry into the tree can still
    // fill the labels. After the first fill, re-entering or a new set_snapshot() changes nothing
    // on screen.
    if (_filled || !_has_snapshot) return;
    _filled = true;
    _fill();
}

void BuffTooltip::_fill() {
    const BuffStatusSnapshot& s = _snapshot;
    // The id stands in for a missing display name.
    _name->set_text(s.display_name.empty() ? s.buff_id : s.display_name);
    _name->add_theme_color_override("font_color", s.is_debuff ? DEBUFF_NAME_COLOR : BUFF_NAME_COLOR);
    // Debuffs show only their kind; buffs add the tier name after it.
    _type->set_text(s.is_debuff ? LocaleManager::tr(DEBUFF_KIND)
                                : LocaleManager::tr(BUFF_KIND) + ConsumableTier::display_name(s.tier));
    _desc->set_text(s.description);
    _desc->set_visible(!s.description.empty());
    // The total is held at 0.001 or more before formatting, the same floor the block uses for its
    // bar.
    _time->set_text(
        LocaleManager::tr_fmt(TIME_FORMAT, {BuffDisplayUtil::format_duration_sec(s.remaining_sec()),
                                            BuffDisplayUtil::format_duration_sec(std::max(0.001, s.duration_sec))}));
    const std::vector<std::string> lines = BuffDisplayUtil::format_stat_lines(s);
    std::string joined;
    // The line break goes before each line but the first, so lines a and b give a, break, b with
    // no empty line at the end.
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    _stats->set_text(joined);
    _stats->set_visible(!lines.empty());
}
