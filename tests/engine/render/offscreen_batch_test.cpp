// Untextured batches drawn by the offscreen device: opaque pieces are written by the device itself, the
// rest by SDL's software renderer. Whatever the batch holds, the frame must be the very pixels the
// software renderer draws from the same triangles on its own.
#include <gtest/gtest.h>

#include "engine/render/image.hpp"
#include "engine/render/render_device.hpp"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Both renderers draw at this size, and the comparison relies on it: a frame is W * H * 4 bytes
// with no padding between rows.
constexpr int W = 320, H = 200;

// Indices count from the batch's own first vertex. `clipped` decides whether `clip` applies, so a
// clip with no area is still a clip and not the lack of one.
struct Batch {
    std::vector<RenderDevice::Vertex> vertices;
    std::vector<uint32_t> indices;
    bool clipped = false;
    Rect2i clip;
};

// Takes channels from 0 to 255. Dividing by 255 here and rounding after multiplying by 255 in
// draw_both gives the same whole number back.
Color byte_color(int r, int g, int b, int a) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

// `base` is read before the corners are pushed, so the indices name the new vertices: the second
// triangle of a batch gets 3, 4, 5.
void add_triangle(Batch& batch, Vector2 a, Vector2 b, Vector2 c, Color ca, Color cb, Color cc) {
    const uint32_t base = uint32_t(batch.vertices.size());
    batch.vertices.push_back({a.x, a.y, ca, 0, 0});
    batch.vertices.push_back({b.x, b.y, cb, 0, 0});
    batch.vertices.push_back({c.x, c.y, cc, 0, 0});
    batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2});
}

// Four corners from the top left, clockwise, as two triangles in the order given ("012 023" or the
// other diagonal), one colour or the last corner's own.
void add_quad(Batch& batch, Rect2 r, Color color, bool other_diagonal, Color last_corner) {
    const uint32_t base = uint32_t(batch.vertices.size());
    const Vector2 p[4] = {r.position, r.position + Vector2(r.size.x, 0), r.position + r.size,
                          r.position + Vector2(0, r.size.y)};
    // Only corner 3, the bottom left, can differ in colour. With the diagonal 0-2 it belongs to
    // the second triangle alone, so the first stays flat; with the diagonal 1-3 both triangles
    // contain it and both are shaded.
    for (int i = 0; i < 4; ++i) batch.vertices.push_back({p[i].x, p[i].y, i == 3 ? last_corner : color, 0, 0});
    if (other_diagonal)
        batch.indices.insert(batch.indices.end(), {base + 1, base + 2, base + 3, base + 1, base + 3, base});
    else
        batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A panel with round corners as the canvas draws one: a fan from a corner of the inner edge over the
// outline, then a border strip round it (quads on the straight sides, thin slivers round the corners).
void add_rounded_panel(Batch& batch, Rect2 r, float radius, float border, Color fill, Color edge) {
    // The two outlines are filled in step, so inner[i] and outer[i] lie on the same ray from a
    // corner's centre. The border strip pairs them by index.
    std::vector<Vector2> inner, outer;
    const Vector2 centres[4] = {r.position + Vector2(radius, radius), r.position + Vector2(r.size.x - radius, radius),
                                r.position + r.size - Vector2(radius, radius),
                                r.position + Vector2(radius, r.size.y - radius)};
    constexpr int STEPS = 6;
    // Both ends of each quarter turn are included, giving 4 * 7 = 28 points an outline. The step
    // from one corner's last point to the next corner's first is the straight side.
    for (int corner = 0; corner < 4; ++corner)
        for (int s = 0; s <= STEPS; ++s) {
            // With y pointing down, corner 0 starts at pi (pointing left) and ends at 1.5 pi
            // (pointing up), so the outline runs clockwise on the screen. Corner 3 ends at 3 pi,
            // pointing left again, ready to join the first point.
            const float angle = float(M_PI) * (1.0f + 0.5f * float(corner) + 0.5f * float(s) / STEPS);
            const Vector2 dir(std::cos(angle), std::sin(angle));
            // The border must not be wider than the radius, or the inner arc would turn inside
            // out. The first panel leaves 9.5 - 3.125 = 6.375.
            inner.push_back(centres[corner] + dir * (radius - border));
            outer.push_back(centres[corner] + dir * radius);
        }
    const uint32_t fan = uint32_t(batch.vertices.size());
    for (const Vector2& p : inner) batch.vertices.push_back({p.x, p.y, fill, 0, 0});
    // Each triangle shares the first inner point, which fills the shape without gaps or overlaps
    // because the outline is convex. 28 points give 26 triangles.
    for (uint32_t i = 1; i + 1 < inner.size(); ++i)
        batch.indices.insert(batch.indices.end(), {fan, fan + i, fan + i + 1});
    // The inner outline is pushed a second time because a vertex carries one colour: the fan's
    // copy has the fill, this one the edge colour. Outer points take the even offsets from
    // `strip`, inner ones the odd.
    const uint32_t strip = uint32_t(batch.vertices.size());
    for (size_t i = 0; i < outer.size(); ++i) {
        batch.vertices.push_back({outer[i].x, outer[i].y, edge, 0, 0});
        batch.vertices.push_back({inner[i].x, inner[i].y, edge, 0, 0});
    }
    const uint32_t n = uint32_t(outer.size());
    for (uint32_t i = 0; i < n; ++i) {
        // The remainder closes the ring: for i = 27 the next pair is 0, which makes the left side.
        // Each step is a quad of two triangles sharing the edge from a + 1 to b.
        const uint32_t a = strip + 2 * i, b = strip + 2 * ((i + 1) % n);
        batch.indices.insert(batch.indices.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
}

// The C++ standard fixes the number sequence of mt19937 for a given seed, while the results of its
// distribution classes are left to the library. Plain remainders keep the draws independent of
// that.
struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    float between(float lo, float hi) { return lo + (hi - lo) * float(gen() % 100000u) / 100000.0f; }
    int below(int n) { return int(gen() % uint32_t(n)); }
    // A colour that is not opaque gets an alpha of 0 to 254, so it can never turn out opaque by
    // chance.
    Color color(bool opaque) { return byte_color(below(256), below(256), below(256), opaque ? 255 : below(255)); }
    // The margin lets corners fall outside the frame on every side: with 30, x runs from -30 to
    // just under 350.
    Vector2 point(float margin) { return {between(-margin, W + margin), between(-margin, H + margin)}; }
};

// The frame drawn by the device, and by SDL's software renderer alone from the same calls (one
// geometry call a batch, as the device made them before), both over `background`.
struct Frames {
    // Rows from the top, four bytes a pixel in the order R, G, B, A. A side that could not be
    // drawn stays empty.
    std::vector<uint8_t> device, reference;
};

Frames draw_both(const std::vector<Batch>& batches, Color background) {
    Frames out;
    std::string error;
    auto device = RenderDevice::create_offscreen({W, H}, &error);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the function returns by hand. Both frames are then empty and would compare equal; this
    // line is what fails the test.
    EXPECT_TRUE(device) << error;
    if (!device) return out;
    device->clear(background);
    for (const Batch& b : batches) {
        // Set for each batch, with nullptr where there is no clip, so that a batch does not depend
        // on the one before it.
        device->set_clip(b.clipped ? &b.clip : nullptr);
        device->push_triangles(nullptr, BlendMode::MIX, b.vertices.data(), int(b.vertices.size()), b.indices.data(),
                               int(b.indices.size()));
        // Flushing after each batch matches the single SDL_RenderGeometry call it gets below.
        device->flush();
    }
    Image frame;
    EXPECT_TRUE(device->read_pixels(frame));
    out.device.assign(frame.data(), frame.data() + size_t(W) * H * 4);

    // The software renderer draws into this surface but does not own it, so the surface is freed
    // separately on each way out.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    EXPECT_TRUE(sdl) << SDL_GetError();
    if (!sdl) {
        if (surface) SDL_FreeSurface(surface);
        return out;
    }
    // Clamps, then rounds to the nearest step. Truncating could lose one step where the float
    // product falls just short of a whole number.
    const auto byte = [](float v) { return Uint8(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f)); };
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, byte(background.r), byte(background.g), byte(background.b), byte(background.a));
    SDL_RenderClear(sdl);
    for (const Batch& b : batches) {
        const SDL_Rect clip{b.clip.position.x, b.clip.position.y, b.clip.size.x, b.clip.size.y};
        SDL_RenderSetClipRect(sdl, b.clipped ? &clip : nullptr);
        std::vector<SDL_Vertex> vs;
        for (const RenderDevice::Vertex& v : b.vertices)
            vs.push_back({{v.x, v.y}, {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)}, {0, 0}});
        const std::vector<int> is(b.indices.begin(), b.indices.end());
        // Without a texture, SDL_RenderGeometry takes the renderer's draw blend mode. Left at the
        // NONE set for the background, translucent triangles would overwrite what lies under them
        // instead of blending.
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(sdl, nullptr, vs.data(), int(vs.size()), is.data(), int(is.size()));
    }
    out.reference.resize(size_t(W) * H * 4);
    // The surface is ARGB8888, but RGBA32 names a byte order, R first on any machine, so the bytes
    // line up with the device's.
    EXPECT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, out.reference.data(), W * 4), 0);
    // The renderer goes first, since it still refers to the surface.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    return out;
}

::testing::AssertionResult SamePixels(const Frames& f) {
    // Must come first: the loop uses the device frame's length to index both buffers.
    if (f.device.size() != f.reference.size()) return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0, first = -1;
    for (size_t i = 0; i < f.device.size(); i += 4)
        if (std::memcmp(&f.device[i], &f.reference[i], 4) != 0) {
            // Counts pixels, not bytes. The message turns it back into a position: 965 becomes x =
            // 965 % 320 = 5, y = 965 / 320 = 3.
            if (first < 0) first = int(i / 4);
            ++differing;
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    const size_t at = size_t(first) * 4;
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first % W << ","
                                         << first / W << ": device " << int(f.device[at]) << ","
                                         << int(f.device[at + 1]) << "," << int(f.device[at + 2]) << ","
                                         << int(f.device[at + 3]) << " against " << int(f.reference[at]) << ","
                                         << int(f.reference[at + 1]) << "," << int(f.reference[at + 2]) << ","
                                         << int(f.reference[at + 3]);
}

std::vector<Batch> panels() {
    Batch a, b;
    add_rounded_panel(a, Rect2({12.5f, 9.25f}, {290.75f, 170.5f}), 9.5f, 3.125f, byte_color(20, 22, 26, 255),
                      byte_color(107, 112, 133, 255));
    // This batch puts an opaque panel and one with a half-transparent fill into a single draw,
    // both lying over panel `a`.
    add_rounded_panel(b, Rect2({40.0f, 30.0f}, {120.0f, 60.0f}), 12.0f, 2.0f, byte_color(35, 38, 46, 255),
                      byte_color(90, 60, 40, 255));
    add_rounded_panel(b, Rect2({150.3f, 100.7f}, {101.1f, 50.9f}), 7.0f, 1.5f, byte_color(200, 30, 60, 128),
                      byte_color(250, 250, 250, 255));
    b.clipped = true;
    // Reaches to x = 230 and y = 140: the first panel of the batch stays whole, while the second,
    // which ends near 251 and 152, is cut on the right and at the bottom.
    b.clip = Rect2i({30, 20}, {200, 120});
    return {a, b};
}

std::vector<Batch> random_triangles(uint32_t seed, float margin, bool whole_pixels) {
    Rng rng(seed);
    std::vector<Batch> batches;
    for (int n = 0; n < 6; ++n) {
        Batch b;
        for (int t = 0; t < 40; ++t) {
            Vector2 p[3] = {rng.point(margin), rng.point(margin), rng.point(margin)};
            if (whole_pixels)
                for (Vector2& q : p) q = Vector2(std::floor(q.x), std::floor(q.y));
            // About two in three are opaque. Mixing both kinds in one batch makes the drawing
            // order matter, since blending over an opaque triangle differs from being covered by
            // it.
            const bool opaque = rng.below(3) != 0;
            const Color c = rng.color(opaque);
            const bool shaded = rng.below(6) == 0; // a corner of its own colour
            // The odd corner is drawn with the same `opaque`, so an opaque triangle keeps alpha
            // 255 at all corners even when shaded.
            add_triangle(b, p[0], p[1], p[2], c, c, shaded ? rng.color(opaque) : c);
        }
        if (n % 2 == 1) {
            b.clipped = true;
            // The clip starts in the top left quarter of the frame but may have no width or
            // height, or run past the far edges: x can reach 159 + 319 = 478.
            b.clip = Rect2i({rng.below(W / 2), rng.below(H / 2)}, {rng.below(W), rng.below(H)});
        }
        batches.push_back(b);
    }
    return batches;
}

std::vector<Batch> quads() {
    Rng rng(7);
    Batch b;
    for (int q = 0; q < 30; ++q) {
        // Sizes start at -3, so some rectangles are mirrored: their "top left" corner lies to the
        // right or below, and the winding may be reversed.
        const Rect2 r(rng.point(20.0f), Vector2(rng.between(-3.0f, 90.0f), rng.between(-3.0f, 60.0f)));
        const bool opaque = rng.below(4) != 0;
        const Color c = rng.color(opaque);
        add_quad(b, r, c, rng.below(2) == 0, rng.below(5) == 0 ? rng.color(opaque) : c);
    }
    add_quad(b, Rect2({0, 0}, {float(W), float(H)}), byte_color(20, 22, 26, 255), false, byte_color(20, 22, 26, 255));
    add_quad(b, Rect2({10.5f, 10.5f}, {0.0f, 40.0f}), byte_color(255, 0, 0, 255), false, byte_color(255, 0, 0, 255));
    // Spans x 60.2 to 60.6 and y 70.9 to 71.2, less than a pixel each way, yet it crosses the row
    // line at 71.
    add_quad(b, Rect2({60.2f, 70.9f}, {0.4f, 0.3f}), byte_color(0, 255, 0, 255), true, byte_color(0, 255, 0, 255));
    return {b};
}

std::vector<Batch> clips_and_edges() {
    std::vector<Batch> batches;
    const Color red = byte_color(230, 40, 40, 255), blue = byte_color(40, 40, 230, 255);
    // In order: the whole frame; over the top left corner, leaving 80 x 70 of it; over the bottom
    // right, leaving 50 x 40; no width; no height; wholly to the right of the frame.
    const Rect2i clips[] = {
        Rect2i({0, 0}, {W, H}),    Rect2i({-20, -10}, {100, 80}), Rect2i({W - 50, H - 40}, {90, 90}),
        Rect2i({50, 50}, {0, 40}), Rect2i({50, 50}, {40, 0}),     Rect2i({W + 5, 10}, {20, 20})};
    for (const Rect2i& clip : clips) {
        Batch b;
        add_triangle(b, {-30.0f, -30.0f}, {W + 30.0f, 20.0f}, {40.0f, H + 30.0f}, red, red, red);
        add_triangle(b, {W * 0.5f, 10.0f}, {W * 0.5f, 10.0f}, {W * 0.75f, 100.0f}, blue, blue, blue); // no area
        add_triangle(b, {5000.0f, -6000.0f}, {-5000.0f, 20.0f}, {100.0f, 9000.0f}, blue, blue, blue); // far out
        add_triangle(b, {100.0f, 100.0f}, {140.0f, 100.0f}, {100.0f, 140.0f}, blue, blue, blue);
        // Its colour differs from its neighbour's, so the frame shows which of the two took the
        // pixels along their common edge.
        add_triangle(b, {140.0f, 100.0f}, {140.0f, 140.0f}, {100.0f, 140.0f}, red, red, red); // shares the diagonal
        // A cast to int turns -0.9 into 0 where floor gives -1, so the two ways of rounding put
        // the left edge a pixel apart.
        add_triangle(b, {-0.9f, 150.0f}, {30.0f, 150.0f}, {-0.9f, 190.0f}, red, red, red);    // truncated to zero
        b.clipped = true;
        b.clip = clip;
        batches.push_back(b);
    }
    return batches;
}

TEST(OffscreenBatchTest, UntexturedBatchesDrawTheSoftwareRenderersOwnPixels) {
    struct Case {
        const char* what;
        std::vector<Batch> batches;
        Color background;
    };
    const Case cases[] = {
        {"rounded panels, opaque and half-transparent, one clipped", panels(), byte_color(70, 90, 110, 255)},
        {"opaque, translucent and shaded triangles mixed in batches", random_triangles(1, 30.0f, false),
         byte_color(10, 10, 10, 255)},
        {"the same on whole-pixel corners (edges through pixel centres)", random_triangles(2, 10.0f, true),
         byte_color(10, 10, 10, 255)},
        {"triangles over a half-transparent background", random_triangles(3, 30.0f, false),
         byte_color(200, 100, 50, 100)},
        {"rectangles of either diagonal, a corner coloured apart, thin and empty ones", quads(),
         byte_color(0, 0, 0, 255)},
        {"clips inside, across and past the frame, empty clips, degenerate and far triangles", clips_and_edges(),
         byte_color(0, 0, 0, 255)},
    };
    // Each case gets a new device and a new surface, so nothing carries over between cases, while
    // the batches within one are drawn over each other. EXPECT lets the remaining cases run after
    // a failure, and the trace names the one that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SamePixels(draw_both(c.batches, c.background)));
    }
}

} // namespace
