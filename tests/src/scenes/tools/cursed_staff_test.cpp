// The cursed staff: the radius by stars, the tick damage, a normal formation at the aim point, the
// skill's nine (nine of twelve enemies get one under them; with three, six fall in the disc), the cap of
// eight of the player's formations that the placing service keeps, and a hostile clone's circles that
// strike the player (the first under it, the rest in the disc), placed when its cast starts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/rng.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/tools/staff_scene/cursed_staff/cursed_staff.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

// The cap tests compare the formations by id and order, so both helpers keep the order they are
// given.
struct CurseRange : RangedRange {
    // The large health keeps an enemy alive through a whole test. Group and hurt layer are set
    // together, so the fighter counts as an enemy by group as well as by its hurt area.
    FakeFighter* enemy(Vector2 at) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(world, at, 100000, 8.0f);
        e->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    // Looks at the direct children of the world and returns them in child order, which the cap
    // test relies on as the order of placing. The pointers are borrowed from the world, so they
    // are good only until a step frees a formation.
    std::vector<CurseGroundHazard*> circles() const {
        std::vector<CurseGroundHazard*> out;
        for (Node* n : world->get_children())
            if (auto* c = dynamic_cast<CurseGroundHazard*>(n)) out.push_back(c);
        return out;
    }
    // Ids can still be compared after their nodes are freed, where the pointers would dangle. Call
    // this before the step that may free some of the list.
    std::vector<ObjectID> ids(const std::vector<CurseGroundHazard*>& list) const {
        std::vector<ObjectID> out;
        for (CurseGroundHazard* c : list) out.push_back(c->get_instance_id());
        return out;
    }
};

TEST(CursedStaffTest, RadiusGrowsWithStarsAndTicksTakeTheirShareOfTheBase) {
    struct Case {
        int64_t stars;
        double radius;
    };
    // The radius is 50 x (1 + stars / 3), with the stars held between 0 and 3: one star gives 50 x
    // 4/3 = 66.667, nine stars count as three and give 100, and -4 counts as none and gives 50.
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
    // With a base of 100 the result reads as a percentage. The 35 for false is also what the
    // formation of a normal attack carries below.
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
    // The count under enemies is the smaller of nine and the number of enemies: twelve give 9,
    // three give 3 and leave six for the disc, none leaves all nine there.
    for (const Case& c : {Case{12, 9}, Case{3, 3}, Case{0, 0}}) {
        SCOPED_TRACE(c.enemies);
        CurseRange r;
        RandomNumberGenerator rng(4);
        std::vector<Vector2> spots;
        // The nearest enemy stands about 721 px from the centre, well outside the disc of 340, so
        // a formation found on an enemy cannot be a random one from the disc. The 50 px between
        // neighbours keep the match within 0.01 px unambiguous.
        for (int i = 0; i < c.enemies; ++i)
            spots.push_back(r.enemy({600.0f + float(i) * 50.0f, 400.0f})->get_global_position());
        auto* staff = r.hold<CursedStaff>(CursedStaff::SCENE_PATH, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
        staff->set_random_generator(&rng);
        const Vector2 centre(0.0f, 0.0f);
        auto placed = staff->place_skill_formations(centre);
        // All nine are returned and can be read here although the player's cap is eight, because
        // no step has run since they were placed.
        ASSERT_EQ(placed.size(), 9u);
        int under = 0;
        for (size_t i = 0; i < placed.size(); ++i) {
            const Vector2 at = placed[i]->get_global_position();
            // The fuses are staggered by 0.05 s in placing order, from 0.55 s for the first to
            // 0.95 s for the ninth.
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

TEST(CursedStaffTest, AtMostEightOfThePlayersFormationsLiveAndTheNinthFreesTheOldest) {
    struct Case {
        const char* name;
        int shots_before; // normal formations alive before the skill
    };
    // The three cases place 9, 12 and 17 formations in all. The same eight must remain each time,
    // so what was alive before the skill makes no difference.
    for (const Case& c : {Case{"none alive", 0}, Case{"three alive", 3}, Case{"eight alive", 8}}) {
        SCOPED_TRACE(c.name);
        CurseRange r;
        RandomNumberGenerator rng(7);
        auto* staff = r.hold<CursedStaff>(CursedStaff::SCENE_PATH, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
        staff->set_random_generator(&rng);
        r.point_at({60.0f, 0.0f});
        // These shots come without a step between them and stay within the cap even at eight,
        // which the count after the step confirms.
        for (int i = 0; i < c.shots_before; ++i) staff->shoot_projectile();
        r.tree.step(1);
        ASSERT_EQ(r.circles().size(), size_t(c.shots_before));
        // The ids are taken before the step, since the first of these nine does not outlive it.
        const std::vector<ObjectID> skill = r.ids(staff->place_skill_formations({0.0f, 0.0f}));
        ASSERT_EQ(skill.size(), 9u);
        r.tree.step(1);
        const std::vector<CurseGroundHazard*> left = r.circles();
        EXPECT_EQ(left.size(), 8u);
        // The service's own list has to agree with what is really left in the world.
        EXPECT_EQ(WeaponAffixEffects::live_player_curse_formations(&r.tree).size(), 8u);
        // The newest eight stay: the skill's last eight, whatever was alive before.
        EXPECT_EQ(r.ids(left), std::vector<ObjectID>(skill.begin() + 1, skill.end()));
    }
    // One at a time, the ninth shot frees the first.
    CurseRange r;
    // Here a step follows each placement, so the cap is tested on single additions and not on a
    // batch of nine. The moving aim, x from 0 to 160, gives each shot its own spot.
    auto* staff = r.hold<CursedStaff>(CursedStaff::SCENE_PATH, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
    std::vector<ObjectID> shots;
    for (int i = 0; i < 9; ++i) {
        r.point_at({float(20 * i), 0.0f});
        shots.push_back(staff->place_formation(staff->get_aim_point(), 35, 0.55)->get_instance_id());
        r.tree.step(1);
    }
    // Comparing the vectors checks the order too: shots two to nine are left, oldest first.
    EXPECT_EQ(r.ids(r.circles()), std::vector<ObjectID>(shots.begin() + 1, shots.end()));
}

TEST(CursedStaffTest, AFormationNeedsAWorldInTheTree) {
    Node2D loose;
    // A null parent and a parent outside any tree both give null instead of a formation, so a
    // caller has to check the result.
    EXPECT_EQ(WeaponAffixEffects::spawn_player_curse_formation(nullptr, {}, 50.0, 0.5, 1.6, 10, 0.5, nullptr), nullptr);
    EXPECT_EQ(WeaponAffixEffects::spawn_player_curse_formation(&loose, {}, 50.0, 0.5, 1.6, 10, 0.5, nullptr), nullptr);
    // The refusal comes without side effects: no formation is left attached to the loose parent.
    EXPECT_TRUE(loose.get_children().empty());
}

TEST(CursedStaffTest, AHostileClonesCirclesStrikeThePlayerAndGoDownAtTheCastsStart) {
    CurseRange r;
    // An enemy close to the clone, there to show that a hostile cast still puts its first circle
    // under the player.
    r.enemy({50.0f, 50.0f});
    class CurseClone : public FakeClone {
    public:
        bool can_ai_use_weapon_skill() const override { return true; }
    };
    auto* clone = combat_test::add_fighter<CurseClone>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
    // The group marks this clone as hostile. The ally test below sets the ally flag instead and
    // gets circles that do not target the player.
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    r.wielder->set_position({150.0f, 0.0f});
    clone->set_player(r.wielder);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CursedStaff::SCENE_PATH);
    // The raw pointer is taken before the move, because made is empty once the clone owns the
    // staff.
    auto* staff = dynamic_cast<CursedStaff*>(made.get());
    clone->add_child(std::move(made));
    staff->setup(clone, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
    r.tree.step(1);
    // Read before the cast, as the centre against which the other eight circles are measured.
    const Vector2 aim = staff->get_aim_point();
    ASSERT_TRUE(staff->try_start_skill_burst());
    auto placed = r.circles();
    ASSERT_EQ(placed.size(), 9u);
    // The player is the one target here, so a single circle goes under it, and it is the first in
    // the list.
    EXPECT_LT(placed[0]->get_global_position().distance_to(r.wielder->get_global_position()), 0.01f);
    for (size_t i = 1; i < placed.size(); ++i) EXPECT_LE(placed[i]->get_global_position().distance_to(aim), 340.01f);
    for (CurseGroundHazard* c : placed) EXPECT_TRUE(c->targets_player());
    // They are the clone's, not the player's: none counts against the player's eight, none is freed.
    EXPECT_TRUE(WeaponAffixEffects::live_player_curse_formations(&r.tree).empty());
    // A step like this one is what brings the player's formations down to eight, so nine left
    // after it shows that the cap passes over the clone's circles.
    r.tree.step(1);
    EXPECT_EQ(r.circles().size(), 9u);
    // The animation's end (which a clone never relays) places nothing more.
    staff->on_animation_finished(Staff::ANIM_ATTACK);
    EXPECT_EQ(r.circles().size(), 9u);
}

TEST(CursedStaffTest, AnAllySummonsSkillPlacesItsCirclesOnEnemiesAtTheCastsStart) {
    CurseRange r;
    // The foe is about 224 px from the summon, which stands at the origin.
    FakeFighter* foe = r.enemy({220.0f, 40.0f});
    class CurseSummon : public FakeClone {
    public:
        bool can_ai_use_weapon_skill() const override { return true; }
    };
    auto* summon = combat_test::add_fighter<CurseSummon>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
    summon->ally = true;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CursedStaff::SCENE_PATH);
    auto* staff = dynamic_cast<CursedStaff*>(made.get());
    summon->add_child(std::move(made));
    staff->setup(summon, melee_test::make_item(CursedStaff::SCENE_PATH, 100));
    r.tree.step(1);
    ASSERT_TRUE(staff->try_start_skill_burst());
    auto placed = r.circles();
    ASSERT_EQ(placed.size(), 9u);
    EXPECT_FALSE(placed[0]->targets_player());
    int on_foe = 0;
    for (CurseGroundHazard* c : placed)
        if (c->get_global_position().distance_to(foe->get_global_position()) < 0.01f) ++on_foe;
    // One foe takes one circle, not all nine. The other eight are spread over the disc and do not
    // land within 0.01 px of it.
    EXPECT_EQ(on_foe, 1);
}

} // namespace
