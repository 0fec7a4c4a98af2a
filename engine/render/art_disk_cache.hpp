#pragma once
// Rasterised art kept on disk in the user folder (user://cache/art), so a picture is rasterised once and
// later starts read its pixels back instead (and need not load the image library for it). An entry is
// keyed by the source file, the size it was asked at (0 x 0: its own size), the image library's version
// and the hash of the source's content. It is checked when read (its header, its key, the source's hash,
// its length and a checksum of the pixels); one that is stale, torn or unreadable is passed over and
// written anew. Only pictures of at least MIN_PIXELS are kept (tinier ones rasterise faster than a file
// opens), and the folder stays within BUDGET_BYTES: past it new pictures are not written. Nor is one that
// would leave less than FREE_MARGIN_BYTES free on the user folder's disk: that room belongs to the saves,
// and when a save still meets a full disk the cache gives way (give_way drops its files).

#include <cstdint>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/math.hpp"
#include "engine/render/image.hpp"

namespace ArtDiskCache {

constexpr const char* FOLDER = "user://cache/art";
constexpr int64_t MIN_PIXELS = 32 * 32;
constexpr int64_t BUDGET_BYTES = int64_t(160) << 20;
// As much as the largest save a reader accepts, so a save of any size still fits beside the cache.
constexpr int64_t FREE_MARGIN_BYTES = int64_t(64) << 20;

// The pixels of `file` rasterised at `asked`, into `out`; false (out untouched) when no sound entry is
// there.
bool load(const std::string& file, Vector2i asked, Image& out);
// Keeps `pixels`, `file` rasterised at `asked`; false when it is too small, over the budget or cannot
// be written (the game goes on without it).
bool store(const std::string& file, Vector2i asked, const Image& pixels);
// The same from `size` pixels in rows of `pitch` bytes (a surface's, say).
bool store(const std::string& file, Vector2i asked, const uint8_t* pixels, Vector2i size, size_t pitch);
// The entry's path for `file` at `asked` (user://...).
std::string entry_path(const std::string& file, Vector2i asked);
// On by default; off, load() and store() do nothing.
void set_enabled(bool on);
bool is_enabled();
// Forgets the source hashes and the folder's size learnt so far (after files were changed behind it).
void forget();
// Removes every entry (and left-over temporary file) in the cache folder `folder` (FOLDER resolved, through
// the user folder's handle once it is locked), to make room for something that must be written; answers
// the bytes freed. Safe on any thread: the folder's size is learnt again at the next store.
int64_t give_way(const FileAccess::DiskPath& folder);

} // namespace ArtDiskCache
