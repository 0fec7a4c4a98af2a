#pragma once
// An offscreen view: its children are drawn into its own picture instead of the screen, and that
// picture is a texture any sprite or texture rect can show (a live icon of an animated node). The
// picture is drawn again every frame the screen is drawn (UPDATE_ALWAYS), once (UPDATE_ONCE) or not.
// Its children draw in their own coordinates, (0, 0) at the picture's top-left; cameras, glow and the
// main view's canvas layers do not reach into it.

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"

#include <memory>

class CanvasRenderer;
class RenderDevice;
struct DrawList;

class SubViewport : public Node {
    QM_CLASS(SubViewport, Node)
public:
    enum UpdateMode { UPDATE_DISABLED, UPDATE_ONCE, UPDATE_ALWAYS };
    static constexpr int MAX_SIZE = 2048;

    SubViewport();
    ~SubViewport() override;

    // Pixels of the picture; clamped to 1..MAX_SIZE.
    void set_size(Vector2i size);
    Vector2i get_size() const { return _size; }
    // Transparent: what nothing covers stays see-through; otherwise it takes the clear colour.
    void set_transparent_background(bool t) { _transparent = t; }
    bool has_transparent_background() const { return _transparent; }
    void set_clear_color(Color c) { _clear_color = c; }
    Color get_clear_color() const { return _clear_color; }
    void set_update_mode(UpdateMode m) { _update_mode = m; }
    UpdateMode get_update_mode() const { return _update_mode; }

    // The picture; never null. Until the first drawing it is fully transparent.
    Ref<Texture2D> get_texture() const { return _texture; }

    // Draws the children into the picture now. False (with an error logged once) when no offscreen
    // drawing is possible. `time` drives pulsing effects.
    bool render_now(double time);
    // The renderer's per-frame call: draws when the update mode asks for it.
    void _frame_update(double time);

private:
    Vector2i _size{16, 16};
    bool _transparent = false;
    Color _clear_color{0, 0, 0, 1};
    UpdateMode _update_mode = UPDATE_ALWAYS;
    bool _failed = false;
    Ref<Texture2D> _texture;
    std::unique_ptr<RenderDevice> _device;
    std::unique_ptr<CanvasRenderer> _renderer;
    std::unique_ptr<DrawList> _list;
};
