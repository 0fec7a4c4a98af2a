/*
 * Keeps finished shots by scene path and hands them out again. `acquire` gives a shot its pool
 * path; `release` uses that path to find the bucket, detaches the shot from its parent and takes
 * ownership, and the next `acquire` of the path resets it. Trails run through a second cycle:
 * `fade_trail` lists one by instance id, `_process` dims it frame by frame and parks it, and
 * `take_trail` gives it away again.
 */
#include "src/scenes/effects/projectile_pool.hpp"

#include <algorithm>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/scenes/effects/projectile.hpp"

ProjectilePool::ProjectilePool() {
    set_name(NODE_NAME);
    _fading.reserve(64);
    _spare_trails.reserve(MAX_SPARE_TRAILS);
}

ProjectilePool* ProjectilePool::for_tree(SceneTree* tree, bool create) {
    if (tree == nullptr || tree->get_root() == nullptr) return nullptr;
    if (auto* found = dynamic_cast<ProjectilePool*>(tree->get_root()->find_child(NODE_NAME, false))) return found;
    if (!create) return nullptr;
    return tree->get_root()->add_child(std::make_unique<ProjectilePool>());
}

// Without a tree or root to hold a pool this makes a plain instance, which gets no pool path here,
// so `release` would ignore it.
std::unique_ptr<Node> ProjectilePool::acquire_in(SceneTree* tree, const std::string& path) {
    if (ProjectilePool* pool = for_tree(tree)) return pool->acquire(path);
    return SceneRegistry::instantiate(path);
}

ProjectilePool::Bucket* ProjectilePool::_bucket(const std::string& path) {
    for (const std::unique_ptr<Bucket>& b : _buckets)
        if (b->path == path) return b.get();
    // Buckets are held by pointer, so the address of `path` that pooled shots keep stays good
    // while the list of buckets grows.
    _buckets.push_back(std::make_unique<Bucket>());
    _buckets.back()->path = path;
    _buckets.back()->spare.reserve(64);
    return _buckets.back().get();
}

std::unique_ptr<Node> ProjectilePool::acquire(const std::string& path) {
    Bucket* bucket = _bucket(path);
    while (!bucket->spare.empty()) {
        std::unique_ptr<Node> shot = std::move(bucket->spare.back());
        bucket->spare.pop_back();
        auto* p = dynamic_cast<Projectile*>(shot.get());
        if (p == nullptr) continue;
        p->reset_for_reuse();
        p->request_ready();
        p->set_pool_path(&bucket->path);
        return shot;
    }
    std::unique_ptr<Node> made = SceneRegistry::instantiate(path);
    if (auto* p = dynamic_cast<Projectile*>(made.get())) p->set_pool_path(&bucket->path);
    return made;
}

void ProjectilePool::release(Projectile* shot) {
    if (shot == nullptr || shot->get_pool_path() == nullptr) return;
    Bucket* bucket = _bucket(*shot->get_pool_path());
    Node* parent = shot->get_parent();
    if (parent == nullptr || bucket->spare.size() >= MAX_SPARE_PER_SCENE) {
        shot->queue_free();
        return;
    }
    std::unique_ptr<Node> kept = parent->remove_child(shot);
    if (kept) bucket->spare.push_back(std::move(kept));
}

size_t ProjectilePool::get_spare_count(const std::string& path) const {
    for (const std::unique_ptr<Bucket>& b : _buckets)
        if (b->path == path) return b->spare.size();
    return 0;
}

void ProjectilePool::fade_trail(MeshTrail2D* trail, double fade_sec) {
    if (trail == nullptr) return;
    trail->detach_from_follow();
    trail->set_fade_alpha(1.0f);
    // The floor of 0.05 s keeps `total` above zero, since `_process` divides by it.
    const double t = std::max(0.05, fade_sec);
    _fading.push_back({trail->get_instance_id(), t, t});
}

std::unique_ptr<MeshTrail2D> ProjectilePool::take_trail() {
    if (_spare_trails.empty()) return nullptr;
    std::unique_ptr<MeshTrail2D> trail = std::move(_spare_trails.back());
    _spare_trails.pop_back();
    trail->clear_trail();
    trail->set_fade_alpha(1.0f);
    return trail;
}

void ProjectilePool::_process(double delta) {
    for (Fade& f : _fading) {
        auto* trail = dynamic_cast<MeshTrail2D*>(ObjectDB::get_instance(f.trail));
        if (trail == nullptr) {
            // The trail was freed elsewhere; a negative time lets the erase after the loop drop
            // its entry, as erasing here would break the iteration.
            f.left = -1.0;
            continue;
        }
        f.left -= delta;
        // With a total of 0.4 s and 0.1 s gone, 0.3 / 0.4 gives alpha 0.75; the clamp ends the
        // fade at 0.
        trail->set_fade_alpha(float(std::max(0.0, f.left / f.total)));
        if (f.left > 0.0) continue;
        Node* parent = trail->get_parent();
        std::unique_ptr<Node> kept = parent != nullptr ? parent->remove_child(trail) : nullptr;
        if (kept && _spare_trails.size() < MAX_SPARE_TRAILS) {
            // Ownership passes from the Node pointer to the MeshTrail2D one; without the release
            // both would delete the trail. When the spare list is full, `kept` deletes it at the
            // end of its scope.
            kept.release();
            _spare_trails.emplace_back(trail);
        }
    }
    _fading.erase(std::remove_if(_fading.begin(), _fading.end(), [](const Fade& f) { return f.left <= 0.0; }),
                  _fading.end());
}
