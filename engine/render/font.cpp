#include "engine/render/font.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

// A whole font file in memory: a read-only mapping where the system offers one, else a copy.
struct FontFileData {
    const void* bytes = nullptr;
    size_t size = 0;
    void* mapping = nullptr;
    std::vector<char> copy;
    ~FontFileData() {
        if (mapping) munmap(mapping, size);
    }
};

namespace {

// Every file is opened once while any Font uses it, whatever its sizes and outlines.
std::shared_ptr<const FontFileData> font_file_data(const std::string& file) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::weak_ptr<const FontFileData>> open_files;
    std::lock_guard<std::mutex> guard(lock);
    auto it = open_files.find(file);
    if (it != open_files.end())
        if (auto data = it->second.lock()) return data;
    auto data = std::make_shared<FontFileData>();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                data->mapping = m;
                data->bytes = m;
                data->size = size_t(st.st_size);
            }
        }
        ::close(fd);
    }
    if (!data->bytes) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return nullptr;
        data->copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (data->copy.empty()) return nullptr;
        data->bytes = data->copy.data();
        data->size = data->copy.size();
    }
    open_files[file] = data;
    return data;
}

// A face of `size` pixels read from the file in memory (null when the file holds no such face).
TTF_Font* open_face(const FontFileData* data, int size, int index) {
    if (!data) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data->bytes, int(data->size));
    if (!rw) return nullptr;
    return TTF_OpenFontIndexRW(rw, 1, size, index);
}

std::atomic<uint32_t> g_next_font_id{1};
Ref<Font> g_default;
bool g_default_searched = false;

// The default font found, opened and its hinter readied on a worker thread at start (see
// Font::prepare_default_in_background). Every way into SDL_ttf from here on waits for the worker first,
// so the library is only ever used by one thread at a time. Made after g_default, so it is gone (the
// worker joined) before g_default is.
struct DefaultFontWorker {
    std::mutex lock;
    std::thread thread;
    void wait() {
        std::lock_guard<std::mutex> guard(lock);
        if (thread.joinable()) thread.join();
    }
    ~DefaultFontWorker() { wait(); }
};
DefaultFontWorker g_default_worker;

bool ensure_ttf() {
    if (TTF_WasInit()) return true;
    return TTF_Init() == 0;
}

int clamp_size(int size) { return Math::clamp(size, 1, 512); }

bool is_font_file(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    auto ends = [&](const char* s) {
        size_t n = std::char_traits<char>::length(s);
        return lower.size() >= n && lower.compare(lower.size() - n, n, s) == 0;
    };
    return ends(".ttf") || ends(".ttc") || ends(".otf");
}

// The face of the last file has_chinese() accepted: the file found is loaded next, which takes it over
// instead of opening it again.
struct FoundFace {
    std::string file;
    std::shared_ptr<const FontFileData> data;
    TTF_Font* face = nullptr;
};
FoundFace& found_face() {
    static FoundFace found;
    return found;
}

// Whether the file opens and holds the common Chinese characters the game shows.
bool has_chinese(const std::string& file) {
    if (!ensure_ttf()) return false;
    std::shared_ptr<const FontFileData> data = font_file_data(file);
    TTF_Font* f = open_face(data.get(), 12, 0);
    if (!f) return false;
    bool ok = TTF_GlyphIsProvided32(f, U'中') && TTF_GlyphIsProvided32(f, U'金') && TTF_GlyphIsProvided32(f, 'A');
    if (!ok) {
        TTF_CloseFont(f);
        return false;
    }
    FoundFace& found = found_face();
    if (found.face) TTF_CloseFont(found.face);
    found.file = file;
    found.data = std::move(data);
    found.face = f;
    return true;
}

// The face has_chinese() kept for `file` (face 0 at 12 px), handed over; null when there is none.
TTF_Font* take_found_face(const std::string& file, int index) {
    FoundFace& found = found_face();
    if (!found.face || index != 0 || found.file != file) return nullptr;
    TTF_Font* f = found.face;
    found.face = nullptr;
    found.data.reset();
    return f;
}

} // namespace

Font::~Font() {
    if (TTF_WasInit())
        for (auto& [k, f] : _faces)
            if (f.face) TTF_CloseFont(f.face);
}

Ref<Font> Font::load(std::string_view path, std::string* error, int index) {
    g_default_worker.wait();
    return _load(path, error, index);
}

Ref<Font> Font::_load(std::string_view path, std::string* error, int index) {
    if (!ensure_ttf()) {
        if (error) *error = std::string("Font: SDL_ttf failed to start: ") + TTF_GetError();
        return nullptr;
    }
    std::string file(path);
    if (file.find("://") != std::string::npos) {
        std::string err;
        file = FileAccess::globalize(path, &err);
        if (file.empty()) {
            if (error) *error = "Font: refused path " + std::string(path) + (err.empty() ? "" : ": " + err);
            return nullptr;
        }
    }
    std::shared_ptr<const FontFileData> data = font_file_data(file);
    TTF_Font* probe = take_found_face(file, index);
    if (!probe) probe = open_face(data.get(), 12, index);
    if (!probe) {
        if (error) *error = "Font: cannot open " + std::string(path) + ": " + TTF_GetError();
        return nullptr;
    }
    Ref<Font> font(new Font());
    font->_file = file;
    font->_index = index;
    font->_data = std::move(data);
    font->_id = g_next_font_id.fetch_add(1);
    TTF_SetFontHinting(probe, TTF_HINTING_LIGHT);
    font->_faces[0] = {probe, 12};
    return font;
}

std::string Font::find_default_font_file(std::string* error) {
    g_default_worker.wait();
    return _find_default_font_file(error);
}

std::string Font::_find_default_font_file(std::string* error) {
    // Candidates in order of preference; the first with Chinese characters wins, so the folders are
    // only walked when neither the game's fonts nor the well-known ones will do.
    std::error_code ec;
    auto usable = [&](const std::string& c) {
        return !c.empty() && std::filesystem::is_regular_file(c, ec) && has_chinese(c);
    };
    // 1. Fonts shipped with the game.
    if (FileAccess::dir_exists("res://fonts")) {
        for (const std::string& name : FileAccess::list_dir("res://fonts", true))
            if (is_font_file(name))
                if (std::string c = FileAccess::globalize("res://fonts/" + name); usable(c)) return c;
    }
    // 2. Well-known system CJK fonts, the preferred one first.
    static const char* known[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/unifont/unifont.otf",
        "/usr/share/fonts/truetype/unifont/unifont.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    };
    for (const char* k : known)
        if (usable(k)) return k;
    // 3. Anything else in the system font folders.
    std::vector<std::string> dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
    std::string home = OS::get_environment("HOME");
    if (!home.empty()) {
        dirs.push_back(home + "/.local/share/fonts");
        dirs.push_back(home + "/.fonts");
    }
    for (const std::string& d : dirs) {
        std::vector<std::string> found;
        for (auto it = std::filesystem::recursive_directory_iterator(d, ec);
             !ec && it != std::filesystem::recursive_directory_iterator() && found.size() < 400; it.increment(ec)) {
            if (it->is_regular_file(ec) && is_font_file(it->path().filename().string()))
                found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        ec.clear();
        for (const std::string& c : found)
            if (usable(c)) return c;
    }
    if (error)
        *error = "Font: no font with Chinese characters found in data/fonts/ or the system font folders "
                 "(/usr/share/fonts, ~/.local/share/fonts); install fonts-wqy-microhei or put a .ttf/.ttc/.otf "
                 "file into data/fonts/";
    return {};
}

Ref<Font> Font::get_default() {
    g_default_worker.wait();
    return _search_default();
}

Ref<Font> Font::_search_default() {
    if (g_default || g_default_searched) return g_default;
    g_default_searched = true;
    std::string error;
    std::string file = _find_default_font_file(&error);
    if (file.empty()) {
        push_error(error);
        return nullptr;
    }
    g_default = _load(file, &error, 0);
    if (!g_default) push_error(error);
    return g_default;
}

void Font::prepare_default_in_background() {
    std::lock_guard<std::mutex> guard(g_default_worker.lock);
    if (g_default || g_default_searched || g_default_worker.thread.joinable()) return;
    g_default_worker.thread = std::thread([] {
        Ref<Font> font = _search_default();
        // A first glyph's metrics make the hinter look over the face's whole character map (a CJK
        // font's tens of thousands of characters) and measure its script's zones: done once per face,
        // and here rather than in the first frame's layout.
        if (font) font->get_char_advance(U'中', 12);
    });
}

void Font::finish_default_in_background() { g_default_worker.wait(); }

void Font::set_default(Ref<Font> font) {
    g_default_worker.wait();
    g_default = std::move(font);
    g_default_searched = true;
}

TTF_Font* Font::get_face(int pixel_size, int outline) const {
    pixel_size = clamp_size(pixel_size);
    outline = Math::clamp(outline, 0, 64);
    auto it = _faces.find(outline);
    if (it != _faces.end()) {
        Face& face = it->second;
        if (!face.face || face.size == pixel_size) return face.face;
        // The same face at another size: its tables and hinting analysis are kept.
        if (TTF_SetFontSize(face.face, pixel_size) != 0) {
            face.size = 0; // tried again next time
            return nullptr;
        }
        face.size = pixel_size;
        return face.face;
    }
    TTF_Font* f = ensure_ttf() ? open_face(_data.get(), pixel_size, _index) : nullptr;
    if (f) {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(f, outline);
    }
    _faces[outline] = {f, pixel_size}; // a failure is remembered too, so it is not retried every frame
    return f;
}

const Font::SizeInfo& Font::size_info(int size) const {
    size = clamp_size(size);
    auto it = _sizes.find(size);
    if (it != _sizes.end()) return *it->second;
    auto info = std::make_unique<SizeInfo>();
    TTF_Font* f = get_face(size);
    if (f) {
        info->ascent = float(TTF_FontAscent(f));
        info->descent = float(-TTF_FontDescent(f));
    } else {
        info->ascent = float(size) * 0.8f;
        info->descent = float(size) * 0.2f;
    }
    for (int c = 0; c < 128; ++c) info->ascii[c] = c >= 32 ? -1.0f : c == '\t' ? float(size) * 2.0f : 0.0f;
    const SizeInfo& ref = *info;
    _sizes[size] = std::move(info);
    return ref;
}

float Font::get_ascent(int size) const { return size_info(size).ascent; }
float Font::get_descent(int size) const { return size_info(size).descent; }
float Font::get_height(int size) const {
    const SizeInfo& s = size_info(size);
    return s.ascent + s.descent;
}

bool Font::has_char(char32_t cp) const {
    // Any size will do: the character map does not depend on it.
    auto it = _faces.find(0);
    TTF_Font* f = it != _faces.end() ? it->second.face : get_face(12);
    return f && TTF_GlyphIsProvided32(f, Uint32(cp));
}

float Font::get_char_advance(char32_t cp, int size) const {
    const SizeInfo& s = size_info(size);
    if (cp < 128 && s.ascii[cp] >= 0.0f) return s.ascii[cp];
    if (cp >= 128) {
        auto it = s.other.find(cp);
        if (it != s.other.end()) return it->second;
    }
    int adv = 0;
    TTF_Font* f = get_face(size);
    float v = 0.0f;
    if (f && TTF_GlyphMetrics32(f, Uint32(cp), nullptr, nullptr, nullptr, nullptr, &adv) == 0) v = float(adv);
    if (cp < 128)
        const_cast<SizeInfo&>(s).ascii[cp] = v;
    else
        const_cast<SizeInfo&>(s).other.emplace(cp, v);
    return v;
}

float Font::get_string_width(std::string_view text, int size) const {
    float w = 0.0f;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = Utf8::decode(text, pos);
        if (cp == '\n' || cp == '\r') continue;
        w += get_char_advance(cp, size);
    }
    return w;
}

Vector2 Font::get_string_size(std::string_view text, int size) const {
    return {get_string_width(text, size), get_height(size)};
}

std::vector<TextLine> Font::break_lines(std::string_view text, int size, float width, TextWrap wrap) const {
    const SizeInfo& s = size_info(size);
    (void)s;
    return break_text_lines(text, width, wrap, [this, size](char32_t cp) { return get_char_advance(cp, size); });
}

Vector2 Font::get_multiline_string_size(std::string_view text, int size, float width, TextWrap wrap, int max_lines,
                                        float line_spacing) const {
    std::vector<TextLine> lines = break_lines(text, size, width, wrap);
    size_t n = lines.size();
    if (max_lines > 0 && n > size_t(max_lines)) n = size_t(max_lines);
    float w = 0.0f;
    for (size_t i = 0; i < n; ++i) w = std::max(w, lines[i].width);
    float h = n == 0 ? 0.0f : float(n) * get_height(size) + float(n - 1) * line_spacing;
    return {w, h};
}
