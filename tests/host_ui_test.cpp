// The interface toolkit: rectangles against the canvas's scale, buttons and the pointer,
// the pointer-over-widget test, the scroll view's bounds and glide, the grid layout, clip
// events, and the interface's part of the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/event_system.h"
#include "host/render.h"
#include "host/ui.h"

namespace {

constexpr float kDt = 1.0f / 60;

// 64 bytes are 4 x 4 pixels of four bytes, all at full value. The name is what the drawing tests
// use to tell one batch from another.
std::shared_ptr<Texture> Pixels(const std::string& name) {
    return MakeTexture(name, 4, 4, std::vector<uint8_t>(64, 255));
}

// Gives each test a fresh engine and one canvas, and drives them a frame at a time. Clicks are
// recorded by button name in the order they happen. The engine is a member, so it exists before
// the constructor body creates the first scene object and is destroyed after the destructor body.
class HostUi : public ::testing::Test {
protected:
    HostUi() {
        // At this size one canvas unit is one pixel, so most tests can use the same numbers for
        // layout and for the pointer.
        Canvas::SetScreenSize(1280, 720);
        canvasObject = SceneObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // The screen size is static and outlives the fixture, so a test that changed it must not pass
    // its size on to the next.
    ~HostUi() override { Canvas::SetScreenSize(1280, 720); }

    // Anchor and pivot are both the lower-left corner, so the position is the offset of the box's
    // lower-left corner from its parent's. A null parent means the canvas.
    RectTransform* Box(const std::string& name, SceneObject* parent, Vec2 at, Vec2 size) {
        RectTransform* rt = CreateUiObject(name, parent ? parent : canvasObject);
        rt->Place({0, 0}, {0, 0}, at, size);
        return rt;
    }
    Button* MakeButton(const std::string& name, Vec2 at, Vec2 size, SceneObject* parent = nullptr) {
        RectTransform* rt = Box(name, parent, at, size);
        // The Image gives the button an area that catches the pointer; a Text alone does not.
        rt->Owner().AddComponent<Image>();
        auto* b = rt->Owner().AddComponent<Button>();
        // The name is captured by value because the handler runs long after this call returns.
        // This subscriber is added first, before any a test adds to the returned button.
        b->onClick.Subscribe([this, name] { clicks.push_back(name); });
        return b;
    }
    // One frame: what the backend would feed between frames, then the frame itself.
    void Frame(const std::function<void(Input&)>& feed = {}) {
        // BeginFrame comes before the feed, so that presses and releases fed here belong to the
        // tick that follows.
        engine.input.BeginFrame();
        if (feed) feed(engine.input);
        engine.Tick(kDt, kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    Engine engine;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
};

void ExpectRect(const UiRect& r, const UiRect& want) {
    EXPECT_NEAR(r.xMin, want.xMin, 0.01f);
    EXPECT_NEAR(r.yMin, want.yMin, 0.01f);
    EXPECT_NEAR(r.xMax, want.xMax, 0.01f);
    EXPECT_NEAR(r.yMax, want.yMax, 0.01f);
}

// --- Rectangles -----------------------------------------------------------------

struct RectCase {
    const char* what;
    // Lets GoogleTest print a failing case by its description instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const RectCase& c) { return os << c.what; }
    int width, height;
    bool inPanel;      // under a 600 x 400 panel in the middle, else on the canvas
    float panelScale;  // the panel object's scale
    Vec2 anchorMin, anchorMax, pivot, position, size;
    // The expected rectangle in screen pixels, as xMin, yMin, xMax, yMax, with y growing upwards.
    UiRect pixels;
};

class HostUiRects : public HostUi, public ::testing::WithParamInterface<RectCase> {};

TEST_P(HostUiRects, ResolveAgainstParentsAndTheCanvasScale) {
    const RectCase& c = GetParam();
    Canvas::SetScreenSize(c.width, c.height);
    SceneObject* parent = canvasObject;
    if (c.inPanel) {
        RectTransform* panel = CreateUiObject("Panel", canvasObject);
        panel->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        // The scale goes on the panel and not on the widget, so the widget's rectangle has to pick
        // it up through its parent.
        panel->Owner().SetLocalScale({c.panelScale, c.panelScale, 1});
        parent = &panel->Owner();
    }
    RectTransform* rt = CreateUiObject("Widget", parent);
    // The fields are set directly, because the stretched case needs anchorMin and anchorMax to
    // differ.
    rt->anchorMin = c.anchorMin, rt->anchorMax = c.anchorMax, rt->pivot = c.pivot;
    rt->anchoredPosition = c.position, rt->sizeDelta = c.size;
    ExpectRect(rt->ScreenRect(), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostUiRects,
    ::testing::Values(
        RectCase{"top-right corner at the design size", 1280, 720, false, 1, {1, 1}, {1, 1}, {1, 1}, {-20, -20},
                 {300, 48}, {960, 652, 1260, 700}},
        RectCase{"the same on a screen twice as big", 2560, 1440, false, 1, {1, 1}, {1, 1}, {1, 1}, {-20, -20},
                 {300, 48}, {1920, 1304, 2520, 1400}},
        RectCase{"the same on a small window", 1024, 576, false, 1, {1, 1}, {1, 1}, {1, 1}, {-20, -20},
                 {300, 48}, {768, 521.6f, 1008, 560}},
        RectCase{"the same at 4:3, where the sides are trimmed", 1024, 768, false, 1, {1, 1}, {1, 1}, {1, 1},
                 {-20, -20}, {300, 48}, {682.67f, 695.47f, 1002.67f, 746.67f}},
        // Portrait: 0.75 px per unit, so the canvas is 960 units wide and 1706.7 high.
        RectCase{"top-right corner on a portrait window", 720, 1280, false, 1, {1, 1}, {1, 1}, {1, 1}, {-20, -20},
                 {300, 48}, {480, 1229, 705, 1265}},
        RectCase{"bottom middle on a portrait window", 720, 1280, false, 1, {0.5f, 0}, {0.5f, 0}, {0.5f, 0},
                 {0, 30}, {400, 100}, {210, 22.5f, 510, 97.5f}},
        // Stretch with margins left 10, bottom 20, right 30, top 40 inside (340, 160)-(940, 560).
        RectCase{"stretched with margins in a panel", 1280, 720, true, 1, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10},
                 {-40, -60}, {350, 180, 910, 520}},
        RectCase{"in a panel scaled by half about its middle", 1280, 720, true, 0.5f, {0, 0}, {0, 0}, {0, 0},
                 {0, 0}, {100, 50}, {490, 260, 540, 285}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(HostUi, StretchAndSetWidthKeepAnchorsAndPivot) {
    RectTransform* panel = Box("Panel", nullptr, {100, 100}, {400, 200});
    RectTransform* fill = CreateUiObject("Fill", &panel->Owner());
    // The margins run left, bottom, right, top. The panel covers (100, 100)-(500, 300), so the
    // fill's edges are 100 + 10, 100 + 20, 500 - 30 and 300 - 40.
    fill->Stretch({0, 0}, {1, 1}, 10, 20, 30, 40);
    ExpectRect(fill->Rect(), {110, 120, 470, 260});
    fill->Stretch({0, 0}, {1, 1}, 10, 0, 10, 0);
    fill->pivot = {0, 0.5f};
    fill->anchoredPosition = {10, 0};  // pivot on the left edge, 10 in
    // The anchors still span the panel, so a width of 90 is stored as a difference from the
    // panel's 400: sizeDelta.x becomes -310. With the pivot on the left, only the right edge
    // moves, to 110 + 90 = 200.
    fill->SetWidth(90);
    ExpectRect(fill->Rect(), {110, 100, 200, 300});
    panel->SetWidth(800);  // the fill stretches with it and keeps its own change
    // 800 - 310 = 490: the stored difference stays while the anchors spread with the panel.
    EXPECT_NEAR(fill->Width(), 490, 0.01f);
}

// --- Buttons and the pointer -----------------------------------------------------------

enum class By { POINTER, FINGER, BOTH };

struct TapCase {
    const char* what;
    friend std::ostream& operator<<(std::ostream& os, const TapCase& c) { return os << c.what; }
    By by;
    Vec2 down, up;
    int clicks;
};

class HostUiTaps : public HostUi, public ::testing::WithParamInterface<TapCase> {};

TEST_P(HostUiTaps, AButtonClicksOnlyForAPressThatBeganAndEndedOnIt) {
    const TapCase& c = GetParam();
    MakeButton("Shop", {100, 100}, {200, 80});  // (100, 100) - (300, 180)
    // BOTH sets both flags, so every phase below is fed twice, once as a pointer and once as a
    // finger.
    const bool pointer = c.by != By::FINGER, finger = c.by != By::POINTER;
    // Press, move and release each get their own frame, so the button has to remember between
    // frames where the press began. The finger keeps the same id throughout, which makes the three
    // events one touch.
    Frame([&](Input& in) {
        if (pointer) in.MovePointer(c.down), in.Press(0);
        if (finger) in.PressFinger(3, c.down);
    });
    Frame([&](Input& in) {
        if (pointer) in.MovePointer(c.up);
        if (finger) in.MoveFinger(3, c.up);
    });
    Frame([&](Input& in) {
        if (pointer) in.Release(0);
        if (finger) in.LiftFinger(3, c.up);
    });
    // One more frame with no input, so a click that came late or came twice is counted too.
    Frame();
    EXPECT_EQ(static_cast<int>(clicks.size()), c.clicks);
}

// The button ends at x = 300 and y = 180, so (50, 50) and (400, 120) both miss it. The case with
// both sources expects 1: the same tap arriving twice must not buy twice.
INSTANTIATE_TEST_SUITE_P(Cases, HostUiTaps,
                         ::testing::Values(TapCase{"pointer on it", By::POINTER, {150, 120}, {160, 130}, 1},
                                           TapCase{"finger on it", By::FINGER, {150, 120}, {160, 130}, 1},
                                           // A touch screen reports its first finger as the pointer too.
                                           TapCase{"finger and pointer at once", By::BOTH, {150, 120}, {150, 120}, 1},
                                           TapCase{"pressed beside it, released on it", By::POINTER, {50, 50}, {150, 120}, 0},
                                           TapCase{"finger slid onto it", By::FINGER, {50, 50}, {150, 120}, 0},
                                           TapCase{"pressed on it, released beside it", By::POINTER, {150, 120}, {400, 120}, 0}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(HostUi, AWidgetDrawnLaterTakesThePressAndAClickWithinOneFrameCounts) {
    MakeButton("Under", {100, 100}, {200, 80});
    MakeButton("Over", {250, 100}, {200, 80});  // a later sibling, covering the right part
    // x = 270 lies in both buttons, which overlap from 250 to 300, and the later sibling gets the
    // click. x = 150 lies only in "Under". Press and release arrive before one tick, so a button
    // that looked only at whether the pointer is down now would miss them.
    Frame([](Input& in) { in.MovePointer({270, 120}), in.Press(0), in.Release(0); });
    Frame([](Input& in) { in.MovePointer({150, 120}), in.Press(0), in.Release(0); });
    EXPECT_EQ(clicks, (std::vector<std::string>{"Over", "Under"}));

    // A panel marked as a raycast target over the button keeps the press from it; a label does not.
    Box("Label", nullptr, {100, 100}, {60, 80})->Owner().AddComponent<Text>()->text = "Go";
    Box("Panel", nullptr, {200, 100}, {40, 80})->Owner().AddComponent<Image>();
    // (120, 120) is on the label, which lets the press through to "Under". (220, 120) is on the
    // panel, which keeps it, so the two taps add a single click.
    Frame([](Input& in) { in.MovePointer({120, 120}), in.Press(0), in.Release(0); });
    Frame([](Input& in) { in.MovePointer({220, 120}), in.Press(0), in.Release(0); });
    EXPECT_EQ(clicks, (std::vector<std::string>{"Over", "Under", "Under"}));
}

TEST_F(HostUi, AButtonShowsItsStateAndAnInertOneIgnoresPresses) {
    Button* b = MakeButton("Attack", {100, 100}, {200, 80});
    auto* image = b->Owner().GetComponent<Image>();
    // Without a sprite of its own the pressed state could not be told from the null override
    // expected after the release.
    b->pressedSprite = Pixels("Pressed");
    Frame([](Input& in) { in.MovePointer({150, 120}), in.Press(0); });
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(image->stateTint, b->pressedColor);
    EXPECT_EQ(image->overrideSprite, b->pressedSprite);
    Frame([](Input& in) { in.MovePointer({500, 500}); });  // still held, but off it
    // IsPressed needs both the hold and the pointer on the button, so sliding off ends the pressed
    // look before the release.
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(image->stateTint, b->normalColor);
    Frame([](Input& in) { in.Release(0); });
    EXPECT_EQ(image->overrideSprite, nullptr);

    b->interactable = false;
    Frame([](Input& in) { in.MovePointer({150, 120}), in.Press(0), in.Release(0); });
    EXPECT_EQ(image->stateTint, b->disabledColor);
    EXPECT_FALSE(canvas->PressByName("Attack"));
    // The button itself is switched on again first, so only the group's flag can be what refuses
    // the next press.
    b->interactable = true;
    b->Owner().AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(b->Press());
    // Covers the whole test: the first press was released off the button, and the later attempts
    // met a disabled one.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(HostUi, ScriptsPressButtonsByName) {
    MakeButton("Shop", {100, 100}, {200, 80});
    Button* hidden = MakeButton("Bank", {400, 100}, {200, 80});
    auto* events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    Frame();
    EXPECT_TRUE(events->PressWidget("Shop"));
    // An inactive button is refused just as an unknown name is: the call returns false and no
    // click is recorded.
    hidden->Owner().SetActive(false);
    EXPECT_FALSE(events->PressWidget("Bank"));
    EXPECT_FALSE(events->PressWidget("Nothing"));
    EXPECT_EQ(clicks, std::vector<std::string>{"Shop"});
}

TEST_F(HostUi, TheEventSystemSeesWidgetsThatCatchThePointer) {
    auto* events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    MakeButton("Shop", {100, 100}, {200, 80});
    Box("Title", nullptr, {100, 300}, {200, 80})->Owner().AddComponent<Text>()->text = "Shop";
    RectTransform* faded = Box("Faded", nullptr, {100, 500}, {200, 80});
    // The Image would catch the pointer by itself, so the group's flag is the only thing that lets
    // it through.
    faded->Owner().AddComponent<Image>();
    faded->Owner().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Frame();
    // Moves the pointer without running a frame, so the answer must come from the current position
    // and not from the last tick.
    const auto over = [&](Vec2 p) {
        engine.input.MovePointer(p);
        return events->IsPointerOverGameObject();
    };
    EXPECT_TRUE(over({150, 120}));
    EXPECT_FALSE(over({150, 320})) << "a label does not catch the pointer";
    EXPECT_FALSE(over({150, 520})) << "a group can let the pointer through";
    EXPECT_FALSE(over({700, 400})) << "the world";
    // A press that began on the widget stays with it while it is dragged off.
    Frame([](Input& in) { in.MovePointer({150, 120}), in.Press(0); });
    Frame([](Input& in) { in.MovePointer({700, 400}); });
    EXPECT_TRUE(events->IsPointerOverGameObject());
    Frame([](Input& in) { in.Release(0); });
    // Game code that runs in the release frame still sees the pointer as taken by the interface,
    // so the end of a drag off a button is not also a tap on the world. The next frame clears it.
    EXPECT_TRUE(events->IsPointerOverGameObject()) << "to the end of the frame it was released in";
    Frame();
    EXPECT_FALSE(events->IsPointerOverGameObject());
    // Widgets on an inactive canvas no longer catch the pointer, even where "Shop" answered
    // before.
    canvasObject->SetActive(false);
    EXPECT_FALSE(over({150, 120}));
}

// A tap on "Open" brings up a popup on a canvas above, its "Confirm" button right under the
// pointer, as a window manager shows a window for the button clicking.
TEST_F(HostUi, ATapReachesOneButtonAndAButtonWaitsWhileWhatItOpenedIsUp) {
    SceneObject* above = SceneObject::Create("Above");
    // The higher order puts this canvas in front of the fixture's, so its widgets are asked first.
    above->AddComponent<Canvas>()->sortingOrder = 5;
    // Declared outside the handler, which fills it in by reference, so the test can destroy the
    // popup later.
    SceneObject* popup = nullptr;
    MakeButton("Open", {100, 100}, {200, 80})->onClick.Subscribe([&] {
        RectTransform* screen = CreateUiObject("Popup", above);
        screen->Stretch();
        popup = &screen->Owner();
        // Covers x from 100 to 200. The opening tap at x = 150 is therefore on "Confirm" as soon
        // as it exists, and a button handled later in the same frame could take the same release.
        MakeButton("Confirm", {100, 100}, {100, 80}, popup);  // over the left half of "Open"
        // Clicking() gives the button whose click is being handled, so this call belongs inside
        // the handler. The button then refuses presses for as long as the popup is there.
        Button::Clicking()->InertWhile(popup);
    });
    Frame([](Input& in) { in.MovePointer({150, 120}), in.Press(0), in.Release(0); });
    EXPECT_EQ(clicks, std::vector<std::string>{"Open"}) << "the tap that opened it also confirmed it";

    // The popup takes no press where it has no widget; "Open" is still in reach there, and by name.
    Frame([](Input& in) { in.MovePointer({250, 120}), in.Press(0), in.Release(0); });
    EXPECT_FALSE(canvas->PressByName("Open"));
    EXPECT_EQ(clicks, std::vector<std::string>{"Open"}) << "opened twice";
    Destroy(popup);
    // The name press is tried again only after a frame has run since the Destroy. It succeeds
    // without anyone having re-enabled the button.
    Frame();
    EXPECT_TRUE(canvas->PressByName("Open"));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Open", "Open"}));
}

// --- The scroll view ---------------------------------------------------------------------

class HostUiScroll : public HostUi {
protected:
    HostUiScroll() {
        RectTransform* view = Box("Shop", nullptr, {100, 100}, {500, 200});  // (100, 100) - (600, 300)
        list = CreateUiObject("ItemsList", &view->Owner());
        list->Place({0, 0.5f}, {0, 0.5f}, {0, 0}, {1500, 200});
        scroll = view->Owner().AddComponent<ScrollRect>();
        scroll->content = list;
        MakeButton("Tile", {20, 20}, {100, 100}, &list->Owner());
    }
    // Presses, moves `steps` frames by stepX, holds still `hold` frames (which leaves no
    // speed to glide with) and lets go.
    void Drag(Vec2 from, float stepX, int steps, int hold = 30) {
        Frame([&](Input& in) { in.MovePointer(from), in.Press(0); });
        // Each position is counted from the starting point and not from the last one, so the whole
        // drag is exactly stepX x steps.
        for (int i = 1; i <= steps; ++i) Frame([&](Input& in) { in.MovePointer({from.x + stepX * i, from.y}); });
        Frames(hold);
        Frame([](Input& in) { in.Release(0); });
    }
    RectTransform* list = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(HostUiScroll, ADragMovesTheContentWithinItsBoundsAndAPressThatDragsDoesNotClick) {
    Drag({150, 150}, -40, 5);  // starts on the tile
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(scroll->velocity.x, 0) << "held still before letting go";
    EXPECT_NEAR(list->anchoredPosition.x, -200, 0.01f) << "the content follows the pointer from the press on";
    // Asks for 2000 units more from -200 and is held at -1000. The pointer leaves the viewport on
    // the way and the drag carries on.
    Drag({500, 150}, -200, 10);
    EXPECT_NEAR(list->anchoredPosition.x, -1000, 0.01f) << "the end of the list stops at the viewport's end";
    EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 1);
    Drag({150, 150}, 300, 10);
    EXPECT_NEAR(list->anchoredPosition.x, 0, 0.01f);
    // Halfway along the range of 1000 units is -500. Setting the position must not leave any speed
    // behind that would move the list on.
    scroll->SetHorizontalNormalizedPosition(0.5f);
    EXPECT_NEAR(list->anchoredPosition.x, -500, 0.01f);
    EXPECT_FLOAT_EQ(scroll->velocity.x, 0);

    // With 300 units of content in a 500-unit viewport there is no range to scroll, so the
    // position must go back from -500 to 0.
    list->sizeDelta.x = 300;  // shorter than the viewport: it sits at the start
    Frame();
    EXPECT_NEAR(list->anchoredPosition.x, 0, 0.01f);
}

TEST_F(HostUiScroll, AFlingGlidesSlowingDownAsTheCameraDoesAndStopsAtTheEnd) {
    // 10 units in 1/60 s make 600 units a second. With no frames held still, the speed survives
    // the release.
    Drag({550, 150}, -10, 6, 0);  // 600 units a second, to the left, let go at speed
    const float released = list->anchoredPosition.x;
    const float speed = scroll->velocity.x;
    ASSERT_LT(speed, -300);
    Frame();
    // The speed is reduced first, by a factor of 1 - 2/60 = 0.967, and the content then moves by
    // the reduced speed. Doing it the other way round would fail the position check below.
    EXPECT_NEAR(scroll->velocity.x, speed * (1 - 2 * kDt), 0.01f);
    EXPECT_NEAR(list->anchoredPosition.x, released + speed * (1 - 2 * kDt) * kDt, 0.01f);
    // Ten seconds of slowing multiply the speed by about 1.5e-9, which is still not zero, so the
    // exact comparison needs the glide to be ended outright.
    Frames(600);
    EXPECT_EQ(scroll->velocity.x, 0) << "the glide ends";
    const float rest = list->anchoredPosition.x;
    // At 300 units a second, the least speed accepted above, the glide covers about 300 x 0.967 /
    // 2 = 145 units, so 100 is a safe lower bound.
    EXPECT_LT(rest, released - 100);
    EXPECT_GE(rest, -1000.01f);

    // A fling into the end stops there at once.
    scroll->velocity = {-20000, 0};
    Frames(3);
    EXPECT_NEAR(list->anchoredPosition.x, -1000, 0.01f);
    EXPECT_EQ(scroll->velocity.x, 0);

    // The wheel, turned up, glides back toward the start; beside the list it does nothing.
    Frame([](Input& in) { in.MovePointer({700, 150}), in.Scroll(1); });
    EXPECT_EQ(scroll->velocity.x, 0);
    Frame([](Input& in) { in.MovePointer({300, 150}), in.Scroll(1); });
    // A positive speed moves the content to the right, back toward x = 0.
    EXPECT_GT(scroll->velocity.x, 0);
    Frames(300);
    EXPECT_GT(list->anchoredPosition.x, -1000 + 100);
}

// --- The grid layout ------------------------------------------------------------------

struct GridCase {
    const char* what;
    friend std::ostream& operator<<(std::ostream& os, const GridCase& c) { return os << c.what; }
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    GridLayoutGroup::Constraint constraint;
    // Columns or rows, depending on the constraint; the flexible case passes 0 because the width
    // decides.
    int count;
    Alignment alignment;
    int children;
    // May list fewer cells than there are children: the column case makes five and checks three.
    std::vector<Vec2> lowerLefts;  // of the first children, canvas units
};

class HostUiGrid : public HostUi, public ::testing::WithParamInterface<GridCase> {};

// A 400 x 300 grid at the top-left of the canvas, cells 100 x 50 with 10 x 5 between them,
// 4 units of padding at the left and 6 at the top: the first cell's top is at y = 714.
TEST_P(HostUiGrid, PlacesCellsFromTheCornerAlongTheAxis) {
    const GridCase& c = GetParam();
    RectTransform* rt = CreateUiObject("Grid", canvasObject);
    rt->Place({0, 1}, {0, 1}, {0, 0}, {400, 300});
    auto* grid = rt->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 5};
    grid->padding.left = 4, grid->padding.top = 6;
    grid->startCorner = c.corner, grid->startAxis = c.axis;
    grid->constraint = c.constraint, grid->constraintCount = c.count;
    grid->childAlignment = c.alignment;
    // Created first, so if it did take a cell, every visible cell would be one place off.
    CreateUiObject("Hidden", &rt->Owner())->Owner().SetActive(false);  // takes no cell
    std::vector<RectTransform*> cells;
    for (int i = 0; i < c.children; ++i) {
        cells.push_back(CreateUiObject("Cell" + std::to_string(i), &rt->Owner()));
        // A centred pivot differs from the lower-left corner being checked, so the grid has to
        // allow for each child's pivot when it places the cell.
        cells.back()->pivot = {0.5f, 0.5f};
    }
    // Lays out at once, with no frame needed before the rectangles are read.
    grid->Apply();
    for (size_t i = 0; i < c.lowerLefts.size(); ++i) {
        const UiRect r = cells[i]->Rect();
        EXPECT_NEAR(r.xMin, c.lowerLefts[i].x, 0.01f) << "cell " << i;
        EXPECT_NEAR(r.yMin, c.lowerLefts[i].y, 0.01f) << "cell " << i;
        EXPECT_NEAR(r.Width(), 100, 0.01f);
    }
}

using G = GridLayoutGroup;
// The first row's lower edge is 714 - 50 = 664 and the next is 55 lower, at 609; columns start at
// 4, 114 and 224. Flexible takes three columns, since three need 320 of the padded 396 and four
// would need 430. The fixed single row runs past the grid's width without wrapping. The centred
// block starts at x = 4 + (396 - 210) / 2 = 97, and its lower edge is 714 - (294 - 50) / 2 - 50 =
// 542.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostUiGrid,
    ::testing::Values(
        GridCase{"rows of three", G::Corner::UPPER_LEFT, G::Axis::HORIZONTAL, G::Constraint::FIXED_COLUMN_COUNT, 3,
                 Alignment::UPPER_LEFT, 5, {{4, 664}, {114, 664}, {224, 664}, {4, 609}, {114, 609}}},
        GridCase{"rows of three from the right", G::Corner::UPPER_RIGHT, G::Axis::HORIZONTAL,
                 G::Constraint::FIXED_COLUMN_COUNT, 3, Alignment::UPPER_LEFT, 4, {{224, 664}, {114, 664}, {4, 664}, {224, 609}}},
        GridCase{"columns of two from the bottom", G::Corner::LOWER_LEFT, G::Axis::VERTICAL,
                 G::Constraint::FIXED_ROW_COUNT, 2, Alignment::UPPER_LEFT, 5, {{4, 609}, {4, 664}, {114, 609}}},
        GridCase{"as many as fit the width", G::Corner::UPPER_LEFT, G::Axis::HORIZONTAL, G::Constraint::FLEXIBLE, 0,
                 Alignment::UPPER_LEFT, 4, {{4, 664}, {114, 664}, {224, 664}, {4, 609}}},
        GridCase{"one row, a shop's list", G::Corner::UPPER_LEFT, G::Axis::HORIZONTAL, G::Constraint::FIXED_ROW_COUNT,
                 1, Alignment::UPPER_LEFT, 6, {{4, 664}, {114, 664}, {224, 664}, {334, 664}, {444, 664}, {554, 664}}},
        // The block of two cells (210 x 50) in the middle of the padded 396 x 294.
        GridCase{"a small block in the middle", G::Corner::UPPER_LEFT, G::Axis::HORIZONTAL,
                 G::Constraint::FIXED_COLUMN_COUNT, 2, Alignment::MIDDLE_CENTER, 2, {{97, 542}, {207, 542}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(HostUi, AGridSaysHowBigItsCellsNeedItAndFollowsNewChildrenByItself) {
    RectTransform* rt = CreateUiObject("List", canvasObject);
    auto* grid = rt->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = {250, 300};
    grid->spacing = {20, 0};
    grid->constraint = GridLayoutGroup::Constraint::FIXED_ROW_COUNT;
    grid->constraintCount = 1;
    for (int i = 0; i < 6; ++i) CreateUiObject("Tile", &rt->Owner());
    // Gaps count only between cells, so six tiles have five: 1500 + 100 = 1600 wide. The size is
    // available before any frame has run.
    EXPECT_EQ(grid->PreferredSize(), (Vec2{6 * 250 + 5 * 20, 300}));
    Frame();
    // Nothing calls Apply here; the frame does the layout. The sixth tile starts five steps of 250
    // + 20 in, measured from the list's own edge, so it does not matter where the list lies.
    EXPECT_NEAR(rt->Owner().Child(5)->GetComponent<RectTransform>()->Rect().xMin, rt->Rect().xMin + 5 * 270, 0.01f);
}

// --- Animation -------------------------------------------------------------------------

struct Closer : Component {
    int closed = 0;
    void Close() { ++closed; }
};

TEST_F(HostUi, ATriggerPlaysItsClipAndTheClipsEventFiresOnce) {
    RectTransform* window = Box("Window", nullptr, {0, 0}, {200, 100});
    auto* closer = window->Owner().AddComponent<Closer>();
    // 0.2 s is 12 frames of 1/60 s; the frame counts below are chosen around that.
    auto hide = std::make_shared<AnimationClip>("PopOut", 0.2f);
    hide->Track(AnimationClip::Property::SCALE).Key(0, 1.0f).Key(0.2f, 0.0f);
    hide->Track(AnimationClip::Property::ALPHA).Key(0, 1.0f).Key(0.2f, 0.0f);
    // A track with a name drives the child of that name and not the animator's own object, so the
    // child created next must be called "Title".
    hide->Track(AnimationClip::Property::ANCHORED_POSITION, "Title").Key(0, {0, 0}).Key(0.2f, {0, 40});
    CreateUiObject("Title", &window->Owner());
    auto* animator = window->Owner().AddComponent<Animator>();
    animator->AddClip(hide);
    animator->AddTrigger("hide", "PopOut");
    // Placed exactly at the clip's end, where the event must still fire although the clip stops
    // there.
    animator->AddEvent("PopOut", 0.2f, closer, &Closer::Close);
    int started = 0;
    animator->AddEvent("PopOut", 0, [&] { ++started; });

    // An unknown trigger is reported as false and starts nothing.
    EXPECT_FALSE(animator->SetTrigger("wave"));
    ASSERT_TRUE(animator->SetTrigger("hide"));
    EXPECT_FLOAT_EQ(window->Owner().LocalScale().x, 1) << "the start pose at once";
    // Six frames are 0.1 s, half the clip, so scale and alpha are at 0.5 and the title has risen
    // 20 of its 40 units.
    Frames(6);
    EXPECT_NEAR(window->Owner().LocalScale().x, 0.5f, 1e-3f);
    // The test adds no CanvasGroup to the window, yet reads one here without a null check, so it
    // must exist by the time the alpha track plays.
    EXPECT_NEAR(window->Owner().GetComponent<CanvasGroup>()->alpha, 0.5f, 1e-3f);
    EXPECT_NEAR(window->Owner().FindChild("Title")->GetComponent<RectTransform>()->anchoredPosition.y, 20, 1e-2f);
    EXPECT_EQ(started, 1);
    // Eleven frames in all, about 0.183 s: still short of the event.
    Frames(5);
    EXPECT_EQ(closer->closed, 0);
    // Thirteen frames, about 0.217 s. Stopping at twelve would leave the result to rounding in the
    // summed frame times.
    Frames(2);  // past 0.2 s
    EXPECT_EQ(closer->closed, 1);
    EXPECT_FALSE(animator->IsPlaying());
    Frames(30);
    EXPECT_EQ(closer->closed, 1) << "once per play";
    EXPECT_FLOAT_EQ(window->Owner().LocalScale().x, 0) << "the last pose holds";
    EXPECT_EQ(started, 1);

    // Playing again makes both events ready to fire once more, including the one at time 0.
    animator->SetTrigger("hide");
    Frames(13);
    EXPECT_EQ(closer->closed, 2);
    EXPECT_EQ(started, 2);
}

TEST_F(HostUi, AnEntryClipStartsWhenTheAnimatorWakesAndALoopFiresEachRound) {
    auto pulse = std::make_shared<AnimationClip>("pulse", 0.5f, true);
    pulse->Track(AnimationClip::Property::SCALE).Key(0, 1.0f).Key(0.25f, 1.2f, Ease::EASE_OUT).Key(0.5f, 1.0f);
    RectTransform* badge = Box("Badge", nullptr, {0, 0}, {50, 50});
    // Switched off before the Animator is added, so it cannot wake until its entry clip and clips
    // are in place.
    badge->Owner().SetActive(false);
    auto* animator = badge->Owner().AddComponent<Animator>();
    animator->entryClip = "pulse";
    animator->AddClip(pulse);
    int rounds = 0;
    animator->AddEvent("pulse", 0.5f, [&] { ++rounds; });
    EXPECT_FALSE(animator->IsPlaying());
    badge->Owner().SetActive(true);
    // No frame has run since the activation, so waking alone has to start the entry clip.
    EXPECT_TRUE(animator->IsPlaying());
    // The event falls at 0.5 s and 1.0 s; the third would come at 1.5 s. Stopping at 1.1 s keeps
    // clear of both neighbours.
    Frames(66);  // 1.1 s: two rounds
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(animator->IsPlaying());
}

// --- Drawing --------------------------------------------------------------------------

TEST_F(HostUi, TheInterfaceDrawsAfterTheWorldInHierarchyOrderWithFewBatches) {
    DrawList list;
    const auto world = Pixels("World");
    // Stands in for the world's part of the list: one batch of six vertices from vertex 0. The
    // interface has to append after it and leave it alone.
    list.batches.push_back({world, 0, 6});
    list.vertices.resize(6);

    const auto panelArt = Pixels("Panel"), tileArt = Pixels("Tile");
    RectTransform* panel = Box("Panel", nullptr, {100, 100}, {800, 400});
    panel->Owner().AddComponent<Image>()->sprite = panelArt;
    for (int i = 0; i < 3; ++i) {
        // Tiles start 200 apart and are 180 wide, so no tile covers another tile's label. That is
        // what allows all tiles to be drawn before all labels without changing the picture.
        RectTransform* tile = Box("Tile", &panel->Owner(), {20 + 200.0f * i, 20}, {180, 180});
        tile->Owner().AddComponent<Image>()->sprite = tileArt;
        RectTransform* label = CreateUiObject("Name", &tile->Owner());
        label->Stretch();
        label->Owner().AddComponent<Text>()->text = "Tile";
    }
    // A later sibling over the tiles, with the panel's art: it has to come after the labels.
    Box("Popup", nullptr, {150, 150}, {300, 100})->Owner().AddComponent<Image>()->sprite = panelArt;
    // "Gone" is inactive and "Clear" has alpha 0. Each gets an Image below, one on a child and one
    // on the object itself, and neither may add a batch.
    Box("Gone", nullptr, {0, 0}, {50, 50})->Owner().SetActive(false);
    Box("Clear", nullptr, {0, 0}, {50, 50})->Owner().AddComponent<CanvasGroup>()->alpha = 0;
    CreateUiObject("Art", canvasObject->FindChild("Gone"))->Owner().AddComponent<Image>();
    canvasObject->FindChild("Clear")->AddComponent<Image>();

    BuildUiDrawList(list);
    ASSERT_EQ(list.uiFirstBatch, 1u);
    std::vector<std::string> names;
    // Names start at the first interface batch, so names[i] belongs to list.batches[i + 1].
    for (size_t i = list.uiFirstBatch; i < list.batches.size(); ++i) names.push_back(list.batches[i].texture->name);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Panel");
    EXPECT_EQ(names[1], "Tile");
    EXPECT_EQ(names[2].rfind("Font/", 0), 0u) << names[2];
    // The panel's art appears a second time. Merging the popup into the first "Panel" batch would
    // save a call but put it underneath the tiles and labels.
    EXPECT_EQ(names[3], "Panel");
    // Each picture is two triangles, six vertices, with no sharing between them.
    EXPECT_EQ(list.batches[2].vertexCount, 3u * 6) << "three tiles in one call";
    EXPECT_EQ(list.batches[4].vertexCount, 6u);
    EXPECT_EQ(list.batches[1].firstVertex, 6u) << "after the world's vertices";

    // Screen pixels map onto the whole of clip space.
    const Mat4& p = list.uiProjection;
    // Opposite corners of the fixture's 1280 x 720 screen; landing on -1 and 1 fixes both the
    // scale and the offset, and shows that y is not flipped.
    const Vec3 lo = p.MultiplyPoint({0, 0, 0}), hi = p.MultiplyPoint({1280, 720, 0});
    EXPECT_NEAR(lo.x, -1, 1e-5f);
    EXPECT_NEAR(lo.y, -1, 1e-5f);
    EXPECT_NEAR(hi.x, 1, 1e-5f);
    EXPECT_NEAR(hi.y, 1, 1e-5f);
}

TEST_F(HostUi, AMaskCutsPicturesAtItsEdgeAndABarShowsItsShare) {
    RectTransform* view = Box("View", nullptr, {100, 100}, {200, 100});
    view->Owner().AddComponent<RectMask>();
    // Covers x from 250 to 350 on the screen, while the mask ends at 300, so exactly half of it is
    // left.
    Box("Half", &view->Owner(), {150, 0}, {100, 100})->Owner().AddComponent<Image>()->sprite = Pixels("Cut");
    RectTransform* bar = Box("Bar", nullptr, {500, 100}, {200, 20});
    auto* fill = bar->Owner().AddComponent<Image>();
    fill->sprite = Pixels("Fill");
    fill->fillMethod = Image::FillMethod::HORIZONTAL;
    // The bar runs from 500 to 700, so a quarter of it ends at x = 550.
    fill->fillAmount = 0.25f;

    DrawList list;
    BuildUiDrawList(list);
    ASSERT_EQ(list.batches.size(), 2u);
    // Gives the rightmost x and the largest u of a batch. Checking both shows that the texture is
    // cut along with the shape; if only the vertices moved, u would still reach 1 and the picture
    // would be squeezed.
    const auto extent = [&](size_t batch) {
        float xMax = -1, uMax = -1;
        for (uint32_t v = 0; v < list.batches[batch].vertexCount; ++v) {
            const DrawVertex& d = list.vertices[list.batches[batch].firstVertex + v];
            xMax = std::max(xMax, d.x), uMax = std::max(uMax, d.u);
        }
        return std::pair{xMax, uMax};
    };
    EXPECT_EQ(extent(0), (std::pair{300.0f, 0.5f})) << "half of the picture shows inside the mask";
    EXPECT_EQ(extent(1), (std::pair{550.0f, 0.25f})) << "a quarter of the bar";
}

}  // namespace
