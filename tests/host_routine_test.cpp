// Routines: when they run, how they nest, and how they end.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/engine.h"

namespace {

using Frames = std::vector<uint64_t>;

// Before the first tick this is 0, and the first tick runs as frame 1, so the frame numbers
// expected in these tests equal the number of ticks so far.
uint64_t FrameNow() { return GameClock().frameCount; }
void Frame(Engine& engine, double step = 1.0 / 60) { engine.Tick(step, step); }

// Counts how many of its kind are alive: a routine local that tells when the routine's frame is gone.
struct Alive {
    explicit Alive(int* n) : count(n) { ++*count; }
    ~Alive() { --*count; }
    // A copy would lower the count on destruction without having raised it.
    Alive(const Alive&) = delete;
    Alive& operator=(const Alive&) = delete;
    int* count;
};

// A component that runs whatever routines a test hands it.
class Runner : public Component {
public:
    std::function<void(Runner&)> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate(*this);
    }
};

Runner* MakeRunner(SceneObject* parent = nullptr) {
    return SceneObject::Create("Runner", parent)->AddComponent<Runner>();
}

// The routine keeps only the pointer, so the vector must outlive it. That is why the tests declare
// such vectors and counters before the Engine, which is then destroyed first.
Routine WaitThenNote(float seconds, Frames* frames) {
    co_await Wait(seconds);
    frames->push_back(FrameNow());
}

TEST(HostRoutine, StartRunsUpToTheFirstWaitAtOnce) {
    int live = 0;
    std::vector<std::string> log;
    Engine engine;
    Runner* r = MakeRunner();
    // The log comes in as a parameter and not as a capture: parameters are copied into the
    // coroutine's own frame, while captures would stay in the lambda object.
    auto body = [](std::vector<std::string>* log) -> Routine {
        log->push_back("before");
        co_await NextFrame();
        log->push_back("after");
    };
    RoutineHandle h = r->StartRoutine(body(&log));
    EXPECT_TRUE(h);
    EXPECT_EQ(log, std::vector<std::string>{"before"});
    EXPECT_EQ(engine.RoutineCount(), 1u);
    Frame(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(engine.RoutineCount(), 0u) << "a routine that ended is gone";

    // One with no wait at all finishes inside StartRoutine.
    auto instant = [](int* live) -> Routine {
        Alive a(live);
        co_return;
    };
    r->StartRoutine(instant(&live));
    // The count is back at zero without a tick, so the finished routine's locals went before
    // StartRoutine returned.
    EXPECT_EQ(live, 0);
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST(HostRoutine, WaitResumesOnTheFirstFrameWhoseTimeHasAdvancedEnough) {
    struct Case {
        float seconds;
        double step;
        uint64_t startFrame;  // frames run before the routine starts
        uint64_t resumeFrame;
    };
    // The long waits at a step that is not exact in float (1/50) catch a clock that sums rounded deltas.
    const Case cases[] = {
        {1.0f, 1.0 / 60, 0, 60},   {0.5f, 1.0 / 60, 0, 30}, {1.0f, 1.0 / 60, 17, 77},
        {10.0f, 1.0 / 60, 0, 600}, {0.0f, 1.0 / 60, 0, 1},  {0.001f, 1.0 / 60, 5, 6},
        {0.25f, 1.0 / 30, 0, 8},   {2.0f, 0.1, 0, 20},      {5.0f, 1.0 / 50, 0, 250},
        {1.0f, 1.0 / 144, 0, 144}, {3.0f, 0.02, 10, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Wait(" << c.seconds << ") with step " << c.step << " from frame " << c.startFrame);
        Frames resumed;
        Engine engine;
        Runner* r = MakeRunner();
        for (uint64_t i = 0; i < c.startFrame; ++i) Frame(engine, c.step);
        r->StartRoutine(WaitThenNote(c.seconds, &resumed));
        // Five frames beyond the due one would expose a late or repeated resume, since the list
        // must hold exactly one entry.
        for (uint64_t i = 0; i < c.resumeFrame + 5; ++i) Frame(engine, c.step);
        EXPECT_EQ(resumed, Frames{c.resumeFrame});
    }
}

TEST(HostRoutine, WaitFollowsTheTimeScale) {
    Frames resumed;
    Engine engine;
    Runner* r = MakeRunner();
    // At half speed a frame of 1/60 s advances game time by 1/120 s, so one second takes 120
    // frames.
    engine.clock.timeScale = 0.5f;
    r->StartRoutine(WaitThenNote(1.0f, &resumed));
    for (int i = 0; i < 130; ++i) Frame(engine);
    EXPECT_EQ(resumed, Frames{120});

    engine.clock.timeScale = 0;
    r->StartRoutine(WaitThenNote(0.1f, &resumed));
    // At normal speed 0.1 s would be over after 6 frames, so 30 are ample to show that the wait is
    // held. The one entry left is from the first routine.
    for (int i = 0; i < 30; ++i) Frame(engine);
    EXPECT_EQ(resumed.size(), 1u) << "a stopped clock holds timed waits";
}

Routine Inner(Frames* frames) {
    frames->push_back(FrameNow());
    co_await NextFrame();
    frames->push_back(FrameNow());
    co_await Wait(0.09f);  // from frame 1 (t = 1/60), the first frame past t = 0.1067 is frame 7
    frames->push_back(FrameNow());
}

Routine Outer(Frames* frames, int* live) {
    Alive a(live);
    frames->push_back(FrameNow());
    co_await Inner(frames);
    frames->push_back(FrameNow());  // the same frame the inner one ended
    co_await NextFrame();
    frames->push_back(FrameNow());
}

TEST(HostRoutine, NestedRoutinesRunAsStepsOfTheOuterOne) {
    Frames frames;
    int live = 0;
    Engine engine;
    Runner* r = MakeRunner();
    r->StartRoutine(Outer(&frames, &live));
    EXPECT_EQ(frames, (Frames{0, 0}));
    for (int i = 0; i < 12; ++i) Frame(engine);
    // The outer routine notes frame 0 and the inner one does so at once as well. The inner one
    // notes 1 after its NextFrame and 7 after its timed wait; the outer one goes on in that same
    // frame 7 and notes 8 after its own NextFrame.
    EXPECT_EQ(frames, (Frames{0, 0, 1, 7, 7, 8}));
    EXPECT_EQ(live, 0);
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST(HostRoutine, ARoutineStartedDuringAFrameFirstResumesOnTheNext) {
    Frames frames;
    Engine engine;
    Runner* r = MakeRunner();
    auto noteTwice = [](Frames* f) -> Routine {
        f->push_back(FrameNow());
        co_await NextFrame();
        f->push_back(FrameNow());
        co_await Wait(0);
        f->push_back(FrameNow());
    };
    // The routine is started from Update in the middle of frame 3 and notes 3 immediately. The
    // frame in progress must not resume it a second time, so the next entries are 4 and, after
    // Wait(0), 5.
    r->onUpdate = [&](Runner& self) {
        if (FrameNow() == 3) self.StartRoutine(noteTwice(&frames));
    };
    for (int i = 0; i < 8; ++i) Frame(engine);
    EXPECT_EQ(frames, (Frames{3, 4, 5}));
}

Routine CountFrames(int* steps, int* live) {
    Alive a(live);
    for (;;) {
        // Counted before the wait, so the start itself makes one step and n frames bring the total
        // to n + 1.
        ++*steps;
        co_await NextFrame();
    }
}

TEST(HostRoutine, StopRoutineEndsItAndDestroysItsLocals) {
    int steps = 0, live = 0, otherSteps = 0, otherLive = 0;
    Engine engine;
    Runner* r = MakeRunner();
    RoutineHandle h = r->StartRoutine(CountFrames(&steps, &live));
    RoutineHandle other = r->StartRoutine(CountFrames(&otherSteps, &otherLive));
    EXPECT_NE(h, other);
    for (int i = 0; i < 3; ++i) Frame(engine);
    EXPECT_EQ(steps, 4);

    r->StopRoutine(h);
    EXPECT_EQ(live, 0) << "the locals go at once";
    EXPECT_EQ(engine.RoutineCount(), 1u);
    for (int i = 0; i < 3; ++i) Frame(engine);
    EXPECT_EQ(steps, 4);
    // One step at the start and one in each of six frames.
    EXPECT_EQ(otherSteps, 7) << "the other routine is untouched";

    r->StopRoutine(h);  // again, and a handle that names nothing: harmless
    r->StopRoutine(RoutineHandle{});
    r->StopAllRoutines();
    EXPECT_EQ(otherLive, 0);
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

// Restarts itself every few frames by stopping its own handle and starting a fresh copy.
class Restarter : public Component {
public:
    int starts = 0, live = 0, ranAfterStop = 0;
    RoutineHandle handle;
    bool stopAll = false;

    Routine Cycle() {
        Alive a(&live);
        ++starts;
        co_await Wait(0.05f);  // three frames
        // The stop must come before the handle is replaced. In the other order StopRoutine would
        // hit the successor, and this routine would run on.
        if (stopAll)
            StopAllRoutines();
        else
            StopRoutine(handle);
        handle = StartRoutine(Cycle());
        co_await NextFrame();  // a stopped routine goes no further than its next wait
        ++ranAfterStop;
    }
};

TEST(HostRoutine, ARoutineCanStopItselfAndStartItsSuccessor) {
    for (bool stopAll : {false, true}) {
        SCOPED_TRACE(stopAll ? "StopAllRoutines" : "StopRoutine(own handle)");
        Engine engine;
        SceneObject* obj = SceneObject::Create("Restarter");
        auto* r = obj->AddComponent<Restarter>();
        r->stopAll = stopAll;
        r->handle = r->StartRoutine(r->Cycle());
        for (int i = 0; i < 60; ++i) {
            Frame(engine);
            // A new cycle begins inside the old one, so for a moment two exist. By the end of each
            // frame the old one's locals must be gone and the successor still there.
            ASSERT_EQ(r->live, 1) << "frame " << i + 1;
            ASSERT_EQ(engine.RoutineCount(), 1u);
        }
        // One start before the first frame and one more every three frames: 1 + 60 / 3.
        EXPECT_EQ(r->starts, 21);
        EXPECT_EQ(r->ranAfterStop, 0);
        Destroy(obj);
        Frame(engine);
        EXPECT_EQ(engine.RoutineCount(), 0u);
    }
}

// Its routines record whether the component was still whole when their locals were destroyed.
class Keeper : public Component {
public:
    std::string label = "a keeper with a name long enough to live on the heap";
    std::vector<std::string>* seen = nullptr;
    int* live = nullptr;

    // The inner routine loops forever, so these locals are destroyed only when something outside
    // ends the routine.
    Routine Hold() {
        Witness w{this, seen};
        Alive a(live);
        co_await HoldInner();
    }

private:
    struct Witness {
        Component* keeper;
        std::vector<std::string>* seen;
        ~Witness() {
            // If the routines were ended as late as the destructor of the Component base, the
            // object would no longer count as a Keeper and the cast would give null, recorded as
            // "torn down".
            auto* k = dynamic_cast<Keeper*>(keeper);
            seen->push_back(k ? k->label : "torn down");
        }
    };
    Routine HoldInner() {
        Alive a(live);
        for (;;) co_await Wait(1.0f);
    }
};

TEST(HostRoutine, DestroyingTheOwnerEndsItsRoutinesWhileItIsStillWhole) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& parent, SceneObject& obj, Keeper& k)> destroy;
    };
    const Case cases[] = {
        {"the object", [](SceneObject&, SceneObject& o, Keeper&) { Destroy(&o); }},
        {"the component", [](SceneObject&, SceneObject&, Keeper& k) { Destroy(&k); }},
        {"the parent", [](SceneObject& p, SceneObject&, Keeper&) { Destroy(&p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        int live = 0;
        Engine engine;
        SceneObject* parent = SceneObject::Create("Parent");
        SceneObject* obj = SceneObject::Create("Obj", parent);
        auto* k = obj->AddComponent<Keeper>();
        k->seen = &seen;
        k->live = &live;
        k->StartRoutine(k->Hold());
        k->StartRoutine(k->Hold());
        Frame(engine);
        EXPECT_EQ(live, 4) << "two routines, each with a nested one";

        // Copied beforehand, because the component no longer exists when the comparison is made.
        const std::string label = k->label;
        c.destroy(*parent, *obj, *k);
        Frame(engine);
        EXPECT_EQ(live, 0);
        EXPECT_EQ(engine.RoutineCount(), 0u);
        // One entry for each of the two outer routines, both showing the intact label.
        EXPECT_EQ(seen, std::vector<std::string>(2, label));
    }
}

TEST(HostRoutine, RoutinesPauseWhileTheirOwnerIsInactive) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& parent, Runner& r, bool on)> set;
    };
    // Three ways to make the component inactive, which must all pause its routines alike.
    const Case cases[] = {
        {"object", [](SceneObject&, Runner& r, bool on) { r.Owner().SetActive(on); }},
        {"parent", [](SceneObject& p, Runner&, bool on) { p.SetActive(on); }},
        {"component", [](SceneObject&, Runner& r, bool on) { r.enabled = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int steps = 0, live = 0;
        Frames timed;
        Engine engine;
        SceneObject* parent = SceneObject::Create("Parent");
        Runner* r = MakeRunner(parent);
        r->StartRoutine(CountFrames(&steps, &live));
        r->StartRoutine(WaitThenNote(0.5f, &timed));  // due at frame 30
        for (int i = 0; i < 10; ++i) Frame(engine);
        EXPECT_EQ(steps, 11);

        c.set(*parent, *r, false);
        // The pause lasts from frame 10 to frame 40, so the timed wait falls due at frame 30 in
        // the middle of it.
        for (int i = 0; i < 30; ++i) Frame(engine);
        EXPECT_EQ(steps, 11);
        EXPECT_TRUE(timed.empty()) << "not even an expired wait runs while paused";
        EXPECT_EQ(live, 1) << "paused, not stopped";

        c.set(*parent, *r, true);
        Frame(engine);
        // Only one step is added: the 30 missed frames are not made up. The overdue wait also
        // resumes on frame 41, the first one after the pause.
        EXPECT_EQ(steps, 12);
        EXPECT_EQ(timed, Frames{41});
    }
}

}  // namespace
