/*
 * Turns the affixes on the worn gear, and those granted by boss sets, into counted values, then
 * runs timers and answers combat calls from them. refresh_from_player does the recount; the
 * damage, thorns and revive calls run it before they read the values, while _process works from
 * the last result. Counted values are rebuilt at each recount, whereas run-time state such as the
 * recharge timers, the poise phase and the used-up revive carries over. The effect nodes belong to
 * the player's visuals and are held here only through weak references.
 */
#include "src/resources/services/equip_affix_effects.hpp"

#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/effects/thorns/thorns_effect_vfx.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// The equipment slots in their walking order.
constexpr int64_t kSlotOrder[] = {InventoryDataEquip::HELMET, InventoryDataEquip::ARMOR, InventoryDataEquip::NECKLACE,
                                  InventoryDataEquip::GLOVES, InventoryDataEquip::PANTS, InventoryDataEquip::SHOES};

// Answers null for a slot outside the list, an empty slot or an item that does not resolve to
// equipment, so callers need only one null test.
std::shared_ptr<ItemDataEquip> worn_piece(InventoryDataEquip& equip, int64_t slot) {
    if (slot < 0 || slot >= int64_t(equip.slot_datas.size())) return nullptr;
    const auto& s = equip.slot_datas[size_t(slot)];
    if (!s || !s->has_item()) return nullptr;
    return ItemDisplay::resolve_equip(s->get_item_data());
}

} // namespace

EquipAffixEffects::EquipAffixEffects() { set_name(NODE_NAME); }

// A player queued for deletion still exists until the queue is flushed, but counts as gone here,
// so no effect is attached to a body about to vanish.
Player* EquipAffixEffects::_valid_player() {
    if (Player* p = _player.get(); p && !p->is_queued_for_deletion()) return p;
    return nullptr;
}

// ------------------------------------------------------------------------------------------------ frame

void EquipAffixEffects::_process(double delta) {
    // Poise runs before the player tests, so an active phase still expires and its cooldown still
    // advances while there is no player or the player is dead.
    _tick_poise(delta);
    Player* p = _valid_player();
    if (!p) {
        // Finding the player again only replaces the reference. The counted values stay as the
        // last refresh_from_player left them.
        _remove_visual(_shield_visual);
        auto* pm = autoload<PlayerManager>();
        _player = WeakRef<Player>(pm ? dynamic_cast<Player*>(pm->get_player()) : nullptr);
        p = _valid_player();
        if (!p) return;
    }
    // At zero health the shield recharge, regeneration and pickup all stand still. Without this
    // stop, regeneration could heal a dead player back above zero.
    if (!p->health_component || p->health_component->get_current_health() <= 0) {
        _remove_visual(_shield_visual);
        _reset_poise();
        return;
    }
    _tick_aegis(delta);
    _tick_regeneration(delta);
    _tick_collector(delta);
}

// ------------------------------------------------------------------------------------------------ recount

void EquipAffixEffects::_reset_counted_values() {
    // Only the counted values go back to their defaults. The shield charge, the timers and the
    // used-up revive are left alone, because a recount happens in the middle of combat and must
    // not refill them.
    _has_aegis = false;
    _aegis_cooldown_sec = EquipAffix::LEGENDARY_AEGIS_COOLDOWN_SEC;
    _undying_regen_amount = 0.0;
    _thorns_reflect_ratio = 0.0;
    _has_holy = false;
    _holy_revive_hp_ratio = EquipAffix::LEGENDARY_HOLY_REVIVE_HP_RATIO;
    _holy_invincible_sec = EquipAffix::LEGENDARY_HOLY_INVINCIBLE_SEC;
    _collector_active = false;
    _has_poise = false;
    _poise_duration_sec = EquipAffix::LEGENDARY_POISE_DURATION_SEC;
    _poise_cooldown_sec = EquipAffix::LEGENDARY_POISE_COOLDOWN_SEC;
    _set_regen_amount = 0.0;
}

// The five flags belong to one recount and make the first source of an affix win; later ones
// neither stack nor replace it. With aegis on both helmet and armour, the helmet's power sets the
// cooldown, since its slot is walked first. Ids without a branch change nothing here: "collector"
// and "bright" are read from their own slots elsewhere.
void EquipAffixEffects::_apply_affix(const std::string& id, double power, bool worn, bool& aegis, bool& undying,
                                     bool& thorns, bool& holy, bool& poise) {
    (void)worn;
    if (id == "aegis" && !aegis) {
        aegis = true;
        _has_aegis = true;
        _aegis_cooldown_sec = EquipAffix::get_legendary_aegis_cooldown_sec(power);
    } else if (id == "undying" && !undying) {
        undying = true;
        _undying_regen_amount = EquipAffix::get_legendary_undying_regen_amount(power);
    } else if (id == "thorns" && !thorns) {
        thorns = true;
        _thorns_reflect_ratio = EquipAffix::get_legendary_thorns_reflect_ratio(power);
    } else if (id == "holy" && !holy) {
        holy = true;
        _has_holy = true;
        _holy_revive_hp_ratio = EquipAffix::get_legendary_holy_revive_hp_ratio(power);
        _holy_invincible_sec = EquipAffix::get_legendary_holy_invincible_sec(power);
    } else if (id == "poise" && !poise) {
        poise = true;
        _has_poise = true;
        _poise_duration_sec = EquipAffix::get_legendary_poise_duration_sec(power);
        _poise_cooldown_sec = EquipAffix::get_legendary_poise_cooldown_sec(power);
    }
}

// Rebuilds the counted values from the given player, then reconciles the shield and poise with the
// result. The order matters: the old aegis flag and poise state are taken before the reset, as the
// steps at the end compare against them. A null player, or a node that is not a Player, leaves no
// worn affixes and so drops the shield and any active poise.
void EquipAffixEffects::refresh_from_player(Node* player_node) {
    Player* player = dynamic_cast<Player*>(player_node);
    _player = WeakRef<Player>(player);
    const bool had_aegis = _has_aegis;
    const PoiseSnapshot saved{_poise_active, _poise_ready, _poise_cooldown_timer, _poise_active_timer};
    _reset_counted_values();
    if (auto* ads = autoload<CollectorRewardSource>(CollectorRewardSource::NODE_NAME);
        ads && ads->is_collector_buff_active())
        _collector_active = true;
    auto* sets = autoload<BossSetEffects>();
    std::shared_ptr<InventoryDataEquip> equip = player ? player->get_equip_inventory_data() : nullptr;
    // The sets must recount before their regeneration and granted affixes are read below,
    // otherwise those would describe the gear of an earlier refresh.
    if (sets) sets->refresh_from_player(player);
    if (equip) {
        if (sets) _set_regen_amount = sets->get_health_regen_amount();
        equip->ensure_slot_count();
        // The collector affix counts only on the gloves. The reward buff read above switches it on
        // as well, even with no equipment at all.
        if (auto gloves = worn_piece(*equip, InventoryDataEquip::GLOVES); gloves && gloves->affix_id == "collector")
            _collector_active = true;
        bool aegis = false, undying = false, thorns = false, holy = false, poise = false;
        for (int64_t slot : kSlotOrder) {
            auto piece = worn_piece(*equip, slot);
            if (!piece || piece->affix_id.empty()) continue;
            _apply_affix(piece->affix_id, GearMath::effective_power(piece->affix_power_mult), true, aegis, undying,
                         thorns, holy, poise);
        }
        // Set grants come after the worn pieces, so a worn affix takes precedence over the same
        // affix from a set, even when the set's power is higher.
        if (sets)
            for (const auto& g : sets->get_granted_affix_modifiers())
                _apply_affix(g.affix_id, GearMath::effective_power(g.power_mult), false, aegis, undying, thorns, holy,
                             poise);
    }
    // Only the change from no aegis to aegis grants a shield. If aegis was already there, a
    // running recharge continues, so the refresh at each hit does not hand out a new shield.
    if (_has_aegis && !had_aegis)
        _grant_shield();
    else if (!_has_aegis)
        _remove_shield();
    // Poise carries on where it was. The outline is switched on again because the refresh may have
    // brought in a different player body.
    if (_has_poise) {
        _poise_active = saved.active;
        _poise_ready = saved.ready;
        _poise_cooldown_timer = saved.cooldown_timer;
        _poise_active_timer = saved.active_timer;
        if (_poise_active) _set_poise_visual(true);
    } else {
        // Losing poise ends an active phase but keeps the readiness and the cooldown progress, so
        // taking the piece off and putting it back on does not make poise ready. The cooldown
        // stands still meanwhile, because _tick_poise advances it only while the affix is present.
        _poise_ready = saved.ready;
        _poise_cooldown_timer = saved.cooldown_timer;
        if (saved.active) {
            _poise_active = false;
            _poise_active_timer = 0.0;
            _set_poise_visual(false);
        }
    }
}

// ------------------------------------------------------------------------------------------------ aegis

void EquipAffixEffects::_grant_shield() {
    // The shield counts as active even if no visual could be made, so blocking does not depend on
    // the effect node.
    _shield_active = true;
    _aegis_timer = 0.0;
    _attach_shield_visual();
}

void EquipAffixEffects::_remove_shield() {
    _shield_active = false;
    _aegis_timer = 0.0;
    _remove_visual(_shield_visual);
}

// Time accumulates only while the shield is down. _remove_shield sets the timer to zero, so the
// recharge is measured from the moment of the block.
void EquipAffixEffects::_tick_aegis(double delta) {
    if (!_has_aegis || _shield_active) return;
    _aegis_timer += delta;
    if (_aegis_timer >= _aegis_cooldown_sec) _grant_shield();
}

// Returns the damage that is left after the shield: zero when it blocks, otherwise the full
// amount, since the shield takes a whole hit whatever its size. A hit of zero or less returns
// early and does not use up the shield. The refresh comes first, so aegis put on since the last
// recount already blocks this hit.
int64_t EquipAffixEffects::process_incoming_damage(Node* player, int64_t amount) {
    if (amount <= 0) return 0;
    refresh_from_player(player);
    if (_has_aegis && _shield_active) {
        _remove_shield();
        _shield_blocked_last = true;
        return 0;
    }
    _shield_blocked_last = false;
    return amount;
}

// Reading clears the flag, so one block is reported once. A later hit that gets through clears it
// too, so the answer concerns the last positive hit.
bool EquipAffixEffects::consume_shield_block() {
    const bool was = _shield_blocked_last;
    _shield_blocked_last = false;
    return was;
}

// ------------------------------------------------------------------------------------------------ thorns

bool EquipAffixEffects::should_suppress_thorns_for_weapon_skill(Node* attacker) {
    // A player or a clone answers for itself and ends the test. Any other attacker, such as an
    // effect or a hit area, is searched upwards through its parents; the depth of 14 covers the
    // attacker itself and up to 13 ancestors.
    if (!attacker || !is_instance_valid(attacker)) return false;
    if (auto* player = dynamic_cast<Player*>(attacker)) {
        ToolScene* t = player->get_current_tool();
        return t && t->is_skill_burst_active();
    }
    if (auto* clone = dynamic_cast<WeaponSkillAttacker*>(attacker)) return clone->is_attacking_with_weapon_skill();
    Node* n = attacker;
    for (int i = 0; i < THORNS_SKILL_SEARCH_DEPTH && n; ++i, n = n->get_parent()) {
        if (auto* skill = dynamic_cast<WeaponSkillEffect*>(n); skill && skill->is_weapon_skill_effect()) return true;
        if (auto* tool = dynamic_cast<ToolScene*>(n); tool && tool->is_skill_burst_active()) return true;
    }
    return false;
}

// Skill hits are dropped before the recount. A null attacker passes that test, which is why the
// attacker is checked again before the reflection.
void EquipAffixEffects::on_player_damaged(Node* player, int64_t damage_dealt, Node* attacker) {
    if (damage_dealt <= 0 || should_suppress_thorns_for_weapon_skill(attacker)) return;
    refresh_from_player(player);
    if (_thorns_reflect_ratio <= 0.0 || !attacker || !is_instance_valid(attacker)) return;
    ThornsEffectVfx::apply_reflect_burst(player, damage_dealt, _thorns_reflect_ratio, attacker, GameGroups::ENEMY);
}

// ------------------------------------------------------------------------------------------------ holy

bool EquipAffixEffects::try_holy_revive(Node* player_node) {
    refresh_from_player(player_node);
    if (!_has_holy || _holy_consumed) return false;
    Player* player = dynamic_cast<Player*>(player_node);
    if (!player || !player->health_component) return false;
    _holy_consumed = true;
    HealthComponent* health = player->health_component;
    // At a ratio of 0.3, a maximum of 200 gives 60 health. A maximum of 1 gives 0.3, which would
    // round to zero and leave the player dead, so the result is raised to at least 1.
    const int64_t hp =
        std::max<int64_t>(1, GearMath::round_to_int(double(health->get_max_health()) * _holy_revive_hp_ratio));
    health->set_current_health(hp);
    player->show_health_bar();
    player->change_health_bar_value(hp);
    if (player->is_in_dead_state()) {
        // The one way out of DEAD: the body undoes its death (bar, animation, the manager's dead flag).
        if (auto* pm = autoload<PlayerManager>()) pm->is_player_dead = false;
        player->revive_from_dead();
    }
    player->start_invincibility(_holy_invincible_sec);
    _spawn_rebirth_effect(_holy_invincible_sec);
    return true;
}

// Puts combat state back to its start, including the holy revive. Without an argument, the player
// comes from PlayerManager.
void EquipAffixEffects::reset_combat_runtime_state(Node* player_node) {
    _holy_consumed = false;
    _shield_active = false;
    _aegis_timer = 0.0;
    _shield_blocked_last = false;
    _undying_regen_timer = 0.0;
    _collector_scan_timer = 0.0;
    // Clearing this before the refresh below makes worn aegis look newly gained, and that is what
    // grants a fresh shield.
    _has_aegis = false;
    _has_poise = false;
    _collector_active = false;
    // Runs while _player is still set, so the outline is taken off the body that carries it.
    _reset_poise();
    _remove_visual(_shield_visual);
    _remove_visual(_rebirth_visual);
    _player = WeakRef<Player>();
    Player* p = dynamic_cast<Player*>(player_node);
    if (!p) {
        auto* pm = autoload<PlayerManager>();
        p = pm ? dynamic_cast<Player*>(pm->get_player()) : nullptr;
    }
    if (p && is_instance_valid(p)) refresh_from_player(p);
}

// ------------------------------------------------------------------------------------------------ regeneration

void EquipAffixEffects::_tick_regeneration(double delta) {
    // All three sources are summed and share one timer, so they heal together as a single amount.
    double amount = _undying_regen_amount + _set_regen_amount;
    static const CachedAutoload<SkillTreeBodyLink> skill_tree(SkillTreeBodyLink::NODE_NAME);
    if (auto* tree = skill_tree.get()) amount += tree->get_health_regen_bonus();
    Player* p = _valid_player();
    if (amount <= 0.0 || !p || !p->health_component) return;
    HealthComponent* h = p->health_component;
    if (h->get_current_health() >= h->get_max_health()) {
        // Time spent at full health does not count: after the next wound a whole interval passes
        // before the first heal.
        _undying_regen_timer = 0.0;
        return;
    }
    _undying_regen_timer += delta;
    if (_undying_regen_timer < EquipAffix::LEGENDARY_UNDYING_REGEN_INTERVAL_SEC) return;
    // Subtracting keeps the overshoot. If the timer stands 0.02 s past the interval, those 0.02 s
    // count towards the next heal, so frame length does not slow the rate.
    _undying_regen_timer -= EquipAffix::LEGENDARY_UNDYING_REGEN_INTERVAL_SEC;
    // A small positive amount such as 0.3 still heals 1 point instead of rounding away to nothing.
    p->heal(std::max<int64_t>(1, GearMath::round_to_int(amount)));
}

// ------------------------------------------------------------------------------------------------ collector

void EquipAffixEffects::_tick_collector(double delta) {
    Player* p = _valid_player();
    if (!_collector_active || !p) return;
    // With the setting off, the scan timer stands still too. If there are no settings, collecting
    // goes ahead.
    if (auto* settings = autoload<GameSettings>(); settings && !settings->is_auto_collect_items_enabled()) return;
    _collector_scan_timer += delta;
    if (_collector_scan_timer < COLLECTOR_SCAN_INTERVAL_SEC) return;
    _collector_scan_timer = 0.0;
    const Vector2 at = p->get_global_position();
    // This shared pointer keeps the backpack alive until the batch is closed, even if the player
    // is freed during collection.
    std::shared_ptr<InventoryData> backpack = p->get_inventory_data();
    std::vector<RegisteredPickup*> coins =
        PickupRegistry::gather_coins_nearby(at, COLLECTOR_RADIUS_SQ, COLLECTOR_MAX_COINS_PER_SCAN);
    std::vector<RegisteredPickup*> items =
        PickupRegistry::gather_items_nearby(at, COLLECTOR_RADIUS_SQ, COLLECTOR_MAX_ITEMS_PER_SCAN, backpack.get());
    if (coins.empty() && items.empty()) return;
    // Each begin needs its end below, so the loops skip entries with continue and do not return
    // early.
    if (backpack) backpack->begin_pickup_batch();
    // Collecting calls into other objects, so the player is looked up by id before each pickup
    // instead of relying on the raw pointer still being good.
    const ObjectID player_id = p->get_instance_id();
    for (RegisteredPickup* c : coins)
        if (c && ObjectDB::is_valid(player_id)) c->try_auto_collect(p);
    for (RegisteredPickup* i : items) {
        if (!i || !ObjectDB::is_valid(player_id)) continue;
        // The space is tested again for each item, because one collected earlier in this same scan
        // may have filled the last free slot.
        if (!i->is_coin_pickup() && backpack && !i->can_be_taken_by(*backpack)) continue;
        i->try_auto_collect(p);
    }
    if (backpack) backpack->end_pickup_batch();
}

// ------------------------------------------------------------------------------------------------ poise

void EquipAffixEffects::try_trigger_poise_on_attack() {
    // Attacks during the active phase or the cooldown neither extend nor restart poise.
    if (!_has_poise || _poise_active || !_poise_ready) return;
    _poise_active = true;
    _poise_active_timer = _poise_duration_sec;
    _poise_ready = false;
    _poise_cooldown_timer = 0.0;
    _set_poise_visual(true);
}

// Runs the cycle ready, active, cooling down, ready. The cooldown begins only after the active
// phase ends: with 5 s of poise and a 40 s cooldown, the next trigger is possible about 45 s after
// the first.
void EquipAffixEffects::_tick_poise(double delta) {
    if (_poise_active) {
        _poise_active_timer -= delta;
        if (_poise_active_timer <= 0.0) {
            _poise_active = false;
            _poise_active_timer = 0.0;
            _poise_cooldown_timer = 0.0;
            _set_poise_visual(false);
        }
        return;
    }
    if (!_has_poise || _poise_ready) return;
    _poise_cooldown_timer += delta;
    if (_poise_cooldown_timer >= _poise_cooldown_sec) {
        _poise_ready = true;
        _poise_cooldown_timer = 0.0;
    }
}

// Leaves poise ready at once, with no cooldown to wait out.
void EquipAffixEffects::_reset_poise() {
    _poise_active = false;
    _poise_ready = true;
    _poise_cooldown_timer = 0.0;
    _poise_active_timer = 0.0;
    _set_poise_visual(false);
}

void EquipAffixEffects::_set_poise_visual(bool on) {
    // Switching off twice is skipped, but switching on passes through each time, so a new player
    // body receives the outline although the flag is already set.
    if (!on && !_poise_visual_active) return;
    _poise_visual_active = on;
    Player* p = _valid_player();
    if (!p) {
        auto* pm = autoload<PlayerManager>();
        p = pm ? dynamic_cast<Player*>(pm->get_player()) : nullptr;
    }
    if (p) p->set_poise_outline_visual(on);
}

// ------------------------------------------------------------------------------------------------ light

double EquipAffixEffects::get_equipment_light_scale_mult(Node* player_node) {
    double mult = 1.0;
    auto* holder = dynamic_cast<PlayerInventoryHolder*>(player_node);
    if (std::shared_ptr<InventoryDataEquip> equip = holder ? holder->get_equip_inventory_data() : nullptr) {
        equip->ensure_slot_count();
        if (auto helmet = worn_piece(*equip, InventoryDataEquip::HELMET); helmet && helmet->affix_id == "bright")
            mult = EquipAffix::get_legendary_bright_light_scale_mult(helmet->affix_power_mult);
    }
    if (auto* sets = autoload<BossSetEffects>(); sets && sets->has_granted_affix("bright"))
        mult = std::max(
            mult, EquipAffix::get_legendary_bright_light_scale_mult(sets->get_granted_affix_power_mult("bright")));
    return mult;
}

// ------------------------------------------------------------------------------------------------ cooldown strip

std::string EquipAffixEffects::_resolve_affix_icon(const std::string& affix_id) const {
    Player* p = _player.get();
    std::shared_ptr<InventoryDataEquip> equip = p ? p->get_equip_inventory_data() : nullptr;
    if (equip) {
        for (int64_t slot : kSlotOrder) {
            if (slot >= int64_t(equip->slot_datas.size())) continue;
            const auto& s = equip->slot_datas[size_t(slot)];
            if (!s || !s->has_item()) continue;
            auto piece = ItemDisplay::resolve_equip(s->get_item_data());
            if (!piece || piece->affix_id != affix_id) continue;
            const std::string own = ItemDisplay::get_texture_path(s->get_item_data().get());
            if (!own.empty()) return own;
            if (!piece->texture.empty()) return piece->texture;
        }
    }
    return EquipAffix::get_skill_display_icon_path(affix_id);
}

// The returned reference points to the kept list, which the next call overwrites, so a caller that
// needs the entries for longer must copy them.
const Json& EquipAffixEffects::get_cooldown_display_entries() const {
    // The strip polls this several times a second: with nothing recharging the kept list is only emptied,
    // which keeps its storage.
    Json& out = _cooldown_entries;
    if (!out.is_array()) out = Json::array();
    out.clear();
    if (_has_aegis && !_shield_active) {
        // With a 15 s cooldown and 12.5 s on the timer, 2.5 s remain. The last hundredth of a
        // second is left out, so the strip shows no entry for a practically finished recharge.
        const double remaining = std::max(0.0, _aegis_cooldown_sec - _aegis_timer);
        if (remaining > 0.01)
            out.push_back({{"affix_id", "aegis"},
                           {"remaining_sec", remaining},
                           {"total_sec", _aegis_cooldown_sec},
                           {"icon", _resolve_affix_icon("aegis")}});
    }
    // Active poise is not listed, since its cooldown has not started yet.
    if (_has_poise && !_poise_ready && !_poise_active) {
        const double remaining = std::max(0.0, _poise_cooldown_sec - _poise_cooldown_timer);
        if (remaining > 0.01)
            out.push_back({{"affix_id", "poise"},
                           {"remaining_sec", remaining},
                           {"total_sec", _poise_cooldown_sec},
                           {"icon", _resolve_affix_icon("poise")}});
    }
    return out;
}

std::string EquipAffixEffects::get_skill_display_name(const std::string& affix_id) const {
    return EquipAffix::get_skill_display_name(affix_id);
}

// ------------------------------------------------------------------------------------------------ visuals

Node2D* EquipAffixEffects::get_shield_visual() const { return _shield_visual.get(); }
Node2D* EquipAffixEffects::get_rebirth_visual() const { return _rebirth_visual.get(); }

// queue_free deletes the node later, so the reference is cleared here at once and the getters stop
// returning a node on its way out.
void EquipAffixEffects::_remove_visual(WeakRef<Node2D>& visual) {
    if (Node2D* v = visual.get()) {
        if (auto* sprite = dynamic_cast<AnimatedSprite2D*>(v)) sprite->stop();
        v->queue_free();
    }
    visual = WeakRef<Node2D>();
}

// Returns null if there is no player to carry the effect or the scene's root is not a Node2D; in
// the latter case the unique_ptr frees the node. After add_child the player's visuals own it, and
// the raw pointer is only borrowed.
Node2D* EquipAffixEffects::_make_effect(const char* scene, const char* name, int z) {
    Player* p = _valid_player();
    if (!p || !p->visuals) return nullptr;
    std::unique_ptr<Node> node = SceneRegistry::instantiate(scene);
    auto* fx = dynamic_cast<Node2D*>(node.get());
    if (!fx) return nullptr;
    fx->set_name(name);
    fx->set_z_index(z);
    p->visuals->add_child(std::move(node));
    if (p->is_inside_tree())
        if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(fx, true);
    return fx;
}

void EquipAffixEffects::_attach_shield_visual() {
    // The old effect goes first, so a repeated grant does not leave two shields on the player.
    _remove_visual(_shield_visual);
    _shield_visual = WeakRef<Node2D>(_make_effect(SHIELD_SCENE, SHIELD_NODE, SHIELD_Z));
}

void EquipAffixEffects::_spawn_rebirth_effect(double duration) {
    _remove_visual(_rebirth_visual);
    Node2D* fx = _make_effect(REBIRTH_SCENE, REBIRTH_NODE, REBIRTH_Z);
    _rebirth_visual = WeakRef<Node2D>(fx);
    SceneTree* tree = get_tree();
    if (!fx || !tree) return;
    // The timer may outlast this service, so the callback holds a weak reference and does nothing
    // once the service is gone.
    WeakRef<EquipAffixEffects> self(this);
    tree->create_timer(std::max(0.1, duration))->timeout.connect([self]() {
        if (EquipAffixEffects* s = self.get()) _remove_visual(s->_rebirth_visual);
    });
}
