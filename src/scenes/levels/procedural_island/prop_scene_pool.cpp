#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"

namespace {
Node* live(ObjectID id) {
    Node* n = instance_node(id);
    return n != nullptr && !n->is_queued_for_deletion() ? n : nullptr;
}

void free_now(Node* n) {
    if (Node* parent = n->get_parent())
        parent->remove_child(n); // the returned owner deletes it here
    else
        delete n;
}
} // namespace

void PropScenePool::setup(Node* pool_root) {
    _root_id = pool_root != nullptr ? pool_root->get_instance_id() : ObjectID();
    _acquired_total = 0;
}

Node* PropScenePool::get_root() const { return live(_root_id); }

bool PropScenePool::can_pool(const Node* node) {
    std::string scratch;
    return node != nullptr && is_instance_valid(node) && dynamic_cast<const PoolableProp*>(node) != nullptr &&
           pooled_scene_of(node, scratch) != nullptr;
}

const std::string* PropScenePool::pooled_scene_of(const Node* node, std::string& scratch) {
    if (node == nullptr) return nullptr;
    if (const Variant* mark = node->find_meta(POOLED_SCENE_META)) {
        if (mark->is<std::string>()) return &mark->get<std::string>();
        scratch = mark->as_string();
        return &scratch;
    }
    const auto* hooks = dynamic_cast<const PoolableProp*>(node);
    return hooks != nullptr ? hooks->own_pooled_scene() : nullptr;
}

Node* PropScenePool::acquire(const std::string& scene_path, std::unique_ptr<Node>* created) {
    if (created) created->reset();
    if (scene_path.empty()) return nullptr;
    auto it = _buckets.find(scene_path);
    if (it != _buckets.end()) {
        while (!it->second.empty()) {
            const ObjectID id = it->second.back();
            it->second.pop_back();
            --_parked_total;
            if (Node* n = live(id)) {
                // Parked under its scene's mark; given it again only if it was taken off meanwhile (a
                // prop that names its own scene needs none).
                if (!n->has_meta(POOLED_SCENE_META)) {
                    const auto* hooks = dynamic_cast<const PoolableProp*>(n);
                    if (hooks == nullptr || hooks->own_pooled_scene() == nullptr)
                        n->set_meta(POOLED_SCENE_META, Variant(scene_path));
                }
                if (CanvasItem* ci = as_canvas_item(n)) ci->set_visible(true);
                n->set_process_mode(Node::PROCESS_MODE_INHERIT);
                ++_acquired_total;
                return n;
            }
        }
    }
    std::unique_ptr<Node> fresh = SceneRegistry::instantiate(scene_path);
    if (!fresh) return nullptr;
    const auto* hooks = dynamic_cast<const PoolableProp*>(fresh.get());
    if (hooks == nullptr || hooks->own_pooled_scene() == nullptr)
        fresh->set_meta(POOLED_SCENE_META, Variant(scene_path));
    Node* raw = fresh.get();
    if (created) *created = std::move(fresh);
    ++_acquired_total;
    return raw;
}

void PropScenePool::release(Node* instance) { _park(instance, false); }

void PropScenePool::park(Node* instance) { _park(instance, true); }

void PropScenePool::_park(Node* instance, bool in_place) {
    if (instance == nullptr || !is_instance_valid(instance) || instance->is_queued_for_deletion()) return;
    Node* root = get_root();
    std::string scratch;
    const std::string* scene = pooled_scene_of(instance, scratch);
    if (scene == nullptr || root == nullptr) {
        free_now(instance);
        return;
    }
    const std::string& scene_path = *scene;
    std::vector<ObjectID>& bucket = _buckets[scene_path];
    if (bucket.size() >= get_max_for_scene(scene_path)) {
        free_now(instance);
        return;
    }
    if (CanvasItem* ci = as_canvas_item(instance)) ci->set_visible(false);
    instance->set_process_mode(Node::PROCESS_MODE_DISABLED);
    const bool stays = in_place && instance->get_parent() != nullptr && instance->is_inside_tree() &&
                       instance->get_tree() == root->get_tree();
    if (!stays && instance->get_parent() != root) {
        if (Node* parent = instance->get_parent())
            root->add_child(parent->remove_child(instance));
        else
            root->add_child(std::unique_ptr<Node>(instance));
    }
    // Moved to the root it goes to its origin; parked where it stands it keeps its place (hidden, it is
    // placed anew when taken, and moving it would only ripple a transform through its shapes).
    if (!stays)
        if (Node2D* n2d = as_node_2d(instance)) n2d->set_position({0.0f, 0.0f});
    bucket.push_back(instance->get_instance_id());
    ++_parked_total;
}

void PropScenePool::clear(bool immediate) {
    for (auto& [scene, bucket] : _buckets)
        for (ObjectID id : bucket)
            if (Node* n = live(id)) {
                if (immediate)
                    free_now(n);
                else
                    n->queue_free();
            }
    _buckets.clear();
    _parked_total = 0;
}

size_t PropScenePool::trim(const std::string& scene_path, size_t keep, size_t most) {
    auto it = _buckets.find(scene_path);
    if (it == _buckets.end()) return 0;
    size_t freed = 0;
    std::vector<ObjectID>& bucket = it->second;
    while (bucket.size() > keep && freed < most) {
        const ObjectID id = bucket.back();
        bucket.pop_back();
        --_parked_total;
        if (Node* n = live(id)) {
            free_now(n);
            ++freed;
        }
    }
    return freed;
}

size_t PropScenePool::trim_all(size_t keep, size_t most) {
    if (_parked_total <= keep) return 0; // no bucket can hold more than all of them
    size_t freed = 0;
    for (auto& [scene, bucket] : _buckets) {
        size_t freed_here = 0;
        while (bucket.size() > keep && freed_here < most) {
            const ObjectID id = bucket.back();
            bucket.pop_back();
            --_parked_total;
            if (Node* n = live(id)) {
                free_now(n);
                ++freed_here;
            }
        }
        freed += freed_here;
    }
    return freed;
}

size_t PropScenePool::parked_count(const std::string& scene_path) const {
    auto it = _buckets.find(scene_path);
    return it == _buckets.end() ? 0 : it->second.size();
}

void PropScenePool::set_max_for_scene(const std::string& scene_path, size_t max_parked) {
    _limits[scene_path] = max_parked;
}

size_t PropScenePool::get_max_for_scene(const std::string& scene_path) const {
    auto it = _limits.find(scene_path);
    return it == _limits.end() ? MAX_PER_SCENE : it->second;
}
