#pragma once
// Global services are nodes under the root, each under its own node name. autoload<T>() is the one way
// to reach one: it answers the service of type T (looked up by T::NODE_NAME when T declares one, else by
// type among the root's children), or nullptr when it is absent or on its way out: skip the work then.
// An interface that a service implements is reached with autoload<Interface>(name). Start-up adds each
// service once with add_autoload<T>(root).

#include <concepts>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

template <class T>
concept NamedAutoload = requires {
    { T::NODE_NAME } -> std::convertible_to<std::string_view>;
};

namespace autoload_detail {
inline Node* service_root() {
    SceneTree* tree = SceneTree::get_singleton();
    return tree ? tree->get_root() : nullptr;
}
} // namespace autoload_detail

// The service named `name` under the root, when it is a T.
template <class T>
T* autoload(std::string_view name) {
    Node* root = autoload_detail::service_root();
    if (!root) return nullptr;
    Node* node = root->find_child(name, false);
    if (!node || node->is_queued_for_deletion()) return nullptr;
    return dynamic_cast<T*>(node);
}

template <class T>
T* autoload() {
    if constexpr (NamedAutoload<T>) {
        if (T* named = autoload<T>(T::NODE_NAME)) return named;
    }
    Node* root = autoload_detail::service_root();
    if (!root) return nullptr;
    for (Node* child : root->get_children())
        if (T* t = dynamic_cast<T*>(child); t && !child->is_queued_for_deletion()) return t;
    return nullptr;
}

// Start-up: adds `node` under `root` unless a child of its name is there already; answers the child that
// holds the name afterwards (which may be of another type: the caller checks).
inline Node* add_autoload_node(Node* root, std::unique_ptr<Node> node) {
    if (!root || !node) return nullptr;
    if (Node* existing = root->find_child(node->get_name(), false)) return existing;
    return root->add_child(std::move(node));
}

// The same with a new T under T::NODE_NAME; answers the T that holds the name, or nullptr when a node of
// another type holds it.
template <class T>
requires NamedAutoload<T> && std::default_initializable<T> T* add_autoload(Node* root) {
    if (!root) return nullptr;
    if (Node* existing = root->find_child(T::NODE_NAME, false)) return dynamic_cast<T*>(existing);
    auto made = std::make_unique<T>();
    made->set_name(T::NODE_NAME);
    return static_cast<T*>(root->add_child(std::move(made)));
}
