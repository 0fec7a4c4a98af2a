/*
 * Builds the depth list from the player's best depth, turns each row into localized text and
 * records the chosen depth in the player manager. Without a player manager the list falls back to
 * a best depth of 1, and a choice is dropped.
 */
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(BossChallengeSelect::SCENE_PATH, BossChallengeSelect)

BossChallengeSelect::BossChallengeSelect() : LevelSelectPanel("BossChallengeSelect", "挑战Boss", "BossList") {}

std::vector<LevelSelectPanel::Row> BossChallengeSelect::rows_for_best(int64_t best) {
    best = std::max<int64_t>(1, best);
    std::vector<Row> rows;
    for (auto it = BOSS_TIERS.rbegin(); it != BOSS_TIERS.rend(); ++it) {
        if (it->unlock > best) continue;
        // The lowest of three limits wins: best 25 gives min(29, 29, 25), so rows 25 down to 20,
        // then 19 to 10 and 9 to 1. Best 200 stops the last tier at 99, ten rows, not at its end
        // of 999999.
        const int64_t top = std::min({it->start + MAX_LAYERS_PER_BOSS - 1, it->end, best});
        for (int64_t depth = top; depth >= it->start; --depth) rows.push_back({depth, it->name});
    }
    return rows;
}

std::vector<LevelSelectPanel::Row> BossChallengeSelect::build_rows() const {
    auto* pm = autoload<PlayerManager>();
    return rows_for_best(pm != nullptr ? pm->get_highest_dungeon_depth() : 1);
}

std::string BossChallengeSelect::row_text(const Row& row) const {
    return TextFormat::fill(LocaleManager::tr(ROW_FORMAT),
                            {std::to_string(row.depth), LocaleManager::tr(row.name_key)});
}

void BossChallengeSelect::store_choice(int64_t depth) {
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    pm->dungeon_start_depth = 0;
    pm->boss_challenge_depth = std::max<int64_t>(1, depth);
}
