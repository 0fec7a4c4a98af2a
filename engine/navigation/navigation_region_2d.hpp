#pragma once
// Walkable ground given as outlines, for levels without navigation tiles. The outlines are in the
// node's own coordinates; the cells whose centres they cover become walkable on the level's map
// (at the map's next update) while the region is in the tree and enabled.

#include <vector>

#include "engine/scene/node2d.hpp"

class NavigationServer2D;

class NavigationRegion2D : public Node2D {
    QM_CLASS(NavigationRegion2D, Node2D)
public:
    NavigationRegion2D();
    ~NavigationRegion2D() override;

    // Each outline may be concave; overlapping outlines simply add up.
    void set_outlines(std::vector<std::vector<Vector2>> outlines);
    const std::vector<std::vector<Vector2>>& get_outlines() const { return _outlines; }
    void set_enabled(bool enabled);
    bool is_enabled() const { return _enabled; }

    // The outlines in global coordinates.
    std::vector<std::vector<Vector2>> _global_outlines() const;

protected:
    void _on_transform_changed() override;

private:
    void _changed();
    NavigationServer2D* _server = nullptr;
    std::vector<std::vector<Vector2>> _outlines;
    bool _enabled = true;
};
