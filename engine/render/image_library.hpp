#pragma once
// SDL_image, loaded the first time a picture is read or written. A run that shows no picture (headless
// runs of most scenes, many tests) does not load it, nor the codec libraries it brings along, at start.

#include <string>

#include <SDL_image.h>

struct ImageLibrary {
    decltype(&IMG_Load) load = nullptr;
    decltype(&IMG_SavePNG) save_png = nullptr;
    decltype(&IMG_LoadSizedSVG_RW) load_sized_svg_rw = nullptr;

    // The library with every function found, loaded on the first call; null when it cannot be loaded
    // (then `why` tells why, on every call).
    static const ImageLibrary* get(std::string* why = nullptr);
};
