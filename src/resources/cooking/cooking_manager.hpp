#pragma once
// CookingManager (global service, node "CookingManager"): the player's cooking level (1 to 100) and the XP
// toward the next one, kept in the profile under "cooking_data". Cooking a dish grants XP; the level
// unlocks recipes and is shown by the cooking panel. It loads at the end of its first frame, saves on every
// positive grant (through the player manager's merge-and-save) and is the store's provider "cooking".

#include <cstdint>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/achievement_manager.hpp"

struct CookingRecipe;

class CookingManager : public Node, public ProfileDataProvider, public AchievementCookingSource {
    QM_CLASS(CookingManager, Node)
public:
    static constexpr const char* NODE_NAME = "CookingManager";
    static constexpr const char* PROFILE_KEY = "cooking_data";
    static constexpr int64_t XP_BASE_FOR_LEVEL = 320;
    static constexpr int64_t XP_INCREMENT_PER_LEVEL = 160;
    static constexpr int64_t MAX_COOKING_LEVEL = 100;

    CookingManager();
    void _ready() override;

    int64_t get_level() const { return _level; }
    int64_t get_xp() const { return _xp; }
    // 320 + 160 (L - 1): L is the current level for a negative argument, else max(1, level).
    int64_t xp_required_for_next_level(int64_t level = -1) const;
    int64_t get_xp_to_next_level() const;
    bool is_max_level() const { return _level >= MAX_COOKING_LEVEL; }

    // The levels gained.
    int64_t grant_cook_xp_for_recipe(const CookingRecipe* recipe, int64_t times = 1);
    int64_t grant_cook_xp(int64_t amount);
    void save_cooking();

    // ProfileDataProvider.
    Json get_profile_patch() override;
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _reloaded_once; }
    // AchievementCookingSource.
    int64_t get_cooking_level() const override { return _level; }

    // Reads a stored record by its rules (a non-object or a missing key gives the defaults); tests and the
    // dev scene set a state with it.
    void apply_record(const Json& record);

    // (level, xp, xp_to_next)
    Signal<int64_t, int64_t, int64_t> cooking_changed;

private:
    void _announce();
    int64_t _level = 1;
    int64_t _xp = 0;
    bool _reloaded_once = false;
};
