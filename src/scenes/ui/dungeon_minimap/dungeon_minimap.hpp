#pragma once
// DungeonMinimap (scene res://scenes/ui/dungeon_minimap/dungeon_minimap): the small map of the current
// dungeon floor in the game scene's interface ("UI/DungeonMinimap"): one square per room, the doors, the
// rooms the player has entered, the boss and merchant rooms with their letters, the player's room and a
// dot for the player. Whether it is open is kept in the profile (PlayerManager), so it stays open or
// closed from floor to floor and after a restart; while unbound it is hidden whatever the flag says.
//
// Its drawing surface is the child "MapCanvas" (DungeonMinimapCanvas), which calls `paint_map` on each
// redraw; "DepthLabel" shows the floor. A room counts as cleared for the tint when its live room reports
// CLEARED, or when the floor remembers it as cleared (a room unloaded after its fight).

#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"

class Label;
class Node2D;
class ZabrelDungeonGenerator;

// Where the map is drawn: the canvas, or a recorder in tests.
class MinimapPainter {
public:
    virtual ~MinimapPainter() = default;
    virtual Vector2 size() const = 0;
    virtual void rect(Rect2 r, Color c, bool filled, float width) = 0;
    virtual void line(Vector2 a, Vector2 b, Color c, float width) = 0;
    virtual void disc(Vector2 centre, float radius, Color c) = 0;
    virtual void ring(Vector2 centre, float radius, int segments, Color c, float width) = 0;
    // `at` is the text's baseline start; answers nothing. `text_size` gives width x height at `font_size`.
    virtual Vector2 text_size(const std::string& text, int font_size) const = 0;
    virtual void text(Vector2 at, const std::string& text, int font_size, Color c) = 0;
};

class DungeonMinimapCanvas;

class DungeonMinimap : public Control, public GameDungeonMinimap {
    QM_CLASS(DungeonMinimap, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/dungeon_minimap/dungeon_minimap";
    static constexpr const char* NODE_NAME = "DungeonMinimap";
    static constexpr float ROOM_WIDTH = 432.0f;
    static constexpr float ROOM_HEIGHT = 272.0f;
    static constexpr int64_t DOOR_NORTH = 1, DOOR_EAST = 2, DOOR_SOUTH = 4, DOOR_WEST = 8;
    static constexpr Color COLOR_BG{0.059f, 0.071f, 0.11f, 0.2f};
    static constexpr Color COLOR_UNDISCOVERED{0.337f, 0.337f, 0.502f, 0.3f};
    static constexpr Color COLOR_NORMAL{0.51f, 0.493f, 0.754f, 1.0f};
    static constexpr Color COLOR_START{0.35f, 0.62f, 0.38f, 1.0f};
    static constexpr Color COLOR_BOSS{0.72f, 0.24f, 0.22f, 1.0f};
    static constexpr Color COLOR_MERCHANT{0.78f, 0.62f, 0.22f, 1.0f};
    static constexpr Color COLOR_CLEARED{0.0f, 0.369f, 0.546f, 1.0f};
    static constexpr Color COLOR_CURRENT{0.95f, 0.88f, 0.55f, 1.0f};
    static constexpr Color COLOR_PLAYER{1.0f, 0.95f, 0.72f, 1.0f};
    static constexpr Color COLOR_PLAYER_CENTRE{0.12f, 0.1f, 0.08f, 1.0f};
    static constexpr Color COLOR_DOOR{0.55f, 0.62f, 0.78f, 0.95f};
    static constexpr Color COLOR_BOSS_MARKER{1.0f, 0.92f, 0.55f, 1.0f};
    static constexpr Color COLOR_BOSS_MARKER_OUTLINE{0.45f, 0.08f, 0.06f, 1.0f};
    static constexpr Color COLOR_MERCHANT_MARKER{1.0f, 0.9f, 0.45f, 1.0f};
    static constexpr Color COLOR_MERCHANT_MARKER_OUTLINE{0.35f, 0.22f, 0.04f, 1.0f};
    static constexpr Vector2 PANEL_SIZE{104.0f, 78.0f};
    static constexpr Vector2 CANVAS_SIZE{100.0f, 64.0f};

    float map_padding = 2.0f;
    float player_dot_radius = 1.8f;
    float room_border_width = 1.0f;
    float door_line_width = 1.0f;

    DungeonMinimap();

    // ---------------------------------------------------------------- GameDungeonMinimap
    bool is_bound() const override { return _bound; }
    void toggle_panel() override;
    void unbind() override;
    void bind_dungeon(Node* dungeon_root, Node* player) override { bind_dungeon(dungeon_root, player, true); }

    void bind_dungeon(Node* floor, Node* player, bool allow_retry);
    bool is_panel_open() const { return _bound && _open; }
    void set_panel_open(bool open);
    void paint_map(MinimapPainter& painter) const;

    void _process(double delta) override;

    // ---------------------------------------------------------------- layout and state (tests)
    struct Layout {
        float cell = 0.0f;
        Vector2 origin;
        Vector2i min_cell, max_cell;
    };
    Layout layout_for(Vector2 canvas_size) const;
    Rect2 room_square(const Layout& l, Vector2i cell) const;
    bool is_discovered(Vector2i cell) const { return _discovered.count(cell) != 0; }
    bool is_cleared(Vector2i cell) const;
    Label* get_depth_label() const { return _depth_label; }
    DungeonMinimapCanvas* get_canvas() const { return _canvas; }
    ZabrelDungeonGenerator* get_floor() const { return _floor.get(); }
    bool has_player_cell(Vector2i& out) const;

private:
    void _draw_doors(MinimapPainter& p, Rect2 sq, int64_t mask) const;
    void _draw_marker(MinimapPainter& p, Rect2 sq, Color fill, Color outline, const char* letter) const;
    void _request_redraw();

    WeakRef<ZabrelDungeonGenerator> _floor;
    WeakRef<Node2D> _player;
    WeakRef<Node2D> _ysort;
    std::unordered_set<Vector2i, Vector2iHash> _discovered;
    Vector2i _min_cell, _max_cell;
    bool _bound = false;
    bool _open = true;
    DungeonMinimapCanvas* _canvas = nullptr;
    Label* _depth_label = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~DungeonMinimap() override { *_alive = false; }
};
