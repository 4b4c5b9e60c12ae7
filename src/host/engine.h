// The engine: owns the scene, runs the frame passes, schedules routines and frees
// destroyed objects at the end of the frame. Also holds the clock, the random
// generator and the audio mixer, which every part of the game reaches through it.
//
//   Engine engine;                            // becomes Engine::Current()
//   BuildGameScene();                         // the start-up pass
//   engine.Tick(1.0 / 60, 1.0 / 60);          // one frame
//
// One frame: advance the clock; Start for components that have not started;
// Update; resume due routines; LateUpdate; free what was destroyed. Anything
// created during a pass joins the next one. Not thread-safe: one frame thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/audio.h"
#include "host/component.h"
#include "host/input.h"
#include "host/physics.h"
#include "host/random.h"
#include "host/routine.h"
#include "host/scene_object.h"
#include "host/settings.h"

struct Clock {
    double time = 0;                  // game seconds, scaled by timeScale
    float deltaTime = 0;              // game seconds of the current frame
    double realtimeSinceStartup = 0;  // unscaled seconds since the program started
    float realDeltaTime = 0;          // unscaled seconds of the current frame
    uint64_t frameCount = 0;          // frames begun so far
    float timeScale = 1;
};

namespace detail {
struct RoutineTask {
    uint64_t id = 0;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> leaf;  // the innermost routine, where the chain waits
    double wakeTime = 0;
    uint64_t wakeFrame = 0;
    bool running = false;
    bool finished = false;  // done or stopped; freed at the end of the pass
};
}  // namespace detail

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    Clock clock;
    Random random;
    AudioMixer audio;
    Input input;  // fed by the backend (or an input script) between frames
    PhysicsScene physics;  // every box collider, for ray casts
    Settings settings;     // the player's; the frame loop applies and keeps them as they change
    bool quitAsked = false;  // the game asked to end the run, as closing the window does
    // Whether the game may stop while the window has no focus. The frame loop sets it for a
    // window a person plays as it comes (PausesWhenUnfocused); a scripted, recorded, replayed
    // or headless run never stops by itself, whatever the window system says of its focus.
    bool pausesWhenUnfocused = false;

    // --- Objects
    size_t RootCount() const { return _roots.size(); }
    SceneObject* Root(size_t i) const { return _roots[i].get(); }
    // Marks an object (with its children) or a component for removal at the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Frees everything queued for destruction, including what OnDestroy queues meanwhile.
    void FlushDestroyed();
    // Destroys every root and flushes: what shutdown does.
    void DestroyAll();

    // --- Frames
    // Runs one frame; `gameDelta` is scaled by clock.timeScale.
    void Tick(double gameDelta, double realDelta);

    // --- Routines (used through Component)
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(Component* owner);
    size_t RoutineCount() const;

private:
    void FlushDestroyQueue();  // FlushDestroyed's work, apart from its note
    friend class SceneObject;
    friend class Component;
    friend detail::RoutineTask* detail::CurrentRoutineTask();
    friend void detail::SuspendOnWait(detail::RoutineTask*, std::coroutine_handle<>, double);
    friend void detail::SuspendOnFrame(detail::RoutineTask*, std::coroutine_handle<>);

    struct Doomed {
        ObjectId id;
        bool isObject;
    };

    SceneObject* AddRoot(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> Detach(SceneObject* object);
    void Wake(Component* c);
    void WakeTree(SceneObject* object);
    void CallOnDestroy(SceneObject* object);
    // Ends the routines of every component in the tree; done before freeing, while they are whole.
    void StopTreeRoutines(SceneObject* object);
    void Forget(Component* c);
    void RunStarts();
    void RunPass(std::vector<Component*>& list, bool late);
    void RunRoutines();
    void Resume(detail::RoutineTask* task);
    void Finish(detail::RoutineTask* task);
    void SweepRoutines();

    std::vector<std::unique_ptr<SceneObject>> _roots;
    std::vector<Component*> _updateList;
    std::vector<Component*> _lateList;
    std::vector<ObjectId> _pendingStart;
    std::vector<ObjectId> _startsWalked;  // RunStarts' list of this frame
    std::vector<Doomed> _destroyQueue;
    std::vector<std::unique_ptr<detail::RoutineTask>> _routines;
    std::unordered_map<uint64_t, detail::RoutineTask*> _routineById;
    uint64_t _nextRoutineId = 1;
    detail::RoutineTask* _currentTask = nullptr;
    bool _listsDirty = false;
    Engine* _previous = nullptr;
};

// Shorthand for the current engine's pieces.
inline Clock& GameClock() { return Engine::Current().clock; }
inline Random& GameRandom() { return Engine::Current().random; }
inline Input& GameInput() { return Engine::Current().input; }
inline Settings& GameSettings() { return Engine::Current().settings; }
inline void Destroy(SceneObject* o) { Engine::Current().Destroy(o); }
inline void Destroy(Component* c) { Engine::Current().Destroy(c); }
