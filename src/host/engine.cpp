// Frame passes, deferred destruction and the routine scheduler.
#include "host/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "host/frame_notes.h"
#include "host/log.h"

namespace {
Engine* g_current = nullptr;
constexpr double kWakeSlack = 1e-7;  // absorbs rounding in accumulated frame times
}  // namespace

// --- Life of the engine -------------------------------------------------------

Engine::Engine() : _previous(g_current) { g_current = this; }

Engine::~Engine() {
    DestroyAll();
    g_current = _previous;
}

Engine& Engine::Current() {
    assert(g_current && "no engine is running");
    return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

// --- Objects ------------------------------------------------------------------

SceneObject* Engine::AddRoot(std::unique_ptr<SceneObject> object) {
    object->_engine = this;
    object->_parent = nullptr;
    object->ForgetActiveInHierarchy();
    _roots.push_back(std::move(object));
    return _roots.back().get();
}

std::unique_ptr<SceneObject> Engine::Detach(SceneObject* object) {
    auto& list = object->_parent ? object->_parent->_children : _roots;
    // Looked for from both ends at once: the object leaving is nearly always one of the oldest
    // (a scene cleared in the order it was built) or the newest (a picture made under the items
    // and moved at once into its item), and a parent may hold thousands.
    auto it = list.end();
    for (size_t front = 0, back = list.size(); front < back; ++front) {
        if (list[front].get() == object) {
            it = list.begin() + static_cast<std::ptrdiff_t>(front);
            break;
        }
        if (list[--back].get() == object) {
            it = list.begin() + static_cast<std::ptrdiff_t>(back);
            break;
        }
    }
    if (it == list.end()) return nullptr;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    object->_parent = nullptr;
    object->ForgetActiveInHierarchy();
    return owned;
}

void Engine::Destroy(SceneObject* object) {
    if (!object || object->_destroyQueued) return;
    object->_destroyQueued = true;
    _destroyQueue.push_back({object->Id(), true});
}

void Engine::Destroy(Component* component) {
    if (!component || component->_destroyQueued) return;
    component->_destroyQueued = true;
    _destroyQueue.push_back({component->Id(), false});
}

void Engine::CallOnDestroy(SceneObject* object) {
    for (size_t i = 0; i < object->_components.size(); ++i) {
        Component* c = object->_components[i].get();
        if (c->_awoken) c->OnDestroy();
    }
    for (size_t i = 0; i < object->_children.size(); ++i) CallOnDestroy(object->_children[i].get());
}

void Engine::FlushDestroyed() {
    // A scene cleared frees thousands of objects at once: the frame timeline says so.
    constexpr size_t kManyObjects = 500;
    const bool noted = FrameNotes::Enabled() && _destroyQueue.size() >= kManyObjects;
    const auto started = noted ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    FlushDestroyQueue();
    if (noted)
        FrameNotes::Note("objects freed",
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
}

void Engine::FlushDestroyQueue() {
    while (!_destroyQueue.empty()) {
        std::vector<Doomed> batch;
        batch.swap(_destroyQueue);
        for (const Doomed& d : batch) {
            Object* o = ObjectTable::Lookup(d.id);
            if (!o) continue;  // already freed, for example with its parent
            if (d.isObject) {
                auto* object = static_cast<SceneObject*>(o);
                CallOnDestroy(object);
                if (ObjectTable::Lookup(d.id) != o) continue;
                StopTreeRoutines(object);
                if (ObjectTable::Lookup(d.id) == o) Detach(object).reset();
            } else {
                auto* c = static_cast<Component*>(o);
                if (c->_awoken) c->OnDestroy();
                if (ObjectTable::Lookup(d.id) != o) continue;
                StopRoutines(c);
                auto& comps = c->_owner->_components;
                auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == c; });
                if (it == comps.end()) continue;
                // Out of the list first, so that its destructor sees the owner's remaining components.
                std::unique_ptr<Component> doomed = std::move(*it);
                comps.erase(it);
                c->_owner->_drawingComponents -= c->DrawingKind() != Component::Drawing::NONE;
                doomed.reset();
            }
        }
    }
}

void Engine::DestroyAll() {
    // OnDestroy may leave new objects behind (smoke from a burning hut): those go too, in
    // further rounds. Something that keeps respawning itself is freed without OnDestroy.
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds && !_roots.empty(); ++round) {
        for (auto& root : _roots) Destroy(root.get());
        FlushDestroyed();
    }
    if (!_roots.empty()) Log::Error("Objects kept appearing while the scene was torn down; freed without OnDestroy");
    while (!_roots.empty()) {
        StopTreeRoutines(_roots.back().get());
        _roots.pop_back();
    }
    SweepRoutines();
}

void Engine::StopTreeRoutines(SceneObject* object) {
    // Indices, not iterators: ending a routine runs its locals' destructors, which may add things.
    for (size_t i = 0; i < object->_components.size(); ++i) StopRoutines(object->_components[i].get());
    for (size_t i = 0; i < object->_children.size(); ++i) StopTreeRoutines(object->_children[i].get());
}

void Engine::Wake(Component* c) {
    if (c->_awoken) return;
    c->_awoken = true;
    c->Awake();
    _pendingStart.push_back(c->Id());
}

void Engine::WakeTree(SceneObject* object) {
    if (!object->_activeSelf) return;
    for (size_t i = 0; i < object->_components.size(); ++i) Wake(object->_components[i].get());
    for (size_t i = 0; i < object->_children.size(); ++i) WakeTree(object->_children[i].get());
}

void Engine::Forget(Component* c) {
    if (c->_updateIndex < _updateList.size()) _updateList[c->_updateIndex] = nullptr;
    if (c->_lateIndex < _lateList.size()) _lateList[c->_lateIndex] = nullptr;
    _listsDirty = true;
    StopRoutines(c);
}

// --- Frames -------------------------------------------------------------------

void Engine::Tick(double gameDelta, double realDelta) {
    ++clock.frameCount;
    const double scaled = gameDelta * clock.timeScale;
    clock.deltaTime = static_cast<float>(scaled);
    // Summed in double: adding the float delta would lose up to 3e-8 s per frame, enough after
    // a few hundred frames for a Wait to resume a frame late.
    clock.time += scaled;
    clock.realtimeSinceStartup += realDelta;
    clock.realDeltaTime = static_cast<float>(realDelta);

    RunStarts();
    RunPass(_updateList, false);
    RunRoutines();
    RunPass(_lateList, true);
    FlushDestroyed();
    SweepRoutines();

    if (_listsDirty) {
        auto compact = [](std::vector<Component*>& list, size_t Component::*index) {
            std::erase(list, nullptr);
            for (size_t i = 0; i < list.size(); ++i) list[i]->*index = i;
        };
        compact(_updateList, &Component::_updateIndex);
        compact(_lateList, &Component::_lateIndex);
        _listsDirty = false;
    }
}

void Engine::RunStarts() {
    // The list walked is kept between frames: a crowd leaves a component waiting on each of its
    // hidden objects, and copying them into a fresh list every frame was a cost per troop.
    std::vector<ObjectId>& pending = _startsWalked;
    pending.clear();
    pending.swap(_pendingStart);
    // Components under an inactive object wait here frame after frame (thousands with a big
    // army): the list is made at its size at once rather than grown again every frame.
    _pendingStart.reserve(pending.size());
    for (ObjectId id : pending) {
        auto* c = static_cast<Component*>(ObjectTable::Lookup(id));
        if (!c || c->_started) continue;
        if (c->IsActiveAndEnabled()) {
            c->_started = true;
            c->Start();
        } else {
            _pendingStart.push_back(id);  // starts on the first frame it is active
        }
    }
}

void Engine::RunPass(std::vector<Component*>& list, bool late) {
    const size_t n = list.size();  // components added during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // IsActiveAndEnabled, spelled out so that it costs no call for each of thousands of components.
        if (!c || !c->_started || !c->enabled || !c->_owner || !c->_owner->ActiveInHierarchy()) continue;
        if (late) c->LateUpdate();
        else c->Update();
    }
}

// --- Routines -----------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle root = routine.Release();
    if (!root || !owner) {
        if (root) root.destroy();
        return {};
    }
    auto task = std::make_unique<detail::RoutineTask>();
    task->id = _nextRoutineId++;
    task->owner = owner;
    task->root = root;
    task->leaf = root;
    detail::RoutineTask* raw = task.get();
    _routines.push_back(std::move(task));
    _routineById[raw->id] = raw;
    owner->_routines.push_back(raw);
    RoutineHandle handle{raw->id};
    Resume(raw);
    return handle;
}

void Engine::Resume(detail::RoutineTask* task) {
    detail::RoutineTask* previous = _currentTask;
    _currentTask = task;
    task->running = true;
    task->leaf.resume();
    task->running = false;
    _currentTask = previous;
    if (task->root.done() || task->finished) Finish(task);
}

void Engine::Finish(detail::RoutineTask* task) {
    if (task->running) {  // stopped from inside itself: freed once it suspends
        task->finished = true;
        return;
    }
    if (!task->root) return;
    task->finished = true;
    task->root.destroy();
    task->root = {};
    if (task->owner) std::erase(task->owner->_routines, task);
    task->owner = nullptr;
    _routineById.erase(task->id);
}

void Engine::StopRoutine(RoutineHandle handle) {
    auto it = _routineById.find(handle.id);
    if (it != _routineById.end()) Finish(it->second);
}

void Engine::StopRoutines(Component* owner) {
    std::vector<detail::RoutineTask*> tasks = owner->_routines;
    for (auto* t : tasks) {
        Finish(t);
        t->owner = nullptr;  // a running task keeps no pointer to a freed owner
    }
    owner->_routines.clear();
}

size_t Engine::RoutineCount() const { return _routineById.size(); }

void Engine::RunRoutines() {
    const size_t n = _routines.size();
    for (size_t i = 0; i < n; ++i) {
        detail::RoutineTask* t = _routines[i].get();
        if (t->finished || !t->owner) continue;
        // The cheap wake test first: most routines are waiting.
        if (clock.frameCount < t->wakeFrame || clock.time + kWakeSlack < t->wakeTime) continue;
        if (!t->owner->IsActiveAndEnabled()) continue;
        Resume(t);
    }
}

void Engine::SweepRoutines() {
    std::erase_if(_routines, [](const auto& t) { return t->finished && !t->running && !t->root; });
}

namespace detail {
RoutineTask* CurrentRoutineTask() { return Engine::Current()._currentTask; }

void SuspendOnWait(RoutineTask* task, std::coroutine_handle<> leaf, double seconds) {
    Engine& e = Engine::Current();
    task->leaf = leaf;
    task->wakeFrame = e.clock.frameCount + 1;
    task->wakeTime = e.clock.time + seconds;
}

void SuspendOnFrame(RoutineTask* task, std::coroutine_handle<> leaf) {
    Engine& e = Engine::Current();
    task->leaf = leaf;
    task->wakeFrame = e.clock.frameCount + 1;
    task->wakeTime = 0;
}
}  // namespace detail
