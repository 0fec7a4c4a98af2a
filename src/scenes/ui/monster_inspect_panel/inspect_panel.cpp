/*
 * Builds the popup's widgets once in the constructor, then fills them from an enemy in setup. The
 * static open creates the panel, hands it to the screen stack and only then calls setup, which
 * looks up the stack through the panel itself. Setup pushes the panel with a pause reason and
 * _exit_tree pops it again. The stats text comes from stat_lines, which translates each format and
 * lets fill_markers insert values already turned into text.
 */
#include "src/scenes/ui/monster_inspect_panel/inspect_panel.hpp"

#include <cstdio>

#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/rare/peek_eye_service.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

// True for the press only: a left button or touch release has pressed false, and other mouse
// buttons and event kinds give false too.
bool is_backdrop_press(const InputEvent& e) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e))
        return mb->pressed && mb->button_index == MouseButton::LEFT;
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e)) return t->pressed;
    return false;
}

// Rounds to a fixed number of decimals: fixed(1.5, 2) gives "1.50" and fixed(120.0, 0) gives
// "120".
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

MonsterInspectPanel::MonsterInspectPanel() {
    set_name("MonsterInspectPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    set_mouse_filter(MOUSE_FILTER_PASS);
    const UiKit::Modal modal = UiKit::modal(this);
    _dim = modal.backdrop;
    _dim->set_name("Dim");
    _dim->gui_input.connect(
        [this](InputEvent& e) {
            if (!is_backdrop_press(e)) return;
            // Marked handled before closing, so the press that dismisses the popup is spent here.
            e.set_handled(true);
            close();
        },
        this);
    modal.panel->set_custom_minimum_size({170, 0});
    modal.panel->set_mouse_filter(MOUSE_FILTER_STOP);
    auto* column = UiKit::column(modal.panel, 4);
    _title = UiKit::title(column, "", "TitleLabel");
    _tag = UiKit::label(column, "", "", "TagLabel");
    _tag->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _stats = UiKit::label(column, "", "", "StatsLabel");
    _stats->add_theme_font_size_override("font_size", 8);
    auto* row = UiKit::button_row(column);
    _close = UiKit::button(row, "CloseButton", LocaleManager::tr("关闭"));
    _close->pressed.connect([this] { close(); }, this);
}

MonsterInspectPanel* MonsterInspectPanel::open(Node* parent, Enemy* enemy) {
    if (parent == nullptr) return nullptr;
    auto made = std::make_unique<MonsterInspectPanel>();
    // The raw pointer is taken before the move, because made is empty once the screen stack has
    // been given ownership. It is used only after the stack reports success.
    MonsterInspectPanel* panel = made.get();
    if (!ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::MONSTER_INFO, LAYER_NAME))
        return nullptr;
    // An enemy that is already gone makes setup close the panel, yet open still returns the
    // pointer; a non-null result does not mean that the panel stays open.
    panel->setup(enemy);
    ScreenStack::apply_process_always(panel);
    return panel;
}

void MonsterInspectPanel::_ready() { set_process_mode(PROCESS_MODE_ALWAYS); }

std::string MonsterInspectPanel::label_for_enemy(const Enemy* enemy) { return PeekEyeService::label_for_enemy(enemy); }

// Copies the format byte by byte and replaces markers from left to right. "%d / %d" with {"30",
// "50"} gives "30 / 50", and "%%" gives a single "%" without using up a value. A lone "%" at the
// end is copied as it is.
std::string MonsterInspectPanel::fill_markers(const std::string& format, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        if (format[j] == '.') {
            // The precision is skipped, not applied: the value's text must already be rounded,
            // which is why stat_lines passes it through fixed.
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        }
        const bool known = j < format.size() && (format[j] == 'd' || format[j] == 's' || format[j] == 'f');
        // Only the "%" is written here and no value is used; the loop then copies the rest as
        // ordinary text, so "%x" comes out as "%x".
        if (!known || next >= values.size()) {
            out += format[i];
            continue;
        }
        out += values[next++];
        // Stops on the conversion letter, and the loop's own increment steps past it.
        i = j;
    }
    return out;
}

std::vector<std::string> MonsterInspectPanel::stat_lines(Enemy* enemy) {
    std::vector<std::string> lines;
    if (enemy == nullptr) return lines;
    auto line = [&lines](const char* format, std::vector<std::string> values) {
        lines.push_back(fill_markers(LocaleManager::tr(format), values));
    };
    // An enemy without a health component simply has no health line; the other lines still follow.
    if (auto* h = enemy->get_node_as<HealthComponent>(HealthComponent::NODE_NAME))
        line("生命：%d / %d", {std::to_string(h->get_current_health()), std::to_string(h->get_max_health())});
    line("攻击力：%d", {std::to_string(enemy->attack_damage)});
    line("移动速度：%d", {std::to_string(enemy->get_move_speed())});
    line("攻击间隔：%.2f 秒", {fixed(enemy->attack_speed, 2)});
    line("索敌范围：%.0f", {fixed(enemy->aggro_range, 0)});
    line("攻击距离：%.0f", {fixed(enemy->attack_range, 0)});
    line("击退力：%.0f", {fixed(enemy->knockback_force, 0)});
    if (enemy->coin_drop_amount != 0) line("金币掉落：约 %d", {std::to_string(enemy->coin_drop_amount)});
    if (enemy->dungeon_depth > 0) line("地牢深度：%d 层", {std::to_string(enemy->dungeon_depth)});
    return lines;
}

void MonsterInspectPanel::setup(Enemy* enemy) {
    // The has_screen check keeps a repeated setup from pushing the panel twice.
    if (ScreenStack* stack = ScreenStack::of(this); stack != nullptr && !stack->has_screen(this))
        stack->push_screen(this, {PAUSE_REASON, [this] { close(); }});
    set_process_mode(PROCESS_MODE_ALWAYS);
    // The null test has to come first, since the last test calls a method on the enemy. Closing
    // returns before any label is filled.
    if (enemy == nullptr || !is_instance_valid(enemy) || enemy->is_queued_for_deletion()) {
        close();
        return;
    }
    _title->set_text(label_for_enemy(enemy));
    // Boss is tested before elite, so an enemy that is both gets the boss tag. Each branch sets
    // the tag and both colours, so a later setup leaves nothing of the earlier rank.
    if (enemy->is_boss()) {
        _tag->set_text("BOSS");
        _tag->add_theme_color_override("font_color", COLOR_BOSS);
        _title->add_theme_color_override("font_color", COLOR_BOSS);
    } else if (enemy->is_elite()) {
        _tag->set_text(LocaleManager::tr("精英"));
        _tag->add_theme_color_override("font_color", COLOR_ELITE);
        _title->add_theme_color_override("font_color", COLOR_ELITE);
    } else {
        _tag->set_text(LocaleManager::tr("普通怪物"));
        _tag->add_theme_color_override("font_color", COLOR_STAT);
        _title->add_theme_color_override("font_color", COLOR_TITLE);
    }
    std::string text;
    for (const std::string& l : stat_lines(enemy)) {
        // The break goes in front of each line but the first, so the text has no trailing empty
        // line.
        if (!text.empty()) text += "\n";
        text += l;
    }
    _stats->set_text(text);
}

void MonsterInspectPanel::close() { ScreenPopup::_close(); }

// Popping here rather than in close also covers a panel that leaves the tree in another way.
void MonsterInspectPanel::_exit_tree() {
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}
