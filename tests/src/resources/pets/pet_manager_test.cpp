// The pet service: loading and saving through the real profile store (the live collection reaches every
// write), the two debounce timers on the virtual clock, the combined bonuses, the max-health recompute
// and the followers it puts into a level.
#include "src/resources/pets/pet_manager.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/pets/pet_entity.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "tests/src/resources/pets/pet_test_support.hpp"

using namespace pet_test;

namespace {

// The switch is global to the process, so it is tied to an object's lifetime: the real clock
// returns even when a test leaves early on a fatal assertion.
class VirtualClock {
public:
    VirtualClock() { Time::use_virtual_clock(true); }
    ~VirtualClock() { Time::use_virtual_clock(false); }
};

// The clock is a member, so it is in place before gtest calls SetUp. Both pointers stay null until
// add_player runs and only borrow nodes that the tree owns, so neither may be used after
// tree.reset().
class PetManagerTest : public PetWorld {
protected:
    VirtualClock clock;
    Node2D* level = nullptr;
    Player* player = nullptr;

    void add_player() {
        level = tree->get_root()->make_child<Node2D>();
        level->set_name("Level");
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The plain pointer is taken before the node is moved into the level, because afterwards
        // the unique_ptr is empty.
        player = dynamic_cast<Player*>(node.get());
        ASSERT_NE(player, nullptr);
        level->add_child(std::move(node));
        manager()->set_player(player);
        tree->step(1);
    }
    // Pets and active ids are written directly, so nothing is announced and no timer starts. A
    // test that needs the service to react makes a real change, such as a toggle.
    void give(const PetRef& pet, bool active) {
        collection().pets.push_back(pet);
        if (active) collection().active_pet_ids.push_back(pet->instance_id);
    }
};

} // namespace

TEST_F(PetManagerTest, AProfileWithoutPetsLoadsEmptyAndAsksForNoSave) {
    EXPECT_TRUE(pets()->has_reloaded()) << "the first reload ran at the end of the first frame";
    EXPECT_TRUE(collection().pets.empty());
    // A stopped save timer shows that the load was not mistaken for a change, which would have
    // written an untouched profile back.
    EXPECT_TRUE(pets()->get_save_timer()->is_stopped());
    EXPECT_TRUE(pets()->get_bonus_timer()->is_stopped());
    const Json totals = pets()->get_combined_bonuses();
    for (const std::string& key : PetMilestoneCatalog::totals_keys()) EXPECT_EQ(JsonUtil::to_float(totals[key]), 0.0);
}

TEST_F(PetManagerTest, FiveChangesLeadToOneAutosaveAndOneRefresh) {
    give(make_pet("p", "stone_combat", 1), false);
    const int64_t refreshes = pets()->get_refresh_count();
    for (int i = 0; i < 5; ++i) {
        // Every toggle announces a change and restarts both timers. When the loop ends, the first
        // change is 0.5 s old and the fifth 0.1 s; a refresh timed from the first would already
        // have run.
        collection().toggle_active_pet("p");
        tree->advance(0.1);
    }
    // The fifth change came 0.1 s ago.
    EXPECT_EQ(pets()->get_autosave_request_count(), 0);
    EXPECT_EQ(pets()->get_refresh_count(), refreshes);
    tree->advance(0.2); // 0.3 s after the fifth
    EXPECT_EQ(pets()->get_refresh_count(), refreshes + 1);
    EXPECT_EQ(pets()->get_autosave_request_count(), 0);
    tree->advance(0.55); // 0.85 s
    EXPECT_EQ(pets()->get_autosave_request_count(), 1);
    // Two more seconds bring nothing new: each timer fires once per burst of changes and then
    // rests.
    tree->advance(2.0);
    EXPECT_EQ(pets()->get_autosave_request_count(), 1);
    EXPECT_EQ(pets()->get_refresh_count(), refreshes + 1);
}

TEST_F(PetManagerTest, TimersStandStillWhilePaused) {
    give(make_pet("p", "stone_combat", 1), false);
    collection().toggle_active_pet("p");
    tree->set_paused(true);
    // Three seconds is far more than either delay, so a timer that ignored the pause would have
    // asked for its save here.
    tree->advance(3.0);
    EXPECT_EQ(pets()->get_autosave_request_count(), 0);
    tree->set_paused(false);
    tree->advance(1.0);
    EXPECT_EQ(pets()->get_autosave_request_count(), 1);
}

TEST_F(PetManagerTest, AForcedSaveRefreshesAtOnceAndAgainWhenTheTimerFires) {
    give(make_pet("p", "stone_combat", 1), false);
    const int64_t before = pets()->get_refresh_count();
    collection().toggle_active_pet("p");
    pets()->save_collection(true);
    EXPECT_EQ(pets()->get_refresh_count(), before + 1);
    // The file is read before any time passes, so the forced save has written by the time it
    // returns.
    EXPECT_EQ(JsonUtil::get_array(disk_profile()[PetManager::PROFILE_KEY], "active_pet_ids").size(), 1u);
    tree->advance(0.3);
    // The forced save refreshes by itself but leaves the refresh timer running, hence the second
    // refresh.
    EXPECT_EQ(pets()->get_refresh_count(), before + 2);
    tree->advance(1.0);
    EXPECT_EQ(pets()->get_autosave_request_count(), 0) << "the forced save stopped the save timer";
}

// The store fills only keys a profile lacks when it assembles a write: without the service's pre-write
// step a debounced write would carry the collection as it was last merged.
TEST_F(PetManagerTest, ADebouncedWriteCarriesTheLiveCollectionAcrossARestart) {
    give(make_pet("p", "stone_combat", 1), false);
    // This first write sets the trap: the store now holds a version without active pets, and only
    // the live collection knows about the toggle that follows.
    pets()->save_collection(true); // on disk: one pet, none active
    collection().toggle_active_pet("p");
    tree->advance(0.9);  // the service asks for a write
    tree->advance(16.0); // the store's debounce writes
    EXPECT_EQ(JsonUtil::get_array(disk_profile()[PetManager::PROFILE_KEY], "active_pet_ids"), Json::array({"p"}));
    tree.reset(); // no flush, no window close
    start();
    // The new service can know the active pet only from the disk, since the old tree and its
    // collection are gone.
    EXPECT_EQ(collection().active_pet_ids, std::vector<std::string>{"p"});
}

TEST_F(PetManagerTest, ExportCarriesTheLiveCollectionAndLeavesTheArgument) {
    give(make_pet("live", "stone_combat", 4), true);
    // The argument carries an outdated, empty pet section and an unrelated key. The first has to
    // be replaced in the result, the second kept.
    const Json old{{PetManager::PROFILE_KEY, Json{{"pets", Json::array()}}}, {"coins", 5}};
    const Json out = pets()->enrich_profile_for_export(old);
    EXPECT_EQ(out[PetManager::PROFILE_KEY]["pets"].size(), 1u);
    EXPECT_EQ(out["coins"], 5);
    EXPECT_TRUE(old[PetManager::PROFILE_KEY]["pets"].empty());
}

TEST_F(PetManagerTest, CombinedBonusesFollowLevelsStarsAndTheActiveList) {
    give(make_pet("a", "minotaur_combat", 100, 0, 3), true);
    give(make_pet("b", "minotaur_defense", 10), true);
    // Same species and level as the first pet but not active; if it were counted, the attack total
    // would be above 72.
    give(make_pet("idle", "minotaur_combat", 100), false);
    Json t = pets()->get_combined_bonuses();
    EXPECT_EQ(JsonUtil::get_int(t, "attack_flat"), 72);
    EXPECT_EQ(JsonUtil::get_int(t, "max_hp"), 50);
    EXPECT_EQ(pets()->get_total_max_hp_bonus(), 50);
    // A level changed behind the collection's back still counts.
    collection().get_pet_by_id("a")->level = 10;
    // Setting the level directly announces nothing, so a total renewed only on announced changes
    // would still say 72.
    EXPECT_EQ(JsonUtil::get_int(pets()->get_combined_bonuses(), "attack_flat"), 7);
    collection().toggle_active_pet("a");
    EXPECT_EQ(JsonUtil::get_int(pets()->get_combined_bonuses(), "attack_flat"), 0);
    // Loading is silent as well, yet the bonus drops to 0 at once.
    collection().load_from_dict(Json::object());
    EXPECT_EQ(pets()->get_total_max_hp_bonus(), 0);
}

// A lord's packaged save brings its pets' totals to the clone challenge while the pet service runs: the
// same sums as the player's own pets, only the active ones.
TEST_F(PetManagerTest, ASavedCollectionGivesTheClonesItsActivePetsTotals) {
    Json saved = {{"active_pet_ids", {"a"}},
                  {"pets",
                   {{{"instance_id", "a"}, {"species_id", "minotaur_combat"}, {"level", 100}, {"star_level", 0}},
                    {{"instance_id", "b"}, {"species_id", "minotaur_defense"}, {"level", 10}, {"star_level", 0}}}}};
    // Read while the player's own collection is still empty, so the sums can come only from the
    // saved one.
    const RaidPetBonuses b = RaidPlayerSaveCatalog::read_pet_bonuses(saved);
    give(make_pet("a", "minotaur_combat", 100), true);
    const Json own = pets()->get_combined_bonuses();
    // Guards the comparisons below: without it, two totals of 0 would agree and prove nothing.
    EXPECT_GT(b.attack_flat, 0);
    EXPECT_EQ(b.attack_flat, JsonUtil::get_int(own, "attack_flat"));
    // The saved defence pet is inactive, and its twin at level 10 gives 50 maximum health in the
    // test above. Equal values here show that it was left out.
    EXPECT_EQ(b.max_hp, JsonUtil::get_int(own, "max_hp"));
    EXPECT_DOUBLE_EQ(b.lifesteal, JsonUtil::get_float(own, "lifesteal"));
    // Without the service the pets add nothing.
    tree.reset();
    EXPECT_EQ(RaidPlayerSaveCatalog::read_pet_bonuses(saved).attack_flat, 0);
}

TEST_F(PetManagerTest, MaxHealthKeepsItsShare) {
    add_player();
    HealthComponent* health = player->health_component;
    struct Case {
        int64_t current, max;
        int64_t want_current;
    };
    give(make_pet("hp", "minotaur_defense", 10), true); // +50 maximum health
    // The new maximum is 100 + 50 in each row, whatever maximum was set before, so 1000 becomes
    // 150 and the bonus does not stack. Current health keeps its share: 50 of 100 becomes 75 of
    // 150. A dead player stays at 0, while 1 of 1000 would come to 0.15 and is held at 1, so the
    // recompute never kills.
    for (const Case& c : std::vector<Case>{{50, 100, 75}, {0, 100, 0}, {1, 1000, 1}}) {
        health->set_max_health(c.max);
        health->set_current_health(c.current);
        pets()->apply_pet_bonuses_to_player(player);
        EXPECT_EQ(health->get_max_health(), 150) << c.current << "/" << c.max;
        EXPECT_EQ(health->get_current_health(), c.want_current) << c.current << "/" << c.max;
    }
}

TEST_F(PetManagerTest, FollowersAreReplacedAndSkippedPetsLeaveNoGap) {
    add_player();
    give(make_pet("ghost_species", "no_such_species", 5), true);
    give(make_pet("real", "minotaur_combat", 5), true);
    // The active list is now an id without a pet, a pet without a known species, and the real one
    // in third place.
    collection().active_pet_ids.insert(collection().active_pet_ids.begin(), "no_such_id");
    pets()->spawn_active_pets_for_player(player, level);
    // The second call has to replace the followers of the first; otherwise two would be counted
    // below.
    pets()->spawn_active_pets_for_player(player, level);
    tree->step(1);
    const auto followers = pets()->get_followers();
    ASSERT_EQ(followers.size(), 1u);
    // Slots are numbered by followers actually placed. Taken from the position in the active list,
    // this one would be 2.
    EXPECT_EQ(followers[0]->follow_slot, 0);
    EXPECT_EQ(followers[0]->get_pet()->instance_id, "real");
    EXPECT_EQ(tree->get_nodes_in_group(GameGroups::PET).size(), 1u);
    pets()->despawn_all();
    // The group is counted after a further frame, as with the replaced followers above.
    tree->step(1);
    EXPECT_TRUE(tree->get_nodes_in_group(GameGroups::PET).empty());
}
