#pragma once
// BuffStatusBlock: one buff or debuff in the strip: its icon, a bar that drains with the remaining game
// time, and a border tint (green for buffs, red for debuffs). Resting the pointer on it opens the buff
// tooltip. The poison debuff shows the live poison animation instead of a still icon.

#include <memory>
#include <string>

#include "engine/ui/panel.hpp"
#include "src/components/buff_status_snapshot.hpp"

class ColorRect;
class MarginContainer;
class ProgressBar;
class StyleBoxFlat;
class SubViewport;
class TextureRect;

class BuffStatusBlock : public Panel {
    QM_CLASS(BuffStatusBlock, Panel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/buff_status_ui/buff_status_block";
    static constexpr const char* TOOLTIP_SCENE_PATH = "res://scenes/ui/buff_status_ui/buff_tooltip";
    static constexpr const char* POISON_SCENE_PATH = "res://scenes/effects/poison/poison";
    // The poison the boss weapons put on the player.
    static constexpr const char* PLAYER_POISON_DEBUFF_ID = "boss_poison";
    static constexpr float BLOCK_SIZE = 18.0f;
    static inline const Color BUFF_TINT{0.25f, 0.8f, 0.4f, 0.45f};
    static inline const Color DEBUFF_TINT{0.9f, 0.2f, 0.2f, 0.5f};
    static inline const Color BUFF_FILL{0.0f, 0.0f, 0.0f, 0.5f};
    static inline const Color DEBUFF_FILL{0.55f, 0.05f, 0.08f, 0.55f};

    BuffStatusBlock();

    std::string buff_id;

    void setup(const BuffStatusSnapshot& snapshot);
    void update_from_snapshot(const BuffStatusSnapshot& snapshot);
    bool has_snapshot() const { return _has_snapshot; }
    const BuffStatusSnapshot& get_snapshot() const { return _snapshot; }

    ProgressBar* get_bar() const { return _bar; }
    TextureRect* get_icon() const { return _icon; }
    ColorRect* get_border_tint() const { return _tint; }
    // The live poison icon, none unless the block shows the poison debuff.
    TextureRect* get_poison_icon() const { return _poison_icon; }
    const std::shared_ptr<StyleBoxFlat>& get_fill_style() const { return _current_fill; }

    void _enter_tree() override;
    void _process(double delta) override;
    std::unique_ptr<Control> _make_custom_tooltip(const std::string& text) override;

private:
    void _store(const BuffStatusSnapshot& snapshot);
    void _apply_icon();
    void _make_fill_styles();

    MarginContainer* _margin = nullptr;
    ProgressBar* _bar = nullptr;
    TextureRect* _icon = nullptr;
    ColorRect* _tint = nullptr;
    TextureRect* _poison_icon = nullptr;
    std::shared_ptr<StyleBoxFlat> _buff_fill, _debuff_fill, _current_fill;
    BuffStatusSnapshot _snapshot;
    bool _has_snapshot = false;
};
