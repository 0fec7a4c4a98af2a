#pragma once
// PropScenePool: parked instances of prop scenes that left the world, so that trees and sham trees,
// which come and go by the thousand as the player walks, are reused instead of created and freed. A
// bucket per scene path, used as a stack; at most MAX_PER_SCENE parked per scene.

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
    // The scene a prop was made from when it knows it itself (then it needs no pool mark); none by default.
    virtual const std::string* own_pooled_scene() const { return nullptr; }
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
    // Parks the instance (moved under the pool root) or frees it.
    void release(Node* instance);
    // Parks the instance where it stands, hidden and not processing, when it already has a parent in the
    // pool root's tree (a streamer's props come and go by the thousand: moving each out of the world and
    // back costs a tree exit and entry); otherwise as release().
    void park(Node* instance);
    void clear(bool immediate = true);
    // Frees parked instances of the scene beyond the first `keep`, at most `most` of them; answers how many.
    size_t trim(const std::string& scene_path, size_t keep, size_t most);
    size_t parked_count(const std::string& scene_path) const;
    // Every parked instance, of every scene (kept as they come and go, so asking is free).
    size_t parked_total() const { return _parked_total; }
    // Frees parked instances of each scene beyond the first `keep`, at most `most` of each; answers how
    // many. It walks the buckets themselves, no scene is looked up by name.
    size_t trim_all(size_t keep, size_t most);
    // Every instance handed out since setup (taken from the pool or made new).
    size_t acquired_total() const { return _acquired_total; }
    // The most instances of one scene kept parked: MAX_PER_SCENE unless set here (a scene whose instance
    // stands for many props, as a row of sham trees, may keep more).
    void set_max_for_scene(const std::string& scene_path, size_t max_parked);
    size_t get_max_for_scene(const std::string& scene_path) const;

    // A valid node with the pooled-scene mark (or a scene of its own) that can be made inert.
    static bool can_pool(const Node* node);
    // The scene a poolable prop is parked under: its mark, else the scene it names itself; none for
    // another node. `scratch` holds a mark that is not a text.
    static const std::string* pooled_scene_of(const Node* node, std::string& scratch);

private:
    void _park(Node* instance, bool in_place);

    ObjectID _root_id;
    std::unordered_map<std::string, std::vector<ObjectID>> _buckets;
    std::unordered_map<std::string, size_t> _limits;
    size_t _parked_total = 0;
    size_t _acquired_total = 0;
};
