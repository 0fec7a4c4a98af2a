#include "src/scenes/ui/death_menu/death_menu.hpp"

#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(DeathMenu::SCENE_PATH, DeathMenu)

namespace {
// Translates a line and fills its "%d" places in order.
std::string line(const char* key, const std::vector<int64_t>& values) {
    std::string text = LocaleManager::tr(key);
    size_t from = 0;
    for (int64_t v : values) {
        const size_t at = text.find("%d", from);
        if (at == std::string::npos) break;
        const std::string number = std::to_string(v);
        text.replace(at, 2, number);
        from = at + number.size();
    }
    return text;
}
} // namespace

DeathMenu::DeathMenu() {
    set_name("DeathMenu");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    auto* dim = make_child<ColorRect>(UiStyle::BACKDROP);
    dim->set_name("Dim");
    dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    auto* center = make_child<CenterContainer>();
    center->set_name("Center");
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* panel = center->make_child<PanelContainer>();
    panel->set_name("Panel");
    UiStyle::style_panel(panel, 10);
    auto* column = panel->make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(5);
    auto* title = column->make_child<Label>("你倒下了");
    title->set_name("TitleLabel");
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    UiStyle::style_label(title, 11, UiStyle::TITLE);
    auto* summary = column->make_child<Label>();
    summary->set_name("RunSummaryLabel");
    summary->set_horizontal_alignment(HorizontalAlignment::CENTER);
    UiStyle::style_label(summary, 9, UiStyle::TEXT_DIM);
    summary->hide();
    auto add_button = [column](const char* name, const char* text) {
        auto* b = column->make_child<Button>(text);
        b->set_name(name);
        UiStyle::style_button(b, 9);
        b->set_custom_minimum_size({120, 22});
        return b;
    };
    Button* reload = add_button("ReloadButton", "再试一次");
    Button* back = add_button("BackMainMenuButton", "返回主菜单");
    reload->pressed.connect([this] { Reload_button_requested.emit(); }, this);
    back->pressed.connect([this] { back_main_menu_requested.emit(); }, this);
}

void DeathMenu::_ready() {
    set_process_mode(PROCESS_MODE_WHEN_PAUSED);
    hide();
}

Button* DeathMenu::get_reload_button() const {
    return dynamic_cast<Button*>(find_child("ReloadButton", true));
}

Button* DeathMenu::get_back_main_menu_button() const {
    return dynamic_cast<Button*>(find_child("BackMainMenuButton", true));
}

Label* DeathMenu::get_run_summary_label() const { return dynamic_cast<Label*>(find_child("RunSummaryLabel", true)); }

std::string DeathMenu::format_run_summary(const Json& summary) {
    if (!summary.is_object() || summary.empty()) return "";
    const int64_t total = JsonUtil::get_int(summary, "total_xp", 0);
    if (total <= 0) return "";
    const int64_t kill_xp = JsonUtil::get_int(summary, "kill_xp", 0);
    const int64_t survival_xp = JsonUtil::get_int(summary, "survival_xp", 0);
    const int64_t kills = JsonUtil::get_int(summary, "kills", 0);
    const int64_t levels = JsonUtil::get_int(summary, "levels_gained", 0);
    std::string text = line("本局经验 +%d", {total});
    if (kill_xp > 0) text += "\n" + line("击杀 %d（+%d）", {kills, kill_xp});
    if (survival_xp > 0) text += "\n" + line("生存 +%d", {survival_xp});
    if (levels > 0) text += "\n" + line("等级提升 +%d", {levels});
    return text;
}

void DeathMenu::show_run_summary(const Json& summary) {
    Label* label = get_run_summary_label();
    if (label == nullptr) return;
    const std::string text = format_run_summary(summary);
    label->set_text(text);
    label->set_visible(!text.empty());
}

void DeathMenu::open_menu(const Json& summary) {
    // The back button is swallowed: the player answers with one of the two buttons.
    if (ScreenStack* stack = ScreenStack::of(this)) stack->push_screen(this, {PAUSE_REASON, [] {}});
    show_run_summary(summary);
    show();
    focus_first_button();
}

void DeathMenu::close_menu() {
    hide();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}

void DeathMenu::focus_first_button() {
    if (Button* b = get_reload_button(); b && !b->is_queued_for_deletion()) b->grab_focus();
}
