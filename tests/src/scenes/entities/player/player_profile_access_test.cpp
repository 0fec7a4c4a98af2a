// PlayerProfileAccess's readers: every value of the profile read with its own default, whatever it holds.
#include <limits>

#include <gtest/gtest.h>

#include "memory_profile_access.hpp"

namespace {

TEST(PlayerProfileAccessReaders, WronglyTypedValuesReadAsTheirDefaults) {
    MemoryProfileAccess access;
    access.profile = {
        {"int", 12.9},         {"text_number", "5"},        {"huge", 1e300},
        {"bool_number", true}, {"nan_like", "NaN"},         {"flag", true},
        {"flag_text", "true"}, {"ints", {3, -2, "x", 4.5}}, {"texts", {" a ", 42, nullptr, "", {{"k", 1}}, "  "}}};
    // Fractions are cut, not rounded: 12.9 gives 12.
    EXPECT_EQ(access.clamped_int("int", 0, 100, 7), 12);
    // Text is not parsed as a number, so "5" gives the default 7.
    EXPECT_EQ(access.clamped_int("text_number", 0, 100, 7), 7);
    // 1e300 does not fit an int64_t, so the limit has to be applied before any conversion to an
    // integer.
    EXPECT_EQ(access.clamped_int("huge", 0, 100, 7), 100);
    EXPECT_EQ(access.clamped_int("bool_number", 0, 100, 7), 7);
    EXPECT_EQ(access.clamped_int("missing", 10, 100, 7), 10); // the default is clamped too
    // The stored 12.9 is a valid number but lies under the floor, so the floor wins over both it
    // and the default 1.0.
    EXPECT_DOUBLE_EQ(access.floor_float("int", 20.0, 1.0), 20.0);
    EXPECT_DOUBLE_EQ(access.floor_float("nan_like", 0.0, 1.5), 1.5);
    EXPECT_TRUE(access.flag("flag", false));
    EXPECT_FALSE(access.flag("flag_text", false));
    // An int list keeps its length: -2 is raised to 1, the text becomes 1 and 4.5 is cut to 4.
    EXPECT_EQ(access.int_list("ints"), (std::vector<int64_t>{3, 1, 1, 4}));
    // A text list may shrink: entries are trimmed, numbers and objects become their JSON text, and
    // null or blank entries are dropped.
    EXPECT_EQ(access.text_list("texts"), (std::vector<std::string>{"a", "42", "{\"k\":1}"}));
    EXPECT_TRUE(access.int_list("int").empty());
    EXPECT_TRUE(access.profile_value("missing").is_null());
    EXPECT_GT(access.loads, 0);

    access.profile = Json::array(); // not even an object
    EXPECT_TRUE(access.profile_value("int").is_null());
    EXPECT_EQ(access.clamped_int("int", 0, 9, 3), 3);
}

} // namespace
