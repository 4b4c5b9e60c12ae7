// Closing windows, and the curtain's timing.
#include "windows/window_script.h"

#include <algorithm>

#include "host/engine.h"

void WindowScript::Close() { Destroy(&Owner()); }

void SceneEnteringWindowScript::Start() { StartRoutine(Play()); }

void SceneEnteringWindowScript::IntermediateAction() { OnIntermediate.Invoke(); }

Routine SceneEnteringWindowScript::Play() {
    // The curtain is created during a frame; the scene under it is swapped no
    // sooner than the next one, so everything made at start-up is ready by then.
    for (float t = 0; t < kCoverSeconds; t += GameClock().deltaTime) {
        _coverage = std::min(1.0f, t / kCoverSeconds);
        co_await NextFrame();
    }
    _coverage = 1;
    IntermediateAction();
    for (float t = 0; t < kRevealSeconds; t += GameClock().deltaTime) {
        _coverage = 1 - std::min(1.0f, t / kRevealSeconds);
        co_await NextFrame();
    }
    _coverage = 0;
    Close();
}
