/*
 * Turns a rectangle, kept as a child collision shape, into evenly spaced slot centres.
 * `get_local_rect` reads the shape, `get_inner_rect` takes the margin off, `compute_layout` picks
 * the grid and `get_slot_positions` centres that grid in the inner rectangle. Nothing is cached,
 * so a changed shape, margin or cell size takes effect at the next query.
 */
#include "src/scenes/farm/farm_range_anchor.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"

void FarmRangeAnchor::set_rect(Vector2 centre, Vector2 size) {
    CollisionShape2D* shape = _shape();
    if (shape == nullptr) {
        shape = make_child<CollisionShape2D>();
        shape->set_name("Shape");
    }
    shape->set_position(centre);
    shape->set_shape(std::make_shared<RectangleShape2D>(size));
}

// The shape serves as a measure, so it is hidden and its collision switched off.
void FarmRangeAnchor::_ready() {
    if (CollisionShape2D* shape = _shape()) {
        shape->hide();
        shape->set_disabled(true);
    }
}

CollisionShape2D* FarmRangeAnchor::_shape() const { return dynamic_cast<CollisionShape2D*>(get_node_or_null("Shape")); }

Rect2 FarmRangeAnchor::get_local_rect() const {
    CollisionShape2D* shape = _shape();
    // Without a shape the anchor counts as a 64 x 64 square round its origin; the default margin
    // of 8 then leaves 48 x 48 inside.
    if (shape == nullptr || !shape->get_shape()) return Rect2(-32.0f, -32.0f, 64.0f, 64.0f);
    Rect2 rect = shape->get_shape()->get_rect();
    rect.position += shape->get_position();
    return rect;
}

Rect2 FarmRangeAnchor::get_rect_global() const {
    const Rect2 local = get_local_rect();
    return Rect2(to_global(local.position), local.size);
}

Rect2 FarmRangeAnchor::get_inner_rect() const {
    Rect2 r = get_local_rect();
    r.position += Vector2(slot_margin, slot_margin);
    r.size -= Vector2(slot_margin * 2.0f, slot_margin * 2.0f);
    return r;
}

int64_t FarmRangeAnchor::get_grid_columns(int64_t count) const {
    return compute_layout(std::max<int64_t>(1, count), get_inner_rect().size, min_cell_size, use_square_cells).columns;
}

FarmRangeAnchor::Layout FarmRangeAnchor::compute_layout(int64_t count, Vector2 area, float min_cell, bool square) {
    Layout layout;
    const double w = area.x, h = area.y, m = min_cell;
    if (count <= 0 || w <= 0.0 || h <= 0.0) return layout;
    const int64_t max_columns = std::min<int64_t>(count, std::max<int64_t>(1, int64_t(std::floor(w / m))));
    int64_t best = 1;
    double best_score = 0.0;
    bool found = false;
    for (int64_t c = 1; c <= max_columns; ++c) {
        const int64_t rows = (count + c - 1) / c;
        const double sx = w / double(c), sy = h / double(rows), u = std::min(sx, sy);
        // Cells below half of `min_cell` are passed over; when no column count qualifies, `best`
        // stays at one column.
        if (u < m / 2.0) continue;
        const double score = u - 1.5 * double(c * rows - count) - 0.05 * std::fabs(sx - sy);
        if (!found || score > best_score) {
            found = true;
            best = c;
            best_score = score;
        }
    }
    layout.columns = best;
    layout.rows = (count + best - 1) / best;
    double sx = w / double(layout.columns), sy = h / double(layout.rows);
    if (square) sx = sy = std::min(sx, sy);
    layout.step = Vector2(float(sx), float(sy));
    layout.grid_size = Vector2(float(sx * double(layout.columns)), float(sy * double(layout.rows)));
    return layout;
}

std::vector<Vector2> FarmRangeAnchor::get_slot_positions(int64_t count, int64_t layout_count) const {
    std::vector<Vector2> out;
    const Rect2 inner = get_inner_rect();
    if (count <= 0 || inner.size.x <= 0.0f || inner.size.y <= 0.0f) return out;
    // `layout_count` should not be below `count`, or the surplus slots can land in rows beneath
    // the grid.
    const Layout layout =
        compute_layout(layout_count > 0 ? layout_count : count, inner.size, min_cell_size, use_square_cells);
    const Vector2 origin = inner.position + (inner.size - layout.grid_size) * 0.5f;
    out.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t column = i % layout.columns, row = i / layout.columns;
        out.push_back(origin + Vector2(float((double(column) + 0.5) * layout.step.x),
                                       float((double(row) + 0.5) * layout.step.y)));
    }
    return out;
}
