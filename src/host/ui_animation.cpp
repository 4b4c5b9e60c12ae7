// Sampling clips, playing them on triggers, and firing their events.
#include "host/ui_animation.h"

#include <algorithm>
#include <cmath>

#include "host/engine.h"
#include "host/scene_object.h"
#include "host/ui_canvas.h"

// Plays keyframed clips on a scene object and its children. Play picks a clip by name, resets the
// time and writes the start pose; from the next frame on, Update advances the time, samples the
// curves, writes the values to their targets and then fires the events passed since the last step.
// Sampling finds the segment by key time and shapes it with ApplyEase. A clip must be added before
// a trigger or the entry clip can play it. Event handlers may restart or stop playback, so that is
// checked after each handler.
float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1 - t;
    switch (ease) {
        case Ease::LINEAR:
            return t;
        case Ease::EASE_IN:
            return t * t * t;
        case Ease::EASE_OUT:
            return 1 - u * u * u;
        case Ease::EASE_IN_OUT:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        case Ease::BACK_OUT: {
            // Runs a little past the end and settles back: a pop.
            constexpr float kOvershoot = 1.70158f;
            // With u = 1 - t this is 0 at t = 0 (1 - 2.70158 + 1.70158), about 1.088 at t = 0.5
            // and 1 at t = 1.
            return 1 + (kOvershoot + 1) * -u * u * u + kOvershoot * u * u;
        }
        case Ease::STEP:
            return t < 1 ? 0.0f : 1.0f;
    }
    return t;
}

// --- Clips ----------------------------------------------------------------------------

AnimationClip::Curve& AnimationClip::Curve::Key(float time, Vec2 value, Ease ease) {
    // Keys of equal time keep the order of the calls, so two keys at one time make a jump from the
    // first value to the second.
    auto at = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    keys.insert(at, {time, value, ease});
    return *this;
}

Vec2 AnimationClip::Curve::Sample(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The two checks above leave `time` strictly between the first and last key, so `next` is
    // neither begin nor end and `next - 1` exists.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    const float e = ApplyEase(b.ease, span > 0 ? (time - a.time) / span : 1);
    return a.value + (b.value - a.value) * e;
}

AnimationClip::Curve& AnimationClip::Track(Property property, std::string path) {
    for (Curve& c : curves)
        if (c.property == property && c.path == path) return c;
    // The reference returned points into `curves`, so a later Track that adds a curve may
    // invalidate it.
    curves.push_back({property, std::move(path), {}});
    return curves.back();
}

// --- The animator -------------------------------------------------------------------------

void Animator::AddClip(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    std::erase_if(_clips, [&](const auto& c) { return c->name == clip->name; });
    _clips.push_back(std::move(clip));
}

void Animator::AddTrigger(std::string trigger, std::string clipName) {
    _triggers.emplace_back(std::move(trigger), std::move(clipName));
}

void Animator::AddEvent(std::string_view clipName, float time, std::function<void()> handler) {
    _events.push_back({std::string(clipName), time, std::move(handler)});
}

const AnimationClip* Animator::FindClip(std::string_view name) const {
    for (const auto& c : _clips)
        if (c->name == name) return c.get();
    return nullptr;
}

bool Animator::SetTrigger(std::string_view trigger) {
    for (const auto& [name, clip] : _triggers)
        if (name == trigger) return Play(clip);
    return Play(trigger);
}

bool Animator::Play(std::string_view clipName) {
    const AnimationClip* clip = FindClip(clipName);
    if (!clip) return false;
    _playing = clip;
    _current = clip->name;
    _time = 0;
    // Below zero, so that an event at time 0 falls in the first range Update fires, (-1, next].
    _eventsFrom = -1;
    _startFrame = Engine::HasCurrent() ? GameClock().frameCount : 0;
    ++_plays;
    Apply(*clip, 0);
    return true;
}

void Animator::Awake() {
    if (!entryClip.empty()) Play(entryClip);
}

void Animator::Update() {
    if (!_playing || GameClock().frameCount == _startFrame) return;
    const AnimationClip& clip = *_playing;
    float next = _time + GameClock().deltaTime;
    if (clip.loop && clip.length > 0) {
        // With length 1, time 0.9 and a step of 0.3, next is 1.2: the events up to 1 fire, next
        // becomes 0.2, and the range restarts at -1 so that events at time 0 fire again on this
        // pass.
        while (next >= clip.length) {
            if (!FireEvents(_eventsFrom, clip.length)) return;
            next -= clip.length;
            _eventsFrom = -1;
        }
    } else {
        next = std::min(next, clip.length);
    }
    _time = next;
    Apply(clip, next);
    // A handler that called Play has already set a new time and range, which the lines below must
    // not overwrite.
    if (!FireEvents(_eventsFrom, next)) return;
    _eventsFrom = next;
    if (!clip.loop && next >= clip.length) _playing = nullptr;  // holds its last pose
}

bool Animator::FireEvents(float from, float to) {
    const uint64_t plays = _plays;
    // Handlers are copied out first, because one of them may add events and so move the vector
    // being walked.
    std::vector<std::pair<float, std::function<void()>>> due;
    for (const BoundEvent& e : _events) {
        if (e.clip != _current) continue;
        const float t = std::clamp(e.time, 0.0f, _playing->length);
        if (t > from && t <= to) due.emplace_back(t, e.handler);
    }
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [time, handler] : due) {
        handler();
        if (_plays != plays || !_playing) return false;
    }
    return true;
}

SceneObject* Animator::Target(const std::string& path) const {
    SceneObject* o = &Owner();
    size_t start = 0;
    while (o && start < path.size()) {
        // The last name has no '/' after it, so npos is cut to the size: "Panel/Icon" gives 0 to
        // 5, then 6 to 10. An empty path skips the loop and yields the owner.
        const size_t end = std::min(path.find('/', start), path.size());
        o = o->FindChild(path.substr(start, end - start));
        start = end + 1;
    }
    return o;
}

void Animator::Apply(const AnimationClip& clip, float time) {
    for (const AnimationClip::Curve& curve : clip.curves) {
        SceneObject* target = Target(curve.path);
        if (!target) continue;
        const Vec2 v = curve.Sample(time);
        switch (curve.property) {
            case AnimationClip::Property::SCALE:
                target->SetLocalScale({v.x, v.y, target->LocalScale().z});
                break;
            case AnimationClip::Property::ALPHA: {
                auto* group = target->GetComponent<CanvasGroup>();
                if (!group) group = target->AddComponent<CanvasGroup>();
                group->alpha = v.x;
                break;
            }
            case AnimationClip::Property::ANCHORED_POSITION:
                if (auto* rt = target->GetComponent<RectTransform>()) rt->anchoredPosition = v;
                break;
        }
    }
}
