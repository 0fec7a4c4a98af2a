#pragma once
// The process singletons (the GUI router, the input state, the audio buses, the farm clock) outlive every scene tree;
// this listener puts them back to their start state before and after every test, so no fixture resets
// them by hand and no test sees what the one before it left behind.

#include <gtest/gtest.h>

#include "engine/audio/audio_server.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/gui.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"

class ProcessResetListener : public ::testing::EmptyTestEventListener {
public:
    static void reset_process_singletons() {
        Gui::get().reset();
        Input::get_singleton().reset();
        AudioServer::get_singleton().reset_buses();
        FarmTrustedTime::reset_for_tests();
    }
    void OnTestStart(const ::testing::TestInfo&) override { reset_process_singletons(); }
    void OnTestEnd(const ::testing::TestInfo&) override { reset_process_singletons(); }
};
