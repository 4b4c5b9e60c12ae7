// An attack stands still while the player looks away: when the window loses the focus (or is
// minimised) during an attack, game time stops under a dim veil saying "Paused", and the next
// tap or click anywhere lifts it without reaching anything under it. At home nothing stops:
// mines and barracks work on real time whether the player looks or not.
//
//   scene->AddComponent<FocusPauseScript>()->PausedWindow = Templates::Get("PausedWindow");
//   if (PausedWindowScript::instance) ...   // troops, towers, shots and timers stand still
//
// A run the frame loop does not mark as played as it comes (Engine::pausesWhenUnfocused:
// scripts, recordings, benchmarks, headless) never stops.
#pragma once

#include "host/component.h"
#include "host/templates.h"
#include "windows/window_script.h"

// The veil: game time stands still from its first frame until it is closed, by its tap or by a
// change of scene that closes every window.
class PausedWindowScript : public WindowScript {
public:
    static PausedWindowScript* instance;

    void Awake() override;
    void OnDestroy() override;

private:
    float _timeScale = 1;  // what game time ran at before, given back when the veil goes
};

// Watches the window's focus each frame and brings the veil up once it goes in an attack.
class FocusPauseScript : public Component {
public:
    Template PausedWindow;  // set in the scene

    void Update() override;

private:
    // The focus has been seen since the veil last came up: a veil lifted while the window still
    // has no focus does not come straight back.
    bool _armed = true;
};
