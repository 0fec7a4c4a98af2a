/*
 * Reads typed values out of the player profile and turns lists back into JSON. The scalar and list
 * readers go through one lookup that loads the profile first and yields null for a missing key, so
 * absent or wrongly typed data ends as the caller's default or an empty list.
 */
#include "src/scenes/entities/player/player_profile_access.hpp"

#include <algorithm>
#include <cmath>

namespace {
bool is_number(const Json& v) { return v.is_number() && !v.is_boolean(); }
} // namespace

const Json& PlayerProfileAccess::profile_value(const char* key) {
    static const Json null_value;
    ensure_persisted_profile_loaded();
    const Json& profile = profile_data();
    if (!profile.is_object()) return null_value;
    auto it = profile.find(key);
    return it == profile.end() ? null_value : *it;
}

// The default is clamped too: with a range of 1 to 10, a stored 25 gives 10 and a default of 0
// gives 1. Requires lo <= hi.
int64_t PlayerProfileAccess::clamped_int(const char* key, int64_t lo, int64_t hi, int64_t def) {
    const Json& v = profile_value(key);
    const int64_t value = is_number(v) ? JsonUtil::to_int(v, def) : def;
    return std::clamp(value, lo, hi);
}

double PlayerProfileAccess::floor_float(const char* key, double lo, double def) {
    const Json& v = profile_value(key);
    const double value = is_number(v) ? JsonUtil::to_float(v, def) : def;
    // Tested before the floor because max would let infinity through.
    return std::isfinite(value) ? std::max(lo, value) : def;
}

bool PlayerProfileAccess::flag(const char* key, bool def) {
    const Json& v = profile_value(key);
    return v.is_boolean() ? v.get<bool>() : def;
}

std::vector<int64_t> PlayerProfileAccess::int_list(const char* key) {
    std::vector<int64_t> out;
    const Json& v = profile_value(key);
    if (!v.is_array()) return out;
    // Entries below 1 are raised, not dropped, so positions hold: [0, -3, 5] gives 1, 1, 5.
    for (const Json& e : v) out.push_back(std::max<int64_t>(1, JsonUtil::to_int(e, 1)));
    return out;
}

std::vector<std::string> PlayerProfileAccess::text_list(const char* key) {
    std::vector<std::string> out;
    const Json& v = profile_value(key);
    if (!v.is_array()) return out;
    for (const Json& e : v) {
        std::string text;
        if (e.is_string()) {
            text = e.get<std::string>();
        } else if (e.is_number_integer()) {
            text = std::to_string(e.get<int64_t>());
        } else if (!e.is_null()) {
            text = e.dump();
        }
        text = trim(text);
        // Null entries end here as empty text and are dropped, so indexes can shift.
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

std::string PlayerProfileAccess::trim(const std::string& text) {
    const char* ws = " \t\r\n\f\v";
    const size_t begin = text.find_first_not_of(ws);
    // Blank text must stop here, since substr would throw on npos.
    if (begin == std::string::npos) return "";
    const size_t end = text.find_last_not_of(ws);
    return text.substr(begin, end - begin + 1);
}

Json PlayerProfileAccess::to_json_list(const std::vector<std::string>& list) {
    // Starting from an array makes an empty list [] instead of null.
    Json out = Json::array();
    for (const std::string& s : list) out.push_back(s);
    return out;
}

Json PlayerProfileAccess::to_json_list(const std::vector<int64_t>& list) {
    Json out = Json::array();
    for (int64_t v : list) out.push_back(v);
    return out;
}
