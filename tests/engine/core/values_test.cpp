/*
 * Checks the value helpers below the engine: reading and writing JSON, base64, seeded random
 * numbers, transforms and colours, and Variant conversions. Most cases feed in a wrong kind, a
 * broken text or an extreme number and expect a fallback or a false result instead of an
 * exception. The random tests compare against recorded outputs, so the order of draws on one
 * generator matters there. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/variant.hpp"

namespace {
TEST(Json, TypedReadsAcceptIntegersAndRealsOnly) {
    Json j;
    ASSERT_TRUE(JsonUtil::parse(R"({"i": 7, "r": 7.9, "neg": -2.5, "b": true, "s": "7", "huge": 1e300,
                                    "half": 2.5})",
                                j));
    EXPECT_EQ(JsonUtil::get_int(j, "i"), 7);
    EXPECT_EQ(JsonUtil::get_int(j, "r"), 7);            // truncates
    EXPECT_EQ(JsonUtil::get_int(j, "neg"), -2);         // toward zero
    EXPECT_EQ(JsonUtil::get_int_rounded(j, "half"), 3); // half away from zero
    EXPECT_EQ(JsonUtil::get_int_rounded(j, "neg"), -3);
    EXPECT_EQ(JsonUtil::get_int(j, "b", 42), 42); // booleans are not numbers
    EXPECT_EQ(JsonUtil::get_int(j, "s", 42), 42); // nor are texts
    // 1e300 does not fit in 64 bits, and a plain cast of such a value is undefined in C++, so the
    // read has to clamp to the largest integer.
    EXPECT_EQ(JsonUtil::get_int(j, "huge"), INT64_MAX);
    EXPECT_DOUBLE_EQ(JsonUtil::get_float(j, "i"), 7.0);
    EXPECT_EQ(JsonUtil::get_string(j, "i", "def"), "def");
    // A root that is not an object has no keys, and the read gives the fallback.
    EXPECT_EQ(JsonUtil::get_int(Json::array(), "i", 5), 5);
}

TEST(Json, ParseRejectsGarbageAndDeepNestingWithoutThrowing) {
    Json j;
    std::string why;
    for (const char* bad : {"", "{", "{\"a\":1} trailing", "\x01\x02", "[1,2,]"}) {
        EXPECT_FALSE(JsonUtil::parse(bad, j, &why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    // 2000 brackets opened and closed are well-formed JSON, so only the depth limit can refuse
    // them: 512 does and 4096 does not.
    std::string deep(2000, '[');
    deep += std::string(2000, ']');
    EXPECT_FALSE(JsonUtil::parse(deep, j, &why, 512));
    EXPECT_NE(why.find("nesting"), std::string::npos);
    EXPECT_TRUE(JsonUtil::parse(deep, j, &why, 4096));
}

TEST(Json, DepthLimitCountsOnlyRealNestingAndIsExact) {
    struct Case {
        const char* text;
        int max_depth;
        bool ok;
    };
    // Each open object or array counts one level, an empty one too: {"a":{"b":[]}} is two objects
    // and an array, so it needs 3. In the cases with "\\" the backslash is itself escaped, so the
    // next quote ends the string and the brackets after it are real: one object and two arrays,
    // again 3. A scan that took that quote as escaped would miss them.
    const Case cases[] = {
        {R"([[1]])", 2, true},
        {R"([[1]])", 1, false},
        {R"({"a":{"b":[]}})", 3, true},
        {R"({"a":{"b":[]}})", 2, false},
        // Brackets inside strings, also after an escaped quote, are text, not nesting.
        {R"({"a":"[[[[{{{{"})", 1, true},
        {R"({"a":"\"[[[[","b":"]]"})", 1, true},
        {R"({"a":"\\","b":[[]]})", 3, true},
        {R"({"a":"\\","b":[[]]})", 2, false},
    };
    for (const Case& c : cases) {
        Json j;
        std::string why;
        EXPECT_EQ(JsonUtil::parse(c.text, j, &why, c.max_depth), c.ok) << c.text << " at " << c.max_depth;
        if (!c.ok) {
            EXPECT_NE(why.find("nesting"), std::string::npos) << c.text;
        }
    }
}

TEST(Json, ALongListOfSmallObjectsParsesWhole) {
    // The list a slot list or a settings file can hold: every object is kept, none is dropped or merged.
    std::string text = "{\"slots\":[";
    for (int i = 0; i < 50000; ++i) text += i ? ",{\"q\":" + std::to_string(i) + "}" : "{\"q\":0}";
    text += "]}";
    Json j;
    ASSERT_TRUE(JsonUtil::parse(text, j));
    ASSERT_EQ(j["slots"].size(), 50000u);
    // Each object holds its own index, so a lost or merged entry would shift the values behind it
    // and show at the end.
    EXPECT_EQ(j["slots"][49999]["q"], 49999);
}

TEST(Json, OutputIsSortedAndTabIndented) {
    Json j = {{"b", 1}, {"a", {{"z", true}}}};
    EXPECT_EQ(JsonUtil::stringify(j, false), R"({"a":{"z":true},"b":1})");
    EXPECT_EQ(JsonUtil::stringify(j, true), "{\n\t\"a\": {\n\t\t\"z\": true\n\t},\n\t\"b\": 1\n}");
}

TEST(Json, Base64RoundTripsAndRejectsBadText) {
    std::string out;
    // Lengths 0 to 3 go through every padding form: none, two signs, one sign, none. The last text
    // adds bytes outside ASCII.
    for (std::string s : {"", "a", "ab", "abc", "中文存档"}) {
        ASSERT_TRUE(JsonUtil::base64_decode(JsonUtil::base64_encode(s), out));
        EXPECT_EQ(out, s);
    }
    EXPECT_EQ(JsonUtil::base64_encode("hello"), "aGVsbG8=");
    EXPECT_FALSE(JsonUtil::base64_decode("a$b", out));
}

TEST(Rng, SameSeedSameSequenceAndRangesHold) {
    RandomNumberGenerator a(12345), b(12345), c(54321);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.randi();
        EXPECT_EQ(x, b.randi());
        // Collects over all draws, because two different seeds may agree on a single one.
        differs |= x != c.randi();
    }
    EXPECT_TRUE(differs);
    // Fixed values pin the mapping: a seed must give the same world everywhere.
    // Recorded outputs of seed 42: a change of the generator or of its mappings shows here.
    RandomNumberGenerator pinned(42);
    for (uint32_t want : {3270867926u, 1795671209u, 1924641435u, 1143034755u}) EXPECT_EQ(pinned.randi(), want);
    RandomNumberGenerator pinned_f(42);
    // This is the first draw above, 3270867926, divided by 2^32, to the precision tested here.
    EXPECT_NEAR(pinned_f.randf(), 0.761558285, 1e-9);
    EXPECT_NEAR(pinned_f.randf(), 0.418087283, 1e-9);
    RandomNumberGenerator pinned_range(42);
    // The range holds 11 values. The first draw, 3270867926, leaves 7 when divided by 11, and -5 +
    // 7 = 2; the second, 1795671209, leaves 2, which gives -3.
    EXPECT_EQ(pinned_range.randi_range(-5, 5), 2);
    EXPECT_EQ(pinned_range.randi_range(-5, 5), -3);

    RandomNumberGenerator r(7);
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        int64_t v = r.randi_range(3, -2); // reversed bounds
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
        double f = r.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        double g = r.randf_range(-1.5, 2.5);
        ASSERT_GE(g, -1.5);
        ASSERT_LT(g, 2.5);
        // The small excess over the radius leaves room for float rounding in the point and in its
        // length.
        ASSERT_LE(r.disc_point(10).length(), 10.0001f);
    }
    // Both ends are included: -2, -1, 0, 1, 2 and 3 must all have turned up.
    EXPECT_EQ(seen.size(), 6u);
    // With no positive weight there is nothing to choose, and the answer is -1 instead of an
    // index. A single positive weight always wins, whatever is drawn.
    EXPECT_EQ(r.rand_weighted({0, 0, 0}), -1);
    EXPECT_EQ(r.rand_weighted({0, 5, 0}), 1);
    // Read before the draw, so that putting it back makes the generator repeat that same draw.
    uint64_t state = r.get_state();
    uint32_t next = r.randi();
    r.set_state(state);
    EXPECT_EQ(r.randi(), next);
}

TEST(Math, TransformsInvertAndColoursParse) {
    // The two scale factors differ, so an inverse that mixed up the axes would not bring the point
    // back.
    Transform2D t(0.7f, Vector2{2.0f, 3.0f}, Vector2{10.0f, -4.0f});
    Vector2 p{5.0f, 6.0f};
    EXPECT_TRUE(t.affine_inverse().xform(t.xform(p)).is_equal_approx(p));
    EXPECT_NEAR(t.get_rotation(), 0.7f, 1e-5);
    // The scale is 20 times the base-10 logarithm: half gives about -6.02, and 0.0001 gives 20 *
    // -4 = -80.
    EXPECT_NEAR(Math::linear_to_db(0.5), -6.0206, 1e-3);
    EXPECT_EQ(Math::linear_to_db(0.0001), -80.0);
    EXPECT_EQ(Color::from_html("#FF8000").to_html(false), "ff8000");
    EXPECT_EQ(Color::from_html("#FF800080").to_html(), "ff800080");
    // A text that is no colour gives the fallback passed in. Five digits, as in the check below,
    // fit no accepted form.
    EXPECT_EQ(Color::from_html("nonsense", Color(1, 0, 0)), Color(1, 0, 0));
    EXPECT_FALSE(Color::html_is_valid("#12345"));
}

TEST(Variant, ConversionsFallBackOnOtherKinds) {
    Variant i(int64_t(5)), f(2.5), s("text"), v(Vector2{1, 2});
    EXPECT_EQ(i.as_float(), 5.0);
    // The fraction is cut off: 2.5 becomes 2. A text is not read as a number at all and gives the
    // fallback, 9.
    EXPECT_EQ(f.as_int(), 2);
    EXPECT_EQ(s.as_int(9), 9);
    EXPECT_EQ(v.as_vector2(), (Vector2{1, 2}));
    EXPECT_EQ(s.as_vector2(Vector2{3, 3}), (Vector2{3, 3}));
    EXPECT_EQ(Variant(VariantMap{{"a", 1}}).stringify(), "{a: 1}");
}
} // namespace
