// The browser build reads a float for std::from_chars with its own function (its C++ library
// has none): it must read what the desktop's library reads, and stop where it stops.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "host/backends/web/compat/web_compat.h"

namespace {
TEST(WebCompatTest, FloatsReadAsTheLibraryReadsThem) {
    const char* words[] = {"0",    "12",     "-3",   "100.5", ".5",   "5.",    "-0.25", "1e3",  "2.5E-2",
                           "1e",   "1e+",    "7e+2x", "+1",   " 1",   "",      "-",     ".",    "abc",
                           "inf",  "-INF",   "Infinity", "nan", "infx", "1e60", "1e-60", "0x10", "3.4028235e38",
                           "12px", "1.2.3"};
    for (const std::string word : words) {
        float ours = -99, theirs = -99;
        const char* end = word.data() + word.size();
        const auto a = web_compat::FloatFromChars(word.data(), end, ours);
        const auto b = std::from_chars(word.data(), end, theirs);
        EXPECT_EQ(a.ec, b.ec) << '"' << word << '"';
        EXPECT_EQ(a.ptr - word.data(), b.ptr - word.data()) << '"' << word << '"';
        if (a.ec == std::errc() && b.ec == std::errc()) {
            if (std::isnan(theirs))
                EXPECT_TRUE(std::isnan(ours)) << word;
            else
                EXPECT_EQ(ours, theirs) << word;
        }
    }
}
}  // namespace
