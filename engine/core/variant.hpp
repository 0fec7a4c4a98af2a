/*
 * Holds one value out of a fixed set of types, including arrays and maps of further values.
 * Constructors widen the incoming number types to int64 or double, so reading code has only one
 * integer and one floating type to handle. Callers either test the type and use the strict
 * getters, or use the conversions that take a fallback.
 */
#pragma once
// Loose values for metadata and dynamic properties. Saved data uses Json instead.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

class Variant;
using VariantArray = std::vector<Variant>;
using VariantMap = std::map<std::string, Variant>;

class Variant {
public:
    // Must list the types in the same order as the alternatives of _v, because get_type casts the
    // index straight to this enum.
    enum Type { NIL, BOOL, INT, FLOAT, STRING, VECTOR2, VECTOR2I, COLOR, OBJECT_ID, ARRAY, DICTIONARY };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v) : _v(v) {}
    Variant(int v) : _v(int64_t(v)) {}
    Variant(unsigned v) : _v(int64_t(v)) {}
    Variant(long v) : _v(int64_t(v)) {}
    Variant(long long v) : _v(int64_t(v)) {}
    Variant(unsigned long v) : _v(int64_t(v)) {}
    Variant(float v) : _v(double(v)) {}
    Variant(double v) : _v(v) {}
    // Without this overload a string literal would turn into a bool, since that built-in
    // conversion ranks above building a std::string. The pointer must not be null.
    Variant(const char* v) : _v(std::string(v)) {}
    Variant(std::string v) : _v(std::move(v)) {}
    Variant(Vector2 v) : _v(v) {}
    Variant(Vector2i v) : _v(v) {}
    Variant(Color v) : _v(v) {}
    Variant(ObjectID v) : _v(v) {}
    Variant(VariantArray v) : _v(std::move(v)) {}
    Variant(VariantMap v) : _v(std::move(v)) {}

    Type get_type() const { return Type(_v.index()); }
    bool is_nil() const { return _v.index() == NIL; }
    bool is_number() const { return _v.index() == INT || _v.index() == FLOAT; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(_v);
    }
    template <class T>
    const T& get() const {
        // Throws std::bad_variant_access if another type is stored. T must be an exact
        // alternative, so integers are read as int64_t and not int.
        return std::get<T>(_v);
    }
    template <class T>
    T& get() {
        return std::get<T>(_v);
    }

    // Conversions with a fallback for values of another type. Numbers convert into each other.
    bool as_bool(bool def = false) const;
    int64_t as_int(int64_t def = 0) const;
    double as_float(double def = 0.0) const;
    std::string as_string(const std::string& def = "") const;
    Vector2 as_vector2(Vector2 def = {}) const;
    Vector2i as_vector2i(Vector2i def = {}) const;
    Color as_color(Color def = {}) const;
    ObjectID as_object_id() const;
    const VariantArray& as_array() const;
    const VariantMap& as_map() const;

    // Text for logs and labels.
    std::string stringify() const;

    // The type counts as well as the value: an INT 1 differs from a FLOAT 1.0.
    bool operator==(const Variant& o) const { return _v == o._v; }
    bool operator!=(const Variant& o) const { return !(_v == o._v); }

private:
    // The monostate comes first, so a default-constructed Variant is NIL.
    std::variant<std::monostate, bool, int64_t, double, std::string, Vector2, Vector2i, Color, ObjectID, VariantArray,
                 VariantMap>
        _v;
};
