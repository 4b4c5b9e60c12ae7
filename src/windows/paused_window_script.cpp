// Stopping game time while the player looks away from an attack, and going on at a tap.
#include "windows/paused_window_script.h"

#include "host/engine.h"
#include "scene/scene_manager.h"
#include "windows/ui_manager.h"

PausedWindowScript* PausedWindowScript::instance = nullptr;

void PausedWindowScript::Awake() {
    instance = this;
    Clock& clock = GameClock();
    // Saved before the stop; the other way round, the veil would save 0 and give back a stopped
    // clock.
    _timeScale = clock.timeScale;
    clock.timeScale = 0;
}

void PausedWindowScript::OnDestroy() {
    if (instance != this) return;
    instance = nullptr;
    // The veil may go while the engine is being torn down, when there is no clock to restore.
    if (Engine::HasCurrent()) GameClock().timeScale = _timeScale;
}

void FocusPauseScript::Update() {
    const Engine& engine = Engine::Current();
    if (engine.input.HasFocus()) {
        _armed = true;
        return;
    }
    if (!engine.pausesWhenUnfocused || !_armed || PausedWindowScript::instance) return;
    const SceneManager* scene = SceneManager::instance;
    if (!scene || scene->gameMode != Common::GameMode::ATTACK || !UIManager::instance) return;
    // Disarmed only if the veil came up; otherwise the next frame tries again.
    if (UIManager::instance->ShowWindow(PausedWindow)) _armed = false;
}
