// The SDL window: opens it, feeds window events to the tree and shows frames.
#include <SDL.h>

#include "engine/core/log.hpp"
#include "engine/main/display_backend.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
class SdlWindowBackend : public DisplayBackend {
public:
    bool init(std::string* error) override {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        _window = SDL_CreateWindow("Quelmor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1500, 900,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!_window) {
            if (error) *error = SDL_GetError();
            return false;
        }
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
        if (!_renderer) {
            if (error) *error = SDL_GetError();
            return false;
        }
        return true;
    }
    bool poll_events(SceneTree&) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
        }
        return true;
    }
    void present(SceneTree&) override {
        SDL_SetRenderDrawColor(_renderer, 0x14, 0x16, 0x1A, 0xFF);
        SDL_RenderClear(_renderer);
        SDL_RenderPresent(_renderer);
    }
    bool is_headless() const override { return false; }
    void shutdown() override {
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_window) SDL_DestroyWindow(_window);
        _renderer = nullptr;
        _window = nullptr;
        SDL_Quit();
    }

private:
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
};
} // namespace

std::unique_ptr<DisplayBackend> create_window_backend() { return std::make_unique<SdlWindowBackend>(); }

// Offscreen drawing arrives with the renderer.
std::unique_ptr<DisplayBackend> create_offscreen_backend() { return nullptr; }
