/*
 * Reads loosely typed values without throwing: each conversion checks the stored type first and
 * returns a fallback when it does not fit. Booleans and numbers convert among themselves, and so
 * do the two vector types, while text is never parsed into a number. Stringify calls itself for
 * nested arrays and maps.
 */
#include "engine/core/variant.hpp"

#include <sstream>

// A string or container gives def, whatever it holds; only zero and false count as false.
bool Variant::as_bool(bool def) const {
    switch (get_type()) {
    case BOOL: return get<bool>();
    case INT: return get<int64_t>() != 0;
    case FLOAT: return get<double>() != 0.0;
    default: return def;
    }
}

int64_t Variant::as_int(int64_t def) const {
    switch (get_type()) {
    case INT: return get<int64_t>();
    case FLOAT: {
        double d = get<double>();
        // NaN is the one value unequal to itself, and it has no integer form.
        if (d != d) return def;
        // Casting a double outside the int64 range is undefined, so values are clamped just short
        // of the limit of about 9.223e18. Inside it the cast drops the fraction: 3.9 gives 3 and
        // -3.9 gives -3.
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return int64_t(d);
    }
    case BOOL: return get<bool>() ? 1 : 0;
    default: return def;
    }
}

double Variant::as_float(double def) const {
    switch (get_type()) {
    case INT: return double(get<int64_t>());
    case FLOAT: return get<double>();
    case BOOL: return get<bool>() ? 1.0 : 0.0;
    default: return def;
    }
}

std::string Variant::as_string(const std::string& def) const { return get_type() == STRING ? get<std::string>() : def; }

Vector2 Variant::as_vector2(Vector2 def) const {
    if (is<Vector2>()) return get<Vector2>();
    if (is<Vector2i>()) return get<Vector2i>().to_vector2();
    return def;
}

Vector2i Variant::as_vector2i(Vector2i def) const {
    if (is<Vector2i>()) return get<Vector2i>();
    if (is<Vector2>()) return {int(get<Vector2>().x), int(get<Vector2>().y)};
    return def;
}

Color Variant::as_color(Color def) const { return is<Color>() ? get<Color>() : def; }

ObjectID Variant::as_object_id() const { return is<ObjectID>() ? get<ObjectID>() : ObjectID(); }

const VariantArray& Variant::as_array() const {
    // Static, so the returned reference stays valid when the type does not match. Otherwise it
    // points into this Variant and lasts only while that value is kept.
    static const VariantArray empty;
    return is<VariantArray>() ? get<VariantArray>() : empty;
}

const VariantMap& Variant::as_map() const {
    static const VariantMap empty;
    return is<VariantMap>() ? get<VariantMap>() : empty;
}

std::string Variant::stringify() const {
    std::ostringstream out;
    switch (get_type()) {
    case NIL: return "<null>";
    case BOOL: return get<bool>() ? "true" : "false";
    case INT: return std::to_string(get<int64_t>());
    // The stream's default is six significant digits, so 0.1234567 prints as 0.123457 and 2.0 as
    // 2. The text cannot restore the exact value.
    case FLOAT: out << get<double>(); return out.str();
    case STRING: return get<std::string>();
    case VECTOR2: out << "(" << get<Vector2>().x << ", " << get<Vector2>().y << ")"; return out.str();
    case VECTOR2I: out << "(" << get<Vector2i>().x << ", " << get<Vector2i>().y << ")"; return out.str();
    case COLOR: return std::string("#").append(get<Color>().to_html());
    case OBJECT_ID: return "<Object#" + std::to_string(get<ObjectID>().value) + ">";
    case ARRAY: {
        out << "[";
        bool first = true;
        for (const auto& v : get<VariantArray>()) {
            out << (first ? "" : ", ") << v.stringify();
            first = false;
        }
        out << "]";
        return out.str();
    }
    case DICTIONARY: {
        out << "{";
        bool first = true;
        // The map is sorted, so the same contents print in the same key order. Strings appear
        // without quotes or escapes.
        for (const auto& [k, v] : get<VariantMap>()) {
            out << (first ? "" : ", ") << k << ": " << v.stringify();
            first = false;
        }
        out << "}";
        return out.str();
    }
    }
    return "";
}
