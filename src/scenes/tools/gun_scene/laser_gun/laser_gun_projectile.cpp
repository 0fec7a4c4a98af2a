/*
 * Flies a piercing, bouncing bolt, caps how many are alive in a tree and fades each one out when
 * it ends. A bolt joins a shared list under the tree's root in _ready, which ends the oldest ones
 * above the cap, and leaves it in _exit_tree. Ending passes through on_finished, which stops the
 * flight, hands the trail to the bolt's parent and lets _process dim light and sprite before
 * disposal. Reuse depends on reset_for_reuse clearing the end-of-flight flags and on _ready
 * supplying a new trail.
 */
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun_projectile.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/deferred.hpp"
#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/scenes/effects/projectile_pool.hpp"

QM_REGISTER_SCENE(LaserGunProjectile::SCENE_PATH, LaserGunProjectile)

namespace {

constexpr double LASER_SPEED = 420.0;

template <class T>
T* live(ObjectID id) {
    // Gives null both for an id whose object is gone and for an object of another type, so callers
    // need one test.
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

// The live laser bolts of one tree, oldest first (a node under the root).
class LaserBoltList : public Node {
    QM_CLASS(LaserBoltList, Node)
public:
    static constexpr const char* NODE_NAME = "LaserBoltList";
    LaserBoltList() {
        set_name(NODE_NAME);
        // A new bolt is appended before the cap is applied, so the list briefly holds 51 entries;
        // room for 52 avoids a reallocation.
        bolts.reserve(LaserGunProjectile::MAX_ACTIVE_LASERS + 2);
    }
    std::vector<ObjectID> bolts;

    // Finds the list by name directly under the root. Only a starting bolt asks for creation;
    // counting and leaving accept null instead.
    static LaserBoltList* for_tree(SceneTree* tree, bool create) {
        if (tree == nullptr || tree->get_root() == nullptr) return nullptr;
        if (auto* found = dynamic_cast<LaserBoltList*>(tree->get_root()->find_child(NODE_NAME, false))) return found;
        if (!create) return nullptr;
        return tree->get_root()->add_child(std::make_unique<LaserBoltList>());
    }
    // Fading bolts are dropped too, so they take no place under the cap while they dim.
    void prune() {
        bolts.erase(std::remove_if(bolts.begin(), bolts.end(),
                                   [](ObjectID id) {
                                       auto* b = live<LaserGunProjectile>(id);
                                       return b == nullptr || !b->is_inside_tree() || b->is_fading_out();
                                   }),
                    bolts.end());
    }
};

} // namespace

LaserGunProjectile::LaserGunProjectile() {
    set_name("LaserGunProjectile");
    speed = speed_default = LASER_SPEED;
    contact_mask = WALL_SWEEP_MASK;
    hurt_sweep_mask = HURT_AREA_SWEEP_MASK;
    if (_sprite != nullptr) _sprite->set_texture(TextureLoader::load(TEXTURE));
    _ensure_trail();
    // Per-frame processing serves only the fade, so it stays off until on_finished turns it on.
    set_process(false);
}

MeshTrail2D* LaserGunProjectile::get_trail() const {
    // Looked up by name on each call instead of cached, so it turns null as soon as the trail has
    // been given away.
    return dynamic_cast<MeshTrail2D*>(const_cast<LaserGunProjectile*>(this)->find_child("MeshTrail2D", false));
}

void LaserGunProjectile::_ensure_trail() {
    // Makes repeated calls harmless: the constructor and _ready both come here, and a trail is
    // added only if none is attached.
    if (get_trail() != nullptr) return;
    std::unique_ptr<MeshTrail2D> trail;
    if (ProjectilePool* pool = ProjectilePool::for_tree(get_tree(), false)) trail = pool->take_trail();
    if (!trail) trail = std::make_unique<MeshTrail2D>();
    trail->set_name("MeshTrail2D");
    add_child(std::move(trail));
}

void LaserGunProjectile::reset_for_reuse() {
    GunProjectile::reset_for_reuse();
    contact_mask = WALL_SWEEP_MASK;
    hurt_sweep_mask = HURT_AREA_SWEEP_MASK;
    // A flag left over from the last flight would break the next one: advance would return at
    // once, or the new trail would never be released.
    _trail_released = false;
    _hit_consumed = false;
    _fading_out = false;
    _fade_left = 0.0;
    if (_light != nullptr) _light->set_energy(0.7f);
    set_process(false);
}

void LaserGunProjectile::configure(bool powered, double scale_mult, bool skill_piercing,
                                   const ProjectileAffixMods& mods, double outgoing_damage_mult) {
    ProjectileAffixMods copy = mods;
    copy.has_ricochet = true;
    // The larger count wins, and the affix count is read only when the affix is present. With the
    // built-in 10, an affix of 3 gives 10 and one of 12 gives 12.
    copy.ricochet_count = std::max<int64_t>(mods.has_ricochet ? mods.ricochet_count : 0, built_in_ricochet_count);
    if (built_in_enemy_piercing) copy.enemy_piercing = true;
    GunProjectile::configure(powered, scale_mult, skill_piercing, copy, outgoing_damage_mult);
    _apply_trail_settings();
}

void LaserGunProjectile::_apply_trail_settings() {
    MeshTrail2D* trail = get_trail();
    if (trail == nullptr) return;
    trail->set_visible(trail_enabled);
    trail->max_points = trail_max_points;
    trail->min_distance = trail_min_distance;
    trail->head_width = trail_head_width;
    trail->tail_width = trail_tail_width;
    trail->head_color = trail_head_color;
    trail->tail_color = trail_tail_color;
    trail->use_rainbow_gradient = false;
    // Drops the points gathered so far, so the trail starts empty with the new settings.
    trail->clear_trail();
}

// The first matching state decides, so the powered tint appears only on a bolt that is not skill
// piercing and has no bounces left.
void LaserGunProjectile::_apply_color_tint() {
    Color tint = TINT_LASER;
    if (piercing)
        tint = TINT_PIERCING;
    else if (ricochet_remaining > 0)
        tint = TINT_LASER_RICOCHET;
    else if (_powered)
        tint = TINT_LASER_POWERED;
    if (_sprite != nullptr) _sprite->set_modulate(tint);
    if (_light != nullptr) _light->set_color(tint);
    if (MeshTrail2D* trail = get_trail()) {
        // Takes the tint's red, green and blue but keeps the configured head alpha, 0.92 by
        // default, so a tint cannot make the trail fully opaque.
        trail->head_color = Color(tint.r, tint.g, tint.b, trail_head_color.a);
        trail->tail_color = trail_tail_color;
    }
}

void LaserGunProjectile::_ready() {
    // A reused bolt may have given its trail away when it last ended, so one must be attached
    // before the settings are applied.
    _ensure_trail();
    GunProjectile::_ready();
    _apply_trail_settings();
    LaserBoltList* list = LaserBoltList::for_tree(get_tree(), true);
    if (list == nullptr) return;
    list->prune();
    list->bolts.push_back(get_instance_id());
    // With 50 live bolts and this one added, the front entry is removed and told to end. Erasing
    // before the lookup shrinks the list even if that bolt no longer exists.
    while (int(list->bolts.size()) > MAX_ACTIVE_LASERS) {
        const ObjectID oldest = list->bolts.front();
        list->bolts.erase(list->bolts.begin());
        if (oldest == get_instance_id()) continue;
        if (auto* bolt = live<LaserGunProjectile>(oldest)) bolt->_request_destroy();
    }
}

void LaserGunProjectile::_exit_tree() {
    if (LaserBoltList* list = LaserBoltList::for_tree(get_tree(), false)) {
        auto& v = list->bolts;
        v.erase(std::remove(v.begin(), v.end(), get_instance_id()), v.end());
    }
    // Covers a bolt that leaves the tree without finishing first; after a normal finish the
    // released flag makes this do nothing.
    _release_trail_on_finish();
    GunProjectile::_exit_tree();
}

void LaserGunProjectile::advance(double delta) {
    if (_hit_consumed || _fading_out) return;
    GunProjectile::advance(delta);
}

bool LaserGunProjectile::_try_ricochet(Node* collider, Vector2 known_normal, Vector2 known_point) {
    if (!GunProjectile::_try_ricochet(collider, known_normal, known_point)) return false;
    // The jitter is applied to the direction the base class has already reflected, so a bounce
    // heading for 90 degrees leaves between 86 and 94. The sprite must then be turned again to
    // match.
    if (ricochet_angle_jitter_deg > 0.0) {
        const double j =
            RandomNumberGenerator::global().randf_range(-ricochet_angle_jitter_deg, ricochet_angle_jitter_deg);
        direction = direction.rotated(float(Math::deg_to_rad(j))).normalized();
        _face_direction();
    }
    // The bounce may have been the last one, which changes the tint.
    _apply_color_tint();
    return true;
}

void LaserGunProjectile::_request_destroy() { finish(); }

// True means the fade is running and _process will dispose of the bolt; a repeated call also
// returns true, without restarting the fade. False means no fade was started.
bool LaserGunProjectile::on_finished() {
    if (_fading_out) return true;
    _fading_out = true;
    _hit_consumed = true;
    // Off the tree: nothing to fade.
    if (!is_inside_tree()) return false;
    _release_trail_on_finish();
    _fade_left = std::max(0.05, projectile_fade_out_sec);
    set_process(true);
    return true;
}

void LaserGunProjectile::_process(double delta) {
    if (!_fading_out) return;
    _fade_left -= delta;
    // Uses the same 0.05 s floor as the start of the fade, so it begins at 1 and never divides by
    // zero. With 0.35 s in total and 0.21 s left, a is 0.6 and the light energy 0.42.
    const float a = float(std::max(0.0, _fade_left / std::max(0.05, projectile_fade_out_sec)));
    if (_light != nullptr) _light->set_energy(0.7f * a);
    if (_sprite != nullptr)
        _sprite->set_modulate(
            Color(_sprite->get_modulate().r, _sprite->get_modulate().g, _sprite->get_modulate().b, a));
    if (_fade_left > 0.0) return;
    set_process(false);
    dispose();
}

void LaserGunProjectile::_release_trail_on_finish() {
    if (_trail_released || !trail_enabled) return;
    MeshTrail2D* trail = get_trail();
    if (trail == nullptr) return;
    _trail_released = true;
    // Read before the trail is detached; the trail will later hang from this node, so it can
    // outlast the bolt.
    Node* parent = get_parent();
    std::unique_ptr<Node> owned = remove_child(trail);
    if (parent == nullptr || !owned) return;
    // The trail stays where the bolt ended and fades there on its own. The deferred call owns it until then,
    // so a call that never runs (the tree goes first) still frees it.
    auto held = std::make_shared<std::unique_ptr<Node>>(std::move(owned));
    const ObjectID parent_id = parent->get_instance_id();
    const double fade = trail_fade_out_sec;
    // The parent is looked up again by id because it may be gone by the time this runs. The shared
    // pointer around the move-only owner keeps the lambda copyable.
    call_deferred([held, parent_id, fade]() {
        Node* p = live<Node>(parent_id);
        if (p == nullptr || !p->is_inside_tree() || !*held) return;
        auto* trail = dynamic_cast<MeshTrail2D*>(p->add_child(std::move(*held)));
        if (ProjectilePool* pool = ProjectilePool::for_tree(p->get_tree(), true)) pool->fade_trail(trail, fade);
    });
}

int LaserGunProjectile::count_active(SceneTree* tree) {
    LaserBoltList* list = LaserBoltList::for_tree(tree, false);
    if (list == nullptr) return 0;
    // Pruning first keeps fading or freed bolts out of the count.
    list->prune();
    return int(list->bolts.size());
}
