#include "src/scenes/ui/death_menu/death_menu.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(DeathMenu::SCENE_PATH, DeathMenu)

namespace {
// Translates a line and fills its "%d" places in order.
std::string line(const char* key, const std::vector<int64_t>& values) {
    std::vector<std::string> numbers;
    numbers.reserve(values.size());
    for (int64_t v : values) numbers.push_back(std::to_string(v));
    return LocaleManager::tr_fmt(key, numbers);
}
} // namespace

DeathMenu::DeathMenu() {
    set_name("DeathMenu");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    VBoxContainer* column = UiKit::column(UiKit::modal(this).panel);
    UiKit::title(column, "你倒下了");
    Label* summary = UiKit::label(column, "", GameTheme::DIM_LABEL, "RunSummaryLabel");
    summary->set_horizontal_alignment(HorizontalAlignment::CENTER);
    summary->add_theme_font_size_override("font_size", GameTheme::BODY_FONT_SIZE);
    summary->hide();
    Button* reload = UiKit::menu_button(column, "ReloadButton", "再试一次");
    Button* back = UiKit::menu_button(column, "BackMainMenuButton", "返回主菜单");
    reload->pressed.connect([this] { Reload_button_requested.emit(); }, this);
    back->pressed.connect([this] { back_main_menu_requested.emit(); }, this);
    // A press begun too soon after the menu showed was meant for the fight: it ends without firing, so its
    // release presses nothing. Mouse, touch (which reaches the buttons as the mouse) and keys alike.
    // The guard's clock starts whenever the menu shows (1 keeps "shown" apart from "hidden" at the clock's start).
    visibility_changed.connect(
        [this] { _shown_at_usec = is_visible() ? std::max<uint64_t>(1, Time::get_ticks_usec()) : 0; }, this);
    for (Button* b : {reload, back}) {
        WeakRef<Button> weak(b);
        b->button_down.connect(
            [this, weak] {
                Button* button = weak.get();
                if (button != nullptr && !accepts_presses()) button->release_without_firing();
            },
            this);
    }
}

bool DeathMenu::accepts_presses() const {
    return is_visible_in_tree() && _shown_at_usec != 0 &&
           Time::get_ticks_usec() - _shown_at_usec >= uint64_t(PRESS_GUARD_SEC * 1e6);
}

void DeathMenu::_ready() {
    set_process_mode(PROCESS_MODE_WHEN_PAUSED);
    hide();
}

void DeathMenu::_input(InputEvent& event) {
    // A player who falls while rolling rolls on: their key (Space, which is also the accept key of the
    // focused button) is spent here before the buttons hear it, held, repeated or pressed anew.
    if (!is_visible_in_tree() || dynamic_cast<InputEventKey*>(&event) == nullptr) return;
    if (event.is_action("roll")) event.set_handled(true);
}

Button* DeathMenu::get_reload_button() const { return dynamic_cast<Button*>(find_child("ReloadButton", true)); }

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
    if (kill_xp > 0) text.append("\n").append(line("击杀 %d（+%d）", {kills, kill_xp}));
    if (survival_xp > 0) text.append("\n").append(line("生存 +%d", {survival_xp}));
    if (levels > 0) text.append("\n").append(line("等级提升 +%d", {levels}));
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
