// The phone's automatic aim: every ask answers from the world as it is at that moment, also when the
// world changes between two asks inside one frame (a swing kills the target, a monster walks in or away).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {

class PhoneAimTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        OS::set_name_override("Android");
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        ASSERT_NE(player, nullptr);
        player->set_position({100.0f, 100.0f});
        level->add_child(std::move(node));
        tree.step(1);
    }
    void TearDown() override {
        OS::set_name_override("");
        Time::use_virtual_clock(false);
    }

    // A monster without hurt area or marker: it is aimed at 16 px above its feet.
    Node2D* monster(Vector2 at) {
        auto* m = level->make_child<Node2D>();
        m->add_to_group(GameGroups::ENEMY);
        auto* hp = m->make_child<HealthComponent>();
        hp->set_name(HealthComponent::NODE_NAME);
        hp->set_max_health(100);
        hp->set_current_health(100);
        m->set_position(at);
        return m;
    }
    static Vector2 toward(Vector2 from, Vector2 to) { return (to - from).normalized(); }
    Vector2 aim_at(Node2D* m) const { return toward(player->get_position(), m->get_position() + Vector2(0, -16)); }

    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
};

TEST_F(PhoneAimTest, TwoAsksInOneFrameSeeTheWorldAsItIsAtEachAsk) {
    // A monster 100 px to the right is the target; then, before the next frame, the world changes.
    struct Case {
        const char* what;
        std::function<void(Node2D* right, Node2D* left)> change;
        // Which monster the second ask aims at: the right one, the left one, or none (the last direction).
        char expect;
    };
    const Case cases[] = {
        {"a nearer monster steps in on the left",
         [](Node2D*, Node2D* left) {
             left->set_position({40.0f, 100.0f});
         },
         'L'},
        {"the target walks out of reach",
         [](Node2D* right, Node2D*) {
             right->set_position({400.0f, 100.0f});
         },
         'N'},
        {"the target is killed",
         [](Node2D* right, Node2D*) {
             right->get_node_as<HealthComponent>(HealthComponent::NODE_NAME)->set_current_health(0);
         },
         'N'},
        {"the target is killed while another waits on the left",
         [](Node2D* right, Node2D* left) {
             left->set_position({-20.0f, 100.0f});
             right->get_node_as<HealthComponent>(HealthComponent::NODE_NAME)->set_current_health(0);
         },
         'L'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node2D* right = monster({200.0f, 100.0f});
        // Out of the 150 px reach until a case brings it in.
        Node2D* left = monster({-300.0f, 100.0f});
        tree.step(1);
        const Vector2 first = player->get_effective_aim();
        EXPECT_LT(first.distance_to(aim_at(right)), 0.001f);
        EXPECT_LT(player->get_mobile_bow_aim_point(player->get_position())
                      .distance_to(right->get_position() + Vector2(0, -16)),
                  0.001f);

        c.change(right, left);
        const Vector2 second = player->get_effective_aim();
        const Vector2 point = player->get_mobile_bow_aim_point(player->get_position());
        if (c.expect == 'L') {
            EXPECT_LT(second.distance_to(aim_at(left)), 0.001f);
            EXPECT_LT(point.distance_to(left->get_position() + Vector2(0, -16)), 0.001f);
        } else {
            // No target: a standing phone player keeps the last direction, and the free aim point lies
            // along it at the aim reach.
            EXPECT_LT(second.distance_to(first), 0.001f);
            EXPECT_LT(point.distance_to(player->get_position() + first * 150.0f), 0.01f);
        }
        right->queue_free();
        left->queue_free();
        tree.step(1);
    }
}

} // namespace
