/*
 * Keeps a first-in, first-out record of bullets so that old ones give way to new ones. A shot
 * fetches the list with for_tree, calls prepare_spawn to make room, adds its bullet to the scene
 * and then calls register_bullet, which does not check the cap itself. Entries are weak
 * references, and a bullet leaving the tree has its entry removed through the exit signal.
 */
#include "src/resources/items/gear/gatling_projectile_list.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

GatlingProjectileList::GatlingProjectileList() { set_name(NODE_NAME); }

GatlingProjectileList* GatlingProjectileList::for_tree(SceneTree* tree) {
    if (tree == nullptr || tree->get_root() == nullptr) return nullptr;
    for (Node* child : tree->get_root()->get_children()) {
        if (auto* list = dynamic_cast<GatlingProjectileList*>(child)) return list;
    }
    return tree->get_root()->add_child(std::make_unique<GatlingProjectileList>());
}

void GatlingProjectileList::prepare_spawn() {
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [](const WeakRef<Node>& e) {
                                      Node* n = e.get();
                                      return n == nullptr || n->is_queued_for_deletion();
                                  }),
                   _entries.end());
    // Stops one below the cap to leave room for the coming bullet: were the cap 3, a list of 3
    // would lose one and keep 2.
    while (static_cast<int64_t>(_entries.size()) >= ItemDataTool::GATLING_MAX_ACTIVE_PROJECTILES) {
        Node* oldest = _entries.front().get();
        // Popped at once because queue_free acts later; the bullet's exit then finds no entry and
        // changes nothing.
        _entries.pop_front();
        if (oldest != nullptr) oldest->queue_free();
    }
}

void GatlingProjectileList::register_bullet(Node* bullet) {
    if (bullet == nullptr || !is_instance_valid(bullet)) return;
    const ObjectID id = bullet->get_instance_id();
    for (const WeakRef<Node>& e : _entries) {
        if (e.id() == id) return;
    }
    bullet->add_to_group(ItemDataTool::GATLING_PROJECTILE_GROUP);
    _entries.emplace_back(bullet);
    // The mark stays on the bullet, so one registered again after leaving the tree does not get a
    // second connection.
    if (!bullet->get_meta(EXIT_CONNECTED_META, false).as_bool()) {
        bullet->set_meta(EXIT_CONNECTED_META, true);
        bullet->tree_exiting.connect([this, id] { _on_bullet_exiting(id); }, this);
    }
}

void GatlingProjectileList::_on_bullet_exiting(ObjectID id) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [id](const WeakRef<Node>& e) { return e.id() == id; });
    if (it != _entries.end()) _entries.erase(it);
}
