#pragma once
// A level's walkable area as a grid of cells. Several sources can mark cells walkable (a tile
// layer's navigation tiles, outlines of open ground); a cell is walkable while any source marks
// it. Edits wait until the map is updated, which happens once at the end of a frame (or at once
// with force_update()); each update that changed something raises the iteration id, which is 0
// until the map has been built for the first time.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

class NavigationMap {
public:
    static constexpr int MAX_SOURCES = 8;

    explicit NavigationMap(Vector2 cell_size = Vector2(16.0f, 16.0f), Vector2 origin = Vector2());

    // Cell (0, 0) covers origin .. origin + cell_size. Changing either clears the map.
    void set_cell_size(Vector2 size);
    Vector2 get_cell_size() const { return _cell; }
    void set_origin(Vector2 origin);
    Vector2 get_origin() const { return _origin; }

    Vector2i world_to_cell(Vector2 p) const;
    Vector2 cell_to_world(Vector2i c) const; // the cell's centre
    Rect2 cell_rect(Vector2i c) const;

    // Edits (applied at the next update). `source` is 0..MAX_SOURCES-1.
    void set_cell(Vector2i cell, bool walkable, int source = 0);
    void set_cells(const std::vector<Vector2i>& cells, bool walkable, int source = 0);
    // Marks walkable every cell whose centre lies inside the polygon (any winding, concave allowed).
    void add_polygon(const std::vector<Vector2>& polygon, int source = 1);
    // Unmarks every cell of a source.
    void clear_source(int source);
    void clear();

    bool has_pending_changes() const { return !_pending.empty() || _pending_clear_mask != 0; }
    // Applies the edits now. Answers true when the walkable area changed.
    bool force_update();
    uint64_t get_iteration_id() const { return _iteration; }

    // State as of the last update.
    bool is_cell_walkable(Vector2i cell) const;
    bool is_point_walkable(Vector2 p) const { return is_cell_walkable(world_to_cell(p)); }
    int get_walkable_cell_count() const { return _walkable_count; }
    // Bounds of every cell ever made walkable (cells, not pixels); empty before any.
    Rect2i get_used_rect() const { return _rect; }

    // The nearest point of the walkable area; false when there is none (within max_distance, if
    // given a positive one).
    bool get_closest_point(Vector2 p, Vector2& out, float max_distance = -1.0f) const;
    Vector2 get_closest_point(Vector2 p) const;

    // A path from `from` to `to` over walkable cells: the start snapped onto the walkable area,
    // corners where the way turns, and the end at the walkable point nearest `to` (or, when `to`
    // cannot be reached, at the reachable point nearest it). Empty when `from` has no walkable
    // ground near it. With `optimize`, straight stretches are pulled tight round the corners;
    // `clearance` keeps those shortcuts that far from blocked cells (at most 0.45 of a cell).
    // Searches over more than 64 x 64 cells trade exactness for speed: such paths may come out a
    // few percent longer than the shortest one. Callers that chase one goal cell share the work:
    // once several paths towards the same cell were asked for, the map keeps a field of ways to that cell
    // round it, and every start inside it reads its shortest way off it. The field lasts while the map
    // changes only outside it (a streamed world's far edge), and serves a goal a step or two from its
    // own that its ways reach as shortly: that way joins the path, a couple of cells longer at most.
    std::vector<Vector2> get_path(Vector2 from, Vector2 to, bool optimize = true, float clearance = 0.0f) const;
    // The same path written into `out` (cleared first), so a caller that plans every frame keeps one buffer
    // and a query allocates nothing once the buffers have grown.
    void get_path_into(Vector2 from, Vector2 to, bool optimize, float clearance, std::vector<Vector2>& out) const;

    // Whether the straight line between two points crosses only walkable cells.
    bool is_line_walkable(Vector2 a, Vector2 b, float clearance = 0.0f) const;

    // Search window: paths first look this many cells beyond the box around their two ends; a
    // search that finds no way while walkable ground lay beyond the window looks again wider.
    void set_search_margin(int cells) { _search_margin = cells < 4 ? 4 : cells; }
    int get_search_margin() const { return _search_margin; }

    // On: the closest-point search walks every ring out from the point, as a reference for tests (both
    // ways find the same point).
    void _set_closest_reference(bool on) { _closest_reference = on; }

private:
    struct Edit {
        Vector2i cell;
        uint8_t bit;
        bool set;
    };

    bool _in_rect(Vector2i c) const {
        return c.x >= _rect.position.x && c.y >= _rect.position.y && c.x < _rect.position.x + _rect.size.x &&
               c.y < _rect.position.y + _rect.size.y;
    }
    size_t _index(Vector2i c) const {
        return size_t(c.y - _rect.position.y) * size_t(_rect.size.x) + size_t(c.x - _rect.position.x);
    }
    void _grow_to(Vector2i c);
    bool _walkable_fast(int x, int y) const {
        Vector2i c(x, y);
        return _in_rect(c) && _cells[_index(c)] != 0;
    }
    bool _find_closest_cell(Vector2 p, float max_distance, Vector2i& cell, Vector2& point) const;
    // Each cell's distance in cells (the larger of its two axes) to the nearest walkable cell, over the used
    // rect, built on first need after an update; nullptr for a map too large to walk at once. The closest
    // point's search starts at the first ring where walkable ground can be.
    const uint32_t* _ground_distance() const;
    // The cells one search looks at: [x0, x1) x [y0, y1).
    struct Window {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    struct HeapItem {
        float f;
        int32_t idx;
        bool operator>(const HeapItem& o) const { return f > o.f; }
    };
    Window _search_window(Vector2i start, Vector2i goal, int margin) const;
    Window _doubled(const Window& win) const;
    // A* from start to goal inside the window; `clipped` turns true when walkable ground beyond the
    // window's edge was left out. Leaves its result in _last_*.
    bool _search(Vector2i start, Vector2i goal, const Window& win, bool& clipped) const;
    // The same over jump points; answers true with the cells from start to goal when it gets there.
    bool _jump_search(Vector2i start, Vector2i goal, const Window& win, bool& clipped,
                      std::vector<Vector2i>& cells) const;
    // The shared field towards `goal`: answers true with the cells from start to goal when the
    // field covers the start (building the field when the goal cell is asked for again).
    bool _field_path(Vector2i start, Vector2i goal, std::vector<Vector2i>& cells) const;
    // Whether the kept field answers for `goal` as the map stands now.
    bool _field_usable(Vector2i goal) const;
    void _build_field(Vector2i goal) const;
    // A cell opened or closed: the field is dropped when the cell lies in its window.
    void _field_note_change(Vector2i cell);
    // Cells (start to end) to points: the start and end points, corners pulled tight with `optimize`.
    void _finish_path(const std::vector<Vector2i>& cells, bool reached, Vector2 start_point, Vector2 goal_point,
                      Vector2 to, bool optimize, float clearance, std::vector<Vector2>& path) const;
    bool _segment_clear(Vector2 a, Vector2 b) const;

    Vector2 _cell;
    Vector2 _origin;
    Rect2i _rect;
    std::vector<uint8_t> _cells; // source bits over _rect
    int _walkable_count = 0;
    std::vector<Edit> _pending;
    uint8_t _pending_clear_mask = 0;
    uint64_t _iteration = 0;
    int _search_margin = 48;
    bool _closest_reference = false;
    static constexpr size_t MAX_DISTANCE_CELLS = size_t(1) << 18;
    mutable std::vector<uint32_t> _distance;
    mutable uint64_t _distance_iteration = 0;
    mutable Rect2i _distance_rect;

    // Search scratch, reused between queries.
    mutable std::vector<float> _g;
    mutable std::vector<int32_t> _parent;
    mutable std::vector<uint32_t> _stamp;
    mutable std::vector<uint8_t> _closed;
    mutable uint32_t _search_id = 0;
    mutable std::vector<HeapItem> _heap;
    mutable std::vector<Vector2i> _jump_points;
    mutable std::vector<uint8_t> _pad;         // the window of a jump search, framed
    mutable std::vector<Vector2i> _path_cells; // a query's cell path, start to end
    mutable std::vector<Vector2> _raw_points;  // its points before they are pulled tight
    mutable Window _last_window;
    mutable bool _last_reached = false;
    mutable int32_t _last_best = -1;

    // The shared field: for each cell of its window the next cell on a shortest way to the goal.
    struct GoalField {
        bool built = false;
        Vector2i goal;
        Window win;
        std::vector<int32_t> next; // -1: no way (or the goal itself)
        std::vector<float> dist;
    };
    static constexpr int FIELD_RADIUS = 64; // cells round the goal
    // How far (in cells, on each axis) a goal may lie from the field's for the field to serve it.
    static constexpr int FIELD_GOAL_SLACK = 2;
    mutable GoalField _field;
    mutable std::vector<int32_t> _field_tail; // the served goal's way to the field's goal
    mutable Vector2i _asked_goal;
    mutable uint64_t _asked_iteration = 0;
    mutable int _asked_count = 0;
    static constexpr int FIELD_MIN_ASKS = 4;
};
