#pragma once
// Global services are nodes under the root. autoload<T>() finds one (nullptr when absent: skip the work).

#include <string_view>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

template <class T>
T* autoload() {
    SceneTree* tree = SceneTree::get_singleton();
    if (!tree) return nullptr;
    for (Node* child : tree->get_root()->get_children())
        if (T* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
}

template <class T>
T* autoload(std::string_view name) {
    SceneTree* tree = SceneTree::get_singleton();
    if (!tree) return nullptr;
    return dynamic_cast<T*>(tree->get_root()->find_child(name, false));
}
