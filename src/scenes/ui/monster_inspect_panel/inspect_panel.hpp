#pragma once
// MonsterInspectPanel: the pausing popup that shows one monster — its name, a rank tag (BOSS, elite or
// ordinary) and its combat values, read once when it opens. It sits on the screen stack's monster-info
// layer, holds a pause while open and closes on its button, a press on the dimmed backdrop or the cancel
// action (which it marks handled, so the pause menu does not open as well).

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "src/scenes/ui/screen_popup/screen_popup.hpp"

class Button;
class ColorRect;
class Enemy;
class Label;

class MonsterInspectPanel : public ScreenPopup {
    QM_CLASS(MonsterInspectPanel, ScreenPopup)
public:
    static constexpr const char* LAYER_NAME = "MonsterInspectLayer";
    static constexpr const char* PAUSE_REASON = "monster_inspect";
    static constexpr Color COLOR_BOSS{1.0f, 0.45f, 0.35f, 1.0f};
    static constexpr Color COLOR_ELITE{1.0f, 0.75f, 0.28f, 1.0f};
    static constexpr Color COLOR_TITLE{1.0f, 0.88f, 0.45f, 1.0f};
    static constexpr Color COLOR_STAT{0.78f, 0.84f, 0.92f, 1.0f};

    MonsterInspectPanel();

    // Opens a panel for `enemy` over `parent`'s screen; null without a parent.
    static MonsterInspectPanel* open(Node* parent, Enemy* enemy);
    // Takes the pause and fills the panel (an enemy already gone closes it at once).
    void setup(Enemy* enemy);
    void close();

    void _ready() override;
    void _exit_tree() override;

    // The lines of the stats label for an enemy, translated and filled.
    static std::vector<std::string> stat_lines(Enemy* enemy);
    // The shown name of an enemy: PeekEyeService::label_for_enemy (its kind's catalog label, "BOSS · " in front for a
    // boss).
    static std::string label_for_enemy(const Enemy* enemy);
    // Fills printf markers (%d, %s, %.Nf) of a translated format in order with ready texts; markers it
    // does not know and surplus ones stay as they are, so a bad translation cannot misread the values.
    static std::string fill_markers(const std::string& format, const std::vector<std::string>& values);

    Label* get_title_label() const { return _title; }
    Label* get_tag_label() const { return _tag; }
    Label* get_stats_label() const { return _stats; }
    Button* get_close_button() const { return _close; }
    ColorRect* get_backdrop() const { return _dim; }

    Signal<> closed;

private:
    void _on_cancel_action() override { close(); }
    void _on_left_screen() override { closed.emit(); }

    ColorRect* _dim = nullptr;
    Label* _title = nullptr;
    Label* _tag = nullptr;
    Label* _stats = nullptr;
    Button* _close = nullptr;
};
