#pragma once
// PropScenePool: parked instances of prop scenes that left the world, so that trees and sham trees,
// which come and go by the thousand as the player walks, are reused instead of created and freed. A
// bucket per scene path, used as a stack; at most MAX_PER_SCENE parked per scene, the rest freed at once.
// Parked instances wait hidden and not processing under the pool root, at its origin. Only a prop that
// carries the pooled-scene mark and can be made inert is pooled: rocks and decorations are not.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"

class Node;

// A prop that can live several lives: the pool calls nothing itself, the streamer calls these.
class PoolableProp {
public:
    virtual ~PoolableProp() = default;
    // Makes a prop taken from the pool live again (health, shapes, groups, look).
    virtual void activate_from_pool() = 0;
    // Makes it inert before it is parked (no collision, no hurt area, out of the island prop group).
    virtual void release_to_pool() = 0;
    // Whether the prop stands where bodies, tools and avoiding monsters reach it (the streamer says so
    // before activate_from_pool and whenever it changes): a prop may leave its collision, hurt and avoidance
    // parts out while not. Wanted unless said otherwise; props that do not care ignore it.
    virtual void set_parts_wanted(bool /*wanted*/) {}
};

class PropScenePool {
public:
    static constexpr size_t MAX_PER_SCENE = 512;
    static constexpr const char* POOLED_SCENE_META = "pooled_scene";

    void setup(Node* pool_root);
    Node* get_root() const;
    // A parked instance of the scene (still under the pool root until the caller moves it), or a new one
    // without a parent; none for an empty or unknown scene. The caller owns a new instance.
    Node* acquire(const std::string& scene_path, std::unique_ptr<Node>* created);
    // Parks the instance under the pool root, or frees it at once (no mark, no root, a full bucket).
    void release(Node* instance);
    void clear(bool immediate = true);
    size_t parked_count(const std::string& scene_path) const;

    // A valid node with the pooled-scene mark that can be made inert.
    static bool can_pool(const Node* node);
    // The scene a node is marked with; none without the mark. `scratch` holds a mark that is not a text.
    static const std::string* pooled_scene_of(const Node* node, std::string& scratch);

private:
    ObjectID _root_id;
    std::unordered_map<std::string, std::vector<ObjectID>> _buckets;
};
