// The settings window: sound levels, the window's mode and pacing, the interface's size, how
// the view zooms, the keys, and Quit. Every control changes the player's settings at once
// (GameSettings()); the frame loop applies them and keeps them in settings.json.
//
//   UIManager::instance->ShowSettingsWindow();        // Escape with no window up does the same
//   SettingsWindowScript::instance->OnClickQuit();    // ends the game as closing the window does
#pragma once

#include <functional>
#include <vector>

#include "host/math.h"
#include "windows/window_script.h"

class RectTransform;

class SettingsWindowScript : public WindowScript {
public:
    static SettingsWindowScript* instance;
    // The panel beside (wide) or with the keys under the settings (tall), in canvas units.
    static constexpr Vec2 kWideSize{940, 600}, kTallSize{640, 1130};
    static constexpr Vec2 kKeysBeside{636, 0}, kKeysUnder{44, -520};

    // Set in the template.
    RectTransform* Panel = nullptr;
    RectTransform* KeysColumn = nullptr;

    // Set in the template: each brings one control's look in line with the settings, every frame.
    std::vector<std::function<void()>> refreshers;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnClickQuit();
    // Lays the panel out for the screen as it is: the keys beside the settings where the screen
    // is wide enough, else under them with the panel grown to use a tall screen's height.
    void Fit();
};
