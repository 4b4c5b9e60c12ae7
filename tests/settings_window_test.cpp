// The settings window and Escape: Escape closes the window on top the way its close button
// would and opens the settings with none up, the window's controls change the settings at once,
// and its button on the home overlay keeps clear of the others at every window size.
#include <gtest/gtest.h>

#include <functional>

#include "host/event_system.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/overlay_windows.h"
#include "windows/settings_window_script.h"
#include "windows/ui_manager.h"

namespace {

SceneObject* Find(SceneObject& root, const std::string& name) {
    if (root.name == name) return &root;
    for (size_t i = 0; i < root.ChildCount(); ++i)
        if (SceneObject* found = Find(*root.Child(i), name)) return found;
    return nullptr;
}

class SettingsWindowTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(40);  // the curtain opens
    }
    UIManager& Ui() { return *UIManager::instance; }
    void Key(::Key key) {
        engine->input.PressKey(key);
        Tick();
        engine->input.ReleaseKey(key);
        Tick(30);  // a closed window has gone, an opened one has popped in
    }
    bool Open(const std::string& window) const {
        for (const std::string& name : UIManager::instance->OpenWindowNames())
            if (name == window) return true;
        return false;
    }
    // Presses and lets go the pointer at `share` of a slider's track, sliding to `to` before letting go.
    void Slide(const std::string& slider, float share, float to) {
        SceneObject* track = Find(SettingsWindowScript::instance->Owner(), slider);
        ASSERT_NE(track, nullptr) << slider;
        const UiRect r = track->GetComponent<RectTransform>()->ScreenRect();
        const auto at = [&](float s) { return Vec2{r.xMin + s * r.Width(), r.Center().y}; };
        engine->input.MovePointer(at(share));
        engine->input.Press(0);
        Tick();
        engine->input.MovePointer(at(to));
        Tick();
        engine->input.Release(0);
        Tick();
    }
};

TEST_F(SettingsWindowTest, EscapeClosesTheTopWindowAsItsCloseWouldAndOpensTheSettingsWithNoneUp) {
    Key(Key::ESCAPE);
    EXPECT_TRUE(Open("SettingsWindow")) << "nothing was up: the settings open";
    Key(Key::ESCAPE);
    EXPECT_FALSE(Open("SettingsWindow"));

    bool confirmed = false;
    struct Case {
        const char* window;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"ShopWindow", [&] { Ui().ShowShopWidow(); }},
        {"ShowBankWindow", [&] { Ui().ShowBankWidow(); }},
        {"ConfirmWindow", [&] { Ui().ShowConfirmWindow("Sure?", "ConfirmButton", "Yes", [&] { confirmed = true; }); }},
        {"BuildersBusyWindow", [&] { Ui().ShowBuildersBusyWindow(); }},
    };
    for (const Case& c : cases) {
        c.open();
        Tick(30);
        ASSERT_TRUE(Open(c.window)) << c.window;
        Key(Key::ESCAPE);
        EXPECT_FALSE(Open(c.window)) << c.window;
        EXPECT_FALSE(Open("SettingsWindow")) << "one press closes one window: " << c.window;
    }
    EXPECT_FALSE(confirmed) << "Escape answers a question Cancel";
    EXPECT_FALSE(engine->quitAsked) << "Escape never ends the game";

    // The result window's one way out is home, behind the curtain, where Escape does nothing.
    Ui().ShowResultWindow(true, 1, 1);
    Tick(30);
    Key(Key::ESCAPE);
    EXPECT_FALSE(Open("ResultWindow"));
    engine->input.PressKey(Key::ESCAPE);
    Tick();
    EXPECT_TRUE(Open("SceneEnteringWindow"));
    EXPECT_FALSE(Open("SettingsWindow")) << "the curtain is no window, and hides no settings";
    EXPECT_EQ(SceneManager::instance->gameMode, Common::GameMode::NORMAL);
}

TEST_F(SettingsWindowTest, ItsControlsChangeTheSettingsAtOnce) {
    ASSERT_TRUE(EventSystem::current->PressWidget("SettingsButton"));
    Tick(30);
    ASSERT_NE(SettingsWindowScript::instance, nullptr);
    Settings& s = engine->settings;
    const auto press = [](const char* name) { return EventSystem::current->PressWidget(name); };

    EXPECT_TRUE(press("MuteButton"));
    EXPECT_TRUE(s.mute);
    EXPECT_EQ(s.EffectsGain(true), 0);
    EXPECT_TRUE(press("BorderlessButton"));
    EXPECT_EQ(s.windowMode, WindowMode::BORDERLESS);
    Key(Key::F11);
    EXPECT_EQ(s.windowMode, WindowMode::WINDOWED) << "F11 leaves full screen";
    Tick();
    EXPECT_FALSE(press("FrameCap30Button")) << "a cap means nothing with vsync on";
    EXPECT_EQ(s.frameCap, 60);
    EXPECT_TRUE(press("VsyncOffButton"));
    Tick();
    EXPECT_TRUE(press("FrameCap30Button"));
    EXPECT_EQ(s.frameCap, 30);
    EXPECT_TRUE(press("ZoomToCursorButton"));
    EXPECT_TRUE(s.zoomToCursor);

    // A slider takes the value where it is pressed and follows the drag, held to its ends.
    Slide("MasterVolumeSlider", 0.25f, 0.25f);
    EXPECT_NEAR(s.masterVolume, 25, 1);
    Slide("EffectsVolumeSlider", 0.5f, 1.4f);
    EXPECT_EQ(s.effectsVolume, 100);
    Slide("MusicVolumeSlider", 0.5f, -1);
    EXPECT_EQ(s.musicVolume, 0);
    // The interface's size is taken once the slider is let go.
    Slide("UiScaleSlider", 0, 0);
    Tick(2);
    EXPECT_EQ(s.uiScale, Settings::kMinUiScale);
    EXPECT_TRUE(press("UiScaleAutoButton"));
    EXPECT_EQ(s.uiScale, 0);

    EXPECT_TRUE(press("QuitButton"));
    EXPECT_TRUE(engine->quitAsked);
}

TEST_F(SettingsWindowTest, TheSettingsButtonKeepsClearOfTheOverlaysOtherButtonsAndBarsAtEverySize) {
    SceneObject& overlay = GameOverlayWindowScript::instance->Owner();
    // A round button with its caption, which is wider than the button.
    const auto area = [&](const char* name) {
        SceneObject* o = overlay.FindChild(name);
        EXPECT_NE(o, nullptr) << name;
        UiRect r = o->GetComponent<RectTransform>()->ScreenRect();
        if (SceneObject* caption = o->FindChild("Caption"))
            r = r.Union(caption->GetComponent<RectTransform>()->ScreenRect());
        return r;
    };
    const std::pair<int, int> sizes[] = {{320, 240},  {640, 480},  {1280, 720}, {1024, 768},
                                         {390, 844},  {720, 1280}, {1080, 1920}, {2560, 1080}, {3840, 2160}};
    for (auto [w, h] : sizes) {
        Canvas::SetScreenSize(w, h);
        const UiRect mine = area("SettingsButton");
        const UiRect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        const UiRect button = overlay.FindChild("SettingsButton")->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_EQ(button.Intersect(screen), button) << "on screen at " << w << "x" << h;
        for (const char* other : {"CommunityButton", "AttackButton", "ShopButton", "BankButton", "LevelPlate", "Star",
                                  "goldInfo", "elixirInfo", "waterInfo", "moneyInfo", "diamondInfo"})
            EXPECT_FALSE(mine.Overlaps(area(other))) << other << " at " << w << "x" << h;
    }
    Canvas::SetScreenSize(1280, 720);
}

}  // namespace
