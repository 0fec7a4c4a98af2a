#pragma once
// ProjectilePool: the spare projectiles of one tree (a node under the root, found or made by
// `for_tree`). Weapons that fire many shots (bullets, laser bolts, arrows, staff bolts) take their shot
// from here instead of instancing the scene, and a finished shot comes back here instead of being freed,
// so a steady rate of fire makes no allocation once the pool is warm.
//
//   acquire(path)   a spare shot of that scene, reset for a new flight (request_ready, so its `_ready`
//                   runs again when it enters the tree), else a new instance; none for an unknown path
//   release(shot)   (by Projectile::finish at the end of the frame) detaches it from its parent and keeps
//                   it, at most MAX_SPARE_PER_SCENE per scene; beyond that it is freed
//
// The pool also keeps the trails that laser bolts leave behind: a handed-over trail fades here and is
// then parked for the next bolt that lacks one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class MeshTrail2D;
class Projectile;
class SceneTree;

class ProjectilePool : public Node {
    QM_CLASS(ProjectilePool, Node)

public:
    static constexpr const char* NODE_NAME = "ProjectilePool";
    static constexpr size_t MAX_SPARE_PER_SCENE = 400;
    static constexpr size_t MAX_SPARE_TRAILS = 64;

    ProjectilePool();

    static ProjectilePool* for_tree(SceneTree* tree, bool create = true);
    // A shot of the scene registered at `path` (see above).
    static std::unique_ptr<Node> acquire_in(SceneTree* tree, const std::string& path);

    std::unique_ptr<Node> acquire(const std::string& path);
    void release(Projectile* shot);
    size_t get_spare_count(const std::string& path) const;

    // A trail left in the world by a finished shot: it fades to 0 over `fade_sec` under its new parent,
    // then waits here for `take_trail`.
    void fade_trail(MeshTrail2D* trail, double fade_sec);
    std::unique_ptr<MeshTrail2D> take_trail();

    void _process(double delta) override;

private:
    struct Bucket {
        std::string path;
        std::vector<std::unique_ptr<Node>> spare;
    };
    struct Fade {
        ObjectID trail;
        double total = 0.4;
        double left = 0.4;
    };
    Bucket* _bucket(const std::string& path);

    std::vector<std::unique_ptr<Bucket>> _buckets;
    std::vector<Fade> _fading;
    std::vector<std::unique_ptr<MeshTrail2D>> _spare_trails;
};
