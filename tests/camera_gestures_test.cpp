// Gesture recognition from pointer and finger input: which of the five gestures a sequence
// of frames raises, the drag threshold, picking through an item's footprint, widgets in the
// way, and the taps that must not happen (after a pinch, for an item that left the scene).
#include <gtest/gtest.h>

#include <functional>

#include "support/gesture_fixture.h"

namespace {

// Feeds pointer and finger input to the camera frame by frame and compares the gestures it raises
// with an expected list. World points are turned into screen positions, a Tick lets the game
// react, and the fixture collects the names in gestures and their payloads in events under the
// same index. Simple sequences are rows of a table run by one parameterized test; cases that look
// at payloads, picking, zoom or vanished items have tests of their own. Distances are chosen
// around two limits, about 0.2 units for dragging the selected item and about 1 unit for a pan,
// and a pan adds no name to the list.
constexpr int kStorage = 9074;  // a 3 x 3 building with nothing attached
// An item's position is the low corner of its footprint: at 20, 20 a 3 x 3 building covers 20 to
// 23 on both axes, so its middle is 20 + 1.5 = 21.5.
const Vec3 kStorageAt{20, 0, 20};
const Vec3 kOnStorage{21.5f, 0, 21.5f};  // the middle of its footprint
const Vec3 kOnStorageEdge{20.1f, 0, 22.9f};
const Vec3 kOtherAt{10, 0, 28};
const Vec3 kOnOther{11.5f, 0, 29.5f};
const Vec3 kBareGround{30, 0, 12};

// The members are public because the table's lambdas are not members of the class and drive the
// fixture from outside.
class CameraGesturesTest : public GestureFixture {
public:
    void SetUp() override {
        GestureFixture::SetUp();
        storage = Add(kStorage, 20, 20);
        other = Add(kStorage, 10, 28);
        ASSERT_TRUE(storage && other);
    }
    // Fingers, each one frame: a touch screen reports its first finger as the pointer too.
    void FingerDown(int64_t id, Vec3 at, bool pointerToo) {
        // Finger and pointer both change before the single Tick, so the game sees them in the same
        // frame. The pointer is moved before it is pressed, so that the press lands at the new
        // place.
        In().PressFinger(id, ScreenOf(at));
        if (pointerToo) {
            In().MovePointer(ScreenOf(at));
            In().Press(0);
        }
        Tick();
    }
    void FingerUp(int64_t id, Vec3 at, bool pointerToo) {
        In().LiftFinger(id, ScreenOf(at));
        if (pointerToo) {
            In().MovePointer(ScreenOf(at));
            In().Release(0);
        }
        Tick();
    }
    BaseItemScript* storage = nullptr;
    BaseItemScript* other = nullptr;
};

// One row of the table: play feeds the input, and expected is the complete list of gestures in
// order. An empty list means that nothing may be raised.
struct GestureCase {
    const char* name;
    std::function<void(CameraGesturesTest&)> play;
    std::vector<std::string> expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of the struct's raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class GestureTable : public CameraGesturesTest, public ::testing::WithParamInterface<GestureCase> {};

Vec3 East(Vec3 p, float units) { return p + Vec3{units, 0, 0}; }

const GestureCase kGestureCases[] = {
    {"ATapOnAnItem", [](CameraGesturesTest& t) { t.Tap(kOnStorage); }, {"ItemTap"}},
    {"ATapNearTheFootprintsEdge", [](CameraGesturesTest& t) { t.Tap(kOnStorageEdge); }, {"ItemTap"}},
    {"ATapOnBareGround", [](CameraGesturesTest& t) { t.Tap(kBareGround); }, {"TapGround"}},
    {"ATapOnATroopWhoseBoxIsOff",
     [](CameraGesturesTest& t) {
         // A one-cell footprint with its corner at 29.5, 11.5 has its middle at 30, 12, exactly
         // where the tap lands, and still the ground gets the tap.
         t.Add(SceneManager::_swordMan_ID, 30, 12)->SetPosition({29.5f, 0, 11.5f});
         t.Tap(kBareGround);
     },
     {"TapGround"}},
    {"APressThatDoesNotEndIsNoTap", [](CameraGesturesTest& t) { t.Down(kBareGround); }, {}},
    {"AMoveOfLessThanAPanIsStillATap",
     [](CameraGesturesTest& t) {
         t.Down(kBareGround);
         t.Up(East(kBareGround, 0.9f));
     },
     {"TapGround"}},
    {"APanIsNoTap",
     [](CameraGesturesTest& t) {
         // The step to 1.5 passes the pan limit of 1 unit, and from then on the release no longer
         // counts as a tap.
         t.Down(kBareGround);
         t.Move(East(kBareGround, 0.5f));
         t.Move(East(kBareGround, 1.5f));
         t.Move(East(kBareGround, 3));
         t.Up(East(kBareGround, 3));
     },
     {}},
    {"ASmallMoveOnTheSelectedItemIsATapAgain",
     [](CameraGesturesTest& t) {
         // The first tap selects the building, since only a selected item can be dragged. The move
         // of 0.19 stays under the drag limit, so the release is a second tap.
         t.Tap(kOnStorage);
         t.Down(kOnStorage);
         t.Move(East(kOnStorage, 0.19f));
         t.Up(East(kOnStorage, 0.19f));
     },
     {"ItemTap", "ItemTap"}},
    {"ADragOfTheSelectedItem",
     [](CameraGesturesTest& t) {
         // After the tap, 0.21 raises DragStart and the first Drag in one frame, holding still
         // raises the second Drag, 0.1 raises none, and 2 raises the third. Distance is therefore
         // measured from the press, not from the previous frame, and returning inside the limit
         // does not end the drag.
         t.Tap(kOnStorage);
         t.Down(kOnStorage);
         t.Move(East(kOnStorage, 0.21f));
         t.Move(East(kOnStorage, 0.21f));  // held still, still at the distance
         t.Move(East(kOnStorage, 0.1f));   // back inside the threshold: no step
         t.Move(East(kOnStorage, 2));
         t.Up(East(kOnStorage, 2));
     },
     {"ItemTap", "DragStart", "Drag", "Drag", "Drag", "DragStop"}},
    {"ADragOfAnItemThatIsNotSelectedPans",
     [](CameraGesturesTest& t) {
         t.Tap(kOnStorage);
         t.Down(kOnOther);
         t.Move(East(kOnOther, 0.5f));
         t.Move(East(kOnOther, 3));
         t.Up(East(kOnOther, 3));
     },
     {"ItemTap"}},
    {"ADragFromBareGroundMovesNoItem",
     [](CameraGesturesTest& t) {
         // 0.5 units would be enough to drag the selected building, but the press did not begin on
         // it. It is also too short for a pan, so a ground tap remains.
         t.Tap(kOnStorage);
         t.Down(kBareGround);
         t.Move(East(kBareGround, 0.5f));
         t.Up(East(kBareGround, 0.5f));
     },
     {"ItemTap", "TapGround"}},
    {"APinchThatBarelyMovedIsNoTap",
     [](CameraGesturesTest& t) {
         // Neither finger moves at all. Having had two fingers down is what rules out the tap, for
         // the first finger lifted and for the last one too.
         t.FingerDown(0, kBareGround, true);
         t.FingerDown(1, East(kBareGround, 4), false);
         t.FingerUp(0, kBareGround, true);
         t.FingerUp(1, East(kBareGround, 4), false);
     },
     {}},
    {"OneFingerTapsLikeThePointer",
     [](CameraGesturesTest& t) {
         // The same touch arrives both as a finger and as the pointer, and must raise one tap, not
         // two.
         t.FingerDown(0, kBareGround, true);
         t.FingerUp(0, kBareGround, true);
     },
     {"TapGround"}},
    {"AReleaseOverAWidgetRaisesNothing",
     [](CameraGesturesTest& t) {
         // The event system is given the cover's address, so the cover is taken out again before
         // the row ends. Being static, it keeps its state between runs, hence the reset of on
         // before use.
         static GestureFixture::Cover cover;
         cover.on = false;
         EventSystem::current->AddTarget(&cover);
         t.Down(kOnStorage);
         cover.on = true;
         t.Up(kOnStorage);
         cover.on = false;
         EventSystem::current->RemoveTarget(&cover);
     },
     {}},
};

TEST_P(GestureTable, RaisesTheGesturesOfTheSequence) {
    // The whole list is compared, so an extra gesture or a wrong order fails as well as a missing
    // one.
    GetParam().play(*this);
    EXPECT_EQ(gestures, GetParam().expected);
}

// The row's name becomes part of the test's name, so it must be unique and made of characters
// GoogleTest accepts there, without spaces.
INSTANTIATE_TEST_SUITE_P(Sequences, GestureTable, ::testing::ValuesIn(kGestureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraGesturesTest, EventsCarryTheItemAndTheGroundPoint) {
    Tap(kOnStorage);
    ASSERT_EQ(gestures, (std::vector<std::string>{"ItemTap"}));
    EXPECT_EQ(events[0]->baseItem.Get(), storage);
    EXPECT_EQ(events[0]->point, Vec3::Zero()) << "a tap fills no point";
    EXPECT_EQ(Cameras().SelectedBaseItem(), storage);

    Down(kOnStorage);
    // Just past the drag limit, this one frame adds both DragStart and Drag, which makes three
    // gestures with the earlier tap.
    Move(East(kOnStorage, 0.201f));
    ASSERT_EQ(gestures.size(), 3u);
    EXPECT_EQ(gestures[1], "DragStart");
    EXPECT_EQ(events[1], events[2]) << "the drag start and the first step share one event";
    EXPECT_EQ(events[1]->baseItem.Get(), storage);
    EXPECT_LT(Vec3::Distance(events[1]->point, East(kOnStorage, 0.201f)), 1e-3f);
    EXPECT_TRUE(Cameras().IsDraggingBaseItem());
    Up(East(kOnStorage, 0.201f));
    ASSERT_EQ(gestures.back(), "DragStop");
    EXPECT_EQ(events.back(), nullptr) << "a drag stop carries nothing";
    EXPECT_FALSE(Cameras().IsDraggingBaseItem());
    EXPECT_EQ(Cameras().SelectedBaseItem(), storage) << "still selected after the drag";

    Tap(kBareGround);
    ASSERT_EQ(gestures.back(), "TapGround");
    EXPECT_LT(Vec3::Distance(events.back()->point, kBareGround), 1e-3f);
    EXPECT_FALSE(events.back()->baseItem);
    EXPECT_EQ(Cameras().SelectedBaseItem(), nullptr);
}

TEST_F(CameraGesturesTest, PicksTheItemWhoseFootprintIsUnderThePointer) {
    // Five values on each axis, 20.1, 20.8, 21.5, 22.2 and 22.9, probe 25 points from 0.1 inside
    // one edge to 0.1 inside the other.
    for (float x = 20.1f; x < 23; x += 0.7f)
        for (float z = 20.1f; z < 23; z += 0.7f)
            EXPECT_EQ(Cameras().TryGetRaycastHitBaseItem(ScreenOf({x, 0, z})), storage) << x << "," << z;
    EXPECT_EQ(Cameras().TryGetRaycastHitBaseItem(ScreenOf(kBareGround)), nullptr);
    EXPECT_EQ(Cameras().TryGetRaycastHitBaseItem(ScreenOf(kOnOther)), other);
    // The ground pick sees through items.
    EXPECT_LT(Vec3::Distance(GroundUnder(ScreenOf(kOnStorage)), kOnStorage), 1e-3f);
    // Far off the ground there is still ground to hit; a ray that never comes down finds none.
    EXPECT_LT(Vec3::Distance(GroundUnder(ScreenOf({-60, 0, 100})), Vec3{-60, 0, 100}), 1e-2f);
    // A pitch of -30 turns the camera upward, so the ray through this screen point never meets the
    // ground.
    Cam().Owner().SetLocalRotation(Quat::Euler(-30, 45, 0));
    EXPECT_TRUE(Cameras().IsNoHit(GroundUnder({640, 360})));
}

TEST_F(CameraGesturesTest, AWidgetUnderThePointerHoldsTheWholeFrame) {
    Cover cover;
    cover.on = true;
    EventSystem::current->AddTarget(&cover);
    const float zoom = Cam().orthographicSize;
    In().Scroll(3);
    Tap(kOnStorage);
    EXPECT_TRUE(gestures.empty());
    EXPECT_EQ(Cam().orthographicSize, zoom) << "no zoom either";
    cover.on = false;
    In().Scroll(3);
    Tick();
    EXPECT_LT(Cam().orthographicSize, zoom);
    // The cover is a local whose address was registered, so it must be removed before it goes out
    // of scope. The checks above are all EXPECTs, which do not return early, so this line is
    // reached.
    EventSystem::current->RemoveTarget(&cover);
}

// Whether the scene removes it (and tells the camera) or it is simply destroyed, a press on
// bare ground must not count as a press on the item once it is gone.
class GoneItemTest : public CameraGesturesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GoneItemTest, AnItemThatLeftTheSceneCannotBeDragged) {
    Tap(kOnStorage);
    if (GetParam())
        Scene().RemoveItem(storage);
    else
        Destroy(&storage->Owner());
    Tick();
    // Both moves are beyond the drag limit but short of a pan, so a selection that was wrongly
    // kept would show up as a DragStart instead of the final TapGround.
    Down(kBareGround);
    Move(East(kBareGround, 0.5f));
    Move(East(kBareGround, 0.8f));
    Up(East(kBareGround, 0.8f));
    EXPECT_EQ(gestures, (std::vector<std::string>{"ItemTap", "TapGround"}));
    EXPECT_EQ(Cameras().SelectedBaseItem(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(RemovedOrDestroyed, GoneItemTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Removed" : "Destroyed"; });

TEST_F(CameraGesturesTest, AnItemDestroyedDuringThePressIsNotDragged) {
    Tap(kOnStorage);
    Down(kOnStorage);
    Destroy(&storage->Owner());  // gone at the end of this frame, still standing during it
    // 0.5 units would start a drag of a building that stays. By the release the building is gone,
    // so the same spot counts as bare ground.
    In().MovePointer(ScreenOf(East(kOnStorage, 0.5f)));
    Tick();
    Up(East(kOnStorage, 0.5f));
    EXPECT_EQ(gestures, (std::vector<std::string>{"ItemTap", "TapGround"}));
}

TEST_F(CameraGesturesTest, RemovingTheItemInTheMiddleOfItsDragFreesTheView) {
    Tap(kOnStorage);
    Down(kOnStorage);
    Move(East(kOnStorage, 0.5f));
    ASSERT_TRUE(Cameras().IsDraggingBaseItem());
    Scene().RemoveItem(storage);
    EXPECT_FALSE(Cameras().IsDraggingBaseItem());
    const float zoom = Cam().orthographicSize;
    In().Scroll(1);
    // 0.6 units from the press is still short of a pan, which is why the release ends as a
    // TapGround.
    Move(East(kOnStorage, 0.6f));
    EXPECT_LT(Cam().orthographicSize, zoom) << "zoom works again while the finger is still down";
    Up(East(kOnStorage, 0.6f));
    EXPECT_EQ(gestures, (std::vector<std::string>{"ItemTap", "DragStart", "Drag", "TapGround"}))
        << "no drag stop: the rest of the press is a plain tap";
}

TEST_F(CameraGesturesTest, AChangeOfSceneForgetsTheTappedItemAndPanStillWorks) {
    Tap(kOnStorage);
    Scene().EnterAttackMode();
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }));
    Tick();
    EXPECT_EQ(Cameras().SelectedBaseItem(), nullptr);
    // Drops the tap made at home, so that the empty list checked below speaks for the pan alone.
    gestures.clear();
    const Vec3 before = CameraPosition();
    Down(kBareGround);
    Move(East(kBareGround, 0.5f));
    EXPECT_FALSE(Cameras().IsDraggingBaseItem());
    // This step starts the pan without moving the view; the next one, from 1.5 to 4, gives it 2.5
    // units to follow, well over the 1 asked for below.
    Move(East(kBareGround, 1.5f));
    Move(East(kBareGround, 4));
    Up(East(kBareGround, 4));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(gestures.empty()) << gestures.front();
    EXPECT_GT(Vec3::Distance(CameraPosition(), before), 1) << "the view followed the pan";
}

}  // namespace
