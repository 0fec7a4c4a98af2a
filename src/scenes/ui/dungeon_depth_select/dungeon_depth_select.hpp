#pragma once
// DungeonDepthSelect (scene res://scenes/ui/dungeon_depth_select/dungeon_depth_select): the main menu's
// floor picker on the carousel's dungeon page. It lists every floor reached, deepest first, each with the
// boss of its ten-floor band, and starts the dungeon on the chosen floor (the best depth stays as it was).
// A best depth edited to millions lists its MAX_ROWS deepest floors only.

#include "src/scenes/ui/dungeon_depth_select/level_select_panel.hpp"

class DungeonDepthSelect : public LevelSelectPanel {
    QM_CLASS(DungeonDepthSelect, LevelSelectPanel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/dungeon_depth_select/dungeon_depth_select";
    static constexpr int64_t MAX_ROWS = 1000;
    static constexpr const char* ROW_FORMAT = "第 %d 层 - %s";

    DungeonDepthSelect();

    // The floors from `best` (at least 1) down, at most MAX_ROWS of them.
    static std::vector<Row> rows_for_best(int64_t best);
    // The boss name key of a floor's band.
    static const char* boss_name_for_floor(int64_t floor);

protected:
    std::vector<Row> build_rows() const override;
    std::string row_text(const Row& row) const override;
    void store_choice(int64_t depth) override;
};
