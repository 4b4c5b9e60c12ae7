// The windows of the two modes: the resource panels, the home overlay's level and panels,
// the window list across mode switches, the curtain, the result and the low-stock warnings.
#include <gtest/gtest.h>

#include <cmath>

#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/overlay_windows.h"
#include "windows/progress_panel_script.h"
#include "windows/ui_manager.h"

namespace {

// Each test starts the game at home, changes a panel's value, the scene's stock or the open
// windows, advances frames with Tick, and then reads back what the labels, bars and window list
// show. Scene and Ui reach the two singletons that hold this state, and every test calls
// StartGameAndLoadHome before it touches them. MakePanel builds a separate panel for tests that
// need exact frame counts or widths, while the overlay tests read the panels that the overlay
// owns.
class WindowsTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    UIManager& Ui() { return *UIManager::instance; }
    // A panel with a 200-unit bar, on the windows' canvas.
    ProgressPanelScript* MakePanel(bool hasMax) {
        RectTransform* row = CreateUiObject("Panel", Ui().WindowsContainer);
        RectTransform* fill = CreateUiObject("Filler", &row->Owner());
        // The widths the tests expect are fractions of this 200: a value of 500 with a maximum of
        // 1000 gives 100.
        fill->Place({0, 0.5f}, {0, 0.5f}, {0, 0}, {200, 20});
        auto* label = CreateUiObject("Value", &row->Owner())->Owner().AddComponent<Text>();
        auto* panel = row->Owner().AddComponent<ProgressPanelScript>();
        panel->Filler = fill;
        panel->ValueLabel = label;
        panel->Awake();  // as when a template wires it before it wakes
        panel->hasMaxValue = hasMax;
        return panel;
    }
    // stoi stops at the first character that is not a digit, so "99" and "99.5" both read as 99.
    // An empty label throws, which fails the test.
    int Shown(const ProgressPanelScript* p) { return std::stoi(p->ValueLabel->text); }
};

TEST_F(WindowsTest, APanelCountsOneUnitAFrameAndEndsExactly) {
    StartGameAndLoadHome();
    ProgressPanelScript* panel = MakePanel(true);
    panel->SetMaxValue(1000);
    panel->SetValue(150);
    panel->TweenValueChange(250);
    // The call to TweenValueChange leaves the number alone; the first unit is counted in the next
    // frame.
    EXPECT_EQ(Shown(panel), 150);
    Tick();
    EXPECT_EQ(Shown(panel), 151);
    // One frame has passed already, so this makes 100 frames for the 100 units from 150 to 250.
    Tick(99);
    EXPECT_EQ(panel->value(), 250);
    EXPECT_FLOAT_EQ(panel->Filler->Width(), 50);  // a quarter of the bar

    panel->TweenValueChange(99.5f);  // counts down to 99, then stores the fraction
    // From 250 to 99.5 is more than 120 units, so the count takes 120 frames and is over well
    // before the 151st.
    Tick(151);
    EXPECT_EQ(Shown(panel), 99);
    EXPECT_FLOAT_EQ(panel->value(), 99.5f);
    panel->TweenValueChange(99.5f);  // already there: at once
    EXPECT_FLOAT_EQ(panel->value(), 99.5f);

    // A purchase while a collection still counts up: the panel ends on the latest stock.
    panel->SetValue(150);
    panel->TweenValueChange(250);
    // The count stands at 160 here, so the new target of 140 turns it round. The 200 frames that
    // follow would reveal a first count still running towards 250.
    Tick(10);
    panel->TweenValueChange(140);
    Tick(200);
    EXPECT_EQ(panel->value(), 140);
}

TEST_F(WindowsTest, ALargeChangeCountsInAtMostOneHundredTwentyEqualSteps) {
    StartGameAndLoadHome();
    ProgressPanelScript* panel = MakePanel(false);
    struct Case {
        float from, to;
        int frames;
    };
    const Case cases[] = {
        {150, 270, 120}, {270, 150, 120}, {0, 60, 60},         {150, 2150, 120},
        {0, 121, 120},   {8000, 0, 120},  {150, 8150.5f, 120}, {10000, 9870, 120},
    };
    for (const Case& c : cases) {
        panel->SetValue(c.from);
        panel->TweenValueChange(c.to);
        // Up to 120 units the step is a whole unit and the frames equal the distance. Beyond that
        // the distance is split in 120: 0 to 121 moves about 1.008 a frame, and 8000 to 0 about
        // 66.7.
        const float step =
            std::abs(c.to - c.from) <= 120 ? (c.to > c.from ? 1.0f : -1.0f) : (c.to - c.from) / 120;
        int frames = 0;
        // The cap of 1000 frames makes a count that misses its target fail instead of hanging the
        // test.
        for (float before = panel->value(); panel->value() != c.to && frames < 1000;
             before = panel->value()) {
            Tick();
            ++frames;
            // The last step is left out because it lands on the target exactly and may differ from
            // the others by the rounding gathered on the way.
            if (panel->value() != c.to) {
                EXPECT_NEAR(panel->value() - before, step, 0.01f) << c.from << " to " << c.to;
            }
        }
        EXPECT_EQ(frames, c.frames) << c.from << " to " << c.to;
        EXPECT_EQ(panel->value(), c.to);
        Tick(5);
        EXPECT_EQ(panel->value(), c.to) << "and it stays there";
    }

    // A change during a long count takes over from where the count has got to.
    panel->SetValue(0);
    panel->TweenValueChange(8000);
    Tick(30);
    // 8000 in 120 steps is about 66.67 a frame, so 30 frames reach about 2000.
    EXPECT_NEAR(panel->value(), 2000, 1);
    panel->TweenValueChange(100);
    // The new count gets its own 120 steps over the 1900 units left, about 15.8 each. After 119 of
    // them the value is near 116, and the next frame ends on 100.
    Tick(119);
    EXPECT_GT(panel->value(), 100);
    Tick();
    EXPECT_EQ(panel->value(), 100);
    Tick(200);
    EXPECT_EQ(panel->value(), 100);
}

TEST_F(WindowsTest, ABarStaysWithinItsFrameWhateverTheNumbers) {
    StartGameAndLoadHome();
    ProgressPanelScript* panel = MakePanel(true);
    struct Case {
        float max, value, width;
    };
    // The fill is clamped at both ends: five times the maximum still gives 200 and a negative
    // value gives 0. A maximum of zero or less gives an empty bar.
    for (const Case& c :
         {Case{1000, 500, 100}, Case{1000, 5000, 200}, Case{1000, -20, 0}, Case{0, 50, 0}, Case{-5, 50, 0}}) {
        panel->SetMaxValue(c.max);
        panel->SetValue(c.value);
        EXPECT_FLOAT_EQ(panel->Filler->Width(), c.width) << c.max << " " << c.value;
    }
    ProgressPanelScript* numberOnly = MakePanel(false);
    numberOnly->SetValue(7);
    EXPECT_EQ(Shown(numberOnly), 7);
    EXPECT_FLOAT_EQ(numberOnly->Filler->Width(), 200) << "a panel without a maximum keeps its bar";
}

TEST_F(WindowsTest, TheHomeOverlayShowsTheStockAndTheLevelAndFollowsCollections) {
    StartGameAndLoadHome();
    Tick();
    GameOverlayWindowScript* overlay = GameOverlayWindowScript::instance;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Shown(overlay->GoldInfo), 150);
    EXPECT_EQ(overlay->GoldInfo->maxValue(), Scene().goldStorageCapacity);
    EXPECT_FALSE(overlay->DiamondInfo->hasMaxValue);
    // The level is the whole thousands of gold, so 999 still shows 0. The stock is set directly
    // here, and one frame is enough for the overlay to follow.
    for (auto [gold, level] : {std::pair{999, "0"}, {1000, "1"}, {8000, "8"}}) {
        Scene().numberOfGoldInStorage = gold;
        Tick();
        EXPECT_EQ(overlay->Level->text, level) << gold;
    }
    // Back to 150, so that the 100 gold collected below makes 250.
    Scene().numberOfGoldInStorage = 150;
    Scene().CollectResource("diamond", 7);
    Tick(7);
    EXPECT_EQ(Shown(overlay->DiamondInfo), 7);
    Scene().CollectResource("gold", 100);  // elixir and water pay their shares
    Tick(100);
    EXPECT_EQ(Shown(overlay->GoldInfo), 250);
    EXPECT_EQ(Shown(overlay->ElixirInfo), 130);
    EXPECT_EQ(Shown(overlay->WaterInfo), 130);
}

TEST_F(WindowsTest, AModeSwitchClosesEveryWindowAndTheCurtainSwapsOnce) {
    StartGameAndLoadHome();
    Ui().ShowBuildersBusyWindow();
    Ui().ShowWindow(Ui().BuildersBusyWindow)->Close();  // a dead entry, skipped later
    Tick();
    int swaps = 0;
    Ui().CloseAllWindows();
    Ui().ShowSceneEnteringWindow([&] { ++swaps; });
    Tick();
    // The two builders' windows opened above must be gone from the list, the one closed by hand
    // included.
    EXPECT_EQ(Ui().OpenWindowNames(), (std::vector<std::string>{"SceneEnteringWindow"}));
    ASSERT_TRUE(TickUntil([&] { return Ui().OpenWindowNames().empty(); }, 120))
        << "the curtain closes itself";
    // Checked after the curtain has closed, so that a second call of the callback during its run
    // would be counted.
    EXPECT_EQ(swaps, 1);

    Scene().EnterAttackMode();
    // The mode does not have to change in the call itself, so the test waits up to 60 frames for
    // it.
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }, 60));
    EXPECT_EQ(GameOverlayWindowScript::instance, nullptr) << "the home overlay went with the switch";
    ASSERT_NE(AttackOverlayWindowScript::instance, nullptr);
    // Gives the curtain time to leave the list, which must then hold the attack overlay alone.
    Tick(60);
    EXPECT_EQ(Ui().OpenWindowNames(), (std::vector<std::string>{"AttackOverlayWindow"}));
    AttackOverlayWindowScript::instance->OnClickArcherButton();
    EXPECT_EQ(Scene().selectedUnit, 1);
    AttackOverlayWindowScript::instance->OnClickHomeGoButton();
    ASSERT_TRUE(TickUntil([&] { return GameOverlayWindowScript::instance != nullptr; }, 60));
    EXPECT_EQ(Scene().gameMode, Common::GameMode::NORMAL);
}

TEST_F(WindowsTest, TheResultWindowSaysDefeatWithBlackStars) {
    StartGameAndLoadHome();
    Ui().ShowResultWindow(false, 4, 2);
    ResultWindowScript* result = ResultWindowScript::instance;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ResultText->text, "<color=#FFE2DAFF>Defeat</color>");
    EXPECT_EQ(result->SwordManCounter->text, "4");
    EXPECT_EQ(result->ArcherCounter->text, "2");
    for (const Image* star : {result->StarLeft, result->StarCentre, result->StarRight})
        EXPECT_EQ(star->color, (Color{0, 0, 0, 1}));
    // Light letters with a dark ring, on a red ribbon.
    EXPECT_GT(result->ResultText->outlineColor.a, 0);
    EXPECT_LT(result->ResultText->outlineColor.r + result->ResultText->outlineColor.g, 0.6f);
    // The troops used stay clear of the Return home button under them, on either screen.
    for (auto [w, h] : {std::pair{1280, 720}, {720, 1280}}) {
        Canvas::SetScreenSize(w, h);
        SceneObject* panel = result->Owner().FindChild("Panel");
        const UiRect button =
            panel->FindChild("ReturnHomeButton")->GetComponent<RectTransform>()->ScreenRect();
        // ScreenRect is in screen pixels, so the gap of 12 canvas units is scaled to match.
        const float gap = 12 * Canvas::ScaleFactor();
        for (const char* row : {"TroopsUsed", "SwordManUsed", "ArcherUsed"}) {
            UiRect r = panel->FindChild(row)->GetComponent<RectTransform>()->ScreenRect();
            // Lowering the row's bottom edge by the gap makes Overlaps report a row that is merely
            // too close to the button, not just one that covers it.
            r.yMin -= gap;
            EXPECT_FALSE(r.Overlaps(button)) << row << " on " << w << "x" << h;
        }
    }
    // The screen size is static state of Canvas, so the landscape size is put back after the
    // portrait pass.
    Canvas::SetScreenSize(1280, 720);
    Ui().ShowResultWindow(true, 3, 0);
    EXPECT_EQ(ResultWindowScript::instance->ResultText->text, "<color=#FFF800FF>Victory</color>");
    EXPECT_EQ(ResultWindowScript::instance->StarLeft->color, Color::White());
}

TEST_F(WindowsTest, LowElixirAndWaterShowTheirWarnings) {
    StartGameAndLoadHome();
    // The warning shows at 10 elixir or less and hides again at 11. The water warning must stay
    // hidden throughout, since the two stocks are watched separately.
    for (auto [elixir, shown] : {std::pair{10, true}, {11, false}, {0, true}}) {
        Scene().numberOfElixirInStorage = elixir;
        Tick();
        EXPECT_EQ(Scene().massage->ActiveSelf(), shown) << elixir;
        EXPECT_FALSE(Scene().email->ActiveSelf());
    }
    Scene().numberOfWaterInStorage = 3;
    Tick();
    EXPECT_TRUE(Scene().email->ActiveSelf());
}

}  // namespace
