// The social network: the friends answer read defensively and shown one name to a line, the
// game standing still under the network's screens, initialisation and its failure, and the
// account's token kept out of the log and the data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/engine.h"
#include "host/ui.h"
#include "scene/scene_manager.h"
#include "services/local_social_provider.h"
#include "services/service_screens.h"
#include "services/social_network_script.h"
#include "support/services_fixture.h"

namespace {

// Drives the social page as a player would, by pressing buttons by name and ticking the engine,
// then looks at the texts, the log and the local provider behind the page. The community window
// has to be opened before the page's helpers are used, and files that steer the network are
// written before that. Screens asked for by the page gather under one parent object, where the
// helpers count and read them.
class SocialTest : public ServicesFixture {
protected:
    SocialNetworkScript& Social() { return *Find("FriendsPage")->GetComponent<SocialNetworkScript>(); }
    // The cast to a reference throws std::bad_cast if another provider is in use, so the test
    // fails there instead of going on with a wrong object.
    LocalSocialProvider& Network() { return dynamic_cast<LocalSocialProvider&>(Services().Social()); }
    std::string FriendsText() { return Social().FriendsText->text; }
    static bool DialogUp() { return Dialogs() > 0; }
    // Counts direct children only and gives 0 while the parent object does not exist, so it can be
    // asked before any screen was shown.
    static size_t Dialogs() {
        SceneObject* screens = Find("ServiceScreens");
        size_t n = 0;
        for (size_t i = 0; screens && i < screens->ChildCount(); ++i)
            n += screens->Child(i)->name == "ServiceDialog";
        return n;
    }
    // Needs a dialog to be up, as the result of Find is used unchecked; the tests assert DialogUp
    // first.
    static std::string DialogTitle() {
        return Find("ServiceDialog")->GetComponent<ServiceDialogScript>()->Title->text;
    }
    // Goes through the login screen and its confirm button. A failed ASSERT leaves this helper
    // only, not the test that called it, so a test that depends on the login should check for it
    // itself.
    void LogIn() {
        ASSERT_TRUE(Press("LoginButton"));
        Tick();
        ASSERT_TRUE(Press("ServiceConfirmButton"));
        Tick();
        ASSERT_TRUE(Network().IsLoggedIn());
    }
};

TEST_F(SocialTest, TheFriendsAnswerShowsWhatItCanOneNameToALineAndLogsTheRest) {
    OpenCommunityWindow();
    struct Case {
        const char* name;
        const char* answer;
        const char* shown;
        std::vector<std::string> logged;
    };
    // Entries are numbered from 1 in the log, counting the bad ones: in "entries without names"
    // the blank name is entry 5, and Bob, entry 6, is still shown. In the last case a line break
    // becomes a space, angle brackets become round ones, and the long name is cut to 40
    // characters.
    const Case cases[] = {
        {"two friends",
         R"({"data": [{"name": "Alice", "id": "1"}, {"name": "Bob", "id": "2"}]})",
         "Alice\nBob",
         {}},
        {"no friends", R"({"data": []})", "", {}},
        {"an empty answer", "", "", {"The friends answer cannot be read: not valid JSON (0 bytes)"}},
        {"not JSON", "<html>502 Bad Gateway</html>", "", {"The friends answer cannot be read: not valid JSON (28 bytes)"}},
        {"no data", R"({"error": {"message": "expired"}})", "", {"The friends answer has no \"data\""}},
        {"a list, not an object", R"([{"name": "Alice"}])", "", {"The friends answer has no \"data\""}},
        {"data not a list",
         R"({"data": {"name": "Alice"}})",
         "",
         {"The friends answer's \"data\" is not a list"}},
        {"entries without names",
         R"({"data": [{"name": "Alice"}, {"id": "2"}, {"name": 7}, "Carol", {"name": "  "}, {"name": "Bob"}]})",
         "Alice\nBob",
         {"Friend 2 of the answer has no name", "Friend 3 of the answer has no name",
          "Friend 4 of the answer has no name", "Friend 5 of the answer has an empty name"}},
        {"names that would break the list",
         R"({"data": [{"name": "Ann\nMarie"}, {"name": "<color=#ff0000>Rex</color>"},
                      {"name": "Bartholomew Fitzgerald-Montgomery the Third of Stockade"}]})",
         "Ann Marie\n(color=#ff0000)Rex(/color)\nBartholomew Fitzgerald-Montgomery the Th",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that an expected empty text proves the old list was cleared, not
        // merely that nothing was written.
        Social().FriendsText->text = "what was there";
        // The log grows through all the cases, so only lines from this index on belong to the
        // current one.
        const size_t before = log.Lines().size();
        Social().ShowFriends(QueryResult{"", c.answer});
        EXPECT_EQ(FriendsText(), c.shown);
        std::vector<std::string> logged;
        for (size_t i = before; i < log.Lines().size(); ++i) {
            EXPECT_EQ(log.Lines()[i].level, LogLevel::ERROR);
            logged.push_back(log.Lines()[i].text);
        }
        // The whole list is compared, so an extra line fails as surely as a missing one, and the
        // order counts.
        EXPECT_EQ(logged, c.logged);
    }
    // A graph error: nothing to show, one line.
    Social().ShowFriends(QueryResult{"Log in first", ""});
    EXPECT_EQ(FriendsText(), "");
    EXPECT_TRUE(log.Contains("The friends who play could not be fetched: Log in first"));
}

TEST_F(SocialTest, TheLocalNetworkAnswersWithTheFriendsFileOnceLoggedIn) {
    // Written before the window opens, because that is when the network is initialised and needs
    // its answer file.
    WriteDataFile("Social/friends.json", R"({"data": [{"name": "Mira"}, {"name": "Odo"}, {"name": "Tam"}]})");
    OpenCommunityWindow();
    // Pressed before the login on purpose: the press itself works, but the answer is an error and
    // the list stays empty.
    ASSERT_TRUE(Press("FriendsButton"));
    EXPECT_EQ(FriendsText(), "");
    EXPECT_TRUE(log.Contains("The friends who play could not be fetched: Log in first"));
    LogIn();
    ASSERT_TRUE(Press("FriendsButton"));
    EXPECT_EQ(FriendsText(), "Mira\nOdo\nTam");
    EXPECT_EQ(Social().friends, (std::vector<std::string>{"Mira", "Odo", "Tam"}));
    ASSERT_TRUE(Press("LogoutButton"));
    EXPECT_FALSE(Network().IsLoggedIn());
}

TEST_F(SocialTest, TheGameStandsStillWhileTheNetworksScreensAreUp) {
    OpenCommunityWindow();
    struct Case {
        const char* button;
        const char* title;
        const char* answer;  // the screen's button pressed
        const char* logged;  // after a confirmed answer
    };
    // The order matters: the cancelled login comes before the confirmed one, and the account then
    // stays logged in through the remaining cases, which is checked after the loop.
    const Case cases[] = {
        {"LoginButton", "Log in", "ServiceCancelButton", nullptr},
        {"LoginButton", "Log in", "ServiceConfirmButton", nullptr},
        {"ShareButton", "Share", "ServiceConfirmButton", "Social network: shared https://stockade.example/"},
        {"RequestButton", "Join my stockade", "ServiceConfirmButton", "Social network: game request sent"},
        {"InviteButton", "Invite friends", "ServiceCancelButton", nullptr},
        {"InviteButton", "Invite friends", "ServiceConfirmButton",
         "Social network: invited friends to https://stockade.example/get"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " then " + c.answer);
        // Also proves that the case before let the game run again.
        ASSERT_FLOAT_EQ(GameClock().timeScale, 1);
        // Taken before the press, so even the frame that brings up the screen may not add game
        // time.
        const double before = GameClock().time;
        ASSERT_TRUE(Press(c.button));
        Tick(5);
        ASSERT_TRUE(DialogUp());
        EXPECT_EQ(DialogTitle(), c.title);
        EXPECT_FLOAT_EQ(GameClock().timeScale, 0);
        EXPECT_EQ(GameClock().time, before) << "game time went on under the screen";
        Press(c.button);  // reached by name, past the screen: answered no at once
        Tick();
        EXPECT_EQ(Dialogs(), 1u);
        EXPECT_FLOAT_EQ(GameClock().timeScale, 0);
        ASSERT_TRUE(Press(c.answer));
        // Asked before the next Tick: the clock runs again as soon as the answer is pressed, while
        // the dialog is checked to be gone only after a frame.
        EXPECT_FLOAT_EQ(GameClock().timeScale, 1);
        Tick();
        EXPECT_FALSE(DialogUp());
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    EXPECT_TRUE(Network().IsLoggedIn()) << "the confirmed login";
    // The invitation screen was opened twice, cancelled and then confirmed, so a single line shows
    // that the cancelled one sent nothing.
    EXPECT_EQ(log.Count("Social network: invited friends to https://stockade.example/get"), 1u)
        << "only when confirmed";
}

TEST_F(SocialTest, TheShareAndTheRequestCarryTheirTextsAndSettings) {
    OpenCommunityWindow();
    ASSERT_TRUE(Press("ShareButton"));
    Tick();
    const std::string share = Find("ServiceDialog")->GetComponent<ServiceDialogScript>()->Body->text;
    EXPECT_EQ(share,
              "Check it out!\nGood programming tutorials lol!\nhttps://stockade.example/\n"
              "(picture: https://stockade.example/share/base.png)");
    // Only one screen can be up at a time, so the share has to be answered, and a frame has to
    // pass, before the request can show its own text.
    ASSERT_TRUE(Press("ServiceCancelButton"));
    Tick();
    ASSERT_TRUE(Press("RequestButton"));
    Tick();
    EXPECT_EQ(Find("ServiceDialog")->GetComponent<ServiceDialogScript>()->Body->text,
              "Hey! Come and play this awesome game!\nTo: the friends you choose");
}

TEST_F(SocialTest, TheNetworkIsInitialisedOnceAndReportsTheAppEachTimeAPageOpens) {
    OpenCommunityWindow();
    EXPECT_TRUE(Network().IsInitialized());
    // Initialisation and the report to the network are separate: opening the page a second time
    // raises the count to 2 without a new failure in the log.
    EXPECT_EQ(Network().Activations(), 1);
    ASSERT_TRUE(Press("CloseButton"));
    Tick(30);
    ASSERT_TRUE(Press("CommunityButton"));
    EXPECT_EQ(Network().Activations(), 2);
    EXPECT_FALSE(LoggedSomething("Couldn't initialize"));
}

TEST_F(SocialTest, WithoutItsAnswerFileTheNetworkCannotInitialiseAndShowsNoScreens) {
    // The setting names an answer file that the test does not create, which is what makes the
    // initialisation fail.
    WriteDataFile("services.json", R"({"localProviders": {"friendsAnswer": "Social/nobody.json"}})");
    OpenCommunityWindow();
    EXPECT_EQ(log.Count("Couldn't initialize"), 1u);
    EXPECT_FALSE(Network().IsInitialized());
    // The button still takes the press, but no screen comes up, so the clock must not be stopped:
    // there would be nothing to press to start it again.
    ASSERT_TRUE(Press("LoginButton"));
    Tick();
    EXPECT_FALSE(DialogUp());
    EXPECT_FLOAT_EQ(GameClock().timeScale, 1);
}

TEST_F(SocialTest, WithTheSocialSettingsBadTheNetworkIsLeftAlone) {
    // The address has no http or https in front. One bad setting is enough to turn the whole
    // network off.
    WriteDataFile("services.json", R"({"social": {"storeLink": "stockade.example/get"}})");
    OpenCommunityWindow();
    EXPECT_EQ(
        log.Count("Social network services are off: the setting \"social.storeLink\" is not an http or https "
                  "address"),
        1u);
    EXPECT_FALSE(Network().IsInitialized());
    ASSERT_TRUE(Press("InviteButton"));
    Tick();
    EXPECT_FALSE(DialogUp());
    // Here initialisation is not even tried, unlike with a missing answer file, so its failure
    // message must not appear.
    EXPECT_FALSE(LoggedSomething("Couldn't initialize"));
}

TEST_F(SocialTest, TheAccountTokenShowsNeitherInTheLogNorInTheDataFolder) {
    OpenCommunityWindow();
    LogIn();
    // Taken after the login and needed for the searches below, so the logout comes last; the
    // pointer is not used after it.
    const AccessToken* token = Network().CurrentAccessToken();
    ASSERT_NE(token, nullptr);
    // The order counts: the confirm button answers the screen that the share button brings up. The
    // results of the presses are not checked, as only the traces they leave matter here.
    for (const char* button :
         {"FriendsButton", "ShareButton", "ServiceConfirmButton", "SignInButton", "PostScoreButton"}) {
        Press(button);
        Tick();
    }
    SceneManager::instance->EnterAttackMode();  // saves and all
    Tick(60);
    // Without this an empty log would pass the loop below having checked nothing; the count of
    // files does the same for the folder.
    ASSERT_FALSE(log.Lines().empty());
    for (const auto& line : log.Lines()) EXPECT_FALSE(token->AppearsIn(line.text)) << line.text;
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir.Path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_FALSE(token->AppearsIn(Storage::ReadAllText(entry.path().string()).value_or("")))
            << entry.path();
    }
    EXPECT_GE(files, 2u) << "the saved game and the game services' file";
    Network().LogOut();
    EXPECT_EQ(Network().CurrentAccessToken(), nullptr) << "forgotten on logout";
}

}  // namespace
