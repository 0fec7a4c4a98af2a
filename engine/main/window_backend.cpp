// The SDL window: opens it, feeds window and input events to the tree and draws each frame through the
// canvas renderer. The 480x270 view is stretched uniformly into the window.
#include <SDL.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/sdl_input.hpp"
#include "engine/main/display_backend.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
class SdlWindowBackend : public DisplayBackend {
public:
    bool init(std::string* error) override {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        // The first window never opens larger than the display's usable area: shrunk to fit, aspect
        // kept, and centred in that area.
        const Rect2i usable = DisplaySettings::get_usable_screen_rect();
        const Vector2i size = DisplaySettings::fit_size(Viewport::main().get_window_size(), usable.size);
        const Vector2i at = DisplaySettings::centred_in(usable, size);
        _window =
            SDL_CreateWindow("Quelmor", at.x, at.y, size.x, size.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!_window) {
            if (error) *error = SDL_GetError();
            return false;
        }
        _device = RenderDevice::create_for_window(_window, true, error);
        if (!_device) return false;
        // Window mode, size and place requests from the settings go to this window from now on.
        DisplaySettings::set_window(_window);
        _update_view();
        return true;
    }

    void show_fatal_message(const std::string& text) override {
        // The dummy and offscreen drivers have no screen to show a box on.
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string name = driver ? driver : "";
        if (name.empty() || name == "dummy" || name == "offscreen") return;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quelmor", text.c_str(), _window);
    }

    bool poll_events(SceneTree&) override {
        _update_view();
        SDL_Event e;
        bool keep = true;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
                _update_view();
            if (_input.handle(e)) keep = false;
        }
        return keep;
    }

    void present(SceneTree& tree) override {
        _update_view();
        _renderer.build(tree.get_root(), _list);
        _renderer.render(_list, *_device, double(SDL_GetTicks64()) / 1000.0);
        _device->present();
    }

    // The first frame drawn once, unseen and within one pixel: every draw it makes is issued, so the
    // pictures it draws are made and uploaded, its glyphs added, its render targets made, and the GL
    // driver (Mesa's software one compiles a program for each combination of blend, sampling and target
    // a draw uses) has taken each draw once, while next to nothing is filled. The first frame shown
    // then draws over it from a clear.
    void prepare(SceneTree& tree) override {
        if (!_device) return;
        _update_view();
        _renderer.build(tree.get_root(), _list);
        const Rect2i corner_px(0, 0, 1, 1);
        _device->set_clip_limit(&corner_px);
        _renderer.render(_list, *_device, double(SDL_GetTicks64()) / 1000.0);
        _device->set_clip_limit(nullptr);
        // A pixel read back waits until the driver has drawn it all, so none of it spills into the first
        // frame shown.
        _device->flush();
        const SDL_Rect corner{0, 0, 1, 1};
        uint32_t pixel = 0;
        SDL_RenderReadPixels(_device->get_sdl_renderer(), &corner, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    }

    bool save_screenshot(SceneTree& tree, const std::string& path, std::string* error) override {
        _renderer.build(tree.get_root(), _list);
        _renderer.render(_list, *_device, double(SDL_GetTicks64()) / 1000.0);
        return _device->save_frame(path, error);
    }

    bool is_headless() const override { return false; }

    void shutdown() override {
        DisplaySettings::set_window(nullptr);
        _device.reset();
        if (_window) SDL_DestroyWindow(_window);
        _window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        // A sound device left open for the process's end (AudioServer::release_device_at_exit) keeps
        // its part of SDL; quitting all of SDL would close it and wait for its last buffers.
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0) SDL_Quit();
    }

private:
    // Keeps the view's stretch, the input mapping and the texture sharpness in step with the window.
    void _update_view() {
        if (!_window || !_device) return;
        Vector2i drawable = _device->get_output_size();
        if (drawable.x <= 0 || drawable.y <= 0) return;
        Viewport& vp = Viewport::main();
        vp.set_window_size(drawable);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(_window, &ww, &wh);
        // Mouse coordinates come in window points; the drawable may have more pixels (high DPI).
        float sx = ww > 0 ? float(drawable.x) / float(ww) : 1.0f, sy = wh > 0 ? float(drawable.y) / float(wh) : 1.0f;
        Transform2D points_to_pixels(Vector2(sx, 0.0f), Vector2(0.0f, sy), Vector2());
        _input.set_window_to_view(vp.get_stretch_transform().affine_inverse() * points_to_pixels);
        _input.set_window_size({ww, wh});
        TextureLoader::set_oversample(int(std::ceil(vp.get_stretch_scale() - 0.01f)));
    }

    SDL_Window* _window = nullptr;
    std::unique_ptr<RenderDevice> _device;
    CanvasRenderer _renderer;
    DrawList _list;
    SdlInputTranslator _input;
};
} // namespace

std::unique_ptr<DisplayBackend> create_window_backend() { return std::make_unique<SdlWindowBackend>(); }
