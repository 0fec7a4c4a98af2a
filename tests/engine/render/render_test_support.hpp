#pragma once
// Shared pieces of the render tests: a tree with a fresh viewport, an offscreen device at view size (or a
// GL one in a hidden window) and small canvas items that draw fixed shapes.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QUELMOR_LSAN_DISABLE() __lsan_disable()
#define QUELMOR_LSAN_ENABLE() __lsan_enable()
#else
#define QUELMOR_LSAN_DISABLE() ((void)0)
#define QUELMOR_LSAN_ENABLE() ((void)0)
#endif

#include "engine/render/canvas_renderer.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

// "" when two pictures are the same; else what differs (the sizes, or how many pixels and the first of
// them), for a failure to show.
inline std::string pixel_difference(const Image& a, const Image& b) {
    char text[160];
    if (a.get_size() != b.get_size()) {
        std::snprintf(text, sizeof(text), "the sizes differ: %dx%d against %dx%d", a.get_width(), a.get_height(),
                      b.get_width(), b.get_height());
        return text;
    }
    long differing = 0;
    int fx = -1, fy = -1;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x)
            if (a.get_pixel_rgba8(x, y) != b.get_pixel_rgba8(x, y) && differing++ == 0) fx = x, fy = y;
    if (differing == 0) return "";
    std::snprintf(text, sizeof(text), "%ld pixels differ, the first at %d,%d: %08X against %08X", differing, fx, fy,
                  unsigned(a.get_pixel_rgba8(fx, fy)), unsigned(b.get_pixel_rgba8(fx, fy)));
    return text;
}

// Whether two pictures have the same size and the same bytes in every pixel.
inline bool same_pixels(const Image& a, const Image& b) { return pixel_difference(a, b).empty(); }

// Draws a filled rectangle of `size` at its origin in `color`.
class RectItem : public Node2D {
public:
    RectItem(Color c, Vector2 size = {10, 10}) : _color(c), _size(size) {}
    void _draw() override { draw_rect(Rect2({0, 0}, _size), _color); }

private:
    Color _color;
    Vector2 _size;
};

// The window's backend without a display: GL in a hidden window of SDL's offscreen video driver (EGL; on
// a machine without a GPU, Mesa's software GL). The video subsystem is up only while it lives. Mesa keeps
// some of what it allocates for the life of the process and unloads its driver with the video subsystem,
// so under the leak checker what this thread allocates meanwhile is not counted (the same drawing on the
// software backend is).
class GlWindowDevice {
public:
    explicit GlWindowDevice(Vector2i size) {
        QUELMOR_LSAN_DISABLE();
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no offscreen video driver: ") + SDL_GetError();
            return;
        }
        _video = true;
        _window = SDL_CreateWindow("render test", 0, 0, size.x, size.y, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!_window) {
            error = std::string("no GL window (is Mesa's EGL installed? scripts/setup installs it): ") + SDL_GetError();
            return;
        }
        device = RenderDevice::create_for_window(_window, false, &error);
        SDL_RendererInfo info{};
        if (device && SDL_GetRendererInfo(device->get_sdl_renderer(), &info) == 0) renderer_name = info.name;
    }
    ~GlWindowDevice() {
        device.reset();
        if (_window) SDL_DestroyWindow(_window);
        if (_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        QUELMOR_LSAN_ENABLE();
    }
    GlWindowDevice(const GlWindowDevice&) = delete;
    GlWindowDevice& operator=(const GlWindowDevice&) = delete;

    std::unique_ptr<RenderDevice> device;
    std::string renderer_name;
    std::string error;

private:
    bool _video = false;
    SDL_Window* _window = nullptr;
};

// Where a render test draws: SDL's software renderer (what tests and screenshots use) or the window's GL.
enum class Backend { SOFTWARE, GL };

inline const char* backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::GL ? "Gl" : "Software";
}

// A device of either backend, kept with what it needs.
struct TestDevice {
    TestDevice(Backend backend, Vector2i size) {
        if (backend == Backend::SOFTWARE) {
            _offscreen = RenderDevice::create_offscreen(size, &error);
            return;
        }
        _gl = std::make_unique<GlWindowDevice>(size);
        error = _gl->error;
        // Only GL itself shows what the window draws: SDL's fallback to its software renderer does not.
        if (_gl->device && _gl->renderer_name.rfind("opengl", 0) != 0)
            error = "the window renderer is " + _gl->renderer_name + ", not GL";
    }
    RenderDevice* get() const {
        if (!error.empty()) return nullptr;
        return _offscreen ? _offscreen.get() : (_gl ? _gl->device.get() : nullptr);
    }
    std::string error;

private:
    std::unique_ptr<RenderDevice> _offscreen;
    std::unique_ptr<GlWindowDevice> _gl;
};

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        Viewport::main().set_clear_color(Color(0, 0, 0, 1));
    }
    void TearDown() override { Viewport::main().reset(); }

    Node* root() { return tree.get_root(); }
    template <class T, class... A>
    T* add(Node* parent, A&&... args) {
        return parent->make_child<T>(std::forward<A>(args)...);
    }
    // Renders the tree into an offscreen picture of `size` (view size by default).
    Image render(Vector2i size = {Viewport::DEFAULT_WIDTH, Viewport::DEFAULT_HEIGHT}) {
        return render_on(Backend::SOFTWARE, root(), size);
    }
    // Renders the tree below `top` on the given backend.
    static Image render_on(Backend backend, Node* top,
                           Vector2i size = {Viewport::DEFAULT_WIDTH, Viewport::DEFAULT_HEIGHT}) {
        TestDevice device(backend, size);
        EXPECT_TRUE(device.get()) << device.error;
        if (!device.get()) return Image();
        CanvasRenderer renderer;
        DrawList list;
        renderer.build(top, list);
        renderer.render(list, *device.get(), 0.0);
        Image out;
        EXPECT_TRUE(device.get()->read_pixels(out));
        return out;
    }
    std::vector<const CanvasItem*> order() {
        CanvasRenderer renderer;
        DrawList list;
        renderer.build(root(), list);
        return list.items_in_order();
    }

    SceneTree tree;
};

// Colour comparison with a tolerance of a few steps out of 255.
inline ::testing::AssertionResult ColorNear(Color actual, Color expected, float tolerance = 0.02f) {
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance && std::fabs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.to_html() << " want " << expected.to_html();
}
