/*
 * Gathers the player's combat figures into one record and hands it to the body and to listeners.
 * Entering the tree queues a deferred step that connects the health, buff and equipment signals
 * and runs the first refresh; after that, each of those signals triggers another. A refresh builds
 * all figures before it touches the stored record, then pushes the two defence parts to the body,
 * lets the body recompute, and emits last. Signals raised on the way can start a nested refresh or
 * free the component, so the instance id is checked between the steps.
 */
#include "src/components/player_stats_component.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int64_t round_half_away(double v) { return int64_t(std::llround(v)); }

// Looks at direct children only and returns the first match in child order, or null. The owner
// must not be null.
template <class T>
T* child_of_type(const Node* owner) {
    for (Node* c : owner->get_children())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// Null when the owner is null or holds no inventory; the shared pointer keeps the equipment alive
// while the caller walks it.
std::shared_ptr<InventoryDataEquip> equip_of(Node* owner) {
    auto* holder = dynamic_cast<PlayerInventoryHolder*>(owner);
    return holder != nullptr ? holder->get_equip_inventory_data() : nullptr;
}

// The worn armour pieces as they are worn: an affixed wrapper as its stamped copy.
template <class F>
void for_each_armour(Node* owner, F&& fn) {
    auto equip = equip_of(owner);
    if (!equip) return;
    const CombatGearRules& rules = CombatGearRules::get();
    for (const auto& slot : equip->slot_datas) {
        // Empty slots are skipped, and so are items that resolve to no armour piece.
        if (!slot || !slot->get_item_data()) continue;
        if (const std::shared_ptr<const ItemDataEquip> piece = rules.resolve_equip(slot->get_item_data())) fn(*piece);
    }
}

} // namespace

// The record exists from construction on, so get_total_defence can read it before the first
// refresh and gets 0.
PlayerStatsComponent::PlayerStatsComponent() : _snapshot(std::make_shared<PlayerStatSnapshot>()) {
    set_name("PlayerStatsComponent");
}

Node* PlayerStatsComponent::_stats_owner() const {
    if (Node* o = get_owner()) return o;
    return get_parent();
}

void PlayerStatsComponent::_enter_tree() {
    // The id is captured instead of this because the node may be freed before the deferred call
    // runs; the lookup then gives null and nothing happens.
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        auto* self = dynamic_cast<PlayerStatsComponent*>(ObjectDB::get_instance(id));
        if (self == nullptr) return;
        self->_connect_sources();
        self->refresh();
    });
}

void PlayerStatsComponent::_connect_sources() {
    Node* owner = _stats_owner();
    // Entering the tree again runs this again, and the flag keeps each signal from being connected
    // twice. Without a player body the flag stays false, so a later entry can still connect.
    if (_connected || dynamic_cast<PlayerBody*>(owner) == nullptr) return;
    _connected = true;
    if (auto* health = child_of_type<HealthComponent>(owner))
        health->health_changed.connect([this](int64_t, int64_t) { refresh(); }, this);
    if (auto* buffs = child_of_type<PlayerBuffComponent>(owner))
        buffs->buffs_changed.connect([this]() { refresh(); }, this);
    if (auto equip = equip_of(owner)) equip->inventory_updated.connect([this](InventoryData*) { refresh(); }, this);
}

double PlayerStatsComponent::get_equip_damage_reduction_fraction() const {
    Node* owner = _stats_owner();
    if (dynamic_cast<PlayerBody*>(owner) == nullptr) return 0.0;
    double affix = 0.0;
    for_each_armour(
        owner, [&](const ItemDataEquip& piece) { affix += CombatGearRules::get().get_equip_damage_reduction(piece); });
    // The affix sum is capped before the boss-set share is added, and the total is capped again.
    // _build works out the same figure in the same order; change both together, or the snapshot
    // and this getter will disagree.
    double total = std::clamp(affix, 0.0, PlayerBody::MAX_DAMAGE_REDUCTION);
    if (auto* sets = cached_autoload<BossSetBonusSource>()) total += sets->get_damage_reduction();
    return std::clamp(total, 0.0, PlayerBody::MAX_DAMAGE_REDUCTION);
}

void PlayerStatsComponent::refresh() {
    Node* owner = _stats_owner();
    auto* body = dynamic_cast<PlayerBody*>(owner);
    if (body == nullptr) return;
    const ObjectID self = get_instance_id();
    PlayerStatSnapshot fresh = _build(owner, *body);
    // Building can drop expired buffs and so run handlers; if one of them freed this component, no
    // member may be touched any more.
    if (!ObjectDB::is_valid(self)) return;
    // Held here alone, the stored record is no one else's to see change; a record someone kept is left
    // as it was and a new one takes its place.
    if (_snapshot.use_count() == 1)
        *_snapshot = std::move(fresh);
    else
        _snapshot = std::make_shared<PlayerStatSnapshot>(std::move(fresh));
    // Held for the rest of the refresh, so a refresh run from a handler below builds a record of its own.
    const std::shared_ptr<const PlayerStatSnapshot> built = _snapshot;
    // Both defence parts go in before the body recomputes its stats, so that step already finds
    // the new values.
    body->set_defence(built->equip_defence);
    body->set_defence_buff_bonus(built->buff_defence);
    body->refresh_stats_from_buffs();
    if (!ObjectDB::is_valid(self)) return;
    // Emits the record built here, not _snapshot, which a nested refresh may have replaced by now.
    stats_changed.emit(built);
}

// Returns the figures by value and leaves the stored record alone. A source that is absent leaves
// its fields at their defaults.
PlayerStatSnapshot PlayerStatsComponent::_build(Node* owner, PlayerBody& body) const {
    PlayerStatSnapshot s;
    const CombatGearRules& rules = CombatGearRules::get();
    auto* sets = cached_autoload<BossSetBonusSource>();

    if (auto* health = child_of_type<HealthComponent>(owner)) {
        s.current_health = health->get_current_health();
        s.max_health = health->get_max_health();
    }

    double affix_reduction = 0.0;
    double move_factor = 1.0;
    for_each_armour(owner, [&](const ItemDataEquip& piece) {
        s.equip_defence += rules.get_effective_defence(piece);
        affix_reduction += rules.get_equip_damage_reduction(piece);
        // Reductions add up across the pieces, while move factors multiply: 1.1 and 1.2 give 1.32,
        // shown later as a 32 percent bonus.
        move_factor *= rules.get_equip_move_speed_mult(piece);
    });
    if (sets != nullptr) s.equip_defence += sets->get_defence_bonus();

    PlayerBuffComponent* buffs = child_of_type<PlayerBuffComponent>(owner);
    if (buffs != nullptr) {
        s.buff_defence = buffs->get_defence_bonus();
        s.attack_damage_flat = buffs->get_attack_damage_flat_precise();
        s.attack_damage_percent = buffs->get_attack_damage_percent();
        s.attack_speed_bonus_percent = PlayerStatSnapshot::bonus_percent_of(buffs->get_attack_speed_mult());
        // Fractions become percent points here, so 0.25 is stored as 25; attack_damage_percent
        // above stays a fraction.
        s.crit_chance_percent = buffs->get_crit_chance() * 100.0;
        s.lifesteal_percent = buffs->get_lifesteal_percent() * 100.0;
        // A factor below 1 shows as a bonus of 0, so a slowing debuff never appears here as a
        // negative number.
        s.move_speed_bonus_percent = PlayerStatSnapshot::bonus_percent_of(buffs->get_move_speed_mult());
        s.roll_reload_reduction_percent = PlayerStatSnapshot::reduction_percent_of(buffs->get_roll_reload_mult());
        s.skill_cooldown_reduction_percent =
            PlayerStatSnapshot::reduction_percent_of(buffs->get_skill_cooldown_duration_mult());
        // May drop expired entries and run a nested refresh; this build still finishes and wins.
        s.active_buff_count = int64_t(buffs->get_status_snapshots().size());
    }

    s.total_defence = s.equip_defence + s.buff_defence;
    if (auto* pets = cached_autoload<PetBonusSource>()) {
        const Json& bonuses = pets->get_combined_bonuses();
        const double r = bonuses.is_object() ? JsonUtil::get_float(bonuses, "damage_reduction", 0.0) : 0.0;
        // The pets' reduction raises total defence: 100 from gear and 20 from buffs with 0.1 give
        // 132. Zero or negative values leave the plain sum set above.
        if (r > 0.0) s.total_defence = round_half_away(double(s.equip_defence + s.buff_defence) * (1.0 + r));
    }

    double reduction = std::clamp(affix_reduction, 0.0, PlayerBody::MAX_DAMAGE_REDUCTION);
    if (sets != nullptr) {
        reduction += sets->get_damage_reduction();
        move_factor *= sets->get_move_speed_mult();
        s.equip_attack_speed_bonus_percent = PlayerStatSnapshot::bonus_percent_of(sets->get_attack_speed_mult());
    }
    reduction = std::clamp(reduction, 0.0, PlayerBody::MAX_DAMAGE_REDUCTION);
    s.equip_damage_reduction_percent = reduction * 100.0;
    s.equip_move_speed_bonus_percent = PlayerStatSnapshot::bonus_percent_of(move_factor);

    // Percent points are added, not multiplied as factors: 20 and 10 give 30.
    s.attack_speed_bonus_percent += s.equip_attack_speed_bonus_percent;
    s.damage_reduction_percent = body.get_damage_reduction_percent() * 100.0;
    s.move_speed_bonus_percent += s.equip_move_speed_bonus_percent;

    const ItemGearHooks& gear = ItemServices::gear();
    Node* tool_node = body.get_current_tool_node();
    // A tool node that is no longer valid is treated as none, so both casts to ToolScene below
    // give null and the bare-hand values stand.
    if (tool_node != nullptr && !is_instance_valid(tool_node)) tool_node = nullptr;
    s.weapon_name = gear.translate(BARE_HAND_TEXT);
    if (auto* wielded = dynamic_cast<ToolScene*>(tool_node)) {
        auto data = std::dynamic_pointer_cast<ItemDataTool>(wielded->get_current_tool_data());
        if (data) {
            s.weapon_name = data->name.empty() ? gear.translate(UNNAMED_WEAPON_TEXT) : rules.get_item_name(*data);
            s.weapon_base_damage = rules.get_effective_base_damage(*data);
        }
    }

    // With base 100, flat 20 and percent 0.25 the hit is 120 * 1.25 = 150, and the critical hit,
    // taken from that rounded figure, is 225. Without weapon damage both stay 0, whatever the
    // bonuses.
    if (s.weapon_base_damage > 0) {
        const double flat = buffs != nullptr ? buffs->get_attack_damage_flat_precise() : 0.0;
        const double pct = buffs != nullptr ? buffs->get_attack_damage_percent() : 0.0;
        s.final_attack_damage =
            std::max<int64_t>(0, round_half_away((double(s.weapon_base_damage) + flat) * (1.0 + pct)));
        s.crit_attack_damage = round_half_away(double(s.final_attack_damage) * PlayerBuffComponent::CRIT_DAMAGE_MULT);
    }

    const double body_attack_speed = body.get_attack_speed_multiplier();
    if (auto* tool = dynamic_cast<ToolScene*>(tool_node))
        s.weapon_attack_speed_mult = tool->get_effective_attack_speed();
    else
        s.weapon_attack_speed_mult = body_attack_speed;

    const double run = PlayerBody::SPEED_RUN;
    // The speed is capped at the body's largest multiplier, and the cast then drops the fraction
    // instead of rounding.
    s.move_speed_run = int64_t(std::min(run * body.get_move_speed_multiplier(), run * PlayerBody::MAX_MOVE_SPEED_MULT));
    s.roll_reload_sec = PlayerBody::ROLL_RELOAD_COST * body.get_roll_reload_multiplier();
    s.skill_cooldown_mult = body.get_skill_cooldown_multiplier();

    // The source may be the shared adapter, so it is read at once and not kept.
    if (auto* upgrades = PlayerCombatServices::permanent_upgrades(this)) {
        s.permanent_attack_flat = upgrades->get_permanent_attack_flat();
        s.permanent_attack_bonus = upgrades->get_permanent_attack_bonus();
        s.permanent_max_health_flat = upgrades->get_permanent_max_health_flat();
    }
    return s;
}
