#pragma once
// FarmRangeAnchor: a rectangle of the island scene (its child "Shape", hidden at start) in which a number
// of slot positions are laid out in a grid. The grid is chosen so the cells are as large and as square
// as possible with little waste, and it can be laid out for more slots than are shown, so a slot
// unlocked later fills a free cell without moving the others. The island's FarmlandRange holds the plot
// markers, its RanchRange the hens and the area the livestock wander in.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/node2d.hpp"

class CollisionShape2D;

class FarmRangeAnchor : public Node2D {
    QM_CLASS(FarmRangeAnchor, Node2D)
public:
    static constexpr float DEFAULT_MIN_CELL_SIZE = 16.0f;

    struct Layout {
        int64_t columns = 1;
        int64_t rows = 1;
        Vector2 step;
        Vector2 grid_size;
    };

    float min_cell_size = DEFAULT_MIN_CELL_SIZE;
    float slot_margin = 8.0f;
    bool use_square_cells = true;

    FarmRangeAnchor() = default;
    // Gives the anchor its rectangle (a child "Shape" of that size at `centre`, in the anchor's coordinates).
    void set_rect(Vector2 centre, Vector2 size);
    void _ready() override;

    Rect2 get_local_rect() const;
    Rect2 get_rect_global() const;
    Rect2 get_inner_rect() const;
    int64_t get_grid_columns(int64_t count) const;
    static Layout compute_layout(int64_t count, Vector2 area, float min_cell = DEFAULT_MIN_CELL_SIZE,
                                 bool square_cells = true);
    // The centres of the first `count` cells of the inner rectangle's layout for `layout_count` (count when
    // 0 or less), in the anchor's coordinates.
    std::vector<Vector2> get_slot_positions(int64_t count, int64_t layout_count = 0) const;

private:
    CollisionShape2D* _shape() const;
};
