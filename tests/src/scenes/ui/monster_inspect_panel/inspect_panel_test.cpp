/*
 * Checks the monster inspect panel against a spawned enemy: tag and title by rank, the stat text,
 * the pause it holds and how it closes. A test builds its own World, sets up the enemy, opens the
 * panel through the static open call and reads its labels. Closing shows in the tree's pause
 * state, which is read after one more step.
 */
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/ui/monster_inspect_panel/inspect_panel.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

// Half a second of tree time runs before the enemy is handed over, so callers change its rank and
// stats after that, not before.
DevGrunt* grunt(World& w) {
    DevGrunt* g = w.spawn({0, 0});
    w.tree.advance(0.5);
    return g;
}

TEST(MonsterInspectPanel, TagsAndTitlesByRank) {
    struct Case {
        bool boss, elite;
        const char* tag;
        Color title;
    };
    for (const Case& c : {Case{true, false, "BOSS", MonsterInspectPanel::COLOR_BOSS},
                          Case{false, true, "精英", MonsterInspectPanel::COLOR_ELITE},
                          Case{false, false, "普通怪物", MonsterInspectPanel::COLOR_TITLE}}) {
        // A fresh world for each rank, so neither the pause nor the rank of one case reaches the
        // next.
        World w;
        DevGrunt* g = grunt(w);
        g->set_is_boss(c.boss);
        if (c.elite) g->apply_as_elite();
        MonsterInspectPanel* p = MonsterInspectPanel::open(w.level, g);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_tag_label()->get_text(), c.tag);
        EXPECT_EQ(p->get_title_label()->get_theme_color("font_color"), c.title) << c.tag;
        // rfind with position 0 matches only at the start, so this asks for the prefix on a boss
        // and for its absence on the other two.
        EXPECT_EQ(p->get_title_label()->get_text().rfind("BOSS · ", 0) == 0, c.boss);
    }
}

TEST(MonsterInspectPanel, StatsAreReadOnceAndTheCoinLineOnlyWhenItDropsCoins) {
    World w;
    DevGrunt* g = grunt(w);
    g->health_component->set_max_health(120);
    g->health_component->set_current_health(35);
    g->attack_speed = 0.75;
    MonsterInspectPanel* p = MonsterInspectPanel::open(w.level, g);
    const std::string text = p->get_stats_label()->get_text();
    EXPECT_EQ(text.rfind("生命：35 / 120\n", 0), 0u) << text;
    EXPECT_NE(text.find("攻击间隔：0.75 秒"), std::string::npos);
    EXPECT_NE(text.find("金币掉落：约 2"), std::string::npos);
    EXPECT_NE(text.find("地牢深度：1 层"), std::string::npos);
    // The health drops from 35 to 10 behind an open panel, and the text must still say 35.
    g->health_component->set_current_health(10);
    w.tree.step(1);
    EXPECT_EQ(p->get_stats_label()->get_text(), text);
    g->coin_drop_amount = 0;
    std::vector<std::string> lines = MonsterInspectPanel::stat_lines(g);
    for (const std::string& l : lines) EXPECT_EQ(l.find("金币"), std::string::npos);
}

TEST(MonsterInspectPanel, PausesAndTheCancelActionClosesItAsHandled) {
    World w;
    DevGrunt* g = grunt(w);
    int closed = 0;
    MonsterInspectPanel* p = MonsterInspectPanel::open(w.level, g);
    p->closed.connect([&] { ++closed; });
    EXPECT_TRUE(w.tree.is_paused());
    EXPECT_TRUE(p->owns_pause());
    InputEventAction cancel("ui_cancel", true);
    p->_input(cancel);
    EXPECT_TRUE(cancel.is_handled());
    EXPECT_EQ(closed, 1);
    w.tree.step(1);
    EXPECT_FALSE(w.tree.is_paused());
}

TEST(MonsterInspectPanel, AGoneEnemyClosesThePanelAtOnceAndBadFormatsStayHarmless) {
    World w;
    MonsterInspectPanel* p = MonsterInspectPanel::open(w.level, nullptr);
    ASSERT_NE(p, nullptr);
    w.tree.step(1);
    EXPECT_FALSE(w.tree.is_paused());
    // Markers take values in order: with one value for two markers the second stays as written. An
    // unknown marker such as %n stays too and uses up no value, so x goes to %s, while %% becomes
    // a single percent sign.
    EXPECT_EQ(MonsterInspectPanel::fill_markers("%d / %d", {"3"}), "3 / %d");
    EXPECT_EQ(MonsterInspectPanel::fill_markers("%n %s %%", {"x"}), "%n x %");
    EXPECT_EQ(MonsterInspectPanel::fill_markers("%.2f 秒", {"0.75"}), "0.75 秒");
}

} // namespace
