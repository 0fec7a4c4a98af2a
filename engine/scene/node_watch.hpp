#pragma once
// Follows every node of one class in a tree: those already there and each one that enters or leaves later.
// Engine servers use it to pick up tile layers wherever levels put them.

#include <functional>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node_kind_watch.hpp"
#include "engine/scene/scene_tree.hpp"

struct NodeWatch {
    Connection added;
    Connection removed;
    void stop() {
        added.disconnect();
        removed.disconnect();
    }
};

// `on_enter` runs for each T in the tree now and for each T that enters later; `on_exit` for each T that
// leaves. Stop the watch (or let the tree go) before the callbacks' owner dies. `kind`, when T's
// constructor tags its nodes with one (Node::KIND_...), turns every other node away without a cast:
// the tree adds and removes props by the thousand.
template <class T>
NodeWatch watch_nodes_of_type(SceneTree* tree, std::function<void(T*)> on_enter, std::function<void(Node*)> on_exit,
                              uint16_t kind = 0) {
    NodeWatch watch;
    if (!tree) return watch;
    // With a kind the tree calls the watch for nodes of that kind only; without one, for every node.
    NodeKindSignals* by_kind = kind != 0 ? &node_kind_watch::watch(tree, kind) : nullptr;
    watch.added = (by_kind ? by_kind->added : tree->node_added).connect([on_enter, kind](Node* n) {
        if (kind != 0 && !n->is_kind(kind)) return;
        if (auto* t = dynamic_cast<T*>(n)) on_enter(t);
    });
    watch.removed = (by_kind ? by_kind->removed : tree->node_removed).connect([on_exit, kind](Node* n) {
        if (kind != 0 && !n->is_kind(kind)) return;
        if (dynamic_cast<T*>(n)) on_exit(n);
    });
    std::vector<Node*> stack{tree->get_root()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (auto* t = dynamic_cast<T*>(n)) on_enter(t);
        for (Node* c : n->get_children()) stack.push_back(c);
    }
    return watch;
}
