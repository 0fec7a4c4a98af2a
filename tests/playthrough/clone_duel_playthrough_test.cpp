// The clone duel scene played by its keys: a hostile clone with a flame sword is called up (F8) beside the
// player, who stands and takes its strikes: the sword sets the player burning. Three allied clones are
// summoned (F5) and hunt the foe down while the player never swings; the foe falls to an ally's last hit,
// and the achievement for a summoned mirror defeating a mirror unlocks. Reads the tree only to see where
// things are and what the services hold.
//
// The profile is prepared: the player has 100000 health more from permanent upgrades, so that the foe's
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
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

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

} // namespace

TEST(CloneDuelPlaythrough, AFlameSwordBurnsThePlayerAndTheAlliesLastHitUnlocksTheMirrorAchievement) {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::PERMANENT_MAX_HEALTH_FLAT, 100000},
    };
    island_script::save_profile(profile);
    GameDriver d;
    ASSERT_EQ(d.boot(CloneDuelDevScene::SCENE_PATH), "");
    ASSERT_TRUE(
        d.run_until([&] { return d.find_node<CloneDuelDevScene>() != nullptr && d.player() != nullptr; }, 10.0));
    d.seconds(1.0);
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
