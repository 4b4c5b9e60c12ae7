// The view under the player's fingers: pan threshold and anchoring, re-anchoring on a second
// finger, gliding, wheel and pinch zoom within hard limits and the soft band, the clamp at each
// edge of the bound, and the shake.
#include <gtest/gtest.h>

#include "camera/camera_bound_script.h"
#include "support/gesture_fixture.h"

namespace {

const Vec3 kStart{26, 0, 24};  // bare ground in the middle of the view

class CameraMotionTest : public GestureFixture {
public:
    Vec3 East(Vec3 p, float units) { return p + Vec3{units, 0, 0}; }
    float Step() const { return static_cast<float>(kStep); }
    // Moves the view by whole world units without going through the clamp.
    void Shift(Vec3 by) { Cam().Owner().SetLocalPosition(CameraPosition() + by); }
    Vec3 Right() { return Cam().Owner().TransformDirection({1, 0, 0}); }
    Vec3 ScreenOfCorner(bool topLeft) {
        const CameraBoundScript& b = *CameraBoundScript::instance;
        return Cam().WorldToScreenPoint(topLeft ? b.CameraClampTopLeftPosition
                                                : b.CameraClampBottomRightPosition);
    }
};

TEST_F(CameraMotionTest, APanStartsAtOneUnitAndThenKeepsTheGroundUnderTheFinger) {
    const Vec3 before = CameraPosition();
    Down(kStart);
    Move(East(kStart, 0.9f));
    EXPECT_EQ(CameraPosition(), before) << "0.9 units: not yet a pan";
    const Vec2 finger = ScreenOf(East(kStart, 1.001f));
    In().MovePointer(finger);
    Tick();
    EXPECT_TRUE(Cameras().IsPanningSceneStarted());
    EXPECT_EQ(CameraPosition(), before) << "the pan starts where the finger is, without a jump";
    const Vec3 anchor = GroundUnder(finger);
    for (Vec2 to : {Vec2{finger.x + 40, finger.y}, Vec2{finger.x - 90, finger.y + 30}, Vec2{600, 200}}) {
        In().MovePointer(to);
        Tick();
        EXPECT_LT(Vec3::Distance(GroundUnder(to), anchor), 1e-3f) << to.x << "," << to.y;
    }
    EXPECT_GT(Vec3::Distance(CameraPosition(), before), 1);
    In().Release(0);
    Tick();
    EXPECT_FALSE(Cameras().IsPanningSceneStarted());
}

TEST_F(CameraMotionTest, ASecondFingerReanchorsThePanAtTheMidpointWithoutAJump) {
    In().PressFinger(0, ScreenOf(kStart));
    Tick();
    const Vec2 first = ScreenOf(East(kStart, 2));
    In().MoveFinger(0, first);
    Tick();
    ASSERT_TRUE(Cameras().IsPanningSceneStarted());
    const Vec3 before = CameraPosition();
    const Vec2 second{first.x + 200, first.y - 100};
    In().PressFinger(1, second);
    Tick();
    EXPECT_EQ(CameraPosition(), before);
    const Vec2 mid = (first + second) / 2.0f;
    const Vec3 anchor = GroundUnder(mid);
    const Vec2 by{-120, 45};
    In().MoveFinger(0, first + by);
    In().MoveFinger(1, second + by);
    Tick();
    EXPECT_LT(Vec3::Distance(GroundUnder(mid + by), anchor), 1e-3f) << "the midpoint holds its ground";
    EXPECT_FLOAT_EQ(Cam().orthographicSize, 10) << "fingers that keep their spread do not zoom";
}

TEST_F(CameraMotionTest, AFlingGlidesOnAndSlowsByTwiceTheFrameTimeEachFrame) {
    // A pan whose last step was half a unit toward +x.
    Cameras().OnChangeTouchCountScenePan({kStart, nullptr});
    Cameras().OnScenePan({East(kStart, -0.5f), nullptr});
    EXPECT_EQ(Cameras().PanVelocity(), (Vec3{0.5f, 0, 0}));
    float speed = 0.5f;
    int frames = 0;
    for (;;) {
        const Vec3 before = CameraPosition();
        Tick();
        const float moved = Vec3::Distance(CameraPosition(), before);
        if (speed < 0.05f) {
            EXPECT_EQ(moved, 0) << "below 0.05 a glide stops";
            break;
        }
        speed *= 1 - 2 * Step();
        EXPECT_NEAR(moved, speed, 1e-5f) << "frame " << frames;
        ASSERT_LT(++frames, 200);
    }
    EXPECT_GT(frames, 60) << "several frames of gliding";
    EXPECT_EQ(Cameras().PanVelocity(), Vec3::Zero());
}

TEST_F(CameraMotionTest, HoldingStillBeforeLiftingLeavesNothingToGlide) {
    Down(kStart);
    const Vec2 finger = ScreenOf(East(kStart, 3));
    In().MovePointer(finger);
    Tick();
    In().MovePointer({finger.x + 50, finger.y});
    Tick();
    Tick();  // held still: the last step was nothing
    In().Release(0);
    Tick();
    const Vec3 lifted = CameraPosition();
    Tick(5);
    EXPECT_EQ(CameraPosition(), lifted);
}

struct ZoomCase {
    const char* name;
    float from;
    float notches;  // 0.1 each on the axis
    float to;       // after one frame
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZoomTable : public CameraMotionTest, public ::testing::WithParamInterface<ZoomCase> {};

// Each frame the wheel counts twice; below 5 or above 28 the view springs back by 2 x 1/60 of
// the gap, and it never leaves [3, 30].
const ZoomCase kZoomCases[] = {
    {"OneNotchIn", 10, 1, 9.8f},
    {"TwoNotchesOut", 10, -2, 10.4f},
    {"NothingInTheBand", 12, 0, 12},
    {"IntoTheSoftBandBelow", 5.5f, 5, 4.5f + 0.5f * 2 / 60.0f},
    {"HardLimitBelow", 10, 100, 3 + 2 * 2 / 60.0f},
    {"HardLimitAbove", 10, -100, 30 - 2 * 2 / 60.0f},
    {"SpringingBackFromFour", 4, 0, 4 + 1 * 2 / 60.0f},
    {"SpringingBackFromTwentyNine", 29, 0, 29 - 1 * 2 / 60.0f},
};

TEST_P(ZoomTable, TheWheelAndTheLimitsSetTheHalfHeight) {
    Cam().orthographicSize = GetParam().from;
    In().Scroll(GetParam().notches);
    Tick();
    EXPECT_NEAR(Cam().orthographicSize, GetParam().to, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Zoom, ZoomTable, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraMotionTest, ZoomingTowardThePointerKeepsTheGroundUnderItOrElseUnderTheMiddle) {
    const Vec2 middle{640, 360}, pointer = ScreenOf(East(kStart, -4));
    for (bool toPointer : {false, true}) {
        engine->settings.zoomToCursor = toPointer;
        const float size = Cam().orthographicSize;
        In().MovePointer(pointer);
        const Vec2 held = toPointer ? pointer : middle;
        const Vec3 before = GroundUnder(held);
        In().Scroll(2);
        Tick();
        EXPECT_NEAR(Cam().orthographicSize, size - 0.4f, 1e-4f);
        EXPECT_LT(Vec3::Distance(GroundUnder(held), before), 0.01f) << (toPointer ? "the pointer" : "the middle");
        EXPECT_GT(Vec3::Distance(GroundUnder(toPointer ? middle : pointer), before), 0.1f);
    }
    // Two fingers spread: the ground under their midpoint stays there.
    const Vec2 a = ScreenOf(East(kStart, -6)), b = ScreenOf(East(kStart, -2)), mid = (a + b) * 0.5f;
    In().PressFinger(0, a);
    In().PressFinger(1, b);
    Tick();
    const Vec3 before = GroundUnder(mid);
    In().MoveFinger(0, {a.x - 80, a.y});
    In().MoveFinger(1, {b.x + 80, b.y});
    Tick();
    EXPECT_LT(Cam().orthographicSize, 9.2f);
    EXPECT_LT(Vec3::Distance(GroundUnder(mid), before), 0.01f);
}

TEST_F(CameraMotionTest, APinchZoomsByTheGroundBetweenTheFingersAndHoldsWithOneLeft) {
    const Vec2 a = ScreenOf(East(kStart, -2)), b = ScreenOf(East(kStart, 2));
    In().PressFinger(0, a);
    In().PressFinger(1, b);
    Tick();
    EXPECT_FLOAT_EQ(Cam().orthographicSize, 10);
    // Spread apart: 4 ground units become more, so the view comes closer.
    In().MoveFinger(0, {a.x - 100, a.y});
    In().MoveFinger(1, {b.x + 100, b.y});
    const float spread = Vec3::Distance(GroundUnder({a.x - 100, a.y}), GroundUnder({b.x + 100, b.y}));
    Tick();
    EXPECT_NEAR(Cam().orthographicSize, 10 + (4 - spread) / 2, 1e-3f) << "screen ratio 1 on 1280 x 720";
    const float pinched = Cam().orthographicSize;

    // The second finger lifts: one finger left, and the view stays where the pinch left it.
    In().LiftFinger(1, {b.x + 100, b.y});
    Tick();
    EXPECT_NEAR(Cam().orthographicSize, pinched, 1e-4f) << "the frame it lifts";
    for (int i = 0; i < 30; ++i) {
        Tick();
        EXPECT_NEAR(Cam().orthographicSize, pinched, 1e-4f) << "frame " << i;
    }
}

TEST_F(CameraMotionTest, AnItemDragHoldsPanGlideAndZoom) {
    BaseItemScript* storage = Add(9074, 20, 20);
    Tap({21.5f, 0, 21.5f});
    Cameras().OnChangeTouchCountScenePan({kStart, nullptr});
    Cameras().OnScenePan({East(kStart, -0.5f), nullptr});  // something left to glide
    Down({21.5f, 0, 21.5f});
    const Vec3 before = CameraPosition();
    const float zoom = Cam().orthographicSize;
    for (float x : {22.0f, 24.0f, 27.0f}) {
        In().Scroll(2);
        Move({x, 0, 21.5f});
        ASSERT_TRUE(Cameras().IsDraggingBaseItem());
        EXPECT_EQ(CameraPosition(), before);
        EXPECT_EQ(Cam().orthographicSize, zoom);
    }
    EXPECT_EQ(storage->GetPosition(), (Vec3{25, 0, 20})) << "the item went with the pointer";
}

TEST_F(CameraMotionTest, TheFirstFrameLimitsTheZoomAndClampsTheView) {
    // A fresh game whose camera starts zoomed out too far and far off the ground.
    engine.reset();
    engine = std::make_unique<Engine>();
    StartGame();
    Camera& camera = *CameraManager::instance->MainCamera;
    camera.orthographicSize = 40;
    const Vec3 off = camera.Owner().LocalPosition() + Vec3{-100, 0, -100};
    camera.Owner().SetLocalPosition(off);
    const Vec3 middle = CameraBoundScript::instance->Owner().WorldPosition();
    Tick();
    EXPECT_NEAR(camera.orthographicSize, 30 - 2 * 2 / 60.0f, 1e-4f);
    const Vec3 view = camera.Owner().WorldPosition();
    EXPECT_LT(Vec3::Distance(view, middle), Vec3::Distance(off, middle) - 40)
        << "pulled back toward the bound";
}

// Pushed past one edge of the bound, the clamp moves the view back: sideways along the camera's
// right by the overshoot, up and down along the ground's diagonal by the overshoot in units.
struct ClampCase {
    const char* name;
    float right;     // how far the view is pushed along its right axis
    float diagonal;  // and along (1, 0, 1)
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class ClampTable : public CameraMotionTest, public ::testing::WithParamInterface<ClampCase> {};

const ClampCase kClampCases[] = {
    {"PastTheLeftEdge", -30, 0},
    {"PastTheRightEdge", 30, 0},
    {"PastTheTopEdge", 0, 30},
    {"PastTheBottomEdge", 0, -30},
};

TEST_P(ClampTable, PushesTheViewBackInsideTheBound) {
    Shift(Right() * GetParam().right + Vec3{1, 0, 1} * GetParam().diagonal);
    const float width = static_cast<float>(Cam().PixelWidth()),
                height = static_cast<float>(Cam().PixelHeight());
    const float k = 2 * Cam().orthographicSize / height;
    const Vec3 topLeft = ScreenOfCorner(true), bottomRight = ScreenOfCorner(false);
    Vec3 expected = CameraPosition();
    if (topLeft.x > 0) expected += Right() * (k * topLeft.x);
    if (topLeft.y < height) expected += Vec3{-1, 0, -1} * (k * (height - topLeft.y));
    // Each case crosses one edge only, so the corner on the other side keeps its place on screen.
    if (bottomRight.x < width) expected += Right() * (k * (bottomRight.x - width));
    if (bottomRight.y > 0) expected += Vec3{1, 0, 1} * (k * bottomRight.y);
    ASSERT_NE(expected, CameraPosition()) << "the push crossed an edge";
    Cameras().ClampCamera();
    EXPECT_LT(Vec3::Distance(CameraPosition(), expected), 1e-3f);
    // Clamped again and again (as every pan step does), the view settles inside the bound.
    for (int i = 0; i < 40; ++i) Cameras().ClampCamera();
    EXPECT_LE(ScreenOfCorner(true).x, 0.5f);
    EXPECT_GE(ScreenOfCorner(true).y, height - 0.5f);
    EXPECT_GE(ScreenOfCorner(false).x, width - 0.5f);
    EXPECT_LE(ScreenOfCorner(false).y, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Edges, ClampTable, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraMotionTest, TheClampMovesByTheOvershootInWorldUnitsPerPixel) {
    // A 1080-pixel-high screen at half-height 10: a corner 100 pixels inside the left edge
    // moves the view 100 x 20 / 1080 units to the right.
    Cam().SetViewport(1920, 1080);
    Cameras().ClampCamera();  // settle first at this size
    Shift(Right() * ((ScreenOfCorner(true).x - 100) * 20.0f / 1080));
    ASSERT_NEAR(ScreenOfCorner(true).x, 100, 0.01f);
    const Vec3 before = CameraPosition();
    Cameras().ClampCamera();
    EXPECT_LT(Vec3::Distance(CameraPosition(), before + Right() * (100 * 20.0f / 1080)), 1e-3f);
}

TEST_F(CameraMotionTest, TheBoundFollowsItsObject) {
    CameraBoundScript& bound = *CameraBoundScript::instance;
    const Vec3 topLeft = bound.CameraClampTopLeftPosition;
    bound.Owner().SetLocalPosition(bound.Owner().LocalPosition() + Vec3{3, 0, 3});
    Tick();
    EXPECT_EQ(bound.CameraClampTopLeftPosition, (topLeft + Vec3{3, 0, 3}));
    bound.SetBound({0, 0, 10, 6});
    EXPECT_NEAR(Vec3::Distance(bound.CameraClampTopLeftPosition, bound.CameraClampBottomRightPosition),
                std::sqrt(136.0f), 1e-3f);
}

TEST_F(CameraMotionTest, AShakeMovesTheControllerAroundItsRestAndPutsItBack) {
    SceneObject& shaken = Cameras().Owner();
    const Vec3 rest = shaken.LocalPosition();
    Cameras().ShakeCamera(0.5f, 0.5f);
    EXPECT_TRUE(Cameras().IsShaking());
    int frames = 0;
    bool moved = false;
    while (Cameras().IsShaking()) {
        EXPECT_LE(Vec3::Distance(shaken.LocalPosition(), rest), 0.5f + 1e-5f);
        moved |= !(shaken.LocalPosition() == rest);
        Tick();
        ASSERT_LT(++frames, 100);
    }
    EXPECT_TRUE(moved);
    EXPECT_NEAR(frames, 30, 1) << "about half a second";
    EXPECT_EQ(shaken.LocalPosition().x, rest.x);
    EXPECT_EQ(shaken.LocalPosition().y, rest.y);
    EXPECT_EQ(shaken.LocalPosition().z, rest.z);
}

TEST_F(CameraMotionTest, AShakeAskedForEveryFrameKeepsItsRestPosition) {
    SceneObject& shaken = Cameras().Owner();
    const Vec3 rest = shaken.LocalPosition();
    for (int i = 0; i < 300; ++i) {
        Cameras().ShakeCamera();
        Tick();
        ASSERT_LE(Vec3::Distance(shaken.LocalPosition(), rest), 0.5f + 1e-5f) << "frame " << i;
    }
    Tick(40);
    EXPECT_FALSE(Cameras().IsShaking());
    EXPECT_EQ(Vec3::Distance(shaken.LocalPosition(), rest), 0);
}

}  // namespace
