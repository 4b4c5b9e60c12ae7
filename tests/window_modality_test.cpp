// Modal windows: while one is up nothing under it answers, neither the overlay's buttons and
// the item options (by pointer or by name) nor the world's taps, drags and pans; its own
// buttons do. And a burst of clicks on a button that opens a window opens one.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/ui.h"
#include "support/gesture_fixture.h"
#include "templates/services_templates.h"
#include "windows/ui_manager.h"

namespace {

// Drives the interface with real pointer input and with presses by name, over a base with a
// selected barrack. One suite opens each window in turn, tries everything beneath it, expects
// nothing to change and then closes the window by its own button. The other fires three quick
// clicks at a button and counts the windows that result. Both find widgets by object name below
// the window container, and both let frames pass after opening or closing so that the clips can
// play.
constexpr int kBarrack = 8833;  // 3 x 3; selected, it offers every option, Train included

// Searches depth first and returns the first active match, so a hidden widget of the same name is
// passed over. A null root gives null.
SceneObject* FindUnder(SceneObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name == name && root->ActiveInHierarchy()) return root;
    for (size_t i = 0; i < root->ChildCount(); ++i)
        if (SceneObject* found = FindUnder(root->Child(i), name)) return found;
    return nullptr;
}

class WindowModalityTest : public GestureFixture {
public:
    UIManager& Ui() { return *UIManager::instance; }
    // The widget must exist and carry a RectTransform; the result is in screen pixels.
    Vec2 CentreOf(SceneObject* widget) { return widget->GetComponent<RectTransform>()->ScreenRect().Center(); }
    SceneObject* Widget(const std::string& name) { return FindUnder(Ui().WindowsContainer, name); }
    // Takes screen pixels, whereas Tap, Down and Move take points of the world. Press and release
    // fall in the same frame, and the Tick handles both.
    void TapScreen(Vec2 at) {
        In().MovePointer(at);
        In().Press(0);
        In().Release(0);
        Tick();
    }
    bool IsOpen(const std::string& window) {
        for (const std::string& open : Ui().OpenWindowNames())
            if (open == window) return true;
        return false;
    }
};

// The opening step is stored as a function because the cases are built when the tests are
// registered, before a game is running; UIManager::instance is read only when open is called. The
// stream operator makes a failure name the window.
struct ModalCase {
    const char* window;  // its object's name, as the window manager lists it
    std::function<void()> open;
    const char* ownButton;  // a button of its own that closes it
    friend std::ostream& operator<<(std::ostream& os, const ModalCase& c) { return os << c.window; }
};

class ModalWindows : public WindowModalityTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalWindows, NothingUnderAModalWindowAnswersButItsOwnButtonsDo) {
    const ModalCase& c = GetParam();
    BaseItemScript* barrack = Add(kBarrack, 20, 20);
    ASSERT_TRUE(barrack);
    Tap(barrack->GetCenterPosition());  // selected: the item options come up
    Tick(30);
    ASSERT_EQ(Scene().selectedItem.Get(), barrack);
    // The centres are taken while the buttons are still in reach, so the taps below can aim at the
    // same spots with the window on top.
    const Vec2 shop = CentreOf(Widget("ShopButton")), info = CentreOf(Widget("InfoButton"));
    const Vec2 remove = CentreOf(Widget("RemoveButton"));

    // A pan under way when the window comes up ends there.
    Down({30, 0, 30});
    Move({33, 0, 27});
    // Without a pan really under way, the check that the window ends it would prove nothing.
    ASSERT_TRUE(Cameras().IsPanningSceneStarted());
    c.open();
    Tick();
    ASSERT_TRUE(IsOpen(c.window));
    EXPECT_FALSE(Cameras().IsPanningSceneStarted());
    // Taken once the window is up and with the pointer still held: the rest of the interrupted
    // drag must not move the camera from here.
    const Vec3 camera = CameraPosition();
    Move({36, 0, 24});
    Up({36, 0, 24});
    Tick(30);  // the window has popped in
    // A snapshot of the open windows and an emptied gesture list, so that the checks below see
    // only what the taps and drags under the window cause.
    const std::vector<std::string> windows = Ui().OpenWindowNames();
    gestures.clear();

    // Taps on what lies under the window, wherever the window's own buttons leave it uncovered.
    for (Vec2 at : {shop, info, remove, ScreenOf(barrack->GetCenterPosition()), ScreenOf({30, 0, 30})}) {
        // A spot covered by a button is skipped, since a tap there would rightly work that button
        // and perhaps close the window. A spot with no widget, or with one that has no Button
        // above it, is tapped.
        SceneObject* top = Canvas::PickAt(at);
        if (!top || !top->GetComponentInParent<Button>()) TapScreen(at);
    }
    for (const char* name : {"ShopButton", "InfoButton", "RemoveButton", "AttackButton"})
        EXPECT_FALSE(EventSystem::current->PressWidget(name)) << name << " answered by name";
    Down({30, 0, 30});
    for (float d = 1; d <= 4; ++d) Move({30 + d, 0, 30 - d});
    Up({34, 0, 26});
    Tick(2);
    EXPECT_TRUE(gestures.empty()) << ::testing::PrintToString(gestures);
    EXPECT_EQ(Ui().OpenWindowNames(), windows);
    EXPECT_EQ(CameraPosition(), camera);
    EXPECT_EQ(Scene().selectedItem.Get(), barrack);
    // RemoveButton was tried both by pointer and by name, so a barrack queued for removal would
    // mean that one of them got through.
    EXPECT_FALSE(barrack->Owner().IsDestroyQueued());

    SceneObject* own = nullptr;
    // The search stays inside the window under test, because several windows have a CloseButton.
    // An entry of the list can be empty, hence the check before its owner is read.
    for (const auto& w : Ui().Windows())
        if (w.Get() && w.Get()->Owner().name == c.window) own = FindUnder(&w.Get()->Owner(), c.ownButton);
    ASSERT_TRUE(own);
    TapScreen(CentreOf(own));
    Tick();
    EXPECT_FALSE(IsOpen(c.window)) << c.ownButton << " did not close it";
}

// The last argument names each test after its window, which works because the names are unique and
// hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Windows, ModalWindows,
    ::testing::Values(ModalCase{"ShopWindow", [] { UIManager::instance->ShowShopWidow(); }, "CloseButton"},
                      ModalCase{"ShowBankWindow", [] { UIManager::instance->ShowBankWidow(); }, "CloseButton"},
                      ModalCase{"TrainTroopsWindow", [] { UIManager::instance->ShowTrainTroopsWindow(); },
                                "CloseButton"},
                      ModalCase{"InfoWindow", [] { UIManager::instance->ShowInfoWindow(); }, "CloseButton"},
                      ModalCase{"CommunityWindow", [] { ShowCommunityWindow(); }, "CloseButton"},
                      ModalCase{"ResultWindow", [] { UIManager::instance->ShowResultWindow(true, 1, 0); },
                                "ReturnHomeButton"},
                      ModalCase{"BuildersBusyWindow", [] { UIManager::instance->ShowBuildersBusyWindow(); },
                                "OkButton"},
                      ModalCase{"NoSpaceWindow", [] { UIManager::instance->ShowNoSpaceWindow("Cannon"); },
                                "OkButton"},
                      ModalCase{"ConfirmWindow",
                                [] { UIManager::instance->ShowConfirmWindow("Remove the Barrack?", "ConfirmRemoveButton",
                                                                            "Remove", [] {}); },
                                "CancelButton"}),
    [](const auto& info) { return std::string(info.param.window); });

struct Opener {
    const char* button;
    const char* window;
    friend std::ostream& operator<<(std::ostream& os, const Opener& o) { return os << o.button; }
};

class ClickBursts : public WindowModalityTest, public ::testing::WithParamInterface<Opener> {
public:
    // Counts matches where IsOpen would stop at the first, since two copies of a window share a
    // name.
    int Count(const std::string& window) {
        int n = 0;
        for (const std::string& open : Ui().OpenWindowNames()) n += open == window;
        return n;
    }
};

TEST_P(ClickBursts, ThreeQuickClicksOpenOneWindow) {
    const Opener& opener = GetParam();
    BaseItemScript* barrack = Add(kBarrack, 20, 20);
    ASSERT_TRUE(barrack);
    Tap(barrack->GetCenterPosition());  // selected: its options (Info among them) come up
    Tick(30);
    enum Burst { BY_NAME_IN_ONE_FRAME, CLICKS_IN_ONE_FRAME, CLICKS_IN_CONSECUTIVE_FRAMES };
    // By name and in one frame, the three clicks come before any Tick, so a guard that waits for
    // the next frame would let extra windows through. In consecutive frames, the second and third
    // clicks meet a window that is already opening.
    for (Burst burst : {BY_NAME_IN_ONE_FRAME, CLICKS_IN_ONE_FRAME, CLICKS_IN_CONSECUTIVE_FRAMES}) {
        SCOPED_TRACE(burst);
        const Vec2 at = CentreOf(Widget(opener.button));
        for (int i = 0; i < 3; ++i) {
            if (burst == BY_NAME_IN_ONE_FRAME) {
                EventSystem::current->PressWidget(opener.button);
                continue;
            }
            In().MovePointer(at);
            In().Press(0);
            In().Release(0);
            if (burst == CLICKS_IN_CONSECUTIVE_FRAMES) Tick();
        }
        // A few frames let a late second window turn up before the count.
        Tick(4);
        EXPECT_EQ(Count(opener.window), 1);
        for (const auto& w : Ui().Windows())
            if (w.Get() && w.Get()->Owner().name == opener.window) w.Get()->Close();
        // Gives the window time to go away; the assertion stops the test if it hasn't, as the next
        // burst needs to start with none open.
        Tick(30);
        ASSERT_EQ(Count(opener.window), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, ClickBursts,
                         ::testing::Values(Opener{"ShopButton", "ShopWindow"}, Opener{"BankButton", "ShowBankWindow"},
                                           Opener{"InfoButton", "InfoWindow"}),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace
