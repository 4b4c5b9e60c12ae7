// The game services and the points counter: three points show 3 and a restart reports the
// gold in store; sign-in and its caption; the local file of achievements and scores, and its
// screens; the leaderboard's error line; the settings read and turned off.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/json.h"
#include "host/ui.h"
#include "scene/scene_manager.h"
#include "services/game_services_controller.h"
#include "services/local_game_services_provider.h"
#include "services/manager_script.h"
#include "services/service_screens.h"
#include "services/ui_script1.h"
#include "support/services_fixture.h"
#include "windows/ui_manager.h"

namespace {

// A game-services package that records what it is asked.
class RecordingGameServices : public GameServicesProvider {
public:
    // A posted score and its board are kept together, so a test can check that the right number
    // went to the right board.
    struct Score {
        int64_t score;
        std::string board;
    };
    void Initialize() override { ++initializations; }
    // Answers before it returns, so a test can read the caption on the line after the press,
    // without a tick. The answer is whatever signInWorks holds at the moment of the call.
    void Authenticate(Done done) override {
        if (done) done(signInWorks);
    }
    // Follows the flag directly and keeps no memory of an earlier Authenticate, so clearing
    // signInWorks also signs the player out at once.
    bool IsAuthenticated() const override { return signInWorks; }
    std::string PlayerName() const override { return "Tester"; }
    // Only records: the callback is dropped here and in IncrementAchievement, so code that waits
    // for either answer would wait for ever with this package. Entries stay in call order, repeats
    // included.
    void ReportProgress(const std::string& id, double progress, Done) override {
        progressReports.push_back({id, progress});
    }
    void IncrementAchievement(const std::string& id, int steps, Done) override {
        increments.push_back({id, steps});
    }
    // Records first and answers afterwards, so the score is already in the list when the callback
    // runs. The answer is success even while signInWorks is false.
    void ReportScore(int64_t score, const std::string& board, Done done) override {
        scores.push_back({score, board});
        if (done) done(true);
    }
    void ShowAchievements() override { ++achievementScreens; }
    void ShowLeaderboard(const std::string& board) override { leaderboardScreens.push_back(board); }

    // Read afresh on each call, which lets a test change it between two presses of a button.
    bool signInWorks = true;
    int initializations = 0, achievementScreens = 0;
    std::vector<std::pair<std::string, double>> progressReports;
    std::vector<std::pair<std::string, int>> increments;
    std::vector<Score> scores;
    std::vector<std::string> leaderboardScreens;
};

// The tests come in two kinds. Some put the recording package in place and look at the calls it
// received; the others leave the local provider where it is and look at its file and screens.
// Local() fits only the second kind.
class GameServicesTest : public ServicesFixture {
protected:
    // The game is not started here, because several tests must write a data file before
    // StartGameAndLoadHome runs.
    void SetUp() override { ManagerScript::Counter = 0; }  // the counter lasts a run; each test is one
    // Opens the community window with the recording package in place of the local one.
    RecordingGameServices& OpenWithRecording() {
        StartGameAndLoadHome();
        auto recording = std::make_unique<RecordingGameServices>();
        // The reference is taken before the move. Moving the unique_ptr hands over ownership but
        // leaves the object at its address, so the reference holds for as long as the services
        // keep the package.
        RecordingGameServices& r = *recording;
        // The swap has to come before the window opens: opening it signs in, and that sign-in must
        // already reach the recording package for the caption to name its player.
        Services().SetGameServices(std::move(recording));
        EXPECT_TRUE(Press("CommunityButton"));
        Tick();
        return r;
    }
    LocalGameServicesProvider& Local() {
        // The cast is to a reference, so it throws std::bad_cast when another package is in place
        // instead of giving a null to check.
        return dynamic_cast<LocalGameServicesProvider&>(Services().GameServices());
    }
    // Looks the page up again on each call, so it follows a window that was closed and reopened.
    // The result of Find is not checked: the community window must be open.
    static Text& Caption() { return *Find("GuildPage")->GetComponent<GameServicesController>()->mainText; }
    // Follows the panel's static pointer, which is null while the window is closed, so this may be
    // called only while the panel exists.
    static std::string Points() { return UIScript1::Instance->pointsTxt->text; }
    // A file that does not exist is read as the text null, which parses to a JSON null, so the
    // test fails on its own expectations and not on a parse error.
    Json SavedFile() { return Json::parse(Storage::ReadAllText(Local().SavePath()).value_or("null")); }
    static const std::string kGoldBoard;
};
const std::string GameServicesTest::kGoldBoard = "leaderboard_gold_in_store";

TEST_F(GameServicesTest, ThreePointsShowThreeAndARestartReportsTheGoldInStoreAndKeepsThem) {
    RecordingGameServices& games = OpenWithRecording();
    // The gold differs from the three points on purpose: a restart that sent the points would show
    // 3 where 1234 is expected.
    SceneManager::instance->numberOfGoldInStorage = 1234;
    EXPECT_EQ(Points(), "0");
    // There is no tick between the presses or before the check, so each press must raise the count
    // and rewrite the text by itself.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("GetPointButton"));
    EXPECT_EQ(Points(), "3");
    // A restart asks first: cancelled, nothing is sent; confirmed, the score goes.
    ASSERT_TRUE(Press("RestartButton"));
    EXPECT_TRUE(games.scores.empty()) << "the button only asks";
    ASSERT_TRUE(Press("CancelButton"));
    // The tick lets the cancelled question leave the scene; the next press must then find no
    // button to act on.
    Tick();
    EXPECT_FALSE(Press("ConfirmRestartButton")) << "the question went with the cancel";
    EXPECT_TRUE(games.scores.empty());
    ASSERT_TRUE(Press("RestartButton"));
    ASSERT_TRUE(Press("ConfirmRestartButton"));
    Tick();
    // A second confirmation that got through would add a second score, which the size check below
    // would also catch.
    EXPECT_FALSE(Press("ConfirmRestartButton")) << "a confirmation is answered once";
    ASSERT_EQ(games.scores.size(), 1u);
    EXPECT_EQ(games.scores[0].score, 1234) << "the gold in store, not the points";
    EXPECT_EQ(games.scores[0].board, kGoldBoard);
    // The points appear both as text and as the static counter, and the restart must leave the two
    // alone and in step.
    EXPECT_EQ(Points(), "3");
    EXPECT_EQ(ManagerScript::Counter, 3);

    // One window at a time, and the count lasts the run: a panel opened again shows it.
    Press("CommunityButton");
    Tick();
    const auto open = UIManager::instance->OpenWindowNames();
    // Counted by name, since the list may hold other open windows too.
    EXPECT_EQ(std::count(open.begin(), open.end(), "CommunityWindow"), 1);
    ASSERT_TRUE(Press("CloseButton"));
    Tick(2);
    // Both static pointers must be cleared with the window, or they would point at freed objects
    // until the next opening sets them again.
    EXPECT_EQ(UIScript1::Instance, nullptr);
    EXPECT_EQ(ManagerScript::Instance, nullptr);
    ASSERT_TRUE(Press("CommunityButton"));
    Tick();
    // The new panel has to take its text from the static counter, which is still 3; a panel that
    // began with its own zero would fail here.
    EXPECT_EQ(Points(), "3");
}

TEST_F(GameServicesTest, TheButtonsReachThePackageThroughTheActivePlatform) {
    RecordingGameServices& games = OpenWithRecording();
    // Compares addresses: the active platform is the very package that was handed over, which the
    // window's own sign-in made active.
    EXPECT_EQ(Services().ActivePlatform(), &games);
    EXPECT_EQ(Caption().text, "Signed in as Tester");
    EXPECT_TRUE(log.Contains("Signed in to the game services"));
    // The order counts, because the lists below are compared element by element. StepButton is
    // there twice to show that presses are not merged, and each of the two screens is opened from
    // two different buttons.
    for (const char* button : {"UnlockButton", "StepButton", "StepButton", "GuildAchievementsButton",
                               "PointsAchievementsButton", "LeaderboardButton", "PointsLeaderboardsButton"})
        ASSERT_TRUE(Press(button)) << button;
    using Progress = std::pair<std::string, double>;
    EXPECT_EQ(games.progressReports, std::vector<Progress>{Progress("achievement_raise_the_banner", 100.0)});
    using Steps = std::pair<std::string, int>;
    // Two presses give two reports of one step each, not one report of two.
    EXPECT_EQ(games.increments,
              (std::vector<Steps>{{"achievement_drill_the_troops", 1}, {"achievement_drill_the_troops", 1}}));
    EXPECT_EQ(games.achievementScreens, 2);
    EXPECT_EQ(games.leaderboardScreens, (std::vector<std::string>{kGoldBoard, ""}));
}

TEST_F(GameServicesTest, AFailedSignInSaysSoInRedAndASignInLaterPutsTheCaptionBack) {
    RecordingGameServices& games = OpenWithRecording();
    // Taken while the first sign-in still stands, so the last check compares with the colour the
    // caption really had and not with a constant.
    const Color normal = Caption().color;
    // The window has already signed in once by now; the button must ask again and not rely on that
    // earlier success.
    games.signInWorks = false;
    ASSERT_TRUE(Press("SignInButton"));
    EXPECT_EQ(Caption().text, "Sign-in failed");
    EXPECT_EQ(Caption().color, GameServicesController::kFailedColour);
    EXPECT_TRUE(log.Contains("Could not sign in to the game services"));
    games.signInWorks = true;
    ASSERT_TRUE(Press("SignInButton"));
    EXPECT_EQ(Caption().text, "Signed in as Tester");
    EXPECT_EQ(Caption().color, normal);
}

// --- The local game services ------------------------------------------------------------------

TEST_F(GameServicesTest, TheLocalFileKeepsAchievementsAndTheBestScore) {
    StartGameAndLoadHome();
    ASSERT_TRUE(Press("CommunityButton"));
    Tick();
    EXPECT_EQ(Caption().text, "Signed in as Chief");
    // 640 is posted first and 90 second, so a file that simply kept the latest score would hold
    // 90.
    SceneManager::instance->numberOfGoldInStorage = 640;
    ASSERT_TRUE(Press("PostScoreButton"));
    EXPECT_TRUE(log.Contains("Posted new score to leaderboard"));
    SceneManager::instance->numberOfGoldInStorage = 90;  // a lower score keeps the best
    ASSERT_TRUE(Press("PostScoreButton"));
    ASSERT_TRUE(Press("UnlockButton"));
    // The two presses beyond the tenth still count as presses, but the saved steps must stop at 10
    // and not reach 12. Reaching ten also sets the unlocked flag, with no separate unlock for this
    // achievement.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(Press("StepButton"));  // ten steps are all there are
    // The file is read while the game is still running, so each change must have been written at
    // once and not held back until the game closes.
    const Json saved = SavedFile();
    EXPECT_EQ(saved["scores"][kGoldBoard], 640);
    EXPECT_EQ(saved["achievements"]["achievement_raise_the_banner"]["unlocked"], true);
    EXPECT_EQ(saved["achievements"]["achievement_drill_the_troops"]["steps"], 10);
    EXPECT_EQ(saved["achievements"]["achievement_drill_the_troops"]["unlocked"], true);

    // A new run signs in from the file.
    LocalGameServicesProvider fresh(Services().settings.local);
    fresh.Initialize();
    bool signedIn = false;
    // The flag is captured by reference and read on the next line, so the answer has to arrive
    // before Authenticate returns.
    fresh.Authenticate([&](bool ok) { signedIn = ok; });
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(fresh.BestScore(kGoldBoard), 640);
}

TEST_F(GameServicesTest, TheAchievementAndLeaderboardScreensShowTheFile) {
    // Written before the game starts, so that the sign-in finds it. It has no entry for the banner
    // achievement, a partly done one, and one that is unlocked with no steps.
    WriteDataFile(
        "game_services.json",
        R"({"player": "Chief", "achievements": {"achievement_drill_the_troops": {"steps": 4, "unlocked": false},
                      "achievement_hoard": {"steps": 0, "unlocked": true}}, "scores": {"leaderboard_gold_in_store": 2000}})");
    StartGameAndLoadHome();
    ASSERT_TRUE(Press("CommunityButton"));
    Tick();
    ASSERT_TRUE(Press("PointsAchievementsButton"));
    Tick();
    SceneObject* list = Find("AchievementsScreen")->GetComponent<AchievementsScreenScript>()->List;
    std::vector<std::string> progress;
    // The rows are read from the scene in the order they are shown, so the check covers their
    // order as well as their text.
    for (size_t i = 0; i < list->ChildCount(); ++i)
        progress.push_back(list->Child(i)->GetComponent<AchievementRowScript>()->Progress->text);
    // An achievement without an entry in the file reads as locked, four of ten steps show as a
    // fraction, and the unlocked flag wins over a step count of 0.
    EXPECT_EQ(progress, (std::vector<std::string>{"Locked", "4 / 10", "Unlocked"}));
    ASSERT_TRUE(Press("AchievementsCloseButton"));
    Tick();
    EXPECT_EQ(Find("AchievementsScreen"), nullptr);

    ASSERT_TRUE(Press("LeaderboardButton"));
    Tick();
    auto* board = Find("LeaderboardScreen")->GetComponent<LeaderboardScreenScript>();
    EXPECT_EQ(board->Title->text, "Gold in store");
    std::vector<std::string> rows;
    for (size_t i = 0; i < board->List->ChildCount(); ++i) {
        auto* row = board->List->Child(i)->GetComponent<LeaderboardRowScript>();
        rows.push_back(row->Rank->text + " " + row->Name->text + " " + row->Score->text);
    }
    // The file holds only the player's own 2000. It is sorted in between 2650 and 1400, takes rank
    // 3, and the four lower rows are numbered on from 4.
    EXPECT_EQ(rows, (std::vector<std::string>{"1 Brenna Oakheart 4200", "2 Tomas Flint 2650", "3 Chief 2000",
                                              "4 Ysolde Marsh 1400", "5 Garrick Stone 880",
                                              "6 Wren Ashdown 310", "7 Old Hobb 45"}));
    EXPECT_EQ(board->Status->text, "Your best: 2000");
}

TEST_F(GameServicesTest, AnUnreadableFileRefusesTheSignInAndIsLeftAlone) {
    // The text breaks off inside an object, so it cannot be parsed although its beginning looks
    // right.
    WriteDataFile("game_services.json", "{\"player\": \"Chief\", \"scores\": {");
    StartGameAndLoadHome();
    ASSERT_TRUE(Press("CommunityButton"));
    Tick();
    EXPECT_EQ(Caption().text, "Sign-in failed");
    EXPECT_TRUE(log.Contains("Could not sign in to the game services"));
    // The button still works after the refused sign-in; it is the post that fails, and it says so
    // in the log.
    ASSERT_TRUE(Press("PostScoreButton"));
    EXPECT_TRUE(log.Contains("Unable to post new score to leaderboard"));
    // The file must match what was written above character for character. Saving after the failed
    // load or the failed post would replace data the player might still rescue.
    EXPECT_EQ(Storage::ReadAllText(Local().SavePath()), "{\"player\": \"Chief\", \"scores\": {");
}

TEST_F(GameServicesTest, PostingToALeaderboardThatIsNotThereGivesTheErrorLine) {
    WriteDataFile("services.json", R"({"gameServices": {"leaderboard_bitcoin": "leaderboard_of_nothing"}})");
    StartGameAndLoadHome();
    ASSERT_TRUE(Press("CommunityButton"));
    Tick();
    ASSERT_TRUE(Press("PostScoreButton"));
    // Exactly one line: the failure is reported once, and the success line must not follow it.
    EXPECT_EQ(log.Count("Unable to post new score to leaderboard"), 1u);
    EXPECT_FALSE(log.Contains("Posted new score to leaderboard"));
}

// --- Settings ------------------------------------------------------------------------------

TEST_F(GameServicesTest, ASettingMissingOrWrongTurnsItsServiceOffWithOneLine) {
    struct Case {
        const char* name;
        const char* dataFile;  // services.json in the data folder
        // Null when the settings are expected to load without any message.
        const char* line;      // the one error line
        bool ads, social, games;
    };
    // The first case writes no file, so it must stay first: a later place would make it read the
    // file of the case before it. A JSON null removes a default, while a setting or section left
    // out keeps it, which is why each file switches off one service at most.
    const Case cases[] = {
        {"the defaults", nullptr, nullptr, true, true, true},
        {"an ad unit missing", R"({"ads": {"AdUnitId": null}})",
         "Ads are off: the setting \"ads.AdUnitId\" is missing or empty", false, true, true},
        {"an address that is not one", R"({"social": {"sharePictureAddress": "base.png"}})",
         "Social network services are off: the setting \"social.sharePictureAddress\" is not an http or "
         "https address",
         true, false, true},
        {"a title of the wrong kind", R"({"social": {"requestTitle": 5}})",
         "Social network services are off: the setting \"social.requestTitle\" is missing or empty", true,
         false, true},
        {"no game services at all", R"({"gameServices": null})",
         "Game services are off: the settings have no \"gameServices\" section", true, true, false},
        {"a file that is not JSON", "ads: off", "not valid JSON; the default services' settings hold",
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataFile) WriteDataFile("services.json", c.dataFile);
        LogCapture lines;  // this case's alone
        // Called directly, without starting the game, so the capture holds only what reading the
        // settings logs.
        const ServiceSettings s = ServiceSettings::Load();
        EXPECT_EQ(s.ads.has_value(), c.ads);
        EXPECT_EQ(s.social.has_value(), c.social);
        EXPECT_EQ(s.gameServices.has_value(), c.games);
        // An assertion and not an expectation, since the code below reads the first line and there
        // must be one.
        ASSERT_EQ(lines.Lines().size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(lines.Lines()[0].level, LogLevel::ERROR);
            // Searches for the text inside the line, so whatever else the line carries may change
            // without breaking the test.
            EXPECT_NE(lines.Lines()[0].text.find(c.line), std::string::npos) << lines.Lines()[0].text;
        }
    }
}

TEST_F(GameServicesTest, WithTheGameServicesOffTheWindowSaysSoAndPostsNothing) {
    // One unusable setting is enough to switch off the whole group of game services.
    WriteDataFile("services.json", R"({"gameServices": {"unlockAchievement": ""}})");
    RecordingGameServices& games = OpenWithRecording();
    EXPECT_EQ(Caption().text, "Game services are off");
    // The package is in place but must not be started, and there is no active platform, so the
    // buttons below have to cope with a null one.
    EXPECT_EQ(games.initializations, 0);
    EXPECT_EQ(Services().ActivePlatform(), nullptr);
    ASSERT_TRUE(Press("RestartButton"));
    // The restart can still be confirmed; only the report of the score is left out.
    ASSERT_TRUE(Press("ConfirmRestartButton"));
    ASSERT_TRUE(Press("UnlockButton"));
    EXPECT_TRUE(games.scores.empty());
    EXPECT_TRUE(games.progressReports.empty());
}

}  // namespace
