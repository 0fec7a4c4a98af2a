/*
 * Holds named animations, each a list of frames with a speed and a loop flag, and builds them from
 * a sheet's JSON description. Editing methods look the animation up first, and an unknown name
 * leaves everything as it was; readers answer such a name with a neutral value. load_sheet()
 * checks the description before it asks for the texture, then cuts one row of equal cells per
 * animation, every frame sharing that texture. Parsed descriptions are kept between calls, but
 * each call builds a new SpriteFrames.
 */
#include "engine/scene/sprite_frames.hpp"

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"

#include <atomic>
#include <filesystem>
#include <unordered_map>

namespace {
namespace fs = std::filesystem;
// A parsed description together with the file time and size it was read at; both must still match
// for it to be used again.
struct ParsedSheet {
    fs::file_time_type stamp;
    std::uintmax_t bytes = 0;
    Json json;
};
} // namespace

SpriteFrames::SpriteFrames() { _animations["default"] = Animation(); }

uint64_t SpriteFrames::Version::next() {
    // One count for every SpriteFrames (sheets may be loaded off the main thread).
    static std::atomic<uint64_t> count{0};
    // fetch_add returns the old value, so the first number handed out is 1. Relaxed order is
    // enough for distinct numbers, but it orders no other memory between threads.
    return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::shared_ptr<Resource> SpriteFrames::duplicate(bool) const {
    // Frames hold textures, which are shared read-only pictures in either case.
    auto copy = std::make_shared<SpriteFrames>(*this);
    copy->set_path("");
    return copy;
}

SpriteFrames::Animation* SpriteFrames::_anim(const std::string& name) {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : &it->second;
}
const SpriteFrames::Animation* SpriteFrames::_anim(const std::string& name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : &it->second;
}

void SpriteFrames::add_animation(const std::string& name) {
    if (has_animation(name)) return;
    _changed();
    _animations[name] = Animation();
}

void SpriteFrames::rename_animation(const std::string& from, const std::string& to) {
    auto it = _animations.find(from);
    // An existing target name is left alone, so a rename never overwrites another animation.
    if (it == _animations.end() || from == to || has_animation(to)) return;
    _changed();
    _animations[to] = std::move(it->second);
    // Erased by key because inserting the new name may have invalidated the iterator in a hashing
    // map.
    _animations.erase(from);
}

std::vector<std::string> SpriteFrames::get_animation_names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : _animations) out.push_back(k);
    return out;
}

void SpriteFrames::set_animation_speed(const std::string& anim, float fps) {
    if (Animation* a = _anim(anim)) {
        _changed();
        a->fps = std::max(0.0f, fps);
    }
}
float SpriteFrames::get_animation_speed(const std::string& anim) const {
    const Animation* a = _anim(anim);
    return a ? a->fps : 0.0f;
}
void SpriteFrames::set_animation_loop(const std::string& anim, bool loop) {
    if (Animation* a = _anim(anim)) {
        _changed();
        a->loop = loop;
    }
}
bool SpriteFrames::get_animation_loop(const std::string& anim) const {
    const Animation* a = _anim(anim);
    return a ? a->loop : false;
}

// Inserts before position `at`; a negative or past-the-end position appends. With three frames, 1
// makes the new frame the second, while -1 or 3 puts it last. The frame's duration is stored as
// given here.
void SpriteFrames::add_frame(const std::string& anim, const Frame& frame, int at) {
    Animation* a = _anim(anim);
    if (!a) return;
    _changed();
    if (at < 0 || at >= int(a->frames.size()))
        a->frames.push_back(frame);
    else
        a->frames.insert(a->frames.begin() + at, frame);
}

void SpriteFrames::add_frame(const std::string& anim, Ref<Texture2D> texture, float duration, int at) {
    Frame f;
    f.texture = std::move(texture);
    // Zero, negative and NaN durations all fail this comparison and become 1.
    f.duration = duration > 0.0f ? duration : 1.0f;
    add_frame(anim, f, at);
}

void SpriteFrames::remove_frame(const std::string& anim, int index) {
    Animation* a = _anim(anim);
    if (a && index >= 0 && index < int(a->frames.size())) {
        _changed();
        a->frames.erase(a->frames.begin() + index);
    }
}

// Empties the frame list only: the animation keeps its name, speed and loop flag.
void SpriteFrames::clear(const std::string& anim) {
    if (Animation* a = _anim(anim)) {
        _changed();
        a->frames.clear();
    }
}

int SpriteFrames::get_frame_count(const std::string& anim) const {
    const Animation* a = _anim(anim);
    return a ? int(a->frames.size()) : 0;
}

const SpriteFrames::Frame* SpriteFrames::get_frame(const std::string& anim, int index) const {
    const Animation* a = _anim(anim);
    if (!a || index < 0 || index >= int(a->frames.size())) return nullptr;
    // Points into the animation's own vector, so adding or removing frames there can leave the
    // pointer dangling. Don't hold it across edits.
    return &a->frames[size_t(index)];
}

Ref<Texture2D> SpriteFrames::get_frame_texture(const std::string& anim, int index) const {
    const Frame* f = get_frame(anim, index);
    return f ? f->texture : nullptr;
}

float SpriteFrames::get_frame_duration(const std::string& anim, int index) const {
    const Frame* f = get_frame(anim, index);
    return f ? f->duration : 1.0f;
}

Vector2 SpriteFrames::get_frame_size(const std::string& anim, int index) const {
    const Frame* f = get_frame(anim, index);
    if (!f) return {};
    // A region counts only when both its sides are positive; otherwise the frame is as large as
    // its whole texture.
    if (f->region.size.x > 0 && f->region.size.y > 0) return f->region.size;
    return f->texture ? f->texture->get_size() : Vector2();
}

bool SpriteFrames::has_missing_texture() const {
    // Looks for placeholder textures only; a frame with no texture at all is not reported.
    for (const auto& [name, anim] : _animations)
        for (const Frame& f : anim.frames)
            if (f.texture && f.texture->is_placeholder()) return true;
    return false;
}

// Returns null on failure and fills `error` if the caller gave one. The path may be given with or
// without its picture extension: "hero.png", "hero.svg" and "hero" all lead to "hero.frames.json".
Ref<SpriteFrames> SpriteFrames::load_sheet(const std::string& sheet_path, std::string* error, ArtUse use) {
    std::string base = sheet_path;
    for (const char* ext : {".svg", ".png"}) {
        size_t n = std::char_traits<char>::length(ext);
        if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) base.resize(base.size() - n);
    }
    const std::string frames_path = base + ".frames.json";
    std::string text, err;
    // Sheets are loaded whenever a monster or an effect is made: the parsed description is kept per
    // file and read again only when the file's time or size changes.
    const std::string real = FileAccess::globalize(frames_path);
    // A failed time or size query, or an empty real path, is not an error here. It only bypasses
    // the kept descriptions, and the text is then read through FileAccess on every call.
    std::error_code ec;
    const auto stamp = real.empty() ? fs::file_time_type() : fs::last_write_time(real, ec);
    const auto bytes = ec || real.empty() ? std::uintmax_t(0) : fs::file_size(real, ec);
    static std::unordered_map<std::string, ParsedSheet> parsed;
    ParsedSheet* known = nullptr;
    if (!ec && !real.empty())
        if (auto it = parsed.find(real); it != parsed.end() && it->second.stamp == stamp && it->second.bytes == bytes)
            known = &it->second;
    Json fresh;
    if (known == nullptr) {
        if (!FileAccess::read_text(frames_path, text, &err)) {
            if (error) *error = "SpriteFrames: cannot read " + frames_path + (err.empty() ? "" : ": " + err);
            return nullptr;
        }
        if (!JsonUtil::parse(text, fresh, &err) || !fresh.is_object()) {
            if (error)
                *error = "SpriteFrames: " + frames_path + " is not a JSON object" + (err.empty() ? "" : ": " + err);
            return nullptr;
        }
        // Kept as soon as it parses as an object, before the cell and animation checks. A
        // description that fails those gives the same error next time without being read again,
        // until its stamp or size changes. Read and parse failures are not kept.
        if (!ec && !real.empty()) known = &(parsed[real] = ParsedSheet{stamp, bytes, fresh});
    }
    const Json& j = known != nullptr ? known->json : fresh;
    // Reads the first two elements of an array. When the key is missing or the array too short it
    // returns false and leaves `out` untouched, which is how an optional origin differs from a
    // given one.
    auto pair = [&](const char* key, Vector2& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_array() || it->size() < 2) return false;
        out = {float(JsonUtil::to_float((*it)[0], 0.0)), float(JsonUtil::to_float((*it)[1], 0.0))};
        return true;
    };
    Vector2 cell, origin;
    if (!pair("cell", cell) || cell.x <= 0 || cell.y <= 0) {
        if (error) *error = "SpriteFrames: " + frames_path + " needs \"cell\": [w, h] with positive sizes";
        return nullptr;
    }
    bool has_origin = pair("origin", origin);
    auto anims = j.find("animations");
    if (anims == j.end() || !anims->is_array()) {
        if (error) *error = "SpriteFrames: " + frames_path + " needs an \"animations\" list";
        return nullptr;
    }
    Ref<Texture2D> sheet = TextureLoader::load(base, use);
    auto frames = std::make_shared<SpriteFrames>();
    frames->_changed();
    // Drops the "default" animation the constructor made, so the result holds only what the sheet
    // lists.
    frames->_animations.clear();
    for (const Json& a : *anims) {
        if (!a.is_object()) continue;
        std::string name = JsonUtil::get_string(a, "name", "");
        if (name.empty()) continue;
        int row = int(JsonUtil::get_int(a, "row", 0));
        int count = int(JsonUtil::get_int(a, "frames", 1));
        Animation anim;
        anim.fps = float(JsonUtil::get_float(a, "fps", 5.0));
        anim.loop = JsonUtil::get_bool(a, "loop", true);
        // A count of zero or less still adds the animation, with no frames.
        for (int i = 0; i < std::max(0, count); ++i) {
            Frame f;
            f.texture = sheet;
            // Columns follow the frame number and the row is fixed: with 32x48 cells, row 2 and
            // frame 3 give a region at (96, 96).
            f.region = Rect2(cell.x * float(i), cell.y * float(row), cell.x, cell.y);
            f.has_origin = has_origin;
            f.origin = origin;
            anim.frames.push_back(f);
        }
        // When two entries share a name, the later one replaces the earlier.
        frames->_animations[name] = std::move(anim);
    }
    frames->set_path(base);
    return frames;
}
