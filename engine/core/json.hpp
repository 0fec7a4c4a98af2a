#pragma once
// JSON for everything that is saved or read from a file. Object keys stay sorted, so equal content gives
// equal text. Numbers read from files may be integers or reals: read them through JsonUtil.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace JsonUtil {
// Parses without throwing. Rejects trailing garbage and nesting deeper than `max_depth`.
bool parse(std::string_view text, Json& out, std::string* error = nullptr, int max_depth = 512);
// The deepest nesting of arrays and objects in a JSON text, counted outside strings, without parsing it.
int nesting_depth(std::string_view text);
// Pretty text is indented with one tab per level; compact text has no spaces. Both are deterministic.
std::string stringify(const Json& value, bool pretty = false);

bool is_number(const Json& v); // integer or real, never bool
// Integer or real; reals truncate toward zero after clamping to the int64 range. Others give `def`.
int64_t to_int(const Json& v, int64_t def = 0);
// Like to_int but rounds half away from zero.
int64_t to_int_rounded(const Json& v, int64_t def = 0);
double to_float(const Json& v, double def = 0.0);
bool to_bool(const Json& v, bool def = false);
std::string to_string(const Json& v, const std::string& def = "");

// Keyed reads from an object; a missing key, a non-object or a wrong kind give `def`.
int64_t get_int(const Json& obj, std::string_view key, int64_t def = 0);
int64_t get_int_rounded(const Json& obj, std::string_view key, int64_t def = 0);
double get_float(const Json& obj, std::string_view key, double def = 0.0);
bool get_bool(const Json& obj, std::string_view key, bool def = false);
std::string get_string(const Json& obj, std::string_view key, const std::string& def = "");
// The value at `key` when it is an object (array); otherwise an empty object (array).
const Json& get_object(const Json& obj, std::string_view key);
const Json& get_array(const Json& obj, std::string_view key);
bool has(const Json& obj, std::string_view key);

int depth(const Json& v);
std::string base64_encode(std::string_view bytes);
// Answers false on text that is not Base64.
bool base64_decode(std::string_view text, std::string& out);
} // namespace JsonUtil
