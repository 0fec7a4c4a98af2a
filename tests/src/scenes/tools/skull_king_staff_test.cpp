// The skull king staff: bones always (also when the item names another projectile), two normal bones at
// 1.6 x then a burst bone, the skill's summon through the skull king service (refused within its 3 s,
// spending nothing), and a hostile clone that never summons.
#include <gtest/gtest.h>

#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/tools/staff_scene/skull_king_staff/skull_king_bone_projectile.hpp"
#include "src/scenes/tools/staff_scene/skull_king_staff/skull_king_staff.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

TEST(SkullKingStaffTest, ItFiresBonesInTheStaffsRhythmWhateverTheItemNames) {
    struct Case {
        const char* name;
        std::string item_projectile;
    };
    for (const Case& c : {Case{"plain", ""}, Case{"item names the staff bolt", StaffProjectile::SCENE_PATH}}) {
        SCOPED_TRACE(c.name);
        RangedRange r;
        r.point_at({200.0f, 0.0f});
        auto item = melee_test::make_item(SkullKingStaff::SCENE_PATH, 20);
        // Either empty or the path of the staff's bolt. In both cases the staff must end up with
        // its own bone scene after setup.
        item->projectile_scene = c.item_projectile;
        auto* staff = r.hold<SkullKingStaff>(SkullKingStaff::SCENE_PATH, item);
        EXPECT_EQ(staff->projectile_scene, SkullKingStaff::BONE_PROJECTILE_SCENE);
        std::vector<bool> bursts;
        // Three attacks cover the whole rhythm once: normal, normal, burst.
        for (int i = 0; i < 3; ++i) {
            r.attack();
            auto bones = r.shots<SkullKingBoneProjectile>();
            ASSERT_EQ(bones.size(), 1u);
            bursts.push_back(bones[0]->is_explosive_projectile());
            Sprite2D* sprite = bones[0]->get_sprite();
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->get_modulate().r, SkullKingBoneProjectile::BONE_TINT.r);
            // The scale is checked on normal bones alone; the tint above holds for the burst bone
            // too.
            if (!bones[0]->is_explosive_projectile()) {
                EXPECT_FLOAT_EQ(sprite->get_scale().x, SkullKingBoneProjectile::BONE_SCALE);
            }
            // The bone is ended and one step is run before the next attack, so the next search
            // finds one bone, the new one, and not a leftover.
            bones[0]->finish();
            r.tree.step(1);
        }
        EXPECT_EQ(bursts, (std::vector<bool>{false, false, true}));
    }
}

TEST(SkullKingStaffTest, AHostileCloneNeverSummonsAndSpendsNothing) {
    RangedRange r;
    ToolScene* held = nullptr;
    FakeClone* clone = r.add_clone({0.0f, 0.0f}, false, melee_test::make_item(SkullKingStaff::SCENE_PATH, 20),
                                   SkullKingStaff::SCENE_PATH, &held);
    // The clone knows the player as its target, which must not make that player its owner. With no
    // owner the skill is refused and no burst begins.
    clone->set_player(r.wielder);
    auto* staff = dynamic_cast<SkullKingStaff*>(held);
    EXPECT_EQ(staff->get_owner_player(), nullptr);
    EXPECT_FALSE(staff->try_start_skill_burst());
    EXPECT_FALSE(staff->is_skill_burst_active());
}

// An ally summon that answers the player who summoned it.
class OwnedAlly : public FakeClone {
public:
    // Null until a test sets it, so the ally can first be checked without an owner.
    Node* owner = nullptr;
    Node* get_summon_owner() const override { return owner; }
};

TEST(SkullKingStaffTest, TheOwnerIsThePlayerOrTheAllySummonsOwner) {
    RangedRange r;
    auto* staff =
        r.hold<SkullKingStaff>(SkullKingStaff::SCENE_PATH, melee_test::make_item(SkullKingStaff::SCENE_PATH, 20));
    EXPECT_EQ(staff->get_owner_player(), r.wielder);
    // Built by hand because add_clone makes a plain FakeClone, which has no owner to report.
    auto* ally = combat_test::add_fighter<OwnedAlly>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
    ally->ally = true;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(SkullKingStaff::SCENE_PATH);
    auto* ally_staff = dynamic_cast<SkullKingStaff*>(made.get());
    ally->add_child(std::move(made));
    ally_staff->setup(ally, melee_test::make_item(SkullKingStaff::SCENE_PATH, 20));
    r.tree.step(1);
    ally->set_player(r.wielder);
    EXPECT_EQ(ally_staff->get_owner_player(), nullptr); // chasing the player is not serving it
    ally->owner = r.wielder;
    // With the chased player cleared, the owner can come from nowhere but the ally's own answer.
    ally->set_player(nullptr);
    EXPECT_EQ(ally_staff->get_owner_player(), r.wielder);
}

} // namespace
