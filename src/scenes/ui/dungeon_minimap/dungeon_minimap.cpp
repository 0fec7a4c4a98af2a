/*
 * Records which rooms of the bound floor the player has entered and paints the floor's plan from
 * that record. Binding stores weak references to the floor, the player and the layer, along with
 * the plan's cell bounds; each processed frame then adds the player's cell and asks for a redraw,
 * and the canvas calls back into paint_map. Painting reads the grid and the room states live, so
 * only discovery is kept here. Each bind starts with an unbind, which empties that record, and a
 * floor or player that has been freed simply stops the updates.
 */
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap_canvas.hpp"

QM_REGISTER_SCENE(DungeonMinimap::SCENE_PATH, DungeonMinimap)

namespace {
// Linear mix of all four channels, alpha included: t = 0 gives a and t = 1 gives b. For example,
// red 0.51 mixed towards 0 at 0.55 becomes about 0.23. t is not clamped.
Color blend(Color a, Color b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
} // namespace

DungeonMinimap::DungeonMinimap() {
    set_name(NODE_NAME);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    set_anchors_and_offsets_preset(PRESET_TOP_RIGHT);
    // Offsets count from the top right corner of the parent: left -108 and right -4 give the 104
    // width with a margin of 4, and top 4 to bottom 82 gives the height of 78.
    set_offset(SIDE_LEFT, -PANEL_SIZE.x - 4.0f);
    set_offset(SIDE_RIGHT, -4.0f);
    set_offset(SIDE_TOP, 4.0f);
    set_offset(SIDE_BOTTOM, 4.0f + PANEL_SIZE.y);
    set_size(PANEL_SIZE);
    _canvas = make_child<DungeonMinimapCanvas>();
    _canvas->set_position({2.0f, 2.0f});
    _canvas->set_size(CANVAS_SIZE);
    _depth_label = make_child<Label>();
    _depth_label->set_name("DepthLabel");
    _depth_label->set_meta(LocaleManager::SOURCE_META, std::string()); // filled from the translated pattern
    _depth_label->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Sits just under the canvas: it starts at y = 66 and is 12 high, so it ends at the panel's
    // height of 78.
    _depth_label->set_position({2.0f, CANVAS_SIZE.y + 2.0f});
    _depth_label->set_size({CANVAS_SIZE.x, 12.0f});
    _depth_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    GameTheme::apply(_depth_label);
    _depth_label->add_theme_font_size_override("font_size", 8);
    _depth_label->add_theme_constant_override("outline_size", 2);
    _depth_label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    set_visible(false);
    set_process_mode(PROCESS_MODE_ALWAYS);
}

void DungeonMinimap::_request_redraw() {
    if (_canvas) _canvas->queue_redraw();
}

// ---------------------------------------------------------------- binding

void DungeonMinimap::bind_dungeon(Node* floor_node, Node* player, bool allow_retry) {
    unbind();
    auto* floor = dynamic_cast<ZabrelDungeonGenerator*>(floor_node);
    // The boss challenge and the caves count as dungeon levels but have no plan.
    if (floor == nullptr) return;
    // A floor without a plan yet gets one more try from a deferred call. That call passes
    // allow_retry as false, so a grid that is still empty leaves the map unbound instead of
    // queueing calls for ever.
    if (floor->dungeon_grid.empty()) {
        if (allow_retry && is_inside_tree()) {
            // The map, the floor or the player may be freed before the deferred call runs, so it
            // holds weak references and gives up if one is gone.
            WeakRef<DungeonMinimap> self(this);
            WeakRef<Node> weak_floor(floor_node), weak_player(player);
            get_tree()->call_deferred([self, weak_floor, weak_player] {
                DungeonMinimap* m = self.get();
                if (m == nullptr || weak_floor.get() == nullptr || weak_player.get() == nullptr) return;
                m->bind_dungeon(weak_floor.get(), weak_player.get(), false);
            });
        }
        return;
    }
    _floor = WeakRef<ZabrelDungeonGenerator>(floor);
    _player = WeakRef<Node2D>(dynamic_cast<Node2D*>(player));
    // Player positions are converted into this layer's local space before they are turned into
    // cells.
    _ysort = WeakRef<Node2D>(floor->get_y_sort());
    floor->dungeon_grid.bounds(_min_cell, _max_cell);
    Vector2i start;
    // The start room counts as entered at once, before the first processed frame finds the player
    // in it.
    if (floor->dungeon_grid.first_of_type(RoomType::START, start)) _discovered.insert(start);
    _depth_label->set_text(
        LocaleManager::tr_fmt("第%d层", {std::to_string(std::max<int64_t>(1, floor->dungeon_depth))}));
    _bound = true;
    auto* pm = autoload<PlayerManager>();
    _open = pm ? pm->get_dungeon_minimap_panel_open() : true;
    set_visible(_open);
    _request_redraw();
}

// Hides the map without writing the open flag to the player manager, so leaving a floor is not
// stored as the player closing the map. The flag is read back from there instead.
void DungeonMinimap::unbind() {
    _bound = false;
    auto* pm = autoload<PlayerManager>();
    _open = pm ? pm->get_dungeon_minimap_panel_open() : true;
    _floor = WeakRef<ZabrelDungeonGenerator>();
    _player = WeakRef<Node2D>();
    _ysort = WeakRef<Node2D>();
    _discovered.clear();
    _min_cell = _max_cell = Vector2i(0, 0);
    set_visible(false);
    _request_redraw();
}

void DungeonMinimap::toggle_panel() {
    if (!_bound) return;
    set_panel_open(!_open);
}

// Ignored while unbound, so the stored flag changes only when there is a map to show or hide.
void DungeonMinimap::set_panel_open(bool open) {
    if (!_bound) return;
    _open = open;
    set_visible(open);
    if (auto* pm = autoload<PlayerManager>()) pm->set_dungeon_minimap_panel_open(open);
    _request_redraw();
}

// Writes `out` only when it answers true; a player that is gone or outside the tree gives false.
// Without a layer the global position is used as it is.
bool DungeonMinimap::has_player_cell(Vector2i& out) const {
    Node2D* player = _player.get();
    if (player == nullptr || !player->is_inside_tree()) return false;
    Node2D* layer = _ysort.get();
    const Vector2 at = layer ? layer->to_local(player->get_global_position()) : player->get_global_position();
    out = DungeonPlan::cell_of(at);
    return true;
}

void DungeonMinimap::_process(double delta) {
    (void)delta;
    if (!_bound) return;
    ZabrelDungeonGenerator* floor = _floor.get();
    Vector2i cell;
    if (floor == nullptr || !has_player_cell(cell)) return;
    // Recorded before the visibility test below, so rooms entered while the panel is closed appear
    // once it opens. Positions in cells without a room add nothing.
    if (floor->dungeon_grid.has(cell)) _discovered.insert(cell);
    if (is_visible()) _request_redraw();
}

// The live room is asked first; when there is none, or it is in another state, the floor's own
// record decides.
bool DungeonMinimap::is_cleared(Vector2i cell) const {
    ZabrelDungeonGenerator* floor = _floor.get();
    if (floor == nullptr) return false;
    if (BaseRoom* room = floor->get_room(cell); room != nullptr && room->get_active_state() == BaseRoom::CLEARED)
        return true;
    return floor->_rooms_cleared.count(cell) != 0;
}

// ---------------------------------------------------------------- drawing

DungeonMinimap::Layout DungeonMinimap::layout_for(Vector2 canvas) const {
    Layout l;
    l.min_cell = _min_cell;
    l.max_cell = _max_cell;
    // Both bounds are inclusive, hence the + 1, which also keeps the divisors at 1 for the zero
    // bounds left by unbind.
    const float gw = float(_max_cell.x - _min_cell.x + 1), gh = float(_max_cell.y - _min_cell.y + 1);
    const Vector2 inner(canvas.x - 2.0f * map_padding, canvas.y - 2.0f * map_padding);
    // The tighter axis sets the cell size, so cells stay square and the plan is centred on the
    // other axis. On a 100 x 64 canvas with padding 2, a 5 x 4 plan gets min(19.2, 15) = 15 and an
    // origin of (12.5, 2). Padding larger than the canvas gives 0, not a negative size.
    l.cell = std::max(0.0f, std::min(inner.x / gw, inner.y / gh));
    const Vector2 map(gw * l.cell, gh * l.cell);
    l.origin = Vector2(map_padding, map_padding) + (inner - map) * 0.5f;
    return l;
}

Rect2 DungeonMinimap::room_square(const Layout& l, Vector2i cell) const {
    const Vector2 at = l.origin + Vector2(float(cell.x - l.min_cell.x) * l.cell, float(cell.y - l.min_cell.y) * l.cell);
    // The remaining 12% of the cell is the gap to the next room, right and below: 1.8 for a cell
    // of 15.
    return Rect2(at, Vector2(0.88f * l.cell, 0.88f * l.cell));
}

// Each set bit of the mask draws a short line centred on that wall; a mask of 5 (1 + 4) marks
// north and south. The length is 22% of the square's shorter side, but at least 1.5 so doors stay
// visible on large plans.
void DungeonMinimap::_draw_doors(MinimapPainter& p, Rect2 sq, int64_t mask) const {
    const float gap = std::max(1.5f, 0.22f * std::min(sq.size.x, sq.size.y));
    const Vector2 c = sq.get_center();
    const float l = sq.position.x, r = sq.position.x + sq.size.x, t = sq.position.y, b = sq.position.y + sq.size.y;
    if (mask & DOOR_NORTH) p.line({c.x - gap / 2, t}, {c.x + gap / 2, t}, COLOR_DOOR, door_line_width);
    if (mask & DOOR_SOUTH) p.line({c.x - gap / 2, b}, {c.x + gap / 2, b}, COLOR_DOOR, door_line_width);
    if (mask & DOOR_WEST) p.line({l, c.y - gap / 2}, {l, c.y + gap / 2}, COLOR_DOOR, door_line_width);
    if (mask & DOOR_EAST) p.line({r, c.y - gap / 2}, {r, c.y + gap / 2}, COLOR_DOOR, door_line_width);
}

void DungeonMinimap::_draw_marker(MinimapPainter& p, Rect2 sq, Color fill, Color outline, const char* letter) const {
    const Vector2 c = sq.get_center();
    const float r = 0.2f * std::min(sq.size.x, sq.size.y);
    p.disc(c, r, fill);
    p.ring(c, r, 16, outline, std::max(1.0f, 0.8f * room_border_width));
    // Small squares rely on the minimum: a side of 13.2 gives r = 2.64 and a computed size of 3,
    // which is raised to 6.
    const int size = std::max(6, int(1.5f * r));
    const Vector2 ts = p.text_size(letter, size);
    // Text is placed by its baseline, so after centring the box the start moves down by 0.85 of
    // the height.
    p.text(c - ts * 0.5f + Vector2(0.0f, 0.85f * ts.y), letter, size, outline);
}

void DungeonMinimap::paint_map(MinimapPainter& p) const {
    const Vector2 canvas = p.size();
    if (canvas.x <= 1.0f || canvas.y <= 1.0f) return;
    // The background is painted even when there is no floor to show.
    p.rect(Rect2(Vector2(), canvas), COLOR_BG, true, -1.0f);
    ZabrelDungeonGenerator* floor = _floor.get();
    if (!_bound || floor == nullptr || floor->dungeon_grid.empty()) return;
    const Layout l = layout_for(canvas);
    Vector2i player_cell;
    const bool has_player = has_player_cell(player_cell);
    for (int y = _min_cell.y; y <= _max_cell.y; ++y)
        for (int x = _min_cell.x; x <= _max_cell.x; ++x) {
            const Vector2i cell(x, y);
            const DungeonRoomRecord* room = floor->dungeon_grid.find(cell);
            if (room == nullptr) continue;
            const Rect2 sq = room_square(l, cell);
            const bool boss = room->type == RoomType::BOSS, merchant = room->type == RoomType::MERCHANT;
            const bool discovered = is_discovered(cell);
            // Boss and merchant rooms are drawn in full from the start; other rooms stay a plain
            // dim square, without doors, until entered.
            if (!boss && !merchant && !discovered) {
                p.rect(sq, COLOR_UNDISCOVERED, true, -1.0f);
                continue;
            }
            Color fill = room->type == RoomType::START ? COLOR_START
                         : boss                        ? COLOR_BOSS
                         : merchant                    ? COLOR_MERCHANT
                                                       : COLOR_NORMAL;
            // Just over half of the way to the cleared colour, so the room's type can still be
            // told from its tint.
            if (discovered && is_cleared(cell)) fill = blend(fill, COLOR_CLEARED, 0.55f);
            p.rect(sq, fill, true, -1.0f);
            _draw_doors(p, sq, room->door_mask);
            if (boss) {
                p.rect(sq.grow(1.2f), COLOR_BOSS_MARKER, false, std::max(room_border_width, 1.4f));
                _draw_marker(p, sq, COLOR_BOSS_MARKER, COLOR_BOSS_MARKER_OUTLINE, "B");
            } else if (merchant) {
                p.rect(sq.grow(1.0f), COLOR_MERCHANT_MARKER, false, std::max(room_border_width, 1.2f));
                _draw_marker(p, sq, COLOR_MERCHANT_MARKER, COLOR_MERCHANT_MARKER_OUTLINE, "M");
            }
            // Comes last for the room so that it lies over the boss or merchant frame.
            if (has_player && cell == player_cell) p.rect(sq.grow(1.0f), COLOR_CURRENT, false, room_border_width);
        }
    // Drawn after the loop so that no room square covers the dot. The player pointer below is
    // valid because has_player_cell has just succeeded.
    if (has_player && is_discovered(player_cell)) {
        Node2D* layer = _ysort.get();
        Node2D* player = _player.get();
        const Vector2 at = layer ? layer->to_local(player->get_global_position()) : player->get_global_position();
        const Vector2 local = at - DungeonPlan::cell_origin(player_cell);
        const Rect2 sq = room_square(l, player_cell);
        // Scales the position inside the room to the square: (216, 136) in a 432 x 272 room is
        // half of each side, so the dot lands in the middle.
        const Vector2 dot = sq.position + Vector2(local.x / ROOM_WIDTH * sq.size.x, local.y / ROOM_HEIGHT * sq.size.y);
        p.disc(dot, player_dot_radius, COLOR_PLAYER);
        p.disc(dot, 0.48f * player_dot_radius, COLOR_PLAYER_CENTRE);
    }
}
