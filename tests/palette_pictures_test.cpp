// The pictures the browser downloads: palettize's copies of every picture the game draws,
// and of a few small ones made here (two, four and a dozen colours, a translucent gradient of
// far more), are read by the game's own PNG loader at their size, show each pixel as the
// original did, within the error the tool allows, and have ink in the very same pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/render.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxError = 32;  // palettize's default

// The worst channel of any pixel, premultiplied as the screen shows them.
int WorstChannel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    float worst = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        for (size_t c = 0; c < 4; ++c) {
            const float x = c == 3 ? a[i + 3] : a[i + c] * (a[i + 3] / 255.0f);
            const float y = c == 3 ? b[i + 3] : b[i + c] * (b[i + 3] / 255.0f);
            worst = std::max(worst, std::fabs(x - y));
        }
    return static_cast<int>(std::lround(worst));
}

bool IsPalettePng(const std::string& bytes) { return bytes.size() > 25 && bytes[25] == 3; }  // IHDR colour type

// Runs palettize over `in` and checks every copy against its original: for each picture, the
// worst channel of its palette copy, or -1 for one kept as it was.
std::map<std::string, int> CheckCopies(const std::string& in, const std::string& options = "") {
    TempDir out;
    const std::string cmd =
        std::string(STOCKADE_PALETTIZE) + " --quiet " + options + " " + in + " " + out.Path() + " >/dev/null";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    std::map<std::string, int> worst;
    for (const auto& entry : fs::recursive_directory_iterator(in)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = fs::relative(entry.path(), in).string();
        SCOPED_TRACE(name);
        const std::string originalBytes = Storage::ReadAllText(entry.path().string()).value_or("");
        const std::string copyBytes = Storage::ReadAllText(out / name).value_or("");
        std::string error;
        const std::optional<DecodedPicture> original = DecodePng(originalBytes), copy = DecodePng(copyBytes, &error);
        EXPECT_TRUE(original && copy) << error;
        if (!original || !copy) continue;
        EXPECT_EQ(copy->width, original->width);
        EXPECT_EQ(copy->height, original->height);
        EXPECT_LE(copyBytes.size(), originalBytes.size()) << "never larger";
        size_t inkChanged = 0;
        for (size_t i = 3; i < copy->pixels.size(); i += 4) inkChanged += (copy->pixels[i] == 0) != (original->pixels[i] == 0);
        EXPECT_EQ(inkChanged, 0u) << "pixels with ink are the same (picking by picture asks them)";
        if (IsPalettePng(copyBytes)) {
            worst[name] = WorstChannel(copy->pixels, original->pixels);
            EXPECT_LE(worst[name], kMaxError);
        } else {
            worst[name] = -1;
            EXPECT_TRUE(copy->pixels == original->pixels) << "a picture kept has the same pixels";
        }
    }
    EXPECT_FALSE(worst.empty());
    return worst;
}

TEST(PalettePictures, FewColoursAreKeptExactlyAndManyWithinTheError) {
    TempDir in;
    struct Case {
        const char* name;
        int width, height, colours;  // colours: 0 for a gradient of thousands
    };
    const Case cases[] = {{"Two", 64, 40, 2}, {"Four", 64, 40, 4}, {"Dozen", 64, 40, 12}, {"Gradient", 256, 16, 0}};
    for (const Case& c : cases) {
        // Scattered colours (a picture of few colours has them scattered, too, to be worth a palette).
        std::vector<uint8_t> pixels;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const unsigned noise = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 7;
                if (c.colours) {
                    const int k = static_cast<int>(noise % static_cast<unsigned>(c.colours));
                    const uint8_t a = static_cast<uint8_t>(k == 0 ? 0 : 255 - 17 * k);
                    const uint8_t r = static_cast<uint8_t>(a ? k * 20 : 0);
                    pixels.insert(pixels.end(), {r, static_cast<uint8_t>(a ? 255 - r : 0), static_cast<uint8_t>(a ? 90 : 0), a});
                } else {  // thousands of colours, and alpha from faint to solid
                    pixels.insert(pixels.end(), {static_cast<uint8_t>(std::min(255u, x + noise % 6)), static_cast<uint8_t>(255 - x),
                                                 static_cast<uint8_t>(90 + noise % 5), static_cast<uint8_t>(y * 16 + 15)});
                }
            }
        ASSERT_TRUE(WritePng(in / (std::string(c.name) + ".png"), c.width, c.height, pixels));
    }
    std::map<std::string, int> worst = CheckCopies(in.Path());
    EXPECT_GE(worst["Gradient.png"], 0) << "a gradient of thousands of colours becomes a palette";
    worst.erase("Gradient.png");
    EXPECT_EQ(worst, (std::map<std::string, int>{{"Dozen.png", 0}, {"Four.png", 0}, {"Two.png", 0}}))
        << "few colours are kept exactly";
    // Where no error at all is allowed, the gradient is kept as it was.
    EXPECT_EQ(CheckCopies(in.Path(), "--max-error 0")["Gradient.png"], -1);
}

TEST(PalettePictures, EveryPictureOfTheGameLoadsFromItsCopy) {
    const std::map<std::string, int> worst = CheckCopies(STOCKADE_GENERATED_ASSETS);
    EXPECT_GT(std::count_if(worst.begin(), worst.end(), [](const auto& w) { return w.second >= 0; }), 200)
        << "nearly every picture becomes a palette";
}

}  // namespace
