// Where the island challenge sets its defender clone when the target gives no offset of its own: 120 px
// from the player in a random direction, never behind a wall (beyond the home island's fence the clone
// could never reach the player, and the challenge could be neither won nor lost).
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "game_test_support.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

using namespace game_test;

namespace {

class SpawnRecordingRaid : public Node, public GameRaidService {
    QM_CLASS(SpawnRecordingRaid, Node)
public:
    bool active = false;
    std::vector<Vector2> spawns;
    Signal<> ended;
    SpawnRecordingRaid() { set_name(GameServiceNames::RAID); }
    bool is_active() const override { return active; }
    void begin_challenge(const Json&) override { active = true; }
    void end_challenge() override { active = false; }
    void notify_challenge_lost() override {}
    void notify_challenge_started() override {}
    void spawn_defender(Node*, Vector2 position) override { spawns.push_back(position); }
    Vector2 get_defender_spawn_offset() const override { return {}; }
    Signal<>& raid_ended_signal() override { return ended; }
};

struct WallAt {
    Vector2 offset; // from the player
    Vector2 size;
};

// A spawn 120 px out is behind one of these walls when it lies beyond the wall's near side.
bool beyond(const Vector2& from_player, const WallAt& wall) {
    if (wall.offset.y < 0.0f && wall.size.x > wall.size.y) return from_player.y < wall.offset.y + wall.size.y * 0.5f;
    if (wall.offset.y > 0.0f && wall.size.x > wall.size.y) return from_player.y > wall.offset.y - wall.size.y * 0.5f;
    if (wall.offset.x < 0.0f) return from_player.x < wall.offset.x + wall.size.x * 0.5f;
    return from_player.x > wall.offset.x - wall.size.x * 0.5f;
}

// Puts `walls` round the player on the home island, starts 40 challenges and checks where the clones stood.
class DefenderSpawn : public GameWorld {
protected:
    void expect_no_clone_beyond(const std::vector<WallAt>& walls) {
        auto* raid = tree->get_root()->make_child<SpawnRecordingRaid>();
        Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
        ASSERT_NE(g->get_player(), nullptr);
        const Vector2 me = g->get_player()->get_global_position();
        for (const WallAt& w : walls) {
            auto* wall = g->get_level_container()->make_child<StaticBody2D>();
            wall->set_collision_layer(PhysicsLayers::WALLS);
            wall->set_collision_mask(0);
            wall->set_global_position(me + w.offset);
            wall->make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(w.size));
        }
        tree->step(2);
        for (int i = 0; i < 40; ++i) {
            g->start_player_challenge(Json{{"target_id", "t"}});
            raid->active = false;
        }
        ASSERT_EQ(raid->spawns.size(), 40u);
        int behind = 0;
        for (const Vector2& at : raid->spawns) {
            EXPECT_NEAR((at - me).length(), 120.0f, 0.5f);
            for (const WallAt& w : walls)
                if (beyond(at - me, w)) {
                    ++behind;
                    break;
                }
        }
        EXPECT_EQ(behind, 0) << "of 40 clones, " << behind << " stood beyond a wall";
    }
};

// A fence 60 px north of the player, as on the home island's north side: a third of the round is behind it.
TEST_F(DefenderSpawn, TheDefenderCloneNeverStandsBehindAWall) {
    expect_no_clone_beyond({{{0.0f, -68.0f}, {800.0f, 16.0f}}});
}

// Walls north, west and east: only a sixth of the round, to the south, is open, so eight points drawn at
// random would all fall behind a wall about one challenge in four.
TEST_F(DefenderSpawn, InACornerTheCloneStandsInTheOneOpenSide) {
    expect_no_clone_beyond(
        {{{0.0f, -68.0f}, {800.0f, 16.0f}}, {{-68.0f, 0.0f}, {16.0f, 800.0f}}, {{68.0f, 0.0f}, {16.0f, 800.0f}}});
}

} // namespace
