/*
 * Checks how the weapon helpers treat whoever holds a weapon: whose hit it is, which attack speed
 * applies and whose skill cooldown is spent. Small wielder classes return different speeds, so a
 * result shows which source was read. The first test runs a table of wielders through the queries
 * and through hit assignment, and the second follows a skill use to either the player's shared
 * cooldown or the wielder's own state.
 */
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

using namespace player_test;

class FastPlayer : public PlayerBody {
public:
    double get_attack_speed_multiplier() const override { return 1.4; }
};

class Clone : public Node2D, public AiWeaponWielder {
public:
    bool justice = false;
    bool ready = true;
    double used = -1.0;
    bool is_justice_summon() const override { return justice; }
    bool can_ai_use_weapon_skill() const override { return ready; }
    // Records the seconds and makes the wielder refuse from then on. Nothing here sets ready back,
    // so a later refusal proves that this call arrived.
    void notify_ai_weapon_skill_used(double seconds) override {
        used = seconds;
        ready = false;
    }
    double get_ai_attack_speed_multiplier() const override { return 1.7; }
};

class WielderUtil : public PlayerWorld {
protected:
    std::shared_ptr<ItemDataTool> sword = std::make_shared<ItemDataTool>();
    void SetUp() override {
        PlayerWorld::SetUp();
        // The virtual clock goes on before start, so the world begins on time that the test moves
        // itself.
        Time::use_virtual_clock(true);
        start(false);
        sword->template_item_path = SWORD;
        tree->step(1);
    }
    void TearDown() override {
        // The clock switch is static and outlives the fixture; left on, it would carry over into
        // later tests.
        Time::use_virtual_clock(false);
        PlayerWorld::TearDown();
    }
};

TEST_F(WielderUtil, TheWielderTableNamesWhoseHitItIsAndWhichSpeedCounts) {
    Node* root = tree->get_root();
    auto* player = root->make_child<FastPlayer>();
    auto* defender = root->make_child<Clone>();
    defender->add_to_group(GameGroups::RAID_DEFENDER);
    auto* ally = root->make_child<Clone>();
    ally->justice = true;
    auto* stranger = root->make_child<Node2D>();
    struct Case {
        const char* who;
        Node* wielder;
        bool raid, justice, credited_player, meta;
        double speed;
    };
    // The ally is a Clone that would answer 1.7, yet 1.0 is expected: a wielder's AI multiplier
    // counts for the raid defender and not for the summon.
    const Case cases[] = {{"player", player, false, false, true, false, 1.4},
                          {"raid defender", defender, true, false, false, true, 1.7},
                          {"ally summon", ally, false, true, false, true, 1.0},
                          {"anyone else", stranger, false, false, false, false, 1.0},
                          {"nobody", nullptr, false, false, false, false, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(WeaponAiWielderUtil::is_raid_defender(c.wielder), c.raid);
        EXPECT_EQ(WeaponAiWielderUtil::is_hostile_weapon_wielder(c.wielder), c.raid);
        EXPECT_EQ(WeaponAiWielderUtil::is_justice_summon(c.wielder), c.justice);
        EXPECT_EQ(WeaponAiWielderUtil::is_ally_weapon_wielder(c.wielder), c.justice);
        EXPECT_DOUBLE_EQ(WeaponAiWielderUtil::get_attack_speed_multiplier(c.wielder), c.speed);
        auto* hit = root->make_child<HitArea2D>();
        // The hit starts out credited to the player, so both a cleared field and an untouched one
        // can be seen afterwards.
        hit->set_attacking_player(player);
        WeaponAiWielderUtil::assign_weapon_hit_source(hit, c.wielder);
        const bool changed = c.raid || c.justice || c.credited_player;
        // For the ally, changed is true and credited_player false, so the player must be gone from
        // the field. For the stranger, changed is false, so the earlier credit must survive.
        EXPECT_EQ(hit->get_attacking_player_field() == player, c.credited_player || !changed);
        EXPECT_EQ(hit->has_meta(HitArea2D::RAID_DEFENDER_SOURCE_META), c.meta);
        if (c.meta) {
            EXPECT_EQ(combat_meta_node(hit, HitArea2D::RAID_DEFENDER_SOURCE_META), c.wielder);
        }
    }
    // A freed wielder counts as nobody.
    const ObjectID gone = defender->get_instance_id();
    defender->queue_free();
    tree->step(1);
    EXPECT_FALSE(ObjectDB::is_valid(gone));
}

TEST_F(WielderUtil, AnAllySummonSpendsThePlayersCooldownWhileARaidDefenderKeepsItsOwn) {
    Node* root = tree->get_root();
    auto* ally = root->make_child<Clone>();
    ally->justice = true;
    auto* defender = root->make_child<Clone>();
    defender->add_to_group(GameGroups::RAID_DEFENDER);
    auto* player = root->make_child<FastPlayer>();

    // Without a weapon the answer is no, even for the player.
    EXPECT_FALSE(WeaponAiWielderUtil::can_use_weapon_skill(player, nullptr));
    ASSERT_TRUE(WeaponAiWielderUtil::can_use_weapon_skill(ally, sword.get()));
    // The summon's 6.0 seconds are booked with the manager by weapon template, which is why the
    // player is refused next.
    WeaponAiWielderUtil::notify_weapon_skill_used(ally, sword.get(), 6.0);
    // The player's own weapon of the same template now cools down.
    EXPECT_FALSE(WeaponAiWielderUtil::can_use_weapon_skill(player, sword.get()));
    EXPECT_FALSE(manager->can_use_weapon_skill_for(sword.get()));

    // The defender is untouched by that and keeps its own clock.
    EXPECT_TRUE(WeaponAiWielderUtil::can_use_weapon_skill(defender, sword.get()));
    WeaponAiWielderUtil::notify_weapon_skill_used(defender, sword.get(), 4.0);
    EXPECT_DOUBLE_EQ(defender->used, 4.0);
    EXPECT_FALSE(WeaponAiWielderUtil::can_use_weapon_skill(defender, sword.get()));
    // 6.2 seconds outlast the 6.0 booked above, so the player's weapon is ready again.
    tree->advance(6.2);
    EXPECT_TRUE(WeaponAiWielderUtil::can_use_weapon_skill(player, sword.get()));
}

} // namespace
