#pragma once
// SpawnRectMarker: a rectangle marker in a room scene (its position is the top-left corner, `size` its
// extent), read by the room's managers as the open interior where monsters, props and portals go.

#include "engine/scene/node2d.hpp"

class SpawnRectMarker : public Node2D {
    QM_CLASS(SpawnRectMarker, Node2D)
public:
    Vector2 size;

    // The rectangle in world coordinates (the marker is never rotated or scaled).
    Rect2 get_global_rect() const { return Rect2(get_global_position(), size); }
    // The rectangle in the coordinates of the marker's parent.
    Rect2 get_local_rect() const { return Rect2(get_position(), size); }
};
