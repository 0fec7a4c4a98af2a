#include <gtest/gtest.h>

#include "engine/core/log.hpp"

// A warning said once: the first call for a key logs, repeats stay silent, other keys still speak, and a
// reset lets the key speak again.
TEST(Log, AWarningSaidOnceSpeaksOncePerKey) {
    LogCapture log;
    EXPECT_TRUE(push_warning_once("a", "Thing: a is missing"));
    EXPECT_FALSE(push_warning_once("a", "Thing: a is missing"));
    EXPECT_FALSE(push_warning_once("a", "Thing: another text under the same key"));
    EXPECT_TRUE(push_warning_once("b", "Thing: b is missing"));
    EXPECT_EQ(log.count(LogLevel::WARNING), 2);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "a is missing"));
    EXPECT_FALSE(log.contains("another text"));
    reset_warnings_said_once();
    EXPECT_TRUE(push_warning_once("a", "Thing: a is missing"));
    EXPECT_EQ(log.count(LogLevel::WARNING), 3);
}
