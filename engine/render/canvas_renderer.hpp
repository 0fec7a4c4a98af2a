#pragma once
// Turns the scene tree into a draw list and draws it.
//
// Order: canvases by layer number (the world canvas is layer 0 and comes before CanvasLayers of
// layer 0), inside a canvas by z index, then tree order. A parent draws before its children, except
// children that show behind their parent; a y-sorted parent orders its children (each with its subtree)
// by their y. Modulate multiplies down the tree, self-modulate only the item itself; tints above 1.0
// brighten (an added second pass). CanvasModulate tints its canvas and point lights add light to that
// tint; the light map then multiplies over what was drawn.

#include "engine/core/math.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/canvas_effects.hpp"

#include <cstdint>
#include <vector>

class Node;
class CanvasItem;
class RenderDevice;
class Texture2D;

struct DrawItem {
    const CanvasItem* item = nullptr;
    const CanvasCommandBuffer* commands = nullptr;
    const CanvasEffects* effects = nullptr;
    Transform2D xform; // item to canvas
    Color modulate;    // inherited modulate times self-modulate
    int z = 0;
    uint32_t order = 0;
    int clip = -1; // index into CanvasDraw::clips
};

struct LightDraw {
    Transform2D xform; // light to canvas
    Color color;
    float energy = 1.0f;
    Ref<Texture2D> texture;
    float texture_scale = 1.0f;
};

struct CanvasDraw {
    int layer = 0;
    uint32_t tree_order = 0;
    Transform2D transform; // canvas to view
    bool tinted = false;
    Color tint{1, 1, 1, 1};
    std::vector<LightDraw> lights;
    std::vector<DrawItem> items;
    std::vector<Rect2> clips; // canvas coordinates
};

struct DrawList {
    std::vector<CanvasDraw> canvases; // in draw order
    size_t item_count() const;
    // Every item in draw order (tests).
    std::vector<const CanvasItem*> items_in_order() const;
    void clear() { canvases.clear(); }
};

class CanvasRenderer {
public:
    // Walks the tree below `root` (running pending redraws) and fills `out` in draw order.
    void build(Node* root, DrawList& out);
    // Draws `list` into the device's current frame (cleared first to the viewport's colour).
    // `time` (seconds) drives pulsing glows.
    void render(const DrawList& list, RenderDevice& device, double time);

private:
    struct Ctx {
        int canvas;
        Transform2D xform;
        Color modulate;
        int z;
        int clip;
    };
    void _visit(Node* node, const Ctx& ctx, DrawList& out);
    void _visit_item(CanvasItem* item, const Ctx& ctx, DrawList& out);
    int _new_canvas(DrawList& out, int layer, const Transform2D& transform);

    enum class Pass : uint8_t { BASE, OVER, FLAT };
    void _draw_item(const DrawItem& item, const Transform2D& to_pixels, const Transform2D& canvas_to_pixels,
                    RenderDevice& device, double time);
    void _draw_commands(const DrawItem& item, const Transform2D& m, RenderDevice& device, Pass pass, Color flat,
                        Vector2 pixel_offset, BlendMode blend_override, bool override_blend, float dissolve,
                        bool& needs_over);
    void _draw_lights(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels, RenderDevice& device);

    uint32_t _order = 0;
    int _world_canvas = 0;
    std::vector<std::pair<float, Node*>> _sort_scratch;
    std::vector<float> _vx; // scratch
};
