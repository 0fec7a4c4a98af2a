// Parts whose per-frame hook has nothing to do rest in the tree's per-frame lists (an idle emitter, a stopped
// timer, a sprite or an animation player that does not play or runs on the other hook) and wake when they
// have work again: after a long rest they count, play and emit as if they had never rested, a part woken in
// a step by a node before it still runs in that step (and one woken by a node after it in the next, as
// before), and a class built on one of them, doing more in its own hook, keeps being called.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/time.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"

namespace {

// Enough frames for a resting entry to pile up past the compaction of the lists, so that it is dropped.
constexpr int LONG_REST = 120;

struct VirtualClock {
    VirtualClock() { Time::use_virtual_clock(true); }
    ~VirtualClock() { Time::use_virtual_clock(false); }
};

TEST(RestingHooks, ATimerSwitchedToTheOtherHookCountsThereAtOnce) {
    VirtualClock clock;
    struct Case {
        Timer::TimerProcessCallback first, then;
    };
    for (const Case c : {Case{Timer::TIMER_PROCESS_IDLE, Timer::TIMER_PROCESS_PHYSICS},
                         Case{Timer::TIMER_PROCESS_PHYSICS, Timer::TIMER_PROCESS_IDLE}}) {
        SceneTree tree;
        // Many timers, so the lists hold enough entries for a compaction to drop the resting ones.
        std::vector<Timer*> timers;
        int ticks = 0;
        for (int i = 0; i < 80; ++i) {
            Timer* t = tree.get_root()->make_child<Timer>();
            t->set_timer_process_callback(c.first);
            t->set_wait_time(0.25);
            t->timeout.connect([&ticks] { ++ticks; });
            t->start();
            timers.push_back(t);
        }
        tree.step(LONG_REST); // 2 s: 8 timeouts each on the first hook
        EXPECT_EQ(ticks, 80 * 8) << int(c.first);
        for (Timer* t : timers) t->set_timer_process_callback(c.then);
        ticks = 0;
        tree.step(60); // 1 s on the other hook: 4 more each, none lost to the switch
        EXPECT_EQ(ticks, 80 * 4) << int(c.then);
        for (Timer* t : timers) t->set_timer_process_callback(c.first);
        ticks = 0;
        tree.step(LONG_REST); // and back again, after the other entry was dropped in turn
        EXPECT_EQ(ticks, 80 * 8) << int(c.first);
    }
}

TEST(RestingHooks, AnAnimationPlayerSwitchedToTheOtherHookPlaysThereAtOnce) {
    VirtualClock clock;
    SceneTree tree;
    std::vector<AnimationPlayer*> players;
    std::vector<double> at(80, 0.0);
    for (size_t i = 0; i < at.size(); ++i) {
        AnimationPlayer* p = tree.get_root()->make_child<AnimationPlayer>();
        auto anim = std::make_shared<Animation>();
        anim->set_length(100.0);
        const int track = anim->add_value_track(
            ".", "x", [&at, i](const Variant& v) { at[i] = v.as_float(); }, Animation::INTERPOLATION_LINEAR);
        anim->insert_value_key(track, 0.0, 0.0);
        anim->insert_value_key(track, 100.0, 100.0);
        p->add_animation("run", anim);
        p->play("run");
        players.push_back(p);
    }
    tree.step(LONG_REST); // 2 s on the idle hook
    EXPECT_NEAR(at.front(), 2.0, 1e-6);
    for (AnimationPlayer* p : players) p->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_PHYSICS);
    tree.step(60); // 1 s of physics steps
    EXPECT_NEAR(at.front(), 3.0, 1e-6);
    EXPECT_NEAR(at.back(), 3.0, 1e-6);
    for (AnimationPlayer* p : players) p->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_IDLE);
    tree.step(LONG_REST);
    EXPECT_NEAR(at.front(), 5.0, 1e-6);
    // Manual: neither hook advances it.
    for (AnimationPlayer* p : players) p->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
    tree.step(60);
    EXPECT_NEAR(at.front(), 5.0, 1e-6);
}

// A burst that counts its own frames in its hook, as a death burst frees itself once its time is up.
class CountingBurst : public CPUParticles2D {
public:
    int frames = 0;
    void _process(double delta) override {
        CPUParticles2D::_process(delta);
        ++frames;
    }
};

TEST(RestingHooks, AnIdleEmitterRestsTillRestartedAndOneBuiltOnItKeepsItsHook) {
    VirtualClock clock;
    SceneTree tree;
    std::vector<CPUParticles2D*> plain;
    for (int i = 0; i < 80; ++i) {
        auto* p = tree.get_root()->make_child<CPUParticles2D>();
        p->set_one_shot(true);
        p->set_amount(4);
        p->set_lifetime(0.2);
        p->set_explosiveness(1.0f);
        plain.push_back(p);
    }
    auto* counting = tree.get_root()->make_child<CountingBurst>();
    counting->set_one_shot(true);
    counting->set_lifetime(0.2);
    tree.step(1);
    EXPECT_GT(plain.front()->get_alive_count(), 0);
    tree.step(LONG_REST); // the bursts are long over: the plain emitters rest
    EXPECT_EQ(plain.front()->get_alive_count(), 0);
    EXPECT_FALSE(plain.front()->is_emitting());
    EXPECT_EQ(counting->frames, LONG_REST + 1);
    for (CPUParticles2D* p : plain) p->restart();
    tree.step(1);
    EXPECT_EQ(plain.front()->get_alive_count(), 4);
    EXPECT_EQ(plain.back()->get_alive_count(), 4);
    tree.step(LONG_REST);
    for (CPUParticles2D* p : plain) p->set_emitting(true);
    tree.step(1);
    EXPECT_EQ(plain.back()->get_alive_count(), 4);
    EXPECT_EQ(counting->frames, 2 * LONG_REST + 3);
}

// Starts its timer, or plays its sprite, from its own hook on the frame asked for.
class Starter : public Node {
public:
    Timer* timer = nullptr;
    AnimatedSprite2D* sprite = nullptr;
    int on_frame = -1;
    int frame = 0;
    void _process(double) override {
        if (frame++ != on_frame) return;
        if (timer != nullptr) timer->start();
        if (sprite != nullptr) sprite->play("run");
    }
};

TEST(RestingHooks, APartWokenInAStepRunsInThatStepOnlyWhenItsWakerCameBeforeIt) {
    VirtualClock clock;
    struct Case {
        bool starter_first;
        double left_after_the_frame; // of a 1 s timer
        int sprite_frame_after_the_frame;
    };
    auto frames = std::make_shared<SpriteFrames>();
    frames->add_animation("run");
    frames->set_animation_speed("run", 90.0f);
    for (int i = 0; i < 8; ++i) frames->add_frame("run", Ref<Texture2D>());
    for (const Case c : {Case{true, 1.0 - 1.0 / 60.0, 1}, Case{false, 1.0, 0}}) {
        SceneTree tree;
        Starter* starter = nullptr;
        Timer* timer = nullptr;
        AnimatedSprite2D* sprite = nullptr;
        auto add_parts = [&] {
            timer = tree.get_root()->make_child<Timer>();
            timer->set_wait_time(1.0);
            sprite = tree.get_root()->make_child<AnimatedSprite2D>();
            sprite->set_sprite_frames(frames);
        };
        if (!c.starter_first) add_parts();
        starter = tree.get_root()->make_child<Starter>();
        if (c.starter_first) add_parts();
        // Padding, so the lists hold enough entries to be compacted while the parts rest.
        for (int i = 0; i < 80; ++i) tree.get_root()->make_child<Timer>();
        starter->timer = timer;
        starter->sprite = sprite;
        starter->on_frame = LONG_REST;
        tree.step(LONG_REST + 1); // the parts rest the whole time, then the starter wakes them
        EXPECT_NEAR(timer->get_time_left(), c.left_after_the_frame, 1e-9) << c.starter_first;
        EXPECT_EQ(sprite->get_frame(), c.sprite_frame_after_the_frame) << c.starter_first;
        tree.step(1);
        EXPECT_NEAR(timer->get_time_left(), c.left_after_the_frame - 1.0 / 60.0, 1e-9) << c.starter_first;
    }
}

} // namespace
