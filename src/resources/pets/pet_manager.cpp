/*
 * Links one live pet collection to the saved profile, to the player's health and to the follower
 * nodes of a level. Data comes in through reload_from_profile, and goes out either through the
 * callbacks registered with the profile store or through the forced saves. Edits to the collection
 * arrive as a signal that starts two one-shot timers, one leading to an autosave request and one
 * to apply_pet_bonuses_to_player. That method and the outside readers share a cached sum of the
 * active pets' bonuses. Until the first reload has succeeded, the store is told that the
 * collection is not ready.
 */
#include "src/resources/pets/pet_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/pets/pet_catalog.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/scenes/entities/pets/pet_entity.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

// The timers become children of this node, which owns them; the members are plain pointers for
// starting and stopping them. The signals are connected last, when both timers exist, because
// _on_collection_changed uses both without a null check.
PetManager::PetManager() : _collection(std::make_shared<PetCollectionData>()) {
    set_name(NODE_NAME);
    auto save = std::make_unique<Timer>();
    save->set_name("PetCollectionSaveDebounce");
    save->set_one_shot(true);
    save->set_wait_time(COLLECTION_SAVE_DEBOUNCE_SEC);
    _save_timer = add_child(std::move(save));
    auto bonus = std::make_unique<Timer>();
    bonus->set_name("PetBonusRefreshDebounce");
    bonus->set_one_shot(true);
    bonus->set_wait_time(BONUS_REFRESH_DEBOUNCE_SEC);
    _bonus_timer = add_child(std::move(bonus));
    _save_timer->timeout.connect([this] { _on_save_timeout(); }, this);
    _bonus_timer->timeout.connect([this] { refresh_player_bonuses(); }, this);
    _collection->collection_changed.connect([this] { _on_collection_changed(); }, this);
}

PetManager::~PetManager() = default;

void PetManager::_enter_tree() {
    _register_store_provider();
    // The reader captures nothing and builds a temporary collection from the JSON it is given, so
    // it never touches the live collection or its cache. A key absent from the totals reads as
    // zero.
    RaidPlayerSaveCatalog::set_pet_bonus_reader([](const Json& saved) {
        const auto collection = PetCollectionData::from_dict(saved);
        const Json t = bonuses_of_collection(*collection);
        RaidPetBonuses b;
        b.attack_flat = JsonUtil::get_int(t, "attack_flat", 0);
        b.attack_percent = JsonUtil::get_float(t, "attack_percent", 0.0);
        b.lifesteal = JsonUtil::get_float(t, "lifesteal", 0.0);
        b.crit_chance = JsonUtil::get_float(t, "crit_chance", 0.0);
        b.defence = JsonUtil::get_int(t, "defence", 0);
        b.max_hp = JsonUtil::get_int(t, "max_hp", 0);
        b.heal_amount = JsonUtil::get_int(t, "heal_amount", 0);
        b.heal_interval_reduction = JsonUtil::get_float(t, "heal_interval_reduction", 0.0);
        b.damage_reduction = JsonUtil::get_float(t, "damage_reduction", 0.0);
        return b;
    });
}

// Takes back the reader set in _enter_tree; entering the tree again installs it anew.
void PetManager::_exit_tree() { RaidPlayerSaveCatalog::set_pet_bonus_reader(nullptr); }

void PetManager::_ready() {
    _register_store_provider();
    WeakRef<PetManager> weak(this);
    // The other global services exist by the end of the frame.
    get_tree()->call_deferred([weak] {
        // The check on _reloaded_once avoids a second load when the store has already triggered
        // one, which would replace whatever changed since. The weak reference covers a manager
        // that is gone before the deferred call runs.
        if (PetManager* self = weak.get(); self && !self->_reloaded_once) self->reload_from_profile();
    });
}

// Called from both _enter_tree and _ready, because the store may not exist yet at the first call.
// The flag is set only once a store is found, so a failed attempt can be repeated but a successful
// one is not.
void PetManager::_register_store_provider() {
    if (_provider_registered) return;
    auto* store = autoload<ProfileStorageManager>();
    if (store == nullptr) return;
    _provider_registered = true;
    // The callbacks hold weak references, so the registration does not keep the manager alive, and
    // they do nothing, or answer empty or false, once it is gone.
    WeakRef<PetManager> weak(this);
    store->register_provider(
        PROVIDER_ID,
        [weak]() {
            // An assembled write takes only keys the profile lacks: the collection is built only then.
            PetManager* self = weak.get();
            auto* manager = autoload<PlayerManager>();
            if (self == nullptr) return Json::object();
            if (manager != nullptr && manager->profile_data().contains(PROFILE_KEY)) return Json::object();
            return self->get_profile_patch();
        },
        [weak]() {
            if (PetManager* self = weak.get()) self->reload_from_profile();
        },
        [weak]() {
            if (PetManager* self = weak.get()) self->_pre_write_sync();
        },
        [weak]() {
            // Stays false until the saved collection has been read, so that the still unfilled one
            // is not taken for the player's.
            const PetManager* self = weak.get();
            return self != nullptr && self->has_reloaded();
        });
}

// ---------------------------------------------------------------------------------------------- profile

Json PetManager::get_profile_patch() { return Json{{PROFILE_KEY, _collection->to_dict()}}; }

void PetManager::_pre_write_sync() {
    // The store runs this only once the collection has been read (before that it is not the saved one).
    if (auto* store = autoload<ProfileStorageManager>()) store->patch_keys(get_profile_patch(), false);
}

// Without a player manager it returns before setting _reloaded_once, so the collection still
// counts as unread and a later call can do the job. A profile that lacks the key is loaded as an
// empty object and does count as read.
void PetManager::reload_from_profile() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    manager->ensure_persisted_profile_loaded();
    // The live profile, read in place (a copy of a large profile costs more than the whole read).
    const Json& profile = manager->profile_data();
    static const Json no_collection = Json::object();
    const auto it = profile.is_object() ? profile.find(PROFILE_KEY) : profile.end();
    // Both sides references: a ternary with a temporary would copy the whole saved collection.
    const Json& saved = profile.is_object() && it != profile.end() ? *it : no_collection;
    _collection->load_from_dict(saved);
    _reloaded_once = true;
}

void PetManager::_on_collection_changed() {
    // Starting a running timer begins its wait again, which merges bursts. Changes at 0.0 s and
    // 0.5 s give one save request at 1.3 s, but two bonus refreshes, at 0.25 s and 0.75 s, as the
    // shorter wait has run out in between.
    _save_timer->start(COLLECTION_SAVE_DEBOUNCE_SEC);
    _bonus_timer->start(BONUS_REFRESH_DEBOUNCE_SEC);
}

// Only asks for a write and passes no data: the collection is laid into the profile later, by
// _pre_write_sync.
void PetManager::_on_save_timeout() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    ++_autosave_requests;
    manager->schedule_profile_autosave();
}

// Unforced, this is just a restart of the save wait. Forced, it merges the patch into the profile
// now and refreshes the player.
void PetManager::save_collection(bool force_sync) {
    if (!force_sync) {
        _save_timer->start(COLLECTION_SAVE_DEBOUNCE_SEC);
        return;
    }
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // The write below covers the pending change, so the timer need not fire again. It is stopped
    // only after the manager is found; without one, the pending request stays in place.
    _save_timer->stop();
    manager->merge_profile_and_save(get_profile_patch(), true);
    refresh_player_bonuses();
}

// Settles both waits at once: the patch is merged first, then the autosave is flushed so that it
// contains the patch, and the bonus refresh is done directly instead of by its timer.
void PetManager::flush_pending_collection_save() {
    _save_timer->stop();
    _bonus_timer->stop();
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    manager->merge_profile_and_save(get_profile_patch(), false);
    manager->flush_profile_autosave_now();
    refresh_player_bonuses();
}

// Drops the scheduled work, not the changes: the collection keeps them in memory, and a later
// store write still picks them up through _pre_write_sync.
void PetManager::cancel_pending_collection_save() {
    _save_timer->stop();
    _bonus_timer->stop();
}

// Works on a copy, so the caller's profile stays as it is. Input that is not an object yields an
// object holding just the collection.
Json PetManager::enrich_profile_for_export(const Json& profile) {
    Json copy = profile.is_object() ? profile : Json::object();
    copy[PROFILE_KEY] = _collection->to_dict();
    return copy;
}

// ---------------------------------------------------------------------------------------------- bonuses

bool PetManager::_cache_valid() const {
    // The revision is compared before any cached pet pointer is followed, since those are raw
    // pointers into the collection that was summed. Keep this order.
    if (_cache_revision != _collection->get_revision() || _cache_active_ids != _collection->active_pet_ids)
        return false;
    // Level, stars and species are compared with the values noted at the last sum, which catches a
    // pet edited directly without a new revision.
    for (const CachedPet& c : _cache_pets) {
        if (c.pet->level != c.level || c.pet->star_level != c.stars) return false;
        if (c.pet->species_id != c.species->species_id) return false;
    }
    return true;
}

namespace {
// The active pets' totals (stars applied); `each` hears every pet that counted.
template <class Each>
Json sum_active_bonuses(const PetCollectionData& collection, Each&& each) {
    // Starts from the zeroed totals and adds to them; an active id without a pet, or a pet without
    // a known species, contributes nothing and is not reported to the callback.
    Json totals = PetSpeciesData::_empty_bonus_totals();
    for (const std::string& id : collection.active_pet_ids) {
        const PetRef pet = collection.get_pet_by_id(id);
        if (pet == nullptr) continue;
        const auto species = PetCatalog::get_species(pet->species_id);
        if (species == nullptr) continue;
        each(*pet, *species);
        // Stars are applied to each pet's own totals before adding, because the active pets can
        // have different star levels.
        const Json add = PetStarUtil::apply_star_to_bonus_totals(
            species->get_unlocked_bonus_totals(pet->level, pet->star_level), pet->star_level);
        for (const std::string& key : PetMilestoneCatalog::totals_keys()) {
            // Whole-number keys are added as integers and the rest as floating point, so a total
            // keeps the type its readers ask for.
            if (PetMilestoneCatalog::is_integer_key(key))
                totals[key] = JsonUtil::get_int(totals, key, 0) + JsonUtil::get_int(add, key, 0);
            else
                totals[key] = JsonUtil::get_float(totals, key, 0.0) + JsonUtil::get_float(add, key, 0.0);
        }
    }
    return totals;
}
} // namespace

// Returns a reference to the cache, which the next recalculation overwrites; copy it to keep a
// snapshot. The null test forces the sum on the first call.
const Json& PetManager::get_combined_bonuses() const {
    if (_cache_valid() && !_bonus_cache.is_null()) return _bonus_cache;
    std::vector<CachedPet> used;
    _bonus_cache = sum_active_bonuses(*_collection, [&](const PetInstanceData& pet, const PetSpeciesData& species) {
        // Notes which pets counted and the values used, for _cache_valid to compare later.
        used.push_back({&pet, &species, pet.level, pet.star_level});
    });
    _cache_pets = std::move(used);
    _cache_revision = _collection->get_revision();
    _cache_active_ids = _collection->active_pet_ids;
    return _bonus_cache;
}

Json PetManager::bonuses_of_collection(const PetCollectionData& collection) {
    return sum_active_bonuses(collection, [](const PetInstanceData&, const PetSpeciesData&) {});
}

int64_t PetManager::get_total_max_hp_bonus() const { return JsonUtil::get_int(get_combined_bonuses(), "max_hp", 0); }

// Recomputes maximum health from the base instead of adding to the present value, so repeated
// calls do not pile bonuses up. Flat parts come first, then the two multipliers, with rounding
// after each. For example 100 + 50 from pets + 20 from skills is 170, and a daily multiplier of
// 1.1 makes it 187.
void PetManager::apply_pet_bonuses_to_player(Node* node) {
    auto* player = dynamic_cast<Player*>(node);
    if (player == nullptr || !is_instance_valid(player) || player->health_component == nullptr) return;
    HealthComponent* health = player->health_component;
    // The skill tree's full recompute, applied to this player's health.
    int64_t m = BASE_PLAYER_MAX_HEALTH + get_total_max_hp_bonus();
    if (auto* skills = autoload<SkillTreeManager>()) m += skills->get_total_max_health_bonus();
    if (auto* sets = autoload<BossSetEffects>()) {
        // The set effects must be refreshed from this player before their bonus is read on the
        // next line.
        sets->refresh_from_player(player);
        m += sets->get_max_health_bonus();
    }
    m += EquipAffix::sum_equipped_max_health_bonus(player);
    auto* manager = autoload<PlayerManager>();
    if (manager) m += manager->get_permanent_max_health_flat();
    if (auto* ads = autoload<DailyHealthBonusSource>())
        m = int64_t(std::round(double(m) * ads->get_daily_random_hp_multiplier()));
    if (manager) m = int64_t(std::round(double(m) * manager->get_permanent_max_health_multiplier()));
    m = std::max<int64_t>(1, m);
    const int64_t current = health->get_current_health();
    // The share of health is taken before the maximum is replaced, and carried over: 50 of 100
    // with a new maximum of 187 gives 93.5, rounded to 94. The lower bound of 1 prevents a
    // division by zero.
    const double ratio = double(current) / double(std::max<int64_t>(1, health->get_max_health()));
    int64_t next = std::clamp<int64_t>(int64_t(std::round(ratio * double(m))), 0, m);
    // A living body stays alive, as with the skill tree's recompute.
    if (current > 0) next = std::max<int64_t>(1, next);
    health->set_max_health(m);
    health->set_current_health(next);
    if (player->has_stats_component()) player->refresh_stats();
}

void PetManager::refresh_player_bonuses() {
    // Counts calls, including those that find no player to refresh.
    ++_refreshes;
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    auto* player = dynamic_cast<Player*>(manager->get_player());
    if (player == nullptr || !is_instance_valid(player)) return;
    apply_pet_bonuses_to_player(player);
}

// ---------------------------------------------------------------------------------------------- followers

void PetManager::despawn_all() {
    // Followers are held weakly because they belong to the level's node tree and may be gone
    // already. queue_free only schedules the removal, while the list is emptied at once.
    for (const WeakRef<PetEntity>& ref : _followers)
        if (PetEntity* pet = ref.get()) pet->queue_free();
    _followers.clear();
}

std::vector<PetEntity*> PetManager::get_followers() const {
    std::vector<PetEntity*> out;
    // Also leaves out followers that something else has queued for deletion but that still exist.
    for (const WeakRef<PetEntity>& ref : _followers)
        if (PetEntity* pet = ref.get(); pet && !pet->is_queued_for_deletion()) out.push_back(pet);
    return out;
}

// Old followers go first, even when the player or parent then proves unusable, so a repeated call
// does not double the pets.
void PetManager::spawn_active_pets_for_player(Node* node, Node* parent) {
    despawn_all();
    auto* player = dynamic_cast<Player*>(node);
    if (player == nullptr || !is_instance_valid(player) || parent == nullptr) return;
    apply_pet_bonuses_to_player(player);
    // Counts followers actually placed, not list positions: if the second of three active ids has
    // no pet, the other two get slots 0 and 1, without a gap.
    int64_t slot = 0;
    for (const std::string& id : _collection->active_pet_ids) {
        const PetRef pet = _collection->get_pet_by_id(id);
        if (pet == nullptr) continue;
        const auto species = PetCatalog::get_species(pet->species_id);
        if (species == nullptr) continue;
        std::string scene = species->scene_path;
        // A species with no scene, or one that is not registered, still gets a follower from the
        // default scene.
        if (scene.empty() || !SceneRegistry::has(scene)) scene = PetSpeciesData::DEFAULT_SCENE_PATH;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        auto* follower = dynamic_cast<PetEntity*>(made.get());
        // If the scene's root is not a PetEntity, the unique pointer destroys the node on leaving
        // this pass.
        if (follower == nullptr) continue;
        // setup runs before add_child, so the follower has its pet, species, player and slot when
        // it enters the tree. The move hands ownership to the parent; the raw pointer still names
        // the same node and is used after it for position and list.
        follower->setup(pet, species, player, slot);
        parent->add_child(std::move(made));
        follower->set_global_position(follower->get_follow_world_position());
        _followers.emplace_back(follower);
        ++slot;
    }
}
