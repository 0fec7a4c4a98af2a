// The one placeholder formatter: indexed "{N}" rows, the older "%s"/"%d" rows, and arguments that hold
// placeholders of their own (player-typed names).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/resources/services/text_format.hpp"

namespace {
TEST(TextFormatTest, FillsBothKindsOfRowsInOnePass) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {"击杀 %d（+%d）", {"3", "45"}, "击杀 3（+45）"},
        {"%s x%d", {"铁剑", "2"}, "铁剑 x2"},
        {"剩余 %.1f / %.2f 秒", {"1.5", "3.25"}, "剩余 1.5 / 3.25 秒"},
        {"装备 +%d%%", {"12"}, "装备 +12%"},
        {"减伤 +{0}%", {"5"}, "减伤 +5%"},            // a lone percent sign stays
        {"{1} 与 %s", {"a", "b"}, "b 与 a"},          // the two kinds count apart
        {"%s 大小 %s", {"Attack"}, "Attack 大小 %s"}, // no argument left: stays
        {"%x %", {"a"}, "%x %"},                      // not placeholders
        // An argument is never searched again: a weapon named "%d" keeps its name.
        {"%s x%d", {"%d{0}", "2"}, "%d{0} x2"},
        {"{0}{1}", {"{1}", "x"}, "{1}x"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TextFormat::fill(c.text, c.args), c.expected) << c.text;
}
} // namespace
