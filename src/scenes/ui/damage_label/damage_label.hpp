#pragma once
// DamageLabelUi: one floating combat number. A setter picks the kind and the amount; at the end of the
// frame the label formats and styles its text, centres itself on the start point that the spawner stored
// under "spawn_anchor", draws above the world at z 128 without being tinted by lights, and plays its pop
// animation ("show", or "show_crit" for a critical hit), whose end frees it. Every frame, paused or not,
// it falls under `gravity` with the velocity it was given.
//
// The bare class has no children; `create_scene()` (registered as SCENE_PATH) builds the full label with
// its Content box, the CritTag and DamageLabel texts and the AnimationPlayer.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/ui/control.hpp"

class AnimationPlayer;
class BoxContainer;
class Label;

class DamageLabelUi : public Control {
    QM_CLASS(DamageLabelUi, Control)
public:
    enum class Kind { DAMAGE, CRITICAL, HEAL, POISON };

    static constexpr const char* SCENE_PATH = "res://scenes/ui/damage_label/damage_label";
    static constexpr const char* SPAWN_ANCHOR_META = "spawn_anchor";
    static constexpr const char* CRIT_TEXT = "暴击";
    static constexpr const char* MISSING_NODES_WARNING = "DamageLabelUI: missing label nodes.";
    static constexpr int _CRIT_FONT_SIZE = 14;
    static constexpr int _NORMAL_FONT_SIZE = 14;
    static constexpr int _CRIT_TAG_FONT_SIZE = 14;
    static constexpr int FLOATER_Z_INDEX = 128;
    static constexpr double HORIZONTAL_DRIFT_MIN = -28.0;
    static constexpr double HORIZONTAL_DRIFT_MAX = 28.0;
    static constexpr double RISE_SPEED_DAMAGE = -52.0;
    static constexpr double RISE_SPEED_CRITICAL = -58.0;
    static constexpr double RISE_SPEED_HEAL = -48.0;
    static constexpr double RISE_SPEED_POISON = -50.0;
    // The almost-zero scale the pop animation grows the box from.
    static constexpr float POP_START_SCALE = 0.00001f;

    struct Style {
        Color number;
        Color shadow;
        Vector2 shadow_offset;
        int shadow_outline;
        Color tint;
    };
    static Style style_for(Kind kind);
    static constexpr Color CRIT_TAG_COLOR{1.0f, 0.6f, 0.25f, 1.0f};
    static constexpr Color CRIT_TAG_OUTLINE{0.15f, 0.05f, 0.0f, 1.0f};
    static constexpr int CRIT_TAG_OUTLINE_SIZE = 2;

    DamageLabelUi();

    // The full label as its scene builds it.
    static std::unique_ptr<DamageLabelUi> create_scene();

    Vector2 gravity{0.0f, 200.0f};
    Vector2 velocity;

    void set_damage(int64_t amount, bool is_critical = false);
    void set_heal(int64_t amount);
    void set_poison_damage(int64_t amount);

    Kind get_kind() const { return _kind; }
    bool is_configured() const { return _configured; }
    int64_t get_amount() const { return _amount; }
    // The text a kind shows for an amount: "+12" for a heal, "-37" otherwise.
    static std::string format_amount(Kind kind, int64_t amount);

    void _process(double delta) override;

private:
    void _configure(Kind kind, int64_t amount);
    void _apply_setup();

    Kind _kind = Kind::DAMAGE;
    bool _configured = false;
    int64_t _amount = 0;
};
