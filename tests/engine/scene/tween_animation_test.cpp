/*
 * Plays tweens and keyed animations on a scene tree whose clock is moved by hand, then compares
 * the values and events that came out. Setters and callbacks are lambdas writing to locals of the
 * test, so a local shows how far playback has got. Time passes only in advance, which takes
 * seconds, and step, which takes frames of 1/60 s; keys at time 0 fire earlier, inside play.
 * Midway values are checked with a tolerance, since playback moves in whole frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"

namespace {
TEST(Tween, StepsRunInSequenceAndParallelGroupsTogether) {
    SceneTree tree;
    double a = 0, b = 0;
    std::vector<std::string> events;
    Ref<Tween> t = tree.create_tween();
    t->tween_method<double>([&](double v) { a = v; }, 0.0, 10.0, 1.0);
    // parallel() joins this step to the one before, so both start together. The callback below is
    // added without it, opens the next group and waits for the longer step of 1.0 s.
    t->parallel().tween_method<double>([&](double v) { b = v; }, 0.0, 1.0, 0.5);
    t->tween_callback([&] { events.push_back("after"); });
    t->finished.connect([&] { events.push_back("finished"); });
    tree.advance(0.5);
    EXPECT_NEAR(a, 5.0, 0.2);
    EXPECT_DOUBLE_EQ(b, 1.0);
    EXPECT_TRUE(events.empty());
    // 1.05 s in total passes the group's end at 1.0 s. The callback takes no time, so it and the
    // finished signal both come within this advance, in that order.
    tree.advance(0.55);
    EXPECT_DOUBLE_EQ(a, 10.0);
    EXPECT_EQ(events, (std::vector<std::string>{"after", "finished"}));
    EXPECT_FALSE(t->is_valid());
}

// A parallel group ends with its longest member and the loop starts again from the first group, each
// member of it restarted; a handler that adds to its own tween while it runs gets its steps run after.
TEST(Tween, GroupsEndWithTheirLongestMemberAndAHandlerMayAddSteps) {
    SceneTree tree;
    std::vector<std::string> events;
    double a = 0, b = 0;
    Ref<Tween> t = tree.create_tween();
    t->set_loops(2);
    t->tween_method<double>([&](double v) { a = v; }, 0.0, 1.0, 0.2);
    t->parallel().tween_method<double>([&](double v) { b = v; }, 0.0, 1.0, 0.4);
    t->tween_callback([&] { events.push_back("end of loop"); });
    t->step_finished.connect([&](int step) { events.push_back("step " + std::to_string(step)); });
    tree.advance(0.3);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_LT(b, 1.0) << "the group waits for its longer member";
    EXPECT_TRUE(events.empty());
    // At 0.45 s the 0.4 s group is over. The callback logs before its own "step 1", as
    // step_finished follows the step's work. a had reached 1.0, so a value below 0.5 can only come
    // from the restart.
    tree.advance(0.15);
    EXPECT_EQ(events, (std::vector<std::string>{"step 0", "end of loop", "step 1"}));
    EXPECT_LT(a, 0.5) << "the second loop restarted the first group";
    tree.advance(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"step 0", "end of loop", "step 1", "step 0", "end of loop", "step 1"}));
    EXPECT_FALSE(t->is_valid());

    // The callback of the first step adds two more steps to the running tween, more than it had room for.
    events.clear();
    double c = 0;
    Ref<Tween> grown = tree.create_tween();
    // grown is captured by reference, so this local has to stay alive for as long as the callback
    // can run.
    grown->tween_callback([&] {
        events.push_back("first");
        grown->tween_callback([&] { events.push_back("added"); });
        grown->tween_method<double>([&](double v) { c = v; }, 0.0, 1.0, 0.5);
    });
    grown->finished.connect([&] { events.push_back("finished"); });
    // The added callback runs in the same advance as the first, and the added method step gets
    // about half way, 0.25 / 0.5. finished is held back until that step has ended too.
    tree.advance(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "added"}));
    EXPECT_GT(c, 0.0);
    EXPECT_LT(c, 1.0);
    tree.advance(0.5);
    EXPECT_DOUBLE_EQ(c, 1.0);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "added", "finished"}));
}

TEST(Tween, EasingHitsItsEndsAndBackOvershoots) {
    using namespace TweenEasing;
    // The loops count through enum values, so a curve is covered only if its value lies between
    // the names used here. Each pair must map 0 to 0 and 1 to 1, or a tween would jump at its
    // start or miss its final value.
    for (int trans = TRANS_LINEAR; trans <= TRANS_SPRING; ++trans)
        for (int ease = EASE_IN; ease <= EASE_OUT_IN; ++ease) {
            EXPECT_NEAR(apply(TransitionType(trans), EaseType(ease), 0.0), 0.0, 1e-6) << trans << "/" << ease;
            EXPECT_NEAR(apply(TransitionType(trans), EaseType(ease), 1.0), 1.0, 1e-6) << trans << "/" << ease;
        }
    EXPECT_LT(apply(TRANS_BACK, EASE_IN, 0.2), 0.0);
    EXPECT_GT(apply(TRANS_BACK, EASE_OUT, 0.8), 1.0);
    EXPECT_NEAR(apply(TRANS_QUAD, EASE_IN, 0.5), 0.25, 1e-9);
}

TEST(Tween, LoopsKillAndPauseModes) {
    SceneTree tree;
    int loops = 0;
    Ref<Tween> endless = tree.create_tween();
    // Zero loops means no limit: 1.0 s holds four passes of 0.25 s, and only kill ends the tween.
    endless->set_loops(0).tween_interval(0.25);
    endless->loop_finished.connect([&](int) { ++loops; });
    double stopped_value = 0, running_value = 0;
    Ref<Tween> stops = tree.create_tween();
    stops->tween_method<double>([&](double v) { stopped_value = v; }, 0.0, 1.0, 1.0);
    Ref<Tween> runs = tree.create_tween();
    runs->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    runs->tween_method<double>([&](double v) { running_value = v; }, 0.0, 1.0, 1.0);
    tree.advance(1.0);
    EXPECT_EQ(loops, 4);
    endless->kill();
    tree.advance(1.0);
    EXPECT_EQ(loops, 4);

    Ref<Tween> paused_out = tree.create_tween();
    double p = 0;
    paused_out->tween_method<double>([&](double v) { p = v; }, 0.0, 1.0, 1.0);
    Ref<Tween> through = tree.create_tween();
    through->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    double q = 0;
    through->tween_method<double>([&](double v) { q = v; }, 0.0, 1.0, 1.0);
    // The tween with the default mode stands still under the pause, while the one set to
    // TWEEN_PAUSE_PROCESS gets to 0.5 s / 1.0 s = 0.5.
    tree.set_paused(true);
    tree.advance(0.5);
    EXPECT_DOUBLE_EQ(p, 0.0);
    EXPECT_NEAR(q, 0.5, 0.02);
    (void)stopped_value;
    (void)running_value;
}

TEST(Tween, BoundTweenDiesWithItsNodeAndReadsTheStartValueLate) {
    SceneTree tree;
    Node* n = tree.get_root()->make_child<Node>();
    double value = 3.0;
    int sets = 0;
    Ref<Tween> t = n->create_tween();
    t->tween_interval(0.5);
    t->tween_property<double>(
        [&](double v) {
            value = v;
            ++sets;
        },
        [&] { return value; }, 5.0, 1.0);
    value = 4.0; // changed before the property step starts: the tween starts from here
    // Half a second goes to the interval and half to the property step: 4 + (5 - 4) * 0.5 = 4.5. A
    // start value read when the step was added would be 3 and give 4.0, outside the tolerance.
    tree.advance(1.0);
    EXPECT_NEAR(value, 4.5, 0.05);
    n->queue_free();
    // queue_free takes effect in a later frame, so one runs before the count of writes is taken.
    tree.step(1);
    int before = sets;
    tree.advance(1.0);
    EXPECT_EQ(sets, before);
    EXPECT_FALSE(t->is_valid());
}

TEST(AnimationPlayer, ValueAndMethodTracksFireInTheirWindows) {
    SceneTree tree;
    Node* holder = tree.get_root()->make_child<Node>();
    AnimationPlayer* player = holder->make_child<AnimationPlayer>();
    bool monitoring = false;
    double x = 0;
    std::vector<double> calls;
    auto anim = std::make_shared<Animation>();
    anim->set_length(0.5);
    int hit = anim->add_value_track("HitArea", "monitoring", [&](const Variant& v) { monitoring = v.as_bool(); });
    anim->insert_value_key(hit, 0.0, false);
    anim->insert_value_key(hit, 0.1, true);
    anim->insert_value_key(hit, 0.3, false);
    int pos = anim->add_value_track(
        "Sprite", "x", [&](const Variant& v) { x = v.as_float(); }, Animation::INTERPOLATION_LINEAR);
    anim->insert_value_key(pos, 0.0, 0.0);
    anim->insert_value_key(pos, 0.5, 10.0);
    int call = anim->add_method_track(".");
    anim->insert_method_key(call, 0.0, [&] { calls.push_back(0.0); });
    anim->insert_method_key(call, 0.2, [&] { calls.push_back(0.2); });
    player->add_animation("attack", anim);
    std::vector<std::string> finished;
    player->animation_finished.connect([&](const std::string& n) { finished.push_back(n); });

    player->play("attack");
    EXPECT_EQ(calls, (std::vector<double>{0.0}));
    // The key at 0.1 s has switched monitoring on, and the linear track stands at 10 * 0.15 / 0.5
    // = 3.
    tree.step(9); // 0.15 s
    EXPECT_TRUE(monitoring);
    EXPECT_NEAR(x, 3.0, 0.1);
    EXPECT_EQ(anim->find_track("HitArea", "monitoring"), hit);
    tree.step(9); // 0.30 s
    EXPECT_FALSE(monitoring);
    EXPECT_EQ(calls, (std::vector<double>{0.0, 0.2}));
    tree.step(20);
    EXPECT_EQ(finished, (std::vector<std::string>{"attack"}));
    EXPECT_FALSE(player->is_playing());
    EXPECT_DOUBLE_EQ(x, 10.0);

    // Enabled, this track would write false at 0 s and at 0.3 s; starting from true makes such a
    // write show.
    anim->track_set_enabled(hit, false);
    monitoring = true;
    player->play("attack");
    tree.step(30);
    EXPECT_TRUE(monitoring); // a disabled track leaves the property alone
}

// The playing animation is the one its name gives now: one put in its place under the same name plays on
// from the next frame, one removed ends the play, a method key that swaps it mid-frame ends that frame.
TEST(AnimationPlayer, ThePlayingAnimationIsTheOneItsNameGivesNow) {
    SceneTree tree;
    AnimationPlayer* player = tree.get_root()->make_child<AnimationPlayer>();
    double first = 0, second = 0;
    auto ramp = [](double* out, double to) {
        auto a = std::make_shared<Animation>();
        a->set_length(1.0);
        const int t = a->add_value_track(
            ".", "x", [out](const Variant& v) { *out = v.as_float(); }, Animation::INTERPOLATION_LINEAR);
        a->insert_value_key(t, 0.0, 0.0);
        a->insert_value_key(t, 1.0, to);
        return a;
    };
    player->add_animation("walk", ramp(&first, 10.0));
    player->play("walk");
    tree.step(30);
    EXPECT_NEAR(first, 5.0, 0.2);
    EXPECT_NEAR(player->get_current_animation_length(), 1.0, 1e-9);

    player->add_animation("walk", ramp(&second, 100.0)); // replaced while it plays
    // 36 frames in all put the position at 0.6 s, and 100 * 0.6 = 60. A restart would give only
    // 10.
    tree.step(6);
    EXPECT_NEAR(first, 5.0, 0.2);   // the old one is left alone
    EXPECT_NEAR(second, 60.0, 2.0); // the new one goes on from the position reached
    EXPECT_TRUE(player->is_playing());

    player->remove_animation("walk");
    EXPECT_DOUBLE_EQ(player->get_current_animation_length(), 0.0);
    tree.step(1);
    EXPECT_FALSE(player->is_playing());

    // A method key that plays another animation: the frame's end goes unannounced for the first.
    auto once = std::make_shared<Animation>();
    once->set_length(0.1);
    auto other = ramp(&second, 1.0);
    player->add_animation("other", other);
    const int call = once->add_method_track(".");
    once->insert_method_key(call, 0.1, [player] { player->play("other"); });
    player->add_animation("once", once);
    std::vector<std::string> finished;
    player->animation_finished.connect([&](const std::string& n) { finished.push_back(n); });
    player->play("once");
    // The key is reached after about 6 frames, and the rest cover only some 0.1 s of the
    // one-second "other", so that one is still playing.
    tree.step(12);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(player->get_current_animation(), "other");
    EXPECT_TRUE(player->is_playing());
}
} // namespace

namespace {
TEST(Tween, DefaultEasingAppliesToEveryValueKind) {
    SceneTree tree;
    double d = 0;
    Vector2 v;
    Ref<Tween> t = tree.create_tween();
    // These are defaults for the steps added afterwards. set_parallel lets both run at once; in
    // sequence the second would still be at its start after 0.5 s.
    t->set_trans(TweenEasing::TRANS_QUAD).set_ease(TweenEasing::EASE_IN).set_parallel();
    t->tween_method<double>([&](double x) { d = x; }, 0.0, 1.0, 1.0);
    t->tween_method<Vector2>([&](Vector2 x) { v = x; }, Vector2{0, 0}, Vector2{4, 4}, 1.0);
    // Quadratic easing in turns half the time into 0.5 * 0.5 = 0.25 of the way, so v.x is 4 * 0.25
    // = 1. Linear would give 0.5 and 2.
    tree.advance(0.5);
    EXPECT_NEAR(d, 0.25, 0.02);
    EXPECT_NEAR(v.x, 1.0, 0.1);
}
} // namespace
