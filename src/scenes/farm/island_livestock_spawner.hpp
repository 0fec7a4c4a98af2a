#pragma once
// IslandLivestockSpawner: the livestock pens in the world of the home island. It shows one wandering
// Animal per occupied livestock slot (under its child "Entities"), sized by the slot's growth, and
// settles the farm once a second (which also saves it). The animals wander in the world rectangle of the
// sibling range anchor "RanchRange", or in a 128 x 128 square round the spawner without one. It rebuilds
// at the end of the frame after every farm change: new entries get an animal, removed ones lose theirs.

#include <cstdint>
#include <map>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"

class Animal;
class FarmRangeAnchor;
class Timer;

class IslandLivestockSpawner : public Node2D {
    QM_CLASS(IslandLivestockSpawner, Node2D)
public:
    static constexpr const char* FALLBACK_SCENE = "res://scenes/entities/animal/pig/pig";

    IslandLivestockSpawner();
    void _ready() override;
    void _exit_tree() override;

    // One settle tick: the farm settles and every animal takes its slot's growth.
    void settle_tick();
    void rebuild();
    Rect2 get_wander_rect() const;
    Node2D* get_entities() const { return _entities; }
    Animal* get_animal(int64_t slot) const;
    int64_t get_animal_count() const;
    Timer* get_settle_timer() const { return _settle_timer; }

private:
    Animal* _spawn(int64_t slot, const std::string& species, double progress);
    void _queue_rebuild();

    Node2D* _entities = nullptr;
    Timer* _settle_timer = nullptr;
    FarmRangeAnchor* _range = nullptr;
    std::map<int64_t, WeakRef<Animal>> _animals;
    bool _rebuild_queued = false;
    Connection _farm_link;
};
