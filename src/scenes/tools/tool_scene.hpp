#pragma once
// ToolScene: the base of every weapon and tool a player or a clone holds in its hand — swords and their
// variants, spear, axe, pickaxe, bare hand, bows, guns, staffs, the fishing rod and the spawn tool. The
// wielder adds it under its hand pivot's "Tool" node and calls `setup`; the attack state of the wielder
// then drives it through the hooks below. Each hook documents when the wielder calls it and what the
// default does, so a tool overrides only what it has (a tool without a weapon skill keeps the skill
// defaults).
//
// Scene layout the wielders rely on (a tool builds these children in its constructor and hands them to
// `adopt_nodes`; any of them may be missing, which makes the step that needs it do nothing):
//   "AnimationPlayer"   the tool's animations; the wielder sets its speed scale and plays on it
//   "CooldownTimer"     one-shot: a new normal attack starts only while it is stopped
//   "ComboTimer"        one-shot (slash tools): stage 2 or 3 chains only while it runs; started by call
//                       keys in the slash animations, never by code
//   "Sprite"            the in-hand sheet; its frame is the item's persistent skin
//   "Sprite/HitArea2D"  the melee hit area (slash tools, hand); the axe and pickaxe carry "HitArea2D"
//
// Melee hit windows. A melee tool never lets its animations switch its hit area: on entering the tree
// every track that writes the hit area's "monitoring"/"monitorable" or its shape's "disabled" is turned
// off. Instead every physics step `_step_hit_window` compares the playing animation's position with the
// window `_get_hit_window` gives for it (start inclusive, end exclusive, animation seconds, so the speed
// scale stretches it in real time). On the rising edge the area is enabled at once (deferred inside a
// physics step), its "melee_swing_id" meta rises by one, the swing's target set empties and
// `_on_hit_window_opened` runs; while it is on, the areas overlapping it are scanned once a step (at
// the end of the frame when inside the physics step) and every new target gets `apply_hit_from`; the
// falling edge disables it at the end of the frame. The hurt areas' own (hit area, owner, swing id)
// record makes the scan and their overlap signal land one hit per target and swing together.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node2d.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_links.hpp"

class AnimationPlayer;
class CharacterBody2D;
class HitArea2D;
class ItemDataTool;
class ItemData;
class Sprite2D;
class Timer;

class ToolScene : public Node2D, public AudioAttackTool, public ToolSkillCooldownSource, public ToolSceneIdentity {
    QM_CLASS(ToolScene, Node2D)

public:
    // How the wielder plays an attack with this tool (decided by the tool's class).
    enum class Kind { SLASH, RANGED, CHOP, GENERIC };

    // A stretch of animation time [start, end); an empty one (end <= start) means "no window".
    struct HitWindow {
        double start = 0.0;
        double end = 0.0;
        bool empty() const { return !(end > start); }
        bool contains(double t) const { return t >= start && t < end; }
    };

    static constexpr double MIN_ATTACK_SPEED = 0.1;

    // The tool an area belongs to: the area itself or one of its few ancestors (a tool's hit area).
    static ToolScene* owning(Node* area);
    static constexpr const char* ANIM_RESET = "RESET";
    static constexpr const char* ANIM_ATTACK = "attack";

    ToolScene() = default;

    // ---------------------------------------------------------------- identity
    // The wielders' kind of this tool. Default: generic (a tool with an "attack" animation).
    virtual Kind get_tool_kind() const { return Kind::GENERIC; }
    // The kind the attack sound is chosen by. Default: the generic swing.
    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::OTHER; }
    // Number of skins in the in-hand sheet (`SKIN_FRAME_COUNT` of the tool). Default: 1.
    virtual int get_skin_frame_count() const { return 1; }
    // The class bits the item rules read (`ToolSceneIdentity`): each tool adds its own bit to its
    // base's, so a variant of the sword answers as a sword. Default: none.
    uint32_t get_tool_class_bits() const override { return 0; }

    // ---------------------------------------------------------------- set-up and stats
    // Called once by the wielder right after the tool entered its hand; `tool_data` may be none. Common
    // form: remembers the wielder and the data; with data, applies the persistent skin and the stats at
    // once when in the tree, else at the end of the frame. The bare hand is never set up.
    virtual void setup(Node* wielder, std::shared_ptr<ItemDataTool> tool_data);
    Node* get_wielder() const;
    const std::shared_ptr<ItemDataTool>& get_current_tool_data_tool() const { return current_tool_data; }
    // The item the tool stands for (read by the stats and buff components and the cooldown strip).
    virtual std::shared_ptr<ItemData> get_current_tool_data() const;

    // Re-derives the stats from the item: hit damage, attack speed (through the setter) and the node's
    // scale from the range multiplier, then the attack speed. Called by `setup` and by the player on
    // buff or gear changes. Without item data the scene's own numbers stay.
    virtual void apply_stats();
    // Applies the effective speed to the animation player and the timers' wait times (base / speed).
    virtual void apply_attack_speed();
    // Stores max(0.1, value) (a non-finite value counts as 1.0) and re-applies the speed.
    void set_attack_speed(double value);
    virtual double get_attack_speed() const { return _attack_speed; }
    // `attack_speed` x the skill factor while a burst runs x the wielder's multiplier.
    virtual double get_effective_attack_speed() const;
    // The wielder's attack-speed multiplier as this tool counts it. Default: `WeaponAiWielderUtil`'s
    // (the player's, a raid defender's own, 1 for anyone else). Spear, axe and pickaxe count only the
    // player's.
    virtual double get_wielder_attack_speed_multiplier() const;

    // ---------------------------------------------------------------- nodes
    AnimationPlayer* get_animation_player() const { return _animation_player; }
    Timer* get_cooldown_timer() const { return _cooldown_timer; }
    Timer* get_combo_timer() const { return _combo_timer; }
    Sprite2D* get_sprite() const { return _sprite; }
    HitArea2D* get_hit_area() const { return _hit_area; }

    // Sets or raises the hit area's damage; nothing without a hit area.
    virtual void set_damage(int64_t amount);
    virtual void add_damage(int64_t amount);

    // ---------------------------------------------------------------- attacks
    // Seconds between attacks at speed 1 for a combo stage (1..3, 0 when not a stage). Default:
    // `base_cooldown` for every stage; variants override it.
    virtual double get_attack_cooldown_sec(int for_combo_stage = 0) const;
    // Whether the swing now playing may chain into the next stage (the wielder also needs the attack
    // held and its cooldown run out). Default: yes.
    virtual bool can_chain_combo_from_current_swing() const { return true; }
    // Plays one attack of the current stage: the wielder calls it for every slash stage, chop and
    // punch after setting the speed scale. Default: "attack" when the tool has it. Slash tools play
    // the clip of `combo_stage`; ranged tools their shot (`shoot_projectile` releases it).
    virtual void play_attack_animation();
    virtual void shoot_projectile() {}
    // Called when the wielder leaves its attack state normally. Common form: nothing out of the tree;
    // one request at a time; at the end of the frame the animation stops, "RESET" plays when present
    // and `_on_attack_visual_finished` runs.
    virtual void finish_attack_visual();
    // Called when the attack is broken off (a roll, a hit, death; a clone at the end of a burst).
    // Default (chop form): combo stage 0 when `reset_combo`, cooldown timer stopped, hit area off,
    // `finish_attack_visual`.
    virtual void cancel_attack(bool reset_combo = true);
    // The finisher's dash, called by a call key of "slash3". Default: nothing.
    virtual void slash3_dash() {}
    // Called by the weapon affix service after this tool's hit landed on `enemy`. Default: nothing.
    virtual void on_weapon_hit(Node* enemy, int64_t damage) {
        (void)enemy;
        (void)damage;
    }
    // Raised and lowered by the purple lightning zaps around the damage they deal with this tool in the
    // wielder's hand, so that the zap's own hits start no further zap. Default: nothing.
    virtual void begin_field_zap() {}
    virtual void end_field_zap() {}
    // Called after a player hit whose hit area names this tool as its burn source dealt `hit_damage` to
    // `enemy` (the lava fish sword sets it on fire). Default: nothing.
    virtual void apply_lava_burn_to_enemy(Node* enemy, int64_t hit_damage) {
        (void)enemy;
        (void)hit_damage;
    }

    // ---------------------------------------------------------------- gathering
    // What the tool gathers: trees take chops only from an axe, rocks hits only from a pickaxe.
    enum class GatherKind { NONE, AXE, PICKAXE };
    virtual GatherKind get_gather_kind() const { return GatherKind::NONE; }
    // The pickaxe's running swing counter: a rock counts one hit per swing.
    virtual int64_t get_mining_swing_id() const { return 0; }
    // The tool's gathering efficiency (the tool data's effective efficiency; 0 without tool data).
    virtual double get_gather_efficiency() const;
    // The tool data's chance that a mined yield is doubled (the fortune affix).
    virtual double get_fortune_drop_chance() const;

    // ---------------------------------------------------------------- weapon skill
    // Whether the tool has a weapon skill at all (the phone's skill button shows exactly then).
    virtual bool has_weapon_skill() const { return false; }
    // Whether the skill may start now (the clone's AI asks). Default: no.
    virtual bool can_use_skill() const { return false; }
    // Checks the gate and starts the skill, recording its cooldown on the wielder's clock; true when it
    // started. Default: refused.
    virtual bool try_start_skill_burst() { return false; }
    virtual bool is_skill_burst_active() const { return false; }
    // The burst's next strike follows without input: true once per finished strike that has a follower.
    virtual bool consume_burst_chain() { return false; }
    // Plays one skill strike. Default: nothing.
    virtual void play_skill_animation() {}
    // Guns: the skill keeps the normal attack from firing, and survives an attack interrupt.
    virtual bool skill_blocks_normal_attacks() const { return false; }
    virtual bool skill_survives_attack_interrupt() const { return false; }
    // Staffs: the skill fires attack projectiles; a channelled skill holds the wielder in ATTACK.
    virtual bool skill_uses_attack_projectiles() const { return false; }
    virtual bool is_channel_skill_active() const { return false; }
    // The skill's multiplier on the attack speed while it runs (`SKILL_SPEED_MULT`). Default: none.
    virtual double get_skill_attack_speed_factor() const { return 1.0; }

    // The cooldown strip reads the skill's cooldown before multipliers.
    bool has_skill_cooldown() const override { return has_weapon_skill(); }
    double get_skill_cooldown() const override { return skill_cooldown; }

    // ---------------------------------------------------------------- hit windows
    // The window of an animation (start inclusive, end exclusive, animation seconds); empty for none.
    virtual HitWindow get_hit_window(const std::string& animation) const {
        (void)animation;
        return {};
    }
    bool is_hit_area_active() const { return _hit_area_active; }
    // Targets (instance ids) this swing has already hit.
    const std::vector<uint64_t>& get_swing_targets() const { return _swing_targets; }
    // The swing number the hit area carries now (its "melee_swing_id" meta; 0 when absent).
    int64_t get_melee_swing_id() const;
    // Runs one hit-window step now (the physics step calls it; tests may too).
    void step_hit_window();

    // ---------------------------------------------------------------- moving the wielder
    // The direction a dash or a lunge pushes along: the wielder's aim (player or clone), else its
    // velocity, else (with `facing_fallback`) the tool's facing, right turned by its global rotation;
    // zero when none applies.
    Vector2 get_push_direction(bool facing_fallback) const;
    // Sets the wielder's velocity to direction x speed and makes one slide move with it at once (one
    // physics step: 10 px at 600 px/s at any frame rate); the wielder's own movement takes its velocity
    // back. Nothing without a moving-body wielder or a direction.
    void push_wielder(double speed, bool facing_fallback);

    void _enter_tree() override;
    void _physics_process(double delta) override;

    // Fields the wielder and the HUD read. Exported defaults; a scene may override them.
    std::shared_ptr<ItemDataTool> current_tool_data;
    double skill_cooldown = 6.0;
    double base_cooldown = 0.7;
    double base_combo_time = 0.15;
    int64_t slash3_dash_speed = 600;
    int combo_stage = 0;
    int max_combo_stage = 3;

protected:
    // Hands the tool its scene nodes (any may be null). Builders call it once after making them.
    void adopt_nodes(AnimationPlayer* animation_player, Timer* cooldown_timer, Timer* combo_timer, Sprite2D* sprite,
                     HitArea2D* hit_area);
    // Whether the hit area stays off during `animation`. Default: anything but "attack" (hand, axe).
    virtual bool hit_window_blocked(const std::string& animation) const { return animation != ANIM_ATTACK; }
    // Whether the hit area should be on at this step, or stay as it is (`keep`). Default: the window
    // test at the animation's position.
    virtual bool wants_hit_area_on(bool& keep);
    // The swing number the hit area carries after a rising edge. Default: the meta plus one.
    virtual int64_t next_melee_swing_id() const;
    // Runs after a rising edge (swing id raised, target set emptied). Default: nothing.
    virtual void on_hit_window_opened() {}
    // Runs at the end of the frame of `finish_attack_visual`, after "RESET". Default: nothing.
    virtual void on_attack_visual_finished() {}
    // Switches the hit area on (immediate) or off (deferred) when that changes it.
    void set_hit_area_active(bool on);
    // Applies hits to what overlaps the hit area now; deferred to the end of the frame inside a step.
    void request_hit_scan();
    void scan_hit_overlaps();
    // Turns off every animation track that would switch `area` or its first shape.
    void disable_area_tracks(const Node* area);
    // Applies the item's persistent skin to the sprite (a stored frame outside the sheet counts as unset).
    void apply_persistent_skin();
    bool is_ready_for_stats() const;

    AnimationPlayer* _animation_player = nullptr;
    Timer* _cooldown_timer = nullptr;
    Timer* _combo_timer = nullptr;
    Sprite2D* _sprite = nullptr;
    HitArea2D* _hit_area = nullptr;

    ObjectID _wielder_id;
    double _attack_speed = 1.0;
    bool _hit_area_active = false;
    bool _hit_scan_pending = false;
    bool _finish_visual_pending = false;
    bool _setup_pending = false;
    bool _entered_once = false;
    std::vector<uint64_t> _swing_targets;
};
