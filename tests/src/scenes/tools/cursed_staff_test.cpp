// The cursed staff: the radius by stars, the tick damage, a normal formation at the aim point, the
// skill's nine (nine of twelve enemies get one under them; with three, six fall in the disc), and a
// hostile clone's circles that strike the player, placed when its cast starts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/rng.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/tools/staff_scene/cursed_staff/cursed_staff.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

struct CurseRange : RangedRange {
    FakeFighter* enemy(Vector2 at) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(world, at, 100000, 8.0f);
        e->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    std::vector<CurseGroundHazard*> circles() const {
        std::vector<CurseGroundHazard*> out;
        for (Node* n : world->get_children())
            if (auto* c = dynamic_cast<CurseGroundHazard*>(n)) out.push_back(c);
        return out;
    }
};

TEST(CursedStaffTest, RadiusGrowsWithStarsAndTicksTakeTheirShareOfTheBase) {
    struct Case {
        int64_t stars;
        double radius;
    };
    for (const Case& c :
         {Case{0, 50.0}, Case{1, 66.667}, Case{2, 83.333}, Case{3, 100.0}, Case{9, 100.0}, Case{-4, 50.0}}) {
        SCOPED_TRACE(c.stars);
        CurseRange r;
        auto item = melee_test::make_item(CursedStaff::SCENE_PATH, 100);
        item->star_level = c.stars;
        auto* staff = r.hold<CursedStaff>(CursedStaff::SCENE_PATH, item);
        EXPECT_NEAR(staff->get_formation_radius(), c.radius, 0.001);
    }
    CurseRange r;
    auto* staff = r.hold<CursedStaff>(CursedStaff::SCENE_PATH, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
    EXPECT_EQ(staff->get_tick_damage(false), 35);
    EXPECT_EQ(staff->get_tick_damage(true), 25);
    r.point_at({80.0f, 20.0f});
    r.attack();
    auto placed = r.circles();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->get_damage_per_tick(), 35);
    EXPECT_FALSE(placed[0]->targets_player());
}

TEST(CursedStaffTest, TheSkillPutsNineOnRandomEnemiesAndTheRestInTheDisc) {
    struct Case {
        int enemies;
        int under;
    };
    for (const Case& c : {Case{12, 9}, Case{3, 3}, Case{0, 0}}) {
        SCOPED_TRACE(c.enemies);
        CurseRange r;
        RandomNumberGenerator rng(4);
        std::vector<Vector2> spots;
        for (int i = 0; i < c.enemies; ++i)
            spots.push_back(r.enemy({600.0f + float(i) * 50.0f, 400.0f})->get_global_position());
        auto* staff = r.hold<CursedStaff>(CursedStaff::SCENE_PATH, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
        staff->set_random_generator(&rng);
        const Vector2 centre(0.0f, 0.0f);
        auto placed = staff->place_skill_formations(centre);
        ASSERT_EQ(placed.size(), 9u);
        int under = 0;
        for (size_t i = 0; i < placed.size(); ++i) {
            const Vector2 at = placed[i]->get_global_position();
            EXPECT_NEAR(placed[i]->get_fuse_sec(), 0.55 + 0.05 * double(i), 1e-9);
            bool on_enemy = false;
            for (Vector2 s : spots) on_enemy = on_enemy || at.distance_to(s) < 0.01f;
            if (on_enemy)
                ++under;
            else
                EXPECT_LE(at.distance_to(centre), 340.01f);
        }
        EXPECT_EQ(under, c.under);
    }
}

TEST(CursedStaffTest, AHostileClonesCirclesStrikeThePlayerAndGoDownAtTheCastsStart) {
    CurseRange r;
    r.enemy({50.0f, 50.0f});
    class CurseClone : public FakeClone {
    public:
        bool can_ai_use_weapon_skill() const override { return true; }
    };
    auto* clone = combat_test::add_fighter<CurseClone>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    r.wielder->set_position({150.0f, 0.0f});
    clone->set_player(r.wielder);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CursedStaff::SCENE_PATH);
    auto* staff = dynamic_cast<CursedStaff*>(made.get());
    clone->add_child(std::move(made));
    staff->setup(clone, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
    r.tree.step(1);
    ASSERT_TRUE(staff->try_start_skill_burst());
    auto placed = r.circles();
    ASSERT_EQ(placed.size(), 9u);
    EXPECT_LT(placed[0]->get_global_position().distance_to(r.wielder->get_global_position()), 0.01f);
    for (CurseGroundHazard* c : placed) EXPECT_TRUE(c->targets_player());
}

} // namespace
