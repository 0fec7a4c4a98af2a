// The six-swords squadron: the row behind the player that turns with the aim, one launch a half second in
// blade order, the flourish with no enemy in range, the hit spacing, dropping a far target and the recall,
// one squadron per parent, and a squadron that rides out its level's absence from the tree.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_test_support.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/flying_sword/six_sword_blade.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/sword_scene/six_flying_swords_controller.hpp"
#include "src/scenes/tools/sword_scene/six_flying_swords_sword.hpp"

namespace {

using combat_test::FakeFighter;

// Runs the squadron against the real player scene on a virtual clock, so half-second launches can
// be checked to the step. The level owns the player, the enemies and the squadron, which lets a
// test take them all out of the tree together.
class SquadronTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        // The events node is put in place under its fixed name before the player scene is created
        // and enters the tree.
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        tree.step(1);
    }
    // The clock switch is global, so it is turned back here; otherwise later tests in the same
    // program would keep running on virtual time.
    void TearDown() override { Time::use_virtual_clock(false); }

    FakeFighter* enemy_at(Vector2 at) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(level, at, 1000000, 6.0f);
        e->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    SixFlyingSwordsController* squadron() {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(SixFlyingSwordsController::SCENE_PATH);
        auto* c = dynamic_cast<SixFlyingSwordsController*>(made.get());
        // The setup comes before the controller enters the tree, so it already has its owner, its
        // damage of 10 and its 200 px range when it does.
        c->setup(player, 10, 520.0, 200.0);
        level->add_child(std::move(made));
        return c;
    }
    int attacking(SixFlyingSwordsController* c) {
        int n = 0;
        for (int i = 0; i < c->get_blade_count(); ++i)
            if (SixSwordBlade* b = c->get_blade(i); b != nullptr && b->is_attacking()) ++n;
        return n;
    }
    // Adding 0.5 rounds to the nearest whole step: 0.52 s is 31.2 steps and runs 31. It also keeps
    // 1.0 / 60.0 at one step should the product land just under 1.
    void seconds(double s) { tree.step(int(s * 60.0 + 0.5), 1.0 / 60.0); }

    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
};

TEST_F(SquadronTest, TheRowStands16PxBehindThePlayerAndTurnsWithTheAim) {
    struct Case {
        Vector2 aim;
        int index;
        Vector2 offset;
    };
    // Blades sit 8 px apart across the aim, from -20 to 20. For an aim to the right, index 2 gives
    // -20 + 2 * 8 = -4 in y, with x 16 px behind. Aiming down turns the row a quarter, and the aim
    // of length 2 shows that only its direction counts.
    const Case cases[] = {{{1, 0}, 0, {-16, -20}},
                          {{1, 0}, 5, {-16, 20}},
                          {{1, 0}, 2, {-16, -4}},
                          {{0, 1}, 0, {20, -16}},
                          {{0, 2}, 3, {-4, -16}}};
    for (const Case& c : cases) {
        const Vector2 o = SixFlyingSwordsController::rest_offset_for(c.index, c.aim);
        EXPECT_NEAR(o.x, c.offset.x, 1e-4f) << c.index;
        EXPECT_NEAR(o.y, c.offset.y, 1e-4f) << c.index;
    }
    SixFlyingSwordsController* c = squadron();
    ASSERT_EQ(c->get_blade_count(), 6);
    // The test sets no aim, so it takes the one the controller sees and expects the same row from
    // it.
    const Vector2 aim = c->owner_aim();
    seconds(0.1);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR((c->get_blade(i)->get_rest_offset() - SixFlyingSwordsController::rest_offset_for(i, aim)).length(),
                    0.0f, 1e-4f);
}

TEST_F(SquadronTest, OneBladeLeavesEveryHalfSecondInOrderAndAllSixAttackBy3Seconds) {
    enemy_at({120, 0});
    SixFlyingSwordsController* c = squadron();
    // Starting at 0.45 s puts each later check 0.05 s before the next launch: at 0.95 s blade 0
    // has left and blade 1 has not, and at 3.45 s the sixth has been out since 3.0 s.
    seconds(0.45);
    EXPECT_EQ(attacking(c), 0);
    for (int k = 1; k <= 6; ++k) {
        seconds(0.5);
        EXPECT_TRUE(c->get_blade(k - 1)->is_attacking()) << k;
        if (k < 6) {
            EXPECT_FALSE(c->get_blade(k)->is_attacking()) << k;
        }
    }
    EXPECT_EQ(attacking(c), 6);
}

TEST_F(SquadronTest, WithNoEnemyInRangeTheNextBladeFlourishesAndComesBack) {
    enemy_at({400, 0}); // beyond 200 px
    SixFlyingSwordsController* c = squadron();
    // This is just past the first turn at 0.5 s. Blade 0 spends it on a flourish, while blade 1
    // must not have begun; its own turn comes at 1.0 s.
    seconds(0.52);
    SixSwordBlade* first = c->get_blade(0);
    EXPECT_FALSE(first->is_attacking());
    EXPECT_GT(first->get_flourish_time(), 0.0);
    EXPECT_DOUBLE_EQ(c->get_blade(1)->get_flourish_time(), 0.0);
    seconds(0.5);
    EXPECT_GT(c->get_blade(1)->get_flourish_time(), 0.0);
    seconds(2.2); // before blade 0's next turn at 3.5 s
    EXPECT_EQ(attacking(c), 0);
    // The resting place is relative to the player, so the offset is added to the player's
    // position. The 3 px margin allows for a blade still settling.
    const Vector2 place = player->get_global_position() + first->get_rest_offset();
    EXPECT_LT((first->get_global_position() - place).length(), 3.0f);
}

TEST_F(SquadronTest, ABladeStrikesATargetAtMostOnceEvery0_3Seconds) {
    FakeFighter* e = enemy_at({100, 0});
    SixFlyingSwordsController* c = squadron();
    seconds(0.55);
    SixSwordBlade* blade = c->get_blade(0);
    ASSERT_TRUE(blade->is_attacking());
    // Watch one blade only: the others stay in the row.
    for (int i = 1; i < 6; ++i) c->get_blade(i)->finish_blade();
    seconds(6.0);
    const int hits = blade->get_hits_landed();
    EXPECT_GT(hits, 0);
    // Six seconds at one hit per 0.3 s make 20. The extra one allows for a hit right at the start
    // of the span, so 21 is the most.
    EXPECT_LE(double(hits), 6.0 / SixSwordBlade::ATTACK_INTERVAL + 1.0);
    EXPECT_EQ(int(e->damage_taken.size()), hits);
}

TEST_F(SquadronTest, AFarTargetIsDroppedAndAStrayBladeIsRecalled) {
    FakeFighter* e = enemy_at({120, 0});
    SixFlyingSwordsController* c = squadron();
    seconds(0.55);
    SixSwordBlade* blade = c->get_blade(0);
    ASSERT_EQ(blade->get_target(), e);
    e->set_global_position({900, 0}); // 280 px and more from the blade, out of the player's 200
    seconds(1.0 / 60.0);
    EXPECT_FALSE(blade->is_attacking());
    EXPECT_EQ(blade->get_target(), nullptr);

    e->set_global_position({120, 0});
    // Six blades at half a second each make a 3 s cycle, long enough for blade 0 to get its next
    // turn at about 3.5 s and attack again.
    seconds(3.0);
    ASSERT_TRUE(blade->is_attacking());
    // The target is still in range of the player here, so the blade's own distance from the player
    // has to be what calls it back.
    blade->set_global_position({0, 400}); // over 360 px from the player
    seconds(1.0 / 60.0);
    EXPECT_FALSE(blade->is_attacking());
}

TEST_F(SquadronTest, TheSwordSummonsOneSquadronPerParentAndAlwaysSpendsTheSkill) {
    auto item = std::make_shared<ItemDataTool>();
    item->name = "无双剑匣";
    item->tool_scene_path = SixFlyingSwordsSword::SCENE_PATH;
    item->template_item_path = "res://resources/tools/weapons/sword/无双剑匣";
    item->base_damage = 22;
    player->equip_tool(item);
    // The tool is read back from the player after two steps, so the test uses the sword the player
    // really holds and not one it made itself.
    tree.step(2);
    auto* sword = dynamic_cast<SixFlyingSwordsSword*>(player->get_current_tool());
    ASSERT_NE(sword, nullptr);
    ASSERT_TRUE(sword->try_start_skill_burst());
    // The start reports success although no burst is running: the skill is spent on the summon,
    // and no melee strikes follow.
    EXPECT_FALSE(sword->is_skill_burst_active());
    // Counts direct children of the level, which is the player's parent and so the place where the
    // squadron must appear.
    auto count = [&]() {
        int n = 0;
        for (Node* ch : level->get_children()) n += dynamic_cast<SixFlyingSwordsController*>(ch) != nullptr ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(), 1);
    auto* controller = dynamic_cast<SixFlyingSwordsController*>(level->find_child("SixFlyingSwordsController", false));
    ASSERT_NE(controller, nullptr);
    // The item's base damage of 22 reaches the controller.
    EXPECT_EQ(controller->damage, 22);
    EXPECT_DOUBLE_EQ(controller->target_range, SixFlyingSwordsSword::SKILL_TARGET_RANGE);
    EXPECT_TRUE(sword->get_hit_window("skill").empty());
}

TEST_F(SquadronTest, ASquadronWhoseLevelLeavesTheTreeResumesWithItOnItsReturn) {
    FakeFighter* e = enemy_at({120, 0});
    SixFlyingSwordsController* c = squadron();
    seconds(0.55);
    ASSERT_TRUE(c->get_blade(0)->is_attacking());
    // The island is taken out for a dungeon trip and put back.
    Node* root = tree.get_root();
    // Removing the level hands its ownership to this pointer, which keeps the player, the enemy
    // and the squadron alive while the tree steps without them.
    std::unique_ptr<Node> held = root->remove_child(level);
    tree.step(30);
    root->add_child(std::move(held));
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(c->get_blade(i)->is_blade_finished()) << i;
    // Taken after the return, so a rise proves that blades strike again and does not count hits
    // from before the trip.
    const size_t before = e->damage_taken.size();
    // Four more seconds are enough for the blades still in the row to take their turns, so all six
    // must be out.
    seconds(4.0);
    EXPECT_GT(e->damage_taken.size(), before);
    EXPECT_EQ(attacking(c), 6);
}

TEST_F(SquadronTest, TheSquadronEndsWithItsOwner) {
    SixFlyingSwordsController* c = squadron();
    seconds(0.1);
    // Ids are kept instead of pointers because both objects are about to be deleted; an id can
    // still be looked up afterwards, a dangling pointer cannot.
    const ObjectID controller = c->get_instance_id();
    const ObjectID blade = c->get_blade(3)->get_instance_id();
    // The deletion is deferred, so the steps that follow are needed for the player to go and the
    // squadron to notice.
    player->queue_free();
    seconds(0.1);
    EXPECT_FALSE(ObjectDB::is_valid(controller));
    EXPECT_FALSE(ObjectDB::is_valid(blade));
}

} // namespace
