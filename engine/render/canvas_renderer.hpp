#pragma once
// Turns the scene tree into a draw list and draws it.
//
// Order: canvases by layer number (the world canvas is layer 0 and comes before CanvasLayers of
// layer 0), inside a canvas by z index, then tree order. A parent draws before its children, except
// children that show behind their parent; a y-sorted parent orders its children (each with its subtree)
// by their y. Modulate multiplies down the tree, self-modulate only the item itself; tints above 1.0
// brighten (an added second pass). CanvasModulate tints its canvas and point lights add light to that
// tint; the light map multiplies only what that canvas drew (its items are drawn apart and laid over
// the canvases below), so HUD layers and backgrounds keep their colours at night. Lights with shadows
// are blocked by the tile occluders of their canvas. A WorldEnvironment with glow adds glow to the
// world canvas and the canvases below it. In a window the world's canvases (layers up to 0) are drawn
// at the view's size, on whole view pixels, and stretched into the window once; the canvases above them
// (the interface) at the window's size. ParallaxBackground layers are placed from the camera, and
// SubViewports draw their children into their own textures instead of the screen.

#include "engine/core/math.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/canvas_effects.hpp"

#include <cstdint>
#include <vector>

struct SDL_Texture;

class Node;
class CanvasItem;
class RenderDevice;
class Texture2D;
class TileMapLayer;
class SubViewport;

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
    bool shadow = false;
    Color shadow_color{0, 0, 0, 0};
    uint32_t shadow_mask = 1;
};

// A tile layer whose tiles carry occluders, with its placement on the canvas.
struct OccluderSource {
    const TileMapLayer* layer = nullptr;
    Transform2D xform; // layer to canvas
};

struct CanvasDraw {
    int layer = 0;
    uint32_t tree_order = 0;
    Transform2D transform; // canvas to view
    bool tinted = false;
    // Lights of this canvas shine wholly outside the view and were left out of `lights`: the canvas is
    // still drawn lit (by its tint alone where no listed light reaches).
    bool unseen_lights = false;
    Color tint{1, 1, 1, 1};
    std::vector<LightDraw> lights;
    std::vector<OccluderSource> occluders;
    std::vector<DrawItem> items;
    std::vector<Rect2> clips; // canvas coordinates
};

struct GlowDraw {
    bool enabled = false;
    float intensity = 0.0f;
    float bloom = 0.0f;
};

struct DrawList {
    std::vector<CanvasDraw> canvases; // in draw order
    GlowDraw glow;
    size_t item_count() const;
    // Every item in draw order (tests).
    std::vector<const CanvasItem*> items_in_order() const;
    void clear() {
        canvases.clear();
        glow = GlowDraw();
    }
};

class CanvasRenderer {
public:
    // Walks the tree below `root` (running pending redraws) and fills `out` in draw order.
    void build(Node* root, DrawList& out);
    // Draws `list` into the device's current frame (cleared first to the viewport's colour).
    // `time` (seconds) drives pulsing glows.
    void render(const DrawList& list, RenderDevice& device, double time);

    // For offscreen views: the children of `root` as a picture of `size` (no camera, no stretch).
    void build_view(Node* root, Vector2i size, DrawList& out);
    // Draws such a list over the whole device, cleared to `clear` first.
    void render_view(const DrawList& list, RenderDevice& device, double time, Color clear);

    // Shadow edges that reach `light_rect` (canvas coordinates): occluder outlines of `canvas` for a
    // light with `shadow_mask`, edges shared by two occluders dropped. Pairs of points, canvas
    // coordinates. Exposed for tests.
    // Subtrees wholly outside the view are skipped (on by default); off walks every visible item, as
    // a reference for tests.
    void set_view_culling(bool on) { _culling = on; }
    // The world's canvases drawn at the view's size and stretched into the window once (on by default);
    // off draws them at the window's size, as a reference for benchmarks.
    void set_world_at_view_size(bool on) { _world_at_view_size = on; }
    bool is_view_culling() const { return _culling; }
    // How far (view pixels) past the view an item's bounds may lie and still be walked.
    static constexpr float CULL_MARGIN = 64.0f;

    static void collect_occluder_edges(const CanvasDraw& canvas, uint32_t shadow_mask, const Rect2& light_rect,
                                       std::vector<Vector2>& out);

private:
    struct ViewSetup {
        Transform2D stretch;
        Rect2i view_px;
        Color clear;
        bool letterbox = true;
        // The view's own size (the window's frame only): the world's canvases are drawn at this size
        // and stretched into `view_px` once. Zero: everything at the output's size.
        Vector2i world_size;
    };
    void _build(Node* root, DrawList& out, const Transform2D& world_transform, const Rect2& view_rect, bool visit_root);
    void _render(const DrawList& list, RenderDevice& device, double time, const ViewSetup& view);
    void _draw_canvas_items(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels, RenderDevice& device,
                            double time, const Rect2i& view_px, int only_unshaded);
    void _draw_lit_canvas(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels, RenderDevice& device,
                          double time, const Rect2i& view_px);
    SDL_Texture* _draw_light_map(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels, RenderDevice& device);
    void _add_shadowed_light(const CanvasDraw& canvas, const LightDraw& light, const Transform2D& canvas_to_pixels,
                             RenderDevice& device, SDL_Texture* light_map, SDL_Texture* tex);
    void _apply_glow(const GlowDraw& glow, SDL_Texture* scene, RenderDevice& device);
    // Puts every glyph `list` draws (at the sizes in _canvas_px) into the device's atlas.
    void _add_new_glyphs(const DrawList& list, RenderDevice& device);
    void _bind_base(RenderDevice& device);

    struct Ctx {
        int canvas;
        Transform2D xform;
        Color modulate;
        int z;
        int clip;
    };
    void _visit(Node* node, const Ctx& ctx, DrawList& out);
    void _visit_item(CanvasItem* item, const Ctx& ctx, DrawList& out);
    // Takes the bounds of `item` and its subtree afresh (after its children were walked this build).
    void _update_draw_bounds(CanvasItem* item);
    // For an item with many children: pushes those that may reach the view onto _kids in drawing order
    // (`to_view`: the item to the view; `xform`: the item to its canvas); answers whether one of them
    // shows behind the item.
    bool _collect_children_in_view(CanvasItem* item, const Transform2D& to_view, const Transform2D& xform,
                                   CanvasDraw& canvas);
    // Keeps the item's entry in its parent's list of children up to date with what its visit found.
    static void _note_view_entry(CanvasItem* item);
    int _new_canvas(DrawList& out, int layer, const Transform2D& transform);
    // Orders a canvas's items by z index, tree order kept within each z.
    void _sort_by_z(std::vector<DrawItem>& items);
    static constexpr int MAX_COUNTED_Z = 16;

    enum class Pass : uint8_t { BASE, OVER, FLAT };
    void _draw_item(const DrawItem& item, const Transform2D& to_pixels, const Transform2D& canvas_to_pixels,
                    RenderDevice& device, double time);
    void _draw_commands(const DrawItem& item, const Transform2D& m, RenderDevice& device, Pass pass, Color flat,
                        Vector2 pixel_offset, BlendMode blend_override, bool override_blend, float dissolve,
                        bool& needs_over);

    uint32_t _order = 0;
    int _world_canvas = 0;
    Transform2D _world_transform; // world to view of the build running now
    Rect2 _view_rect;             // the view of the build running now
    Rect2 _cull_rect;             // the view grown by the margin
    bool _culling = true;
    bool _world_at_view_size = true;
    std::vector<SubViewport*> _subviews;
    SDL_Texture* _base = nullptr;                          // where canvases are drawn (null: the device's output)
    Vector2i _base_size;                                   // its size in pixels
    Rect2i _cull;                                          // output pixels an item can reach (its clip)
    std::vector<Vector2> _edges;                           // scratch
    size_t _canvas_count = 0;                              // canvases of the build running now
    std::vector<Node*> _kids;                              // children in drawing order, one run per level
    std::vector<float> _keys;                              // y-sort keys of the children being ordered
    std::vector<float> _entry_keys;                        // y-sort keys by entry of a ChildViewList
    std::vector<uint32_t> _slots;                          // entries of children in view (scratch)
    std::vector<uint32_t> _fresh;                          // of them, those new in view (scratch)
    std::vector<uint32_t> _merged;                         // scratch of the y-sort's merge
    std::vector<DrawItem> _sorted_items;                   // scratch of the z sort
    std::vector<const CanvasCommandBuffer*> _view_buffers; // scratch of view-dependent items
    std::vector<float> _vx;                                // scratch
    std::vector<Transform2D> _canvas_px;                   // each canvas to the pixels it is drawn in
};
