// The pointer in play: quick taps in consecutive frames stay taps, and a press let go outside
// the window ends its pan.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/gesture_fixture.h"

namespace {

class InputPlayTest : public GestureFixture {
public:
    void EnterAttack() {
        Scene().EnterAttackMode();
        ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }));
        Tick(30);  // the curtain gone
    }
    int Dropped() {
        return Scene().DumpState()["troops"]["swordManExpended"].get<int>() +
               Scene().DumpState()["troops"]["archerExpended"].get<int>();
    }
    // Twenty ground points in view, clear of the enemy base, the overlay and each other.
    static std::vector<Vec3> TapPoints() {
        std::vector<Vec3> points;
        for (float z : {20.5f, 24.5f, 28.5f, 32.5f})
            for (float x : {32.5f, 36.5f, 40.5f}) points.push_back({x, 0, z});
        for (float x : {16.5f, 20.5f, 24.5f, 28.5f, 32.5f, 36.5f}) points.push_back({x, 0, 40.5f});
        for (float x : {20.5f, 24.5f}) points.push_back({x, 0, 8.5f});
        return points;
    }
};

struct BurstCase {
    const char* what;
    bool releaseWithNextPress;  // each release shares its frame with the next press
    friend std::ostream& operator<<(std::ostream& os, const BurstCase& c) { return os << c.what; }
};

class QuickTaps : public InputPlayTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(QuickTaps, TwentyTapsInConsecutiveFramesDropTwentyTroopsWhereTapped) {
    EnterAttack();
    ASSERT_EQ(Dropped(), 0);
    // Ten of each kind in the army: archers once the sword men are out.
    Cameras().OnTapGround.Subscribe([this](CameraEventPtr) {
        if (Dropped() == 10) Scene().selectedUnit = 1;
    });
    const std::vector<Vec3> points = TapPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        In().MovePointer(ScreenOf(points[i]));
        In().Press(0);
        if (GetParam().releaseWithNextPress) Tick();
        In().Release(0);
        if (!GetParam().releaseWithNextPress) Tick();
    }
    Tick(2);
    EXPECT_EQ(Dropped(), 20);
    EXPECT_FALSE(Cameras().IsPanningSceneStarted());
    std::vector<Vec3> tapped;
    for (size_t i = 0; i < gestures.size(); ++i)
        if (gestures[i] == "TapGround") tapped.push_back(events[i]->point);
    ASSERT_EQ(tapped.size(), points.size()) << ::testing::PrintToString(gestures);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_LT(Vec3::Distance(tapped[i], points[i]), 0.05f) << "tap " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickTaps,
                         ::testing::Values(BurstCase{"a whole tap in each frame", false},
                                           BurstCase{"a release and the next press in one frame", true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The backend's word when the pointer leaves the window (or comes back, or moves): which
// buttons are still down anywhere on the screen.
struct LeaveCase {
    const char* what;
    unsigned buttonsDown;
    bool stillPanning;
    friend std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.what; }
};

class LeavingTheWindow : public InputPlayTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheWindow, APanLetGoOutsideEndsThereAndTheNextTapIsATap) {
    const LeaveCase& c = GetParam();
    Down({20, 0, 20});
    for (float d = 1; d <= 4; ++d) Move({20 + d, 0, 20 - d});
    ASSERT_TRUE(Cameras().IsPanningSceneStarted());
    In().MovePointer({-40, 300});  // the last motion the window heard, past its left edge
    In().SyncButtons(c.buttonsDown);
    Tick(2);
    EXPECT_EQ(Cameras().IsPanningSceneStarted(), c.stillPanning);
    EXPECT_EQ(In().GetMouseButton(0), c.stillPanning);
    if (c.stillPanning) return;

    gestures.clear();
    Tick(120);  // the glide runs out
    In().MovePointer(ScreenOf({22, 0, 22}));
    In().Press(0);
    In().Release(0);
    Tick();
    EXPECT_EQ(gestures, std::vector<std::string>{"TapGround"});
    EXPECT_FALSE(Cameras().IsPanningSceneStarted());
}

INSTANTIATE_TEST_SUITE_P(Cases, LeavingTheWindow,
                         ::testing::Values(LeaveCase{"left with the button up", 0u, false},
                                           LeaveCase{"let go outside, told on coming back", 2u, false},
                                           LeaveCase{"left holding it: the pan goes on", 1u, true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
