// CPU particles as drawn: living particles follow their step, the last one gone leaves nothing behind,
// and an emitter with nothing alive asks for no redraws.
#include "engine/render/render_test_support.hpp"

#include "engine/scene/cpu_particles_2d.hpp"

namespace {

class ParticlesTest : public RenderFixture {
protected:
    // A one-shot burst of still, white squares in world coordinates, about (x, y) of the view.
    CPUParticles2D* burst(Vector2 at) {
        auto* p = add<CPUParticles2D>(root());
        p->set_position(at);
        p->set_amount(6);
        p->set_lifetime(0.5);
        p->set_one_shot(true);
        p->set_explosiveness(1.0f);
        p->set_initial_velocity(0.0f, 0.0f);
        p->set_gravity({0, 0});
        p->set_scale_amount(6.0f, 6.0f);
        p->set_color(Color(1, 1, 1, 1));
        p->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_POINT);
        return p;
    }
    // Lit pixels and their mean x (-1 when none).
    static int lit(const Image& img, float* mean_x = nullptr) {
        int n = 0;
        double sum = 0;
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x)
                if (img.get_pixel(x, y).r > 0.5f) {
                    ++n;
                    sum += x;
                }
        if (mean_x) *mean_x = n ? float(sum / n) : -1.0f;
        return n;
    }
};

TEST_F(ParticlesTest, ABurstIsDrawnWhileAliveAndClearedWhenItEnds) {
    CPUParticles2D* p = burst({100, 80});
    tree.step(1);
    ASSERT_GT(p->get_alive_count(), 0);
    float first_x = 0;
    ASSERT_GT(lit(render(), &first_x), 0);
    // In world coordinates the particles stay where they were born while the emitter moves on.
    p->set_position({300, 80});
    tree.step(1);
    float moved_x = 0;
    ASSERT_GT(lit(render(), &moved_x), 0);
    EXPECT_NEAR(moved_x, first_x, 1.0f);
    // Past their lifetime nothing of them is drawn (each frame's list taken as the game takes it, so
    // what the last living frame drew is kept unless it is redrawn), and the idle emitter then asks for
    // no redraws.
    for (int frame = 0; frame < 40; ++frame) {
        tree.step(1);
        (void)order();
    }
    EXPECT_EQ(p->get_alive_count(), 0);
    EXPECT_EQ(lit(render()), 0);
    tree.step(1);
    EXPECT_FALSE(p->is_redraw_pending());
    // Started again, it draws again.
    p->restart();
    tree.step(1);
    EXPECT_GT(lit(render()), 0);
}

} // namespace
