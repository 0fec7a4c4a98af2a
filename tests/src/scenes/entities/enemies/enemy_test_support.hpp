/*
 * Builds the scene that enemy tests run in and counts the outcomes they check. Constructing a
 * World fills the tree with services first, then the level and its target, and subscribes to the
 * death event; spawned grunts join that level and belong to the tree. The virtual clock is global
 * and is switched back when the World ends, so Worlds should follow one another and not overlap.
 */
#pragma once
// A small world for the enemy tests: a level with its corpse layer, a target in the player's group,
// the event bus and the corpse cap.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/services/boss_drop_pity.hpp"
#include "src/resources/services/corpse_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/levels/level.hpp"

namespace enemy_test {

class TestLevel : public Level {
public:
    TestLevel() {
        make_child<Node2D>()->set_name("CorpseLayer");
        make_child<Node2D>()->set_name("Enemies");
    }
};

class Target : public Node2D {
public:
    // Joins on every entry, so the target is found again after its level was detached and put
    // back.
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

struct World {
    SceneTree tree;
    GameEvents* events = nullptr;
    CorpseManager* corpses = nullptr;
    TestLevel* level = nullptr;
    Target* target = nullptr;
    int deaths = 0;

    World() {
        Time::use_virtual_clock(true);
        // A fixed seed makes random draws from the global generator repeat from run to run.
        RandomNumberGenerator::global().set_seed(7);
        Node* root = tree.get_root();
        events = root->add_child(std::make_unique<GameEvents>());
        corpses = root->add_child(std::make_unique<CorpseManager>());
        root->add_child(std::make_unique<BossDropPity>());
        level = root->add_child(std::make_unique<TestLevel>());
        target = level->add_child(std::make_unique<Target>());
        target->set_position({300, 0});
        // The callback keeps a pointer to this World, so a World must stay where it was built.
        events->enemy_died.connect([this](Node*) { ++deaths; });
    }
    ~World() { Time::use_virtual_clock(false); }

    DevGrunt* spawn(Vector2 at = {0, 0}, bool boss = false) {
        auto g = std::make_unique<DevGrunt>();
        g->set_position(at);
        // Set before the grunt enters the tree, so its setup already sees the boss flag.
        g->set_is_boss(boss);
        return level->add_child(std::move(g));
    }
    int count_pickups() const {
        int n = 0;
        for (Node* c : level->get_children())
            if (dynamic_cast<PickUp*>(c) != nullptr && !c->is_queued_for_deletion()) ++n;
        return n;
    }
    int count_corpses() const { return int(tree.get_nodes_in_group(GameGroups::CORPSE).size()); }
};

} // namespace enemy_test
