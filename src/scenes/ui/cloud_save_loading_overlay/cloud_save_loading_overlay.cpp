/*
 * Covers the screen with a dimmed layer and a status text that a timer redraws. show_loading()
 * cleans and translates the message into _base, blocks the pointer and starts the timer, and each
 * _tick() appends the next dot stage to _base. hide_loading() stops the timer and lets the pointer
 * through again.
 */
#include "src/scenes/ui/cloud_save_loading_overlay/cloud_save_loading_overlay.hpp"

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(CloudSaveLoadingOverlay::SCENE_PATH, CloudSaveLoadingOverlay)

namespace {
const std::string ELLIPSIS = "…";

bool ends_with(const std::string& s, const std::string& end) {
    // The length check comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}
} // namespace

CloudSaveLoadingOverlay::CloudSaveLoadingOverlay() {
    set_name("CloudSaveLoadingOverlay");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    set_process_mode(PROCESS_MODE_ALWAYS);
    auto* dim = make_child<ColorRect>(Color(0, 0, 0, 0.6f));
    dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    dim->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* center = make_child<CenterContainer>();
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* panel = center->make_child<PanelContainer>();
    panel->set_theme_type_variation(GameTheme::PANEL);
    panel->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _status = panel->make_child<Label>();
    _status->set_name("StatusLabel");
    _status->set_meta(LocaleManager::SOURCE_META, std::string()); // translated here, with its dots
    _status->add_theme_font_size_override("font_size", 10);
    _timer = make_child<Timer>();
    _timer->set_wait_time(DOT_INTERVAL_SEC);
    // Keeps the dots moving while the scene tree is paused.
    _timer->set_process_mode(PROCESS_MODE_ALWAYS);
    _timer->timeout.connect([this] { _tick(); }, this);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void CloudSaveLoadingOverlay::_ready() { set_process_mode(PROCESS_MODE_ALWAYS); }

// Both "Loading..." and " Loading… " give "Loading". The ellipsis character takes several bytes in
// UTF-8, so it is cut by its string size, not as one char.
std::string CloudSaveLoadingOverlay::base_message(const std::string& message) {
    std::string base = trim(message);
    if (ends_with(base, ELLIPSIS)) base.erase(base.size() - ELLIPSIS.size());
    if (ends_with(base, "...")) base.erase(base.size() - 3);
    return base;
}

void CloudSaveLoadingOverlay::show_loading(const std::string& message) {
    // The inner call strips the dots so the translator looks up the plain text; the outer one
    // strips dots the translation itself may end with, which would otherwise stand before the
    // animated ones.
    _base = base_message(LocaleManager::tr(base_message(message)));
    _dots = 0;
    if (_status) _status->set_text(_base + std::string(TextFormat::ellipsis_after(_base)));
    set_mouse_filter(MOUSE_FILTER_STOP);
    show();
    _timer->start(DOT_INTERVAL_SEC);
}

void CloudSaveLoadingOverlay::hide_loading() {
    _timer->stop();
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void CloudSaveLoadingOverlay::_tick() {
    // The stages run 1, 2, 3, 0: one to three dots, then the full ellipsis. A round takes four
    // ticks, 1.8 s.
    _dots = (_dots + 1) % 4;
    if (_status)
        _status->set_text(
            _base + (_dots == 0 ? std::string(TextFormat::ellipsis_after(_base)) : std::string(size_t(_dots), '.')));
}

std::string CloudSaveLoadingOverlay::get_status_text() const { return _status ? _status->get_text() : ""; }
