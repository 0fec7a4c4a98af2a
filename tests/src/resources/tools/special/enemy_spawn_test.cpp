// The enemy spawn catalog and the placement at a player: the 23 entries in picker order, each scene
// looked up once per run, and where a spawned enemy goes (the nearest depth-sorted layer above the
// player), how it stands there (draw order 1, idle) and what is refused.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/resources/tools/special/enemy_spawn_service.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace {

// Checks the spawn catalog's static table and cache first, then spawns through the service into
// small live scene trees. The service tests register scene factories under paths, nest a player
// made from this class below a level node, call `spawn_enemy_at_player`, and read the outcome from
// the returned node or from nullptr. The two node classes below it supply one made node that must
// be refused and one that must be accepted. Catalog cache, scene registry and destruction counter
// are static and outlive a single test, so each test sets up or measures what it relies on.
class Body : public PlayerBody {
    QM_CLASS(Body, PlayerBody)
};

// A made node that is no enemy; counts how many were destroyed.
class NotAnEnemy : public Node2D {
    QM_CLASS(NotAnEnemy, Node2D)
public:
    // Shared by the whole test program and not set back to zero, so a test compares against a
    // reading taken beforehand.
    static inline int destroyed = 0;
    ~NotAnEnemy() override { ++destroyed; }
};

// A monster that is not an `Enemy` but joins the group "enemy" when it is made.
class GroupMonster : public Node2D {
    QM_CLASS(GroupMonster, Node2D)
public:
    // Joining in the constructor means the group is already set when the factory returns, before
    // the node has a parent.
    GroupMonster() { add_to_group(GameGroups::ENEMY); }
};

constexpr const char* NOT_AN_ENEMY = "res://scenes/dev/spawn_test_not_an_enemy";
constexpr const char* GROUP_MONSTER = "res://scenes/dev/spawn_test_group_monster";

TEST(EnemySpawnCatalogTest, ListsTheTwentyThreeEntriesInTableOrderAndLoadsEachSceneOnce) {
    // The cache and its load counter are static, so lookups made by an earlier test would
    // otherwise change the counts expected below.
    EnemySpawnCatalog::reset_cache();
    // Written out by hand rather than read from `table()`, so a reordered or missing table row
    // fails here.
    const std::vector<std::string> ids = {"normal",
                                          "shooter",
                                          "charger",
                                          "jumper",
                                          "zombie",
                                          "giant",
                                          "bat",
                                          "skull",
                                          "scarecrow",
                                          "sword_fish",
                                          "lava_sword_fish",
                                          "boss_minotaur",
                                          "boss_caster",
                                          "boss_stone_statue",
                                          "boss_dark_warrior",
                                          "boss_crystal_knight",
                                          "boss_bloodfiend",
                                          "boss_corruption",
                                          "boss_element_mage",
                                          "boss_hell_cat",
                                          "boss_cursed_spirit",
                                          "boss_skull_king",
                                          "boss_eye"};
    const std::vector<EnemySpawnCatalog::Entry> first = EnemySpawnCatalog::get_all_entries();
    // Must stop the test on a mismatch, because the loop indexes `first` by the size of `ids`.
    ASSERT_EQ(first.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(first[i].id, ids[i]);
        // Every kind of the table is built into the game, so each has its scene.
        EXPECT_EQ(first[i].scene, EnemySpawnCatalog::table()[i].scene);
        EXPECT_TRUE(SceneRegistry::has(first[i].scene));
    }
    EXPECT_EQ(first[0].label, "普通怪");
    // Index 10 is the id "lava_sword_fish", but its path spells "swordfish" as one word, so a path
    // can't be built from the id.
    EXPECT_EQ(first[10].scene, "res://scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish");
    // The boss labels: a blank, the middle dot U+00B7, a blank.
    EXPECT_EQ(first[11].label, "Boss \xC2\xB7 牛头人");
    EXPECT_EQ(first[22].label, "Boss \xC2\xB7 Vhorrun之眼");
    EXPECT_EQ(EnemySpawnCatalog::get_load_count(), 23);

    // Asked again (the picker opens on every swing): the same list, nothing looked up again.
    const std::vector<EnemySpawnCatalog::Entry> second = EnemySpawnCatalog::get_all_entries();
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].scene, first[i].scene);
    // A lookup by id shares the cache filled by the full listing, which is why the count on the
    // next line is still 23.
    EXPECT_EQ(EnemySpawnCatalog::load_scene("boss_eye"), first[22].scene);
    EXPECT_EQ(EnemySpawnCatalog::get_load_count(), 23);

    // An id outside the table has no path: nothing, and nothing kept for it.
    for (const char* unknown : {"dragon", "", "Normal"}) {
        SCOPED_TRACE(unknown);
        // "Normal" differs from the listed "normal" only by its capital, so ids are matched
        // case-sensitively.
        EXPECT_EQ(EnemySpawnCatalog::load_scene(unknown), "");
    }
    EXPECT_EQ(EnemySpawnCatalog::get_cached_count(), 23u);
    // A failed lookup doesn't raise the load counter either.
    EXPECT_EQ(EnemySpawnCatalog::get_load_count(), 23);
}

TEST(EnemySpawnCatalogTest, NamesAMonsterKindByItsSceneFileName) {
    // The key is the scene's file name, not the id: here "enemy_boss_skull_king" against the id
    // "boss_skull_king".
    EXPECT_EQ(EnemySpawnCatalog::label_for_scene_base_name("enemy_boss_skull_king"), "Boss \xC2\xB7 骷髅王");
    EXPECT_EQ(EnemySpawnCatalog::label_for_scene_base_name("enemy_lava_swordfish"), "岩浆剑鱼");
    EXPECT_EQ(EnemySpawnCatalog::label_for_scene_base_name("enemy_dragon"), "");
    EXPECT_EQ(EnemySpawnCatalog::label_for_scene_base_name(""), "");
    // Both the folders and the extension are cut off.
    EXPECT_EQ(EnemySpawnCatalog::scene_base_name("res://a/b/enemy_bat.tscn"), "enemy_bat");
}

TEST(EnemySpawnServiceTest, TheParentIsTheNearestYSortAboveThePlayerElseItsParent) {
    SceneRegistry::register_scene(DevGrunt::SCENE_PATH, [] { return std::make_unique<DevGrunt>(); });
    struct Case {
        const char* name;
        // In order: the level gets a child named YSort, the level itself joins the group, the room
        // between level and player joins it.
        bool ysort_child, ysort_group, room_in_group;
    };
    for (Case c : {Case{"child named YSort", true, false, false}, Case{"ancestor in ysort", false, true, false},
                   Case{"the child wins over the node's own group", true, true, false},
                   Case{"the nearest node wins", true, false, true}, Case{"plain parent", false, false, false}}) {
        SCOPED_TRACE(c.name);
        SceneTree tree;
        auto* level = tree.get_root()->add_child(std::make_unique<Node2D>());
        level->set_position({10, 10});
        Node2D* ysort = nullptr;
        if (c.ysort_child) {
            ysort = level->add_child(std::make_unique<Node2D>());
            ysort->set_name("YSort");
            // The offset tells global from local placement. This node's origin is (10,10) +
            // (-50,7) = (-40,17), so the enemy needs the local position (80,-2) to stand at
            // (40,15); copying the player's global position as local would put it at (0,32).
            ysort->set_position({-50, 7});
        }
        if (c.ysort_group) level->add_to_group(GameGroups::YSORT);
        auto* room = level->add_child(std::make_unique<Node2D>());
        if (c.room_in_group) room->add_to_group(GameGroups::YSORT);
        auto* player = room->add_child(std::make_unique<Body>());
        player->set_position({30, 5});
        Node2D* made = EnemySpawnService::spawn_enemy_at_player(DevGrunt::SCENE_PATH, player);
        ASSERT_NE(made, nullptr);
        // Follows the walk upward from the player: the room first, then the level's YSort child,
        // then the level. With none of them, the room is used again, as the player's direct
        // parent.
        Node* expected = c.room_in_group ? static_cast<Node*>(room)
                         : c.ysort_child ? static_cast<Node*>(ysort)
                         : c.ysort_group ? static_cast<Node*>(level)
                                         : room;
        EXPECT_EQ(made->get_parent(), expected);
        EXPECT_TRUE(made->is_inside_tree());
        // Level (10,10) plus room (0,0) plus player (30,5), the same under whichever parent was
        // chosen.
        EXPECT_EQ(made->get_global_position(), Vector2(40, 15));
        EXPECT_EQ(made->get_z_index(), 1);
        // Straight to idle, with no spawn animation first.
        auto* grunt = dynamic_cast<DevGrunt*>(made);
        ASSERT_NE(grunt, nullptr);
        EXPECT_EQ(grunt->active_state, Enemy::State::IDLE);
    }
}

TEST(EnemySpawnServiceTest, RefusesWhatIsNoEnemyAndTakesAMonsterOfTheEnemyGroup) {
    // Registered here as well, so this test can run without the one above.
    SceneRegistry::register_scene(DevGrunt::SCENE_PATH, [] { return std::make_unique<DevGrunt>(); });
    SceneRegistry::register_scene(NOT_AN_ENEMY, [] { return std::make_unique<NotAnEnemy>(); });
    SceneRegistry::register_scene(GROUP_MONSTER, [] { return std::make_unique<GroupMonster>(); });
    SceneTree tree;
    auto* level = tree.get_root()->add_child(std::make_unique<Node2D>());
    auto* player = level->add_child(std::make_unique<Body>());
    player->set_position({12, -3});

    EXPECT_EQ(EnemySpawnService::spawn_enemy_at_player("res://scenes/entities/enemies/none/none", player), nullptr);
    EXPECT_EQ(EnemySpawnService::spawn_enemy_at_player("", player), nullptr);
    EXPECT_EQ(EnemySpawnService::spawn_enemy_at_player(DevGrunt::SCENE_PATH, nullptr), nullptr);
    const int destroyed = NotAnEnemy::destroyed;
    EXPECT_EQ(EnemySpawnService::spawn_enemy_at_player(NOT_AN_ENEMY, player), nullptr);
    // Exactly one more destruction shows that the node was made, refused and freed before the call
    // returned.
    EXPECT_EQ(NotAnEnemy::destroyed, destroyed + 1);
    // None of the refused calls left a node under the level.
    EXPECT_EQ(level->get_child_count(), 1); // only the player

    Node2D* monster = EnemySpawnService::spawn_enemy_at_player(GROUP_MONSTER, player);
    ASSERT_NE(monster, nullptr);
    // The level has no YSort child and isn't in that group, so the player's parent is taken.
    EXPECT_EQ(monster->get_parent(), level);
    EXPECT_EQ(monster->get_global_position(), Vector2(12, -3));
    EXPECT_EQ(monster->get_z_index(), 1);

    // A player already on its way out spawns nothing.
    player->queue_free();
    // The tree hasn't stepped since `queue_free`, so the pointer is still valid and the refusal
    // must come from the pending deletion. This check stays last because the player is unfit for
    // further spawns.
    EXPECT_EQ(EnemySpawnService::spawn_enemy_at_player(DevGrunt::SCENE_PATH, player), nullptr);
}

} // namespace
