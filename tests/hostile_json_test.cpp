// Hostile files and lines: nesting past the limit, numbers that do not fit their field,
// catalogue entries outside their ranges, saved positions near the integer limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>

#include "data/data_base_manager.h"
#include "data/items_collection.h"
#include "data/progress_file.h"
#include "data/sprite_collection.h"
#include "host/json.h"
#include "host/storage.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "services/friends_answer.h"
#include "services/local_ads_provider.h"
#include "services/local_game_services_provider.h"
#include "services/service_settings.h"
#include "support/services_fixture.h"

namespace {

// Feeds bad JSON to the readers of the game's files, settings and service answers, and checks that
// they refuse the text or leave out the bad entry with a message that says why. For the depth
// test, Nested builds the brackets (depth 3 gives [[[]]]), a case's wrap puts them where that kind
// of file has a value, and Complaint hands the text to the matching reader. Complaint brings
// returned errors, problem lists, log lines and a tool's error output to one string, so a single
// loop can judge them all. The tests that need the data folder or the log use the fixture; the
// others call the parsers directly.
std::string Nested(int depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

class HostileJsonTest : public ServicesFixture {
protected:
    // The stockade-path tool's complaint about one query line.
    std::string PathToolError(const std::string& line) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the shell opens it.
        std::ofstream(dataDir / "query.txt") << line << "\n";
        // The tool's normal output is thrown away and its error output goes to a file, the one
        // thing read back below.
        const std::string cmd = std::string(STOCKADE_PATH_TOOL) + " <" + (dataDir / "query.txt") + " >/dev/null 2>" +
                                (dataDir / "err.txt");
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns a string.
        EXPECT_NE(std::system(cmd.c_str()), 0) << "a refused line fails the run";
        std::stringstream err;
        err << std::ifstream(dataDir / "err.txt").rdbuf();
        return err.str();
    }
    // What the reader of each kind of file says about `text`: its log line, error or failure.
    std::string Complaint(const std::string& kind, const std::string& text) {
        // The answer is "read" when the reader had nothing to say. A misspelt kind matches no
        // branch and also comes out as "read", which then fails the search for the depth message.
        std::string error;
        std::vector<std::string> notes;
        if (kind == "items") return ItemsCollection::FromText(text, &error) ? "read" : error;
        if (kind == "sprites") return SpriteCollection::FromText(text, &error) ? "read" : error;
        if (kind == "db.json") return GameData::Parse(text, &error) ? "read" : error;
        if (kind == "progress.json") return Progress::Parse(text, &notes, &error) ? "read" : error;
        if (kind == "friends") {
            // This reader returns a list of problems in place of an error, and the first one
            // stands for the answer.
            const FriendsAnswer answer = ParseFriendsAnswer(text);
            return answer.problems.empty() ? "read" : answer.problems[0];
        }
        if (kind == "path_query") return PathToolError(text);
        // The services and game_services readers are judged by the log, so the capture starts
        // before they run, and the last line they log is the answer.
        LogCapture lines;
        if (kind == "services") {
            WriteDataFile("services.json", text);
            ServiceSettings::Load();
        } else if (kind == "ads") {
            WriteDataFile("Ads/ad.json", text);
            // The ad reader hands back its error directly, so this branch returns without a look
            // at the log.
            return LocalAdsProvider::ReadAd("Ads", {"billboard-poster"}, error) ? "read" : error;
        } else if (kind == "game_services") {
            WriteDataFile("game_services.json", text);
            LocalGameServicesProvider provider(LocalProviderSettings{});
            provider.Initialize();
            provider.Authenticate(nullptr);
        }
        return lines.Lines().empty() ? "read" : lines.Lines().back().text;
    }
};

TEST_F(HostileJsonTest, EveryFileKindRefusesNestingPastTheLimitAsUnreadable) {
    struct Case {
        const char* kind;
        int levels;                                    // arrays and objects around the deep value
        std::string (*wrap)(const std::string& deep);  // where the deep value sits in a file
    };
    // The level count is the number of brackets that wrap opens round the deep value. For items
    // these are the outer object, the list and the entry, so 3; for db.json they are two objects,
    // so 2.
    const Case cases[] = {
        {"items", 3, [](const std::string& d) { return R"({"list": [{"id": 1000, "name": )" + d + "}]}"; }},
        {"sprites", 1, [](const std::string& d) { return R"({"list": )" + d + "}"; }},
        {"db.json", 2, [](const std::string& d) { return R"({"sceneData": {"items": )" + d + "}}"; }},
        {"progress.json", 1, [](const std::string& d) { return R"({"stock": )" + d + "}"; }},
        {"friends", 1, [](const std::string& d) { return R"({"data": )" + d + "}"; }},
        {"services", 1, [](const std::string& d) { return R"({"localProviders": )" + d + "}"; }},
        {"ads", 1, [](const std::string& d) { return R"({"templateId": "billboard-poster", "texts": )" + d + "}"; }},
        {"game_services", 1, [](const std::string& d) { return R"({"scores": )" + d + "}"; }},
        {"path_query", 1, [](const std::string& d) { return R"({"map": )" + d + "}"; }},
    };
    for (const Case& c : cases) {
        // For items this is the limit less 3, so the three brackets of the wrap bring the whole
        // document exactly to the limit, and one more level is refused.
        const int atLimit = kJsonMaxDepth - c.levels;
        // The first depth tests the exact border. The second is so deep that a reader which
        // recursed into every level before it counted them would risk running out of stack.
        for (int depth : {atLimit + 1, 100000}) {
            SCOPED_TRACE(std::string(c.kind) + " nested " + std::to_string(depth));
            const std::string complaint = Complaint(c.kind, c.wrap(Nested(depth)));
            // Cut to 200 characters because a complaint may quote the text, which can be 200000
            // brackets long.
            EXPECT_NE(complaint.find("too deeply nested"), std::string::npos) << complaint.substr(0, 200);
        }
        // At the limit the document is read; whatever its reader thinks of it, it is not too deep.
        SCOPED_TRACE(c.kind);
        // For the path tool the run must still fail here, since PathToolError expects that, but
        // the reason given must be something other than the depth.
        const std::string complaint = Complaint(c.kind, c.wrap(Nested(atLimit)));
        EXPECT_EQ(complaint.find("too deeply nested"), std::string::npos) << complaint.substr(0, 200);
    }
}

// The game's own files go through the quick reader; what it leaves (the fuzz target "json"
// holds the rest to nlohmann's parser) still reads, or is refused, as before.
TEST(JsonQuickReader, ReadsTheGamesOwnFilesAndLeavesTheRestToNlohmann) {
    for (const char* name : {"SpriteCollection.json", "ItemsCollection.json", "services.json", "Ads/ad.json"}) {
        // An asset that cannot be read becomes "", which the quick reader answers with OTHER, so
        // the next check fails with the file's name.
        const std::string text = Storage::ReadAllText(std::string(STOCKADE_SOURCE_ASSETS) + "/" + name).value_or("");
        Json quick;
        EXPECT_EQ(JsonReadPlain(text, quick), JsonQuickRead::DONE) << name;
        // DONE alone does not prove the values right, so the result is compared with what
        // nlohmann's own parser makes of the same text.
        EXPECT_EQ(quick, Json::parse(text)) << name;
    }
    struct Case {
        const char* text;
        JsonQuickRead read;
        const char* refused;  // JsonParse's error; null when it reads
    };
    // OTHER is no refusal: JsonParse goes on to decide. The escaped letter, the byte order mark,
    // 2^64 (one past the largest unsigned 64-bit number) and 1e-400 are then read, while 1e400,
    // which no double holds, a leading zero, text after the end and an empty text are refused.
    // TOO_DEEP has its own message.
    const Case cases[] = {
        {R"({"a": [1, -2, 0.5, true, null], "b": "x\n"})", JsonQuickRead::DONE, nullptr},
        {R"({"a": 1, "a": 2})", JsonQuickRead::DONE, nullptr},
        {R"({"name": "Caf\u00e9"})", JsonQuickRead::OTHER, nullptr},
        {"\xef\xbb\xbf{}", JsonQuickRead::OTHER, nullptr},
        {"[18446744073709551616, 1e-400]", JsonQuickRead::OTHER, nullptr},
        {"[1e400]", JsonQuickRead::OTHER, "not valid JSON"},
        {"[01]", JsonQuickRead::OTHER, "not valid JSON"},
        {"{} x", JsonQuickRead::OTHER, "not valid JSON"},
        {"", JsonQuickRead::OTHER, "not valid JSON"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", JsonQuickRead::TOO_DEEP,
         "too deeply nested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json quick;
        // The quick reader is asked alone first, then JsonParse on the same text, so the table
        // pins both which path a text takes and how it ends.
        EXPECT_EQ(JsonReadPlain(c.text, quick), c.read);
        std::string why;
        const Json j = JsonParse(c.text, &why);
        EXPECT_EQ(j.is_discarded(), c.refused != nullptr);
        // When the text reads, the error must stay empty, even where the quick reader gave up on
        // it first.
        EXPECT_EQ(why, c.refused ? c.refused : "");
    }
}

TEST(JsonNumbers, ANumberOutsideItsFieldIsRefusedNeverConverted) {
    struct Case {
        const char* text;
        bool intRead, int64Read, floatRead;
        int64_t value;  // what an int64 reads when it reads
    };
    // Fractions are cut toward zero before the range counts: -7.9 reads as -7, and 2147483647.9
    // still fits an int while 2147483648 does not. 9223372036854775808 is 2^63, one past int64,
    // and 1e300 is past a float's largest value, about 3.4e38. Digits in quotes are not a number.
    const Case cases[] = {
        {"12", true, true, true, 12},
        {"-7.9", true, true, true, -7},
        {"2147483647.9", true, true, true, 2147483647},
        {"2147483648", false, true, true, 2147483648},
        {"-2147483649", false, true, true, -2147483649},
        {"9223372036854775807", false, true, true, INT64_MAX},
        {"-9223372036854775808", false, true, true, INT64_MIN},
        {"9223372036854775808", false, false, true, 0},
        {"18446744073709551616", false, false, true, 0},
        {"9.3e18", false, false, true, 0},
        {"1e300", false, false, false, 0},
        {"-1e300", false, false, false, 0},
        {"\"12\"", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json v = JsonParse(c.text);
        // No case reads as 5, so a field that was left alone can be told from one that was
        // written.
        int i = 5;
        int64_t l = 5;
        float f = 5;
        EXPECT_EQ(JsonValue(v, i), c.intRead);
        EXPECT_EQ(JsonValue(v, l), c.int64Read);
        EXPECT_EQ(JsonValue(v, f), c.floatRead);
        if (!c.intRead) {
            EXPECT_EQ(i, 5) << "a refused number leaves the field alone";
        }
        // Checked both ways: the table's value when the number was read, the 5 from above when it
        // was refused.
        EXPECT_EQ(l, c.int64Read ? c.value : 5);
    }
}

TEST_F(HostileJsonTest, ScoresThatFitNoWholeNumberAreLeftOutWithALine) {
    // A best score of 1e300 and rivals beyond the leaderboard's numbers.
    const auto settings = ServiceSettings::FromText(
        R"({"localProviders": {"leaderboards": [{"id": "board", "rivals": [
            {"name": "Huge", "score": 1e300}, {"name": "Top", "score": 9223372036854775807},
            {"name": "Over", "score": 9223372036854775808}, {"name": "Low", "score": -5.5}]}]}})");
    ASSERT_TRUE(settings);
    std::vector<std::pair<std::string, int64_t>> rivals;
    for (const auto& r : settings->local.leaderboards.at(0).rivals) rivals.emplace_back(r.name, r.score);
    // Huge and Over are gone, Over by just one: it is 2^63. Top is the largest value that fits and
    // keeps all its digits, which a trip through a double would lose. Low is cut toward zero from
    // -5.5 to -5.
    EXPECT_EQ(rivals, (std::vector<std::pair<std::string, int64_t>>{{"Top", INT64_MAX}, {"Low", -5}}));

    // -1e19 lies below the smallest int64, about -9.22e18, so both ends of the range are tried
    // beside a score that fits.
    WriteDataFile("game_services.json", R"({"scores": {"huge": 1e300, "fine": 640, "under": -1e19}})");
    LocalGameServicesProvider provider(LocalProviderSettings{});
    provider.Initialize();
    bool signedIn = false;
    provider.Authenticate([&](bool ok) { signedIn = ok; });
    // Two bad scores do not spoil the file: signing in succeeds and the score between them is
    // kept.
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(provider.BestScore("fine"), 640);
    EXPECT_EQ(provider.BestScore("huge"), std::nullopt);
    EXPECT_EQ(provider.BestScore("under"), std::nullopt);
    EXPECT_TRUE(log.Contains("Game services: the best score of huge in " + provider.SavePath() +
                             " is not a whole number a score can hold; it is left out"));
}

TEST(CatalogueRanges, AnEntryWithANumberOutsideItsRangeIsLeftOutWithALine) {
    struct Case {
        const char* kind;     // "items" or "sprites"
        const char* members;  // of the entry with id 1001 (items) or 101 (sprites)
        const char* why;      // in the refusal line; null: the entry is read
    };
    // Limits are tried from both sides: a gridSize of 8 is read, 9 and 0 are not. The upper limit
    // of framesCount comes from the entry itself, columns times rows, so with 4 x 2 cells 8 frames
    // are read and 9 refused. A refusal quotes the value as JSON prints it, so 1e300 shows as
    // 1e+300 and a string keeps its quotes.
    const Case cases[] = {
        {"items", R"("gridSize": 1000000)", R"("gridSize" is 1000000, not a number from 1 to 8)"},
        {"items", R"("gridSize": 0)", R"("gridSize" is 0)"},
        {"items", R"("gridSize": 8)", nullptr},
        {"items", R"("gridSize": "4")", R"("gridSize" is "4")"},
        {"items", R"("configuration": {"buildTime": -1})", R"("buildTime" is -1)"},
        {"items", R"("configuration": {"attackRange": 1e300})", R"("attackRange" is 1e+300)"},
        {"items", R"("configuration": {"healthPoints": -0.5, "speed": 2})", R"("healthPoints" is -0.5)"},
        {"items", R"("configuration": {"productionRate": 0, "buildTime": 3600})", nullptr},
        {"sprites", R"("gridSize": 9)", R"("gridSize" is 9)"},
        {"sprites", R"("renderingOrder": 2147483647)", R"("renderingOrder" is 2147483647)"},
        {"sprites", R"("topTexture": {"numberOfColumns": 0})", R"("numberOfColumns" is 0)"},
        {"sprites", R"("bottomTexture": {"fps": -1})", R"("fps" is -1)"},
        {"sprites", R"("bottomTexture": {"scale": -2})", R"("scale" is -2)"},
        {"sprites", R"("bottomTexture": {"numberOfColumns": 4, "numberOfRows": 2, "framesCount": 9})",
         R"("framesCount" is 9, not a number from 1 to 8)"},
        {"sprites", R"("bottomTexture": {"numberOfColumns": 4, "numberOfRows": 2, "framesCount": 8})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.members);
        const bool items = std::string(c.kind) == "items";
        // For items this gives {"list": [{"id": 1000}, {"id": 1001, ...}]}. The plain entry beside
        // the tested one shows whether a refusal takes more than its own entry.
        const std::string text = std::string(R"({"list": [{"id": )") + (items ? "1000" : "100") + "}, {\"id\": " +
                                 (items ? "1001" : "101") + ", " + c.members + "}]}";
        std::string error;
        std::vector<std::string> refused;
        size_t read = 0;
        if (items) {
            auto collection = ItemsCollection::FromText(text, &error, &refused);
            ASSERT_TRUE(collection) << error;
            read = collection->list.size();
        } else {
            auto collection = SpriteCollection::FromText(text, &error, &refused);
            ASSERT_TRUE(collection) << error;
            read = collection->list.size();
        }
        EXPECT_EQ(read, c.why ? 1u : 2u) << "the good entry is always kept";
        // An ASSERT, because refused[0] is read below and must exist. An entry that is read must
        // leave no line at all.
        ASSERT_EQ(refused.size(), c.why ? 1u : 0u);
        if (c.why) {
            EXPECT_NE(refused[0].find(std::string("the entry ") + (items ? "1001" : "101") + " is left out: "),
                      std::string::npos)
                << refused[0];
            // A search and not a full comparison, so the table may give just the start of a
            // reason, such as "gridSize" is 0.
            EXPECT_NE(refused[0].find(c.why), std::string::npos) << refused[0];
        }
    }
}

TEST_F(HostileJsonTest, ASavedPositionNearTheIntegerLimitStandsOffTheGround) {
    // A builder hut that stands, then 3 x 3 camps at the far edge and past the integer limit.
    WriteDataFile("StreamingAssets/db.json",
                  R"({"sceneData":{"items":[{"instanceId":1,"itemId":3635,"posX":37,"posZ":19},)"
                  R"({"instanceId":2,"itemId":2728,"posX":41,"posZ":41},)"
                  R"({"instanceId":3,"itemId":2728,"posX":2147483647,"posZ":10},)"
                  R"({"instanceId":4,"itemId":2728,"posX":10,"posZ":2147483646},)"
                  R"({"instanceId":5,"itemId":2728,"posX":2147483645,"posZ":2147483645}]}})");
    // The saved file has to be in place first, because it is read while the home scene loads.
    StartGameAndLoadHome();
    std::vector<int> ids;
    // Characters are in the same list as buildings but are not what the saved file is tested for,
    // so they are passed over.
    for (BaseItemScript* item : SceneManager::instance->GetAllItems())
        if (!item->IsCharacter()) ids.push_back(item->instanceId);
    // A 3 x 3 camp at 41 ends at 44 and stands. One at 2147483645 covers cells up to 2147483647,
    // but its end, 2147483648, no longer fits an int; a bounds check that added the size first
    // would overflow there.
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    for (int id : {3, 4, 5})
        EXPECT_TRUE(log.Contains("The saved item " + std::to_string(id) + " stands off the ground; it is left out"))
            << id;
}

}  // namespace
