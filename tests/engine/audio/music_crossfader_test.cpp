/*
 * Drives a MusicCrossfader over two looping players and checks their volumes, which of them still
 * play, and how often fade_finished fires. The fader works as a node in the tree, so a fade moves
 * on by stepping the tree at 1/60 s a frame. Because the tracks loop, a player that has stopped
 * was stopped by the fade or by being freed, not by running out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/music_crossfader.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

class MusicCrossfaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioServer::get_singleton().stop_all_voices();
        Node* root = tree.get_root();
        fader = root->make_child<MusicCrossfader>();
        a = root->make_child<AudioStreamPlayer>();
        b = root->make_child<AudioStreamPlayer>();
        auto track = AudioStream::from_samples(std::vector<float>(44100, 0.1f));
        track->set_loop(true);
        for (AudioStreamPlayer* p : {a, b}) {
            p->set_bus("Music");
            p->set_stream(track);
            // Keeps the tracks sounding while the tree is paused, so in the pause test it is the
            // fade that stops the player.
            p->set_process_mode(Node::PROCESS_MODE_ALWAYS);
        }
        fader->fade_finished.connect([this] { ++finished; });
    }
    void TearDown() override { AudioServer::get_singleton().stop_all_voices(); }

    SceneTree tree;
    MusicCrossfader* fader = nullptr;
    AudioStreamPlayer* a = nullptr;
    AudioStreamPlayer* b = nullptr;
    int finished = 0;
};

TEST_F(MusicCrossfaderTest, CrossfadeIsLinearInDecibelsAndStopsTheOldTrack) {
    a->set_volume_db(0.0);
    a->play();
    b->set_volume_db(-80.0);
    b->play();
    // Over 0.8 s a falls from 0 to -80 dB and b rises by 74 dB to -6. After 0.2 s, a quarter of
    // the way, a is at -20 and b at -80 + 18.5 = -61.5.
    fader->crossfade(a, b, -6.0, 0.8);
    struct Point {
        int frames; // steps of 1/60 s since the last point
        double a_db;
        double b_db;
    };
    // 0.2 s, 0.4 s, 0.6 s.
    const Point points[] = {{12, -20.0, -61.5}, {12, -40.0, -43.0}, {12, -60.0, -24.5}};
    for (const Point& p : points) {
        tree.step(p.frames);
        EXPECT_NEAR(a->get_volume_db(), p.a_db, 0.2);
        EXPECT_NEAR(b->get_volume_db(), p.b_db, 0.2);
        EXPECT_TRUE(a->is_playing());
        EXPECT_TRUE(fader->is_fading());
    }
    // With the 36 frames above this makes 49, one past the 48 that 0.8 s takes.
    tree.step(13);
    EXPECT_DOUBLE_EQ(b->get_volume_db(), -6.0);
    EXPECT_FALSE(a->is_playing());
    EXPECT_TRUE(b->is_playing());
    EXPECT_FALSE(fader->is_fading());
    EXPECT_EQ(finished, 1);
}

TEST_F(MusicCrossfaderTest, RunsWhileThePauseHoldsTheGame) {
    a->play();
    tree.set_paused(true);
    // The last argument asks for the player to be stopped when the fade ends.
    fader->fade(a, -80.0, 0.5, true);
    tree.step(31);
    EXPECT_FALSE(a->is_playing());
    EXPECT_EQ(finished, 1);
}

TEST_F(MusicCrossfaderTest, ANewFadeReplacesTheRunningOneAndDropsItsStop) {
    a->play();
    b->set_volume_db(-80.0);
    b->play();
    fader->crossfade(a, b, 0.0, 0.8);
    tree.step(24); // halfway: a at -40 dB on its way out
    // Switching back during the crossfade reuses the player that was fading out.
    fader->crossfade(b, a, 0.0, 0.8);
    // The new fade starts from the volume a has now, so the switch back makes no jump.
    EXPECT_NEAR(a->get_volume_db(), -40.0, 0.2);
    tree.step(49);
    EXPECT_TRUE(a->is_playing());
    EXPECT_DOUBLE_EQ(a->get_volume_db(), 0.0);
    EXPECT_FALSE(b->is_playing());
    // Two fades were started but only the second one ended; a replaced fade does not report.
    EXPECT_EQ(finished, 1);

    fader->fade(a, -80.0, 0.8, true);
    tree.step(10);
    fader->kill();
    tree.step(60);
    EXPECT_TRUE(a->is_playing()); // the killed fade's stop never came
    EXPECT_EQ(finished, 1);
}

TEST_F(MusicCrossfaderTest, ZeroTimeSwitchesAtOnceAndAFreedPlayerIsSkipped) {
    a->play();
    b->set_volume_db(-80.0);
    b->play();
    // With no time to fade, the volumes, the stop and the signal are all done inside the call,
    // before any step.
    fader->crossfade(a, b, -3.0, 0.0);
    EXPECT_FALSE(a->is_playing());
    EXPECT_DOUBLE_EQ(b->get_volume_db(), -3.0);
    EXPECT_EQ(finished, 1);

    fader->fade(b, -80.0, 0.5, true);
    b->queue_free();
    // b is freed during these steps, well before the fade's 30 frames are over. The fade still
    // runs out and reports, which brings the count to 2.
    tree.step(40);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(AudioServer::get_singleton().get_playing_voice_count(), 0);
}

} // namespace
