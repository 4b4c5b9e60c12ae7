// A whole game in a test: a fresh engine, an empty data folder, and helpers to start
// the game scene and step frames at the headless time step.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/engine.h"
#include "host/log.h"
#include "host/storage.h"
#include "support/temp_dir.h"

class GameFixture : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60;

    GameFixture();
    ~GameFixture() override;

    // Builds the game scene, as the program does at start-up.
    void StartGame();
    // Starts the game and steps until the home base has been loaded behind the curtain.
    void StartGameAndLoadHome();
    // Input fed before a tick belongs to that frame, as the program feeds it between frames.
    void Tick(int frames = 1);
    // Steps frames until `done` holds (at most `limit` frames); true when it did.
    template <class F>
    bool TickUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Tick();
        }
        return done();
    }
    std::string DbPath() const { return dataDir.Path() + "/StreamingAssets/db.json"; }
    std::string ReadDb() const;

    TempDir dataDir;
    LogCapture log;
    std::unique_ptr<Engine> engine;
};
