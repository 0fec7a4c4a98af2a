#pragma once
// RanchSlotMarker (scene res://scenes/farm/ranch_slot_marker): one hen of the chicken pen in the world.
// It plays "idle" while the hen is fed and "hunger" while it is not (the hungry cluck sounds once each
// time a fed hen turns hungry, never for the first view), shows the egg mark while eggs wait, and on
// interact collects the eggs ("收取鸡蛋 x4", with a warning for what did not fit) or feeds a hungry hen.
// A fed hen without eggs ignores interact.

#include "engine/core/signal.hpp"
#include "src/scenes/farm/farm_interactable.hpp"

class AnimationPlayer;
class Sprite2D;
class Timer;
struct FarmPenSlotView;

class RanchSlotMarker : public FarmInteractable {
    QM_CLASS(RanchSlotMarker, FarmInteractable)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/farm/ranch_slot_marker";
    static constexpr const char* ANIM_IDLE = "idle";
    static constexpr const char* ANIM_HUNGER = "hunger";
    static constexpr const char* HEN_TEXTURE = "res://assets/Elements/Farm/hen_marker";
    static constexpr const char* EGG_TEXTURE = "res://assets/Elements/Farm/egg_mark";

    std::string pen_id = "chicken";
    int64_t slot_index = 0;

    RanchSlotMarker();
    void _ready() override;
    void _exit_tree() override;

    void refresh();
    void apply_view(const FarmPenSlotView& view);
    void interact() override;
    Ref<Texture2D> get_mobile_interact_icon() const override;

    AnimationPlayer* get_animation_player() const { return _anim; }
    Sprite2D* get_egg_indicator() const { return _egg; }
    // How often the hungry cluck has sounded (tests and the dev scene read it).
    int64_t get_hunger_sound_count() const { return _hunger_sounds; }

private:
    Sprite2D* _hen = nullptr;
    Sprite2D* _egg = nullptr;
    AnimationPlayer* _anim = nullptr;
    Timer* _refresh_timer = nullptr;
    bool _was_fed = true;
    bool _hunger_sfx_armed = false;
    int64_t _hunger_sounds = 0;
    Connection _farm_link;
};
