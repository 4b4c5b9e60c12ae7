// The browser build's address as its command line: what each query string asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/query_string.h"

namespace {
using Args = std::vector<std::string>;

// Checks how a web address's query becomes a run of the game: QueryArguments gives the command
// line's words, and ParseQueryString the parsed options or an exit status.
TEST(QueryStringTest, ParametersBecomeTheOptionsOfTheCommandLine) {
    // Unknown names such as utm_source are dropped, while a known one without a value still passes
    // an empty argument on. Only dump=1 asks for the state file; 0, empty or no value adds
    // nothing.
    const struct {
        const char* query;
        Args args;
    } cases[] = {
        {"", {}},
        {"?", {}},
        {"?seed=21&frames=600&dump=1", {"--seed", "21", "--frames", "600", "--dump-state", "/tmp/s.json"}},
        {"bench=600", {"--bench-frames", "600"}},
        {"?dump=0&dump=&dump", {}},
        {"?script=scripts%2Fmy%20shop.txt", {"--script", "scripts/my shop.txt"}},
        {"?script=a+b%zz%4", {"--script", "a b%zz%4"}},  // a broken escape stays as written
        {"?utm_source=x&seed=3&frames", {"--seed", "3", "--frames", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(QueryArguments(c.query, "/tmp/s.json"), c.args) << c.query;
}

TEST(QueryStringTest, AGivenFrameCountStepsByWholeFramesAndBadValuesFailAsOnTheDesktop) {
    ParseResult run = ParseQueryString("?seed=21&frames=600&dump=1", "/tmp/s.json");
    EXPECT_FALSE(run.exitStatus);
    EXPECT_EQ(run.options.seed, 21u);
    EXPECT_EQ(run.options.frames, 600);
    EXPECT_EQ(run.options.dumpState, "/tmp/s.json");
    // Nothing in the query names a fixed step; it comes with the frame count.
    EXPECT_TRUE(run.options.fixedStep);

    ParseResult play = ParseQueryString("?bench=600", "/tmp/s.json");
    EXPECT_FALSE(play.exitStatus);
    EXPECT_EQ(play.options.benchFrames, 600);
    EXPECT_FALSE(play.options.fixedStep) << "a benchmark and plain play follow the clock";

    // Status 2 is also what the desktop program returns for a bad command line.
    for (const char* bad : {"?seed=abc", "?frames=-4", "?bench=0", "?script=/no/such/script.txt"})
        EXPECT_EQ(ParseQueryString(bad, "/tmp/s.json").exitStatus, 2) << bad;
}
}  // namespace
