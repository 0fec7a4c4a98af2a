/*
 * Fills the base panel's list with floors and stores the chosen one. Opening the panel calls
 * build_rows and then row_text for each row; pressing a row calls store_choice before the scene
 * change, so the player manager already holds the start depth when the game scene loads.
 */
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(DungeonDepthSelect::SCENE_PATH, DungeonDepthSelect)

DungeonDepthSelect::DungeonDepthSelect() : LevelSelectPanel("DungeonDepthSelect", "选择层数", "DepthList") {}

const char* DungeonDepthSelect::boss_name_for_floor(int64_t floor) {
    // The first match wins, so the bands must stay in descending order: floor 25 fails 30 and
    // stops at 20, while floors below 10 fall through to the last name.
    if (floor >= 90) return "诅咒之灵";
    if (floor >= 80) return "地狱猫";
    if (floor >= 70) return "元素法师";
    if (floor >= 60) return "腐化领主";
    if (floor >= 50) return "嗜血魔君";
    if (floor >= 40) return "水晶骑士";
    if (floor >= 30) return "暗黑战士";
    if (floor >= 20) return "石像鬼";
    if (floor >= 10) return "火莽";
    return "牛头人";
}

std::vector<LevelSelectPanel::Row> DungeonDepthSelect::rows_for_best(int64_t best) {
    best = std::max<int64_t>(1, best);
    const int64_t count = std::min(best, MAX_ROWS);
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    // Counts down from the best: 12 gives floors 12 to 1, and 5000 gives 5000 to 4001.
    for (int64_t i = 0; i < count; ++i) rows.push_back({best - i, boss_name_for_floor(best - i)});
    return rows;
}

std::vector<LevelSelectPanel::Row> DungeonDepthSelect::build_rows() const {
    auto* pm = autoload<PlayerManager>();
    return rows_for_best(pm != nullptr ? pm->get_highest_dungeon_depth() : 1);
}

std::string DungeonDepthSelect::row_text(const Row& row) const {
    return TextFormat::fill(LocaleManager::tr(ROW_FORMAT),
                            {std::to_string(row.depth), LocaleManager::tr(row.name_key)});
}

void DungeonDepthSelect::store_choice(int64_t depth) {
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    // Cleared so that an earlier boss challenge choice does not carry over into this start.
    pm->boss_challenge_depth = 0;
    pm->dungeon_start_depth = std::max<int64_t>(1, depth);
    pm->set_selected_start_level(PlayerManager::DUNGEON);
}
