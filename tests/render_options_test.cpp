// kestrane-render's command line.
#include <gtest/gtest.h>

#include <vector>

#include "tools/render_options.h"

namespace {

// Puts the program name in front of the arguments so the list has the shape of argv, whose first
// entry is the program itself. The vector is taken by value, so the caller's list is left as it
// was.
bool Parse(std::vector<const char*> args, RenderOptions* options, std::string* error) {
    args.insert(args.begin(), "kestrane-render");
    return ParseRenderOptions(int(args.size()), args.data(), options, error);
}

// "152x112" is split at the 'x' into width 152 and height 112. speed and time are optional fields,
// so they are read through *, and a duration of 0 is accepted as given.
TEST(RenderOptions, GoodArguments) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--size", "152x112", "--speed", "40", "--time", "86400", "--duration", "0", "--trace", "-",
                       "--png", "out.png"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.width, 152);
    EXPECT_EQ(o.height, 112);
    EXPECT_EQ(*o.speed, 40u);
    EXPECT_EQ(*o.time, 86400);
    EXPECT_EQ(o.durationMs, 0u);
    EXPECT_EQ(o.tracePath, "-");
    EXPECT_EQ(o.pngPath, "out.png");

    // The second parse leaves time and duration unset: time stays empty and durationMs keeps its
    // default of 10000, while a zero size and zero speed are both accepted.
    RenderOptions defaults;
    ASSERT_TRUE(Parse({"--size", "0x0", "--speed", "0"}, &defaults, &error));
    EXPECT_EQ(defaults.width, 0);
    EXPECT_EQ(*defaults.speed, 0u);
    EXPECT_FALSE(defaults.time.has_value());
    EXPECT_EQ(defaults.durationMs, 10000u);
}

// Every case must fail, and its error must contain the mention text, so each message names the
// option or argument at fault. The cases are a missing value, a size without 'x', an empty height,
// a negative width, too large a width, exponent notation, a speed one past the 32-bit range
// (4294967296 is 2^32), an empty duration, an unknown option and a stray word.
TEST(RenderOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<const char*> args;
        const char* mention;
    };
    const Case cases[] = {
        {{"--size"}, "needs a value"},
        {{"--size", "1024"}, "--size"},
        {{"--size", "10x"}, "--size"},
        {{"--size", "-5x10"}, "--size"},
        {{"--size", "20000x10"}, "--size"},
        {{"--size", "1e3x5"}, "--size"},
        {{"--speed", "-1"}, "--speed"},
        {{"--speed", "4294967296"}, "--speed"},
        {{"--speed", "fast"}, "--speed"},
        {{"--time", "soon"}, "--time"},
        {{"--time", "-1"}, "--time"},
        {{"--duration", "99999999999999999999"}, "--duration"},
        {{"--duration", ""}, "--duration"},
        {{"--colour", "red"}, "unknown option '--colour'"},
        {{"stray"}, "unexpected argument 'stray'"},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &o, &error)) << c.args[0];
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

}  // namespace
