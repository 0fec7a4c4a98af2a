#pragma once
// The process singletons (the GUI router, the input state and key bindings, the audio buses, the engine
// clock, the farm clock, the date, time zone and screen overrides) outlive every scene tree; this listener
// puts them back to their start state before and after every test, so no test sees what the one before it
// left behind (a fixture that switched the virtual clock off, say). The scenes registered when the listener
// is made are registered again after every test, over the stand-ins a test put in their place, and the
// packaged and user folders are pointed back where they were.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_server.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/main/display_screen.hpp"
#include "engine/scene/scene_registry_snapshot.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/text_filter.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"

class ProcessResetListener : public ::testing::EmptyTestEventListener {
public:
    static void reset_process_singletons() {
        Gui::get().reset();
        TextFilter::set(nullptr); // a translator a test left behind
        Input::get_singleton().reset();
        InputMap::get_singleton().load_defaults(); // key bindings a test changed go back to the defaults
        AudioServer::get_singleton().reset_buses();
        FarmTrustedTime::reset_for_tests();
        // Every test process runs on the virtual clock, at the real date and time zone.
        Time::use_virtual_clock(true);
        Time::set_unix_time_override(std::nullopt);
        Time::set_utc_offset_override(std::nullopt);
        DisplayScreen::reset();
        reset_warnings_said_once();
    }
    void OnTestStart(const ::testing::TestInfo&) override { reset_process_singletons(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        reset_process_singletons();
        SceneRegistrySnapshot::restore(_scenes);
        if (FileAccess::get_res_root() != _res_root) FileAccess::set_res_root(_res_root);
        if (FileAccess::get_user_root() != _user_root) FileAccess::set_user_root(_user_root);
    }

private:
    SceneRegistrySnapshot::Factories _scenes = SceneRegistrySnapshot::take();
    std::string _res_root = FileAccess::get_res_root();
    std::string _user_root = FileAccess::get_user_root();
};
