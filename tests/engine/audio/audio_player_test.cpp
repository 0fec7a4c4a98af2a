/*
 * Runs audio players in a real scene tree on the null backend and checks when they finish, hold,
 * stop and fade with distance. A tree step is one frame of 1/60 s and moves the playing sounds
 * along, so the frame counts in the tests are timings: 30 steps are 0.5 s. The voices live in the
 * AudioServer singleton, which outlasts each test's tree, so the fixture clears them before and
 * after every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// Builds a level signal of 0.25 at 44100 samples a second, so tone(0.5) holds 22050 samples. The
// constant level lets a mix test read the applied gain straight from the output.
Ref<AudioStream> tone(double seconds, bool loop = false) {
    auto s = AudioStream::from_samples(std::vector<float>(static_cast<size_t>(seconds * 44100), 0.25f));
    s->set_loop(loop);
    return s;
}

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioServer::get_singleton().stop_all_voices();
        AudioServer::get_singleton().clear_listener();
    }
    void TearDown() override { SetUp(); }

    // Makes the player a child of the root, so it is in the tree and may play at once. The handler
    // keeps the raw counter pointer, so the counter must last as long as the player can still
    // finish.
    template <class T>
    T* add_player(const Ref<AudioStream>& stream, int* finished_count) {
        T* p = tree.get_root()->make_child<T>();
        p->set_stream(stream);
        p->set_bus("SFX");
        p->finished.connect([finished_count] { ++*finished_count; });
        return p;
    }

    SceneTree tree;
};

TEST_F(AudioPlayerTest, FinishedFiresOnceAtTheEndOnTheNullBackend) {
    int finished = 0;
    auto* p = add_player<AudioStreamPlayer>(tone(0.5), &finished);
    p->play();
    EXPECT_TRUE(p->is_playing());
    tree.step(15); // 0.25 s
    EXPECT_TRUE(p->is_playing());
    EXPECT_NEAR(p->get_playback_position(), 0.25, 0.01);
    EXPECT_EQ(finished, 0);
    // 15 and 16 steps make 31, one frame past the 30 that 0.5 s takes, which keeps the check off
    // the exact boundary.
    tree.step(16);
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(finished, 1);
    tree.step(60);
    EXPECT_EQ(finished, 1);

    // Played again it finishes again; from an offset it finishes sooner.
    p->play(0.4);
    // From 0.4 s there is 0.1 s left, or 6 frames: still playing after 5, finished after 7.
    tree.step(5);
    EXPECT_TRUE(p->is_playing());
    tree.step(2);
    EXPECT_EQ(finished, 2);
    // At twice the pitch it lasts half as long.
    p->set_pitch_scale(2.0);
    p->play();
    // At pitch 2 the 0.5 s sound takes 0.25 s, or 15 frames, so it is checked at 14 and again at
    // 16.
    tree.step(14);
    EXPECT_EQ(finished, 2);
    tree.step(2);
    EXPECT_EQ(finished, 3);
}

TEST_F(AudioPlayerTest, StopAndRestartNeverReportFinished) {
    int finished = 0;
    auto* p = add_player<AudioStreamPlayer>(tone(0.5), &finished);
    p->play();
    tree.step(10);
    p->stop();
    EXPECT_FALSE(p->is_playing());
    // Long enough for the stopped sound to have reached its end, had it still been running.
    tree.step(60);
    EXPECT_EQ(finished, 0);
    p->play();
    tree.step(20);
    p->play(); // restarting drops the old sound silently
    // The first start would have ended 30 frames in, and 40 have passed by here. A count of 0
    // therefore shows that the restart began again from zero and that the dropped voice reported
    // nothing.
    tree.step(20);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(AudioServer::get_singleton().get_playing_voice_count(), 1);
    tree.step(15);
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioPlayerTest, LoopsPlayOnAndFollowAPitchChange) {
    int finished = 0;
    auto* p = add_player<AudioStreamPlayer>(tone(1.0, true), &finished);
    p->play();
    tree.step(150); // 2.5 s
    EXPECT_TRUE(p->is_playing());
    // 2.5 s into a 1 s loop is two full rounds and a half.
    EXPECT_NEAR(p->get_playback_position(), 0.5, 0.02);
    p->set_pitch_scale(1.5);
    // 60 frames at pitch 1.5 add 1.5 s to the 0.5 s position, which lands on 2.0 and wraps to the
    // loop's start.
    tree.step(60);
    EXPECT_NEAR(p->get_playback_position(), 0.0, 0.02);
    EXPECT_EQ(finished, 0);
}

TEST_F(AudioPlayerTest, PauseHoldsPausablePlayersAndNotThoseThatAlwaysProcess) {
    int finished_game = 0, finished_menu = 0;
    auto* game = add_player<AudioStreamPlayer>(tone(0.5), &finished_game);
    auto* menu = add_player<AudioStreamPlayer>(tone(0.5), &finished_menu);
    menu->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    game->play();
    menu->play();
    tree.step(6);
    // Both players stand at 0.1 s here. During the pause the menu sound runs out its remaining 0.4
    // s and finishes, while the game sound keeps its position and still counts as playing.
    tree.set_paused(true);
    tree.step(60);
    EXPECT_TRUE(game->is_playing());
    EXPECT_NEAR(game->get_playback_position(), 0.1, 0.01);
    EXPECT_EQ(finished_menu, 1);
    // Started during the pause, a pausable player waits for the game to go on.
    game->play();
    tree.step(60);
    EXPECT_NEAR(game->get_playback_position(), 0.0, 0.001);
    tree.set_paused(false);
    // The whole 0.5 s is still to be played, since none of it passed during the pause.
    tree.step(31);
    EXPECT_EQ(finished_game, 1);
}

// A prop switched off holds the sounds below it, except those under a node with a mode of its own,
// and switched on again lets them go on from where they stood.
TEST_F(AudioPlayerTest, ADisabledParentHoldsThePlayersThatFollowIt) {
    int finished = 0;
    auto* prop = tree.get_root()->make_child<Node2D>();
    auto* held = prop->make_child<AudioStreamPlayer2D>();
    auto* own = prop->make_child<AudioStreamPlayer>();
    own->set_process_mode(Node::PROCESS_MODE_PAUSABLE);
    auto* always = prop->make_child<Node>();
    always->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    auto* deep = always->make_child<AudioStreamPlayer>();
    held->set_stream(tone(1.0));
    own->set_stream(tone(1.0));
    deep->set_stream(tone(1.0));
    held->finished.connect([&finished] { ++finished; });
    held->play();
    own->play();
    deep->play();
    tree.step(6);
    // Only held takes its mode from the prop. own has an explicit mode, and deep inherits from
    // always, which stands between it and the prop, so both run on to 36 frames, or 0.6 s.
    prop->set_process_mode(Node::PROCESS_MODE_DISABLED);
    tree.step(30);
    EXPECT_NEAR(held->get_playback_position(), 0.1, 0.01);
    EXPECT_NEAR(own->get_playback_position(), 0.6, 0.01);
    EXPECT_NEAR(deep->get_playback_position(), 0.6, 0.01);
    prop->set_process_mode(Node::PROCESS_MODE_INHERIT);
    tree.step(6);
    EXPECT_NEAR(held->get_playback_position(), 0.2, 0.01);
    EXPECT_EQ(finished, 0);
}

TEST_F(AudioPlayerTest, LeavingTheTreeOrDyingStopsTheSound) {
    int finished = 0;
    auto* p = add_player<AudioStreamPlayer>(tone(1.0), &finished);
    p->play();
    // remove_child hands the node's ownership back, so p stays valid for the checks below and can
    // be added again later.
    std::unique_ptr<Node> held = tree.get_root()->remove_child(p);
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(AudioServer::get_singleton().get_playing_voice_count(), 0);
    {
        LogCapture log;
        p->play();
        EXPECT_TRUE(log.contains("outside the scene tree"));
        EXPECT_FALSE(p->is_playing());
    }
    tree.get_root()->add_child(std::move(held));
    p->play();
    p->queue_free();
    // The step carries out the queued free; the voice must go with the node and must not count as
    // finished.
    tree.step(1);
    EXPECT_EQ(AudioServer::get_singleton().get_playing_voice_count(), 0);
    EXPECT_EQ(finished, 0);
}

TEST_F(AudioPlayerTest, AFinishedHandlerMayFreeThePlayer) {
    auto* p = tree.get_root()->make_child<AudioStreamPlayer2D>();
    p->set_stream(tone(0.1));
    // The id is kept because p may not be touched once the player has been freed; the id can still
    // be asked whether its object exists.
    ObjectID id = p->get_instance_id();
    p->finished.connect([p] { p->queue_free(); }, p);
    p->play();
    // The sound lasts 6 frames, which leaves a few more for the queued free to be carried out.
    tree.step(10);
    EXPECT_FALSE(is_instance_valid(id));
}

TEST_F(AudioPlayerTest, DistanceGainFallsToSilenceAtTheMaximumDistance) {
    struct Case {
        float distance;
        double max_distance;
        double exponent;
        double gain;
    };
    // The expected gain is (1 - distance / max_distance) to the power of exponent, and 0 from the
    // maximum on. For 400 of 800 that is 0.5, or 0.25 with exponent 2.
    const Case cases[] = {{0, 800, 1, 1.0},   {200, 800, 1, 0.75}, {400, 800, 1, 0.5},  {799, 800, 1, 1.0 / 800},
                          {800, 800, 1, 0.0}, {1200, 800, 1, 0.0}, {400, 800, 2, 0.25}, {1000, 2000, 1, 0.5}};
    for (const Case& c : cases) {
        // The direction does not matter, only the distance.
        EXPECT_NEAR(AudioStreamPlayer2D::distance_gain(Vector2(100.0f + c.distance, 50.0f), Vector2(100.0f, 50.0f),
                                                       c.max_distance, c.exponent),
                    c.gain, 1e-6)
            << c.distance;
        EXPECT_NEAR(AudioStreamPlayer2D::distance_gain(Vector2(100.0f, 50.0f - c.distance), Vector2(100.0f, 50.0f),
                                                       c.max_distance, c.exponent),
                    c.gain, 1e-6)
            << c.distance;
    }
    EXPECT_GT(AudioStreamPlayer2D::pan_for({500, 0}, {0, 0}, 800), 0.0);
    EXPECT_LT(AudioStreamPlayer2D::pan_for({-500, 0}, {0, 0}, 800), 0.0);
    EXPECT_EQ(AudioStreamPlayer2D::pan_for({0, 500}, {0, 0}, 800), 0.0);
}

TEST_F(AudioPlayerTest, PositionalPlayerFollowsTheListenerAndItsOwnPosition) {
    int finished = 0;
    auto* p = add_player<AudioStreamPlayer2D>(tone(2.0), &finished);
    p->set_max_distance(800);
    p->set_position({400, 0});
    p->play();
    EXPECT_EQ(p->get_distance_gain(), 1.0); // no listener yet: heard as it is
    AudioServer::get_singleton().set_listener_position({0, 0});
    tree.step(1);
    EXPECT_NEAR(p->get_distance_gain(), 0.5, 1e-6);

    // What the mixer plays carries the distance, the volume and the bus.
    p->set_volume_db(AudioServer::linear_to_db(0.5));
    // The mix is interleaved stereo, so frame 300 has its left sample at 600 and its right one at
    // 601.
    std::vector<float> out(2 * 512);
    AudioServer::get_singleton().mix(out.data(), 512);
    // Gain changes ramp in over a block, so the second block is the one with settled levels to
    // read.
    AudioServer::get_singleton().mix(out.data(), 512);
    // Two channels of sample level 0.25, times 0.5 for the distance and 0.5 for the volume, add up
    // to 0.125.
    EXPECT_NEAR(out[2 * 300] + out[2 * 300 + 1], 2 * 0.25 * 0.5 * 0.5, 0.03);
    EXPECT_GT(out[2 * 300 + 1], out[2 * 300]); // to the right of the listener

    p->set_position({900, 0});
    tree.step(1);
    EXPECT_EQ(p->get_distance_gain(), 0.0);
    EXPECT_TRUE(p->is_playing()); // out of range is silent, not stopped
    AudioServer::get_singleton().mix(out.data(), 512);
    AudioServer::get_singleton().mix(out.data(), 512);
    EXPECT_EQ(out[600], 0.0f);
    // With the two single steps before it this passes 2 s, so the sound reaches its end and
    // reports it although it was silent.
    tree.step(120);
    EXPECT_EQ(finished, 1);
}

} // namespace
