/*
 * Keeps prop nodes for reuse by remembering their instance ids, not pointers, in one stack per
 * scene path. A node enters through release, which reads its scene from the mark that acquire put
 * on it, and leaves again through acquire, which builds a new one when the stack has nothing
 * usable. setup has to name the root first, since release frees whatever it is given while there
 * is none.
 */
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"

namespace {
// A parked node may be freed elsewhere, so its id is resolved again at each use, and one already
// queued for deletion counts as gone.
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
}

Node* PropScenePool::get_root() const { return live(_root_id); }

bool PropScenePool::can_pool(const Node* node) {
    std::string scratch;
    return node != nullptr && is_instance_valid(node) && pooled_scene_of(node, scratch) != nullptr &&
           dynamic_cast<const PoolableProp*>(node) != nullptr;
}

const std::string* PropScenePool::pooled_scene_of(const Node* node, std::string& scratch) {
    const Variant* mark = node != nullptr ? node->find_meta(POOLED_SCENE_META) : nullptr;
    if (mark == nullptr) return nullptr;
    if (mark->is<std::string>()) return &mark->get<std::string>();
    scratch = mark->as_string();
    return &scratch;
}

// A reused node leaves *created empty, which tells the caller that the pool root still owns it; a
// new one is handed over there.
Node* PropScenePool::acquire(const std::string& scene_path, std::unique_ptr<Node>* created) {
    if (created) created->reset();
    if (scene_path.empty()) return nullptr;
    auto it = _buckets.find(scene_path);
    if (it != _buckets.end()) {
        // Ids whose node has died are dropped on the way, so the newest surviving node is taken.
        while (!it->second.empty()) {
            const ObjectID id = it->second.back();
            it->second.pop_back();
            if (Node* n = live(id)) {
                // Parked under its scene's mark; given it again only if it was taken off meanwhile.
                if (!n->has_meta(POOLED_SCENE_META)) n->set_meta(POOLED_SCENE_META, Variant(scene_path));
                if (CanvasItem* ci = as_canvas_item(n)) ci->set_visible(true);
                n->set_process_mode(Node::PROCESS_MODE_INHERIT);
                return n;
            }
        }
    }
    std::unique_ptr<Node> fresh = SceneRegistry::instantiate(scene_path);
    if (!fresh) return nullptr;
    fresh->set_meta(POOLED_SCENE_META, Variant(scene_path));
    Node* raw = fresh.get();
    if (created) *created = std::move(fresh);
    return raw;
}

void PropScenePool::release(Node* instance) {
    if (instance == nullptr || !is_instance_valid(instance) || instance->is_queued_for_deletion()) return;
    Node* root = get_root();
    std::string scratch;
    const std::string* scene = pooled_scene_of(instance, scratch);
    if (scene == nullptr || root == nullptr) {
        free_now(instance);
        return;
    }
    std::vector<ObjectID>& bucket = _buckets[*scene];
    // The bucket counts ids, so a node that died while parked holds its place until acquire pops
    // it or clear runs.
    if (bucket.size() >= MAX_PER_SCENE) {
        free_now(instance);
        return;
    }
    if (CanvasItem* ci = as_canvas_item(instance)) ci->set_visible(false);
    instance->set_process_mode(Node::PROCESS_MODE_DISABLED);
    // remove_child hands back the owner, so the node moves between parents without being freed.
    if (instance->get_parent() != root) {
        if (Node* parent = instance->get_parent())
            root->add_child(parent->remove_child(instance));
        else
            root->add_child(std::unique_ptr<Node>(instance));
    }
    if (Node2D* n2d = as_node_2d(instance)) n2d->set_position({0.0f, 0.0f});
    bucket.push_back(instance->get_instance_id());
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
}

size_t PropScenePool::parked_count(const std::string& scene_path) const {
    auto it = _buckets.find(scene_path);
    return it == _buckets.end() ? 0 : it->second.size();
}
