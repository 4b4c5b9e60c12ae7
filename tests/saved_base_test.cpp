// A saved base that is damaged or hand-edited: kept aside rather than replaced, entries of
// the wrong shape left out with a line each, ids that never double an entry, the stale temp
// files of a killed save, and a failing disk that is reported without flooding the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "data/data_base_manager.h"
#include "data/items_collection.h"
#include "data/progress_file.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

// Puts damaged, hand-edited or unwritable files in the data folder, starts the game on them and
// checks three things: which items stand, what the log says and what is left on disk. Tests write
// db.json through the fixture and then start or restart the game. Those that loop over cases empty
// the folder first, so that files kept aside for one case are not counted in the next. The log
// runs on through a whole test, so the counts that must ignore older lines take a starting index.
// The one-hut entry below serves as the smallest base the game accepts.
const char* const kHut = R"({"instanceId":1,"itemId":3635,"posX":37,"posZ":19})";

class SavedBaseTest : public GameFixture {
protected:
    std::string Folder() const { return dataDir.Path() + "/StreamingAssets"; }
    // The ASSERT ends this helper alone, not the test that called it; the failure is still
    // recorded.
    void Save(const std::string& text) {
        fs::create_directories(Folder());
        ASSERT_TRUE(Storage::WriteAllText(DbPath(), text));
    }
    // The files kept aside, name to contents.
    std::map<std::string, std::string> Aside() const {
        std::map<std::string, std::string> aside;
        for (const auto& e : fs::directory_iterator(Folder()))
            if (e.path().filename().string().rfind("db.json.unreadable-", 0) == 0)
                aside[e.path().string()] = Storage::ReadAllText(e.path().string()).value_or("");
        return aside;
    }
    // Give from the number of lines logged so far to count just what comes after; rfind from
    // position 0 matches at the start of a line.
    int LinesStarting(const std::string& prefix, size_t from = 0) const {
        int n = 0;
        for (size_t i = from; i < log.Lines().size(); ++i) n += log.Lines()[i].text.rfind(prefix, 0) == 0;
        return n;
    }
    bool Mentions(const std::string& text) const {
        for (const auto& line : log.Lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    std::map<std::string, int> Kinds() const {
        std::map<std::string, int> kinds;
        for (BaseItemScript* item : SceneManager::instance->GetAllItems()) ++kinds[item->itemData->name];
        return kinds;
    }
    void Restart() {
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->random.Seed(777);
        StartGameAndLoadHome();
    }
};

// A file that gives no playable base is never replaced by the default one without a copy.
TEST_F(SavedBaseTest, AFileWithoutAPlayableBaseIsKeptAsideBeforeTheDefaultBaseIsWritten) {
    const std::string hut = kHut;
    struct Case {
        const char* name;
        std::string text;
        const char* why;  // in the line that says it was kept aside; null: nothing kept aside
    };
    // The first four texts hold a hut that could stand, but under a wrong name or overridden by a
    // second, empty sceneData. In the seventh the gold storage is fine and the hut is off the
    // ground, which still makes no playable base. The last is what a new game writes itself, so
    // nothing is lost by replacing it.
    const Case cases[] = {
        {"misspelt sceneData", R"({"sceneDatA":{"items":[)" + hut + "]}}", R"(the member "sceneDatA")"},
        {"capitalised sceneData", R"({"SceneData":{"items":[)" + hut + "]}}", R"(the member "SceneData")"},
        {"misspelt items", R"({"sceneData":{"itens":[)" + hut + "]}}", R"(the member "itens")"},
        {"the last of two sceneData empty", R"({"sceneData":{"items":[)" + hut + R"(]},"sceneData":{}})",
         R"(the member "sceneData" is given twice)"},
        {"an empty entry", R"({"sceneData":{"items":[{}]}})", "none of its 1 entries can be read"},
        {"itemID for itemId", R"({"sceneData":{"items":[{"instanceId":1,"itemID":3635,"posX":37,"posZ":19}]}})",
         "none of its 1 entries can be read"},
        {"the builder hut off the ground",
         R"({"sceneData":{"items":[{"instanceId":1,"itemId":3635,"posX":43,"posZ":19},)"
         R"({"instanceId":2,"itemId":9074,"posX":5,"posZ":5}]}})",
         "no builder hut among its entries can stand"},
        {"the empty base the game writes", R"({"sceneData":{"items":[]}})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder());
        Save(c.text);
        Restart();
        EXPECT_EQ(DataBaseManager::instance->Data().sceneData.items.size(), 117u) << "the default base";
        EXPECT_EQ(Kinds()["BuilderHut"], 1);
        const auto aside = Aside();
        if (!c.why) {
            EXPECT_TRUE(aside.empty());
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside.begin()->second, c.text) << "kept byte for byte";
        EXPECT_TRUE(Mentions(c.why));
        EXPECT_TRUE(log.Contains("The saved game was moved to " + aside.begin()->first));
    }
}

TEST_F(SavedBaseTest, AnOversizeOrDeeplyNestedFileIsKeptAsideAsUnreadableAndTheDefaultBaseStarts) {
    // A base the game could read, made larger than any real base by blanks.
    std::string oversize = std::string(R"({"sceneData":{"items":[)") + kHut + "]}}";
    // Fills up to one byte over the limit. Blanks after the closing brace are valid JSON, so the
    // size is the sole reason to refuse this text.
    oversize += std::string(DataBaseManager::kMaxFileBytes + 1 - oversize.size(), ' ');
    // The brackets in the second text are balanced, so it is refused for its depth and not for its
    // syntax.
    const std::pair<std::string, const char*> cases[] = {
        {oversize, "more than the 16777216 a file of its kind can hold"},
        {R"({"sceneData":{"items":[)" + std::string(100000, '[') + std::string(100000, ']') + "]}}",
         "too deeply nested"},
    };
    for (const auto& [text, why] : cases) {
        // Traces with the reason, because the text itself can be over 16 million characters long.
        SCOPED_TRACE(why);
        fs::remove_all(Folder());
        Save(text);
        Restart();
        EXPECT_EQ(DataBaseManager::instance->Data().sceneData.items.size(), 117u);
        const auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside.begin()->second, text);
        EXPECT_TRUE(Mentions(why));
    }
}

TEST_F(SavedBaseTest, AnEntryMissingAMemberOrGivingItAsAnotherTypeIsLeftOutWithOneLineEach) {
    // Each entry has one thing wrong: a string, a missing member, a boolean, a fraction, a null, a
    // string for the id, and 1e10, which is beyond the 2147483647 an int can hold.
    const char* bad[] = {
        R"({"instanceId":2,"itemId":9074,"posX":"20","posZ":30})",
        R"({"instanceId":3,"itemId":9074,"posZ":30})",
        R"({"instanceId":4,"itemId":9074,"posX":true,"posZ":30})",
        R"({"instanceId":5,"itemId":9074,"posX":20,"posZ":30.5})",
        R"({"instanceId":6,"itemId":null,"posX":20,"posZ":30})",
        R"({"instanceId":"7","itemId":9074,"posX":20,"posZ":30})",
        R"({"instanceId":8,"itemId":9074,"posX":1e10,"posZ":30})",
    };
    // The hut goes first so that the base stays playable; without it the default base would load
    // and hide what became of the bad entries.
    std::string items = kHut;
    for (const char* b : bad) items += std::string(",") + b;
    Save(R"({"sceneData":{"items":[)" + items + "]}}");
    StartGameAndLoadHome();
    std::vector<int> ids;
    for (BaseItemScript* item : SceneManager::instance->GetAllItems())
        if (!item->IsCharacter()) ids.push_back(item->instanceId);
    EXPECT_EQ(ids, std::vector<int>{1}) << "nothing stands at a position it was never given";
    EXPECT_EQ(LinesStarting("The saved item "), static_cast<int>(std::size(bad)));
    EXPECT_TRUE(log.Contains(R"(The saved item 2 has no whole number "posX"; it is left out)"));
    // This entry's own id is what cannot be read, so the line gives its place, counted from one:
    // the hut is 1 and the sixth bad entry is 7.
    EXPECT_TRUE(Mentions(R"(The saved item at place 7 of the list has no whole number "instanceId")"));
}

TEST_F(SavedBaseTest, AnEntryLoadedUnderAFreshIdIsSavedUnderItAndNeverDoubled) {
    Save(std::string(R"({"sceneData":{"items":[)") + kHut +
         R"(,{"instanceId":-1,"itemId":9074,"posX":20,"posZ":20}]}})");
    StartGameAndLoadHome();
    BaseItemScript* storage = nullptr;
    for (BaseItemScript* item : SceneManager::instance->GetAllItems())
        if (item->HasName("GoldStorage")) storage = item;
    ASSERT_NE(storage, nullptr);
    EXPECT_NE(storage->instanceId, -1);
    // A drag ends by saving where the item now stands.
    storage->SetPosition({24, 0, 20});
    // The entry is found by instance id. Had the loaded data kept -1 while the item got a fresh
    // id, this would add a third entry, and the gold storage would stand twice after a restart.
    DataBaseManager::instance->UpdateItemData(*storage);
    const Json saved = Json::parse(ReadDb())["sceneData"]["items"];
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["instanceId"], storage->instanceId);
    EXPECT_EQ(saved[1]["posX"], 24);

    Restart();
    EXPECT_EQ(Kinds()["GoldStorage"], 1);
}

TEST_F(SavedBaseTest, StaleTempFilesOfOurNamingAreRemovedAtStartWithOneLine) {
    Save(std::string(R"({"sceneData":{"items":[)") + kHut + "]}}");
    const std::string before = ReadDb();
    // Names to remove are one of the game's two files, then ".tmp-" and six characters. The others
    // each miss on one point: eight characters after the dash, a file that is not the game's, and
    // no ".tmp-" part.
    const char* stale[] = {"db.json.tmp-a1B2c3", "db.json.tmp-XXXXXX", "progress.json.tmp-q9w8e7"};
    const char* others[] = {"db.json.tmp-toolong1", "notes.txt.tmp-a1B2c3", "db.json.bak"};
    for (const char* name : stale) ASSERT_TRUE(Storage::WriteAllText(Folder() + "/" + name, "{\"sceneDa"));
    for (const char* name : others) ASSERT_TRUE(Storage::WriteAllText(Folder() + "/" + name, "mine"));
    StartGameAndLoadHome();
    for (const char* name : stale) EXPECT_FALSE(fs::exists(Folder() + "/" + name)) << name;
    for (const char* name : others) EXPECT_TRUE(fs::exists(Folder() + "/" + name)) << name;
    EXPECT_EQ(LinesStarting("Removed 3 temporary files left in " + Folder()), 1);
    EXPECT_EQ(ReadDb(), before);
}

// Every save fails while a folder stands where the file should be.
TEST_F(SavedBaseTest, AFailingSaveIsLoggedOnceThenOnceAMinuteAndOnceWhenItWorksAgain) {
    struct Case {
        const char* name;
        std::string path;
        const char* failLine;
        const char* workLine;
        std::function<void(double now)> save;
    };
    fs::create_directories(Folder());
    // No game is started here: the parts that save are made by hand, so the test alone decides
    // when a save happens and what time it is.
    auto* db = SceneObject::Create("DataBaseManager")->AddComponent<DataBaseManager>();
    auto* item = SceneObject::Create("Item")->AddComponent<BaseItemScript>();
    item->instanceId = 1;
    ProgressFile progress;
    progress.Open(Folder() + "/progress.json");
    const Case cases[] = {
        {"db.json", DbPath(), "Cannot save the game to ", "Saving the game to ",
         [&](double now) {
             // This save takes the time from the engine's clock, while the progress file is handed
             // it as an argument.
             engine->clock.realtimeSinceStartup = now;
             db->UpdateItemData(*item);
         }},
        {"progress.json", Folder() + "/progress.json", "Cannot keep the progress in ", "Keeping the progress in ",
         [&](double now) { Progress p;
             // The amount changes with the time, 1000 at 100 and 1010 at 101, so there is
             // something new to write at each call.
             p.gold = static_cast<int>(now * 10);
             progress.Offer(p, now); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(c.path);
        fs::create_directories(c.path);
        const size_t from = log.Lines().size();
        // The failure at 100 is logged and the 40 from 101 to 140 are only counted. The one at 161
        // is over a minute after the first line, so it is logged with that count.
        for (int i = 0; i < 41; ++i) c.save(100 + i);  // 41 saves within a minute
        EXPECT_EQ(LinesStarting(c.failLine, from), 1);
        c.save(100 + 61);
        EXPECT_EQ(LinesStarting(c.failLine, from), 2) << "still failing a minute on";
        EXPECT_NE(log.Lines().back().text.find("(40 more failed saves since the last line)"), std::string::npos);

        fs::remove_all(c.path);
        // The success at 170 is told once and the one at 172 is not. It also ends the waiting
        // time: the failure at 174 is logged although the last failure line is 13 seconds old.
        c.save(170);
        c.save(172);
        EXPECT_EQ(LinesStarting(c.workLine, from), 1);
        EXPECT_EQ(log.Lines().back().text, std::string(c.workLine) + c.path + " works again");
        fs::remove_all(c.path);
        fs::create_directories(c.path);
        c.save(174);
        EXPECT_EQ(LinesStarting(c.failLine, from), 3) << "a new failure is told at once";
    }
}

// What loading from bytes alone says would stand is what the game then loads from the file.
TEST_F(SavedBaseTest, EntriesLoadableFromTextAreTheOnesTheHomeBaseLoads) {
    const std::string hut = kHut;
    // Mixes entries that load with a position given as a string and an id used twice. The expected
    // ids are not written out: the point is that both ways of loading agree.
    const std::string cases[] = {
        R"({"sceneData":{"items":[)" + hut + R"(,{"instanceId":2,"itemId":9074,"posX":"20","posZ":30},)"
        R"({"instanceId":3,"itemId":9074,"posX":20,"posZ":30},{"instanceId":4,"itemId":7666,"posX":21,"posZ":31},)"
        R"({"instanceId":3,"itemId":7666,"posX":1,"posZ":1},{"instanceId":5,"itemId":3823,"posX":2,"posZ":2}]}})",
        R"({"sceneDatA":{"items":[)" + hut + "]}}",
        "not JSON at all",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        fs::remove_all(Folder());
        Save(text);
        // The first round reaches LoadableEntries before a game has started, so the item table may
        // still be empty and has to be loaded here.
        if (Items::items.Empty()) Items::LoadItems();
        std::vector<int> expected;
        for (const ItemData& e : SceneManager::LoadableEntries(text)) expected.push_back(e.instanceId);
        EXPECT_EQ(ReadDb(), text) << "no file is touched";
        Restart();
        std::vector<int> loaded;
        for (BaseItemScript* item : SceneManager::instance->GetAllItems())
            if (!item->IsCharacter()) loaded.push_back(item->instanceId);
        // Compares order as well as ids. For the misspelt sceneData the game starts the default
        // base, so LoadableEntries has to give that base's entries too.
        EXPECT_EQ(loaded, expected);

        // What would load, written as the game writes it, loads as the same entries.
        GameData written;
        // Entries that passed once must pass again after a trip through the game's own format,
        // with none dropped or renumbered.
        written.sceneData.items = SceneManager::LoadableEntries(text);
        std::vector<int> again;
        for (const ItemData& e : SceneManager::LoadableEntries(written.ToJson().dump())) again.push_back(e.instanceId);
        EXPECT_EQ(again, expected);
    }
}

}  // namespace
