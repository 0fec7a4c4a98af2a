// EnemyPlayerClone's body: the "PlayerBodyRig" taken out of one player scene instance (its visuals with
// the hand pivot, tool, helmet and armour anchors, and its animation player; the instance itself never
// enters the tree and is freed at once), the save's weapon scene in the rig's hand with the clone as its
// holder, the first helmet and body armour on their anchors with their marks, the locomotion animations
// and the poise outline.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_tool_kind.hpp"
#include "src/scenes/equip/worn_equip_visual.hpp"
#include "src/scenes/tools/ranged_tool_scene.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "src/scripts/poise_glow_util.hpp"

namespace {
// Reads star level and enhancement level from the item data, not from the node, so it can be
// repeated whenever the item changes.
void sync_marks(Node* instance, const ItemData* source) {
    if (instance == nullptr || source == nullptr) return;
    EquipStarOutlineUtil::schedule_node_outline_sync(instance, EquipStarOutlineUtil::get_star_level(source));
    EnhanceGlowUtil::apply_glow(instance, EnhanceGlowUtil::get_enhance_level(source));
}

// Overwrites all three transform parts, so nothing an animation left on the anchor remains.
void set_rest(Node2D* anchor, Vector2 position, Vector2 scale) {
    if (anchor == nullptr) return;
    anchor->set_rotation(0.0f);
    anchor->set_scale(scale);
    anchor->set_position(position);
}
} // namespace

// ---------------------------------------------------------------- the rig

void EnemyPlayerClone::_setup_player_visuals() {
    if (visuals == nullptr || _body_rig != nullptr) return;
    // The kit's placeholder body stays for the enemy base's own timings, unseen.
    if (auto* placeholder = dynamic_cast<Node2D*>(visuals->get_node_or_null("Body"))) placeholder->set_visible(false);

    std::unique_ptr<Node> made = SceneRegistry::instantiate(Player::SCENE_PATH);
    auto* source = dynamic_cast<Player*>(made.get());
    // Leaves _body_rig null, and _equip_weapon_visual then declines to equip anything.
    if (source == nullptr) return;
    auto rig = std::make_unique<Node2D>();
    rig->set_name(BODY_RIG_NAME);

    // The hurt area the body animations may address: an inert stub, never detectable.
    auto stub = std::make_unique<Area2D>();
    // Animation tracks find nodes by path, so the stub has to carry this exact name directly under
    // the rig.
    stub->set_name("HurtArea2D");
    stub->set_visible(false);
    stub->set_collision_layer(0);
    stub->set_collision_mask(0);
    stub->set_monitoring(false);
    stub->set_monitorable(false);
    stub->add_child(std::make_unique<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(9.0f, 14.0f))));
    rig->add_child(std::move(stub));

    if (source->animation_player != nullptr) {
        // remove_child hands over ownership, which keeps the animation player alive when the
        // instance is destroyed.
        std::unique_ptr<Node> anim = source->remove_child(source->animation_player);
        auto* player_anim = static_cast<AnimationPlayer*>(anim.get());
        // Autoplay is cleared before the player joins the rig, so no clip starts by itself there.
        player_anim->set_autoplay("");
        _body_anim_player = static_cast<AnimationPlayer*>(rig->add_child(std::move(anim)));
    }
    if (source->visuals != nullptr) {
        // These pointers are copied while the instance still exists. The anchors sit inside the
        // visuals, which move into the rig next, so the pointers stay valid after the instance is
        // gone.
        _hand_pivot = source->hand_pivot;
        _tool_pivot = source->tool;
        _helmet_node = source->helmet;
        _armor_node = source->armor;
        std::unique_ptr<Node> vis = source->remove_child(source->visuals);
        _player_visuals = static_cast<Node2D*>(rig->add_child(std::move(vis)));
        // The rig stands where the kit's shadow already is.
        if (Node* shadow = _player_visuals->get_node_or_null("Shadow")) _player_visuals->remove_child(shadow);
    }
    made.reset();
    _body_rig = static_cast<Node2D*>(visuals->add_child(std::move(rig)));
    // Tracks resolve from this root. The rig takes the place of the player scene's root, so paths
    // to the visuals and the hurt area stub still match.
    if (_body_anim_player != nullptr) _body_anim_player->set_root_node(_body_rig);

    _equip_weapon_visual();
    _apply_equip_from_profile();
    if (_body_anim_player != nullptr && _body_anim_player->has_animation("idle")) _play_body_locomotion_anim();
}

// ---------------------------------------------------------------- the weapon

Node* EnemyPlayerClone::get_current_tool_node() const { return _current_tool.get(); }

// Null both when the weapon node has been freed and when it is not a ToolScene, so callers need a
// single test.
ToolScene* EnemyPlayerClone::get_current_tool() const { return dynamic_cast<ToolScene*>(_current_tool.get()); }

HitArea2D* EnemyPlayerClone::get_weapon_hit_area() const {
    ToolScene* t = get_current_tool();
    return t != nullptr ? t->get_hit_area() : nullptr;
}

// Puts the weapon's scene into the hand and takes over its timing. The tool reference and kind
// bits are cleared first, so each early return leaves a consistently unarmed clone.
void EnemyPlayerClone::_equip_weapon_visual() {
    _current_tool = WeakRef<Node>();
    _tool_bits = 0;
    if (_body_rig == nullptr) return;
    // A weapon already set wins, then the profile's own, then a fallback chosen by the profile's
    // difficulty.
    if (!_loadout_weapon && _profile) _loadout_weapon = _profile->defender_weapon;
    if (!_loadout_weapon && _profile)
        _loadout_weapon = RaidPlayerSaveCatalog::_fallback_defender_weapon(_profile->difficulty);
    if (!_loadout_weapon) {
        push_warning("EnemyPlayerClone: no defender weapon available");
        return;
    }
    if (_tool_pivot == nullptr) return;
    for (Node* old : _tool_pivot->get_children()) old->queue_free();
    // Must come before resolve_tool_scene, which reads the scene to load.
    _loadout_weapon->ensure_runtime_tool_scene_binding();
    const std::string scene = _loadout_weapon->resolve_tool_scene();
    std::unique_ptr<Node> node = scene.empty() ? nullptr : SceneRegistry::instantiate(scene);
    if (!node) {
        push_warning("EnemyPlayerClone: missing tool scene for " + _loadout_weapon->get_display_name());
        return;
    }
    Node* placed = _tool_pivot->add_child(std::move(node));
    _current_tool = WeakRef<Node>(placed);
    // The attack code branches on these bits, not on the item, so they must describe the scene
    // that was actually placed.
    _tool_bits = PlayerToolKind::of(placed);
    auto* tool = dynamic_cast<ToolScene*>(placed);
    if (tool != nullptr) tool->setup(this, _loadout_weapon);
    if (_tool_bits & PlayerToolKind::RANGED) _is_ranged_loadout = true;
    _is_staff = (_tool_bits & PlayerToolKind::STAFF) != 0;
    // The clone releases every bolt and volley itself: the weapon never fires at the end of its clip.
    if (auto* ranged = dynamic_cast<RangedToolScene*>(placed)) {
        // The weapon's own handler is removed before the clone's is connected; with both in place,
        // one clip end could fire twice.
        ranged->disconnect_animation_finished();
        if (AnimationPlayer* ap = ranged->get_animation_player()) {
            // The handler keeps the id and looks the clone up at each call, so a signal arriving
            // after the clone is gone finds null and stops.
            const ObjectID id = get_instance_id();
            ap->animation_finished.connect(
                [id](const std::string& animation) {
                    auto* self = object_from_id<EnemyPlayerClone>(id);
                    if (self == nullptr) return;
                    ToolScene* t = self->get_current_tool();
                    // A skill cast that fires no bolts ends as the staff itself ends it (its crystal or
                    // summon stays); a shot's end is the clone's own release.
                    if (t != nullptr && t->is_skill_burst_active() && !t->skill_uses_attack_projectiles()) {
                        if (auto* r = dynamic_cast<RangedToolScene*>(t)) r->on_animation_finished(animation);
                        return;
                    }
                    // Takes the token at the moment the clip ends, so the release counts for the
                    // current shot. If the fallback timer has already consumed it, nothing more is
                    // fired.
                    self->on_staff_release(animation, self->_staff_volley_token);
                },
                this);
        }
    }
    _apply_weapon_damage_and_source();
    _refresh_equipped_visual_stats();
    // attack_range is what the attack code scales for openers, chains and skill reach, so it has
    // to follow the weapon.
    attack_range = RaidPlayerSaveCatalog::_attack_range_for_weapon(_loadout_weapon.get());
}

// The weapon's hit area strikes the clone's foes with the clone's numbers: the player for a hostile
// clone, the monsters for an allied summon.
void EnemyPlayerClone::_apply_weapon_damage() {
    ToolScene* t = get_current_tool();
    if (HitArea2D* hit = t != nullptr ? t->get_hit_area() : nullptr)
        hit->set_damage(_get_defender_hit_base_damage(1.0));
}

// Sets damage, layers and source together. The layer says whose hit it is and the mask whom it can
// find, so the two must change as a pair when the role differs.
void EnemyPlayerClone::_apply_weapon_damage_and_source() {
    ToolScene* t = get_current_tool();
    if (t == nullptr) return;
    HitArea2D* hit = t->get_hit_area();
    if (hit == nullptr) return;
    hit->set_damage(_get_defender_hit_base_damage(1.0));
    if (_role == Role::JUSTICE_SUMMON) {
        hit->set_collision_layer(PhysicsLayers::PLAYER_HITS);
        hit->set_collision_mask(PhysicsLayers::ENEMY_HURT);
    } else {
        hit->set_collision_layer(PhysicsLayers::RAID_DEFENDER_HITS);
        hit->set_collision_mask(PhysicsLayers::PLAYER_HURT);
    }
    WeaponAiWielderUtil::assign_weapon_hit_source(hit, this);
}

// ---------------------------------------------------------------- the gear

void EnemyPlayerClone::_apply_equip_from_profile() {
    if (!_profile) return;
    std::shared_ptr<ItemDataEquip> helmet, armour;
    for (const Json& entry : _profile->defender_equip_slots) {
        if (entry.is_null()) continue;
        auto piece = ItemDisplay::resolve_equip(ItemPersistence::deserialize_item(entry));
        if (!piece) continue;
        if (!helmet && dynamic_cast<ItemDataEquipHelmet*>(piece.get())) helmet = piece;
        if (!armour && dynamic_cast<ItemDataEquipArmor*>(piece.get())) armour = piece;
    }
    _current_helmet = WeakRef<Node>(_equip_gear_visual(_helmet_node, helmet));
    _current_armor = WeakRef<Node>(_equip_gear_visual(_armor_node, armour));
}

// Returns the placed node, or null when nothing was put on. Without a piece the anchor keeps its
// children; a piece that names no scene still clears them.
Node* EnemyPlayerClone::_equip_gear_visual(Node2D* anchor, const std::shared_ptr<ItemDataEquip>& piece) {
    if (anchor == nullptr || !piece) return nullptr;
    for (Node* old : anchor->get_children()) old->queue_free();
    if (piece->equip_scene.empty()) return nullptr;
    std::unique_ptr<Node> node = SceneRegistry::instantiate(piece->equip_scene);
    if (!node) return nullptr;
    // Ownership goes to the anchor; the caller keeps only a weak reference.
    Node* placed = anchor->add_child(std::move(node));
    if (auto* worn = dynamic_cast<WornEquipVisual*>(placed)) worn->setup(this, piece);
    sync_marks(placed, piece.get());
    return placed;
}

// Brings gear and weapon up to date with their items; the pose resets below also end here. Freed
// or missing pieces give null and are passed over.
void EnemyPlayerClone::_refresh_equipped_visual_stats() {
    for (Node* n : {_current_helmet.get(), _current_armor.get()})
        if (auto* worn = dynamic_cast<WornEquipVisual*>(n)) {
            worn->apply_stats();
            sync_marks(n, worn->current_equip_data.get());
        }
    if (ToolScene* t = get_current_tool()) {
        // The tool applies its own stats first and the clone's damage, layers and source follow,
        // so the clone's values are the last ones written to the hit area.
        t->apply_stats();
        _apply_weapon_damage_and_source();
        sync_marks(t, _loadout_weapon.get());
    }
}

// ---------------------------------------------------------------- locomotion and poses

void EnemyPlayerClone::_restore_body_equip_anchor_transforms() {
    set_rest(_helmet_node, BODY_HELMET_ANCHOR_POS, {1.0f, 1.0f});
    set_rest(_armor_node, BODY_ARMOR_ANCHOR_POS, BODY_ARMOR_ANCHOR_SCALE);
    set_rest(_tool_pivot, BODY_TOOL_ANCHOR_POS, BODY_TOOL_ANCHOR_SCALE);
}

// Chooses run or walk while chasing and idle in any other state. The anchors are reset afterwards,
// since a clip change can leave them where the previous clip put them.
void EnemyPlayerClone::_play_body_locomotion_anim() {
    if (_body_anim_player == nullptr) return;
    if (active_state == State::CHASE) {
        const char* clip = _body_anim_player->has_animation("run") ? "run" : "walk";
        _body_anim_player->set_speed_scale(_ai_is_sprinting ? SPRINT_ANIM_SPEED : 1.0);
        // play is called only for a different or stopped clip, so repeated calls do not start the
        // loop again.
        if (_body_anim_player->get_current_animation() != clip || !_body_anim_player->is_playing())
            _body_anim_player->play(clip);
    } else if (_body_anim_player->has_animation("idle")) {
        _body_anim_player->set_speed_scale(1.0);
        if (_body_anim_player->get_current_animation() != "idle" || !_body_anim_player->is_playing())
            _body_anim_player->play("idle");
    }
    _restore_body_equip_anchor_transforms();
}

void EnemyPlayerClone::_sync_walk_animation_speed() {
    // The base goes first because the walking speed is then copied from its animation player,
    // which keeps the visible body in step with the hidden one.
    Enemy::_sync_walk_animation_speed();
    if (_body_anim_player == nullptr || active_state != State::CHASE) return;
    _body_anim_player->set_speed_scale(
        _ai_is_sprinting ? SPRINT_ANIM_SPEED : (animation_player ? animation_player->get_speed_scale() : 1.0));
}

// Brings the body back to rest after an action. The reset clip comes before the anchors, so the
// clone's fixed positions win over whatever that clip sets.
void EnemyPlayerClone::_reset_body_visual_pose() {
    if (_body_anim_player != nullptr) {
        _body_anim_player->set_speed_scale(1.0);
        if (_body_anim_player->has_animation(ToolScene::ANIM_RESET)) {
            _body_anim_player->play(ToolScene::ANIM_RESET);
            // Advancing by zero applies the first frame at once; otherwise the old pose would
            // remain until the next animation update.
            _body_anim_player->advance(0.0);
        }
    }
    if (_hand_pivot != nullptr) _hand_pivot->set_rotation(0.0f);
    _restore_body_equip_anchor_transforms();
    _refresh_equipped_visual_stats();
}

// Does for the weapon what _reset_body_visual_pose does for the body. The stats refresh comes
// last, so it works on a weapon already at rest.
void EnemyPlayerClone::_reset_equipped_weapon_visual_anim() {
    ToolScene* t = get_current_tool();
    if (t == nullptr) return;
    if (AnimationPlayer* ap = t->get_animation_player()) {
        ap->stop();
        if (ap->has_animation(ToolScene::ANIM_RESET)) {
            ap->play(ToolScene::ANIM_RESET);
            ap->advance(0.0);
        }
    }
    _refresh_equipped_visual_stats();
}

// ---------------------------------------------------------------- poise outline

void EnemyPlayerClone::_set_poise_outline(bool on) {
    // Switching on always applies it (again); switching off an outline that is off does nothing.
    if (!on && !_poise_outline_on) return;
    _poise_outline_on = on;
    // Before the rig exists the outline goes on the base visuals instead.
    Node* root = _player_visuals != nullptr ? static_cast<Node*>(_player_visuals) : visuals;
    if (root == nullptr) return;
    if (on)
        PoiseGlowUtil::apply_poise(root, {_hand_pivot});
    else
        PoiseGlowUtil::clear_poise(root);
}

// ---------------------------------------------------------------- the element crystal slot

void EnemyPlayerClone::register_element_staff_crystal(Node* crystal) {
    if (crystal != nullptr && is_instance_valid(crystal)) _element_crystal = WeakRef<Node>(crystal);
}

// Null clears whatever is held. A given crystal clears the slot only if it is the one stored, so
// an older crystal going away cannot remove its successor.
void EnemyPlayerClone::clear_element_staff_crystal(Node* crystal) {
    if (crystal != nullptr && crystal != _element_crystal.get()) return;
    _element_crystal = WeakRef<Node>();
}

// The reference is weak, so this gives null once the crystal has been freed, even if nobody
// cleared the slot.
Node* EnemyPlayerClone::get_element_staff_crystal() const { return _element_crystal.get(); }
