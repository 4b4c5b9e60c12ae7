// Pictures and sounds from files the game does not control: every damaged or hostile file in
// the fuzz corpus is refused with a line naming it, the seeds decode to what they hold, the
// mixer survives any clip, and a game with a damaged thumbnail and ad picture plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "host/assets.h"
#include "host/audio.h"
#include "host/font.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "support/services_fixture.h"
#include "windows/shop_window_script.h"
#include "windows/ui_manager.h"

namespace {

namespace fs = std::filesystem;

// Read in place from the source tree, so a file put into one of these folders takes part in the
// first test without being listed anywhere.
const std::string kCorpus = std::string(STOCKADE_SOURCE_ASSETS) + "/../tests/fuzz/corpus";

// Counts error lines containing the given text. Lines of other levels are left out, so comparing
// the count with 1 catches both a silent refusal and one reported twice.
size_t ErrorsNaming(const LogCapture& log, const std::string& what) {
    return static_cast<size_t>(std::count_if(log.Lines().begin(), log.Lines().end(), [&](const LogCapture::Line& l) {
        return l.level == LogLevel::ERROR && l.text.find(what) != std::string::npos;
    }));
}

// Files named "valid-*" are seeds that must load; every other file there must be refused.
TEST(MediaFiles, EveryDamagedFileIsRefusedWithItsPathAndEverySeedLoads) {
    // Each kind is tried in two ways: by bare name through the asset loader, which logs its
    // failures, and as bytes through the decoder, which hands its reason back in error.
    struct Kind {
        const char* folder;
        const char* extension;
        bool (*load)(const std::string& name);                         // through the asset loader
        bool (*decode)(const std::string& bytes, std::string* error);  // the bytes alone
    };
    // The members are plain function pointers, so the lambdas in this table must not capture
    // anything.
    const Kind kinds[] = {
        {"png", ".png", [](const std::string& name) { return LoadTexture(name) != nullptr; },
         [](const std::string& bytes, std::string* error) { return DecodePng(bytes, error).has_value(); }},
        {"wav", ".wav", [](const std::string& name) { return Assets::LoadClip(name) != nullptr; },
         [](const std::string& bytes, std::string* error) { return DecodeWav(bytes, error).has_value(); }},
    };
    for (const Kind& kind : kinds) {
        const std::string folder = kCorpus + "/" + kind.folder;
        // With this folder as the whole search path, a bare name cannot be found among the game's
        // own assets.
        Assets::SetSearchPath({folder});
        size_t seeds = 0, hostile = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string stem = entry.path().stem().string();
            // Put together again from the stem, because this is the spelling the error line is
            // searched for. The extension check below makes sure it still names the file being
            // visited.
            const std::string path = folder + "/" + stem + kind.extension;
            ASSERT_EQ(entry.path().extension(), kind.extension) << entry.path();
            SCOPED_TRACE(path);
            const bool valid = stem.starts_with("valid-");
            (valid ? seeds : hostile)++;
            // A new capture for every file, so that errors from earlier files do not add to the
            // count.
            LogCapture log;
            EXPECT_EQ(kind.load(stem), valid);
            EXPECT_EQ(ErrorsNaming(log, path), valid ? 0u : 1u) << "one error line naming the file";
            std::string error;
            // A file that cannot be read becomes an empty string, which a seed would fail on.
            EXPECT_EQ(kind.decode(Storage::ReadAllText(path).value_or(""), &error), valid);
            EXPECT_EQ(error.empty(), valid) << "a refusal gives its reason: " << error;
        }
        // Without these minimums an empty or nearly empty folder would pass with hardly anything
        // checked.
        EXPECT_GE(seeds, 3u) << kind.folder;
        EXPECT_GE(hostile, 10u) << kind.folder;
    }
    Assets::SetSearchPath({});
}

TEST(MediaFiles, SoundsOfEverySupportedLayoutDecodeToTheirRateLengthAndSamples) {
    struct Case {
        const char* file;
        int rate;
        size_t frames;
        float sample10;  // mono, -1 .. 1 (stereo frames are the mean of both channels)
    };
    // Three of the 22050 Hz files expect the same sample 10, 0.332977: neither an extra chunk nor
    // the extensible header may shift where the samples begin.
    const Case cases[] = {
        {"valid-mono16-22050", 22050, 200, 0.332977f},
        {"valid-stereo8-8000", 8000, 100, 0.09375f},
        {"valid-float32-44100", 44100, 100, 0.448096f},
        {"valid-stereo24-48000", 48000, 60, -0.325058f},
        {"valid-mono32-192000", 192000, 50, 0.278685f},
        {"valid-odd-list-chunk-padded", 22050, 50, 0.332977f},  // 101 bytes: the odd one is left out
        {"valid-extensible-mono16", 22050, 50, 0.332977f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const auto clip = ReadWav(kCorpus + "/wav/" + c.file + ".wav", &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->sampleRate, c.rate);
        EXPECT_EQ(clip->Frames(), c.frames);
        // The tolerance is one and a half steps of a 16-bit sample, about 0.000046, which leaves
        // room for rounding.
        EXPECT_NEAR(clip->Sample(10), c.sample10, 1.5f / 32768);
    }
}

TEST(MediaFiles, AClipWhoseRateCannotStepForwardEndsRatherThanStandingStillOrReadingBackwards) {
    struct Case {
        int rate;
        bool loop;
        bool playsOn;
    };
    // Rates of 0 and below must end the clip even when it loops. INT_MAX runs past the 100 samples
    // at once, which ends a single play but lets a loop carry on. Rate 1 moves so slowly that four
    // buffers do not reach the end.
    const Case cases[] = {
        {0, false, false},      {0, true, false},        {-1, false, false},     {-1, true, false},
        {INT_MIN, true, false}, {INT_MAX, false, false}, {INT_MAX, true, true},  {1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << (c.loop ? ", looping" : ""));
        Engine engine;
        auto clip = std::make_shared<AudioClip>();
        clip->sampleRate = c.rate;
        clip->SetSamples(std::vector<float>(100, 0.25f));
        auto* source = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = c.loop;
        source->Play();
        std::vector<float> out(512);
        for (int i = 0; i < 4; ++i) engine.audio.Mix(out.data(), out.size());
        EXPECT_EQ(source->IsPlaying(), c.playsOn);
        // The source and the mixer have to agree: a clip that has ended must also have left the
        // mixer's count.
        EXPECT_EQ(engine.audio.PlayingCount(), c.playsOn ? 1u : 0u);
    }
}

// Every damage below would send the glyph baker reading outside the file.
TEST(MediaFiles, AFontWhoseTablesLieOutsideTheFileIsRefused) {
    // The damage below writes at offsets inside a real face, so the test stops here if the system
    // font could not be read.
    const std::string face = Storage::ReadAllText("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").value_or("");
    ASSERT_GT(face.size(), 1000u);
    // Writes v with its highest byte first, the order font files use: 0x7fffffff becomes 7f ff ff
    // ff. The four bytes must already exist in f.
    auto big32 = [](std::string& f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The directory starts at byte 12 with entries of 16 bytes, each opening with its four-letter
    // tag. The search looks at no more than 64 entries and gives npos if the tag is not among
    // them.
    auto tableEntry = [&](const std::string& f, const char* tag) {  // the directory entry's offset
        for (size_t at = 12; at + 16 <= f.size() && at < 12 + 16 * 64; at += 16)
            if (std::memcmp(f.data() + at, tag, 4) == 0) return at;
        return std::string::npos;
    };
    // Bytes 8 to 11 of the entry hold the table's offset, highest byte first: 00 00 01 2c gives
    // 300. The bytes go through uint8_t because a signed char of 0x80 or more would turn negative
    // and spoil the sum. The face must have the table asked for.
    auto tableAt = [&](const std::string& f, const char* tag) {
        const size_t e = tableEntry(f, tag);
        return static_cast<size_t>(static_cast<uint8_t>(f[e + 8])) << 24 | static_cast<uint8_t>(f[e + 9]) << 16 |
               static_cast<uint8_t>(f[e + 10]) << 8 | static_cast<uint8_t>(f[e + 11]);
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool valid;
    };
    // The untouched face has to pass, or a check that refused everything would satisfy the other
    // rows. Eleven bytes are one short of the 12-byte header. Where one high byte becomes 0x7f,
    // the 16-bit value is at least 32512, far more contours or encodings than there is data for.
    const Case cases[] = {
        {"the whole face", [](std::string&) {}, true},
        {"empty", [](std::string& f) { f.clear(); }, false},
        {"eleven bytes", [](std::string& f) { f.resize(11); }, false},
        {"cut after the directory", [](std::string& f) { f.resize(400); }, false},
        {"a table offset past the end", [&](std::string& f) { big32(f, tableEntry(f, "hmtx") + 8, 0xfffffff0u); }, false},
        {"no glyf table", [&](std::string& f) { f[tableEntry(f, "glyf") + 3] = 'X'; }, false},
        {"more glyphs than loca holds", [&](std::string& f) { f[tableAt(f, "maxp") + 4] = f[tableAt(f, "maxp") + 5] = '\xff'; }, false},
        {"a glyph beyond glyf", [&](std::string& f) { big32(f, tableAt(f, "loca") + 8, 0x7fffffffu); }, false},
        {"a glyph box inside out", [&](std::string& f) { f[tableAt(f, "glyf") + 2] = '\x7f'; }, false},
        {"a glyph's contours beyond its bytes", [&](std::string& f) { f[tableAt(f, "glyf")] = '\x7f'; }, false},
        {"a compound glyph made of itself",
         [&](std::string& f) {
             const size_t g = tableAt(f, "glyf");  // glyph 0 becomes one part placed at (0, 0): itself
             // As a signed 16-bit contour count this is -1, which marks a compound glyph. Both
             // replacements keep the length, so the offsets of the other tables stay right.
             f.replace(g, 2, "\xff\xff");
             // The length is passed explicitly because the first byte is zero, and a plain literal
             // would end there. The bytes follow the 10-byte glyph header: flags 2, glyph index 0,
             // then the two offsets.
             f.replace(g + 10, 6, std::string("\x00\x02\x00\x00\x00\x00", 6));
         },
         false},
        {"more cmap encodings than the table holds", [&](std::string& f) { f[tableAt(f, "cmap") + 2] = '\x7f'; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so no damage carries over to the next.
        std::string f = face;
        c.damage(f);
        std::string error;
        EXPECT_EQ(CheckFontFile(reinterpret_cast<const uint8_t*>(f.data()), f.size(), &error), c.valid) << error;
        EXPECT_EQ(error.empty(), c.valid);
    }
}

// The four bytes of the picture's IDAT length overwritten with 0xff: the decoder gives up
// without saying why.
std::string Damaged(const std::string& png) {
    std::string bytes = Storage::ReadAllText(png).value_or("");
    // In a PNG the length of a chunk stands in the four bytes before its type. A picture without
    // IDAT comes back unchanged, and one that cannot be read comes back empty.
    const size_t idat = bytes.find("IDAT");
    if (idat != std::string::npos && idat >= 4) bytes.replace(idat - 4, 4, "\xff\xff\xff\xff");
    return bytes;
}

// Adds nothing to the services fixture; it gives the test below a suite name of its own.
class DamagedPicturesTest : public ServicesFixture {};

TEST_F(DamagedPicturesTest, AGameWithADamagedThumbnailAndAdPicturePlaysOnWithTheShopOpen) {
    TempDir assets;
    const std::string thumb = assets / "Thumbs/GoldMine.png";
    const std::string ad = dataDir / "Ads/Image1.png";
    Storage::CreateDirectory(assets / "Thumbs");
    ASSERT_TRUE(Storage::WriteAllText(thumb, Damaged(std::string(STOCKADE_GENERATED_ASSETS) + "/Thumbs/GoldMine.png")));
    WriteDataFile("Ads/Image1.png", Damaged(std::string(STOCKADE_GENERATED_ASSETS) + "/Ads/Image1.png"));
    // The folder with the damaged thumbnail comes first so that it is found ahead of the good
    // picture of the same name. This has to be set before the game starts and loads anything.
    Assets::SetSearchPath({assets.Path(), STOCKADE_GENERATED_ASSETS, STOCKADE_SOURCE_ASSETS});

    StartGameAndLoadHome();
    Tick(60);
    UIManager::instance->ShowShopWidow();
    auto* shop = dynamic_cast<ShopWindowScript*>(UIManager::instance->Windows().back().Get());
    ASSERT_NE(shop, nullptr);
    // Visits the categories by number up to DECORATIONS, so the test does not depend on which one
    // shows the damaged thumbnail.
    for (int category = 0; category <= static_cast<int>(ShopWindowScript::Category::DECORATIONS); ++category) {
        shop->OnClickCategory(static_cast<ShopWindowScript::Category>(category));
        Tick(10);
    }
    Tick(60);
    // The shop has gone through its categories by now, so a picture that was loaded and reported
    // again would raise this count.
    EXPECT_EQ(ErrorsNaming(log, thumb), 1u) << "the damaged thumbnail is named once";
    EXPECT_TRUE(LoggedSomething("Cannot read the ad's image Image1 (" + ad + ")"));
    const auto& open = UIManager::instance->OpenWindowNames();
    EXPECT_NE(std::find(open.begin(), open.end(), "ShopWindow"), open.end());
    Assets::SetSearchPath({});
}

}  // namespace
