/*
 * Points storage at the test's own folder before the engine is built, seeds the engine's random
 * numbers so that runs repeat, and steps frames of a fixed length.
 */
#include "support/game_fixture.h"

#include "scene/scene_manager.h"
#include "templates/game_scene.h"

GameFixture::GameFixture() {
    Storage::SetPersistentDataPath(dataDir.Path());
    Storage::SetKind(HostKind::DEVICE);
    engine = std::make_unique<Engine>();
    engine->random.Seed(12345);
}

GameFixture::~GameFixture() {
    // The engine goes first, while storage still points at the test's folder; the path is cleared
    // only afterwards.
    engine.reset();
    Storage::SetPersistentDataPath("");
    Storage::SetKind(HostKind::DEVICE);
}

void GameFixture::StartGame() { BuildGameScene(); }

void GameFixture::StartGameAndLoadHome() {
    StartGame();
    ASSERT_TRUE(TickUntil([] { return SceneManager::instance->GetItemInstances().Size() > 0; }))
        << "the home base never loaded";
}

void GameFixture::Tick(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine->Tick(kStep, kStep);
        engine->input.BeginFrame();  // what was fed before this frame belonged to it alone
    }
}

std::string GameFixture::ReadDb() const { return Storage::ReadAllText(DbPath()).value_or("<missing>"); }
