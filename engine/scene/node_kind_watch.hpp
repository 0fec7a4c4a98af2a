#pragma once
// What a tree tells about nodes of some kinds only (Node::KIND_...) as they enter and leave it: engine servers
// follow their tile layers through these rather than through node_added / node_removed, so a forest of props
// coming or going calls nobody for the props. Each signal is sent just before node_added / node_removed, for
// a node of one of the kinds asked for. Kept beside the tree (made at the first watch, dropped as it ends).

#include <cstdint>

#include "engine/core/signal.hpp"

class Node;
class SceneTree;

struct NodeKindSignals {
    uint16_t kinds = 0; // every kind some watch asked for
    Signal<Node*> added;
    Signal<Node*> removed;
};

namespace node_kind_watch {
// The tree's signals, made when first asked; `kinds` join those heard.
NodeKindSignals& watch(SceneTree* tree, uint16_t kinds);
// The tree's signals, or null while nobody watches its nodes by kind.
NodeKindSignals* find(const SceneTree* tree);
// The tree ends: its signals go.
void forget(const SceneTree* tree);
} // namespace node_kind_watch
