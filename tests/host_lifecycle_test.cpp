// Component callbacks, templates and deferred destruction, seen through one frame at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/engine.h"
#include "host/log.h"
#include "host/templates.h"

namespace {

using Lines = std::vector<std::string>;

// What happened, in order. Take() hands over the lines so far and starts afresh.
struct Journal {
    // Probes in a test write to one shared vector, so the order between different objects is
    // recorded as well as the order within one.
    Lines lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // The exchange leaves an empty vector behind, so each check sees only what happened since the
    // last Take.
    Lines Take() { return std::exchange(lines, {}); }
    // Unlike Take this leaves the lines in place, so several counts can be made over the same
    // frames.
    size_t Count(const std::string& line) const {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

void Frame(Engine& engine) { engine.Tick(1.0 / 60, 1.0 / 60); }

// Notes every callback as "tag:Callback"; with `ticking` it also runs a routine noting "tag:routine" each
// frame.
class Probe : public Component {
public:
    Probe(Journal* journal, std::string tag, bool ticking = false)
        : _journal(journal), _tag(std::move(tag)), _ticking(ticking) {}

    void Awake() override {
        Note("Awake");
        // StartRoutine runs the coroutine at once up to its first wait, so a ticking probe logs
        // "routine" straight after "Awake", before any frame has passed.
        if (_ticking) StartRoutine(Tick());
    }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The loop has no exit of its own. It writes one line each time it is resumed and stops only
    // when the engine drops it, normally along with its component.
    Routine Tick() {
        for (;;) {
            Note("routine");
            co_await NextFrame();
        }
    }
    void Note(const char* what) { _journal->Add(_tag + ":" + what); }

    Journal* _journal;
    std::string _tag;
    bool _ticking;
};

// --- Callbacks -------------------------------------------------------------------

TEST(HostCallbacks, RunInOrderFrameAfterFrameWithRoutinesBetweenUpdateAndLateUpdate) {
    Journal j;
    Engine engine;
    SceneObject* hut = SceneObject::Create("Hut");
    hut->AddComponent<Probe>(&j, "hut", true);
    EXPECT_EQ(j.Take(), (Lines{"hut:Awake", "hut:routine"}))
        << "Awake at once, the routine up to its first wait";

    // Start is held back until the first frame. The routine was already waiting since Awake, so
    // this frame resumes it for its second line, between Update and LateUpdate.
    Frame(engine);
    EXPECT_EQ(j.Take(), (Lines{"hut:Start", "hut:Update", "hut:routine", "hut:LateUpdate"}));
    Frame(engine);
    EXPECT_EQ(j.Take(), (Lines{"hut:Update", "hut:routine", "hut:LateUpdate"})) << "Start runs once";

    // Destroy only queues the object: it still gets a complete frame, and OnDestroy comes after
    // its LateUpdate.
    Destroy(hut);
    Frame(engine);
    EXPECT_EQ(j.Take(), (Lines{"hut:Update", "hut:routine", "hut:LateUpdate", "hut:OnDestroy"}));
    Frame(engine);
    EXPECT_EQ(j.Take(), Lines{});
}

// A component that is not awake or not active yet: nothing runs until it is brought to life.
TEST(HostCallbacks, DormantComponentsWaitUntilTheyAreActive) {
    struct Case {
        const char* name;
        // True when Awake runs before the component falls dormant, so waking it later must not
        // call Awake again.
        bool awakeAtOnce;
        // Builds the probe and leaves it dormant; wake then undoes exactly the thing that held it
        // back.
        std::function<Probe*(SceneObject& parent, SceneObject& obj, Journal& j)> make;
        std::function<void(SceneObject& parent, SceneObject& obj, Probe& p)> wake;
    };
    const Case cases[] = {
        {"inactive object", false,
         [](SceneObject&, SceneObject& o, Journal& j) {
             // The object is switched off before the probe is added, which is what holds Awake
             // back; the other order is the last case.
             o.SetActive(false);
             return o.AddComponent<Probe>(&j, "p", true);
         },
         [](SceneObject&, SceneObject& o, Probe&) { o.SetActive(true); }},
        {"inactive parent", false,
         [](SceneObject& parent, SceneObject& o, Journal& j) {
             parent.SetActive(false);
             return o.AddComponent<Probe>(&j, "p", true);
         },
         [](SceneObject& parent, SceneObject&, Probe&) { parent.SetActive(true); }},
        {"moved out of an inactive parent", false,
         [](SceneObject& parent, SceneObject& o, Journal& j) {
             parent.SetActive(false);
             return o.AddComponent<Probe>(&j, "p", true);
         },
         [](SceneObject&, SceneObject& o, Probe&) { o.SetParent(nullptr); }},
        {"disabled component", true,
         [](SceneObject&, SceneObject& o, Journal& j) {
             Probe* p = o.AddComponent<Probe>(&j, "p", true);
             // AddComponent has already run Awake and the first routine step by now; disabling
             // stops only what would follow.
             p->enabled = false;
             return p;
         },
         [](SceneObject&, SceneObject&, Probe& p) { p.enabled = true; }},
        {"deactivated before its first frame", true,
         [](SceneObject&, SceneObject& o, Journal& j) {
             Probe* p = o.AddComponent<Probe>(&j, "p", true);
             // Awake has run but Start has not, so Start is still owed once the object is active
             // again.
             o.SetActive(false);
             return p;
         },
         [](SceneObject&, SceneObject& o, Probe&) { o.SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is declared before the engine and so outlives it. The engine's destructor
        // still calls OnDestroy on the living probes, and they write here.
        Journal j;
        Engine engine;
        SceneObject* parent = SceneObject::Create("Parent");
        SceneObject* obj = SceneObject::Create("Obj", parent);
        Probe* p = c.make(*parent, *obj, j);
        ASSERT_FALSE(p->IsActiveAndEnabled()) << "the case must leave the component dormant";
        // The routine line belongs with Awake, because Awake starts the routine and it runs to its
        // first wait.
        const Lines awake = {"p:Awake", "p:routine"};
        EXPECT_EQ(j.Take(), c.awakeAtOnce ? awake : Lines{});
        for (int i = 0; i < 3; ++i) Frame(engine);
        // A routine begun in Awake is held too, not just the callbacks. It is paused rather than
        // lost: it carries on in the first frame after waking.
        EXPECT_EQ(j.Take(), Lines{}) << "no Start, Update, LateUpdate or routine while dormant";

        c.wake(*parent, *obj, *p);
        EXPECT_EQ(j.Take(), c.awakeAtOnce ? Lines{} : awake) << "Awake once, when it becomes active";
        Frame(engine);
        // Start is expected in this frame in all five cases, even where Awake ran long before, and
        // the frame after must not repeat it.
        EXPECT_EQ(j.Take(), (Lines{"p:Start", "p:Update", "p:routine", "p:LateUpdate"}));
        Frame(engine);
        EXPECT_EQ(j.Take(), (Lines{"p:Update", "p:routine", "p:LateUpdate"}));
    }
}

// Creates an object and adds a component to its own object during one chosen pass of frame 1.
class Spawner : public Component {
public:
    enum class Pass { START, UPDATE, ROUTINE, LATE_UPDATE };
    Spawner(Journal* j, Pass pass) : _j(j), _pass(pass) {}

    void Awake() override {
        // The routine has to be started ahead of time and wait once. Code before its first wait
        // would run inside Awake, not in the routine pass of frame 1.
        if (_pass == Pass::ROUTINE) StartRoutine(SpawnNextFrame());
    }
    void Start() override { SpawnIf(Pass::START); }
    void Update() override { SpawnIf(Pass::UPDATE); }
    void LateUpdate() override { SpawnIf(Pass::LATE_UPDATE); }

private:
    Routine SpawnNextFrame() {
        co_await NextFrame();
        SpawnIf(Pass::ROUTINE);
    }
    void SpawnIf(Pass pass) {
        // Update and LateUpdate come round every frame, so without the flag the spawner would add
        // two more probes each time.
        if (pass != _pass || _done) return;
        _done = true;
        // Written before the creations, so the Awake lines after it show that Awake runs inside
        // AddComponent even in the middle of a pass.
        _j->Add("spawn");
        SceneObject::Create("Late")->AddComponent<Probe>(_j, "new");
        // Adding to its own object grows the component list of an object the engine is working
        // through at that moment, a different case from a new object.
        Owner().AddComponent<Probe>(_j, "added");
    }
    Journal* _j;
    Pass _pass;
    bool _done = false;
};

TEST(HostCallbacks, WhatIsCreatedDuringAPassJoinsFromTheNextFrame) {
    using Pass = Spawner::Pass;
    const std::pair<Pass, const char*> passes[] = {{Pass::START, "Start"},
                                                   {Pass::UPDATE, "Update"},
                                                   {Pass::ROUTINE, "routine"},
                                                   {Pass::LATE_UPDATE, "LateUpdate"}};
    for (auto [pass, name] : passes) {
        SCOPED_TRACE(name);
        Journal j;
        Engine engine;
        SceneObject::Create("Spawner")->AddComponent<Spawner>(&j, pass);
        Frame(engine);
        // The exact list also rules out later passes of the same frame: a probe made during Start
        // must not get that frame's Update or LateUpdate.
        EXPECT_EQ(j.Take(), (Lines{"spawn", "new:Awake", "added:Awake"}));
        Frame(engine);
        Lines next = j.Take();
        for (const char* tag : {"new", "added"}) {
            std::string t = tag;
            // Gives the position of the first match, or the list's length when the line is
            // missing. The counts below are checked as well, because a missing line would
            // otherwise pass as a late one.
            auto at = [&](const char* what) {
                return std::find(next.begin(), next.end(), t + ":" + what) - next.begin();
            };
            EXPECT_EQ(std::count(next.begin(), next.end(), t + ":Start"), 1) << tag;
            EXPECT_EQ(std::count(next.begin(), next.end(), t + ":Update"), 1) << tag;
            EXPECT_EQ(std::count(next.begin(), next.end(), t + ":LateUpdate"), 1) << tag;
            EXPECT_LT(at("Start"), at("Update"));
            EXPECT_LT(at("Update"), at("LateUpdate"));
        }
    }
}

// --- Templates ----------------------------------------------------------------------

// Remembers what it saw when it woke, and counts what ran.
class Tower : public Component {
public:
    int range = 0;
    // -1 differs from the default range 0 and from the builder's 7 and 3, so it shows whether
    // Awake ran and what it saw.
    int rangeAtAwake = -1;
    int awakes = 0, starts = 0, updates = 0, routineSteps = 0;

    void Awake() override {
        ++awakes;
        rangeAtAwake = range;
        StartRoutine(Watch());
    }
    void Start() override { ++starts; }
    void Update() override { ++updates; }

private:
    Routine Watch() {
        for (;;) {
            // Counted before the wait, so the total is one from Awake plus one for each frame run
            // since.
            ++routineSteps;
            co_await NextFrame();
        }
    }
};

void RegisterTowerTemplate() {
    // Several tests register the same name, so they rely on a repeated registration being accepted
    // and building the same thing.
    Templates::Register("HostTest.Tower", [](SceneObject& root) {
        root.AddComponent<Tower>()->range = 7;  // set after AddComponent: Awake must still see it
        root.SetLocalPosition({1, 2, 3});
        root.SetLocalRotation(Quat::Euler(0, 90, 0));
        root.SetLocalScale({2, 2, 2});
        SceneObject* flag = SceneObject::Create("Flag", &root);
        flag->AddComponent<Tower>()->range = 3;
        // An explicit activation inside the builder must not wake the flag early, nor bring it to
        // life while the instance above it is inactive.
        flag->SetActive(true);
    });
}

TEST(HostTemplates, AwakeRunsOnceTheBuilderHasFinished) {
    RegisterTowerTemplate();
    Engine engine;
    ASSERT_TRUE(Templates::Has("HostTest.Tower"));
    SceneObject* tower = CreateInstance(Templates::Get("HostTest.Tower"), nullptr, true);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->name, "HostTest.Tower");
    Tower* top = tower->GetComponent<Tower>();
    Tower* flag = tower->FindChild("Flag")->GetComponent<Tower>();
    // Both levels are checked, since the child was made and filled in after the root's component.
    for (Tower* t : {top, flag}) {
        EXPECT_EQ(t->awakes, 1);
        EXPECT_EQ(t->rangeAtAwake, t->range) << "Awake sees the fields the builder set";
        EXPECT_EQ(t->routineSteps, 1);
    }
    Frame(engine);
    EXPECT_EQ(top->starts, 1);
    EXPECT_EQ(top->updates, 1);
    EXPECT_EQ(flag->updates, 1);
}

TEST(HostTemplates, AnInactiveInstanceRunsNothingUntilActivated) {
    RegisterTowerTemplate();
    Engine engine;
    SceneObject* camp = SceneObject::Create("Camp");
    SceneObject* tower = CreateInstance(Templates::Get("HostTest.Tower"), camp, false);
    ASSERT_NE(tower, nullptr);
    EXPECT_FALSE(tower->ActiveSelf());
    EXPECT_EQ(tower->Parent(), camp);
    Tower* top = tower->GetComponent<Tower>();
    Tower* flag = tower->FindChild("Flag")->GetComponent<Tower>();
    for (int i = 0; i < 5; ++i) Frame(engine);
    for (Tower* t : {top, flag}) {
        // No counter can fall below zero, so a sum of zero means that each of them is zero.
        EXPECT_EQ(t->awakes + t->starts + t->updates + t->routineSteps, 0);
    }
    EXPECT_EQ(engine.RoutineCount(), 0u);

    // Activating the root has to reach the flag as well, which was never switched on separately
    // after the build.
    tower->SetActive(true);
    for (Tower* t : {top, flag}) {
        EXPECT_EQ(t->awakes, 1);
        EXPECT_EQ(t->rangeAtAwake, t->range);
    }
    Frame(engine);
    Frame(engine);
    for (Tower* t : {top, flag}) {
        EXPECT_EQ(t->starts, 1);
        EXPECT_EQ(t->updates, 2);
        // One step from Awake and one for each of the two frames.
        EXPECT_EQ(t->routineSteps, 3);
    }
}

TEST(HostTemplates, TheBuildersLocalTransformIsKeptUnderTheNewParent) {
    RegisterTowerTemplate();
    Engine engine;
    SceneObject* camp = SceneObject::Create("Camp");
    // The camp has a position, turn and scale of its own, so a builder's transform taken as a
    // world one would give different local values below.
    camp->SetLocalPosition({10, 0, 0});
    camp->SetLocalRotation(Quat::Euler(0, 90, 0));
    camp->SetLocalScale({2, 2, 2});
    SceneObject* tower = CreateInstance(Templates::Get("HostTest.Tower"), camp, true);
    ASSERT_NE(tower, nullptr);
    // An exact zero is asked for because the local values should be kept as given, not recomputed
    // from world space, which would leave rounding errors.
    EXPECT_EQ(Vec3::Distance(tower->LocalPosition(), {1, 2, 3}), 0.0f);
    EXPECT_EQ(Vec3::Distance(tower->LocalScale(), {2, 2, 2}), 0.0f);
    // (1, 2, 3) scaled by 2 and turned a quarter about y, then moved by (10, 0, 0).
    EXPECT_LT(Vec3::Distance(tower->WorldPosition(), {16, 4, -2}), 1e-4f);
    // The tower's quarter turn on top of the camp's makes a half turn, so +z becomes -z. The
    // result still has length 1 although both objects are scaled by 2: directions ignore scale.
    EXPECT_LT(Vec3::Distance(tower->TransformDirection({0, 0, 1}), {0, 0, -1}), 1e-4f);
}

TEST(HostTemplates, AnUnknownTemplateMakesNothing) {
    Engine engine;
    LogCapture log;
    EXPECT_FALSE(Templates::Has("HostTest.NoSuchThing"));
    // Get hands back something that CreateInstance accepts even for an unknown name, so the
    // failure shows up as a null object and a log line.
    EXPECT_EQ(CreateInstance(Templates::Get("HostTest.NoSuchThing"), nullptr, true), nullptr);
    // The failed call must not leave a half-made object among the roots.
    EXPECT_EQ(engine.RootCount(), 0u);
    EXPECT_TRUE(log.Contains("Unknown template: HostTest.NoSuchThing"));
}

// --- Destruction ----------------------------------------------------------------------

// Destroys its target during Update of one frame and checks the target is still whole afterwards.
class Executioner : public Component {
public:
    Ref<SceneObject> target;
    // The first Tick counts as frame 1, so by default the target goes in the very first Update.
    uint64_t onFrame = 1;
    bool stillWhole = false;

    void Update() override {
        // Acting on a single frame matters: the target is destroyed at the end of it, and the
        // empty Ref turns later calls away as well.
        if (GameClock().frameCount != onFrame || !target) return;
        SceneObject* t = target.Get();
        Destroy(t);
        Destroy(t);  // twice is harmless
        t->SetLocalPosition({5, 0, 0});
        // After Destroy the object is only marked: the Ref still resolves, the component and child
        // are still attached, and moving it works. The victim has no parent, so its world x equals
        // the local 5.
        stillWhole = t->IsDestroyQueued() && target && t->GetComponent<Probe>() && t->ChildCount() == 1 &&
                     t->WorldPosition().x == 5;
    }
};

TEST(HostDestroy, AnObjectWorksUntilTheEndOfTheFrameThenEveryRefIsEmpty) {
    Journal j;
    Engine engine;
    // The executioner comes first so that the victim's own passes follow its Destroy.
    auto* axe = SceneObject::Create("Axe")->AddComponent<Executioner>();
    SceneObject* victim = SceneObject::Create("Victim");
    Probe* victimProbe = victim->AddComponent<Probe>(&j, "victim", true);
    SceneObject* child = SceneObject::Create("Child", victim);
    Probe* childProbe = child->AddComponent<Probe>(&j, "child");
    axe->target = victim;
    Ref<SceneObject> victimRef = victim, childRef = child;
    Ref<Probe> victimProbeRef = victimProbe, childProbeRef = childProbe;
    // Counted with everything alive. Objects and components each take an entry, so the victim, its
    // child and their two probes make the four subtracted below.
    const size_t liveBefore = ObjectTable::LiveCount();
    // Drops the Awake lines and the routine's first step, leaving only the frame under test.
    j.Take();

    Frame(engine);
    EXPECT_TRUE(axe->stillWhole);
    Lines frame = j.Take();
    for (const char* line : {"victim:Update", "victim:routine", "victim:LateUpdate", "child:LateUpdate",
                             "victim:OnDestroy", "child:OnDestroy"})
        EXPECT_EQ(std::count(frame.begin(), frame.end(), line), 1) << line;
    auto at = [&](const char* line) { return std::find(frame.begin(), frame.end(), line) - frame.begin(); };
    // The two checks are crossed on purpose: each object is freed only after the other's
    // LateUpdate, so freeing waits for the whole pass and not just for the object's own turn.
    EXPECT_GT(at("victim:OnDestroy"), at("child:LateUpdate")) << "freed after LateUpdate";
    EXPECT_GT(at("child:OnDestroy"), at("victim:LateUpdate"));

    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(victimProbeRef);
    EXPECT_FALSE(childProbeRef);
    EXPECT_EQ(victimRef.Get(), nullptr);
    EXPECT_EQ(engine.RootCount(), 1u);
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore - 4);
    // The victim's routine was suspended in an endless loop, so it can only have been dropped
    // together with its component.
    EXPECT_EQ(engine.RoutineCount(), 0u);

    // Another frame shows that the engine kept no pointer to the freed components in its update
    // lists.
    Frame(engine);
    EXPECT_EQ(j.Take(), Lines{});
}

// Every order of destroying the same things twice, or a part and its whole, calls OnDestroy once.
TEST(HostDestroy, OverlappingDestroysCallOnDestroyOnce) {
    enum Part { PARENT, CHILD, PARENT_PROBE, CHILD_PROBE };
    struct Case {
        const char* name;
        std::vector<Part> destroyed;  // in this order, in the same frame
        // The child's probe has no flag of its own, because in each of these cases it shares the
        // child's fate.
        bool parentSurvives, childSurvives, parentProbeSurvives;
    };
    const Case cases[] = {
        {"object twice", {PARENT, PARENT}, false, false, false},
        {"component twice", {PARENT_PROBE, PARENT_PROBE}, true, true, false},
        {"component then object", {PARENT_PROBE, PARENT}, false, false, false},
        {"object then component", {PARENT, PARENT_PROBE}, false, false, false},
        {"child then parent", {CHILD, PARENT}, false, false, false},
        {"parent then child", {PARENT, CHILD}, false, false, false},
        {"child's component then parent", {CHILD_PROBE, PARENT}, false, false, false},
        {"child only", {CHILD}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        Engine engine;
        SceneObject* parent = SceneObject::Create("Parent");
        Probe* parentProbe = parent->AddComponent<Probe>(&j, "parent");
        SceneObject* child = SceneObject::Create("Child", parent);
        Probe* childProbe = child->AddComponent<Probe>(&j, "child");
        // The raw pointers may dangle after the frame; these Refs are how the test can ask what is
        // left.
        Ref<SceneObject> parentRef = parent, childRef = child;
        Ref<Probe> parentProbeRef = parentProbe, childProbeRef = childProbe;

        for (Part part : c.destroyed) {
            switch (part) {
                case PARENT:
                    Destroy(parent);
                    break;
                case CHILD:
                    Destroy(child);
                    break;
                case PARENT_PROBE:
                    Destroy(parentProbe);
                    break;
                case CHILD_PROBE:
                    Destroy(childProbe);
                    break;
            }
        }
        Frame(engine);
        // The second frame tells survivors from the rest: what was destroyed still updates in the
        // first frame and then stops, giving one Update against two.
        Frame(engine);
        // The engine is still alive here, so a survivor has had no OnDestroy yet; that comes when
        // the engine shuts down.
        EXPECT_EQ(j.Count("parent:OnDestroy"), c.parentProbeSurvives ? 0u : 1u);
        EXPECT_EQ(j.Count("child:OnDestroy"), c.childSurvives ? 0u : 1u);
        EXPECT_EQ(static_cast<bool>(parentRef), c.parentSurvives);
        EXPECT_EQ(static_cast<bool>(childRef), c.childSurvives);
        EXPECT_EQ(static_cast<bool>(parentProbeRef), c.parentProbeSurvives);
        EXPECT_EQ(static_cast<bool>(childProbeRef), c.childSurvives);
        // The raw parent pointer may be followed only when the parent was expected to survive.
        if (c.parentSurvives) {
            // Destroying a component alone must also take it off its object, so the lookup comes
            // back null instead of finding a freed probe.
            EXPECT_EQ(parent->GetComponent<Probe>(), c.parentProbeSurvives ? parentProbe : nullptr);
            EXPECT_EQ(parent->ChildCount(), c.childSurvives ? 1u : 0u);
        }
        // What survives goes on running.
        EXPECT_EQ(j.Count("parent:Update"), c.parentProbeSurvives ? 2u : 1u);
        EXPECT_EQ(j.Count("child:Update"), c.childSurvives ? 2u : 1u);
    }
}

// Destroys the next link when it goes, and counts its own OnDestroy.
class Link : public Component {
public:
    explicit Link(int* count) : _count(count) {}
    Ref<SceneObject> next;
    void OnDestroy() override {
        ++*_count;
        // A Ref goes empty once its object is freed, so a loop in the chain ends here or in a
        // Destroy of something already queued.
        if (next) Destroy(next.Get());
        Destroy(&Owner());  // already queued: harmless
    }

private:
    int* _count;
};

TEST(HostDestroy, OnDestroyThatDestroysOthersIsFlushedInTheSameFrame) {
    int count = 0;
    Engine engine;
    // a -> b -> c -> (b's child) -> a again: a chain that loops back on itself.
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    SceneObject* c = SceneObject::Create("C");
    // This child is reached twice, once as part of b and once through c's link, and must still be
    // counted once.
    SceneObject* bChild = SceneObject::Create("BChild", b);
    SceneObject* bystander = SceneObject::Create("Bystander");
    Link* la = a->AddComponent<Link>(&count);
    Link* lb = b->AddComponent<Link>(&count);
    Link* lc = c->AddComponent<Link>(&count);
    Link* lbc = bChild->AddComponent<Link>(&count);
    la->next = b;
    lb->next = c;
    lc->next = bChild;
    // Closes the loop. Following it must neither revive a nor count it again.
    lbc->next = a;
    Ref<SceneObject> refs[] = {a, b, c, bChild};

    Destroy(a);
    // A single frame has to finish the chain, so the queue is worked through until OnDestroy adds
    // nothing more, not just once over its starting contents.
    Frame(engine);
    for (auto& r : refs) EXPECT_FALSE(r);
    EXPECT_EQ(count, 4) << "each OnDestroy exactly once";
    EXPECT_EQ(engine.RootCount(), 1u);
    EXPECT_EQ(engine.Root(0), bystander);
}

TEST(HostDestroy, ShuttingTheEngineDownCallsOnDestroyAndFreesEverything) {
    const size_t liveBefore = ObjectTable::LiveCount();
    Journal j;
    // Declared outside the engine's scope so that it can be checked after the engine is gone.
    Ref<SceneObject> hut;
    {
        Engine engine;
        hut = SceneObject::Create("Hut");
        hut->AddComponent<Probe>(&j, "hut", true);
        SceneObject::Create("Door", hut.Get())->AddComponent<Probe>(&j, "door");
        Frame(engine);
        j.Take();
    }
    // Nothing is asked about the order in which a parent and its child are torn down, only that
    // each gets one call.
    EXPECT_THAT(j.Take(), ::testing::UnorderedElementsAre("hut:OnDestroy", "door:OnDestroy"));
    EXPECT_FALSE(hut);
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore);
}

// Leaves smoke behind when it goes; the smoke drifts in a routine until it is destroyed in turn.
class Smoke : public Component {
public:
    Smoke(Journal* j, int* embers) : _j(j), _embers(embers) {}
    void Awake() override { StartRoutine(Drift()); }
    void OnDestroy() override { _j->Add("smoke:OnDestroy"); }

private:
    // Counts living routine frames: the constructor adds one and the destructor takes it away, so
    // the count returns to zero only if each coroutine's locals were really destroyed.
    struct Ember {
        int* n;
        explicit Ember(int* count) : n(count) { ++*n; }
        ~Ember() { --*n; }
    };
    Routine Drift() {
        // The loop below never ends, so this local is destroyed only when the suspended coroutine
        // itself is. A frame that leaked would leave the count above zero.
        Ember e(_embers);
        for (;;) co_await NextFrame();
    }
    Journal* _j;
    int* _embers;
};

class Smoulder : public Component {
public:
    Smoulder(Journal* j, int* embers) : _j(j), _embers(embers) {}
    void OnDestroy() override {
        _j->Add("hut:OnDestroy");
        // During shutdown this makes a new root while the old ones are being freed, and its Awake
        // starts a routine in the closing engine.
        SceneObject::Create("Smoke")->AddComponent<Smoke>(_j, _embers);
    }

private:
    Journal* _j;
    int* _embers;
};

TEST(HostDestroy, ObjectsLeftBehindByOnDestroyDuringShutdownAreFreedToo) {
    const size_t liveBefore = ObjectTable::LiveCount();
    Journal j;
    int embers = 0;
    {
        Engine engine;
        SceneObject::Create("Hut")->AddComponent<Smoulder>(&j, &embers);
        Frame(engine);
    }
    // The smoke did not exist when shutdown began, so one pass over the objects known at that
    // point would miss its OnDestroy.
    EXPECT_EQ(j.Take(), (Lines{"hut:OnDestroy", "smoke:OnDestroy"}));
    EXPECT_EQ(embers, 0) << "the smoke's routine ended with it";
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore);
}

// Rises again, with fresh smoke, every time it is destroyed.
class Phoenix : public Component {
public:
    Phoenix(Journal* j, int* embers) : _j(j), _embers(embers) {}
    // Each death leaves one living successor, so tearing down until nothing is left would never
    // finish. Shutdown needs a limit on its rounds and must still free the last generation.
    void OnDestroy() override {
        SceneObject* next = SceneObject::Create("Phoenix");
        next->AddComponent<Phoenix>(_j, _embers);
        next->AddComponent<Smoke>(_j, _embers);
    }

private:
    Journal* _j;
    int* _embers;
};

TEST(HostDestroy, ShutdownEndsEvenWhenOnDestroyKeepsRespawning) {
    const size_t liveBefore = ObjectTable::LiveCount();
    Journal j;
    int embers = 0;
    LogCapture log;
    {
        Engine engine;
        // The first phoenix carries no smoke. Any smoke line in the journal therefore comes from a
        // respawned one, which shows that shutdown went round at least once more.
        SceneObject::Create("Phoenix")->AddComponent<Phoenix>(&j, &embers);
        Frame(engine);
    }
    EXPECT_GT(j.Count("smoke:OnDestroy"), 0u);
    EXPECT_EQ(embers, 0);
    // Nothing may leak when the engine gives up on the respawning: the last phoenix and its smoke
    // have to leave the table too.
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore);
    // The count is exact, so the error is logged once for the shutdown and not once for each
    // round.
    EXPECT_EQ(log.Lines().size(), 1u) << "one error line says what happened";
}

TEST(HostDestroy, ASlotWhoseGenerationWouldWrapIsRetired) {
    Engine engine;
    constexpr uint32_t kLast = std::numeric_limits<uint32_t>::max();
    // It has no components, so destroying it frees exactly one slot and the next object can be
    // expected to land there.
    SceneObject* first = SceneObject::Create("First");
    Ref<SceneObject> firstRef = first;
    // The index is read while the object is alive; after the frame the pointer may no longer be
    // followed.
    const uint32_t slot = first->Id().index;
    Destroy(first);
    Frame(engine);
    ASSERT_FALSE(firstRef);

    // The slot is free at this point, and the forced value becomes the generation of the next
    // object placed in it. This saves four billion rounds of reuse.
    ObjectTable::ForceGeneration(slot, kLast);
    SceneObject* last = SceneObject::Create("Last");  // takes the slot freed most recently
    // The rest of the test means nothing if the object landed in another slot, so these two stop
    // it at once.
    ASSERT_EQ(last->Id().index, slot);
    ASSERT_EQ(last->Id().generation, kLast);
    Ref<SceneObject> lastRef = last;
    EXPECT_EQ(lastRef.Get(), last);
    // Freeing it would step the generation from 4294967295 round to 0, and after enough reuse old
    // ids could match new objects.
    Destroy(last);
    Frame(engine);

    EXPECT_FALSE(lastRef) << "a stale Ref stays empty";
    EXPECT_FALSE(firstRef);
    // Neither the last generation nor the wrapped value 0 may find anything in the retired slot.
    EXPECT_EQ(ObjectTable::Lookup(ObjectId{slot, kLast}), nullptr);
    EXPECT_EQ(ObjectTable::Lookup(ObjectId{slot, 0}), nullptr);
    for (int i = 0; i < 4; ++i) {
        SceneObject* next = SceneObject::Create("Next");
        EXPECT_NE(next->Id().index, slot) << "the retired slot is never handed out again";
        // Generation 0 is never given to a living object, so an id holding it cannot match one.
        EXPECT_NE(next->Id().generation, 0u);
        EXPECT_FALSE(lastRef);
    }
}

}  // namespace
