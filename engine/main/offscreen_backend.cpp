// Offscreen drawing for --screenshot: a software surface the size of the default window, no display
// needed. Each frame builds the draw list (so redraws happen as in a window); the picture itself is
// rasterised once, for the screenshot.
#include <SDL.h>

#include <cmath>

#include "engine/main/display_backend.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
class OffscreenBackend : public DisplayBackend {
public:
    bool init(std::string* error) override {
        Viewport& vp = Viewport::main();
        _device = RenderDevice::create_offscreen(vp.get_window_size(), error);
        if (!_device) return false;
        vp.set_window_size(_device->get_output_size());
        TextureLoader::set_oversample(int(std::ceil(vp.get_stretch_scale() - 0.01f)));
        return true;
    }
    bool poll_events(SceneTree&) override { return true; }
    void present(SceneTree& tree) override {
        _renderer.build(tree.get_root(), _list);
        _time += 1.0 / 60.0;
    }
    bool save_screenshot(SceneTree& tree, const std::string& path, std::string* error) override {
        _renderer.build(tree.get_root(), _list);
        _renderer.render(_list, *_device, _time);
        return _device->save_frame(path, error);
    }
    bool is_headless() const override { return false; }
    void shutdown() override { _device.reset(); }

private:
    std::unique_ptr<RenderDevice> _device;
    CanvasRenderer _renderer;
    DrawList _list;
    double _time = 0.0;
};
} // namespace

std::unique_ptr<DisplayBackend> create_offscreen_backend() { return std::make_unique<OffscreenBackend>(); }
