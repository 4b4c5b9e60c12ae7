// The input service's frame edges, finger phases and wheel, and the pointer-over-widget test.
#include <gtest/gtest.h>

#include <vector>

#include "host/engine.h"
#include "host/event_system.h"
#include "host/input.h"

TEST(Input, ButtonEdgesLastOneFrame) {
    Input in;
    in.BeginFrame();
    in.Press(0);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButtonUp(0));
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    in.Release(0);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonUp(0));

    // A click within one frame shows both edges and nothing held.
    in.Press(0);
    in.Release(0);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    // Buttons outside the three read as up.
    in.Press(7);
    EXPECT_FALSE(in.GetMouseButton(7));
    EXPECT_FALSE(in.GetMouseButton(-1));
}

TEST(Input, KeysHaveEdgesLikeButtonsAndAreLetGoWithTheFocus) {
    for (int k = 0; k < kKeyCount; ++k) EXPECT_EQ(KeyNamed(KeyName(Key(k))), Key(k)) << KeyName(Key(k));
    EXPECT_FALSE(KeyNamed("Escape"));
    Input in;
    in.PressKey(Key::W);
    EXPECT_TRUE(in.GetKeyDown(Key::W));
    EXPECT_TRUE(in.GetKey(Key::W));
    EXPECT_FALSE(in.GetKey(Key::S));
    in.BeginFrame();
    in.PressKey(Key::W);  // a held key pressed again (a repeat) is no new edge
    EXPECT_FALSE(in.GetKeyDown(Key::W));
    in.ReleaseKey(Key::W);
    in.PressKey(Key::W);  // pressed again after its release: the next frame's
    EXPECT_TRUE(in.GetKeyUp(Key::W));
    EXPECT_FALSE(in.GetKey(Key::W));
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::W));
    EXPECT_TRUE(in.HasFocus());
    in.BeginFrame();
    in.SetFocus(false);
    EXPECT_FALSE(in.HasFocus());
    EXPECT_TRUE(in.GetKeyUp(Key::W));
    EXPECT_FALSE(in.GetKey(Key::W));
    in.SetFocus(true);
    EXPECT_TRUE(in.HasFocus());
}

TEST(Input, FingerPhasesFollowTheFrames) {
    Input in;
    in.PressFinger(5, {10, 20});
    in.PressFinger(9, {30, 40});
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::BEGAN);
    in.MoveFinger(5, {11, 21});
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::BEGAN);  // still new this frame
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::STATIONARY);
    in.MoveFinger(9, {31, 41});
    EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::MOVED);
    in.LiftFinger(5, {12, 22});
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::ENDED);
    EXPECT_EQ(in.GetTouch(0).position, (Vec2{12, 22}));
    EXPECT_EQ(in.touchCount(), 2);  // a lifted finger is listed in the frame it left
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).fingerId, 9);
    in.Reset();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::CANCELED);
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.GetTouch(3).fingerId, 0);  // out of range: a default touch
}

// What one slow frame gathers: each edge shows where it happened, and what could not show in
// the same frame (a second press, a move after an edge) comes in the next one, in order.
TEST(Input, ALaterPressOrAMoveAfterAnEdgeWaitsForTheNextFrame) {
    Input in;
    std::vector<InputAction> heard;
    in.SetListener([&](const InputAction& a) { heard.push_back(a); });
    in.MovePointer({10, 10});
    in.Press(0);
    in.Release(0);
    in.MovePointer({50, 50});  // the next tap, elsewhere
    in.Press(0);
    EXPECT_EQ(heard.size(), 5u) << "the listener hears everything as it is fed";
    EXPECT_EQ(in.WaitingCount(), 2u);
    EXPECT_TRUE(in.GetMouseButtonDown(0) && in.GetMouseButtonUp(0) && !in.GetMouseButton(0));
    EXPECT_EQ(in.mousePosition(), (Vec2{10, 10})) << "the tap is read where it was";
    in.BeginFrame();
    in.Release(0);  // fed in the new frame: after what waited
    EXPECT_EQ(in.mousePosition(), (Vec2{50, 50}));
    EXPECT_TRUE(in.GetMouseButtonDown(0) && in.GetMouseButtonUp(0));
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonDown(0) || in.GetMouseButtonUp(0) || in.GetMouseButton(0));
    EXPECT_EQ(in.WaitingCount(), 0u);

    // A press then a drag: the press is read where it began.
    in.MovePointer({50, 50});  // no move: it changes nothing and waits for nothing
    in.Press(0);
    in.MovePointer({90, 50});
    EXPECT_EQ(in.mousePosition(), (Vec2{50, 50}));
    in.BeginFrame();
    EXPECT_EQ(in.mousePosition(), (Vec2{90, 50}));
    EXPECT_TRUE(in.GetMouseButton(0));
    in.Release(0);
    in.BeginFrame();

    // The same finger lifted and down again is two touches in turn, never two fingers at once.
    in.PressFinger(1, {10, 10});
    in.BeginFrame();
    in.LiftFinger(1, {10, 10});
    in.PressFinger(1, {60, 60});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::ENDED);
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::BEGAN);
    EXPECT_EQ(in.GetTouch(0).position, (Vec2{60, 60}));
}

TEST(Input, WheelAddsUpWithinAFrame) {
    Input in;
    in.Scroll(1);
    in.Scroll(2);
    EXPECT_FLOAT_EQ(in.GetAxis(Input::kScrollWheel), 0.3f);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0);
    in.BeginFrame();
    EXPECT_FLOAT_EQ(in.GetAxis(Input::kScrollWheel), 0);
}

namespace {
struct BoxTarget : PointerTarget {
    float right = 100, top = 50;
    bool IsOver(Vec2 p) const override { return p.x < right && p.y < top; }
    bool PressByName(std::string_view name) override { return name == "Shop"; }
};
}  // namespace

TEST(EventSystem, AsksItsTargetsForThePointerAndFingers) {
    Engine engine;
    auto* system = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    ASSERT_EQ(EventSystem::current, system);
    EXPECT_FALSE(system->IsPointerOverGameObject());  // no target yet
    BoxTarget box;
    system->AddTarget(&box);
    system->AddTarget(&box);  // once is enough
    engine.input.MovePointer({10, 10});
    EXPECT_TRUE(system->IsPointerOverGameObject());
    engine.input.MovePointer({200, 10});
    EXPECT_FALSE(system->IsPointerOverGameObject());
    engine.input.PressFinger(3, {20, 20});
    EXPECT_TRUE(system->IsPointerOverGameObject(3));
    EXPECT_FALSE(system->IsPointerOverGameObject(4));  // no such finger
    EXPECT_TRUE(system->PressWidget("Shop"));
    EXPECT_FALSE(system->PressWidget("Bank"));
    system->RemoveTarget(&box);
    engine.input.MovePointer({10, 10});
    EXPECT_FALSE(system->IsPointerOverGameObject());
}
