/*
 * Builds the sword's nodes and clips in code and spawns the sword qi and the flying sword of items
 * with those affixes. The constructor hands its nodes to the base class first, because the clips
 * are then bound to them. While a clip plays, its tracks turn the sprite, open the hit area and
 * start the combo timer. When a window opens, the spawns are queued, and they run later through a
 * shared choice of owner and shared getters for position, direction and damage.
 */
#include "src/scenes/tools/sword_scene/sword.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/flying_sword/flying_sword.hpp"
#include "src/scenes/effects/sword_qi/sword_qi.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(Sword::SCENE_PATH, Sword)

namespace {

// The stone statue's greatsword: the sword with the stone statue's in-hand sheet.
const bool gargoyle_greatsword_registered = [] {
    SceneRegistry::register_scene(Sword::GARGOYLE_GREATSWORD_SCENE_PATH, [] {
        auto tool = std::make_unique<Sword>();
        tool->set_name("GargoyleGreatsword");
        // The default constructor has already given the sprite the plain sword's sheet, so it is
        // replaced here; the hook blade below hands its sheet to the constructor instead.
        if (Sprite2D* sprite = tool->get_sprite())
            sprite->set_texture(TextureLoader::load(Sword::GARGOYLE_GREATSWORD_TEXTURE));
        return std::unique_ptr<Node>(std::move(tool));
    });
    return true;
}();

// Initialising the constant runs the lambda, and that is what registers the scene; the value true
// itself carries nothing.
const bool raider_hook_blade_registered = [] {
    SceneRegistry::register_scene(Sword::RAIDER_HOOK_BLADE_SCENE_PATH, [] {
        auto tool = std::make_unique<Sword>(Sword::RAIDER_HOOK_BLADE_TEXTURE);
        tool->set_name("RaiderHookBlade");
        return std::unique_ptr<Node>(std::move(tool));
    });
    return true;
}();
} // namespace

using namespace MeleeToolParts;

namespace {

// Compared with squared lengths: 1e-8 stands for a length of 0.0001, and a vector no longer than
// that counts as having no direction.
constexpr float EPS2 = 0.00000001f;

// Null when the id no longer resolves or the object is not a T, so a queued call can find out that
// its sword is gone.
template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

} // namespace

Sword::Sword() : Sword(TEXTURE) {}

Sword::Sword(const char* texture) {
    set_name("Sword");
    // Set before the combo timer is made from it. At normal clip speed a timer started by the key
    // at 0.36 s runs until 0.51 s, just past the end of the 0.5 s slash.
    base_combo_time = 0.15;
    Sprite2D* sprite = add_sprite(this, texture, SKIN_FRAME_COUNT, Vector2(2.0f, 4.0f));
    HitArea2D* hit = add_hit_area(sprite, std::make_shared<RectangleShape2D>(Vector2(20.0f, 22.0f)),
                                  Vector2(12.0f, 0.0f), PhysicsLayers::PLAYER_HIT_MASK);
    Timer* cooldown = add_timer(this, "CooldownTimer", COOLDOWN_SEC);
    Timer* combo = add_timer(this, "ComboTimer", base_combo_time);
    AnimationPlayer* anim = add_animation_player(this);
    // build_animations reads `_animation_player` and `_combo_timer`, so the nodes must be adopted
    // before it is called.
    adopt_nodes(anim, cooldown, combo, sprite, hit);
    build_animations(sprite, hit);
    connect_animation_finished();
}

void Sword::build_animations(Sprite2D* sprite, HitArea2D* hit) {
    AnimationPlayer* anim = _animation_player;
    Timer* combo = _combo_timer;
    const ObjectID self = get_instance_id();
    auto start_combo = [combo]() { combo->start(); };

    // Wind up behind, then one sweep across the front through the window.
    auto slash = make_clip(SLASH_LENGTH);
    // Keys are pairs of seconds and degrees. Those at 0.16 s (-50) and 0.33 s (60) lie next to the
    // window's edges at 0.1667 and 0.3333 s, so the blade can hit over roughly 110 degrees of the
    // sweep. Moving a key without the window, or the reverse, shifts that arc.
    add_rotation_track(*slash, sprite, "Sprite",
                       {{0.0, -100.0f}, {0.16, -50.0f}, {0.25, 10.0f}, {0.33, 60.0f}, {SLASH_LENGTH, 70.0f}});
    add_window_track(*slash, hit, "Sprite/HitArea2D", SLASH_WINDOW.start, SLASH_WINDOW.end);
    add_call(*slash, "ComboTimer", COMBO_KEY_SEC, start_combo);
    anim->add_animation(ANIM_SLASH, slash);

    // The back-hand sweep the other way.
    auto slash2 = make_clip(SLASH_LENGTH);
    // Starts at 75 degrees, near the 70 where the first slash ends, so the two stages join. The
    // window closes at 0.3889 s, next to the key at -60 degrees.
    add_rotation_track(*slash2, sprite, "Sprite",
                       {{0.0, 75.0f}, {0.16, 45.0f}, {0.28, -10.0f}, {0.39, -60.0f}, {SLASH_LENGTH, -70.0f}});
    add_window_track(*slash2, hit, "Sprite/HitArea2D", SLASH2_WINDOW.start, SLASH2_WINDOW.end);
    add_call(*slash2, "ComboTimer", COMBO_KEY_SEC, start_combo);
    anim->add_animation(ANIM_SLASH2, slash2);

    // The finisher: raised high, a dash as it comes down, a heavy cut through the window.
    auto slash3 = make_clip(SLASH3_LENGTH);
    // The key at 0.3889 s matches the start of the window and the dash call, so the blade comes
    // down as the wielder moves. This clip has no combo key: playing it does not start the combo
    // timer again.
    add_rotation_track(
        *slash3, sprite, "Sprite",
        {{0.0, -20.0f}, {0.25, -150.0f}, {0.3889, -70.0f}, {0.45, 20.0f}, {0.5, 90.0f}, {0.5556, 95.0f}});
    add_window_track(*slash3, hit, "Sprite/HitArea2D", SLASH3_WINDOW.start, SLASH3_WINDOW.end);
    // The key holds the sword's id and looks it up when it fires, so a sword that is gone by then
    // gets no dash.
    add_call(*slash3, ".", SLASH3_WINDOW.start, [self]() {
        if (auto* sword = live<Sword>(self)) sword->slash3_dash();
    });
    anim->add_animation(ANIM_SLASH3, slash3);

    // A full turn round the wielder.
    auto skill = make_clip(SKILL_LENGTH);
    // The turn ends at 180 degrees, the same heading as the -180 it begins with, so strikes played
    // one after another join without a visible jump. The last 0.05 s holds still with the window
    // closed.
    add_rotation_track(*skill, sprite, "Sprite", {{0.0, -180.0f}, {0.7, 180.0f}, {0.75, 180.0f}});
    add_window_track(*skill, hit, "Sprite/HitArea2D", SKILL_WINDOW.start, SKILL_WINDOW.end);
    anim->add_animation(ANIM_SKILL, skill);

    auto ret = make_clip(RETURN_LENGTH);
    add_rotation_track(*ret, sprite, "Sprite", {{0.0, 70.0f}, {RETURN_LENGTH, 0.0f}});
    anim->add_animation(ANIM_RETURN, ret);

    // Raised to -80 degrees within 0.06 s, then held there to the end. Like the return and reset
    // clips it has no window track, so it opens no hit area.
    auto parry = make_clip(0.3);
    add_rotation_track(*parry, sprite, "Sprite", {{0.0, 0.0f}, {0.06, -80.0f}, {0.3, -80.0f}});
    anim->add_animation(ANIM_PARRY, parry);

    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, 0.0f}});
    anim->add_animation(ANIM_RESET, reset);
}

// Must name the same constants that build_animations gives to the window tracks, or the reported
// window and the one the hit area opens for would drift apart. Return, parry, reset and unknown
// names get the empty window.
ToolScene::HitWindow Sword::get_hit_window(const std::string& animation) const {
    if (animation == ANIM_SLASH) return SLASH_WINDOW;
    if (animation == ANIM_SLASH2) return SLASH2_WINDOW;
    if (animation == ANIM_SLASH3) return SLASH3_WINDOW;
    if (animation == ANIM_SKILL) return SKILL_WINDOW;
    return {};
}

void Sword::slash3_dash() {
    if (get_wielder() == nullptr) return;
    push_wielder(double(slash3_dash_speed), false);
}

// ------------------------------------------------------------------------------------------ affix spawns

Vector2 Sword::get_sword_qi_spawn_pos() const {
    return _hit_area != nullptr ? _hit_area->get_global_position() : get_global_position();
}

// Tries three sources in turn: a player's aim, the wielder's velocity, the sword's own rotation. A
// player without an aim falls through to the later two, and the result is a unit vector in each
// case.
Vector2 Sword::get_sword_qi_direction() const {
    Node* wielder = get_wielder();
    if (auto* player = dynamic_cast<PlayerBody*>(wielder)) {
        const Vector2 aim = player->get_aim_direction();
        if (aim.length_squared() > EPS2) return aim.normalized();
    }
    Vector2 velocity;
    if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder))
        velocity = ai->get_ai_velocity();
    else if (auto* body = dynamic_cast<CharacterBody2D*>(wielder))
        velocity = body->velocity;
    if (velocity.length_squared() > EPS2) return velocity.normalized();
    // Rotation 0 gives (1, 0), to the right; a quarter turn gives (0, 1).
    return Vector2(1.0f, 0.0f).rotated(get_global_rotation());
}

int64_t Sword::get_sword_qi_reference_damage() const {
    if (!current_tool_data) return 1;
    // The damage set on the hit area goes before the item's base damage, and is raised to 1 if it
    // is lower.
    if (_hit_area != nullptr) return std::max<int64_t>(1, _hit_area->damage);
    return ToolItemStats::effective_base_damage(*current_tool_data);
}

// The ally summon is tested first, so it owns its spawns itself; wielders that are neither summon
// nor raid defender map to the current player. On false the two outputs may be null or half
// filled, so callers must not use them.
bool Sword::resolve_spawn_owner(Node*& owner, Node*& parent) const {
    Node* wielder = get_wielder();
    if (wielder == nullptr || !is_inside_tree()) return false;
    if (WeaponAiWielderUtil::is_justice_summon(wielder)) {
        owner = wielder;
    } else if (WeaponAiWielderUtil::is_raid_defender(wielder)) {
        return false;
    } else {
        owner = WeaponAiWielderUtil::current_player();
    }
    parent = owner != nullptr ? owner->get_parent() : nullptr;
    return owner != nullptr && parent != nullptr;
}

Node* Sword::spawn_sword_qi() {
    // Tested again although the window already checked it: the call was queued, and the item may
    // have changed since.
    if (!current_tool_data || !ToolItemStats::has_sword_qi(*current_tool_data)) return nullptr;
    Node* owner = nullptr;
    Node* parent = nullptr;
    if (!resolve_spawn_owner(owner, parent)) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(SWORD_QI_SCENE);
    auto* qi = dynamic_cast<SwordQi*>(made.get());
    if (qi == nullptr) return nullptr;
    const Vector2 at = get_sword_qi_spawn_pos();
    const Vector2 dir = get_sword_qi_direction();
    const ItemDataTool& item = *current_tool_data;
    qi->setup(at, dir, ToolItemStats::sword_qi_damage(item, get_sword_qi_reference_damage()),
              ToolItemStats::sword_qi_travel_distance(item), owner);
    // The parent takes ownership here, while `qi` goes on pointing to the same node. The placement
    // follows because `at` is a global position, which depends on the parent's transform.
    parent->add_child(std::move(made));
    qi->place_at_spawn(at, dir);
    return qi;
}

Node* Sword::spawn_flying_sword() {
    if (!current_tool_data || !ToolItemStats::has_flying_sword(*current_tool_data)) return nullptr;
    // The limit is tested when the spawn runs, not when it is queued, so requests queued in one
    // frame are each held against the count at their own turn.
    if (FlyingSword::get_active_count(get_tree()) >= ToolAffix::LEGENDARY_FLYING_SWORD_MAX_ACTIVE) return nullptr;
    Node* owner = nullptr;
    Node* parent = nullptr;
    if (!resolve_spawn_owner(owner, parent)) return nullptr;
    const ItemDataTool& item = *current_tool_data;
    // Targets are searched round the player: the summon's owner, or the player that holds the sword.
    Node* around = owner;
    if (auto* ai = dynamic_cast<AiWeaponWielder*>(owner);
        ai != nullptr && WeaponAiWielderUtil::is_justice_summon(owner))
        around = ai->get_summon_owner();
    Node2D* target = WeaponAiWielderUtil::find_nearest_enemy_within(dynamic_cast<Node2D*>(around),
                                                                    ToolItemStats::flying_sword_target_range(item));
    std::unique_ptr<Node> made = SceneRegistry::instantiate(FLYING_SWORD_SCENE);
    auto* blade = dynamic_cast<FlyingSword*>(made.get());
    if (blade == nullptr) return nullptr;
    // A null target does not stop the spawn: the blade is also given a direction and a fallback
    // travel distance.
    blade->setup(get_sword_qi_spawn_pos(), target, get_sword_qi_direction(),
                 ToolItemStats::flying_sword_damage(item, get_sword_qi_reference_damage()),
                 ToolItemStats::flying_sword_speed(item), owner, ToolItemStats::flying_sword_fallback_travel(item));
    parent->add_child(std::move(made));
    blade->place_at_spawn();
    return blade;
}

void Sword::on_hit_window_opened() {
    if (!current_tool_data) return;
    const ItemDataTool& item = *current_tool_data;
    // The queued calls capture the id rather than `this`, since the sword may be freed before they
    // run. An item with both affixes queues both, the qi first.
    const ObjectID self = get_instance_id();
    if (ToolItemStats::has_sword_qi(item)) {
        call_deferred([self]() {
            if (auto* sword = live<Sword>(self)) sword->spawn_sword_qi();
        });
    }
    if (ToolItemStats::has_flying_sword(item)) {
        call_deferred([self]() {
            if (auto* sword = live<Sword>(self)) sword->spawn_flying_sword();
        });
    }
}
