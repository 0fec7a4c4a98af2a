#include "engine/render/art_disk_cache.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <SDL_image.h>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"

namespace {

constexpr char MAGIC[8] = {'Q', 'M', 'A', 'R', 'T', '0', '0', '1'};
constexpr uint32_t MAX_SIDE = 8192;
constexpr uint32_t MAX_KEY = 4096;

bool g_enabled = true;
int64_t g_folder_bytes = -1; // learnt at the first store into the user folder below
std::string g_folder_root;
std::atomic<bool> g_gave_way{false}; // files were removed (maybe on another thread): count the folder again

// Each source file's content hash, with the file's size and time it was taken at (a file changed since is
// hashed again).
struct SourceHash {
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    uint64_t hash = 0;
};
std::unordered_map<std::string, SourceHash>& source_hashes() {
    static std::unordered_map<std::string, SourceHash> h;
    return h;
}

uint64_t fnv1a(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A checksum of the pixels in four independent lanes, so it keeps up with reading them back.
uint64_t pixel_checksum(const uint8_t* data, size_t n);
// The same over `rows` rows of `row_bytes` bytes, `pitch` bytes apart: the checksum of the rows laid end
// to end.
uint64_t pixel_checksum(const uint8_t* data, size_t row_bytes, int rows, size_t pitch) {
    if (pitch == row_bytes) return pixel_checksum(data, row_bytes * size_t(rows));
    std::vector<uint8_t> packed(row_bytes * size_t(rows));
    for (int y = 0; y < rows; ++y)
        std::memcpy(packed.data() + size_t(y) * row_bytes, data + size_t(y) * pitch, row_bytes);
    return pixel_checksum(packed.data(), packed.size());
}

uint64_t pixel_checksum(const uint8_t* data, size_t n) {
    uint64_t lane[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, data + i + size_t(k) * 8, 8);
            lane[k] = (lane[k] ^ w) * 0x100000001b3ull;
            lane[k] ^= lane[k] >> 29;
        }
    uint64_t h = fnv1a(data + i, n - i);
    for (uint64_t l : lane) h = (h ^ l) * 0x100000001b3ull;
    return h ^ uint64_t(n);
}

// The content hash of the source file, read again only when the file changed; false when it cannot be
// read.
bool source_hash(const std::string& file, uint64_t& out) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, ec);
    if (ec) return false;
    auto& known = source_hashes();
    if (auto it = known.find(file); it != known.end() && it->second.size == size && it->second.modified == modified) {
        out = it->second.hash;
        return true;
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    uint64_t h = 1469598103934665603ull;
    char buf[1 << 15];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) h = fnv1a(buf, n, h);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) return false;
    known[file] = SourceHash{size, modified, h};
    out = h;
    return true;
}

// The rasteriser's version is part of the key: a newer image library may lay pixels down otherwise.
std::string entry_key(const std::string& file, Vector2i asked) {
    return file + "\n" + std::to_string(asked.x) + "x" + std::to_string(asked.y) + "\nimage library " +
           std::to_string(SDL_IMAGE_MAJOR_VERSION) + "." + std::to_string(SDL_IMAGE_MINOR_VERSION) + "." +
           std::to_string(SDL_IMAGE_PATCHLEVEL);
}

struct Header {
    char magic[8];
    uint32_t width, height;
    uint64_t source_hash;
    uint64_t checksum;
    uint32_t key_size;
};

} // namespace

namespace ArtDiskCache {

void set_enabled(bool on) { g_enabled = on; }
bool is_enabled() { return g_enabled; }

void forget() {
    source_hashes().clear();
    g_folder_bytes = -1;
}

int64_t give_way(const FileAccess::DiskPath& folder) {
    if (folder.real.empty()) return 0;
    int64_t freed = 0;
    for (const std::string& name : FileAccess::list_dir(folder)) {
        const std::string ext = std::filesystem::path(name).extension().string();
        if (ext != ".px" && ext != ".tmp") continue;
        const FileAccess::DiskPath entry = FileAccess::child(folder, name);
        const int64_t size = FileAccess::file_size(entry);
        if (size >= 0 && FileAccess::remove(entry)) freed += size;
    }
    g_gave_way.store(true);
    return freed;
}

std::string entry_path(const std::string& file, Vector2i asked) {
    const std::string key = entry_key(file, asked);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.px", static_cast<unsigned long long>(fnv1a(key.data(), key.size())));
    return std::string(FOLDER) + "/" + name;
}

bool load(const std::string& file, Vector2i asked, Image& out) {
    if (!g_enabled || FileAccess::get_user_root().empty()) return false;
    // A picture asked at a size too small to be kept has no entry to look for.
    if (asked.x > 0 && asked.y > 0 && int64_t(asked.x) * asked.y < MIN_PIXELS) return false;
    uint64_t hash = 0;
    if (!source_hash(file, hash)) return false;
    // Read through the user folder's handle, as every file of it is.
    const FileAccess::DiskPath entry = FileAccess::resolve(entry_path(file, asked));
    // No entry is longer than its header, the longest key and the largest picture.
    constexpr int64_t MAX_ENTRY_BYTES = int64_t(sizeof(Header)) + MAX_KEY + int64_t(MAX_SIDE) * MAX_SIDE * 4;
    Bytes bytes;
    if (FileSafety::read_file(entry, bytes, nullptr, MAX_ENTRY_BYTES) != FileSafety::ReadStatus::OK) return false;
    Header h{};
    if (bytes.size() < sizeof h) return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, MAGIC, sizeof MAGIC) != 0) return false;
    if (h.source_hash != hash || h.width == 0 || h.height == 0 || h.width > MAX_SIDE || h.height > MAX_SIDE ||
        h.key_size > MAX_KEY)
        return false;
    if (int64_t(h.width) * h.height < MIN_PIXELS) return false;
    if (asked.x > 0 && asked.y > 0 && (int64_t(h.width) != asked.x || int64_t(h.height) != asked.y)) return false;
    const std::string key = entry_key(file, asked);
    const size_t pixel_bytes = size_t(h.width) * h.height * 4;
    // The file's length must be the header's own before anything is made of it.
    if (bytes.size() != sizeof h + size_t(h.key_size) + pixel_bytes) return false;
    if (h.key_size != key.size() || std::memcmp(bytes.data() + sizeof h, key.data(), key.size()) != 0) return false;
    const uint8_t* pixels = bytes.data() + sizeof h + key.size();
    if (pixel_checksum(pixels, pixel_bytes) != h.checksum) return false;
    Image img = Image::for_overwrite(int(h.width), int(h.height));
    std::memcpy(img.data(), pixels, pixel_bytes);
    out = std::move(img);
    return true;
}

bool store(const std::string& file, Vector2i asked, const Image& pixels) {
    return store(file, asked, pixels.data(), pixels.get_size(), size_t(pixels.get_width()) * 4);
}

bool store(const std::string& file, Vector2i asked, const uint8_t* pixels, Vector2i size, size_t pitch) {
    if (!g_enabled || FileAccess::get_user_root().empty() || pixels == nullptr || size.x <= 0 || size.y <= 0)
        return false;
    if (int64_t(size.x) * size.y < MIN_PIXELS) return false;
    if (uint32_t(size.x) > MAX_SIDE || uint32_t(size.y) > MAX_SIDE) return false;
    uint64_t hash = 0;
    if (!source_hash(file, hash)) return false;
    const std::string key = entry_key(file, asked);
    if (key.size() > MAX_KEY) return false;
    if (g_gave_way.exchange(false)) g_folder_bytes = -1;
    if (g_folder_bytes < 0 || g_folder_root != FileAccess::get_user_root()) {
        g_folder_root = FileAccess::get_user_root();
        g_folder_bytes = 0;
        for (const std::string& name : FileAccess::list_dir(FOLDER))
            g_folder_bytes += std::max<int64_t>(0, FileAccess::file_size(std::string(FOLDER) + "/" + name));
    }
    const size_t row_bytes = size_t(size.x) * 4;
    const size_t bytes = row_bytes * size_t(size.y);
    const int64_t entry_bytes = int64_t(sizeof(Header) + key.size() + bytes);
    if (g_folder_bytes + entry_bytes > BUDGET_BYTES) return false;
    // The last free room of the disk is the saves'.
    if (const int64_t free = FileAccess::free_bytes("user://"); free >= 0 && free - entry_bytes < FREE_MARGIN_BYTES)
        return false;
    if (!FileAccess::dir_exists(FOLDER) && !FileAccess::make_dir_recursive(FOLDER)) return false;
    // Every call goes through the user folder's handle: a copy whose folder was renamed away or replaced
    // writes nothing into the folder now standing at its path.
    const FileAccess::DiskPath entry = FileAccess::resolve(entry_path(file, asked));
    if (entry.real.empty()) return false;
    Header h{};
    std::memcpy(h.magic, MAGIC, sizeof MAGIC);
    h.width = uint32_t(size.x);
    h.height = uint32_t(size.y);
    h.source_hash = hash;
    h.checksum = pixel_checksum(pixels, row_bytes, size.y, pitch);
    h.key_size = uint32_t(key.size());
    std::string entry_data;
    entry_data.reserve(size_t(entry_bytes));
    entry_data.append(reinterpret_cast<const char*>(&h), sizeof h);
    entry_data.append(key);
    for (int y = 0; y < size.y; ++y)
        entry_data.append(reinterpret_cast<const char*>(pixels + size_t(y) * pitch), row_bytes);
    const int64_t old_bytes = std::max<int64_t>(0, FileAccess::file_size(entry));
    // Written beside the entry and renamed over it, so a reader meets the old file or the whole new one;
    // a file torn by a crash fails its checks and is written again. A lost entry costs only a rasterising,
    // so nothing is flushed to disk.
    std::string temp_suffix = std::to_string(long(getpid()));
    temp_suffix.insert(temp_suffix.begin(), '.');
    temp_suffix += ".tmp";
    if (!FileAccess::write_atomic_unflushed(entry, entry_data, nullptr, temp_suffix)) return false;
    g_folder_bytes += entry_bytes - old_bytes;
    return true;
}

} // namespace ArtDiskCache
