/*
 * Renders the node's children into an offscreen device and copies the result back into a texture.
 * The per-frame call consults the update mode and hands over to render_now, which creates the
 * device, renderer and draw list on first use and keeps them for later frames. The texture object
 * stays the same throughout; resizing and drawing only replace its contents.
 */
#include "engine/render/sub_viewport.hpp"

#include "engine/core/log.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"

SubViewport::SubViewport() {
    _add_kind(KIND_SUB_VIEWPORT);
    _texture = Texture2D::create_from_image(Image(_size.x, _size.y));
    _texture->set_filter(TextureFilter::NEAREST);
}

// Defined here because the unique_ptr members need the complete types that the header only
// forward-declares.
SubViewport::~SubViewport() = default;

void SubViewport::set_size(Vector2i size) {
    size = {Math::clamp(size.x, 1, MAX_SIZE), Math::clamp(size.y, 1, MAX_SIZE)};
    if (size == _size) return;
    _size = size;
    // The device's surface has the old size, so it is dropped and the next render_now makes one
    // that fits; until then the texture is blank.
    _device.reset();
    _texture->update(Image(_size.x, _size.y), _size);
}

void SubViewport::_frame_update(double time) {
    switch (_update_mode) {
    case UPDATE_DISABLED: return;
    case UPDATE_ONCE:
        // A failed drawing leaves the mode at UPDATE_ONCE, so the next frame asks again.
        if (render_now(time)) _update_mode = UPDATE_DISABLED;
        return;
    case UPDATE_ALWAYS: render_now(time); return;
    }
}

bool SubViewport::render_now(double time) {
    if (!_device) {
        if (_failed) return false;
        std::string error;
        _device = RenderDevice::create_offscreen(_size, &error);
        if (!_device) {
            _failed = true;
            push_error("SubViewport: cannot draw offscreen: " + error);
            return false;
        }
    }
    if (!_renderer) _renderer = std::make_unique<CanvasRenderer>();
    if (!_list) _list = std::make_unique<DrawList>();
    _renderer->build_view(this, _size, *_list);
    _renderer->render_view(*_list, *_device, time, _transparent ? Color(0, 0, 0, 0) : _clear_color);
    Image pixels;
    if (!_device->read_pixels(pixels)) return false;
    if (_transparent) {
        // Blending onto a clear picture leaves colours multiplied by their coverage; undo that so the
        // texture holds plain colours, as every other texture does.
        uint8_t* p = pixels.data();
        for (size_t i = 0, n = size_t(pixels.get_width()) * size_t(pixels.get_height()); i < n; ++i, p += 4) {
            const unsigned a = p[3];
            if (a == 0 || a == 255) continue;
            // Rounded division: a stored 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128. The
            // cap holds a colour slightly above its alpha at 255.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255u, (unsigned(p[c]) * 255u + a / 2) / a));
        }
    }
    _texture->update(pixels, _size);
    return true;
}
