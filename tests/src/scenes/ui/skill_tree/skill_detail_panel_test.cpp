// The skill detail panel inside the skill tree view, by pointer: its texts for a skill, one press one rank,
// holding 升级 (0.35 s, then every 0.12 s on the frame clock, a long frame catching up, the hold ending
// when points or ranks run out), the reset button following the coins and an unknown id hiding it.
#include <gtest/gtest.h>

#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "skill_tree_test_support.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

// The panel under test is the one the view builds, not one made alone, so selection, coins and
// real pointer input reach it through the view.
class SkillDetailPanelTest : public skill_tree_test::SkillWorld {
protected:
    SkillTreeView* view = nullptr;
    SkillDetailPanel* panel = nullptr;

    void SetUp() override {
        // Goes first, because the tree used below comes from the base class.
        SkillWorld::SetUp();
        auto* root = tree->get_root()->make_child<CanvasLayer>()->make_child<Control>();
        root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        // The root covers the whole screen, so it has to let the pointer through.
        root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
        GameTheme::apply(root);
        view = root->make_child<SkillTreeView>();
        panel = view->detail_panel;
        tree->step(1);
    }
    // The frames between the calls give the layout time to settle; upgrade_point() depends on the
    // button's final place.
    void show(const char* id) {
        view->open();
        tree->step(2);
        view->_select_skill(id, false);
        tree->step(1);
    }
    // Worked out anew for each press and release, since the button may move when the texts around
    // it change.
    Vector2 upgrade_point() const {
        const Rect2 r = panel->upgrade_button->get_global_rect();
        return r.position + r.size * 0.5f;
    }
    // Holds the upgrade button for `frames` frames of `delta`, then lets go.
    void hold(int frames, double delta = 1.0 / 60.0, bool release = true) {
        mouse(MouseButton::LEFT, true, upgrade_point());
        // With 0 frames the press and the release fall into the same frame, a plain click.
        tree->step(frames, delta);
        // With release false the button stays down so that the caller can go on stepping; the
        // caller then has to let go itself.
        if (release) mouse(MouseButton::LEFT, false, upgrade_point());
    }
    // Every skill but the foundations at its maximum: the foundations open.
    Json all_but_foundations() const {
        Json ranks = Json::object();
        // Foundations are left out of the object, so they start unlearned at rank 0.
        for (const auto& d : skills->get_definitions())
            if (d->skill_type != SkillDefinition::FOUNDATION) ranks[d->id] = d->max_rank;
        return ranks;
    }
};

TEST_F(SkillDetailPanelTest, FillsItsPartsForTheSkillAndHidesForAnUnknownId) {
    script_profile(5, Json{{"mist_heart", 2}}, 0, 0);
    show("mist_heart");
    ASSERT_TRUE(panel->is_visible());
    EXPECT_EQ(panel->title_label->get_text(), "迷雾之心");
    EXPECT_EQ(panel->type_label->get_text(), "板块：生存  |  类型：体魄");
    EXPECT_EQ(panel->rank_label->get_text(), "等级：2 / 3");
    // rfind() from position 0 is a starts-with test: the heading is fixed, the bonuses under it
    // are not.
    EXPECT_EQ(panel->bonus_list_label->get_text().rfind("当前累计：\n", 0), 0u);
    EXPECT_EQ(panel->upgrade_button->get_text(), "升级");
    // Level 5 gives 8 points, and the two ranks in mist_heart leave 6.
    EXPECT_EQ(panel->status_label->get_text(), "可用技能点：6 / 8");
    EXPECT_EQ(panel->reset_button->get_text(), "重置（免费）");

    struct RankZero {
        const char* id;
        const char* bonus;
    } zeros[] = {{"thorn_skin", "当前累计：无"}, {"farm_gateway", "当前累计：无（升级后解锁种植与养殖分支）"}};
    // Both skills are at rank 0, yet the gateway has a text of its own because it unlocks
    // branches.
    for (const RankZero& z : zeros) {
        view->_select_skill(z.id, false);
        EXPECT_EQ(panel->bonus_list_label->get_text(), z.bonus) << z.id;
        EXPECT_EQ(panel->reset_button->get_text(), "无法重置") << "nothing learned at or below " << z.id;
        EXPECT_TRUE(panel->reset_button->is_disabled());
    }
    // Asked of the panel directly, so the view has to notice and bring back its placeholder.
    panel->show_skill("no_such_skill");
    EXPECT_FALSE(panel->is_visible());
    EXPECT_TRUE(view->detail_placeholder->is_visible());
}

TEST_F(SkillDetailPanelTest, APressReleasedAtOnceUpgradesOneRank) {
    script_profile(10, Json::object());
    show("mist_heart");
    hold(0);
    // 30 frames are 0.5 s, past the first repeat at 0.47 s, so a hold that outlived the release
    // would give rank 2.
    tree->step(30);
    EXPECT_EQ(skills->get_rank("mist_heart"), 1);
    EXPECT_FALSE(panel->is_holding());
    EXPECT_EQ(view->get_selected_skill_id(), "mist_heart");
}

TEST_F(SkillDetailPanelTest, HoldingLearnsWhilePointsAndRanksLastAndThenStops) {
    struct Case {
        const char* what;
        int64_t level;
        Json ranks;
        const char* skill;
        int64_t want_rank;
        const char* next_line; // nullptr: not checked
        const char* status;
    } cases[] = {
        // Level 3: 4 points, one already in mist_heart: three more, then no points.
        {"three points", 3, Json{{"mist_heart", 1}}, "mist_body", 3, nullptr, "技能点不足（升级角色可获得）"},
        // One rank below the maximum: one upgrade.
        {"one below the maximum", 20, Json{{"mist_heart", 3}, {"mist_body", 7}}, "mist_body", 8, "已满级",
         "已达最高等级"},
    };
    for (const Case& c : cases) {
        script_profile(c.level, c.ranks);
        show(c.skill);
        // 120 frames are 2 s, time for the press and 13 repeats, far more than either case can
        // use. What stops the learning is therefore the points or the maximum, not the release.
        hold(120);
        EXPECT_EQ(skills->get_rank(c.skill), c.want_rank) << c.what;
        EXPECT_EQ(panel->upgrade_button->get_text(), "无法升级") << c.what;
        EXPECT_EQ(panel->status_label->get_text(), c.status) << c.what;
        if (c.next_line) {
            EXPECT_EQ(panel->next_rank_label->get_text(), c.next_line) << c.what;
        }
        EXPECT_FALSE(panel->is_holding()) << c.what;
        view->close();
    }
}

TEST_F(SkillDetailPanelTest, AFoundationRisesOnTheRepeatClockAndALongFrameCatchesUp) {
    script_profile(1000, all_but_foundations());
    show("basic_life");
    // A foundation opens once the other skills are at their maximum; without that, the presses
    // below would prove nothing.
    ASSERT_FALSE(panel->upgrade_button->is_disabled());
    hold(26, 1.0 / 60.0, false); // 0.43 s: only the press's own rank
    EXPECT_EQ(skills->get_rank("basic_life"), 1);
    tree->step(4); // 0.5 s: the second, about 0.47 s after the press
    EXPECT_EQ(skills->get_rank("basic_life"), 2);
    tree->step(1, 0.5); // one long frame: four tries at once
    // The clock now stands at about 1.0 s. Repeats fall due at 0.47, 0.59, 0.71, 0.83 and 0.95 s;
    // the first was already taken, so four are added to rank 2.
    EXPECT_EQ(skills->get_rank("basic_life"), 6);
    mouse(MouseButton::LEFT, false, upgrade_point());
    // The next repeat would be due at 1.07 s, and these 10 frames run to about 1.17 s, so a hold
    // still going would show rank 7.
    tree->step(10);
    EXPECT_EQ(skills->get_rank("basic_life"), 6) << "letting go ends the hold";
    EXPECT_FALSE(panel->is_holding());
}

TEST_F(SkillDetailPanelTest, TheResetButtonFollowsTheCoinsAndNothingElseChanges) {
    script_profile(10, Json{{"mist_heart", 3}, {"mist_body", 2}}, 1, 800);
    show("mist_body");
    EXPECT_EQ(panel->reset_button->get_text(), "重置（500金）");
    EXPECT_FALSE(panel->reset_button->is_disabled());
    const std::string rank = panel->rank_label->get_text(), status = panel->status_label->get_text();
    // 100 coins no longer cover the price of 500. Nothing is selected again and no frame passes,
    // so the button has to react to the coins themselves.
    set_coins(100);
    EXPECT_EQ(panel->reset_button->get_text(), "无法重置");
    EXPECT_TRUE(panel->reset_button->is_disabled());
    EXPECT_EQ(panel->rank_label->get_text(), rank);
    EXPECT_EQ(panel->status_label->get_text(), status);
    EXPECT_EQ(view->reset_skills_button->get_text(), "重置（500金）")
        << "reset-all stays pressable, its dialog explains";
}

TEST_F(SkillDetailPanelTest, EverySkillsDetailsFitTheColumnInEveryLanguage) {
    script_profile(1000, all_but_foundations(), 3, 0);
    view->open();
    tree->step(2);
    const float column = view->detail_column->get_size().y;
    // Makes sure the layout has run; a column without a real height would make the comparisons
    // below meaningless.
    ASSERT_GT(column, 100.0f);
    for (const char* locale : {"zh_CN", "en"}) {
        autoload<LocaleManager>()->set_locale(locale);
        for (const auto& d : skills->get_definitions()) {
            view->_select_skill(d->id, false);
            // Lets the new texts take effect before their size is measured.
            tree->step(1);
            // The minimum size is compared because it tells what the contents need, even where the
            // panel has been given less room.
            EXPECT_LE(panel->get_combined_minimum_size().y, column) << d->id << " in " << locale;
            EXPECT_LE(panel->get_combined_minimum_size().x, view->detail_column->get_size().x)
                << d->id << " in " << locale;
        }
    }
    // The other tests here compare with Chinese texts, so the language is put back.
    autoload<LocaleManager>()->set_locale("zh_CN");
}

} // namespace
