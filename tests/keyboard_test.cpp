// Playing with the keyboard: arrow and WASD pans in real seconds at any frame rate and within the
// bound, zoom steps within the resting limits, centring on the town centre, and at home B for the
// shop and Delete for the selected building's removal, none of it under a modal window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_bound_script.h"
#include "host/ui.h"
#include "presentation/sound_manager.h"
#include "support/gesture_fixture.h"
#include "windows/item_options_window_script.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {

// Pressed and let go within the next frame, as a quick tap of the key.
void TapKey(Input& input, Key key) {
    // The key is already up when the next frame runs, so the game has to note the press itself;
    // looking only at keys held during the frame would miss it.
    input.PressKey(key);
    input.ReleaseKey(key);
}

class KeyboardCameraTest : public GestureFixture {
public:
    Vec2 Middle() { return {Cam().PixelWidth() / 2.0f, Cam().PixelHeight() / 2.0f}; }
    // Frames of 1/fps seconds each, game and real time alike, as a window at that rate runs.
    void Run(int fps, double seconds) {
        // The loop drives the engine directly because a case needs its own step length. The frame
        // count is rounded: 0.3 seconds at 60 frames a second is 18 frames even if the product
        // falls just short.
        const double step = 1.0 / fps;
        for (int i = 0; i < static_cast<int>(seconds * fps + 0.5); ++i) {
            engine->Tick(step, step);
            engine->input.BeginFrame();
        }
    }
    void Hold(const std::vector<Key>& keys, int fps, double seconds) {
        for (Key k : keys) In().PressKey(k);
        Run(fps, seconds);
        for (Key k : keys) In().ReleaseKey(k);
        // One more frame lets the release take effect, and it must not pan. At 60 frames a second
        // a frame's pan is 900 / 60 = 15 pixels, far beyond the half pixel the pan table allows.
        Tick();
    }
};

struct PanCase {
    const char* name;
    int fps;
    std::vector<Key> keys;
    Vec2 toward;            // the way the view goes, in screen axes (up is +y)
    bool portrait = false;  // a 720 x 1280 window rather than 1280 x 720
};
void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class KeyPanTable : public KeyboardCameraTest, public ::testing::WithParamInterface<PanCase> {};

// One over the square root of two, so a diagonal direction has length 1: 900 pixels along it are
// about 636 on each axis.
const float kDiagonal = 0.70710678f;
const PanCase kPanCases[] = {
    {"RightAt30", 30, {Key::RIGHT}, {1, 0}},
    {"RightAt60", 60, {Key::D}, {1, 0}},
    {"RightAt144", 144, {Key::RIGHT}, {1, 0}},
    {"UpAt144", 144, {Key::W}, {0, 1}},
    {"DownLeftAt30", 30, {Key::DOWN, Key::A}, {-kDiagonal, -kDiagonal}},
    {"UpRightAt144", 144, {Key::UP, Key::RIGHT}, {kDiagonal, kDiagonal}},
    {"LeftAndRightCancel", 60, {Key::LEFT, Key::D}, {0, 0}},
    {"RightAt60InPortrait", 60, {Key::RIGHT}, {1, 0}, true},
};

// 1.25 times the window's shorter side a second, whatever the frame rate; two keys along the
// diagonal no faster.
TEST_P(KeyPanTable, OneSecondOfAKeyPansTheSameDistanceAtAnyFrameRate) {
    // Turned on its side the window still has a shorter side of 720, so the same expected distance
    // holds here.
    if (GetParam().portrait) Cam().SetViewport(720, 1280);
    Cam().orthographicSize = 5;  // close enough in for a second's pan to stay inside the bound
    const Vec3 seen = GroundUnder(Middle());
    Hold(GetParam().keys, GetParam().fps, 1.0);
    // The view moves toward the key, so the ground seen moves the other way, hence the minus. The
    // distance is 1.25 * 720 = 900 pixels: in a 1280 x 720 window, a pan to the right takes the
    // point from (640, 360) to (-260, 360).
    const Vec2 expected = Middle() - GetParam().toward * (1.25f * 720);
    const Vec2 now = ScreenOf(seen);
    EXPECT_NEAR(now.x, expected.x, 0.5f);
    EXPECT_NEAR(now.y, expected.y, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPanTable, ::testing::ValuesIn(kPanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardCameraTest, AKeyPanStopsAtEachEdgeOfTheBound) {
    const CameraBoundScript& bound = *CameraBoundScript::instance;
    const float w = static_cast<float>(Cam().PixelWidth()), h = static_cast<float>(Cam().PixelHeight());
    const Vec3 start = CameraPosition();
    struct Edge {
        Key key;
        bool topLeft;
        bool sideways;
        float edge;  // where that corner stops on the screen
    };
    for (const Edge& e : {Edge{Key::LEFT, true, true, 0}, Edge{Key::UP, true, false, h},
                          Edge{Key::RIGHT, false, true, w}, Edge{Key::DOWN, false, false, 0}}) {
        // Each edge is tried from the same place, so one direction's stop does not carry over into
        // the next.
        Cam().Owner().SetLocalPosition(start);
        Hold({e.key}, 60, 3.0);
        const Vec3 held = CameraPosition();
        // After three seconds, up to 2700 pixels of pan, the view should be at the edge. Another
        // half second has to leave it where it is, which tells a stop from a pan still under way.
        Hold({e.key}, 60, 0.5);
        EXPECT_LT(Vec3::Distance(CameraPosition(), held), 1e-4f) << KeyName(e.key) << ": held at the bound";
        // Left and up are stopped by the bound's top left corner, right and down by its bottom
        // right one. Screen y grows upward, so the top edge is at the window's height and the
        // bottom one at 0.
        const Vec3 corner = Cam().WorldToScreenPoint(e.topLeft ? bound.CameraClampTopLeftPosition
                                                               : bound.CameraClampBottomRightPosition);
        EXPECT_NEAR(e.sideways ? corner.x : corner.y, e.edge, 0.5f) << KeyName(e.key);
    }
}

TEST_F(KeyboardCameraTest, ZoomKeysStepAboutTheMiddleAndStayAtTheLimits) {
    const Vec3 seen = GroundUnder(Middle());
    // A step in multiplies the size by 7/8 and a step out divides by it: 10 gives 8.75, then
    // 7.65625, and two steps out lead back to 10.
    const std::pair<Key, float> steps[] = {
        {Key::PLUS, 8.75f}, {Key::PAGE_UP, 7.65625f}, {Key::MINUS, 8.75f}, {Key::PAGE_DOWN, 10}};
    for (auto [key, size] : steps) {
        TapKey(In(), key);
        Tick();
        EXPECT_NEAR(Cam().orthographicSize, size, 1e-4f) << KeyName(key);
        EXPECT_LT(Vec3::Distance(GroundUnder(Middle()), seen), 1e-3f) << "the middle holds its ground";
    }
    // Past a limit a step stays at it, where the wheel's zoom comes to rest: nothing springs back.
    for (auto [key, limit] : {std::pair{Key::PLUS, 5.0f}, std::pair{Key::MINUS, 28.0f}}) {
        // Twenty steps are more than enough: six take the size from 10 down to 5, and thirteen
        // take it from there up to 28.
        for (int i = 0; i < 20; ++i) {
            TapKey(In(), key);
            Tick();
        }
        EXPECT_FLOAT_EQ(Cam().orthographicSize, limit) << KeyName(key);
        Tick(60);
        EXPECT_FLOAT_EQ(Cam().orthographicSize, limit) << KeyName(key);
    }
}

TEST_F(KeyboardCameraTest, SpaceAndHomeGlideToTheTownCentreAndAKeyPanStopsTheGlide) {
    const Vec3 ground{22, 0, 22};  // a base without a town centre: the middle of the ground
    // Moves the view 18 frames, about 270 pixels, off its place, so that the glide has some way to
    // go.
    Hold({Key::RIGHT}, 60, 0.3);
    TapKey(In(), Key::SPACE);
    Tick();
    EXPECT_TRUE(Cameras().IsGliding());
    Tick(180);
    EXPECT_LT((ScreenOf(ground) - Middle()).Magnitude(), 2.0f);

    BaseItemScript* centre = Add(2496, 16, 16);
    ASSERT_NE(centre, nullptr);
    TapKey(In(), Key::HOME);
    // Three frames start the glide without finishing it, so there is still one for the next key to
    // stop.
    Tick(3);
    ASSERT_TRUE(Cameras().IsGliding());
    In().PressKey(Key::S);
    Tick();
    EXPECT_FALSE(Cameras().IsGliding()) << "the player took the view back";
    // The key has to be up before Home is tapped again, or its pan would stop the new glide as
    // well.
    In().ReleaseKey(Key::S);
    TapKey(In(), Key::HOME);
    Tick(180);
    EXPECT_LT((ScreenOf(centre->GetCenterPosition()) - Middle()).Magnitude(), 2.0f);
}

// These tests need the windows, sounds and items of a loaded home, which the camera tests above do
// without.
class KeyboardWindowsTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(60);
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    Input& In() { return engine->input; }
    Vec3 CameraPosition() { return CameraManager::instance->MainCamera->Owner().LocalPosition(); }
    // Counts the windows of that name rather than answering yes or no, so a test can tell one shop
    // or question from two.
    int Open(const std::string& window) {
        int n = 0;
        for (const std::string& name : UIManager::instance->OpenWindowNames()) n += name == window;
        return n;
    }
    // Counts the listener's sources that hold this clip and are still playing. Tests compare it
    // with an earlier count, as the clip may already be sounding.
    int Playing(const SoundManager::Clip& clip) {
        int n = 0;
        for (AudioSource* s : SoundManager::instance->AudioListener->GetComponents<AudioSource>())
            n += s->clip == clip && s->IsPlaying();
        return n;
    }
    BaseItemScript* First(const char* name) {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName(name)) return item;
        return nullptr;
    }
    // A second's worth of frames follows, so the item's options have finished appearing before a
    // key is pressed.
    void Select(BaseItemScript* item) {
        Scene().selectedItem = item;
        item->SetSelected(true);
        Tick(60);
    }
    void Key1(Key key) {
        TapKey(In(), key);
        Tick();
    }
};

TEST_F(KeyboardWindowsTest, BOpensTheShopWithItsSoundAndUnderItNoKeyReachesTheGame) {
    const int taps = Playing(SoundManager::instance->Tap2);
    Key1(Key::B);
    EXPECT_EQ(Open("ShopWindow"), 1);
    EXPECT_EQ(Playing(SoundManager::instance->Tap2), taps + 1);
    Key1(Key::B);
    EXPECT_EQ(Open("ShopWindow"), 1) << "one shop";

    const Vec3 view = CameraPosition();
    const float zoom = CameraManager::instance->MainCamera->orthographicSize;
    In().PressKey(Key::LEFT);
    Tick(30);
    In().ReleaseKey(Key::LEFT);
    for (Key key : {Key::PLUS, Key::SPACE}) Key1(key);
    // A glide or zoom let through by mistake would need frames to be seen, so time passes before
    // the exact comparisons below.
    Tick(60);
    EXPECT_EQ(CameraPosition(), view);
    EXPECT_EQ(CameraManager::instance->MainCamera->orthographicSize, zoom);
}

TEST_F(KeyboardWindowsTest, DeleteAsksToRemoveTheSelectedBuildingButNeverTheLastBuilderHut) {
    Key1(Key::DELETE);
    EXPECT_EQ(Open("ConfirmWindow"), 0) << "nothing selected";

    BaseItemScript* hut = First("BuilderHut");
    Select(hut);
    Key1(Key::DELETE);
    EXPECT_EQ(Open("ConfirmWindow"), 0) << "the last builder hut";
    // The hut is deselected in full and its options given time to go, so the mine's case starts
    // clean.
    hut->SetSelected(false);
    Scene().selectedItem = nullptr;
    Tick(60);

    BaseItemScript* mine = First("GoldMine");
    const int id = mine->instanceId;
    Select(mine);
    Key1(Key::DELETE);
    ASSERT_EQ(Open("ConfirmWindow"), 1);
    auto* confirm = dynamic_cast<ConfirmWindowScript*>(UIManager::instance->Windows().back().Get());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->Message->text, "Remove the Gold Mine?");
    Key1(Key::DELETE);
    EXPECT_EQ(Open("ConfirmWindow"), 1) << "one question";
    EXPECT_TRUE(Scene().GetItemInstances().Contains(id)) << "Delete only asks";
}

TEST_F(KeyboardWindowsTest, InAnAttackTheViewKeysWorkButNotTheShopOrRemoval) {
    Scene().EnterAttackMode();
    // Keys do nothing under a modal window, so reaching attack mode is not enough: the wait also
    // lasts until nothing modal is left.
    ASSERT_TRUE(TickUntil([] {
        return !EventSystem::current->IsModal() &&
               Common::GameMode::ATTACK == SceneManager::instance->gameMode;
    }));
    Tick(30);
    const Vec3 view = CameraPosition();
    In().PressKey(Key::LEFT);
    Tick(10);
    In().ReleaseKey(Key::LEFT);
    EXPECT_NE(CameraPosition(), view);

    // Set directly, as Delete with nothing selected opens no question at home either and would
    // then say nothing about the mode.
    Scene().selectedItem = First("GoldMine");
    for (Key key : {Key::B, Key::DELETE}) Key1(key);
    EXPECT_EQ(Open("ShopWindow"), 0);
    EXPECT_EQ(Open("ConfirmWindow"), 0);
}

}  // namespace
