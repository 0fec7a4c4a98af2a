/*
 * Turns JSON text into values and back, and reads typed values out of them without throwing on bad
 * data. parse measures the nesting with a text scan before it builds anything, and stringify
 * writes the value out again. The keyed getters look the key up through find, then hand the value
 * to the matching to_ function, which falls back to the caller's default on a wrong kind. The
 * Base64 pair carries raw bytes as text. Nothing here keeps state beyond two constant empty
 * values.
 */
#include "engine/core/json.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JsonUtil {

int nesting_depth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that the quote in \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            // The depth counts the bracket just opened: {"a":[1]} reaches 2, a bare number stays
            // at 0. Mismatched brackets are left for the parser to refuse.
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

bool parse(std::string_view text, Json& out, std::string* error, int max_depth) {
    // The depth is found by a scan of the text first and the parse then runs without a per-value callback:
    // with one, the library looks through the parent list at the end of every object, which makes a long
    // list of small objects quadratic. Up to the first fault the scan sees the same strings as the parser,
    // so valid text is measured exactly and invalid text is refused either way.
    if (nesting_depth(text) > max_depth) {
        if (error) *error = "nesting deeper than " + std::to_string(max_depth);
        // Every failure resets `out` to null, so a caller cannot go on with an older value.
        out = Json();
        return false;
    }
    Json result = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (result.is_discarded()) {
        if (error) *error = "not valid JSON";
        out = Json();
        return false;
    }
    out = std::move(result);
    return true;
}

// The replace handler swaps invalid UTF-8 for the replacement character, where the library's
// default would throw. Other non-ASCII text is written unescaped.
std::string stringify(const Json& value, bool pretty) {
    return pretty ? value.dump(1, '\t', false, Json::error_handler_t::replace)
                  : value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool is_number(const Json& v) { return v.is_number(); }

namespace {
// NaN has no nearest integer and gives `def`, while infinities go to the end of the range on their
// side.
int64_t clamp_to_int(double d, int64_t def) {
    if (!std::isfinite(d)) return std::isnan(d) ? def : (d > 0 ? INT64_MAX : INT64_MIN);
    // As a double this constant rounds up to 2^63, one past INT64_MAX, so the cast below only
    // meets values that fit.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(d);
}
} // namespace

int64_t to_int(const Json& v, int64_t def) {
    if (v.is_number_integer()) {
        // The library counts unsigned numbers as integers too, so they are singled out first:
        // above INT64_MAX a direct read would turn negative.
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            return u > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(u);
        }
        return v.get<int64_t>();
    }
    if (v.is_number_float()) return clamp_to_int(std::trunc(v.get<double>()), def);
    return def;
}

// 2.5 gives 3 and -2.5 gives -3, where to_int gives 2 and -2.
int64_t to_int_rounded(const Json& v, int64_t def) {
    if (v.is_number_float()) return clamp_to_int(std::round(v.get<double>()), def);
    return to_int(v, def);
}

double to_float(const Json& v, double def) {
    if (v.is_number_unsigned()) return double(v.get<uint64_t>());
    if (v.is_number_integer()) return double(v.get<int64_t>());
    if (v.is_number_float()) return v.get<double>();
    return def;
}

bool to_bool(const Json& v, bool def) { return v.is_boolean() ? v.get<bool>() : def; }

std::string to_string(const Json& v, const std::string& def) { return v.is_string() ? v.get<std::string>() : def; }

namespace {
// The pointer leads into `obj` and lasts only while that value lives unchanged. A key holding null
// is found, so has answers true for it while get_int gives `def`.
const Json* find(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
} // namespace

int64_t get_int(const Json& obj, std::string_view key, int64_t def) {
    const Json* v = find(obj, key);
    return v ? to_int(*v, def) : def;
}
int64_t get_int_rounded(const Json& obj, std::string_view key, int64_t def) {
    const Json* v = find(obj, key);
    return v ? to_int_rounded(*v, def) : def;
}
double get_float(const Json& obj, std::string_view key, double def) {
    const Json* v = find(obj, key);
    return v ? to_float(*v, def) : def;
}
bool get_bool(const Json& obj, std::string_view key, bool def) {
    const Json* v = find(obj, key);
    return v ? to_bool(*v, def) : def;
}
std::string get_string(const Json& obj, std::string_view key, const std::string& def) {
    const Json* v = find(obj, key);
    return v ? to_string(*v, def) : def;
}
// The result refers into `obj` or to a static empty object, so calls can be chained without
// checks: get_int(get_object(root, "a"), "b") gives 0 when "a" is missing. Do not keep it from a
// temporary `obj`.
const Json& get_object(const Json& obj, std::string_view key) {
    static const Json empty = Json::object();
    const Json* v = find(obj, key);
    return (v && v->is_object()) ? *v : empty;
}
const Json& get_array(const Json& obj, std::string_view key) {
    static const Json empty = Json::array();
    const Json* v = find(obj, key);
    return (v && v->is_array()) ? *v : empty;
}
bool has(const Json& obj, std::string_view key) { return find(obj, key) != nullptr; }

// Counts as nesting_depth does: a scalar is 0, an empty array 1.
int depth(const Json& v) {
    if (!v.is_structured()) return 0;
    int deepest = 0;
    for (const auto& child : v) deepest = std::max(deepest, depth(child));
    return deepest + 1;
}

namespace {
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Accepts the URL-safe '-' and '_' as well, though base64_encode writes only '+' and '/'.
int b64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}
} // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from sign-extending over their neighbours.
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += B64[(n >> 6) & 63];
        out += B64[n & 63];
    }
    // One or two bytes remain: "M" becomes "TQ==", "Ma" becomes "TWE=".
    if (i < bytes.size()) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += (i + 1 < bytes.size()) ? B64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool base64_decode(std::string_view text, std::string& out) {
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        if (padding) return false;
        int v = b64_value(c);
        if (v < 0) return false;
        // Old bits fall off the top harmlessly, since at most the low 12 are still needed. For
        // "TQ", 19 * 64 + 16 = 1232 holds 12 bits, and 1232 >> 4 = 77 is 'M'.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return true;
}

} // namespace JsonUtil
