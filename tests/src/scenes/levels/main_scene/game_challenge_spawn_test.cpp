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

TEST_F(GameWorld, TheDefenderCloneNeverStandsBehindAWall) {
    auto* raid = tree->get_root()->make_child<SpawnRecordingRaid>();
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
    ASSERT_NE(g->get_player(), nullptr);
    const Vector2 me = g->get_player()->get_global_position();
    // A fence 60 px north of the player, as on the home island's north side.
    auto* wall = g->get_level_container()->make_child<StaticBody2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    wall->set_collision_mask(0);
    wall->set_global_position(me + Vector2(0.0f, -68.0f));
    wall->make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(800.0f, 16.0f)));
    tree->step(2);
    for (int i = 0; i < 40; ++i) {
        g->start_player_challenge(Json{{"target_id", "t"}});
        raid->active = false;
    }
    ASSERT_EQ(raid->spawns.size(), 40u);
    int behind = 0;
    for (const Vector2& at : raid->spawns) {
        EXPECT_NEAR((at - me).length(), 120.0f, 0.5f);
        if (at.y < me.y - 60.0f) ++behind;
    }
    EXPECT_EQ(behind, 0) << "of 40 clones, " << behind << " stood beyond the fence";
}

} // namespace
