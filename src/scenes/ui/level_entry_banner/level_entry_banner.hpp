#pragma once
// LevelEntryBanner: the title card the game scene shows after the first level is ready and after every
// level swap (the survival day, the dungeon floor, the world's name). A canvas layer holding "Root" (a
// control faded and scaled as a whole) with "Label" (the text). Each show_* operation translates its
// source text first and then fills the number in, so the translation table holds the texts with "%d".
// A new title replaces the one on screen at once; the animation keeps running while the game is paused.

#include <string>

#include "engine/core/object.hpp"
#include "engine/scene/canvas_layer.hpp"

class Control;
class Label;
class Tween;

class LevelEntryBanner : public CanvasLayer {
    QM_CLASS(LevelEntryBanner, CanvasLayer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/level_entry_banner/level_entry_banner";
    static constexpr int LAYER = 5; // below the game UI: a menu opened meanwhile covers it

    // Tuning (seconds).
    double fade_in_sec = 0.5;
    double hold_sec = 1.35;
    double fade_out_sec = 0.55;

    LevelEntryBanner();

    void show_island_day(int64_t day);
    void show_deep_jungle_day(int64_t day);
    void show_other_world();
    void show_heaven();
    void show_dungeon_depth(int64_t depth);
    void show_boss_challenge_depth(int64_t depth);
    void show_cave(const std::string& label);

    // The text a source text with one "%d" gives for `value` in the current language.
    static std::string format_number_text(const std::string& source, int64_t value);

    Control* get_root() const { return _root; }
    Label* get_label() const { return _label; }
    bool is_showing() const;

private:
    void _play(const std::string& text);

    Control* _root = nullptr;
    Label* _label = nullptr;
    std::shared_ptr<Tween> _active_tween;
};
