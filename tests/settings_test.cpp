// settings.json: what is written reads back the same, members the game does not know survive,
// bad values come back into range with one line each, and an unreadable file is kept aside.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/log.h"
#include "host/settings.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// Every test gets its own temporary folder and log capture. The config folder inside it is not
// made here, so a test creates it before writing settings.json or calling Aside, whose directory
// iterator throws when the folder is missing.
class SettingsTest : public ::testing::Test {
protected:
    std::string Path() const { return dir / "config/settings.json"; }
    std::vector<std::string> Aside() const {
        std::vector<std::string> names;
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test. The order of the names found is unspecified.
        for (const auto& e : std::filesystem::directory_iterator(dir / "config"))
            if (e.path().filename().string().rfind("settings.json.unreadable-", 0) == 0)
                names.push_back(e.path().string());
        return names;
    }
    TempDir dir;
    LogCapture log;
};

TEST_F(SettingsTest, WhatIsWrittenReadsBackAndUnknownMembersAreKept) {
    ASSERT_TRUE(Storage::CreateDirectory(dir / "config"));
    ASSERT_TRUE(Storage::WriteAllText(Path(), R"({"effectsVolume": 40, "fromANewerGame": {"a": [1, 2]}})"));
    SettingsFile file;
    Settings s = file.Open(Path());
    EXPECT_EQ(s.effectsVolume, 40);
    EXPECT_EQ(s.unknown, (Json{{"fromANewerGame", {{"a", {1, 2}}}}}));
    EXPECT_TRUE(log.Lines().empty());

    s.masterVolume = 0;
    s.mute = s.muteInBackground = s.zoomToCursor = true;
    s.windowMode = WindowMode::BORDERLESS;
    s.vsync = false;
    // Zero stands for no cap in memory and is stored as the word "none", as the raw file shows
    // below.
    s.frameCap = 0;
    s.uiScale = 150;
    file.Flush(s);
    // A second object has to get the values from the disk, not from anything the first one
    // remembers.
    SettingsFile again;
    EXPECT_EQ(again.Open(Path()), s);
    // The raw JSON is checked too, since a round trip alone would pass with any spelling that
    // reader and writer share.
    const Json written = Json::parse(*Storage::ReadAllText(Path()));
    EXPECT_EQ(written["fromANewerGame"], (Json{{"a", {1, 2}}})) << "written back as it was";
    EXPECT_EQ(written["frameCap"], "none");
    EXPECT_EQ(written["windowMode"], "borderless");

    // Nothing changed, nothing written: the defaults never make a file of their own.
    SettingsFile none;
    // Open runs first, being Flush's argument, so Flush gets exactly the settings just opened.
    none.Flush(none.Open(dir / "config/absent.json"));
    EXPECT_FALSE(Storage::FileExists(dir / "config/absent.json"));
}

TEST(SettingsGains, TheDefaultsMultiplyByOneAndMutingSilencesAtOnceOrWhileAway) {
    Settings s;
    EXPECT_EQ(s.MusicGain(true), 1.0f);
    EXPECT_EQ(s.EffectsGain(false), 1.0f) << "away, yet not muted when away";
    // Music is still at its full default, so its gain is 0.5 * 1 = 0.5, while effects give 0.5 *
    // 0.5 = 0.25.
    s.masterVolume = 50;
    s.effectsVolume = 50;
    EXPECT_FLOAT_EQ(s.MusicGain(true), 0.5f);
    EXPECT_FLOAT_EQ(s.EffectsGain(true), 0.25f);
    s.muteInBackground = true;
    EXPECT_EQ(s.MusicGain(false), 0);
    EXPECT_FLOAT_EQ(s.MusicGain(true), 0.5f);
    s.mute = true;
    EXPECT_EQ(s.EffectsGain(true), 0);
}

TEST_F(SettingsTest, AValueOutOfRangeOrOfTheWrongTypeIsMendedWithOneLine) {
    struct Case {
        const char* text;
        Settings expected;
    };
    // Starts from the defaults and changes one member, so each comparison also proves that the
    // other members were left alone.
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    // Volumes go to the nearer end, 150 to 100 and -3 to 0. A frame cap drops to a lower accepted
    // one, 90 to 60. A wrong type or an unknown word gives the default.
    const Case cases[] = {
        {R"({"masterVolume": 150})", with([](Settings& s) { s.masterVolume = 100; })},
        {R"({"musicVolume": -3})", with([](Settings& s) { s.musicVolume = 0; })},
        {R"({"effectsVolume": "loud"})", Settings{}},
        {R"({"mute": 1})", Settings{}},
        {R"({"windowMode": "tiny"})", Settings{}},
        {R"({"frameCap": 90})", with([](Settings& s) { s.frameCap = 60; })},
        {R"({"frameCap": 1000})", with([](Settings& s) { s.frameCap = 120; })},
        {R"({"uiScale": 20})", with([](Settings& s) { s.uiScale = 75; })},
        {R"({"uiScale": "huge"})", Settings{}},
    };
    ASSERT_TRUE(Storage::CreateDirectory(dir / "config"));
    for (const Case& c : cases) {
        // A capture per case keeps the count at one line instead of adding up over the loop.
        LogCapture lines;
        ASSERT_TRUE(Storage::WriteAllText(Path(), c.text));
        SettingsFile file;
        EXPECT_EQ(file.Open(Path()), c.expected) << c.text;
        EXPECT_EQ(lines.Lines().size(), 1u) << c.text;
    }
    EXPECT_TRUE(Aside().empty()) << "a file that reads is never moved";
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideAndTheDefaultsUsed) {
    ASSERT_TRUE(Storage::CreateDirectory(dir / "config"));
    // Broken syntax, valid JSON that is not an object, and a text one byte over the size limit.
    for (const std::string& text : {std::string("{not json"), std::string("[1, 2]"), std::string(SettingsFile::kMaxFileBytes + 1, ' ')}) {
        LogCapture lines;
        ASSERT_TRUE(Storage::WriteAllText(Path(), text));
        SettingsFile file;
        EXPECT_EQ(file.Open(Path()), Settings{}) << text.substr(0, 10);
        EXPECT_EQ(lines.Lines().size(), 1u);
        EXPECT_FALSE(Storage::FileExists(Path()));
        const std::vector<std::string> aside = Aside();
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(Storage::ReadAllText(aside.back(), nullptr), text) << "kept as it was";
        // Clears the folder so that the next round's aside.back() can only be its own file.
        for (const std::string& a : aside) std::filesystem::remove(a);
    }
}

}  // namespace
