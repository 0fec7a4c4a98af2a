#pragma once
// The process singletons (the GUI router, the input state, the audio buses, the engine clock, the farm
// clock) outlive every scene tree; this listener puts them back to their start state before and after every
// test, so no test sees what the one before it left behind (a fixture that switched the virtual clock off, say).
// The scenes registered when the listener is made are registered again after every test, over the
// stand-ins a test put in their place.

#include <gtest/gtest.h>

#include "engine/audio/audio_server.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/scene_registry_snapshot.hpp"
#include "engine/ui/gui.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"

class ProcessResetListener : public ::testing::EmptyTestEventListener {
public:
    static void reset_process_singletons() {
        Gui::get().reset();
        Input::get_singleton().reset();
        AudioServer::get_singleton().reset_buses();
        FarmTrustedTime::reset_for_tests();
        // Every test process runs on the virtual clock.
        Time::use_virtual_clock(true);
    }
    void OnTestStart(const ::testing::TestInfo&) override { reset_process_singletons(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        reset_process_singletons();
        SceneRegistrySnapshot::restore(_scenes);
    }

private:
    SceneRegistrySnapshot::Factories _scenes = SceneRegistrySnapshot::take();
};
