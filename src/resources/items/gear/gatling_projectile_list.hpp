#pragma once

#include <deque>

#include "engine/scene/node.hpp"

// The live gatling bullets of one scene tree, oldest first, capped at
// `ItemDataTool::GATLING_MAX_ACTIVE_PROJECTILES`. It is a node under the tree's root, made on the first
// shot, so a new tree starts with an empty list.
class GatlingProjectileList : public Node {
    QM_CLASS(GatlingProjectileList, Node)

public:
    static constexpr const char* NODE_NAME = "GatlingProjectileList";
    static constexpr const char* EXIT_CONNECTED_META = "_gatling_fifo_exit_connected";

    GatlingProjectileList();
    // The tree's list, made under its root when missing; none without a tree.
    static GatlingProjectileList* for_tree(SceneTree* tree);

    // Before a gatling bullet is made: drops entries that are gone, then frees the oldest bullets (at
    // the end of the frame) while the cap or more remain.
    void prepare_spawn();
    // Right after a bullet was added to the scene: joins it to the group and the list, once.
    void register_bullet(Node* bullet);
    int64_t size() const { return static_cast<int64_t>(_entries.size()); }

private:
    void _on_bullet_exiting(ObjectID id);
    std::deque<WeakRef<Node>> _entries;
};
