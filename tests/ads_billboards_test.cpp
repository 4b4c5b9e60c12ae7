// The billboards' ad: failures only recorded by the handler and shown by the frame step, an
// ad after a failure, repeated failures, the local ad folder and its failures, ads turned off.
#include <gtest/gtest.h>

#include "host/scene_object.h"
#include "services/local_ads_provider.h"
#include "support/services_fixture.h"

namespace {

// An ads package the test answers for: it hands out loaders and remembers the last one.
class ScriptedAds : public AdsProvider {
public:
    // The test decides when a request is answered: LoadAd merely counts, and the events fire
    // inside Fail or Deliver, so their handlers have already run when those calls return.
    class Loader : public AdLoader {
    public:
        void LoadAd(const AdRequest&) override { ++loads; }
        void Fail(const std::string& message) { OnAdFailedToLoad.Invoke(this, {message}); }
        void Deliver(std::shared_ptr<const NativeAd> ad) { OnNativeAdLoaded.Invoke(this, {ad}); }
        int loads = 0;
    };
    void Initialize(const std::string& id) override { applicationId = id; }
    std::unique_ptr<AdLoader> CreateAdLoader(const std::string& unit,
                                             const std::vector<std::string>& templates) override {
        adUnit = unit;
        templateIds = templates;
        auto loader = std::make_unique<Loader>();
        // The raw pointer is taken before ownership goes to the caller, so `last` can be used only
        // while the caller keeps its loader alive.
        last = loader.get();
        return loader;
    }
    std::string applicationId, adUnit;
    std::vector<std::string> templateIds;
    // Stays null until a loader is asked for, which is how the test with the ads turned off sees
    // that no request was made.
    Loader* last = nullptr;
};

// The 16 bytes are 2 x 2 pixels of 4 bytes, all of them `shade`, the alpha byte included.
std::shared_ptr<const Texture> Plain(const char* name, uint8_t shade) {
    return MakeTexture(name, 2, 2, std::vector<uint8_t>(16, shade));
}

class AdsTest : public ServicesFixture {
protected:
    // Starts the game with the scripted package in place of the local one; the request is
    // made before the first frame.
    ScriptedAds::Loader& StartWithScriptedAds() {
        StartGame();
        auto ads = std::make_unique<ScriptedAds>();
        // The pointer is kept before the move, because Services owns the package afterwards.
        // SetAds has to come before the Tick, or the request would already have gone to the local
        // provider.
        scripted = ads.get();
        Services().SetAds(std::move(ads));
        Tick();
        EXPECT_NE(scripted->last, nullptr) << "no ad was asked for";
        return *scripted->last;
    }
    AdsController& Ads() { return *Find("AdCorner")->GetComponent<AdsController>(); }
    // Returns the shared texture itself, so comparing two faces compares which object is shown and
    // not how the pixels look.
    static std::shared_ptr<const Texture> FaceOf(int board) {
        return Find("Billboard" + std::to_string(board))->GetComponent<QuadRenderer>()->material->mainTexture;
    }
    // The error texts hanging on a board.
    static std::vector<const TextMesh*> ErrorTexts(int board) {
        // Every matching child is gathered, where a single lookup by name would hide a second text
        // hung on the same board.
        std::vector<const TextMesh*> texts;
        SceneObject* b = Find("Billboard" + std::to_string(board));
        for (size_t i = 0; i < b->ChildCount(); ++i)
            if (b->Child(i)->name == "ErrorText1") texts.push_back(b->Child(i)->GetComponent<TextMesh>());
        return texts;
    }
    // Counts the texts instead of finding one, so that an ad shown twice gives 2. Each comparison
    // adds 0 or 1.
    static size_t GroundTexts() {
        SceneObject* ground = Find("Ground");
        size_t n = 0;
        for (size_t i = 0; i < ground->ChildCount(); ++i) n += ground->Child(i)->name == "GroundText";
        return n;
    }
    ScriptedAds* scripted = nullptr;
};

TEST_F(AdsTest, TheRequestAsksForTheSettingsUnitAndTemplate) {
    StartWithScriptedAds();
    const AdsSettings& settings = *Services().settings.ads;
    EXPECT_EQ(scripted->applicationId, settings.applicationId);
    EXPECT_EQ(scripted->adUnit, settings.AdUnitId);
    EXPECT_EQ(scripted->templateIds, std::vector<std::string>{settings.TemplateId});
    EXPECT_EQ(scripted->last->loads, 1);
    Tick(30);
    EXPECT_EQ(scripted->last->loads, 1) << "one request per controller";
}

TEST_F(AdsTest, AFailureIsOnlyRecordedAndTheFrameStepHangsOneTextOnEachOfTheFirstTwoBoards) {
    ScriptedAds::Loader& loader = StartWithScriptedAds();
    // The handler runs within this call. Until the next Tick, the board and the log show what the
    // handler alone did, and both must be untouched.
    loader.Fail("No fill");
    EXPECT_TRUE(ErrorTexts(1).empty()) << "the handler made scene objects";
    EXPECT_FALSE(LoggedSomething("Ad Loader fail event received"));
    loader.Fail("No fill again");  // a second report before the frame: still one text a board
    Tick();
    for (int board : {1, 2}) {
        ASSERT_EQ(ErrorTexts(board).size(), 1u) << board;
        EXPECT_EQ(ErrorTexts(board)[0]->text, "Ad failed to load");
    }
    for (int board : {3, 4, 5, 6}) EXPECT_TRUE(ErrorTexts(board).empty()) << board;
    // The controller must hold the very object that hangs on the board, since it is through this
    // reference that the text is followed until an ad removes it.
    EXPECT_EQ(Ads().errorMessage1.Get(), Find("Billboard1")->FindChild("ErrorText1"));
    // Both reports made before the frame reach the log, though they share one text a board. The
    // first message is also the start of the second, so a count of 1 relies on Count matching
    // whole messages.
    EXPECT_EQ(log.Count("Ad Loader fail event received with message: No fill"), 1u);
    EXPECT_EQ(log.Count("Ad Loader fail event received with message: No fill again"), 1u);

    loader.Fail("Still nothing");
    Tick(2);
    EXPECT_EQ(ErrorTexts(1).size(), 1u) << "a repeated failure adds no text";
    EXPECT_EQ(ErrorTexts(2).size(), 1u);
    EXPECT_TRUE(log.Contains("Ad Loader fail event received with message: Still nothing"));
}

TEST_F(AdsTest, AnAdAfterAFailureTakesBothTextsAwayAndIsShownOnce) {
    ScriptedAds::Loader& loader = StartWithScriptedAds();
    loader.Fail("No fill");
    Tick();
    // Taken after the failure has been shown, as the face to compare with once the ad has been
    // delivered but no frame has run.
    const auto blank = FaceOf(1);
    auto ad = std::make_shared<NativeAd>();
    ad->images = {{"Image1", Plain("one", 10)}, {"Image2", Plain("two", 20)}};
    // The hyphens mark line breaks: the ground text is expected as three lines, "Big", "Fair" and
    // "Today".
    ad->texts = {{"MainText", "Big-Fair-Today"}};
    loader.Deliver(ad);
    // The handler raises this flag and leaves the scene alone. The next frame step builds the
    // boards and the text from the ad and lowers the flag again.
    EXPECT_TRUE(Ads().nativeAdLoaded);
    EXPECT_EQ(FaceOf(1), blank) << "the handler changed the scene";
    EXPECT_EQ(GroundTexts(), 0u);

    Tick();
    // The controller's references must read as empty and the children must be gone too: a text
    // left hanging without a reference could not be taken away later.
    EXPECT_FALSE(Ads().errorMessage1);
    EXPECT_FALSE(Ads().errorMessage2);
    EXPECT_TRUE(ErrorTexts(1).empty());
    EXPECT_TRUE(ErrorTexts(2).empty());
    // Odd boards take Image2 and even ones Image1: board 1 gives 1 % 2 = 1, so Image2, and board 2
    // gives 0, so Image1.
    for (int board = 1; board <= 6; ++board)
        EXPECT_EQ(FaceOf(board), ad->images[board % 2 ? "Image2" : "Image1"]) << board;
    SceneObject* text = Find("Ground")->FindChild("GroundText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetComponent<TextMesh>()->text, "Big\nFair\nToday");
    EXPECT_LT(Vec3::Distance(text->WorldPosition(), Ads().GroundTextPosition), 1e-4f);
    EXPECT_FALSE(Ads().nativeAdLoaded);

    // With the flag lowered, five more frames must not build the ground text again.
    Tick(5);
    EXPECT_EQ(GroundTexts(), 1u) << "an ad is shown once";
}

// --- The local ad folder ------------------------------------------------------------------

TEST_F(AdsTest, TheGamesOwnAdReachesTheBoardsAndTheGround) {
    // SetAds is not called here, so the provider that the game starts with answers the request in
    // the first frame.
    StartGame();
    Tick();
    EXPECT_NE(FaceOf(1)->name.find("Ads/Image2.png"), std::string::npos) << FaceOf(1)->name;
    EXPECT_NE(FaceOf(2)->name.find("Ads/Image1.png"), std::string::npos) << FaceOf(2)->name;
    ASSERT_EQ(GroundTexts(), 1u);
    EXPECT_EQ(Find("Ground")->FindChild("GroundText")->GetComponent<TextMesh>()->text,
              "The Grand Fair\nthis way!");
    EXPECT_TRUE(ErrorTexts(1).empty());
}

TEST_F(AdsTest, AnAdInTheDataFolderReplacesTheGamesOwn) {
    // The ad and both its pictures must be in place before the first frame, when the request is
    // made.
    WriteDataFile(
        "Ads/ad.json",
        R"({"templateId": "billboard-poster", "texts": {"MainText": "Mine"}, "images": {"Image1": "a.png", "Image2": "b.png"}})");
    for (const char* name : {"Ads/a.png", "Ads/b.png"})
        ASSERT_TRUE(WritePng(dataDir / name, 2, 2, std::vector<uint8_t>(16, 200)));
    StartGame();
    Tick();
    // The name is the full path in the data folder, which tells this picture from the game's own.
    // Image2 is b.png, so it belongs on the odd board 1.
    EXPECT_EQ(FaceOf(1)->name, dataDir / "Ads/b.png");
    EXPECT_EQ(FaceOf(2)->name, dataDir / "Ads/a.png");
    EXPECT_EQ(Find("Ground")->FindChild("GroundText")->GetComponent<TextMesh>()->text, "Mine");
}

TEST_F(AdsTest, ALocalFolderThatServesNoAdGoesThroughTheFailurePath) {
    struct Case {
        const char* name;
        const char* description;  // MyAds/ad.json; null: no file
        const char* message;
    };
    // The case without a file has to come first: each later one writes MyAds/ad.json over the
    // last, and nothing deletes it in between.
    const Case cases[] = {
        {"no ad", nullptr, "No fill: there is no ad in the folder MyAds"},
        {"not JSON", "{\"templateId\": ", "cannot be read: not valid JSON"},
        {"not an object", "[]", "is not a JSON object"},
        {"another template", R"({"templateId": "banner"})",
         "No fill: the ad in MyAds is not of the template asked for"},
        {"an image missing", R"({"templateId": "billboard-poster", "images": {"Image1": "gone.png"}})",
         "Cannot read the ad's image Image1 (MyAds/gone.png): it is missing"},
        // The game's own ad picture exists, but only the ad's own folder may be read from.
        {"an image outside the folder", R"({"templateId": "billboard-poster", "images": {"Image1": "../Ads/Image1.png"}})",
         "The ad's image Image1 must be a file in the ad's folder, not \"../Ads/Image1.png\""},
        {"an image by a whole path", R"({"templateId": "billboard-poster", "images": {"Image1": "/etc/hostname"}})",
         "must be a file in the ad's folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case, so a message left by an earlier case cannot satisfy the
        // check.
        std::string failure;
        if (c.description) WriteDataFile("MyAds/ad.json", c.description);
        EXPECT_EQ(LocalAdsProvider::ReadAd("MyAds", {"billboard-poster"}, failure), nullptr);
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
    // In the game: the boards say so, and the message is logged.
    WriteDataFile("services.json", R"({"localProviders": {"adFolder": "Nowhere"}})");
    // The game starts after services.json is written, so its provider looks in a folder with no ad
    // and the failure travels through the loader's event to the boards.
    StartGame();
    Tick();
    EXPECT_EQ(ErrorTexts(1).size(), 1u);
    EXPECT_EQ(ErrorTexts(2).size(), 1u);
    EXPECT_TRUE(log.Contains(
        "Ad Loader fail event received with message: No fill: there is no ad in the folder Nowhere"));
}

TEST_F(AdsTest, WithTheAdsTurnedOffNothingIsAskedForAndTheBoardsStayBlank) {
    WriteDataFile("services.json", R"({"ads": {"TemplateId": ""}})");
    StartGame();
    // StartWithScriptedAds cannot be used here, because it expects a loader to have been asked
    // for, and this test expects none.
    auto ads = std::make_unique<ScriptedAds>();
    scripted = ads.get();
    Services().SetAds(std::move(ads));
    Tick(3);
    EXPECT_EQ(scripted->last, nullptr);
    EXPECT_EQ(FaceOf(1)->name, "Sprites/BillboardBlank");
    EXPECT_TRUE(ErrorTexts(1).empty());
    // Three frames have run, so a count of 1 shows that the notice is not repeated each frame. It
    // is also the sole error line of the run.
    EXPECT_EQ(log.Count("Ads are off: the setting \"ads.TemplateId\" is missing or empty"), 1u);
    EXPECT_EQ(ErrorLines(), 1u);
}

}  // namespace
