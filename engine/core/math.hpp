/*
 * Provides small value types for 2D geometry and colour on top of scalar helpers in Math. The
 * helpers compute in double, while vectors, rectangles, transforms and colours store float. Apart
 * from the compound assignments, operations leave their operands alone and return a new value.
 * Rect2 builds on Vector2 for its corners, and Transform2D uses Vector2 for its basis columns and
 * origin. Sizes of rectangles are taken as non-negative and nothing here normalises them.
 */
#pragma once
// 2D maths used everywhere: vectors, rectangles, transforms and colours.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Math {
inline constexpr double PI = 3.14159265358979323846;
inline constexpr double TAU = 6.28318530717958647692;
inline constexpr double CMP_EPSILON = 0.00001;

template <class T>
constexpr T clamp(T v, T lo, T hi) {
    // NaN fails both comparisons and comes back unchanged.
    return v < lo ? lo : (v > hi ? hi : v);
}
// `t` is not clamped, so values outside 0 to 1 extrapolate.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
// An empty range gives 0 instead of dividing by zero.
inline double inverse_lerp(double a, double b, double v) { return a == b ? 0.0 : (v - a) / (b - a); }
inline double deg_to_rad(double d) { return d * PI / 180.0; }
inline double rad_to_deg(double r) { return r * 180.0 / PI; }
// Never overshoots for a non-negative `delta`: from 3 to 10 by 4 gives 7, then 10.
inline double move_toward(double from, double to, double delta) {
    return std::abs(to - from) <= delta ? to : from + (to > from ? delta : -delta);
}
// The result takes the sign of `y`, where std::fmod keeps that of `x`: fposmod(-1, 360) is 359,
// not -1.
inline double fposmod(double x, double y) {
    double v = std::fmod(x, y);
    if ((v < 0 && y > 0) || (v > 0 && y < 0)) v += y;
    return v;
}
// The integer form of fposmod: posmod(-1, 8) is 7. `y` must not be 0, as integer division by zero
// is undefined.
inline int64_t posmod(int64_t x, int64_t y) {
    int64_t v = x % y;
    if ((v < 0 && y > 0) || (v > 0 && y < 0)) v += y;
    return v;
}
// `lo` is inside the range and `hi` wraps back to it: with 0 and 360, 370 gives 10, -10 gives 350
// and 360 gives 0.
inline double wrapf(double v, double lo, double hi) {
    double range = hi - lo;
    return range == 0.0 ? lo : lo + fposmod(v - lo, range);
}
inline bool is_equal_approx(double a, double b, double eps = CMP_EPSILON) {
    // Needed for equal infinities, whose difference is NaN and would fail the test below.
    if (a == b) return true;
    // The tolerance grows with `a` but never drops below `eps`: by default it is 0.01 at 1000 and
    // 0.00001 near zero.
    double tolerance = std::max(eps, std::abs(a) * eps);
    return std::abs(a - b) < tolerance;
}
inline bool is_zero_approx(double a) { return std::abs(a) < CMP_EPSILON; }
// Halves go up, also below zero: with step 1, 2.5 gives 3 and -2.5 gives -2. A step of 0 leaves
// the value alone.
inline double snapped(double v, double step) { return step != 0.0 ? std::floor(v / step + 0.5) * step : v; }
// Linear volume to decibels; silence is -80 dB.
inline double linear_to_db(double v) { return v <= 0.0001 ? -80.0 : 20.0 * std::log10(v); }
// The cut at -80 dB makes silence exactly 0; the formula alone would leave 0.0001.
inline double db_to_linear(double db) { return db <= -80.0 ? 0.0 : std::pow(10.0, db / 20.0); }
// The signed shortest turn, from -PI up to but not including PI. From 0 to 270 degrees, diff is
// 270, doubled and wrapped it is 180, and 180 - 270 = -90. A half turn comes out as -PI.
inline double angle_difference(double from, double to) {
    double diff = fposmod(to - from, TAU);
    return fposmod(2.0 * diff, TAU) - diff;
}
// Takes the short way round but does not wrap the result: halfway from 350 to 10 degrees is 360.
inline double lerp_angle(double from, double to, double t) { return from + angle_difference(from, to) * t; }
inline int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
} // namespace Math

// Arithmetic works per component, also between two vectors: `*` is not the dot product. Equality
// is exact, so computed positions are better compared with is_equal_approx.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    // Any pair of numbers (int, float, double, mixed) converts to float coordinates.
    template <class A, class B, class = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B>>>
    constexpr Vector2(A px, B py) : x(float(px)), y(float(py)) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2& operator*=(const Vector2& o) {
        x *= o.x;
        y *= o.y;
        return *this;
    }
    Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float length_squared() const { return x * x + y * y; }
    Vector2 normalized() const {
        float l = length();
        // A zero vector stays zero instead of becoming NaN, so direction_to between equal points
        // is zero too.
        return l > 0.0f ? Vector2{x / l, y / l} : Vector2{};
    }
    constexpr float dot(const Vector2& o) const { return x * o.x + y * o.y; }
    constexpr float cross(const Vector2& o) const { return x * o.y - y * o.x; }
    float angle() const { return std::atan2(y, x); }
    // The signed angle from this vector to `o`. Both terms carry the same product of lengths, so
    // neither vector has to be normalised: (1, 0) to (0, 1) has cross 1 and dot 0, giving PI / 2.
    float angle_to(const Vector2& o) const { return std::atan2(cross(o), dot(o)); }
    float angle_to_point(const Vector2& p) const { return (p - *this).angle(); }
    Vector2 rotated(float r) const {
        float c = std::cos(r), s = std::sin(r);
        return {x * c - y * s, x * s + y * c};
    }
    float distance_to(const Vector2& o) const { return (o - *this).length(); }
    constexpr float distance_squared_to(const Vector2& o) const { return (o - *this).length_squared(); }
    Vector2 direction_to(const Vector2& o) const { return (o - *this).normalized(); }
    constexpr Vector2 lerp(const Vector2& to, float t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
    Vector2 move_toward(const Vector2& to, float delta) const {
        Vector2 d = to - *this;
        float len = d.length();
        // The tiny-length test prevents a division by zero distance even when `delta` is negative.
        return (len <= delta || len < 1e-6f) ? to : *this + d / len * delta;
    }
    Vector2 limit_length(float max_len) const {
        float l = length();
        // Only shortens: (3, 4) has length 5, so a limit of 2.5 halves it to (1.5, 2).
        return (l > max_len && l > 0.0f) ? *this * (max_len / l) : *this;
    }
    // A quarter turn by a negative angle: (1, 0) becomes (0, -1), the opposite of rotated(PI / 2).
    constexpr Vector2 orthogonal() const { return {y, -x}; }
    Vector2 abs() const { return {std::fabs(x), std::fabs(y)}; }
    Vector2 floor() const { return {std::floor(x), std::floor(y)}; }
    Vector2 round() const { return {std::round(x), std::round(y)}; }
    // Removes the part along `n`, which must have length 1, as for bounce and reflect. With n =
    // (0, 1), (3, 4) slides to (3, 0).
    Vector2 slide(const Vector2& n) const { return *this - n * dot(n); }
    // Turns back the part along `n` and keeps the rest: with n = (0, 1), (3, 4) becomes (3, -4).
    Vector2 bounce(const Vector2& n) const { return -reflect(n); }
    // Mirrors across the line along `n`, so it keeps the part along `n` and flips the rest: with n
    // = (0, 1), (3, 4) becomes (-3, 4).
    Vector2 reflect(const Vector2& n) const { return n * 2.0f * dot(n) - *this; }
    bool is_zero_approx() const { return Math::is_zero_approx(x) && Math::is_zero_approx(y); }
    bool is_equal_approx(const Vector2& o) const {
        return Math::is_equal_approx(x, o.x) && Math::is_equal_approx(y, o.y);
    }
    static Vector2 from_angle(float a) { return {std::cos(a), std::sin(a)}; }
};
constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

struct Vector2i {
    int x = 0;
    int y = 0;
    constexpr Vector2i() = default;
    constexpr Vector2i(int px, int py) : x(px), y(py) {}
    constexpr Vector2i operator+(const Vector2i& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2i operator-(const Vector2i& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2i operator*(int s) const { return {x * s, y * s}; }
    constexpr Vector2i operator-() const { return {-x, -y}; }
    Vector2i& operator+=(const Vector2i& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2i& operator-=(const Vector2i& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vector2i& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2i& o) const { return !(*this == o); }
    // Orders by row first, then by column, so sorted cells run line by line.
    constexpr bool operator<(const Vector2i& o) const { return y != o.y ? y < o.y : x < o.x; }
    constexpr Vector2 to_vector2() const { return {float(x), float(y)}; }
    // Floors before the cast, which alone would cut toward zero: -0.5 belongs to cell -1, not 0.
    static Vector2i from_vector2_floor(const Vector2& v) { return {int(std::floor(v.x)), int(std::floor(v.y))}; }
};

struct Vector2iHash {
    size_t operator()(const Vector2i& v) const noexcept {
        // Each coordinate fills its own half of the 64-bit key. Without the uint32_t cast a
        // negative y would sign-extend over the bits of x.
        return std::hash<uint64_t>()((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
    }
};

struct Rect2 {
    Vector2 position;
    Vector2 size;
    constexpr Rect2() = default;
    constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    constexpr Vector2 end() const { return position + size; }
    constexpr Vector2 get_center() const { return position + size * 0.5f; }
    constexpr float get_area() const { return size.x * size.y; }
    // The near edges count as inside and the far ones as outside, so a point on the shared border
    // of two adjoining rectangles belongs to one of them.
    constexpr bool has_point(const Vector2& p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    // Touching edges do not count: for x spans 0 to 10 and 10 to 15, 10 < 10 fails.
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    // Shared edges are allowed here, so a rectangle encloses itself.
    constexpr bool encloses(const Rect2& o) const {
        return o.position.x >= position.x && o.position.y >= position.y &&
               o.position.x + o.size.x <= position.x + size.x && o.position.y + o.size.y <= position.y + size.y;
    }
    // An empty rectangle still counts with its position: merging with a default Rect2 stretches
    // the result to (0, 0).
    Rect2 merge(const Rect2& o) const {
        Vector2 p{std::min(position.x, o.position.x), std::min(position.y, o.position.y)};
        Vector2 e{std::max(end().x, o.end().x), std::max(end().y, o.end().y)};
        return {p, e - p};
    }
    Rect2 intersection(const Rect2& o) const {
        // Without overlap the result is the zero rectangle at the origin, as the subtraction below
        // would give a size that is zero or negative.
        if (!intersects(o)) return {};
        Vector2 p{std::max(position.x, o.position.x), std::max(position.y, o.position.y)};
        Vector2 e{std::min(end().x, o.end().x), std::min(end().y, o.end().y)};
        return {p, e - p};
    }
    Rect2 expand(const Vector2& p) const {
        Vector2 b{std::min(position.x, p.x), std::min(position.y, p.y)};
        Vector2 e{std::max(end().x, p.x), std::max(end().y, p.y)};
        return {b, e - b};
    }
    // Moves every edge outward: growing (10, 10, 4, 4) by 2 gives (8, 8, 8, 8). A negative `by`
    // shrinks.
    constexpr Rect2 grow(float by) const { return {position - Vector2{by, by}, size + Vector2{by * 2, by * 2}}; }
    constexpr bool operator==(const Rect2& o) const { return position == o.position && size == o.size; }
    constexpr bool operator!=(const Rect2& o) const { return !(*this == o); }
};

struct Rect2i {
    Vector2i position;
    Vector2i size;
    constexpr Rect2i() = default;
    constexpr Rect2i(Vector2i p, Vector2i s) : position(p), size(s) {}
    constexpr Rect2i(int x, int y, int w, int h) : position(x, y), size(w, h) {}
    // One past the last cell: a rectangle at 0 with width 3 covers 0 to 2 and ends at 3.
    constexpr Vector2i end() const { return position + size; }
    constexpr bool has_point(const Vector2i& p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    constexpr bool operator==(const Rect2i& o) const { return position == o.position && size == o.size; }
};

// 2D affine transform stored as two basis columns and an origin.
struct Transform2D {
    // Where the unit steps along each axis land; the defaults make the identity.
    Vector2 x{1.0f, 0.0f};
    Vector2 y{0.0f, 1.0f};
    Vector2 origin;

    constexpr Transform2D() = default;
    constexpr Transform2D(Vector2 px, Vector2 py, Vector2 o) : x(px), y(py), origin(o) {}
    Transform2D(float rotation, Vector2 position) : Transform2D(rotation, Vector2{1.0f, 1.0f}, position) {}
    Transform2D(float rotation, Vector2 scale, Vector2 position) {
        float c = std::cos(rotation), s = std::sin(rotation);
        // Scaling whole columns means that points are scaled first and rotated after: a quarter
        // turn with scale (2, 1) takes (1, 0) to (0, 2).
        x = Vector2{c, s} * scale.x;
        y = Vector2{-s, c} * scale.y;
        origin = position;
    }
    static Transform2D translation(Vector2 p) { return {{1, 0}, {0, 1}, p}; }

    // For directions and sizes, which the origin must not shift; xform is for points.
    constexpr Vector2 basis_xform(const Vector2& v) const { return x * v.x + y * v.y; }
    constexpr Vector2 xform(const Vector2& v) const { return basis_xform(v) + origin; }
    // The right-hand transform applies first: (a * b).xform(v) equals a.xform(b.xform(v)), up to
    // rounding. Its columns are directions and skip the origin, while its origin is mapped as a
    // point.
    Transform2D operator*(const Transform2D& o) const { return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)}; }
    float determinant() const { return x.x * y.y - x.y * y.x; }
    Transform2D affine_inverse() const {
        float det = determinant();
        // A transform that flattens the plane has no inverse; the result is then all zeros and
        // maps every point to zero.
        float idet = det != 0.0f ? 1.0f / det : 0.0f;
        Transform2D r;
        r.x = {y.y * idet, -x.y * idet};
        r.y = {-y.x * idet, x.x * idet};
        // Reads the new r.x and r.y, so it has to follow them.
        r.origin = -(r.basis_xform(origin));
        return r;
    }
    // Computes the inverse on each call; for many points, take affine_inverse once.
    Vector2 xform_inv(const Vector2& v) const { return affine_inverse().xform(v); }
    float get_rotation() const { return std::atan2(x.y, x.x); }
    Vector2 get_scale() const {
        // A mirrored transform shows as a negative y scale, because get_rotation reads only the x
        // column.
        float sign = determinant() < 0 ? -1.0f : 1.0f;
        return {x.length(), y.length() * sign};
    }
    Vector2 get_origin() const { return origin; }
    bool operator==(const Transform2D& o) const { return x == o.x && y == o.y && origin == o.origin; }
};

// Channels are floats with 1 as full strength, and nothing clamps them until to_html. The default
// is opaque white, which leaves another colour unchanged under `*`.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float pr, float pg, float pb, float pa = 1.0f) : r(pr), g(pg), b(pb), a(pa) {}

    // "#RRGGBB", "#RRGGBBAA", "RRGGBB" or "#RGB"; invalid text gives `fallback`.
    static Color from_html(std::string_view html, Color fallback = Color(0, 0, 0, 1));
    static bool html_is_valid(std::string_view html);
    static constexpr Color from_rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    std::string to_html(bool with_alpha = true) const;

    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha along with the colour channels; follow it with with_alpha to keep the opacity.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }
    constexpr Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    constexpr Color with_alpha(float pa) const { return {r, g, b, pa}; }
    bool is_equal_approx(const Color& o) const {
        return Math::is_equal_approx(r, o.r) && Math::is_equal_approx(g, o.g) && Math::is_equal_approx(b, o.b) &&
               Math::is_equal_approx(a, o.a);
    }
};
