// An attack stands still while the window has no focus, under a veil that the next tap lifts
// (and that tap does nothing else); at home, and in a run not played as it comes, nothing stops.
#include <gtest/gtest.h>

#include "camera/camera_manager.h"
#include "ground/ground_manager.h"
#include "host/app.h"
#include "host/camera.h"
#include "items/base_item_script.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/paused_window_script.h"
#include "windows/ui_manager.h"

namespace {

// Plays attacks through the game fixture and takes the window's focus away, to check what stops
// and what goes on. The fixture switches pausing on and loads the home base; a test then enters
// the attack, picks an open cell and taps it. FindOpenGround must run before TapOpenGround, which
// aims at the cell stored in _openCell. The veil is judged by the open window list, and the pause
// itself by the clock and a troop's position. A plain table test covers which options allow
// pausing.
class PauseTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    void SetUp() override {
        engine->pausesWhenUnfocused = true;
        StartGameAndLoadHome();
    }
    // The mode changes before the curtain is gone, so both waits are needed before a test taps.
    void Attack() {
        Scene().EnterAttackMode();
        ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }, 120));
        Tick(40);  // the curtain has opened
    }
    // Needs both the name in the open window list and a live script instance.
    bool Paused() const {
        for (const std::string& name : UIManager::instance->OpenWindowNames())
            if (name == "PausedWindow") return PausedWindowScript::instance != nullptr;
        return false;
    }
    // A tap on open ground, where a tap in an attack drops a troop.
    void TapOpenGround() {
        // Half a cell on x and z aims at the cell's middle, not at its corner, where rounding
        // could pick a neighbour.
        const Vec3 s =
            CameraManager::instance->MainCamera->WorldToScreenPoint(_openCell + Vec3{0.5f, 0, 0.5f});
        // Press and release each get a frame of their own, so the game sees a whole tap.
        engine->input.MovePointer({s.x, s.y});
        engine->input.Press(0);
        Tick();
        engine->input.Release(0);
        Tick();
    }
    BaseItemScript* DroppedTroop() {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->IsCharacter() && item->ownedItem) return item;
        return nullptr;
    }
    int Dropped() { return Scene().DumpState()["troops"]["swordManExpended"].get<int>(); }
    void FindOpenGround() {
        _openCell = GroundManager::instance->GetFreePositionForItem(3, 3) + Vec3{1, 0, 1};
        ASSERT_NE(_openCell, GroundManager::kNoPosition);
    }

    Vec3 _openCell;
};

TEST_F(PauseTest, LosingTheFocusInAnAttackStopsItUntilATapThatDropsNothing) {
    Attack();
    FindOpenGround();
    TapOpenGround();
    ASSERT_EQ(Dropped(), 1) << "a tap there drops a troop while the game runs";
    BaseItemScript* troop = DroppedTroop();
    ASSERT_NE(troop, nullptr);
    Tick(30);

    engine->input.SetFocus(false);
    Tick();
    ASSERT_TRUE(Paused());
    // Taken after the frame that raised the veil, so any later movement or clock time counts as a
    // failure.
    const Vec3 at = troop->GetPosition();
    const double time = engine->clock.time;
    engine->input.SetFocus(true);  // back, but the veil waits for a tap
    Tick(60);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(troop->GetPosition(), at) << "the troop walked on while paused";
    EXPECT_EQ(engine->clock.time, time);
    for (const AudioSource* source : SoundManager::instance->AudioListener->GetComponents<AudioSource>())
        EXPECT_FALSE(source->loop && source->IsPlaying()) << "a looping sound goes on under the veil";

    // The same tap at the same place dropped a troop earlier, so an unchanged count shows that the
    // veil took it.
    TapOpenGround();
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Dropped(), 1) << "the tap that lifts the veil drops no troop";
    Tick(30);
    EXPECT_NE(troop->GetPosition(), at) << "the troop walks on once the veil is gone";
    EXPECT_GT(engine->clock.time, time);
}

TEST_F(PauseTest, AtHomeOrInARunNotPlayedAsItComesTheFocusStopsNothing) {
    engine->input.SetFocus(false);
    double time = engine->clock.time;
    Tick(30);
    EXPECT_FALSE(Paused()) << "at home";
    EXPECT_GT(engine->clock.time, time);

    engine->input.SetFocus(true);
    // Switched off before the focus goes, so this attack differs from the paused one only in that
    // flag.
    engine->pausesWhenUnfocused = false;
    Attack();
    engine->input.SetFocus(false);
    time = engine->clock.time;
    Tick(30);
    EXPECT_FALSE(Paused()) << "in an attack of a scripted run";
    EXPECT_GT(engine->clock.time, time);
}

TEST(PausesWhenUnfocused, OnlyAWindowPlayedAsItComes) {
    struct Case {
        const char* run;
        void (*set)(AppOptions&);
        bool pauses;
    };
    const Case cases[] = {
        {"a window", [](AppOptions&) {}, true},
        {"headless", [](AppOptions& o) { o.headless = true; }, false},
        {"a script", [](AppOptions& o) { o.script = "play.txt"; }, false},
        {"a recording", [](AppOptions& o) { o.record = "session.txt"; }, false},
        {"a benchmark", [](AppOptions& o) { o.benchFrames = 600; }, false},
        {"a fixed step", [](AppOptions& o) { o.fixedStep = true; }, false},
    };
    // Every case starts from default options and changes at most one, so a wrong result points to
    // that option.
    for (const Case& c : cases) {
        AppOptions options;
        c.set(options);
        EXPECT_EQ(PausesWhenUnfocused(options), c.pauses) << c.run;
    }
}

}  // namespace
