// The fading notice: it goes by itself, a newer one replaces it, it takes no input; and the
// notice a tap on a building gets in an attack, where no troop is dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "camera/camera_manager.h"
#include "host/event_system.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {

// Gives each test a running game with the home scene loaded and 60 frames behind it, so that
// notices and taps meet a settled scene.
class NoticesTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(60);
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    UIManager& Ui() { return *UIManager::instance; }
    // Counts by window name, so an old notice still open beside its replacement would show up as
    // 2.
    int OpenToasts() {
        const auto names = Ui().OpenWindowNames();
        return static_cast<int>(std::count(names.begin(), names.end(), "ToastWindow"));
    }
    // Gives an empty string when no notice is up, so a comparison fails with a message instead of
    // following a null pointer.
    std::string Toast() { return Ui().Toast() ? Ui().Toast()->MessageText() : ""; }
};

TEST_F(NoticesTest, ANoticeFadesByItselfTakesNoInputAndANewerOneReplacesIt) {
    Ui().ShowToast("Not enough gold");
    // A Ref reads as null once its object is destroyed, so it can still be asked after the notice
    // has gone.
    Ref<ToastWindowScript> first(Ui().Toast());
    ASSERT_TRUE(first.Get());
    engine->input.MovePointer({640, 100});  // over the notice
    Tick();
    EXPECT_FALSE(EventSystem::current->IsPointerOverGameObject()) << "the notice catches no pointer";

    Ui().ShowToast("Drop troops on open ground");
    Tick();
    EXPECT_FALSE(first.Get()) << "the newer notice replaces the older";
    EXPECT_EQ(OpenToasts(), 1);
    EXPECT_EQ(Toast(), "Drop troops on open ground");

    Ref<ToastWindowScript> second(Ui().Toast());
    const auto* group = second.Get()->Owner().GetComponent<CanvasGroup>();
    // Starts at 1 because the notice has already lived through the Tick after ShowToast.
    int frames = 1;
    float mostSeen = 0;
    // The Ref is tested before group is read, as group goes away together with the notice. The
    // limit of 600 ends the loop if the notice never does.
    while (second.Get() && frames < 600) {
        mostSeen = std::max(mostSeen, group->alpha);
        Tick();
        ++frames;
    }
    // The lifetime in seconds divided by the length of a frame gives the expected number of
    // frames, give or take 2.
    EXPECT_NEAR(frames, ToastWindowScript::Lifetime() / kStep, 2) << "gone by itself";
    EXPECT_FLOAT_EQ(mostSeen, 1);
    EXPECT_EQ(OpenToasts(), 0);
    EXPECT_TRUE(log.Contains("Drop troops on open ground")) << "each notice is logged";
}

TEST_F(NoticesTest, ATapOnABuildingInAnAttackDropsNothingAndSaysWhereTroopsGo) {
    Scene().EnterAttackMode();
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }, 120));
    Tick(60);
    Camera& camera = *CameraManager::instance->MainCamera;
    const Vec2 middle{camera.PixelWidth() / 2.0f, camera.PixelHeight() / 2.0f};
    // The enemy building drawn nearest the middle of the screen, clear of the overlay's buttons.
    BaseItemScript* building = nullptr;
    Vec2 at{};
    for (BaseItemScript* item : Scene().GetAllItems()) {
        if (item->ownedItem || item->IsCharacter()) continue;
        const Vec3 s = camera.WorldToScreenPoint(item->GetCenterPosition());
        const Vec2 p{s.x, s.y};
        // The first candidate is taken whatever its distance, since at holds no real position
        // until then. The comma keeps building and at in step under the one if.
        if (!building || (p - middle).Magnitude() < (at - middle).Magnitude()) building = item, at = p;
    }
    ASSERT_NE(building, nullptr);
    const size_t items = Scene().GetAllItems().size();
    const int swordMen = Scene().SwordManCount();
    engine->input.MovePointer(at);
    // Press and release fall in separate frames with no movement between them, which makes this a
    // tap and not a drag.
    engine->input.Press(0);
    Tick();
    engine->input.Release(0);
    Tick();
    EXPECT_EQ(Toast(), "Drop troops on open ground");
    EXPECT_EQ(Scene().GetAllItems().size(), items) << "no troop was dropped";
    EXPECT_EQ(Scene().SwordManCount(), swordMen);
}

}  // namespace
