#pragma once
// Named animations of texture frames for AnimatedSprite2D. A frame is a region of a texture (usually a
// cell of one SVG sheet) with a relative duration; a frame may carry an origin, the point of its cell
// that sits on the sprite's position. Shared between sprites; duplicate() gives a run-time copy.
//
// load_sheet() reads "<sheet>.frames.json" beside the sheet:
//   {"cell": [w, h], "origin": [x, y], "animations": [{"name", "row", "frames", "fps", "loop"}]}

#include "engine/render/texture.hpp"
#include "engine/scene/resource.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SpriteFrames : public Resource {
public:
    struct Frame {
        Ref<Texture2D> texture;
        Rect2 region;            // texture pixels; empty = the whole texture
        float duration = 1.0f;   // relative to 1 / fps
        bool has_origin = false; // with an origin, `centered` does not apply
        Vector2 origin;
    };
    struct Animation {
        float fps = 5.0f;
        bool loop = true;
        std::vector<Frame> frames;
    };

    SpriteFrames(); // holds one empty "default" animation
    std::string get_class() const override { return "SpriteFrames"; }
    std::shared_ptr<Resource> duplicate(bool deep = false) const override;

    void add_animation(const std::string& name);
    bool has_animation(const std::string& name) const { return _animations.count(name) != 0; }
    void remove_animation(const std::string& name) {
        _changed();
        _animations.erase(name);
    }
    void rename_animation(const std::string& from, const std::string& to);
    std::vector<std::string> get_animation_names() const; // sorted
    void clear_all() {
        _changed();
        _animations.clear();
    }

    void set_animation_speed(const std::string& anim, float fps);
    float get_animation_speed(const std::string& anim) const;
    void set_animation_loop(const std::string& anim, bool loop);
    bool get_animation_loop(const std::string& anim) const;

    void add_frame(const std::string& anim, const Frame& frame, int at = -1);
    void add_frame(const std::string& anim, Ref<Texture2D> texture, float duration = 1.0f, int at = -1);
    void remove_frame(const std::string& anim, int index);
    void clear(const std::string& anim);
    int get_frame_count(const std::string& anim) const;
    const Frame* get_frame(const std::string& anim, int index) const;
    Ref<Texture2D> get_frame_texture(const std::string& anim, int index) const;
    float get_frame_duration(const std::string& anim, int index) const;
    // Size of a frame (its region, else its texture).
    Vector2 get_frame_size(const std::string& anim, int index) const;

    // The animation of that name, or null. The pointer holds until the next change to these frames
    // (get_version() moves on every change), so a sprite may keep it while the version stays.
    const Animation* find_animation(const std::string& name) const { return _anim(name); }
    // Moves on every change of the animations or their frames; no two states of any SpriteFrames share
    // a version.
    uint64_t get_version() const { return _version.value; }

    // Loads a sheet ("res://assets/Enemies/slime/idle", extension optional) with its frames file.
    // Null with `error` set when the frames file is missing or malformed. Sheets animate monsters,
    // characters and effects in the world, so the picture is world art unless `use` says otherwise.
    static Ref<SpriteFrames> load_sheet(const std::string& sheet_path, std::string* error = nullptr,
                                        ArtUse use = ArtUse::WORLD);
    // Whether a frame shows the placeholder of a picture that could not be read: frames loaded from
    // packaged art are kept for reuse only when this is false.
    bool has_missing_texture() const;

private:
    // A version that moves on when it is bumped, copied or assigned: a copy of these frames, or frames
    // assigned over them, never share a version with a state a sprite may still hold pointers into.
    struct Version {
        uint64_t value = next();
        Version() = default;
        Version(const Version&) : value(next()) {}
        Version& operator=(const Version&) {
            value = next();
            return *this;
        }
        static uint64_t next();
    };
    // Every change goes through here before it is made: the version moves on.
    void _changed() { _version.value = Version::next(); }
    Animation* _anim(const std::string& name);
    const Animation* _anim(const std::string& name) const;
    std::map<std::string, Animation> _animations;
    Version _version;
};
