// Large, mostly empty sheets of frames are kept sparse and drawn a region at a time: what they draw,
// with every effect, is the same pixel for pixel as the picture laid out whole, the effects made for
// the drawn frames stay few, and region uploads that are no longer drawn are let go.
#include "engine/render/render_test_support.hpp"

#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"

#include <cmath>

namespace {

// A sheet of 8 x 4 cells of 128 x 128 pixels (2 MB whole), each cell holding a small figure with a
// gradient, a half-transparent band and a hole, different in each cell; the rest is clear, but for a
// clear pixel beside each figure that keeps a colour (as a rasteriser leaves them).
Image frame_sheet() {
    Image img(1024, 512);
    for (int cell = 0; cell < 32; ++cell) {
        const int cx = (cell % 8) * 128 + 34 + cell % 5, cy = (cell / 8) * 128 + 36 + cell % 3;
        img.set_pixel(cx - 1, cy + 5, Color(0.9f, 0.1f, 0.3f, 0.0f));
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 40; ++x) {
                if (x > 18 && x < 26 && y > 30 && y < 36) continue; // a hole
                const float band = (y / 10) % 2 == 0 ? 1.0f : 0.5f;
                img.set_pixel(cx + x, cy + y, Color(float(x) / 48.0f, float(y) / 70.0f, float(cell) / 32.0f, band));
            }
    }
    return img;
}

class SheetRegionsTest : public RenderFixture {
protected:
    Sprite2D* sprite(const Ref<Texture2D>& sheet, int frame, Node* parent = nullptr) {
        auto* s = add<Sprite2D>(parent != nullptr ? parent : root());
        s->set_texture(sheet);
        s->set_hframes(8);
        s->set_vframes(4);
        s->set_frame(frame);
        return s;
    }
    // Where two pictures differ, for the message.
    static ::testing::AssertionResult SamePixels(const Image& a, const Image& b) {
        if (a.get_size() != b.get_size()) return ::testing::AssertionFailure() << "sizes differ";
        for (int y = 0; y < a.get_height(); ++y)
            for (int x = 0; x < a.get_width(); ++x)
                if (a.get_pixel_rgba8(x, y) != b.get_pixel_rgba8(x, y))
                    return ::testing::AssertionFailure() << "first difference at " << x << "," << y;
        return ::testing::AssertionSuccess();
    }
};

TEST(SparseImageTest, ReadsGiveThePixelsOfThePictureItWasMadeFrom) {
    const Image dense = frame_sheet();
    const SparseImage sparse(dense);
    EXPECT_EQ(sparse.get_size(), dense.get_size());
    EXPECT_LT(sparse.stored_bytes() * 2, size_t(1024) * 512 * 4); // the clear cells are not kept
    struct Case {
        const char* what;
        Rect2i rect;
    };
    const Case cases[] = {
        {"one frame", {128, 0, 128, 128}},
        {"across tile edges", {31, 33, 70, 65}},
        {"a clear pixel with a colour", {161, 41, 2, 2}},
        {"a clear part", {0, 300, 20, 20}},
        {"one pixel", {37, 50, 1, 1}},
        {"past the right and bottom edges", {1000, 500, 40, 40}},
        {"past the left and top edges", {-8, -5, 40, 40}},
        {"the whole picture", {0, 0, 1024, 512}},
    };
    for (const Case& c : cases) {
        const Image got = sparse.get_region(c.rect);
        ASSERT_EQ(got.get_size(), c.rect.size) << c.what;
        Image want(c.rect.size.x, c.rect.size.y);
        want.blit_rect(dense, c.rect, {0, 0});
        bool same = true;
        for (int y = 0; y < c.rect.size.y && same; ++y)
            for (int x = 0; x < c.rect.size.x && same; ++x) {
                same = got.get_pixel_rgba8(x, y) == want.get_pixel_rgba8(x, y);
                if (!same) ADD_FAILURE() << c.what << ": differs at " << x << "," << y;
            }
        EXPECT_EQ(sparse.get_pixel(c.rect.position.x, c.rect.position.y),
                  dense.get_pixel(c.rect.position.x, c.rect.position.y))
            << c.what;
    }
    const Image whole = sparse.to_image();
    EXPECT_EQ(std::vector<uint8_t>(whole.data(), whole.data() + 1024 * 512 * 4),
              std::vector<uint8_t>(dense.data(), dense.data() + 1024 * 512 * 4));
}

TEST(SparseImageTest, OnlyLargeMostlyEmptyPicturesAreKeptSparse) {
    struct Case {
        const char* what;
        Image image;
        bool sparse;
    };
    Image full(1024, 512, Color(0.3f, 0.4f, 0.5f, 1.0f));
    Image small(256, 256);
    small.fill_rect(Rect2i(0, 0, 10, 10), Color(1, 0, 0, 1));
    const Case cases[] = {
        {"a sheet of frames", frame_sheet(), true},
        {"a large opaque picture", full, false},
        {"a small picture", small, false},
    };
    for (const Case& c : cases) {
        const Ref<Texture2D> t = Texture2D::create_from_image(c.image);
        EXPECT_EQ(t->is_sparse(), c.sparse) << c.what;
        EXPECT_EQ(t->get_pixel_size(), c.image.get_size()) << c.what;
        // Laid out whole on request, with the same pixels.
        EXPECT_EQ(t->get_pixels().get_pixel_rgba8(40, 30), c.image.get_pixel_rgba8(40, 30)) << c.what;
        EXPECT_FALSE(t->is_sparse()) << c.what;
    }
}

TEST(RegionCoordinateTest, TheBackendSamplesTheSamePixelsOfTheRegion) {
    // The backend takes pixel trunc(u * size) and widths trunc(u1 * size - trunc(u0 * size)); both must
    // come out the same on the region as on the whole picture, for frames whose edges lie on pixel edges
    // (flipped or not) and for coordinates inside pixels, on pictures of many widths.
    RandomNumberGenerator rng(11);
    for (int full : {64, 100, 1000, 1280, 1728, 3968, 4095}) {
        for (int frame = 0; frame < 300; ++frame) {
            const int k0 = int(rng.randi_range(0, full - 1));
            const int w = int(rng.randi_range(1, std::min(400, full - k0)));
            std::vector<float> us = {float(k0) / float(full), float(k0 + w) / float(full)};
            if (frame % 2 == 1) std::swap(us[0], us[1]);
            if (frame % 3 == 0) us.push_back(float(rng.randf_range(double(k0) / full, double(k0 + w) / full)));
            std::vector<float> moved(us.size());
            int start = 0, size = 0;
            ASSERT_TRUE(RenderDevice::fit_region(us.data(), us.size(), full, start, size, moved.data()))
                << full << " " << k0 << " " << w;
            // The region holds every pixel sampled, one more each side, and not much more.
            EXPECT_LE(start, std::max(0, k0 - 1)) << full << " " << k0;
            EXPECT_GE(start + size, std::min(full, k0 + w + 1)) << full << " " << k0;
            EXPECT_LE(size, w + 2 + 32) << full << " " << k0;
            for (size_t i = 0; i < us.size(); ++i) {
                EXPECT_EQ(int(moved[i] * float(size)), int(us[i] * float(full)) - start) << full << " " << us[i];
                for (size_t j = 0; j < us.size(); ++j) {
                    const int whole_x = int(us[i] * float(full)), region_x = int(moved[i] * float(size));
                    EXPECT_EQ(int(us[j] * float(full) - float(whole_x)), int(moved[j] * float(size) - float(region_x)))
                        << full << " " << us[i] << " " << us[j];
                }
            }
        }
    }
}

TEST_F(SheetRegionsTest, FramesDrawTheSameAsTheSheetLaidOutWhole) {
    struct Case {
        const char* what;
        Vector2 scale;
        float rotation;
        bool flip_h;
        TextureFilter filter;
        void (*effects)(CanvasEffects&);
    };
    const Case cases[] = {
        {"plain", {1, 1}, 0.0f, false, TextureFilter::NEAREST, [](CanvasEffects&) {}},
        {"shrunk as a window draws oversampled art",
         {0.3125f, 0.3125f},
         0.0f,
         false,
         TextureFilter::LINEAR,
         [](CanvasEffects&) {}},
        {"grown", {1.7f, 1.7f}, 0.0f, false, TextureFilter::NEAREST, [](CanvasEffects&) {}},
        {"flipped", {0.8f, 0.8f}, 0.0f, true, TextureFilter::LINEAR, [](CanvasEffects&) {}},
        {"turned", {0.9f, 0.9f}, 0.6f, false, TextureFilter::NEAREST, [](CanvasEffects&) {}},
        {"hit flash",
         {0.5f, 0.5f},
         0.0f,
         false,
         TextureFilter::LINEAR,
         [](CanvasEffects& fx) {
             fx.flash_amount = 0.7f;
             fx.flash_color = Color(1, 1, 1, 1);
         }},
        {"outline and glow",
         {0.5f, 0.5f},
         0.0f,
         true,
         TextureFilter::NEAREST,
         [](CanvasEffects& fx) {
             fx.outline_width = 1.0f;
             fx.glow_amount = 0.8f;
         }},
        {"dissolving",
         {0.6f, 0.6f},
         0.0f,
         false,
         TextureFilter::LINEAR,
         [](CanvasEffects& fx) { fx.dissolve_amount = 0.45f; }},
        {"dissolving with a flash, turned",
         {0.6f, 0.6f},
         0.3f,
         false,
         TextureFilter::NEAREST,
         [](CanvasEffects& fx) {
             fx.dissolve_amount = 0.3f;
             fx.flash_amount = 0.5f;
         }},
        {"silhouette",
         {0.5f, 0.5f},
         0.0f,
         false,
         TextureFilter::NEAREST,
         [](CanvasEffects& fx) {
             fx.silhouette = true;
             fx.silhouette_color = Color(0.2f, 0.9f, 0.4f, 0.8f);
         }},
    };
    for (const Case& c : cases) {
        Node* holder = add<Node2D>(root());
        const Ref<Texture2D> sheet = Texture2D::create_from_image(frame_sheet());
        sheet->set_filter(c.filter);
        ASSERT_TRUE(sheet->is_sparse()) << c.what;
        for (int i = 0; i < 6; ++i) {
            Sprite2D* s = sprite(sheet, i * 5 + 1, holder);
            s->set_position({60.0f + float(i) * 70.3f, 80.6f + float(i % 2) * 90.2f});
            s->set_scale(c.scale);
            s->set_rotation(c.rotation);
            s->set_flip_h(c.flip_h);
            c.effects(s->effects());
        }
        const Image by_region = render();
        EXPECT_TRUE(sheet->is_sparse()) << c.what << ": drawing laid the sheet out whole";
        sheet->get_pixels(); // laid out whole: drawn from one upload of the picture
        ASSERT_FALSE(sheet->is_sparse());
        EXPECT_TRUE(SamePixels(by_region, render())) << c.what;
        root()->remove_child(holder);
    }
}

TEST_F(SheetRegionsTest, EffectsOfASheetStayFewWhileTheyPlay) {
    const Ref<Texture2D> sheet = Texture2D::create_from_image(frame_sheet());
    Sprite2D* s = sprite(sheet, 0);
    std::string error;
    auto device = RenderDevice::create_offscreen({480, 270}, &error);
    ASSERT_TRUE(device) << error;
    CanvasRenderer renderer;
    DrawList list;
    auto draw = [&] {
        renderer.build(root(), list);
        renderer.render(list, *device, 0.0);
    };
    // A flash over every frame of a running animation, then a death that dissolves all the way.
    s->effects().flash_amount = 1.0f;
    for (int frame = 0; frame < 32; ++frame) {
        s->set_frame(frame);
        draw();
        EXPECT_LE(sheet->get_effect_count(), Texture2D::KEPT_SILHOUETTES) << frame;
    }
    s->effects().flash_amount = 0.0f;
    for (int step = 1; step < 64; ++step) {
        s->effects().dissolve_amount = float(step) / 64.0f;
        draw();
        EXPECT_LE(sheet->get_effect_count(), Texture2D::KEPT_SILHOUETTES + Texture2D::KEPT_DISSOLVES) << step;
    }
    // The frame drawn last, the sheet itself never uploaded whole.
    EXPECT_GE(device->get_region_upload_count(), 1u);
    EXPECT_TRUE(sheet->is_sparse());
}

TEST_F(SheetRegionsTest, RegionsNoLongerDrawnAreLetGo) {
    const Ref<Texture2D> sheet = Texture2D::create_from_image(frame_sheet());
    Sprite2D* s = sprite(sheet, 3);
    std::string error;
    auto device = RenderDevice::create_offscreen({480, 270}, &error);
    ASSERT_TRUE(device) << error;
    CanvasRenderer renderer;
    DrawList list;
    auto draw = [&] {
        renderer.build(root(), list);
        renderer.render(list, *device, 0.0);
        Image out;
        EXPECT_TRUE(device->read_pixels(out));
        return out;
    };
    const Image first = draw();
    s->set_frame(4);
    draw();
    EXPECT_EQ(device->get_region_upload_count(), 2u);
    // Frame 4 goes on being drawn; frame 3 is let go after a while.
    for (int i = 0; i < 120 * (RenderDevice::REGION_KEEP_COLLECTIONS + 2); ++i) {
        if (i % 120 == 0) draw();
        device->collect_garbage();
    }
    EXPECT_EQ(device->get_region_upload_count(), 1u);
    // Drawn again, it is uploaded again with the same pixels.
    s->set_frame(3);
    EXPECT_TRUE(SamePixels(draw(), first));
    EXPECT_EQ(device->get_region_upload_count(), 2u);
}

} // namespace
