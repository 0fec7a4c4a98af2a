/*
 * Runs a glowing area that deals damage at a fixed interval until its time is up. It works in
 * three modes: for a player against enemies, for an allied summon against enemies, and for a
 * defender against the player. The spawn_or_refresh functions keep one active orb per mode and
 * tree, refreshing it if there is one and otherwise setting up a new orb before it enters the
 * tree. _process then counts time and calls _tick, which picks the targets by mode. Sources and
 * targets are kept as object ids and looked up again around each hit, because damage and its side
 * effects can free them.
 */
#include "src/scenes/effects/afterglow/afterglow_orb.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"

// spawn_fresh creates orbs through the scene registry by this path, so it depends on this
// registration.
QM_REGISTER_SCENE(AfterglowOrb::SCENE_PATH, AfterglowOrb)

namespace {

// Gives null when the object is gone or is not a T. The cast starts from the real object, so T may
// also be a type such as OutgoingDamageSource. Look the id up again after any call that could free
// the object instead of keeping the pointer.
template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

bool valid_node(Node* n) { return n != nullptr && ObjectDB::is_valid(n->get_instance_id()); }

// Returns -1 when no health component is found, which keeps "unknown" apart from a health of 0. An
// enemy's own field is tried first, then a direct child with the component's name.
int64_t health_of(Node* n) {
    HealthComponent* h = nullptr;
    if (auto* e = dynamic_cast<Enemy*>(n)) h = e->health_component;
    if (h == nullptr && n != nullptr) h = dynamic_cast<HealthComponent*>(n->find_child("HealthComponent", false));
    return h != nullptr ? h->get_current_health() : -1;
}

// The three live orbs of one tree, kept on a small node under the root (one per tree).
class AfterglowOrbSlots : public Node {
    QM_CLASS(AfterglowOrbSlots, Node)
public:
    static constexpr const char* NODE_NAME = "AfterglowOrbSlots";
    AfterglowOrbSlots() { set_name(NODE_NAME); }
    // Indexed by the integer value of Mode, so the modes must stay within 0 to 2 unless this array
    // grows.
    ObjectID slots[3];

    // Finds the node by name under the root. Only spawn_fresh passes create as true; lookups and
    // _exit_tree pass false, so asking for an orb or removing one never adds a node.
    static AfterglowOrbSlots* for_tree(SceneTree* tree, bool create) {
        if (tree == nullptr || tree->get_root() == nullptr) return nullptr;
        if (auto* found = dynamic_cast<AfterglowOrbSlots*>(tree->get_root()->find_child(NODE_NAME, false)))
            return found;
        if (!create) return nullptr;
        return tree->get_root()->add_child(std::make_unique<AfterglowOrbSlots>());
    }
};

// Returns a reference, so the same helper serves both for reading a slot and for assigning it.
ObjectID& slot_of(AfterglowOrbSlots* slots, AfterglowOrb::Mode mode) { return slots->slots[int(mode)]; }

AfterglowOrb* spawn_fresh(Node* parent, AfterglowOrb::Mode mode, const std::function<void(AfterglowOrb*)>& set_up) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(AfterglowOrb::SCENE_PATH);
    auto* orb = dynamic_cast<AfterglowOrb*>(made.get());
    if (orb == nullptr) return nullptr;
    // Set-up comes before add_child because _ready scales the sprite and light from the radius
    // that set-up computes. It is also called right here and not stored, so callers may capture
    // their arguments by reference. The parent owns the orb afterwards; the returned pointer is
    // only borrowed.
    set_up(orb);
    AfterglowOrbSlots* slots = AfterglowOrbSlots::for_tree(parent->get_tree(), true);
    if (slots != nullptr) slot_of(slots, mode) = orb->get_instance_id();
    parent->add_child(std::move(made));
    return orb;
}

} // namespace

AfterglowOrb::AfterglowOrb() {
    set_name("Afterglow");
    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_texture(PointLight2D::make_radial_texture(64));
    _light->set_color(Color(1.0f, 0.62f, 0.25f, 1.0f));
    _light->set_energy(0.8f);
    _light->set_texture_scale(0.5f);
    _sprite = make_child<AnimatedSprite2D>();
    _sprite->set_name("AnimatedSprite2D");
    // Without the sheet the orb has no frames, but it still lights up and deals damage.
    if (Ref<SpriteFrames> frames = SpriteFrames::load_sheet(SHEET)) {
        _sprite->set_sprite_frames(frames);
        _sprite->set_autoplay(ANIM_RUN);
    }
    // Reserves room for 64 targets once, so ordinary ticks need not allocate; more than that still
    // works.
    _scratch.reserve(64);
}

AfterglowOrb* AfterglowOrb::get_active(SceneTree* tree, Mode mode) {
    AfterglowOrbSlots* slots = AfterglowOrbSlots::for_tree(tree, false);
    if (slots == nullptr) return nullptr;
    auto* orb = live<AfterglowOrb>(slot_of(slots, mode));
    // An orb already queued for deletion counts as absent. Otherwise a new cast could refresh an
    // orb that is about to vanish and its effect would be lost.
    return (orb != nullptr && !orb->is_queued_for_deletion()) ? orb : nullptr;
}

void AfterglowOrb::spawn_or_refresh(Node* parent, Vector2 position, Node* player, int64_t base_damage, double power) {
    // The source must be a PlayerBody; anything else spawns nothing.
    if (parent == nullptr || !valid_node(player) || dynamic_cast<PlayerBody*>(player) == nullptr) return;
    if (AfterglowOrb* orb = get_active(parent->get_tree(), Mode::PLAYER)) {
        orb->refresh(position, player, base_damage, power);
        return;
    }
    spawn_fresh(parent, Mode::PLAYER, [&](AfterglowOrb* orb) { orb->setup(position, player, base_damage, power); });
}

void AfterglowOrb::spawn_or_refresh_for_defender(Node* parent, Vector2 position, Node* defender, Node* player,
                                                 int64_t base_damage, double power) {
    // The defender may be any valid node, but the target must be a PlayerBody, the type
    // _tick_defender looks it up as.
    if (parent == nullptr || !valid_node(defender) || !valid_node(player) ||
        dynamic_cast<PlayerBody*>(player) == nullptr)
        return;
    if (AfterglowOrb* orb = get_active(parent->get_tree(), Mode::DEFENDER)) {
        orb->refresh_for_defender(position, defender, player, base_damage, power);
        return;
    }
    spawn_fresh(parent, Mode::DEFENDER,
                [&](AfterglowOrb* orb) { orb->setup_for_defender(position, defender, player, base_damage, power); });
}

void AfterglowOrb::spawn_or_refresh_for_ally_summon(Node* parent, Vector2 position, Node* summon, int64_t base_damage,
                                                    double power) {
    if (parent == nullptr || !valid_node(summon)) return;
    if (AfterglowOrb* orb = get_active(parent->get_tree(), Mode::ALLY_SUMMON)) {
        orb->refresh_for_ally_summon(position, summon, base_damage, power);
        return;
    }
    spawn_fresh(parent, Mode::ALLY_SUMMON,
                [&](AfterglowOrb* orb) { orb->setup_for_ally_summon(position, summon, base_damage, power); });
}

void AfterglowOrb::_apply_numbers(Vector2 position, int64_t base_damage, double power) {
    set_global_position(position);
    _duration = ToolAffix::get_legendary_staff_afterglow_duration(power);
    _tick_interval = ToolAffix::LEGENDARY_STAFF_AFTERGLOW_TICK_INTERVAL;
    _radius = ToolAffix::get_legendary_staff_afterglow_radius(power);
    const double ratio = ToolAffix::get_legendary_staff_afterglow_tick_ratio(power);
    // A negative base counts as 0, and the result is at least 1. The cap of 1.0e15 keeps the
    // rounding within the integer's range, and a product that is not finite falls back to 1. With
    // a ratio of 0.25, a base of 50 gives 12.5 and rounds to 13, while a base of 1 gives 0.25,
    // rounds to 0 and is raised to 1.
    const double raw = double(std::max<int64_t>(0, base_damage)) * ratio;
    _tick_damage = std::max<int64_t>(1, std::isfinite(raw) ? int64_t(std::llround(std::min(raw, 1.0e15))) : 1);
    // Clearing both timers gives the orb its full duration again and a whole interval before the
    // next tick.
    _elapsed = 0.0;
    _tick_accum = 0.0;
}

void AfterglowOrb::setup(Vector2 position, Node* player, int64_t base_damage, double power) {
    _mode = Mode::PLAYER;
    // Each set-up clears the ids of the other modes, so no source from an earlier use lingers.
    _defender_source = _defender_target = _ally_summon_source = ObjectID();
    _player = player != nullptr ? player->get_instance_id() : ObjectID();
    _apply_numbers(position, base_damage, power);
}

void AfterglowOrb::setup_for_defender(Vector2 position, Node* defender, Node* player, int64_t base_damage,
                                      double power) {
    _mode = Mode::DEFENDER;
    _player = _ally_summon_source = ObjectID();
    // Here the source deals the damage and the target is the player, the reverse of the other two
    // modes.
    _defender_source = defender != nullptr ? defender->get_instance_id() : ObjectID();
    _defender_target = player != nullptr ? player->get_instance_id() : ObjectID();
    _apply_numbers(position, base_damage, power);
}

void AfterglowOrb::setup_for_ally_summon(Vector2 position, Node* summon, int64_t base_damage, double power) {
    _mode = Mode::ALLY_SUMMON;
    _player = _defender_source = _defender_target = ObjectID();
    _ally_summon_source = summon != nullptr ? summon->get_instance_id() : ObjectID();
    _apply_numbers(position, base_damage, power);
}

void AfterglowOrb::_ready() {
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    // Reads _radius, so the numbers must have been applied by now.
    _apply_visual_scale();
    set_process(true);
}

void AfterglowOrb::_exit_tree() {
    // Clears a slot only if it still holds this orb's id. If a successor has already taken the
    // slot, its entry is left alone.
    if (AfterglowOrbSlots* slots = AfterglowOrbSlots::for_tree(get_tree(), false))
        for (ObjectID& id : slots->slots)
            if (id == get_instance_id()) id = ObjectID();
    Node2D::_exit_tree();
}

void AfterglowOrb::_apply_visual_scale() {
    if (_sprite == nullptr) return;
    float frame = DEFAULT_FRAME_SIZE;
    if (Ref<SpriteFrames> frames = _sprite->get_sprite_frames(); frames && frames->has_animation(ANIM_RUN)) {
        if (Ref<Texture2D> tex = frames->get_frame_texture(ANIM_RUN, 0))
            frame = float(std::max(tex->get_width(), tex->get_height()));
    }
    if (frame <= 0.0f) frame = DEFAULT_FRAME_SIZE;
    // Stretches the frame's longer side to the diameter of the damage area: a radius of 24 with a
    // 48-pixel frame gives a scale of 1. The light scales with the radius too, but not below 0.2.
    // The fallback size above prevents a division by zero.
    const float s = float(2.0 * _radius) / frame;
    _sprite->set_scale(Vector2(s, s));
    if (_light != nullptr) _light->set_texture_scale(std::max(0.2f, float(_radius) / 24.0f));
}

void AfterglowOrb::_process(double delta) {
    if (_freeing) return;
    _elapsed += delta;
    // Expiry is tested before ticking, so a tick that falls due in the last frame is not dealt.
    // _freeing stops further work until the queued deletion happens.
    if (_elapsed >= _duration) {
        _freeing = true;
        queue_free();
        return;
    }
    _tick_accum += delta;
    const ObjectID self = get_instance_id();
    // A long frame is caught up with several ticks: with an interval of 0.5, an accumulated 1.2
    // gives two ticks and leaves 0.2. The interval must be above zero or the loop would not end.
    while (_tick_accum >= _tick_interval) {
        _tick_accum -= _tick_interval;
        _tick();
        // A hit can set off effects that free this orb. The id was copied to a local for that
        // reason, and its validity is tested first, since reading _freeing on a freed orb would be
        // invalid.
        if (!ObjectDB::is_valid(self) || _freeing) return;
    }
}

void AfterglowOrb::_tick() {
    // If the source is gone the tick does nothing, but the orb stays visible until its duration
    // ends.
    switch (_mode) {
    case Mode::PLAYER:
        if (Node* p = live<Node>(_player)) _tick_enemies(p, true);
        break;
    case Mode::ALLY_SUMMON:
        if (Node* s = live<Node>(_ally_summon_source)) _tick_enemies(s, false);
        break;
    case Mode::DEFENDER: _tick_defender(); break;
    }
}

void AfterglowOrb::_tick_enemies(Node* source, bool player_mode) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    const ObjectID source_id = source->get_instance_id();
    const Vector2 centre = get_global_position();
    const float r2 = float(_radius * _radius);
    _scratch.clear();
    // Targets are gathered as ids before anyone is hurt, because a hit can remove enemies and
    // change the group during the walk. Distances are compared squared, which avoids a square
    // root.
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* enemy = dynamic_cast<Enemy*>(n);
        if (enemy == nullptr || enemy->active_state == Enemy::State::DEAD) continue;
        if ((enemy->get_global_position() - centre).length_squared() > r2) continue;
        _scratch.push_back(enemy->get_instance_id());
    }
    for (ObjectID id : _scratch) {
        auto* enemy = live<Enemy>(id);
        auto* roller = live<OutgoingDamageSource>(source_id);
        if (enemy == nullptr || roller == nullptr) return;
        const int64_t before = health_of(enemy);
        const DamageHitResult hit = roller->compute_outgoing_damage_detailed(_tick_damage);
        // Marked before the damage lands, so an enemy killed by this hit already carries the mark.
        if (hit.damage > 0) enemy->mark_damaged_by_player();
        enemy->take_damage(hit.damage, hit.is_critical);
        if (live<Enemy>(id) == nullptr) continue;
        const int64_t after = health_of(enemy);
        // Counts the health really lost, not the roll: a hit of 12 on an enemy with 5 left counts
        // as 5. When the health was unknown (-1), the rolled damage is used instead.
        const int64_t dealt = before < 0 ? hit.damage : std::max<int64_t>(0, before - after);
        if (dealt <= 0) continue;
        auto* fx = autoload<WeaponAffixEffects>();
        if (player_mode) {
            if (auto* player = live<PlayerBody>(source_id)) player->apply_lifesteal_from_weapon_damage(dealt);
            if (fx != nullptr && live<Node>(source_id) != nullptr)
                fx->apply_player_weapon_hit_effects(live<Node>(source_id), enemy, dealt, false);
        } else {
            if (auto* summon = live<Enemy>(source_id)) summon->apply_attack_lifesteal_from_player_hit(dealt);
            // The lifesteal call just before may have side effects, so source and enemy are both
            // looked up again before the hit effects run.
            if (fx != nullptr && live<Node>(source_id) != nullptr && live<Enemy>(id) != nullptr)
                fx->apply_ally_summon_weapon_hit_effects(live<Node>(source_id), enemy, dealt,
                                                         enemy->get_global_position(), nullptr, false);
        }
    }
}

void AfterglowOrb::_tick_defender() {
    auto* player = live<PlayerBody>(_defender_target);
    // The same id is looked up twice: as the roller that computes the damage, and as the node
    // passed to take_damage as its origin.
    auto* roller = live<OutgoingDamageSource>(_defender_source);
    Node* defender = live<Node>(_defender_source);
    if (player == nullptr || roller == nullptr || defender == nullptr) return;
    if ((player->get_global_position() - get_global_position()).length_squared() > float(_radius * _radius)) return;
    const int64_t before = player->get_current_health();
    const DamageHitResult hit = roller->compute_outgoing_damage_detailed(_tick_damage);
    player->take_damage(hit.damage, PLAYER_HIT_INVINCIBLE_SEC, false, defender);
    // The player is looked up afresh after the hit. Lifesteal again follows the health actually
    // lost, so a hit that costs no health heals nothing, and only a defender that is an Enemy can
    // receive it.
    auto* still = live<PlayerBody>(_defender_target);
    if (still == nullptr) return;
    const int64_t dealt = std::max<int64_t>(0, before - still->get_current_health());
    if (dealt > 0)
        if (auto* thief = live<Enemy>(_defender_source)) thief->apply_attack_lifesteal_from_player_hit(dealt);
}
