/*
 * Builds the gun scenes and turns a finished attack into bullets. shoot_projectile settles whether
 * the shot is powered and which affixes it carries, _fire checks who holds the gun and chooses a
 * single bullet or a volley, and _spawn_projectile makes, sets up and adds each bullet. A bullet
 * must be fully set up before it enters the tree, because its _ready applies those values. Shots
 * share the streak counter, and the looped gatling sound is stopped on finish, cancel and tree
 * exit alike.
 */
#include "src/scenes/tools/gun_scene/gun.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_loader.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(Gun::SCENE_PATH, Gun)

namespace {
// The bool exists so that the lambda runs during static initialisation, which registers the path
// before any scene is asked for by name.
const bool gatling_registered = [] {
    SceneRegistry::register_scene(Gun::GATLING_SCENE_PATH,
                                  [] { return std::unique_ptr<Node>(std::make_unique<Gun>(Gun::GATLING_TEXTURE)); });
    return true;
}();

const bool own_sheet_guns_registered = [] {
    SceneRegistry::register_scene(Gun::AK12_SCENE_PATH, [] {
        auto gun = std::make_unique<Gun>(Gun::AK12_TEXTURE);
        // The constructor names every gun "Gun", so a name of its own has to be set afterwards.
        gun->set_name("AK12");
        return std::unique_ptr<Node>(std::move(gun));
    });
    SceneRegistry::register_scene(Gun::FIREBALL_GUN_SCENE_PATH, [] {
        auto gun = std::make_unique<Gun>(Gun::FIREBALL_GUN_TEXTURE);
        gun->set_name("FireballGun");
        return std::unique_ptr<Node>(std::move(gun));
    });
    return true;
}();
} // namespace

using namespace MeleeToolParts;

Gun::Gun() : Gun(TEXTURE) {}

Gun::Gun(const char* texture) {
    set_name("Gun");
    projectile_scene = GunProjectile::SCENE_PATH;
    build_scene(texture);
}

void Gun::build_scene(const char* texture) {
    Sprite2D* sprite = add_sprite(this, texture, SKIN_FRAME_COUNT, Vector2(2.0f, 4.0f));
    add_spawn_marker(Vector2(13.0f, -1.0f));
    Timer* cooldown = add_timer(this, "CooldownTimer", COOLDOWN_SEC);
    AnimationPlayer* anim = add_animation_player(this);
    adopt_nodes(anim, cooldown, nullptr, sprite, nullptr);
    // A kick of the barrel up and back; the shot leaves when the clip ends.
    auto attack = make_clip(ATTACK_LENGTH);
    // Keys are time in seconds and angle in degrees. The last key is back at 0, so a full clip
    // leaves the sprite level.
    add_rotation_track(*attack, sprite, "Sprite", {{0.0, 0.0f}, {0.05, -14.0f}, {0.2, -3.0f}, {ATTACK_LENGTH, 0.0f}});
    anim->add_animation(ANIM_ATTACK, attack);
    // A single key at 0 degrees: an attack cut short can leave the sprite tilted, and this clip
    // levels it.
    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, 0.0f}});
    anim->add_animation(ANIM_RESET, reset);
    connect_animation_finished();
}

double Gun::get_stats_scale(const ItemDataTool& item) const {
    const double s = item.get_effective_visual_scale_multiplier();
    // A zero, negative or non-finite scale would hide, mirror or break the gun, so it falls back
    // to 1.
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

bool Gun::is_gatling() const { return current_tool_data && current_tool_data->is_gatling(); }

void Gun::play_attack_animation() {
    // The loop starts with the animation, before the first bullet; _fire therefore plays no single
    // shot sound for a gatling.
    if (is_gatling()) _start_machine_gun_sfx();
    RangedToolScene::play_attack_animation();
}

// ------------------------------------------------------------------------------------------ shots

Vector2 Gun::_get_shoot_direction() const {
    if (_spawn != nullptr) {
        // The marker's own x axis in global space, so the bullet leaves along the barrel as drawn,
        // with the rotation and mirroring of its parents. basis_xform leaves out the position. An
        // axis scaled down to nothing falls through to the player's aim, then to the right.
        const Vector2 axis = _spawn->get_global_transform().basis_xform(Vector2(1.0f, 0.0f));
        if (axis.length_squared() > DIRECTION_EPS2) return axis.normalized();
    }
    if (auto* player = WeaponAiWielderUtil::as_player(get_wielder())) {
        const Vector2 aim = player->get_aim_direction();
        if (aim.length_squared() > DIRECTION_EPS2) return aim.normalized();
    }
    return {1.0f, 0.0f};
}

ProjectileAffixMods Gun::_get_projectile_affix_mods(bool skill_piercing) const {
    if (!current_tool_data) return {};
    // The worn boss sets may grant the bullets a ricochet: the boss-set effects service knows.
    const GrantedAffixSource* grants = cached_autoload<GrantedAffixSource>();
    if (grants == nullptr)
        push_warning_once("Gun.granted_affixes",
                          "Gun: no boss-set effects service (BossSetEffects): the worn sets grant the bullets nothing");
    ProjectileAffixMods mods = current_tool_data->get_legendary_projectile_mods(grants);
    if (!skill_piercing) return mods;
    // Starts from empty mods and copies only the scatter pair, so any other affix is dropped from
    // skill shots by default. A count of 1 is no volley and isn't copied.
    ProjectileAffixMods kept;
    if (mods.has_scatter && mods.scatter_count > 1) {
        kept.has_scatter = true;
        kept.scatter_count = mods.scatter_count;
        kept.scatter_spread_deg =
            mods.scatter_spread_deg > 0.0 ? mods.scatter_spread_deg : ToolAffix::LEGENDARY_SCATTER_SPREAD_DEG;
    }
    return kept;
}

// Has a side effect, so call it once per shot. With the limit at 3, three calls return false and
// raise the count to 3; the fourth returns true and sets it to 0. Skill shots return early and
// leave the streak as it was.
bool Gun::_consume_powered_shot_state(bool skill_piercing) {
    if (skill_piercing || !powered_shots_enabled) return false;
    if (_normal_shot_count >= NORMAL_SHOTS_BEFORE_POWER) {
        _normal_shot_count = 0;
        return true;
    }
    ++_normal_shot_count;
    return false;
}

void Gun::shoot_projectile() {
    // Checked here as well as in _fire, so that a gun without a projectile doesn't use up a step
    // of the streak.
    if (projectile_scene.empty()) return;
    const bool skill = is_skill_burst_active();
    _fire(_consume_powered_shot_state(skill), skill, _get_projectile_affix_mods(skill));
}

void Gun::_fire(bool powered, bool skill_piercing, const ProjectileAffixMods& mods) {
    if (projectile_scene.empty()) return;
    Node* wielder = get_wielder();
    if (WeaponAiWielderUtil::is_raid_defender(wielder)) return;
    // A summon's shot needs no current player and stays silent; for anyone else a missing player
    // means no shot.
    if (!WeaponAiWielderUtil::is_justice_summon(wielder)) {
        if (WeaponAiWielderUtil::current_player() == nullptr) return;
        if (!is_gatling()) _play_shoot_sfx();
    }
    const Vector2 at = _get_spawn_global();
    const Vector2 dir = _get_shoot_direction();
    if (mods.has_scatter && mods.scatter_count > 1)
        _spawn_scatter_volley(at, dir, powered, skill_piercing, mods);
    else
        _spawn_projectile(at, dir, powered, skill_piercing, mods, 1.0);
}

void Gun::_spawn_scatter_volley(Vector2 at, Vector2 aim, bool powered, bool skill_piercing,
                                const ProjectileAffixMods& mods) {
    const int64_t count = std::max<int64_t>(1, mods.scatter_count);
    // A single bullet keeps the aim and full damage. It must leave here, since the loop below
    // divides by count - 1.
    if (count == 1) {
        _spawn_projectile(at, aim, powered, skill_piercing, mods, 1.0);
        return;
    }
    const double spread_deg =
        mods.scatter_spread_deg > 0.0 ? mods.scatter_spread_deg : ToolAffix::LEGENDARY_SCATTER_SPREAD_DEG;
    const double spread = Math::deg_to_rad(spread_deg);
    const double first = double(aim.angle()) - spread * 0.5;
    // The angles run evenly from edge to edge: 4 bullets over 30 degrees fly at -15, -5, 5 and 15
    // from the aim. An even count has no middle, so the lower one is taken: index 1, the -5
    // bullet, keeps full damage.
    const int64_t centre = (count - 1) / 2;
    for (int64_t i = 0; i < count; ++i) {
        const double angle = first + spread * double(i) / double(count - 1);
        const double factor = i == centre ? 1.0 : ToolAffix::LEGENDARY_SCATTER_EXTRA_DAMAGE_MULT;
        _spawn_projectile(at, Vector2(1.0f, 0.0f).rotated(float(angle)), powered, skill_piercing, mods, factor);
    }
}

GunProjectile* Gun::_spawn_projectile(Vector2 at, Vector2 dir, bool powered, bool skill_piercing,
                                      const ProjectileAffixMods& mods, double damage_factor) {
    Node* wielder = get_wielder();
    const bool summon = WeaponAiWielderUtil::is_justice_summon(wielder);
    Node* player = summon ? nullptr : WeaponAiWielderUtil::current_player();
    // The bullet becomes a sibling of its shooter, so it doesn't move along when the shooter does.
    Node* parent = summon ? wielder->get_parent() : (player != nullptr ? player->get_parent() : nullptr);
    if (projectile_scene.empty() || parent == nullptr) return nullptr;
    const bool gatling = is_gatling();
    // Called before the new bullet exists; the matching register call follows once it is in the
    // tree.
    if (gatling && !summon) ItemDataTool::prepare_gatling_projectile_spawn(get_tree());

    // The pointer owns the bullet until add_child, so the early return below also frees a scene
    // that turned out not to be a Projectile.
    std::unique_ptr<Node> made = make_projectile();
    auto* bullet = dynamic_cast<Projectile*>(made.get());
    if (bullet == nullptr) return nullptr;
    // A gun without item data still fires, at a base damage of 10. The skill multiplier needs the
    // item and is skipped then.
    int64_t damage = current_tool_data ? current_tool_data->get_effective_base_damage() : 10;
    if (skill_piercing && current_tool_data)
        damage = RangedShotMath::scaled_damage(damage, current_tool_data->get_skill_shot_damage_mult());
    // Converted to the parent's space because the bullet isn't in the tree yet. Its _ready reads
    // the global position as the start of the flight, so this must come before add_child.
    bullet->set_position(RangedShotMath::to_local_of(parent, at));
    bullet->direction = dir.length_squared() > DIRECTION_EPS2 ? dir.normalized() : Vector2(1.0f, 0.0f);
    // Scaling can round a weak shot down to 0; the hit still deals at least 1.
    bullet->damage = std::max<int64_t>(1, damage);
    auto* gun_bullet = dynamic_cast<GunProjectile*>(bullet);
    // Another kind of Projectile flies without these settings, and the caller then gets nullptr
    // although a shot was fired.
    if (gun_bullet != nullptr)
        gun_bullet->configure(powered, powered_shot_visual_scale, skill_piercing, mods, damage_factor);
    if (HitArea2D* hit = bullet->get_hit_area()) {
        if (summon)
            WeaponAiWielderUtil::assign_weapon_hit_source(hit, wielder);
        else
            hit->set_attacking_player(player);
    }
    // Ownership passes to the tree here; bullet and gun_bullet stay usable as plain pointers.
    parent->add_child(std::move(made));
    if (gatling && !summon) ItemDataTool::register_gatling_projectile(bullet);
    return gun_bullet;
}

// ------------------------------------------------------------------------------------------ visuals

void Gun::finish_attack_visual() {
    _stop_machine_gun_sfx();
    RangedToolScene::finish_attack_visual();
}

void Gun::cancel_attack(bool reset_shot_streak) {
    _stop_machine_gun_sfx();
    RangedToolScene::cancel_attack(reset_shot_streak);
}

void Gun::_exit_tree() {
    // A gun taken out of the tree in mid-burst must not leave its loop running.
    _stop_machine_gun_sfx();
    RangedToolScene::_exit_tree();
}

bool Gun::is_machine_gun_sfx_playing() const { return _machine_gun_sfx != nullptr && _machine_gun_sfx->is_playing(); }

void Gun::_start_machine_gun_sfx() {
    // A loop that is already playing is left alone, so rapid attacks run into one steady sound
    // instead of restarting it.
    if (is_machine_gun_sfx_playing()) return;
    if (_machine_gun_sfx == nullptr) {
        _machine_gun_sfx = make_child<AudioStreamPlayer>();
        _machine_gun_sfx->set_name(MACHINE_GUN_SFX_NODE);
        _machine_gun_sfx->set_bus("SFX");
        Ref<AudioStream> base = AudioLoader::load_named(MACHINE_GUN_SFX);
        if (base) {
            // Looping is set on a duplicate, so the loaded stream keeps its own setting for other
            // users.
            auto loop = std::dynamic_pointer_cast<AudioStream>(base->duplicate());
            if (loop) {
                loop->set_loop(true);
                _machine_gun_sfx->set_stream(loop);
            }
        }
    }
    // The player is built on first use only and reused from then on, even if its stream could not
    // be loaded.
    _machine_gun_sfx->play();
}

void Gun::_stop_machine_gun_sfx() {
    if (_machine_gun_sfx != nullptr && _machine_gun_sfx->is_playing()) _machine_gun_sfx->stop();
}
