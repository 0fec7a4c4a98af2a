#pragma once
// Fonts through SDL_ttf. Sizes are logical pixels (7-16 in the game's interface); every size shares one
// face (set to the size asked for) and caches glyph advances, so measuring text is cheap and the face's
// tables and the hinter's look over the whole character map are built once, not once per size. Drawing renders glyphs
// at the size they cover on screen, so text stays sharp when the view is scaled up.
//
// The default font is the first font with Chinese glyphs found in data/fonts/ (res://fonts/), then in
// the system font folders (fonts-wqy-microhei); without one, get_default() logs a clear error once and
// answers null.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/text_layout.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A font file: "res://fonts/x.ttf" or an absolute path; face `index` of a collection (.ttc).
    static Ref<Font> load(std::string_view path, std::string* error = nullptr, int index = 0);
    static Ref<Font> get_default();
    // Starts finding and opening the default font on a worker thread (the start-up calls it first
    // thing, so the work overlaps the display's opening and the boot); get_default(), load() and
    // find_default_font_file() wait for it. Nothing when the default is already known or under way.
    static void prepare_default_in_background();
    // Waits until that worker is done (nothing when none was started). The start-up calls it on its way
    // out: the worker reads tables that are themselves statics, gone after main.
    static void finish_default_in_background();
    static void set_default(Ref<Font> font); // tests and the theme may replace it
    // The file get_default() would use, or "" with `error` explaining what was searched.
    static std::string find_default_font_file(std::string* error = nullptr);

    const std::string& get_file() const { return _file; }
    uint32_t get_id() const { return _id; }

    float get_ascent(int size) const;
    float get_descent(int size) const; // positive: pixels below the baseline
    float get_height(int size) const;  // ascent + descent: the height of one line
    bool has_char(char32_t cp) const;
    float get_char_advance(char32_t cp, int size) const;
    float get_string_width(std::string_view text, int size) const;  // one line, '\n' ignored
    Vector2 get_string_size(std::string_view text, int size) const; // one line: width x line height

    // Lines of `text` wrapped to `width` (no wrap when width <= 0 or wrap is OFF).
    std::vector<TextLine> break_lines(std::string_view text, int size, float width,
                                      TextWrap wrap = TextWrap::WORD_SMART) const;
    // Size of the wrapped text: the widest line by the number of lines (at most `max_lines` when > 0)
    // times the line height plus `line_spacing` between lines.
    Vector2 get_multiline_string_size(std::string_view text, int size, float width = -1.0f,
                                      TextWrap wrap = TextWrap::WORD_SMART, int max_lines = -1,
                                      float line_spacing = 0.0f) const;

    // Backend access: the face at a pixel size with an outline thickness (opened on demand). Valid
    // until the next call: faces are shared between sizes.
    TTF_Font* get_face(int pixel_size, int outline = 0) const;

private:
    Font() = default;
    // The public entry points without waiting for the worker (which uses these itself).
    static Ref<Font> _load(std::string_view path, std::string* error, int index);
    static std::string _find_default_font_file(std::string* error);
    static Ref<Font> _search_default();
    struct SizeInfo {
        float ascent = 0, descent = 0;
        // Advances of the ASCII characters, each measured the first time it is asked for (negative:
        // not yet): a glyph's metrics cost the hinter a look at its outline, and a size's first text
        // uses a handful of the 96.
        float ascii[128];
        std::unordered_map<char32_t, float> other;
    };
    const SizeInfo& size_info(int size) const;

    std::string _file;
    int _index = 0;
    uint32_t _id = 0;
    // The font file, mapped (or read) once and shared by every size and outline of every Font
    // made from it; faces read from it in memory.
    std::shared_ptr<const struct FontFileData> _data;
    // One face per outline thickness, at the size it was last asked for.
    struct Face {
        TTF_Font* face = nullptr; // null: the file would not open (remembered, not retried every frame)
        int size = 0;
    };
    mutable std::unordered_map<int, Face> _faces; // key: outline thickness
    mutable std::unordered_map<int, std::unique_ptr<SizeInfo>> _sizes;
};
