/*
 * Builds the block's icon, draining shade and one-shot timer, then runs the countdown in one of
 * two modes. On its own, entering the tree starts the timer, each frame copies the time left to
 * the bar, and the timeout frees the block. The first external call switches it for good to values
 * passed in by the caller; from then on the block no longer frees itself.
 */
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(CooldownBlock::SCENE_PATH, CooldownBlock)

CooldownBlock::CooldownBlock() {
    set_name("CooldownBlock");
    set_custom_minimum_size({BLOCK_SIZE, BLOCK_SIZE});
    set_mouse_filter(MOUSE_FILTER_PASS);
    auto* frame = make_child<Panel>();
    frame->set_name("Frame");
    frame->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    frame->set_mouse_filter(MOUSE_FILTER_IGNORE);
    frame->add_theme_stylebox_override("panel", UiStyle::box(UiStyle::PANEL_BG, UiStyle::PANEL_BORDER, 1, 2, 0, 0));
    _bar = make_child<ProgressBar>();
    _bar->set_name("ProgressBar");
    _bar->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _bar->set_step(0.0);
    _bar->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _bar->add_theme_stylebox_override("background", UiStyle::box(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 2, 0, 0));
    _bar->add_theme_stylebox_override("fill",
                                      UiStyle::box(Color(0.0f, 0.0f, 0.0f, 0.55f), Color(0, 0, 0, 0), 0, 2, 0, 0));
    // Made third, the icon would draw over the bar; the move below leaves the order frame, icon,
    // bar.
    _icon = make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE, 2);
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _icon->set_show_behind_parent(false);
    // The draining shade sits over the icon.
    move_child(_bar, 2);
    _timer = make_child<Timer>();
    _timer->set_name("Timer");
    _timer->set_one_shot(true);
    _timer->timeout.connect([this] { _on_timeout(); }, this);
}

void CooldownBlock::set_icon_path(const std::string& path) {
    _icon_path = path;
    _icon->set_texture(path.empty() ? nullptr : TextureLoader::load(path));
}

void CooldownBlock::_enter_tree() {
    // Re-entering the tree must not restart the countdown. `cooldown` is read only here, so set it
    // before adding the block.
    if (_started || _external_mode) return;
    _started = true;
    _timer->start(cooldown);
    _bar->set_max(cooldown);
    _bar->set_value(cooldown);
}

void CooldownBlock::_process(double) {
    if (!_external_mode && !_timer->is_stopped()) _bar->set_value(_timer->get_time_left());
}

void CooldownBlock::_on_timeout() {
    if (_external_mode) return;
    // The block may be gone, or switched to external mode, before the deferred call runs, so both
    // are checked again there.
    WeakRef<CooldownBlock> self(this);
    call_deferred([self] {
        if (CooldownBlock* b = self.get(); b && !b->is_poll_driven()) b->queue_free();
    });
}

void CooldownBlock::start_external_cooldown(double remaining_sec, double total_sec) {
    _external_mode = true;
    // A timer left running could still time out.
    _timer->stop();
    // The floor keeps the range above zero when the total is 0; 3 of 12 seconds remaining fills a
    // quarter.
    _bar->set_max(std::max(0.001, total_sec));
    _bar->set_value(std::max(0.0, remaining_sec));
}

void CooldownBlock::update_external_progress(double remaining_sec, double total_sec) {
    // The first update makes the switch itself, so no separate start call is needed.
    if (!_external_mode) {
        start_external_cooldown(remaining_sec, total_sec);
        return;
    }
    _bar->set_max(std::max(0.001, total_sec));
    _bar->set_value(std::max(0.0, remaining_sec));
}
