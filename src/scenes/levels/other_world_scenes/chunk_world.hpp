#pragma once
// ChunkWorld: what the anchor-grid spawners (camps, chests, merchants) need of a streamed world: the
// signal of every chunk that becomes available, the chunk size and centre, the loaded chunks and the
// player it follows. The other world's contract (OtherWorldStreamerBase) and the deep jungle's streamer
// both offer it; a spawner holds its world only as this.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"

class Node;
class Node2D;

class ChunkWorld {
public:
    virtual ~ChunkWorld() = default;
    // Emitted once for every chunk that becomes available, with its coordinate.
    virtual Signal<Vector2i>& chunk_loaded_signal() = 0;
    virtual int get_chunk_size_tiles() const = 0;
    virtual Vector2i get_world_center_tiles_value() const = 0;
    // The loaded chunks in load order (callers only read it).
    virtual const std::vector<Vector2i>& loaded_chunks() const = 0;
    virtual Node2D* get_followed_player() const = 0;
    virtual int64_t get_world_seed_value() const = 0;
    // The node that carries the world (for validity tests).
    virtual Node* as_world_node() = 0;
    // The world position of something standing on `cell`.
    virtual Vector2 cell_world_position(Vector2i cell) const = 0;
};
