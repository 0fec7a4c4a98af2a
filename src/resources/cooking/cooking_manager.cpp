/*
 * Keeps a level and the XP gathered within it, turning granted XP into level-ups. A grant settles
 * both numbers, saves them through the player manager and then announces them to signal listeners
 * and achievements. A reload replaces both from the profile and announces them without saving.
 */
#include "src/resources/cooking/cooking_manager.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/services/profile_number_read.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

CookingManager::CookingManager() { set_name(NODE_NAME); }

void CookingManager::_ready() {
    WeakRef<CookingManager> weak(this);
    if (SceneTree* tree = get_tree())
        tree->call_deferred([weak] {
            // The node may be gone by the time this runs, hence the weak reference; a reload that
            // already happened is not repeated.
            if (CookingManager* self = weak.get(); self && !self->_reloaded_once) self->reload_from_profile();
        });
}

int64_t CookingManager::xp_required_for_next_level(int64_t level) const {
    const int64_t l = level < 0 ? _level : std::max<int64_t>(1, level);
    return XP_BASE_FOR_LEVEL + XP_INCREMENT_PER_LEVEL * (l - 1);
}

// A stored record may hold more XP than its level needs; that shows as 0 here until the next grant
// turns it into levels.
int64_t CookingManager::get_xp_to_next_level() const {
    return std::max<int64_t>(0, xp_required_for_next_level() - _xp);
}

int64_t CookingManager::grant_cook_xp_for_recipe(const CookingRecipe* recipe, int64_t times) {
    return grant_cook_xp(CookingCatalog::get_recipe_cook_xp(recipe, times));
}

int64_t CookingManager::grant_cook_xp(int64_t amount) {
    if (amount <= 0) return 0;
    _xp = std::min<int64_t>(_xp + amount, ProfileNumberRead::MAX_AMOUNT);
    int64_t gained = 0;
    // Level 1 with 300 XP plus 600: 900 - 320 = 580 at level 2, then 580 - 480 = 100 at level 3,
    // so 2 levels gained.
    while (_xp >= xp_required_for_next_level()) {
        if (_level >= MAX_COOKING_LEVEL) {
            // At level 100 XP stops one short of the 16160 needed, which also ends the loop.
            _xp = xp_required_for_next_level() - 1;
            break;
        }
        // Subtract before raising the level, since the requirement is read from _level.
        _xp -= xp_required_for_next_level();
        ++_level;
        ++gained;
    }
    if (_level >= MAX_COOKING_LEVEL) {
        _level = MAX_COOKING_LEVEL;
        _xp = std::clamp<int64_t>(_xp, 0, xp_required_for_next_level() - 1);
    }
    save_cooking();
    _announce();
    return gained;
}

Json CookingManager::get_profile_patch() {
    Json record = Json::object();
    record["level"] = _level;
    record["xp"] = _xp;
    Json patch = Json::object();
    patch[PROFILE_KEY] = record;
    return patch;
}

void CookingManager::save_cooking() {
    if (auto* manager = autoload<PlayerManager>()) manager->merge_profile_and_save(get_profile_patch());
}

void CookingManager::apply_record(const Json& record) {
    _level = ProfileNumberRead::bounded_int_at(record, "level", 1, 1, MAX_COOKING_LEVEL);
    _xp = ProfileNumberRead::bounded_int_at(record, "xp", 0, 0, ProfileNumberRead::MAX_AMOUNT);
    if (_level >= MAX_COOKING_LEVEL) _xp = std::min(_xp, xp_required_for_next_level() - 1);
}

void CookingManager::reload_from_profile() {
    auto* manager = autoload<PlayerManager>();
    // The flag stays false here, so has_read_saved_part keeps reporting that nothing was read.
    if (manager == nullptr) return;
    _reloaded_once = true;
    manager->ensure_persisted_profile_loaded();
    const Json& profile = manager->persisted_profile();
    apply_record(profile.is_object() && profile.contains(PROFILE_KEY) ? profile[PROFILE_KEY] : Json());
    _announce();
}

void CookingManager::_announce() {
    cooking_changed.emit(_level, _xp, get_xp_to_next_level());
    if (auto* achievements = autoload<AchievementManager>()) achievements->notify_cooking_level_changed(_level);
}
