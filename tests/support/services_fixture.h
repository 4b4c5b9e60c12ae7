// A game with its services: settings laid over in the data folder, the community window
// opened from the home overlay, widgets pressed by name, and objects found by name.
#pragma once

#include <string>

#include "host/event_system.h"
#include "host/storage.h"
#include "services/ads_controller.h"
#include "services/services_manager.h"
#include "support/game_fixture.h"

class ServicesFixture : public GameFixture {
protected:
    // A file in the data folder, written before the game starts (or before it reads it).
    void WriteDataFile(const std::string& relative, const std::string& text) {
        const std::string path = dataDir / relative;
        Storage::CreateDirectory(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(Storage::WriteAllText(path, text));
    }
    ServicesManager& Services() { return *ServicesManager::instance; }
    bool Press(const std::string& widget) {
        return EventSystem::current && EventSystem::current->PressWidget(widget);
    }
    // Starts the game, waits for the home overlay and opens the community window.
    void OpenCommunityWindow() {
        StartGameAndLoadHome();
        ASSERT_TRUE(TickUntil([&] { return Press("CommunityButton"); }))
            << "no Friends button on the home overlay";
        Tick();
    }
    static SceneObject* Find(const std::string& name) { return FindSceneObject(name); }
    // Whether a line logged so far holds `part`.
    bool LoggedSomething(const std::string& part) const {
        for (const auto& line : log.Lines())
            if (line.text.find(part) != std::string::npos) return true;
        return false;
    }
    // How many lines of the run so far are errors.
    size_t ErrorLines() const {
        size_t n = 0;
        for (const auto& line : log.Lines()) n += line.level == LogLevel::ERROR;
        return n;
    }
};
