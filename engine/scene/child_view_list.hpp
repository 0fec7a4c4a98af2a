#pragma once
// What a canvas item with many children keeps of each child for the renderer's view cut: while a child
// and everything below it stay as they were, its bounds in the parent's coordinates sit here, so a frame
// passes over the children outside the view by reading this list alone, without touching the children.
//
// One entry per child, in the order of the children. A child taken away leaves a hole, closed when
// holes make up half of the list; entry indices change only then (the generation counts it). Each child
// knows its entry (Node::_view_slot), so a change below a child (a move, a redraw, a child added or taken
// away, showing or hiding) marks that entry to be walked again on its way up.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

class Node;

struct ChildViewList {
    enum class State : uint8_t {
        WALK,    // visited every frame until the renderer takes its bounds again
        SKIP,    // hidden, or its subtree draws nothing
        BOUNDED, // drawn only when `rect` (parent coordinates) reaches the view
        HOLE,    // its child was taken away
    };
    struct Entry {
        Node* child = nullptr;
        Rect2 rect;
        // Scratch of the renderer's y-sort: the visit that last found the child in view, and the visit
        // whose order already held it.
        uint32_t seen = 0;
        uint32_t listed = 0;
        State state = State::WALK;
        bool lights = false; // a light that shines lies in the child's subtree
    };
    static constexpr uint32_t NO_SLOT = UINT32_MAX;
    // A parent with this many children keeps a list; below it, walking the children costs no more.
    static constexpr int MIN_CHILDREN = 32;

    std::vector<Entry> entries;
    size_t holes = 0;
    uint32_t generation = 0;
    // The renderer's last y-sorted order of the children it drew (entry indices), for this generation.
    std::vector<uint32_t> order;
    uint32_t order_generation = 0;
    uint32_t visits = 0; // the stamp of the renderer's last visit
};
