/*
 * Turns a weapon hit that has already landed into follow-up effects: lightning, burn, venom
 * stacks, afterglow orbs, curse formations and element orbs. There is one path each for the
 * player, a defender clone and an ally summon; each filters out hits without damage, reads the
 * weapon's affix and power, then runs the matching procs in a fixed order. A proc can destroy the
 * target or change the weapon, so the paths hold the item through a shared pointer and test object
 * ids again between steps. The rolls share one random source, and the player's formations share a
 * cooldown table and a scene-tree group that caps them.
 */
#include "src/resources/services/weapon_affix_effects.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/scenes/effects/afterglow/afterglow_orb.hpp"
#include "src/scenes/effects/thunder/thunder_effect_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

// A live node of another type gives null too, so valid<PlayerBody> also tests that the hit party
// is a player body.
template <class T>
T* valid(Node* node) {
    if (node == nullptr || !ObjectDB::is_valid(node->get_instance_id())) return nullptr;
    return dynamic_cast<T*>(node);
}

// A node without a 2D position yields the zero vector, which the curse formation code reads as "no
// position" and replaces with the player's own.
Vector2 global_position_of(Node* node) {
    auto* n2d = dynamic_cast<Node2D*>(node);
    return n2d != nullptr ? n2d->get_global_position() : Vector2();
}

} // namespace

// The reserves are capacity, not limits: they let the tables fill without reallocating during
// play. The split pools get 16 slots each, one above their cap of 15.
WeaponAffixEffects::WeaponAffixEffects() {
    set_name(NODE_NAME);
    _rng.randomize();
    _dot_enemies.reserve(320);
    _dot_players.reserve(4);
    _active_player_staff_splits.reserve(STAFF_SPLIT_MAX_ACTIVE_PLAYER + 1);
    _active_other_staff_splits.reserve(STAFF_SPLIT_MAX_ACTIVE_OTHER + 1);
}

// A source handed in through set_random_source wins over the built-in generator, which makes the
// rolls below repeatable.
double WeaponAffixEffects::randf() { return _random ? _random() : _rng.randf(); }

// Weak or missing power never drops below the base effect: null gives 1, 0.4 gives 1, 1.5 stays
// 1.5. The finite test is needed because infinity would pass straight through std::max.
double WeaponAffixEffects::affix_power_of(const ItemDataTool* tool) {
    if (tool == nullptr) return 1.0;
    const double p = tool->affix_power_mult;
    return std::isfinite(p) ? std::max(1.0, p) : 1.0;
}

// The pointer returned does not own the item. A caller that runs procs must also hold the
// wielder's shared pointer, as the defender path does.
ItemDataTool* WeaponAffixEffects::clone_weapon_data(Node* clone) {
    auto* wielder = dynamic_cast<AiWeaponWielder*>(clone);
    if (wielder == nullptr) return nullptr;
    return wielder->get_weapon_tool_data().get();
}

void WeaponAffixEffects::_process(double delta) { update_damage_over_time(delta); }

// ------------------------------------------------------------------------------------------ the player

void WeaponAffixEffects::apply_player_weapon_hit_effects(Node* player, Node* enemy, int64_t dealt,
                                                         bool staff_exclusive_procs, bool from_curse_formation) {
    if (dealt <= 0 || valid<Node>(player) == nullptr || valid<Node>(enemy) == nullptr) return;
    // Marked before any proc runs, so the mark is already set if a proc kills the enemy.
    if (auto* marked = dynamic_cast<Enemy*>(enemy)) marked->mark_damaged_by_player();
    on_player_hit(player, enemy, dealt, staff_exclusive_procs, from_curse_formation);
}

// Does not test dealt itself; apply_player_weapon_hit_effects does that first, so a direct caller
// has to pass a hit that really did damage. The curse formation comes before the weapon lookup
// because it also works bare-handed, while everything after the lookup needs a weapon.
void WeaponAffixEffects::on_player_hit(Node* player, Node* enemy, int64_t dealt, bool staff_exclusive_procs,
                                       bool from_curse_formation) {
    auto* body = valid<PlayerBody>(player);
    if (body == nullptr || valid<Node>(enemy) == nullptr) return;
    // A hit dealt by a formation must not place another one, or formations would keep feeding
    // themselves.
    if (!from_curse_formation) {
        // The id is taken while the enemy is known to exist; afterwards only the id may be asked,
        // since the pointer could refer to a destroyed object.
        const ObjectID enemy_id = enemy->get_instance_id();
        _try_trigger_curse_formation_on_player_hit(player, enemy);
        if (!ObjectDB::is_valid(enemy_id) || valid<PlayerBody>(player) == nullptr) return;
    }
    auto* tool = dynamic_cast<ToolScene*>(body->get_current_tool_node());
    if (tool == nullptr || !tool->get_current_tool_data_tool()) return;
    // Keep the item alive through the hooks below (a hook may swap the tool).
    const std::shared_ptr<ItemDataTool> weapon = tool->get_current_tool_data_tool();
    const ObjectID enemy_id = enemy->get_instance_id();
    // The tool's own hook runs before the affix procs and may end the enemy, hence the test right
    // after it.
    tool->on_weapon_hit(enemy, dealt);
    if (!ObjectDB::is_valid(enemy_id) || valid<PlayerBody>(player) == nullptr) return;

    const double p = affix_power_of(weapon.get());
    // A reference into the item, valid for the rest of the method only because weapon shares
    // ownership.
    const std::string& affix = weapon->affix_id;
    if (affix == "thunder") {
        _apply_thunder(enemy, p);
        if (!ObjectDB::is_valid(enemy_id)) return;
    } else if (affix == "staff_afterglow") {
        // Two gates: the hit must allow staff-only procs and the weapon must be a staff, so the
        // affix on any other weapon does nothing here.
        if (staff_exclusive_procs && ToolAffix::is_staff_weapon_tool(weapon.get()))
            _apply_staff_afterglow(player, enemy, *weapon, p);
    }

    auto* sets = autoload<BossSetEffects>();
    // Weapon and set do not add up; the larger power is applied once. A flame weapon at 1.2 with a
    // set grant of 1.5 burns at 1.5, not 2.7. With neither source the value stays 0 and nothing is
    // applied. Venom below follows the same rule.
    double flame = affix == "flame" ? p : 0.0;
    if (sets != nullptr && sets->has_granted_affix("flame"))
        flame = std::max(flame, sets->get_granted_affix_power_mult("flame"));
    if (flame > 0.0) _apply_flame(enemy, flame);

    double venom = affix == "venom" ? p : 0.0;
    if (sets != nullptr && sets->has_granted_affix("venom"))
        venom = std::max(venom, sets->get_granted_affix_power_mult("venom"));
    if (venom > 0.0) _apply_venom(enemy, venom);
    // Comes last and tests the enemy again, because the burn or venom just applied may have ended
    // it.
    if (sets != nullptr && sets->has_granted_affix("element_orb") && ObjectDB::is_valid(enemy_id))
        _try_element_mage_set_orb_proc(player, enemy, *weapon);
}

// ------------------------------------------------------------------------------------------ set procs

void WeaponAffixEffects::_try_trigger_curse_formation_on_player_hit(Node* player, Node* enemy) {
    auto* sets = autoload<BossSetEffects>();
    if (sets == nullptr || !sets->has_curse_formation_on_hit()) return;
    auto* body = valid<PlayerBody>(player);
    if (body == nullptr || valid<Node>(enemy) == nullptr) return;
    const uint64_t now = Time::get_ticks_msec();
    // A player seen for the first time gets a deadline of 0, so the first hit passes. A hit at
    // 1000 ms sets 1200: one at 1100 is ignored, one at 1200 places the next formation. The
    // deadline is kept per player body and is spent even if the spawn below places nothing.
    uint64_t& deadline = _curse_formation_cd[player->get_instance_id().value];
    if (now < deadline) return;
    deadline = now + CURSE_FORMATION_TRIGGER_CD_MSEC;
    Vector2 at = global_position_of(enemy);
    if (at == Vector2()) at = body->get_global_position();
    int64_t base = CURSE_FORMATION_NO_WEAPON_BASE;
    if (auto* tool = dynamic_cast<ToolScene*>(body->get_current_tool_node()))
        if (const auto& data = tool->get_current_tool_data_tool()) base = data->get_effective_base_damage();
    double mult = sets->get_curse_formation_damage_mult();
    // Zero is a legal multiplier and is kept; only negative or non-finite values fall back to the
    // catalog default.
    if (!std::isfinite(mult) || mult < 0.0) mult = BossSetCatalog::DEFAULT_CURSE_FORMATION_DAMAGE_MULT;
    // Rounds half away from zero, then lifts to at least 1: base 25 at 0.5 is 12.5 and ticks for
    // 13, while base 100 at 0 still ticks for 1.
    const double scaled = std::round(double(base) * mult);
    const int64_t per_tick = std::isfinite(scaled) ? std::max<int64_t>(1, int64_t(scaled)) : 1;
    // Radius 50, fuse 0.5 s, active 1.6 s, one tick each 0.5 s. Since strikes_player stays false
    // and the source is a player body, this formation counts toward the cap.
    spawn_player_curse_formation(player->get_parent(), at, 50.0, 0.5, 1.6, per_tick, 0.5, player);
}

void WeaponAffixEffects::_try_element_mage_set_orb_proc(Node* player, Node* enemy, const ItemDataTool& weapon) {
    if (randf() > BossSetCatalog::ELEMENT_MAGE_SET_ORB_CHANCE) return;
    auto* body = valid<PlayerBody>(player);
    auto* target = dynamic_cast<Node2D*>(enemy);
    Node* parent = body != nullptr ? body->get_parent() : nullptr;
    if (target == nullptr || parent == nullptr) return;
    const Vector2 spawn = body->get_global_position();
    Vector2 aim;
    // Aim falls back in steps: the full player's auto-aim point, then the centre of the enemy's
    // hurt area, then the enemy's own position.
    if (auto* full = dynamic_cast<Player*>(body)) {
        aim = full->get_enemy_auto_aim_point(enemy);
    } else if (auto* e = dynamic_cast<Enemy*>(enemy);
               e != nullptr && e->get_hurt_area() != nullptr && is_instance_valid(e->get_hurt_area())) {
        aim = e->get_hurt_area()->get_global_position();
    } else {
        aim = target->get_global_position();
    }
    Vector2 dir = aim - spawn;
    // With player and target on the same spot there is no direction to normalize, so the orb flies
    // to the right.
    dir = dir.length_squared() < 1e-8f ? Vector2(1.0f, 0.0f) : dir.normalized();
    const int64_t damage = std::max<int64_t>(1, weapon.get_effective_base_damage());
    double mult = weapon.get_effective_range_multiplier();
    if (!std::isfinite(mult) || mult <= 0.0) mult = 1.0;
    // A range multiplier of 1.5 gives a range of 720 and a travel distance of 864, which is 1.2
    // times the range.
    const double range = ELEMENT_ORB_SPLIT_RANGE_BASE * mult;
    auto orb = std::make_unique<PlayerElementOrb>();
    orb->set_suppress_staff_exclusive_affixes(true);
    orb->set_allow_staff_split(true);
    orb->setup(spawn, target, dir, damage, ELEMENT_ORB_SPLIT_SPEED, player, ELEMENT_ORB_TRAVEL_MULT * range, range);
    // The orb joins the level at the end of the frame (this runs inside a hit).
    PlayerElementOrb* raw = orb.release();
    const ObjectID parent_id = parent->get_instance_id();
    // The parent is captured by id because it may be gone when this runs. The lambda takes
    // ownership of the orb first, so the early return destroys it instead of leaking it.
    call_deferred([raw, parent_id]() {
        std::unique_ptr<Node> owned(raw);
        auto* p = dynamic_cast<Node*>(ObjectDB::get_instance(parent_id));
        if (p == nullptr || !p->is_inside_tree()) return;
        p->add_child(std::move(owned));
    });
}

// ------------------------------------------------------------------------------------------ curse formations

std::vector<CurseGroundHazard*> WeaponAffixEffects::live_player_curse_formations(SceneTree* tree) {
    std::vector<CurseGroundHazard*> out;
    if (tree == nullptr || !tree->has_group(CURSE_FORMATION_PLAYER_GROUP)) return out;
    for (Node* n : tree->get_group_members(CURSE_FORMATION_PLAYER_GROUP))
        if (auto* c = dynamic_cast<CurseGroundHazard*>(n); c != nullptr && !c->is_queued_for_deletion())
            out.push_back(c);
    return out;
}

CurseGroundHazard* WeaponAffixEffects::spawn_player_curse_formation(Node* parent_node, Vector2 pos, double radius,
                                                                    double fuse_sec, double active_sec,
                                                                    int64_t per_tick, double tick_interval,
                                                                    Node* damage_source, bool strikes_player) {
    if (parent_node == nullptr || !parent_node->is_inside_tree()) return nullptr;
    // Hostile formations and those without a player source neither join the group nor count toward
    // the cap, so they cannot push out the player's own.
    const bool players = !strikes_player && valid<PlayerBody>(damage_source) != nullptr;
    if (players) {
        // The oldest of the player's live formations goes; ones already leaving are not counted, so
        // several placed in one frame each free a different one and the cap holds.
        int64_t alive = 0;
        CurseGroundHazard* oldest = nullptr;
        for (Node* n : parent_node->get_tree()->get_group_members(CURSE_FORMATION_PLAYER_GROUP)) {
            auto* c = dynamic_cast<CurseGroundHazard*>(n);
            if (c == nullptr || c->is_queued_for_deletion()) continue;
            // The first live member is taken as the oldest, which relies on the group listing its
            // members in the order they were placed.
            if (oldest == nullptr) oldest = c;
            ++alive;
        }
        // With 8 alive the oldest is queued for deletion, leaving 7 that count, and the new one
        // makes 8 again.
        if (alive >= MAX_PLAYER_CURSE_FORMATIONS && oldest != nullptr) oldest->queue_free();
    }
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CURSE_FORMATION_SCENE);
    // A failed load or a scene of another type both end as null here, and made destroys whatever
    // was built.
    auto* circle = dynamic_cast<CurseGroundHazard*>(made.get());
    if (circle == nullptr) return nullptr;
    circle->set_position(pos);
    circle->setup(radius, fuse_sec, active_sec, per_tick, tick_interval, per_tick, strikes_player, damage_source);
    if (players) circle->add_to_group(CURSE_FORMATION_PLAYER_GROUP);
    parent_node->add_child(std::move(made));
    // Before add_child the point could only be set as a local position; under a parent with its
    // own offset that would be elsewhere, so the global point is set again once the parent is
    // known.
    circle->set_global_position(pos);
    return circle;
}

void WeaponAffixEffects::_apply_thunder(Node* enemy, double power) {
    const double chance = std::clamp(ToolAffix::get_legendary_lightning_chance(power), 0.0, 1.0);
    // The roll succeeds up to and including the chance: at 0.25, a roll of 0.25 strikes and 0.26
    // does not.
    if (randf() > chance) return;
    // The effect plays before the damage, because the damage may destroy the enemy it is shown on.
    // Callers must test the enemy again after this method.
    ThunderEffectVfx::play(enemy);
    if (auto* target = dynamic_cast<CombatDamageTarget*>(enemy))
        target->take_damage(int64_t(std::llround(ToolAffix::get_legendary_lightning_damage(power))), false);
}

void WeaponAffixEffects::_apply_staff_afterglow(Node* player, Node* enemy, const ItemDataTool& weapon, double power) {
    auto* at = dynamic_cast<Node2D*>(enemy);
    Node* parent = player->get_parent();
    if (at == nullptr || parent == nullptr) return;
    AfterglowOrb::spawn_or_refresh(parent, at->get_global_position(), player, weapon.get_effective_base_damage(),
                                   power);
}

// ------------------------------------------------------------------------------------------ the clones

void WeaponAffixEffects::apply_defender_weapon_hit_effects(Node* defender, Node* hit_player, int64_t dealt,
                                                           Vector2 hit_world_pos, Node* staff_proj) {
    if (dealt <= 0 || valid<Node>(defender) == nullptr || valid<PlayerBody>(hit_player) == nullptr) return;
    ItemDataTool* weapon = clone_weapon_data(defender);
    if (weapon == nullptr) return;
    // Keeps the item alive for the whole method; weapon and the affix reference below both point
    // into it.
    const std::shared_ptr<ItemDataTool> keep = dynamic_cast<AiWeaponWielder*>(defender)->get_weapon_tool_data();
    const double p = affix_power_of(weapon);
    const std::string& affix = weapon->affix_id;
    const ObjectID player_id = hit_player->get_instance_id();
    if (affix == "flame") {
        apply_weapon_burn_to_player(hit_player, p);
    } else if (affix == "thunder") {
        const double chance = std::clamp(ToolAffix::get_legendary_lightning_chance(p), 0.0, 1.0);
        if (randf() <= chance) {
            ThunderEffectVfx::play(hit_player);
            if (auto* body = valid<PlayerBody>(hit_player))
                body->take_damage(int64_t(std::llround(ToolAffix::get_legendary_lightning_damage(p))), 0.0, false,
                                  defender);
        }
    } else if (affix == "staff_afterglow") {
        if (ToolAffix::is_staff_weapon_tool(weapon))
            _apply_defender_staff_afterglow(defender, hit_player, *weapon, p, hit_world_pos);
    }
    // Lightning or burn may have ended the player, and the defender may be gone as well; venom and
    // split need both.
    if (!ObjectDB::is_valid(player_id) || valid<Node>(defender) == nullptr) return;
    double venom = affix == "venom" ? p : 0.0;
    // Read outside the affix branches, so a clone with a set bonus poisons with any weapon. The
    // larger power wins and adds one application, not two.
    if (auto* wielder = dynamic_cast<AiWeaponWielder*>(defender))
        venom = std::max(venom, wielder->get_boss_set_venom_power_mult());
    if (venom > 0.0)
        apply_enemy_attack_poison_to_player(hit_player, ToolAffix::get_legendary_poison_stack_damage(venom),
                                            ToolAffix::get_legendary_poison_duration(venom),
                                            ToolAffix::LEGENDARY_POISON_MAX_STACKS);
    // Runs whatever the weapon's affix is, after the other procs.
    _proc_defender_staff_split_on_hit(defender, hit_player, dealt, staff_proj, hit_world_pos);
}

void WeaponAffixEffects::apply_ally_summon_weapon_hit_effects(Node* summon, Node* enemy, int64_t dealt,
                                                              Vector2 hit_world_pos, Node* staff_proj,
                                                              bool staff_exclusive_procs) {
    if (dealt <= 0 || valid<Node>(summon) == nullptr || valid<Node>(enemy) == nullptr) return;
    // Other summons get no affix procs from this entry, and their hits do not mark the enemy here.
    if (!WeaponAiWielderUtil::is_justice_summon(summon)) return;
    auto* wielder = dynamic_cast<AiWeaponWielder*>(summon);
    const std::shared_ptr<ItemDataTool> weapon = wielder != nullptr ? wielder->get_weapon_tool_data() : nullptr;
    if (!weapon) return;
    if (auto* marked = dynamic_cast<Enemy*>(enemy)) marked->mark_damaged_by_player();
    const double p = affix_power_of(weapon.get());
    const std::string& affix = weapon->affix_id;
    const ObjectID enemy_id = enemy->get_instance_id();
    if (affix == "flame") {
        _apply_flame(enemy, p);
    } else if (affix == "thunder") {
        _apply_thunder(enemy, p);
    } else if (affix == "staff_afterglow") {
        if (staff_exclusive_procs && ToolAffix::is_staff_weapon_tool(weapon.get()))
            _apply_ally_summon_staff_afterglow(summon, enemy, *weapon, p, hit_world_pos);
    }
    if (!ObjectDB::is_valid(enemy_id) || valid<Node>(summon) == nullptr) return;
    double venom = affix == "venom" ? p : 0.0;
    // No null test is needed: weapon is only set when wielder exists, and the summon was tested
    // again just above.
    venom = std::max(venom, wielder->get_boss_set_venom_power_mult());
    if (venom > 0.0) _apply_venom(enemy, venom);
    _proc_ally_summon_staff_split_on_hit(summon, enemy, dealt, staff_proj, hit_world_pos);
}

void WeaponAffixEffects::_apply_defender_staff_afterglow(Node* defender, Node* player, const ItemDataTool& weapon,
                                                         double power, Vector2 hit_world_pos) {
    Node* parent = defender->get_parent();
    if (parent == nullptr) return;
    AfterglowOrb::spawn_or_refresh_for_defender(parent, hit_world_pos, defender, player,
                                                weapon.get_effective_base_damage(), power);
}

void WeaponAffixEffects::_apply_ally_summon_staff_afterglow(Node* summon, Node* enemy, const ItemDataTool& weapon,
                                                            double power, Vector2 hit_world_pos) {
    Node* parent = summon->get_parent();
    if (parent == nullptr || dynamic_cast<Node2D*>(enemy) == nullptr) return;
    // A hit point near zero means none was given, so the orb appears at the enemy. The defender
    // variant uses the hit point as passed.
    const Vector2 at = hit_world_pos.is_zero_approx() ? global_position_of(enemy) : hit_world_pos;
    AfterglowOrb::spawn_or_refresh_for_ally_summon(parent, at, summon, weapon.get_effective_base_damage(), power);
}
