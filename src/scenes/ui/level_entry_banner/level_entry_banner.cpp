/*
 * Shows a short title over the game and takes it away again without further calls. The show_
 * methods each build a translated text and pass it to _play, which restarts a single animation on
 * Root: fade and scale in, hold, fade out. _active_tween is the record of a running title: _play
 * kills and replaces it, the end step clears it, and is_showing reads it. The controls are built
 * once in the constructor and reused for each title.
 */
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"

#include <algorithm>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(LevelEntryBanner::SCENE_PATH, LevelEntryBanner)

namespace {
constexpr float BANNER_WIDTH = 320.0f;
constexpr float BANNER_HEIGHT = 44.0f;
} // namespace

LevelEntryBanner::LevelEntryBanner() {
    set_name("LevelEntryBanner");
    set_layer(LAYER);
    set_process_mode(PROCESS_MODE_ALWAYS);
    auto* root = make_child<Control>();
    root->set_name("Root");
    root->set_anchors_preset(Control::PRESET_CENTER_TOP);
    // The offsets count from the top centre anchor: -160 to 160 gives the width of 320, and 36 to
    // 80 gives the height of 44.
    root->set_offset(Control::SIDE_LEFT, -BANNER_WIDTH / 2);
    root->set_offset(Control::SIDE_RIGHT, BANNER_WIDTH / 2);
    root->set_offset(Control::SIDE_TOP, 36.0f);
    root->set_offset(Control::SIDE_BOTTOM, 36.0f + BANNER_HEIGHT);
    // The pivot is the middle of the box, (160, 22), so scaling grows the title evenly instead of
    // out of its top left corner.
    root->set_pivot_offset({BANNER_WIDTH / 2, BANNER_HEIGHT / 2});
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    auto* label = root->make_child<Label>();
    label->set_name("Label");
    label->set_meta(LocaleManager::SOURCE_META, std::string()); // translated before it is set
    label->add_theme_font_size_override("font_size", 20);
    label->add_theme_color_override("font_color", UiStyle::TITLE);
    label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    label->add_theme_constant_override("outline_size", 3);
    label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    label->set_vertical_alignment(VerticalAlignment::CENTER);
    label->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _root = root;
    _label = label;
    _root->set_modulate(Color(1, 1, 1, 0));
    set_visible(false);
}

std::string LevelEntryBanner::format_number_text(const std::string& source, int64_t value) {
    std::string text = LocaleManager::tr(source);
    const size_t at = text.find("%d");
    // Only the first "%d" is replaced, and a translation without one comes back unchanged.
    // Untranslated, "第%d天" with 3 gives "第3天".
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

// Days and depths start at 1 on screen: 0 or a negative value is shown as 1.
void LevelEntryBanner::show_island_day(int64_t day) { _play(format_number_text("第%d天", std::max<int64_t>(1, day))); }

void LevelEntryBanner::show_deep_jungle_day(int64_t day) {
    _play(format_number_text("迷雾丛林深处 · 第%d天", std::max<int64_t>(1, day)));
}

void LevelEntryBanner::show_other_world() { _play(LocaleManager::tr("异界")); }

void LevelEntryBanner::show_heaven() { _play(LocaleManager::tr("天界")); }

void LevelEntryBanner::show_dungeon_depth(int64_t depth) {
    _play(format_number_text("第%d层", std::max<int64_t>(1, depth)));
}

void LevelEntryBanner::show_boss_challenge_depth(int64_t depth) {
    _play(format_number_text("挑战Boss 第%d层", std::max<int64_t>(1, depth)));
}

// The label is itself a source text to translate. No number is filled in, so a "%d" in it would
// stay visible.
void LevelEntryBanner::show_cave(const std::string& label) { _play(LocaleManager::tr(label)); }

bool LevelEntryBanner::is_showing() const { return _active_tween != nullptr && _active_tween->is_valid(); }

void LevelEntryBanner::_play(const std::string& text) {
    // A running banner stops where it is; its end step does not run.
    if (_active_tween) _active_tween->kill();
    // Cleared before the early return below, so is_showing does not report the killed tween.
    _active_tween.reset();
    _label->set_text(text);
    set_visible(true);
    _root->set_modulate(Color(1, 1, 1, 0));
    _root->set_scale({0.92f, 0.92f});
    if (!is_inside_tree()) return;
    // The tween's steps hold weak references, because they may run after the control has been
    // freed.
    WeakRef<Control> root(_root);
    auto alpha = [root](double a) {
        if (Control* r = root.get()) r->set_modulate(Color(1, 1, 1, float(a)));
    };
    auto scale = [root](double s) {
        if (Control* r = root.get()) r->set_scale({float(s), float(s)});
    };
    auto tween = create_tween();
    // The tween has a pause mode of its own, which lets it advance while the tree is paused.
    tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    tween->tween_method<double>(alpha, 0.0, 1.0, fade_in_sec)
        .set_trans(TweenEasing::TRANS_CUBIC)
        .set_ease(TweenEasing::EASE_OUT);
    // Makes the scale step run together with the fade in. The hold starts after both, so the
    // default times add up to 0.5 + 1.35 + 0.55 = 2.4 seconds.
    tween->parallel();
    // The BACK curve goes a little past 1.0 before it settles, which gives the title a small
    // bounce.
    tween->tween_method<double>(scale, 0.92, 1.0, fade_in_sec)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_OUT);
    tween->tween_interval(hold_sec);
    tween->tween_method<double>(alpha, 1.0, 0.0, fade_out_sec)
        .set_trans(TweenEasing::TRANS_CUBIC)
        .set_ease(TweenEasing::EASE_IN);
    WeakRef<LevelEntryBanner> self(this);
    // The tween stores this callback, so capturing a shared pointer to it would form a cycle and
    // keep it alive.
    std::weak_ptr<Tween> weak_tween = tween;
    tween->finished.connect([self, weak_tween] {
        LevelEntryBanner* b = self.get();
        // Only the tween that is still current may hide the banner; otherwise an older one could
        // cut off the title that replaced it.
        if (!b || b->_active_tween != weak_tween.lock()) return;
        b->set_visible(false);
        b->_root->set_modulate(Color(1, 1, 1, 0));
        b->_root->set_scale({1, 1});
        b->_active_tween.reset();
    });
    _active_tween = tween;
}
