// The clone duel scene played by its keys. A hostile clone with a flame sword is called up (F8) beside the
// player, who stands and takes its strikes: the sword sets the player burning. Three allied clones are
// summoned (F5) and hunt the foe down while the player never swings; the foe falls to an ally's last hit,
// and the achievement for a summoned mirror defeating a mirror unlocks. Then the light Tovrin bodies: a
// righteous one (F9) strikes the monster dummies, an evil one (F10) strikes the player, and the righteous
// one turns on it and fells it. Reads the tree only to see where things are and what the services hold.
//
// The profile is prepared: the player has 100000 health more from permanent upgrades, so that the foes'
// strikes and burns cannot fell the player before the allies have done their work.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/dev/clone_duel.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin.hpp"

namespace {

using Clone = EnemyPlayerClone;
constexpr const char* MIRROR_ACHIEVEMENT = "SUMMONED_MIRROR_DEFEATS_MIRROR";

std::vector<Clone*> clones(GameDriver& d, Clone::Role role) {
    std::vector<Clone*> out;
    for (Clone* c : d.find_nodes<Clone>())
        if (c->get_role() == role && !c->is_queued_for_deletion() && c->active_state != Enemy::State::DEAD)
            out.push_back(c);
    return out;
}

std::vector<Tovrin*> bodies(GameDriver& d, Tovrin::Allegiance side) {
    std::vector<Tovrin*> out;
    for (Tovrin* t : d.find_nodes<Tovrin>())
        if (t->allegiance == side && !t->is_queued_for_deletion()) out.push_back(t);
    return out;
}

HealthComponent* health_of(Node* node) {
    return dynamic_cast<HealthComponent*>(node->find_child(HealthComponent::NODE_NAME, true));
}

// A new run of the duel scene on a profile whose player has 100000 more health.
void boot_duel(GameDriver& d) {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::PERMANENT_MAX_HEALTH_FLAT, 100000},
    };
    island_script::save_profile(profile);
    ASSERT_EQ(d.boot(CloneDuelDevScene::SCENE_PATH), "");
    ASSERT_TRUE(
        d.run_until([&] { return d.find_node<CloneDuelDevScene>() != nullptr && d.player() != nullptr; }, 10.0));
    d.seconds(1.0);
}

} // namespace

TEST(CloneDuelPlaythrough, AFlameSwordBurnsThePlayerAndTheAlliesLastHitUnlocksTheMirrorAchievement) {
    GameDriver d;
    boot_duel(d);
    if (HasFatalFailure()) return;
    auto* achievements = autoload<AchievementManager>();
    auto* effects = autoload<WeaponAffixEffects>();
    ASSERT_NE(achievements, nullptr);
    ASSERT_NE(effects, nullptr);
    ASSERT_FALSE(achievements->is_unlocked(MIRROR_ACHIEVEMENT));
    PlayerBody* player = d.player();
    auto* player_hp = dynamic_cast<HealthComponent*>(player->find_child(HealthComponent::NODE_NAME, true));
    ASSERT_NE(player_hp, nullptr);
    ASSERT_GT(player_hp->get_max_health(), 100000);

    // F8: a hostile clone whose sword carries the flame affix.
    d.tap_key(Key::F8);
    ASSERT_TRUE(d.run_until([&] { return !clones(d, Clone::Role::EVIL_SUMMON).empty(); }, 2.0)) << "no foe came";
    Clone* foe = clones(d, Clone::Role::EVIL_SUMMON).front();
    ASSERT_EQ(foe->get_weapon_tool_data()->affix_id, "flame");
    const WeakRef<Clone> foe_ref(foe);

    // The player stands; the foe's strikes land and leave the player burning.
    const int64_t full = player_hp->get_current_health();
    ASSERT_TRUE(d.run_until(
        [&] {
            const WeaponAffixEffects::DotEntry* burn = effects->find_player_dot(player);
            return burn != nullptr && burn->burn_timer > 0.0;
        },
        20.0))
        << "the flame sword never set the player burning";
    EXPECT_LT(player_hp->get_current_health(), full);

    // F5 three times: allies that hunt the foe near their owner. A mirror's armour lets little of a mirror's
    // blade through and each hit leaves it untouchable for half a second, so this takes a while.
    for (int i = 0; i < 3; ++i) {
        d.tap_key(Key::F5);
        d.frames(10);
    }
    ASSERT_EQ(clones(d, Clone::Role::JUSTICE_SUMMON).size(), 3u);
    ASSERT_TRUE(d.run_until(
        [&] { return foe_ref.get() == nullptr || foe_ref.get()->active_state == Enemy::State::DEAD; }, 400.0))
        << "the allies never brought the foe down";
    EXPECT_TRUE(achievements->is_unlocked(MIRROR_ACHIEVEMENT))
        << "the foe fell to an ally's hit: a summoned mirror defeated a mirror";
    EXPECT_GT(player_hp->get_current_health(), 0);
}

TEST(CloneDuelPlaythrough, ARighteousTovrinBodyStrikesTheDummiesThenFellsTheEvilOneThatStrikesThePlayer) {
    GameDriver d;
    boot_duel(d);
    if (HasFatalFailure()) return;
    PlayerBody* player = d.player();
    HealthComponent* player_hp = health_of(player);
    ASSERT_NE(player_hp, nullptr);
    std::vector<EnemyNormal*> dummies;
    for (EnemyNormal* e : d.find_nodes<EnemyNormal>())
        if (e->get_name().rfind("CloneDuelDummy", 0) == 0) dummies.push_back(e);
    ASSERT_EQ(dummies.size(), size_t(CloneDuelDevScene::DUMMY_COUNT));
    auto struck_dummy = [&]() -> EnemyNormal* {
        for (EnemyNormal* e : dummies)
            if (HealthComponent* hp = health_of(e); hp != nullptr && hp->get_current_health() < hp->get_max_health())
                return e;
        return nullptr;
    };
    ASSERT_EQ(struck_dummy(), nullptr);

    // F9: a righteous body comes at the player's right, walks to the dummies and strikes them, never the
    // player; its hits count as the player's.
    const int64_t full = player_hp->get_current_health();
    d.tap_key(Key::F9);
    ASSERT_TRUE(d.run_until([&] { return !bodies(d, Tovrin::Allegiance::JUSTICE).empty(); }, 1.0));
    const WeakRef<Tovrin> ally(bodies(d, Tovrin::Allegiance::JUSTICE).front());
    EXPECT_GT(ally.get()->get_global_position().x, player->get_global_position().x);
    ASSERT_TRUE(d.run_until([&] { return struck_dummy() != nullptr; }, 6.0)) << "the righteous body struck no dummy";
    EXPECT_TRUE(struck_dummy()->was_damaged_by_player());
    EXPECT_EQ(player_hp->get_current_health(), full) << "its strikes never touch the player";

    // F10: an evil body comes at the player's left and strikes the player at once.
    d.tap_key(Key::F10);
    ASSERT_TRUE(d.run_until([&] { return !bodies(d, Tovrin::Allegiance::EVIL).empty(); }, 1.0));
    Tovrin* foe = bodies(d, Tovrin::Allegiance::EVIL).front();
    const WeakRef<Tovrin> foe_ref(foe);
    EXPECT_LT(foe->get_global_position().x, player->get_global_position().x);
    int finished = 0;
    foe->finished.connect([&finished] { ++finished; });
    EXPECT_TRUE(d.run_until([&] { return player_hp->get_current_health() < full; }, 0.5))
        << "the evil body never struck the player";

    // Now the evil body is the enemy nearest the player: the righteous body turns on it and fells it.
    ASSERT_TRUE(d.run_until(
        [&] {
            return foe_ref.get() == nullptr || (ally.get() != nullptr && ally.get()->get_target() == foe_ref.get());
        },
        2.0))
        << "the righteous body never turned on the evil one";
    ASSERT_TRUE(d.run_until([&] { return foe_ref.get() == nullptr; }, 30.0)) << "the evil body never fell";
    EXPECT_EQ(finished, 1);
    d.frames(30);
    EXPECT_EQ(finished, 1) << "it ends once";
    EXPECT_TRUE(bodies(d, Tovrin::Allegiance::EVIL).empty());
    ASSERT_NE(ally.get(), nullptr) << "the righteous body fights on";
    EXPECT_GT(player_hp->get_current_health(), 0);
}
