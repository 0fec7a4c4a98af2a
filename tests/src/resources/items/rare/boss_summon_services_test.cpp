// The boss summon services: the gate, the cooldowns on the wall clock, one ally per kind, hostile
// summons without limit, and the failures.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/rare/eye_boss_summon_service.hpp"
#include "src/resources/items/rare/skull_king_boss_summon_service.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace summon_test {

// Stand-ins for the two bosses: plain monsters that record the role they were given.
class EnemyBossEye : public DevGrunt {
    QM_CLASS(EnemyBossEye, DevGrunt)
public:
    int hostile_calls = 0;
    Node2D* owner = nullptr;
    // The count lets a test show that one spawn configures the boss exactly once. The monster
    // stays in the enemy group, unlike an ally.
    void configure_as_hostile_summon() override {
        ++hostile_calls;
        set_is_boss(true);
    }
    // An ally changes groups, and the tests tell the two roles apart by group alone. The star
    // level is left unnamed because the eye has no use for it.
    void configure_as_player_ally(Node2D* owner_player, int64_t) override {
        owner = owner_player;
        remove_from_group(GameGroups::ENEMY);
        add_to_group(GameGroups::EYE_ALLY_SUMMON);
    }
};

class EnemyBossSkullKing : public DevGrunt {
    QM_CLASS(EnemyBossSkullKing, DevGrunt)
public:
    // Starts at a value no test passes in, so a 2 read later can only have come from the summon
    // call.
    int64_t star = -1;
    void configure_as_player_ally(Node2D*, int64_t star_level) override {
        star = star_level;
        remove_from_group(GameGroups::ENEMY);
        add_to_group(GameGroups::SKULL_KING_ALLY_SUMMON);
    }
};

class Body : public PlayerBody {
    QM_CLASS(Body, PlayerBody)
};

// The tree owns the nodes and the raw pointers only look at them. Members are destroyed in reverse
// order, so the tree with its nodes goes before the temporary user directory does.
class BossSummonTest : public ::testing::Test {
protected:
    ScopedUserDir user;
    SceneTree tree;
    GameNotificationHub* toasts = nullptr;
    Node2D* level = nullptr;
    Node2D* ysort = nullptr;
    Body* player = nullptr;

    void SetUp() override {
        // Ten seconds is longer than any wait these tests use, so a cooldown begun by an earlier
        // test cannot still be running in this one.
        Time::advance_virtual_usec(10'000'000);
        // Registered anew for each test, because the failed-spawn test below puts a different
        // factory under the eye's scene path.
        SceneRegistry::register_scene(EyeBossSummonService::BOSS_SCENE,
                                      [] { return std::make_unique<EnemyBossEye>(); });
        SceneRegistry::register_scene(SkullKingBossSummonService::BOSS_SCENE,
                                      [] { return std::make_unique<EnemyBossSkullKing>(); });
        toasts = tree.get_root()->add_child(std::make_unique<GameNotificationHub>());
        level = tree.get_root()->add_child(std::make_unique<Node2D>());
        ysort = level->add_child(std::make_unique<Node2D>());
        // The name matters: the eye ally is expected to be placed under the node called YSort and
        // not directly under the level.
        ysort->set_name("YSort");
        player = level->add_child(std::make_unique<Body>());
        player->set_position({100, 40});
    }

    // Messages pile up in the pending list, so the newest is at the back. With none pending the
    // text is empty and the kind is -1, which keeps back() off an empty list.
    std::string last_toast() const { return toasts->get_pending().empty() ? "" : toasts->get_pending().back().text; }
    int last_kind() const { return toasts->get_pending().empty() ? -1 : toasts->get_pending().back().kind; }
    // A node queued for deletion stays in its groups until the tree steps, so it is left out here
    // to count only those that will remain.
    int live_in_group(const char* group) {
        int n = 0;
        for (Node* node : tree.get_nodes_in_group(group))
            if (!node->is_queued_for_deletion()) ++n;
        return n;
    }
};

TEST_F(BossSummonTest, EyeAllyAppearsBesideThePlayerAndTheToyWaitsTwoSecondsThroughAPause) {
    Enemy* first = EyeBossSummonService::spawn_ally(player);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_parent(), ysort);
    // The player stands at (100, 40) and the eye appears 56 to the right and 8 up. The level and
    // the YSort node are not moved, so global and local positions agree.
    EXPECT_EQ(first->get_global_position(), Vector2(156, 32));
    EXPECT_EQ(first->active_state, Enemy::State::IDLE);
    EXPECT_EQ(static_cast<EnemyBossEye*>(first)->owner, player);
    EXPECT_EQ(player->get_eye_ally_summon(), first);
    EXPECT_EQ(last_toast(), "召唤出了友善的Vhorrun之眼！");
    EXPECT_EQ(last_kind(), GameNotificationHub::SUCCESS);

    // At 1.99 s the toy is 10 ms short of ready. The refused attempt must give a warning and must
    // not start the wait again, or the check after the pause would fail.
    Time::advance_virtual_usec(1'990'000);
    EXPECT_FALSE(EyeBossSummonService::can_use_toy_now(player));
    EXPECT_EQ(EyeBossSummonService::spawn_ally(player), nullptr);
    EXPECT_EQ(last_toast(), "Vhorrun之眼玩具冷却中");
    EXPECT_EQ(last_kind(), GameNotificationHub::WARNING);

    // The cooldown runs on the wall clock: time spent paused counts.
    tree.set_paused(true);
    // 1,990,000 + 10,000 is exactly 2,000,000 microseconds, so the toy is ready at the limit
    // itself and not just after it.
    Time::advance_virtual_usec(10'000);
    EXPECT_TRUE(EyeBossSummonService::can_use_toy_now(player));
    tree.set_paused(false);
    Enemy* second = EyeBossSummonService::spawn_ally(player);
    ASSERT_NE(second, nullptr);
    // The replaced ally is only queued at this point; the step below frees it, and the player's
    // link must already lead to the new one.
    EXPECT_TRUE(first->is_queued_for_deletion());
    tree.step(1);
    EXPECT_EQ(live_in_group(GameGroups::EYE_ALLY_SUMMON), 1);
    EXPECT_EQ(player->get_eye_ally_summon(), second);
}

TEST_F(BossSummonTest, EachAllySummonRemovesOnlyAlliesOfItsOwnKindAndNeverHostileEyes) {
    Enemy* hostile = EyeBossSummonService::spawn_hostile(player);
    Enemy* eye = EyeBossSummonService::spawn_ally(player);
    // No time has passed since the eye ally was made, so the king's cooldown has to be separate
    // from the toy's.
    Enemy* king = SkullKingBossSummonService::spawn_ally(player, 2);
    ASSERT_NE(hostile, nullptr);
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(king, nullptr);
    // The king stands further off than the eye: (100, 40) plus (64, -4).
    EXPECT_EQ(king->get_global_position(), Vector2(164, 36));
    EXPECT_EQ(static_cast<EnemyBossSkullKing*>(king)->star, 2);
    EXPECT_EQ(last_toast(), "召唤出了友善的骷髅王！");

    Time::advance_virtual_usec(3'000'000);
    Enemy* king2 = SkullKingBossSummonService::spawn_ally(player, 0);
    ASSERT_NE(king2, nullptr);
    tree.step(1);
    // After the step this pointer may be tested but no longer dereferenced.
    EXPECT_FALSE(is_instance_valid(king));
    EXPECT_TRUE(is_instance_valid(eye));
    EXPECT_TRUE(is_instance_valid(hostile));

    Enemy* eye2 = EyeBossSummonService::spawn_ally(player);
    ASSERT_NE(eye2, nullptr);
    tree.step(1);
    EXPECT_FALSE(is_instance_valid(eye));
    // The hostile eye comes from the same scene and class as the ally, so its survival shows that
    // the clean-up goes by role and not by class.
    EXPECT_TRUE(is_instance_valid(hostile));
    EXPECT_TRUE(is_instance_valid(king2));
    EXPECT_EQ(live_in_group(GameGroups::EYE_ALLY_SUMMON), 1);
    EXPECT_EQ(live_in_group(GameGroups::SKULL_KING_ALLY_SUMMON), 1);
}

TEST_F(BossSummonTest, SummonCrystalsHaveNoCooldownAndNoLimit) {
    // The clock is not moved between the rounds, so any cooldown would make the second summon
    // return null.
    for (int i = 0; i < 3; ++i) {
        Enemy* boss = EyeBossSummonService::spawn_hostile(player);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(static_cast<EnemyBossEye*>(boss)->hostile_calls, 1);
        EXPECT_TRUE(boss->is_in_group(GameGroups::ENEMY));
        EXPECT_EQ(last_toast(), "召唤出了敌对的Vhorrun之眼！");
        EXPECT_EQ(last_kind(), GameNotificationHub::WARNING);
    }
    EXPECT_EQ(live_in_group(GameGroups::ENEMY), 3);
}

TEST_F(BossSummonTest, TheMainMenuAndADeadPlayerRefuseEverySummonWithItsOwnMessage) {
    auto* manager = tree.get_root()->add_child(std::make_unique<PlayerManager>());
    struct Case {
        bool menu, dead;
    };
    // Each case sets one flag alone, which shows that either is enough to refuse a summon.
    for (Case c : {Case{true, false}, Case{false, true}}) {
        manager->is_main_menu_context = c.menu;
        manager->is_player_dead = c.dead;
        EXPECT_EQ(EyeBossSummonService::spawn_hostile(player), nullptr);
        EXPECT_EQ(last_toast(), "当前无法召唤Vhorrun之眼");
        // No cooldown is running here, yet a refused ally summon shows the cooldown text. The
        // hostile summon has a message of its own.
        EXPECT_EQ(EyeBossSummonService::spawn_ally(player), nullptr);
        EXPECT_EQ(last_toast(), "Vhorrun之眼玩具冷却中");
        EXPECT_EQ(SkullKingBossSummonService::spawn_ally(player, 1), nullptr);
        EXPECT_EQ(last_toast(), "骷髅王法杖技能冷却中");
    }
    // Six refused calls, three in each case, must not leave a monster behind.
    EXPECT_EQ(live_in_group(GameGroups::ENEMY), 0);
    EXPECT_EQ(EyeBossSummonService::spawn_ally(nullptr), nullptr);
}

TEST_F(BossSummonTest, AFailedAllySpawnLeavesNoAllyAndStartsNoCooldown) {
    Enemy* eye = EyeBossSummonService::spawn_ally(player);
    ASSERT_NE(eye, nullptr);
    // Exactly the length of the toy's wait, so the next attempt gets past the cooldown and fails
    // at the spawn itself.
    Time::advance_virtual_usec(2'000'000);
    // The scene now makes a plain monster: it is not the eye boss and is taken away again.
    SceneRegistry::register_scene(EyeBossSummonService::BOSS_SCENE, [] { return std::make_unique<DevGrunt>(); });
    EXPECT_EQ(EyeBossSummonService::spawn_ally(player), nullptr);
    EXPECT_EQ(last_toast(), "召唤失败");
    // The old ally goes even though no new one takes its place, and the player's link to it must
    // be cleared as well or it would point at a freed node.
    tree.step(1);
    EXPECT_FALSE(is_instance_valid(eye));
    EXPECT_EQ(player->get_eye_ally_summon(), nullptr);
    // The first eye had left the enemy group when it became an ally, so a member found here would
    // be the rejected plain monster.
    EXPECT_EQ(live_in_group(GameGroups::ENEMY), 0);
    // The clock has not moved since the failed attempt, so a wait started by it would show up
    // here.
    EXPECT_TRUE(EyeBossSummonService::can_use_toy_now(player));
}

} // namespace summon_test
