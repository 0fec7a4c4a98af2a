/*
 * Checks the audio service in two ways: its pure calculations against tables of values, and a live
 * service in a scene tree whose players are looked up by name. The tests issue a request, advance
 * the tree by less or more than a fade or cut time, then look at which players sound, with what
 * track and how loud. The settings file and the audio server outlive a single test, so the fixture
 * resets both before and after. The service exists only once start() has run, and the player
 * helpers depend on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/audio_manager.hpp"

namespace {
struct AudioManagerTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    // Owned by the tree; null until start() and dangling once the tree is reset.
    AudioManager* audio = nullptr;

    // A settings file or a voice left by an earlier test would change the starting volumes and
    // what counts as playing.
    void SetUp() override {
        FileAccess::remove(AudioManager::SETTINGS_PATH);
        AudioServer::get_singleton().stop_all_voices();
        tree = std::make_unique<SceneTree>();
    }
    // The tree goes first, taking the service and its players along, so nothing is left that could
    // start a voice or write the settings again after the cleanup.
    void TearDown() override {
        tree.reset();
        AudioServer::get_singleton().stop_all_voices();
        FileAccess::remove(AudioManager::SETTINGS_PATH);
    }
    // Anything that must exist before the service, such as a button already in the tree, has to be
    // added before this call.
    AudioManager* start() {
        audio = tree->get_root()->add_child(std::make_unique<AudioManager>());
        tree->step(1);
        return audio;
    }
    AudioStreamPlayer* player(const std::string& name) { return audio->get_player(name); }
    // Counts the shared effect pool only. Enemy hits and the sounds with a player of their own do
    // not show up here.
    int pool_playing() {
        int n = 0;
        for (int i = 0; i < AudioManager::DEFAULT_SFX_POOL_SIZE; ++i)
            n += player("SfxPlayer" + std::to_string(i))->is_playing();
        return n;
    }
    // Gives null when the active player is silent, even if it still has a stream assigned, so a
    // null result means that player is not sounding. It says nothing of the other player, which
    // may still be fading out.
    Ref<AudioStream> music_now() {
        AudioStreamPlayer* p = audio->get_active_music_player();
        return p && p->is_playing() ? p->get_stream() : nullptr;
    }
};

TEST(AudioMaths, DecibelsChopCutsAndMarbleBounces) {
    EXPECT_DOUBLE_EQ(AudioManager::linear_to_db(0.0), -80.0);
    // 20 * log10(0.0001) is exactly -80, the floor. Zero has no logarithm and takes the same
    // floor.
    EXPECT_DOUBLE_EQ(AudioManager::linear_to_db(0.0001), -80.0);
    EXPECT_NEAR(AudioManager::linear_to_db(0.5), -6.0206, 1e-3);
    EXPECT_DOUBLE_EQ(AudioManager::linear_to_db(1.0), 0.0);
    // The cut shortens as the chop speeds up, within limits: 0.3 / 2 is 0.15, while 0.3 / 10 would
    // be 0.03 and is held at 0.08. Slow, zero and negative speeds stay at 0.3, so there is no
    // division by zero and no negative time.
    const std::pair<double, double> chops[] = {{1.0, 0.3}, {2.0, 0.15}, {10.0, 0.08},
                                               {0.5, 0.3}, {0.0, 0.3},  {-3.0, 0.3}};
    for (auto [speed, cut] : chops) EXPECT_DOUBLE_EQ(AudioManager::chop_cut_time(speed), cut) << speed;
    // -1.0 marks a bounce too slow to be heard, so a caller must test for it before using the
    // scale as a volume.
    const std::pair<double, double> bounces[] = {{30, -1.0}, {50, 0.35}, {100, 0.5}, {400, 1.0}};
    for (auto [speed, scale] : bounces) EXPECT_DOUBLE_EQ(AudioManager::marble_bounce_scale(speed), scale) << speed;
}

TEST(AudioMaths, AttackSoundsByToolAndItemName) {
    auto tool = [](const char* name, const char* sfx = "") {
        auto t = std::make_shared<ItemDataTool>();
        t->name = name;
        t->attack_sfx = sfx;
        return t;
    };
    struct Case {
        AttackToolKind kind;
        std::shared_ptr<ItemDataTool> item;
        bool skill;
        std::string sound;
    };
    // The order of choice: the item's own attack sound wins, then the skill flag or a special item
    // name, then the default of the tool kind. The item may be null, and the pickaxe and axe rows
    // expect an empty name.
    const Case cases[] = {
        {AttackToolKind::SWORD, tool("长剑", "res://assets/Audio/射箭"), false, "res://assets/Audio/射箭"},
        {AttackToolKind::SWORD, tool("长剑"), false, "挥舞剑"},
        {AttackToolKind::SWORD, tool("长剑"), true, "boss大刀阔斧"},
        {AttackToolKind::SPEAR, tool("斩骨刀"), false, "boss大刀阔斧"},
        {AttackToolKind::BOW, nullptr, false, "射箭"},
        {AttackToolKind::GUN, tool("加特林"), false, "机枪声2"},
        {AttackToolKind::GUN, nullptr, false, "枪声左轮"},
        {AttackToolKind::PICKAXE, nullptr, false, ""},
        {AttackToolKind::AXE, nullptr, false, ""},
        {AttackToolKind::FISHING_ROD, nullptr, false, "挥舞"},
        {AttackToolKind::OTHER, nullptr, false, "挥舞"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioManager::attack_sound_for(c.kind, c.item.get(), c.skill), c.sound) << c.sound;
}

TEST_F(AudioManagerTest, StartMakesBusesPlayersAndTimersThatRunWhilePaused) {
    start();
    AudioServer& server = AudioServer::get_singleton();
    EXPECT_GE(server.get_bus_index("Music"), 0);
    EXPECT_GE(server.get_bus_index("SFX"), 0);
    // SfxPlayer11 and EnemyHitSfx2 are the last of their groups, numbered from 0, so finding them
    // shows that the groups were made in full.
    for (const char* name : {"MusicPlayerA", "MusicPlayerB", "SfxPlayer11", "EnemyHitSfx2", "MarbleChargeSfx",
                             "PlayerBloodDrainSfx", "BossBloodDrainSfx", "ChopTreeSfx", "ItemPickupSfx", "CoinGainSfx",
                             "ItemMoveSfx", "MushroomStepSfx", "ChickenHungrySfx", "ChickenCluckSfx", "PlantSfx"}) {
        // Has to be an ASSERT, because the next line uses the pointer.
        ASSERT_NE(player(name), nullptr) << name;
        EXPECT_EQ(player(name)->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
    }
    for (const char* name : {"ChopTreeSfxCutTimer", "ItemMoveSfxCutTimer", "PlantSfxCutTimer"})
        EXPECT_NE(audio->get_cut_timer(name), nullptr) << name;
    EXPECT_FALSE(FileAccess::exists(AudioManager::SETTINGS_PATH)); // never written at start
}

TEST_F(AudioManagerTest, PoolEnemyHitsAndSingleVoices) {
    start();
    // No time passes between the calls, so none of the twelve can end and free its player before
    // the pool is full.
    for (int i = 0; i < 12; ++i) audio->play_hit_sfx();
    EXPECT_EQ(pool_playing(), 12);
    audio->play_button_sfx(); // the thirteenth takes player 0
    EXPECT_EQ(player("SfxPlayer0")->get_stream(), audio->sound("按钮"));
    EXPECT_EQ(player("SfxPlayer1")->get_stream(), audio->sound("击中"));
    EXPECT_EQ(pool_playing(), 12);

    // Four hits on three players: the last one has to reuse a player, and all three are still
    // sounding.
    for (int i = 0; i < 4; ++i) audio->play_enemy_hit_sfx();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(player("EnemyHitSfx" + std::to_string(i))->is_playing());

    audio->play_coin_gain_sfx();
    // A restart would put the position back to the start, so a later position shows that the
    // second request was ignored.
    const double pos = player("CoinGainSfx")->get_playback_position();
    tree->step(2);
    audio->play_coin_gain_sfx(); // still playing: not restarted
    EXPECT_GT(player("CoinGainSfx")->get_playback_position(), pos);
}

TEST_F(AudioManagerTest, ShortPopsAndTheChopSoundAreCutByTheirTimers) {
    start();
    // At speed 2 the cut comes after 0.15 s, so the 0.2 s advanced below is enough to end it.
    audio->play_chop_tree_sfx(2.0);
    EXPECT_TRUE(player("ChopTreeSfx")->is_playing());
    EXPECT_NEAR(audio->get_cut_timer("ChopTreeSfxCutTimer")->get_time_left(), 0.15, 1e-9);
    tree->set_paused(true); // cut timers run while paused
    tree->advance(0.2);
    EXPECT_FALSE(player("ChopTreeSfx")->is_playing());

    audio->play_chicken_hungry_sfx();
    EXPECT_TRUE(player("ChickenHungrySfx")->is_playing());
    // The pitch is checked as a range, since a play may land anywhere within 6 percent of normal.
    const double pitch = player("ChickenHungrySfx")->get_pitch_scale();
    EXPECT_GE(pitch, 0.94);
    EXPECT_LE(pitch, 1.06);
    tree->advance(0.2);
    ASSERT_TRUE(player("ChickenHungrySfx")->is_playing());
    audio->play_chicken_hungry_sfx(); // skipped while it plays: the timer is not restarted
    // The tree is still paused here. 0.2 s of a 2 s cut have run, which leaves 1.8; a restarted
    // timer would show 2.0 again.
    EXPECT_NEAR(audio->get_cut_timer("ChickenHungrySfxCutTimer")->get_time_left(), 1.8, 0.02);
}

TEST_F(AudioManagerTest, MarbleBouncesAreThrottledAndTheChargeFollowsTheRatio) {
    start();
    tree->advance(0.2); // past the first 80 ms since start
    // Too slow to sound, and it does not start the 80 ms gap either, since the next bounce plays
    // straight away.
    audio->play_marble_bounce_sfx(30);
    EXPECT_EQ(pool_playing(), 0);
    audio->play_marble_bounce_sfx(100);
    EXPECT_EQ(pool_playing(), 1);
    EXPECT_NEAR(player("SfxPlayer0")->get_volume_db(), AudioManager::linear_to_db(0.5), 1e-9);
    // Moves only the clock, not the tree. 50 ms is inside the 80 ms gap, so the next bounce is
    // dropped however hard it hits; the 30 ms added later complete the gap.
    Time::advance_virtual_usec(50000); // the 40 ms bounce has ended by now
    audio->play_marble_bounce_sfx(400);
    EXPECT_EQ(pool_playing(), 0);
    Time::advance_virtual_usec(30000);
    audio->play_marble_bounce_sfx(400);
    EXPECT_EQ(pool_playing(), 1);
    EXPECT_NEAR(player("SfxPlayer0")->get_volume_db(), 0.0, 1e-9);

    audio->update_marble_charge_sfx(0.5); // not playing: nothing
    EXPECT_DOUBLE_EQ(player("MarbleChargeSfx")->get_pitch_scale(), 1.0);
    audio->start_marble_charge_sfx();
    // The ratio is held to 0..1 and moves the pitch from 0.92 to 1.18: half way is 0.92 + 0.13 =
    // 1.05, while -1 and 3 land on the two ends.
    const std::pair<double, double> ratios[] = {{0.5, 1.05}, {-1.0, 0.92}, {3.0, 1.18}};
    for (auto [ratio, pitch] : ratios) {
        audio->update_marble_charge_sfx(ratio);
        EXPECT_NEAR(player("MarbleChargeSfx")->get_pitch_scale(), pitch, 1e-9);
    }
    // The two drain sounds have separate players, so stopping the player's must leave the boss's
    // running.
    audio->start_boss_blood_drain_sfx();
    audio->start_player_blood_drain_sfx();
    audio->stop_player_blood_drain_sfx();
    EXPECT_TRUE(player("BossBloodDrainSfx")->is_playing());
    EXPECT_FALSE(player("PlayerBloodDrainSfx")->is_playing());
}

TEST_F(AudioManagerTest, BossMusicHoldsAndRestoresTheIslandTrack) {
    start();
    audio->play_island_bgm(true, 0.8, true);
    // One second is longer than the 0.8 s fade, so the new track stands alone when it is looked
    // at.
    tree->advance(1.0);
    EXPECT_EQ(music_now(), audio->get_island_track(true));
    audio->notify_boss_started();
    tree->advance(1.0);
    EXPECT_EQ(music_now(), audio->get_track(AudioManager::BOSS));
    // This request is not forced, so the boss track keeps playing and the request is only
    // remembered. When the boss ends, the day track follows, not the night track that played
    // before the fight.
    audio->play_island_bgm(false); // day breaks during the fight
    tree->advance(1.0);
    EXPECT_EQ(music_now(), audio->get_track(AudioManager::BOSS));
    audio->notify_boss_ended();
    tree->advance(0.4); // crossfading: both tracks sound, at most two
    EXPECT_TRUE(player("MusicPlayerA")->is_playing());
    EXPECT_TRUE(player("MusicPlayerB")->is_playing());
    tree->advance(0.6);
    EXPECT_EQ(music_now(), audio->get_island_track(false));
    EXPECT_EQ(int(player("MusicPlayerA")->is_playing()) + int(player("MusicPlayerB")->is_playing()), 1);
    EXPECT_NEAR(audio->get_active_music_player()->get_volume_db(), 0.0, 1e-6);
}

TEST_F(AudioManagerTest, AForcedRequestEndsTheBossHoldAndASwitchMidFadeReusesThePlayer) {
    start();
    audio->play_bgm(AudioManager::DUNGEON, 0.8, true);
    audio->notify_boss_started();
    // Being forced, it breaks the boss hold, unlike a plain request. The end of the boss fight
    // that arrives later then has nothing to restore and must not change the track.
    audio->play_island_bgm(false, 0.8, true); // the player left for the island
    EXPECT_FALSE(audio->is_boss_music());
    audio->notify_boss_ended(); // nothing
    tree->advance(1.0);
    EXPECT_EQ(music_now(), audio->get_island_track(false));
    audio->play_bgm(AudioManager::DUNGEON, 0.8, true);
    // 0.3 s into a 0.8 s fade both music players are busy, so the third track has to take over one
    // of them. A player left behind would make the final count 2.
    tree->advance(0.3);
    audio->play_bgm(AudioManager::OTHER_WORLD, 0.8, true); // mid crossfade
    tree->advance(1.0);
    EXPECT_EQ(music_now(), audio->get_track(AudioManager::OTHER_WORLD));
    EXPECT_EQ(int(player("MusicPlayerA")->is_playing()) + int(player("MusicPlayerB")->is_playing()), 1);
}

TEST_F(AudioManagerTest, ABossBeforeAnySceneEndsOnTheIslandNightTrack) {
    start();
    audio->notify_boss_started();
    // The current track is set at the moment of the request, so these checks need no time to pass,
    // unlike those on what is sounding.
    EXPECT_EQ(audio->get_current_music(), audio->get_track(AudioManager::BOSS));
    audio->notify_boss_ended();
    // With no earlier scene to return to, the service falls back to the island at night and
    // records the island as its scene.
    EXPECT_EQ(audio->get_current_music(), audio->get_island_track(true));
    EXPECT_EQ(audio->get_current_scene(), AudioManager::ISLAND);
}

TEST_F(AudioManagerTest, MusicSwitchedOffRemembersRequestsAndStartsThemAtOnce) {
    start();
    audio->play_bgm(AudioManager::MAIN_MENU, 0.8, true);
    tree->advance(1.0);
    // Switching off also forgets the current track, which is why switching on again brings silence
    // and not the old music.
    audio->set_music_enabled(false);
    EXPECT_EQ(music_now(), nullptr);
    EXPECT_EQ(audio->get_current_music(), nullptr);
    audio->set_music_enabled(true);
    EXPECT_EQ(music_now(), nullptr); // silence until the next request
    audio->set_music_enabled(false);
    int changes = 0;
    audio->music_changed.connect([&](Ref<AudioStream>) { ++changes; });
    // While music is off, a request is still stored and signalled once, though nothing sounds.
    // Switching on then starts it at full level.
    audio->play_bgm(AudioManager::DUNGEON, 0.8, true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(music_now(), nullptr);
    audio->set_music_enabled(true);
    EXPECT_EQ(music_now(), audio->get_track(AudioManager::DUNGEON));
    EXPECT_NEAR(audio->get_active_music_player()->get_volume_db(), 0.0, 1e-9); // at once, no fade
    audio->set_music_volume_linear(0.5);
    EXPECT_NEAR(audio->get_active_music_player()->get_volume_db(), AudioManager::linear_to_db(0.5), 1e-9);
}

TEST_F(AudioManagerTest, StoppingMidCrossfadeSilencesTheTrackFadingOutToo) {
    start();
    auto both_silent = [&] { return !player("MusicPlayerA")->is_playing() && !player("MusicPlayerB")->is_playing(); };
    // Switched off at once: neither the incoming nor the outgoing track may keep sounding.
    audio->play_bgm(AudioManager::DUNGEON, 0.8, true);
    tree->advance(1.0);
    audio->play_bgm(AudioManager::OTHER_WORLD, 0.8, true);
    tree->advance(0.3);
    // Makes sure that both tracks really overlap; without that the checks below would pass without
    // testing anything.
    ASSERT_TRUE(player("MusicPlayerA")->is_playing() && player("MusicPlayerB")->is_playing());
    audio->set_music_enabled(false);
    EXPECT_TRUE(both_silent());
    // Lets the old fade's time run out, in case an unfinished fade would bring a player back.
    tree->advance(1.0);
    EXPECT_TRUE(both_silent());
    // On again with a request: exactly one track sounds.
    audio->set_music_enabled(true);
    audio->play_bgm(AudioManager::MAIN_MENU, 0.8, true);
    tree->advance(1.0);
    EXPECT_EQ(int(player("MusicPlayerA")->is_playing()) + int(player("MusicPlayerB")->is_playing()), 1);
    // A fading stop mid crossfade fades both out and then stops both.
    audio->play_bgm(AudioManager::DUNGEON, 0.8, true);
    tree->advance(0.3);
    // The stop fades for 0.5 s: at 0.25 s something still sounds, at 0.75 s both players must be
    // stopped.
    audio->stop_music(0.5);
    tree->advance(0.25);
    EXPECT_FALSE(both_silent());
    tree->advance(0.5);
    EXPECT_TRUE(both_silent());
}

TEST_F(AudioManagerTest, AMusicLevelChangedDuringAFadeIsWhereTheFadeEnds) {
    start();
    struct Case {
        bool crossfade; // a track already plays, so the new one crosses over it
        double level;
    };
    // The first round fades in from silence, the second crosses over a running track; each has to
    // end at the level set on the way.
    for (const Case& c : {Case{false, 0.5}, Case{true, 0.25}}) {
        audio->set_music_volume_linear(1.0);
        // Clears the track left by the previous round, so the round without a crossfade starts
        // from silence and the other only over the track it starts itself.
        audio->stop_music(0.0);
        if (c.crossfade) {
            // A fade of 0 puts this track at its level at once, so only the next request is fading
            // when the level changes.
            audio->play_bgm(AudioManager::DUNGEON, 0.0, true);
            tree->advance(0.1);
        }
        audio->play_bgm(AudioManager::OTHER_WORLD, 0.8, true);
        tree->advance(0.3);
        audio->set_music_volume_linear(c.level); // the slider moves mid fade
        tree->advance(1.0);
        EXPECT_EQ(music_now(), audio->get_track(AudioManager::OTHER_WORLD)) << c.crossfade;
        // A fade that kept the level from its start would end at 0 dB. With 0.25 it has to end
        // near -12 dB.
        EXPECT_NEAR(audio->get_active_music_player()->get_volume_db(), AudioManager::linear_to_db(c.level), 1e-6)
            << c.crossfade;
    }
}

TEST_F(AudioManagerTest, EffectsSwitchStopsEverythingAndMutesTheBus) {
    start();
    // One sound of each sort: from the pool, a lasting drain and a single player with a cut timer.
    // The switch has to stop all three.
    audio->play_hit_sfx();
    audio->start_boss_blood_drain_sfx();
    audio->play_item_move_sfx();
    audio->set_sfx_enabled(false);
    EXPECT_EQ(pool_playing(), 0);
    EXPECT_FALSE(player("BossBloodDrainSfx")->is_playing());
    EXPECT_FALSE(player("ItemMoveSfx")->is_playing());
    EXPECT_TRUE(AudioServer::get_singleton().is_bus_mute(AudioServer::get_singleton().get_bus_index("SFX")));
    // With effects off a request must not even occupy a player; a muted bus alone would leave the
    // pool counting 1.
    audio->play_hit_sfx();
    EXPECT_EQ(pool_playing(), 0);
}

TEST_F(AudioManagerTest, SettingsFileRoundTripAndBadFiles) {
    start();
    int changed = 0;
    audio->volumes_changed.connect([&] { ++changed; });
    audio->set_master_volume_linear(0.25);
    audio->set_master_volume_linear(0.25); // unchanged: still written and signalled
    audio->set_sfx_enabled(false);
    audio->set_sfx_enabled(false); // unchanged switch: nothing
    // Two volume calls and one switch call make 3. A volume signals even when unchanged, a switch
    // only when it flips.
    EXPECT_EQ(changed, 3);
    AudioServer& server = AudioServer::get_singleton();
    EXPECT_NEAR(server.get_bus_volume_db(0), AudioManager::linear_to_db(0.25), 1e-9);
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(AudioManager::SETTINGS_PATH, text));
    Json data;
    ASSERT_TRUE(JsonUtil::parse(text, data));
    EXPECT_DOUBLE_EQ(data["master"].get<double>(), 0.25);
    EXPECT_EQ(data["sfx_enabled"], false);
    // The file holds all five settings, not just the two that were changed.
    EXPECT_EQ(data.size(), 5u);

    struct Case {
        const char* text;
        double master;
        bool warns;
    };
    // Values out of range are brought back into it without a warning: 1.5 loads as 1.0. A payload
    // that is not an object warns and leaves the default of 1.0, and missing keys are accepted.
    const Case cases[] = {
        {R"({"master": 1.5, "music": -2})", 1.0, false}, {"[1, 2]", 1.0, true}, {R"({"master": 0.4})", 0.4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(FileAccess::write_text(AudioManager::SETTINGS_PATH, c.text));
        // A new capture for each round, so a warning from one payload cannot count for the next.
        LogCapture log;
        // Loads outside the tree, so only the reading of the file is tested and the running
        // service keeps its own values.
        AudioManager fresh;
        fresh.load_settings();
        EXPECT_DOUBLE_EQ(fresh.get_master_volume_linear(), c.master);
        EXPECT_GE(fresh.get_music_volume_linear(), 0.0);
        EXPECT_EQ(log.contains("Audio settings payload is not a dictionary."), c.warns);
    }
}

TEST_F(AudioManagerTest, EveryButtonClicksOncePerPressEvenAfterReAdding) {
    // In the tree before the service starts, so the service has to find it there; the other button
    // arrives later and has to be noticed on being added.
    auto* early = tree->get_root()->make_child<Button>();
    start();
    tree->step(1);
    auto* later = tree->get_root()->make_child<Button>();
    // Removing hands over ownership, and adding it back makes the same button enter the tree a
    // second time. Binding it again would play two sounds for one press.
    std::unique_ptr<Node> detached = tree->get_root()->remove_child(later);
    later = static_cast<Button*>(tree->get_root()->add_child(std::move(detached)));
    for (Button* b : {early, later}) {
        EXPECT_TRUE(b->get_meta(AudioManager::BUTTON_BOUND_META, Variant(false)).as_bool());
        b->button_down.emit();
    }
    // Two buttons pressed once each give two sounds; a button bound twice would make it three.
    EXPECT_EQ(pool_playing(), 2);
}
} // namespace
