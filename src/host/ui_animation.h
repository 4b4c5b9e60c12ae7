// Widget animation: clips of keyframed scale, alpha and anchored position, played by an
// Animator when a named trigger is pulled, with events bound at clip times.
//
//   auto show = std::make_shared<AnimationClip>("show", 0.25f);
//   show->Track(AnimationClip::Property::SCALE).Key(0, {0.6f, 0.6f}).Key(0.25f, {1, 1}, Ease::BACK_OUT);
//   auto* animator = window->AddComponent<Animator>();
//   animator->AddClip(show);  animator->AddClip(hide);  animator->entryClip = "show";
//   animator->AddEvent("hide", 0.2f, window, &WindowScript::Close);   // at the end of "hide"
//   animator->SetTrigger("hide");
//
// Clips are shared data (one clip may serve every button of a kind); events are bound per
// animator. A trigger plays the clip it names (or the clip AddTrigger tied it to) from its
// start: the start pose is applied at once and time runs from the next frame on, in game
// time (the clock routines wait on), so a clip and a routine's Wait keep in step. An event
// fires once each time playback passes its time, in time order; a clip holds its last pose
// when it ends. Alpha is written to a CanvasGroup on the target (added when missing).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/object.h"

class SceneObject;

// How a segment between two keys runs; given on the key the segment ends at.
enum class Ease { LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT, BACK_OUT, STEP };
float ApplyEase(Ease ease, float t);

class AnimationClip {
public:
    enum class Property { SCALE, ALPHA, ANCHORED_POSITION };
    struct Keyframe {
        float time = 0;
        Vec2 value;  // alpha uses x
        Ease ease = Ease::LINEAR;
    };
    struct Curve {
        Property property = Property::SCALE;
        std::string path;  // child names from the animator's object, '/' between; "" is itself
        std::vector<Keyframe> keys;  // in time order
        Curve& Key(float time, Vec2 value, Ease ease = Ease::LINEAR);
        Curve& Key(float time, float value, Ease ease = Ease::LINEAR) { return Key(time, {value, value}, ease); }
        Vec2 Sample(float time) const;
    };

    AnimationClip(std::string clipName, float clipLength, bool looping = false)
        : name(std::move(clipName)), length(clipLength), loop(looping) {}

    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<Curve> curves;

    Curve& Track(Property property, std::string path = "");
};

class Animator : public Component {
public:
    std::string entryClip;  // played when the animator wakes; none when empty

    void AddClip(std::shared_ptr<const AnimationClip> clip);
    // Pulling `trigger` plays `clipName` (without this, a trigger plays the clip of its name).
    void AddTrigger(std::string trigger, std::string clipName);
    // Calls `handler` each time playback of `clipName` passes `time` (clamped to the clip).
    void AddEvent(std::string_view clipName, float time, std::function<void()> handler);
    template <class T>
    void AddEvent(std::string_view clipName, float time, T* target, void (T::*method)()) {
        static_assert(std::is_base_of_v<Object, T>);
        AddEvent(clipName, time, [ref = Ref<T>(target), method] {
            if (T* t = ref.Get()) (t->*method)();
        });
    }

    // Plays the trigger's clip from its start; false when it names no clip.
    bool SetTrigger(std::string_view trigger);
    bool Play(std::string_view clipName);
    void Stop() { _playing = nullptr; }

    bool IsPlaying() const { return _playing != nullptr; }
    // The clip playing (or last played), and how far into it.
    const std::string& CurrentClip() const { return _current; }
    float CurrentTime() const { return _time; }

    void Awake() override;
    void Update() override;

private:
    struct BoundEvent {
        std::string clip;
        float time = 0;
        std::function<void()> handler;
    };
    const AnimationClip* FindClip(std::string_view name) const;
    void Apply(const AnimationClip& clip, float time);
    SceneObject* Target(const std::string& path) const;
    // Fires the events of the playing clip with times in (from, to]; false when one of them
    // started another clip (or stopped this one).
    bool FireEvents(float from, float to);

    std::vector<std::shared_ptr<const AnimationClip>> _clips;
    std::vector<std::pair<std::string, std::string>> _triggers;
    std::vector<BoundEvent> _events;
    const AnimationClip* _playing = nullptr;
    std::string _current;
    float _time = 0;
    float _eventsFrom = -1;  // events after this time are still to come (-1: from the start)
    uint64_t _startFrame = 0;
    uint64_t _plays = 0;  // counts Play calls, so an event that restarts playback is noticed
};
