// A dungeon room in a running tree: doors by mask, one fight that locks exactly the neighbours' doors and
// opens them when the round is beaten, the boss room's portals, the fog, and the rounds that could never
// end (the fault the spawner mends).
#include <gtest/gtest.h>

#include "dungeon_test_support.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/decoration_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/door_scenes/door_north.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_plan.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/fog_mask.hpp"
#include "src/scenes/levels/dungeon_scenes/spawn_rect_marker.hpp"

using namespace dungeon_test;

namespace {

// Drives BaseRoom nodes by moving a player into them and stepping the scene tree, then reads back
// doors, walls, monsters, portals and fog. Most tests share the DungeonRoom fixture, whose layer
// node holds the player and the rooms as siblings; the monsters of a fight turn up in that same
// layer. Flags and scene paths are put on a room before its setup runs. A room's state changes
// inside the kill itself, while doors and portals are read a frame later, so the steps between
// checks matter. Small test characters are reached through scene paths registered before the tests
// run.
constexpr const char* NO_HEALTH_MONSTER = "res://tests/dungeon/monster_without_health";
// A key in the scene registry: rooms are handed this path as elder_scene and get a TestElder built
// for it.
constexpr const char* TEST_ELDER = "res://tests/dungeon/elder";

// A monster with every child but a HealthComponent: it could never report its death.
class MonsterWithoutHealth : public Enemy {
    QM_CLASS(MonsterWithoutHealth, Enemy)
};

// A shop keeper that keeps the shop it is given.
class TestElder : public Node2D, public DungeonShopKeeper {
    QM_CLASS(TestElder, Node2D)
public:
    std::shared_ptr<InventoryData> stock;
    // Stays 0 until a shop is asked for, so a later 9 proves both that the call came and which
    // depth it carried.
    int64_t built_for = 0;
    // The tests find the keeper among the room's children by this name, so the two must stay the
    // same.
    TestElder() { set_name("TestElder"); }
    std::shared_ptr<InventoryData> get_shop_inventory() const override { return stock; }
    void set_shop_inventory(const std::shared_ptr<InventoryData>& s) override { stock = s; }
    void setup_shop_for_depth(int64_t depth) override {
        built_for = depth;
        // A new inventory replaces whatever was held before; anyone still holding the old pointer
        // keeps the old stock.
        stock = std::make_shared<InventoryData>();
    }
};

// The lambda runs while static variables are initialised, so both paths are known before a test
// builds a room. The bool exists only to give that call a place to happen.
const bool registered = [] {
    SceneRegistry::register_scene(NO_HEALTH_MONSTER, [] { return std::make_unique<MonsterWithoutHealth>(); });
    SceneRegistry::register_scene(TEST_ELDER, [] { return std::make_unique<TestElder>(); });
    return true;
}();

// Adds a layer, a player and room helpers to DungeonWorld. The raw pointers are only for looking:
// the tree owns the nodes, and a pointer is good until its node is freed.
class DungeonRoom : public DungeonWorld {
protected:
    Node2D* layer = nullptr;
    TestPlayer* player = nullptr;

    void SetUp() override {
        DungeonWorld::SetUp();
        (void)registered;
        // The rooms' parent. It has to be separate from the rooms because a fight puts its
        // monsters beside the room, not inside it, and monsters() searches here.
        layer = tree->get_root()->make_child<Node2D>();
        layer->set_name("YSort");
        player = layer->make_child<TestPlayer>();
        // Well outside a room placed at the origin, so adding one there does not start its fight
        // before the test walks in.
        player->set_position({-400.0f, -400.0f});
        tree->step(1);
    }
    // Builds a room in the order the floor needs: position, then setup, then entry into the tree,
    // then one frame for the room to settle. Tests that need extra flags or scene paths repeat
    // these steps by hand, because both must be set before setup.
    BaseRoom* add_room(int64_t mask, const std::string& type, int64_t depth, Vector2 at = {}) {
        auto room = std::make_unique<BaseRoom>();
        room->set_position(at);
        room->setup(mask, type, depth);
        // Ownership passes to the layer here; the returned pointer is what the tests keep using.
        BaseRoom* r = layer->add_child(std::move(room));
        tree->step(1);
        return r;
    }
    // Takes a point in the room's own coordinates, so the same call works wherever the room
    // stands. The player is placed there at once, without crossing the space between, and three
    // frames let the physics notice the new overlap and the room answer it.
    void walk_to(BaseRoom* room, Vector2 local) {
        player->set_global_position(room->to_global(local));
        tree->step(3);
    }
    // Lists the living monsters of every room in the layer, in child order. Those already queued
    // for deletion are left out, since they stay children until the deletion is carried out.
    std::vector<Enemy*> monsters() const {
        std::vector<Enemy*> out;
        for (Node* c : layer->get_children())
            if (auto* e = dynamic_cast<Enemy*>(c); e != nullptr && !e->is_queued_for_deletion()) out.push_back(e);
        return out;
    }
    // Kills through the health component, so the death is reported the way a fight would report
    // it. The fatal assertion leaves only this helper: the calling test goes on, with a failure
    // recorded.
    static void kill(Enemy* e) {
        auto* h = dynamic_cast<HealthComponent*>(e->get_node_or_null(HealthComponent::NODE_NAME));
        ASSERT_NE(h, nullptr);
        // One point more than the health that is left, so a single blow is enough whatever the
        // monster's depth has done to its health.
        h->take_true_damage(h->get_current_health() + 1, false);
    }
};

TEST_F(DungeonRoom, TheFightLocksExactlyTheNeighboursDoorsAndTheLastKillOpensThem) {
    // Two of four sides, so each check below sees both a side with a neighbour and a side without
    // one.
    const int64_t mask = DoorDir::NORTH | DoorDir::WEST;
    BaseRoom* room = add_room(mask, "Normal", 1);
    // Before the fight a side with a neighbour has neither wall nor door, which is an open
    // passage; a side without one has its wall. An active door means a locked one.
    for (int64_t d : {DoorDir::NORTH, DoorDir::EAST, DoorDir::SOUTH, DoorDir::WEST}) {
        EXPECT_EQ(BaseRoom::is_node_active(room->get_wall(d)), (mask & d) == 0) << d;
        EXPECT_FALSE(BaseRoom::is_node_active(room->get_door(d))) << d;
    }
    walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
    ASSERT_EQ(room->active_state, BaseRoom::COMBAT);
    EXPECT_EQ(room->get_spawn_area(), nullptr); // a room fights once
    for (int64_t d : {DoorDir::NORTH, DoorDir::EAST, DoorDir::SOUTH, DoorDir::WEST}) {
        // In combat each side is closed by exactly one thing: north and west by their doors, east
        // and south by their walls.
        EXPECT_EQ(BaseRoom::is_node_active(room->get_door(d)), (mask & d) != 0) << d;
        EXPECT_EQ(BaseRoom::is_node_active(room->get_wall(d)), (mask & d) == 0) << d;
    }
    // Depth 1: 5 to 7 ordinary monsters plus 0 to 3 elites, unscaled, in the room's parent.
    std::vector<Enemy*> listed = monsters();
    EXPECT_GE(listed.size(), 5u);
    // The upper bound is 7 ordinary monsters plus 3 elites.
    EXPECT_LE(listed.size(), 10u);
    // The manager's own list must agree with what stands in the layer: a monster it listed but
    // never placed would keep the round from ending.
    EXPECT_EQ(room->get_enemy_manager()->active_enemies.size(), listed.size());
    for (Enemy* e : listed) {
        EXPECT_EQ(e->dungeon_depth, 1);
        EXPECT_EQ(e->get_z_index(), 1);
        // Half a unit of slack, so that a monster placed on the very edge does not fail through
        // rounding.
        EXPECT_TRUE(room->get_spawn_rect()->get_global_rect().grow(0.5f).has_point(e->get_global_position()));
    }
    // Everyone but the last. Writing i + 1 < size keeps the unsigned arithmetic from wrapping
    // round if the list is empty.
    for (size_t i = 0; i + 1 < listed.size(); ++i) kill(listed[i]);
    // Two frames give a round that ended too early the time to show it.
    tree->step(2);
    EXPECT_EQ(room->active_state, BaseRoom::COMBAT);
    kill(listed.back());
    // Read without a step in between: the last death closes the round within the same call.
    EXPECT_EQ(room->active_state, BaseRoom::CLEARED);
    tree->step(1); // the doors open at the end of the frame
    for (int64_t d : {DoorDir::NORTH, DoorDir::EAST, DoorDir::SOUTH, DoorDir::WEST}) {
        EXPECT_FALSE(BaseRoom::is_node_active(room->get_door(d))) << d;
        EXPECT_EQ(BaseRoom::is_node_active(room->get_wall(d)), (mask & d) == 0) << d;
    }
    // Walking out and in again starts nothing.
    walk_to(room, {-300.0f, 0.0f});
    walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
    EXPECT_EQ(room->active_state, BaseRoom::CLEARED);
}

TEST_F(DungeonRoom, StartAndMerchantRoomsNeverLockAndTheMineDoesNotFight) {
    struct Case {
        const char* type;
        bool mine;
    };
    // The third case is an ordinary room that would fight, held back by the mine's flags, so it
    // tests the flags and not the room type.
    for (const Case& c : {Case{"Start", false}, Case{"Merchant", false}, Case{"Normal", true}}) {
        auto made = std::make_unique<BaseRoom>();
        // Both flags are set before setup and before the room enters the tree, so the room knows
        // from the start that it is not to fight.
        made->combat_disabled = c.mine;
        made->mine_mode = c.mine;
        made->elder_scene = TEST_ELDER;
        made->setup(DoorDir::EAST, c.type, 3);
        BaseRoom* room = layer->add_child(std::move(made));
        tree->step(1);
        walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
        EXPECT_EQ(room->active_state, BaseRoom::IDLE) << c.type;
        EXPECT_FALSE(BaseRoom::is_node_active(room->get_door(DoorDir::EAST))) << c.type;
        EXPECT_TRUE(monsters().empty()) << c.type;
        // Each case builds its room at the same place, so the old one has to go first. The room is
        // only queued here, which is why walk_to can still use it for coordinates before stepping
        // the frames that free it and leave the player outside.
        room->queue_free();
        walk_to(room, {-300.0f, -300.0f});
    }
}

TEST_F(DungeonRoom, ABossKillSavesItsDepthBeforeTheRoomOpensAndPlacesBothPortals) {
    auto* audio = tree->get_root()->make_child<AudioManager>();
    BaseRoom* room = add_room(DoorDir::SOUTH, "Boss", 7);
    // Filled in by the listener below, at the moment the signal arrives. Asking the manager after
    // the kill would show only that the depth was saved at some time, not that it was saved first.
    bool saved_when_heard = false;
    room->get_enemy_manager()->room_completed.connect(
        [this, &saved_when_heard] { saved_when_heard = manager->is_dungeon_boss_depth_cleared(7); });
    walk_to(room, {100.0f, 200.0f});
    ASSERT_EQ(room->active_state, BaseRoom::COMBAT);
    std::vector<Enemy*> listed = monsters();
    // A boss fights alone: no ordinary monsters or elites join it, so one kill ends the round.
    ASSERT_EQ(listed.size(), 1u);
    Enemy* boss = listed.front();
    EXPECT_TRUE(boss->is_boss());
    EXPECT_EQ(boss->dungeon_depth, 7);
    EXPECT_FALSE(room->get_return_portal()->is_visible());
    EXPECT_TRUE(audio->is_boss_music());
    kill(boss);
    // No frame is stepped after the kill, so the save, the signal, the music and the room's state
    // all belong to the death itself.
    EXPECT_TRUE(saved_when_heard);
    EXPECT_FALSE(audio->is_boss_music());
    EXPECT_EQ(room->active_state, BaseRoom::CLEARED);
    // The portals, like the doors, are checked only after a further frame.
    tree->step(1);
    ReturnToHubPortal* up = room->get_return_portal();
    GoDeeper* down = room->get_go_deeper();
    // Visible and monitoring go together: a portal that is only seen would not notice the player.
    EXPECT_TRUE(up->is_visible() && up->is_monitoring());
    EXPECT_TRUE(down->is_visible() && down->is_monitoring());
    // The positions are picked by the room, so the test checks the distance rules and not fixed
    // coordinates.
    EXPECT_GE(up->get_position().distance_to(down->get_position()), BaseRoom::MIN_DIST_BETWEEN_PORTALS);
    for (Vector2 p : {up->get_position(), down->get_position()})
        EXPECT_GE(p.distance_to(BaseRoom::ROOM_CENTER_LOCAL), BaseRoom::MIN_DIST_FROM_CENTER);
}

// The boss's art is rasterised when its room is built with the floor, not in the frame it rises: warming
// its scene again makes nothing new, and when it appears (oversampled, as a window draws it) none of its
// pictures is left to rasterise.
TEST_F(DungeonRoom, ABossRoomWarmsItsBossWhenItIsSetUp) {
    const DungeonRoundTable::BossBand* band = DungeonRoundTable::get().boss_for(7);
    ASSERT_NE(band, nullptr);
    // Set before the cache is cleared and the room is built, so all the art in this test is made
    // at the size a window would ask for, with nothing left over from earlier tests.
    TextureLoader::set_oversample(2);
    TextureLoader::clear_cache();
    BaseRoom* room = add_room(DoorDir::SOUTH, "Boss", 7);
    // What every monster brings along (its drops' reserve) the floor's earlier rooms have made already.
    SceneRegistry::warm(Enemy::PICK_UP);
    // Empties the queue, so that the count after the boss has appeared holds only what the boss
    // itself added.
    TextureLoader::rasterise_pending();
    EXPECT_EQ(SceneRegistry::warm(band->scene), 0) << "the room has warmed " << band->scene;
    walk_to(room, {100.0f, 200.0f});
    ASSERT_EQ(monsters().size(), 1u);
    EXPECT_TRUE(monsters().front()->is_boss());
    EXPECT_EQ(TextureLoader::rasterise_pending(), 0) << "the boss brought art that was not warmed";
    // The loader's settings and cache are shared by the whole program, so the usual scale is put
    // back and the double-sized pictures are dropped for the tests that follow.
    TextureLoader::set_oversample(1);
    TextureLoader::clear_cache();
}

TEST_F(DungeonRoom, ABossRoomOfABeatenDepthIsOpenFromItsSetUpAndFloorOneOnlyLeadsDown) {
    struct Case {
        int64_t depth;
        bool up_shown;
    };
    // Floor 1 has no floor above it, so its way up stays hidden; floor 33 shows both ways.
    for (const Case& c : {Case{1, false}, Case{33, true}}) {
        // Must come before the room is made: the room looks at the beaten depths as it is set up.
        manager->mark_dungeon_boss_depth_cleared(c.depth);
        // The rooms of both cases stay in the tree, so each gets its own place: x is 1000 for
        // floor 1 and 33000 for floor 33.
        BaseRoom* room = add_room(DoorDir::NORTH, "Boss", c.depth, {float(c.depth) * 1000.0f, 0.0f});
        tree->step(1);
        EXPECT_EQ(room->active_state, BaseRoom::CLEARED) << c.depth;
        EXPECT_FALSE(room->get_fog_mask()->is_visible()) << c.depth;
        EXPECT_TRUE(room->get_go_deeper()->is_visible()) << c.depth;
        EXPECT_EQ(room->get_return_portal()->is_visible(), c.up_shown) << c.depth;
        // A hidden portal must not listen either, or the player could be carried off by something
        // unseen.
        EXPECT_EQ(room->get_return_portal()->is_monitoring(), c.up_shown) << c.depth;
        // Walking in is the real test: a beaten room must not start its fight a second time.
        walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
        EXPECT_EQ(room->active_state, BaseRoom::CLEARED) << c.depth;
        EXPECT_TRUE(monsters().empty()) << c.depth;
    }
}

TEST_F(DungeonRoom, PortalsFallBackWhenTheAreaIsTooSmallForTheDistanceRules) {
    BaseRoom* room = add_room(0, "Normal", 5);
    room->get_spawn_rect()->set_position({200.0f, 120.0f});
    // The area shrinks to x 200 to 260 and y 120 to 180, too small to hold a point that satisfies
    // the distance rules.
    room->get_spawn_rect()->size = Vector2(60.0f, 60.0f);
    Vector2 p;
    EXPECT_FALSE(room->_find_valid_portal_position({}, p));
    // Changed directly, after a normal setup, so the portals can be placed without a boss fight
    // first.
    room->room_type = "Boss";
    room->_spawn_boss_portals();
    // With no valid point found, both portals go to fixed places at the same height, 204 - 108 =
    // 96 units apart, so they never land on each other.
    EXPECT_EQ(room->get_return_portal()->get_position(), Vector2(108.0f, 128.0f));
    EXPECT_EQ(room->get_go_deeper()->get_position(), Vector2(204.0f, 128.0f));
}

TEST_F(DungeonRoom, PortalTestsMeasureThePlayerInRoomCoordinates) {
    // A room far from the origin: the player standing at the room's top-left corner keeps portals away.
    BaseRoom* room = add_room(0, "Normal", 5, {4320.0f, 2720.0f});
    // The player's global position is now (4380, 2780). Compared with a local portal position,
    // that would seem thousands of units away and the distance rule would always pass; only the
    // local (60, 60) makes it bite.
    walk_to(room, {60.0f, 60.0f});
    // Repeated, since a single position could lie far from the player by luck.
    for (int i = 0; i < 30; ++i) {
        Vector2 p;
        ASSERT_TRUE(room->_find_valid_portal_position({}, p));
        EXPECT_GE(p.distance_to({60.0f, 60.0f}), BaseRoom::MIN_DIST_FROM_PLAYER);
        // Portals keep to x 40 to 392 and y 40 to 232 in room coordinates; the small growth allows
        // for float rounding.
        EXPECT_TRUE(Rect2(40.0f, 40.0f, 352.0f, 192.0f).grow(0.01f).has_point(p));
    }
}

TEST_F(DungeonRoom, RoundsThatCouldNeverEndOpenTheRoom) {
    // The enemy managers get a bare pointer to this table, so it is declared ahead of the loop and
    // outlives the rooms that are freed inside it.
    DungeonRoundTable table;
    // The scene path is joined in between two raw strings. The boss band starts at depth 1, so it
    // also covers the depth 4 used below, and its path is one that nobody registers.
    ASSERT_EQ(DungeonRoundTable::parse(std::string(R"({"kinds": [{"id": "normal", "scene": ")") + NO_HEALTH_MONSTER +
                                           R"("}], "pools": [{"min_depth": 1, "weights": {"normal": 100}}],
           "bosses": [{"first_depth": 1, "scene": "res://tests/dungeon/no_such_boss"}]})",
                                       table),
              0);
    struct Case {
        const char* type;
    };
    for (const Case& c : {Case{"Normal"}, Case{"Boss"}}) {
        auto made = std::make_unique<BaseRoom>();
        // The table and the elite chance are replaced before setup, so the room never works from
        // the default table.
        made->get_enemy_manager()->round_table = &table;
        made->get_enemy_manager()->settings.elite_room_chance_base = 0.0;
        made->setup(DoorDir::EAST, c.type, 4);
        BaseRoom* room = layer->add_child(std::move(made));
        tree->step(1);
        walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
        // Nothing could be placed (a monster without health, a boss scene that does not exist): no one
        // is listed and the round opens at once.
        EXPECT_EQ(room->active_state, BaseRoom::CLEARED) << c.type;
        EXPECT_TRUE(room->get_enemy_manager()->active_enemies.empty()) << c.type;
        EXPECT_TRUE(monsters().empty()) << c.type;
        tree->step(1);
        // A frame after the round has opened, the east side must be passable again, or the player
        // would be shut in with nothing to fight.
        EXPECT_FALSE(BaseRoom::is_node_active(room->get_door(DoorDir::EAST))) << c.type;
        room->queue_free();
        walk_to(room, {-300.0f, -300.0f});
    }
}

TEST_F(DungeonRoom, AMonsterThatLeavesWithoutDyingStopsCounting) {
    BaseRoom* room = add_room(DoorDir::WEST, "Normal", 1);
    walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
    ASSERT_EQ(room->active_state, BaseRoom::COMBAT);
    std::vector<Enemy*> listed = monsters();
    ASSERT_FALSE(listed.empty());
    // Starts at 1 and spares the first monster, which alone keeps the round going.
    for (size_t i = 1; i < listed.size(); ++i) kill(listed[i]);
    tree->step(1);
    EXPECT_EQ(room->active_state, BaseRoom::COMBAT);
    listed.front()->queue_free(); // taken away without a death
    tree->step(2);
    // No death was ever reported for it, so the manager must also strike off a monster that simply
    // leaves the tree.
    EXPECT_EQ(room->active_state, BaseRoom::CLEARED);
}

TEST_F(DungeonRoom, TheFogDissolvesOverThreeSecondsAndStaysRevealed) {
    BaseRoom* room = add_room(0, "Start", 1);
    FogMask* fog = room->get_fog_mask();
    EXPECT_TRUE(fog->is_visible());
    EXPECT_FALSE(room->_fog_revealed);
    walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
    EXPECT_TRUE(room->is_fog_reveal_running());
    // Half of the three seconds. A cubic that eases out has then reached 1 - 0.5 * 0.5 * 0.5 =
    // 0.875, between the two bounds below.
    tree->advance(1.5);
    EXPECT_GT(fog->get_background_threshold(), 0.5); // cubic, easing out: most of it goes early
    EXPECT_LT(fog->get_background_threshold(), 1.0);
    EXPECT_GT(fog->visible_cells(), 0);
    // What is left of the cover is a thin haze by then, no dark squares over the player and the room.
    EXPECT_LT(fog->darkest_alpha(), 0.2f);
    // 1.5 + 1.7 = 3.2 seconds, a little past the end, so the last frame of the reveal is surely
    // included.
    tree->advance(1.7);
    EXPECT_TRUE(room->_fog_revealed);
    EXPECT_FALSE(fog->is_visible());
    EXPECT_DOUBLE_EQ(fog->get_background_threshold(), 1.0);
    walk_to(room, {-300.0f, 0.0f});
    EXPECT_FALSE(fog->is_visible()); // kept visible by default
}

// The reveal as the player sees it, frame by frame: the cover never shows a cell darker than the cover was
// a moment before, thins steadily, and no cell stays dark while its neighbours have gone.
TEST_F(DungeonRoom, TheFogThinsAsItDissolvesAndLeavesNoDarkSquares) {
    BaseRoom* room = add_room(0, "Start", 1);
    FogMask* fog = room->get_fog_mask();
    walk_to(room, BaseRoom::ROOM_CENTER_LOCAL);
    ASSERT_TRUE(room->is_fog_reveal_running());
    struct Mark {
        double at_sec;
        float darkest_below;
    };
    double elapsed = 0.0;
    // Starts at full cover, so the first mark has something to be compared with.
    float before = 1.0f;
    // Times count from the start of the reveal, not from the mark before, and must rise: the loop
    // advances by the difference, 0.25, 0.25, 0.5, 0.5 and 0.5 seconds.
    for (const Mark& m : {Mark{0.25, 0.85f}, Mark{0.5, 0.6f}, Mark{1.0, 0.35f}, Mark{1.5, 0.2f}, Mark{2.0, 0.06f}}) {
        tree->advance(m.at_sec - elapsed);
        elapsed = m.at_sec;
        const float darkest = fog->darkest_alpha();
        EXPECT_LT(darkest, m.darkest_below) << "at " << m.at_sec << " s";
        EXPECT_LE(darkest, before + 1e-4f) << "the cover darkened again at " << m.at_sec << " s";
        before = darkest;
    }
}

TEST_F(DungeonRoom, TheRoomRectCoversItsTileLayers) {
    BaseRoom* room = add_room(0, "Normal", 1, {432.0f, 272.0f});
    const Rect2 r = room->get_room_world_rect();
    // The room's node stands at (432, 272), yet its rectangle begins 8 units further right and
    // down. The size is one whole cell of the floor, so the rectangles of neighbouring rooms meet
    // without gap or overlap.
    EXPECT_EQ(r.position, Vector2(440.0f, 280.0f));
    EXPECT_EQ(r.size, Vector2(432.0f, 272.0f));
}

TEST_F(DungeonRoom, AMerchantRoomGetsAFreshShopForItsDepth) {
    auto made = std::make_unique<BaseRoom>();
    made->elder_scene = TEST_ELDER;
    made->setup(0, "Merchant", 9);
    BaseRoom* room = layer->add_child(std::move(made));
    // Looked up with no frame stepped: the keeper is there as soon as the room has been set up and
    // added.
    auto* elder = dynamic_cast<TestElder*>(room->find_child("TestElder", false));
    ASSERT_NE(elder, nullptr);
    EXPECT_EQ(elder->built_for, 9);
    EXPECT_EQ(elder->get_position(), BaseRoom::ROOM_CENTER_LOCAL);
    // Without the elder's scene the room logs and carries on.
    BaseRoom* bare = add_room(0, "Merchant", 9, {900.0f, 0.0f});
    EXPECT_EQ(bare->room_type, "Merchant");
}

TEST(DungeonProps, DecorationCountsSpanMinToMinPlusMaxLessOne) {
    // A fixed seed makes the 2000 draws of each case the same in every run.
    RandomNumberGenerator rng(7);
    RandomNumberGenerator::set_global(&rng);
    struct Case {
        int64_t min, max, lo, hi;
    };
    // The second number is a count of values, not an upper limit: 3 and 4 give 3 to 3 + 4 - 1 = 6.
    // A count of zero or less gives the minimum alone, a result is never below 0, and 60 with 100
    // stops at 64 instead of reaching 159.
    const Case cases[] = {{0, 5, 0, 4}, {0, 6, 0, 5},  {0, 3, 0, 2},  {3, 4, 3, 6},
                          {2, 0, 2, 2}, {2, -3, 2, 2}, {-5, 1, 0, 0}, {60, 100, 60, 64}};
    for (const Case& c : cases) {
        // Opposite extremes, so the first draw replaces both.
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (int i = 0; i < 2000; ++i) {
            const int64_t n = DecorationManager::get_random_number(c.min, c.max);
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        EXPECT_EQ(lo, c.lo) << c.min << " " << c.max;
        EXPECT_EQ(hi, c.hi) << c.min << " " << c.max;
    }
    // The global pointer must let go of the generator before it goes out of scope at the end of
    // this test.
    RandomNumberGenerator::set_global(nullptr);
}

} // namespace

namespace {

constexpr const char* TEST_DAUGHTER = "res://tests/dungeon/daughter";

class TestDaughter : public Node2D, public DungeonRescueCharacter {
    QM_CLASS(TestDaughter, Node2D)
public:
    // Records whether the room marked her as the one to be rescued; false until it does.
    bool instance = false;
    TestDaughter() { set_name("TestDaughter"); }
    std::string get_rescue_npc_id() const override { return BaseRoom::DAUGHTER_NPC_ID; }
    void set_rescue_instance(bool on) override { instance = on; }
};

const bool daughter_registered = [] {
    SceneRegistry::register_scene(TEST_DAUGHTER, [] { return std::make_unique<TestDaughter>(); });
    return true;
}();

// Searches the room's own children, since the daughter belongs to the room, whereas monsters()
// looks in the layer beside it.
int daughters_in(BaseRoom* room) {
    int n = 0;
    for (Node* c : room->get_children())
        if (dynamic_cast<TestDaughter*>(c) != nullptr && !c->is_queued_for_deletion()) ++n;
    return n;
}

TEST_F(DungeonRoom, TheDaughterWaitsInFloorSixtysBeatenBossRoomUntilRescued) {
    (void)daughter_registered;
    struct Case {
        const char* name;
        int64_t depth;
        bool beaten, rescued;
        int daughters;
    };
    // In this order, each case adds to the profile of the one before.
    const Case cases[] = {{"floor 60, not beaten", 60, false, false, 0},
                          {"floor 61, beaten", 61, true, false, 0},
                          {"floor 60, beaten", 60, true, false, 1},
                          {"floor 60, already rescued", 60, true, true, 0}};
    float x = 0.0f;
    for (const Case& c : cases) {
        if (c.beaten) manager->mark_dungeon_boss_depth_cleared(c.depth);
        // Adds her id to the saved profile, as a finished rescue would leave it; the room reads it
        // and leaves her out.
        if (c.rescued) manager->merge_profile_and_save(Json{{"rescued_npcs", Json::array({"island_lord_daughter"})}});
        auto made = std::make_unique<BaseRoom>();
        made->daughter_scene = TEST_DAUGHTER;
        made->set_position({x += 1000.0f, 0.0f});
        BaseRoom* room = layer->add_child(std::move(made));
        // Here setup comes after the room has entered the tree, the reverse of add_room, so that
        // order is covered too.
        room->setup(0, "Boss", c.depth);
        tree->step(1);
        EXPECT_EQ(daughters_in(room), c.daughters) << c.name;
        if (c.daughters == 1) {
            auto* d = dynamic_cast<TestDaughter*>(room->find_child("TestDaughter", false));
            EXPECT_TRUE(d->instance) << c.name;
            EXPECT_EQ(d->get_position(), Vector2(256.0f, 128.0f)) << c.name;
            // Restored again (a rebuilt room): never twice.
            room->restore_cleared();
            EXPECT_EQ(daughters_in(room), 1) << c.name;
        }
    }
}

TEST_F(DungeonRoom, AnEliteMovesAtItsKindsBaseSpeedTimesOnePointOneWhileOthersScaleWithDepth) {
    DungeonRoundTable table;
    ASSERT_EQ(DungeonRoundTable::parse(R"({"kinds": [{"id": "normal",
        "scene": "res://scenes/entities/enemies/enemy_normal/enemy_normal"}],
        "pools": [{"min_depth": 1, "weights": {"normal": 100}}]})",
                                       table),
              0);
    BaseRoom* room = add_room(0, "Normal", 10);
    // Set by hand, so monsters can be spawned one at a time without a round that brings its own.
    room->active_state = BaseRoom::COMBAT;
    EnemyManager* m = room->get_enemy_manager();
    // With a single kind in the table, the ordinary monster and the elite are sure to share the
    // same base speed and can be compared.
    m->round_table = &table;
    m->current_depth = 10;
    Enemy* ordinary = m->spawn_enemy(false);
    Enemy* elite = m->spawn_enemy(true);
    ASSERT_TRUE(ordinary && elite);
    tree->step(1);
    ASSERT_TRUE(elite->is_elite());
    const int64_t base = ordinary->get_base_move_speed();
    EXPECT_EQ(elite->get_base_move_speed(), base);
    // For a base speed of 50 the ordinary monster gets 86 at depth 10 and the elite 55, each held
    // to its own maximum.
    EXPECT_EQ(ordinary->speed, std::min<int64_t>(std::llround(double(base) * 1.72), ordinary->get_max_move_speed()));
    EXPECT_EQ(elite->speed, std::min<int64_t>(std::llround(double(base) * 1.1), elite->get_max_move_speed()));
    // The highest scaling depth: a floor of 60 scales as 40, yet every monster knows it is on floor 60.
    m->settings.max_scale_depth = 40;
    m->current_depth = 60;
    Enemy* deep = m->spawn_enemy(false);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->dungeon_depth, 60);
    // The ordinary monster's coins hold 2 for each of the 9 floors below the first. Taking those
    // 18 off and adding 2 * 39 = 78 gives the amount for depth 40; without the limit, floor 60
    // would add 2 * 59 = 118.
    EXPECT_EQ(deep->coin_drop_amount, ordinary->coin_drop_amount - 2 * 9 + 2 * 39);
}

} // namespace

namespace {

TEST(DungeonDoorNorth, ItClosesOnEntryAndEachAttackPressToggles) {
    SceneTree tree;
    auto made = std::make_unique<DoorNorth>();
    // Set open before the door enters the tree, so the check that follows shows that entering
    // closes it.
    made->door_open = true;
    DoorNorth* door = tree.get_root()->add_child(std::move(made));
    EXPECT_FALSE(door->door_open);
    EXPECT_TRUE(door->get_sprite()->is_visible());
    EXPECT_FALSE(door->get_shape()->is_disabled());
    // The door starts closed, so the first press opens it.
    const bool expected[] = {true, false, true};
    for (bool open : expected) {
        InputEventAction down("attack", true);
        tree.push_input(down);
        // The release is sent before the checks: if it toggled as well, it would undo the press
        // and the door would seem never to move.
        InputEventAction up("attack", false);
        tree.push_input(up);
        EXPECT_EQ(door->door_open, open);
        EXPECT_EQ(door->get_sprite()->is_visible(), !open);
        // An open door is both unseen and without collision; if only one of them changed, the
        // player would meet an invisible wall or walk through a visible door.
        EXPECT_EQ(door->get_shape()->is_disabled(), open);
    }
}

} // namespace
