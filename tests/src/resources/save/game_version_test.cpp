/*
 * Checks how version texts split into three numbers and a letter, how two of them are ordered, and
 * that the build's own version reads back without spaces. Parsing and comparison run through
 * tables of texts and expected results. Comparison looks further than the parsed parts: pieces
 * past the third are missing from those, yet still decide the order.
 */
#include <gtest/gtest.h>

#include "src/resources/save/game_version.hpp"

namespace {

struct ParseCase {
    const char* text;
    GameVersion::Parts parts;
};

TEST(GameVersionTest, ParsesVersionTexts) {
    // In the third piece the digits are joined around the first letter, so 3b4 gives 34 and 'b'.
    // Letters elsewhere are dropped, as in 2.x and beta.
    const ParseCase cases[] = {
        {"v1.2.10a", {1, 2, 10, 'a'}},
        {"1.2.3b4", {1, 2, 34, 'b'}},
        {"1.2", {1, 2, 0, 0}},
        {"2.x", {2, 0, 0, 0}},
        {"1.2.3.9", {1, 2, 3, 0}},
        {"1..2", {1, 2, 0, 0}},
        {"  V3.4.5  ", {3, 4, 5, 0}},
        {"", {0, 0, 0, 0}},
        {"v", {0, 0, 0, 0}},
        {"...", {0, 0, 0, 0}},
        {"beta", {0, 0, 0, 0}},
        {"1.2.rc", {1, 2, 0, 'r'}},
        // Absurd digit runs saturate instead of overflowing.
        {"99999999999999999999999.1", {INT64_MAX, 1, 0, 0}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(GameVersion::parse(c.text), c.parts) << c.text;
    }
}

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(GameVersionTest, ComparesInAllFourParts) {
    // 1.2.3b4 beats 1.2.9 because its third number is 34.
    const CompareCase cases[] = {
        {"V1.0", "1.0.0", 0},
        {"", "0.0.0", 0},
        {"1.10", "1.9", 1},
        {"10", "9.9", 1},
        {"1.2.3a", "1.2.3", 1},
        {"1.2.3b", "1.2.3a", 1},
        {"1.2.3b4", "1.2.9", 1},
        {"1.2.9", "1.2.3b4", -1},
        {"0.9.9", "1.0", -1},
        {"2.0.0", "2.0.0", 0},
        // Pieces past the third count too, a missing one as 0.
        {"1.0.0.1", "1.0.0", 1},
        {"1.0.0", "1.0.0.1", -1},
        {"1.0.0.0", "1.0.0", 0},
        {"1.2.3.10", "1.2.3.9", 1},
        {"1.2.3.4.1", "1.2.3.4", 1},
        {"1.2.4", "1.2.3.99", 1},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(GameVersion::compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_FALSE(GameVersion::is_newer_than("1.2.3", "1.2.3"));
    EXPECT_TRUE(GameVersion::is_newer_than("1.2.4", "1.2.3"));
    EXPECT_FALSE(GameVersion::is_newer_than("1.2.2", "1.2.3"));
}

TEST(GameVersionTest, CurrentVersionIsTheBuildsTrimmedText) {
    const std::string current = GameVersion::get_current();
    EXPECT_FALSE(current.empty());
    EXPECT_EQ(current.find(' '), std::string::npos);
    // Compared as versions, since the build's text may differ from the trimmed one in its spaces.
    EXPECT_EQ(GameVersion::compare(current, QUELMOR_VERSION), 0);
}

} // namespace
