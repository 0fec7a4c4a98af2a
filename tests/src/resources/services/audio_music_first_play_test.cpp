// The audio service reads a scene's music the first time it is asked to play it (a start reads only the
// track it plays): whichever track a fresh service plays first is its scene's own preset, looping, and
// the same track every time it is asked for after.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_loader.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/files.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/audio_manager.hpp"

namespace {

TEST(AudioMusicFirstPlay, EachScenesTrackPlayedFirstThingIsItsOwnPresetLooping) {
    struct Case {
        int scene;
        bool night;
        const char* preset;
    };
    const Case cases[] = {{AudioManager::MAIN_MENU, false, "主菜单bgm"}, {AudioManager::DUNGEON, false, "地牢bgm"},
                          {AudioManager::BOSS, false, "boss战bgm"},      {AudioManager::OTHER_WORLD, false, "异界bgm"},
                          {AudioManager::ISLAND, false, "森林白天bgm"},  {AudioManager::ISLAND, true, "森林夜晚bgm"}};
    for (const Case& c : cases) {
        FileAccess::remove(AudioManager::SETTINGS_PATH);
        AudioServer::get_singleton().stop_all_voices();
        SceneTree tree;
        auto* audio = tree.get_root()->add_child(std::make_unique<AudioManager>());
        tree.step(1);
        if (c.scene == AudioManager::ISLAND)
            audio->play_island_bgm(c.night, 0.0);
        else
            audio->play_bgm(c.scene, 0.0);
        tree.step(1);
        AudioStreamPlayer* player = audio->get_active_music_player();
        ASSERT_NE(player, nullptr) << c.preset;
        EXPECT_TRUE(player->is_playing()) << c.preset;
        const Ref<AudioStream> playing = player->get_stream();
        const Ref<AudioStream> preset = AudioLoader::load_named(c.preset);
        ASSERT_TRUE(playing && preset) << c.preset;
        EXPECT_EQ(playing->_get_pcm(), preset->_get_pcm()) << c.preset; // the preset's own samples
        EXPECT_TRUE(playing->is_looping()) << c.preset;
        EXPECT_EQ(audio->get_current_music(), playing) << c.preset;
        const Ref<AudioStream> asked =
            c.scene == AudioManager::ISLAND ? audio->get_island_track(c.night) : audio->get_track(c.scene);
        EXPECT_EQ(asked, playing) << c.preset; // read once: the same track from then on
        AudioServer::get_singleton().stop_all_voices();
    }
    EXPECT_EQ(AudioManager().get_track(AudioManager::NO_SCENE), nullptr);
}

} // namespace
