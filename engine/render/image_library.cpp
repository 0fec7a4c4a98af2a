/*
 * Binds three SDL_image functions by name to the struct's pointers, handing load_library_once()
 * the library's file name and the lookups to run.
 */
#include "engine/render/image_library.hpp"

#include "engine/core/shared_library.hpp"

const ImageLibrary* ImageLibrary::get(std::string* why) {
    return load_library_once<ImageLibrary>(
        "libSDL2_image-2.0.so.0",
        [](LibraryLoad& lib, ImageLibrary& m) {
            lib.find("IMG_Load", m.load);
            lib.find("IMG_SavePNG", m.save_png);
            lib.find("IMG_LoadSizedSVG_RW", m.load_sized_svg_rw);
        },
        why);
}
