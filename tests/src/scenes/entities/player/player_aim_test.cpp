// Where the body goes and where it aims. The movement keys against the interface's direction actions,
// walked through real frames. The phone's automatic aim, read off the direction arrow after a frame: an
// axe or a pickaxe looks for a tree or a rock in reach before any monster, other tools for monsters only;
// and every ask answers from the world as it is at that moment, also when the world changes between two
// asks inside one frame (a swing kills the target, a monster walks in or away).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/tree.hpp"

namespace {

class AimTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        if (phone()) OS::set_name_override("Android");
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        ASSERT_NE(player, nullptr);
        player->set_position({100.0f, 100.0f});
        level->add_child(std::move(node));
        tree.step(1);
    }
    void TearDown() override {
        Input::get_singleton().release_all();
        OS::set_name_override("");
        Time::use_virtual_clock(false);
    }
    virtual bool phone() const { return false; }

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

class PhoneAimTest : public AimTest {
protected:
    bool phone() const override { return true; }

    // The packaged tool at `path` in the player's hand.
    void wield(const char* path) {
        auto tool =
            std::dynamic_pointer_cast<ItemDataTool>(ItemTemplates::load_item(path, "test")->duplicate_item(true));
        ASSERT_NE(tool, nullptr) << path;
        player->equip_tool(tool, tool);
        tree.step(1);
    }
    template <class T>
    T* prop(const char* scene, Vector2 at) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        T* p = dynamic_cast<T*>(made.get());
        EXPECT_NE(p, nullptr) << scene;
        if (p == nullptr) return nullptr;
        p->set_position(at);
        level->add_child(std::move(made));
        return p;
    }
    // Where the direction arrow points after a frame, as the player sees it: +1 right, -1 left, 0 neither.
    int arrow_side() {
        tree.step(1);
        const float c = std::cos(player->direction_indicator->get_rotation());
        return c > 0.5f ? 1 : (c < -0.5f ? -1 : 0);
    }
};

// The keys walk the body; the interface's direction actions take over only when strictly longer. D held
// with the up arrow (which is both a movement key and an interface direction) is a diagonal of the keys as
// long as the arrow's straight line: the keys stand and the body walks up and to the right.
TEST_F(AimTest, TheMovementKeysStandOnATieAndTheInterfaceDirectionsOnlyWhenLonger) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* interface_action; // pressed alone, as a pad's direction would
        Vector2 expect;
    };
    const float diag = std::sqrt(0.5f);
    const Case cases[] = {
        {"D with the up arrow", {Key::D, Key::UP}, nullptr, {diag, -diag}},
        {"W with the right arrow", {Key::W, Key::RIGHT}, nullptr, {diag, -diag}},
        {"the arrows alone", {Key::LEFT, Key::DOWN}, nullptr, {-diag, diag}},
        {"the interface's left alone", {}, "ui_left", {-1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Key k : c.keys) {
            InputEventKey down(k, true);
            Input::get_singleton().parse_input_event(down);
        }
        if (c.interface_action != nullptr) {
            InputEventAction down(c.interface_action, true);
            Input::get_singleton().parse_input_event(down);
        }
        tree.step(20);
        const Vector2 from = player->get_position();
        tree.step(30);
        const Vector2 walked = player->get_position() - from;
        ASSERT_GT(walked.length(), 10.0f);
        EXPECT_LT(walked.normalized().distance_to(c.expect), 0.02f)
            << "walked (" << walked.x << ", " << walked.y << ")";
        Input::get_singleton().release_all();
        tree.step(30);
    }
}

// A monster 20 px to the left and, to the right, a tree or a rock 140 px away (inside the 150 px reach)
// or 160 px away (outside it). The axe looks for trees and the pickaxe for rocks before any monster, so a
// prop in reach wins over the nearer monster; a tool that gathers neither aims at the monster, and so does
// an axe or pickaxe beside a felled tree or a mined-out rock.
TEST_F(PhoneAimTest, AnAxeOrAPickaxeAimsAtATreeOrRockInReachBeforeANearerMonster) {
    struct Case {
        const char* tool;
        bool tree, rock;
        float prop_distance;
        bool spent; // the prop's health gone
        int expect; // +1 the prop on the right, -1 the monster on the left
    };
    const char* axe = "res://resources/tools/axe";
    const char* pickaxe = "res://resources/tools/pickaxe";
    const char* sword = PlayerManager::STARTER_LONG_SWORD;
    const Case cases[] = {
        {axe, true, false, 140.0f, false, 1},      {pickaxe, false, true, 140.0f, false, 1},
        {axe, false, true, 140.0f, false, -1},     {pickaxe, true, false, 140.0f, false, -1},
        {sword, true, true, 140.0f, false, -1},    {axe, true, false, 160.0f, false, -1},
        {pickaxe, false, true, 160.0f, false, -1}, {axe, true, false, 140.0f, true, -1},
        {pickaxe, false, true, 140.0f, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.tree ? " tree" : "") + (c.rock ? " rock" : "") + " at " +
                     std::to_string(int(c.prop_distance)) + (c.spent ? ", spent" : ""));
        wield(c.tool);
        Node2D* m = monster(player->get_position() + Vector2(-20.0f, 0.0f));
        std::vector<Node*> props;
        const Vector2 right = player->get_position() + Vector2(c.prop_distance, 0.0f);
        if (c.tree) props.push_back(prop<Tree>(Tree::SCENE_PATH, right));
        if (c.rock) props.push_back(prop<Rock>(Rock::SCENE_PATH, right + Vector2(0.0f, 1.0f)));
        tree.step(1);
        if (c.spent)
            for (Node* p : props) {
                auto* health = p != nullptr ? p->get_node_as<HealthComponent>(HealthComponent::NODE_NAME) : nullptr;
                ASSERT_NE(health, nullptr);
                health->set_current_health(0);
            }
        EXPECT_EQ(arrow_side(), c.expect);
        m->queue_free();
        for (Node* p : props)
            if (p != nullptr) p->queue_free();
        tree.step(1);
    }
}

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
