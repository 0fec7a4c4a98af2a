#pragma once
// Finds a global service node under the scene tree's root by name and tests it for an interface.

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

template <class T>
T* find_profile_service(const char* name) {
    SceneTree* tree = SceneTree::get_singleton();
    Node* root = tree ? tree->get_root() : nullptr;
    if (!root) return nullptr;
    Node* node = root->get_node_or_null(name);
    if (!node || node->is_queued_for_deletion()) return nullptr;
    return dynamic_cast<T*>(node);
}
