#pragma once
// BossChallengeSelect (scene res://scenes/ui/boss_challenge_select/boss_challenge_select): the main menu's
// boss challenge list on the carousel's boss page. For each boss whose first floor the player has reached
// it lists up to ten depths of that boss's band, no deeper than the best depth, deepest band first.
// Choosing one stores it as the boss challenge depth (the selected start level is left alone) and starts
// the game scene, which builds the boss challenge level there.

#include <array>

#include "src/scenes/ui/dungeon_depth_select/level_select_panel.hpp"

class BossChallengeSelect : public LevelSelectPanel {
    QM_CLASS(BossChallengeSelect, LevelSelectPanel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/boss_challenge_select/boss_challenge_select";
    static constexpr int64_t MAX_LAYERS_PER_BOSS = 10;
    static constexpr const char* ROW_FORMAT = "第%d层 - %s";

    struct Tier {
        int64_t start, end, unlock;
        const char* name;
    };
    static constexpr std::array<Tier, 10> BOSS_TIERS = {{{1, 9, 1, "牛头人"},
                                                         {10, 19, 10, "火莽"},
                                                         {20, 29, 20, "石像鬼"},
                                                         {30, 39, 30, "暗黑战士"},
                                                         {40, 49, 40, "水晶骑士"},
                                                         {50, 59, 50, "嗜血魔君"},
                                                         {60, 69, 60, "腐化领主"},
                                                         {70, 79, 70, "元素法师"},
                                                         {80, 89, 80, "地狱猫"},
                                                         {90, 999999, 90, "诅咒之灵"}}};

    BossChallengeSelect();

    static std::vector<Row> rows_for_best(int64_t best);

protected:
    std::vector<Row> build_rows() const override;
    std::string row_text(const Row& row) const override;
    void store_choice(int64_t depth) override;
};
