// Scene objects: hierarchy, active flags, transforms and attaching components.
#include "host/scene_object.h"

#include "host/engine.h"
#include "host/log.h"

SceneObject::~SceneObject() {
    // Components go first so that their destructors still see a whole object.
    while (!_components.empty()) _components.pop_back();
    while (!_children.empty()) _children.pop_back();
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    Engine& engine = parent ? *parent->_engine : Engine::Current();
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
    object->_engine = &engine;
    if (!parent) return engine.AddRoot(std::move(object));
    object->_parent = parent;
    parent->_children.push_back(std::move(object));
    return parent->_children.back().get();
}

// --- Active flags -------------------------------------------------------------

// The answer is asked for every component every frame and changes seldom, so it is remembered
// until a flag or a parent changes above it. Whatever is forgotten is forgotten below it too
// (an answer is only ever worked out through its parents'), so forgetting stops there.
bool SceneObject::RefreshActiveInHierarchy() const {
    _activeInHierarchy = _activeSelf && (!_parent || _parent->ActiveInHierarchy());
    _activeKnown = true;
    return _activeInHierarchy;
}

void SceneObject::ForgetActiveInHierarchy() {
    if (!_activeKnown) return;
    _activeKnown = false;
    for (auto& c : _children) c->ForgetActiveInHierarchy();
}

bool SceneObject::IsLeaving() const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (o->IsDestroyQueued()) return true;
    return false;
}

void SceneObject::SetActive(bool active) {
    _activeSelf = active;
    ForgetActiveInHierarchy();
    if (active && !BeingBuilt() && ActiveInHierarchy()) _engine->WakeTree(this);
}

bool SceneObject::BeingBuilt() const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (o->_building) return true;
    return false;
}

// --- Hierarchy ----------------------------------------------------------------

namespace {
// The scale an object shows in the world: its own times its parents'. Exact for the
// game's uniform and axis-aligned scales; with rotated non-uniform parents it is the
// usual approximation, as no single local scale could keep such a shape anyway.
Vec3 ChainScale(const SceneObject* o) {
    Vec3 s{1, 1, 1};
    for (; o; o = o->Parent()) s = Vec3::Scale(s, o->LocalScale());
    return s;
}

float SafeDivide(float a, float b) { return b != 0.0f ? a / b : a; }
}  // namespace

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    for (const SceneObject* o = parent; o; o = o->_parent) {
        if (o == this) {
            Log::Error("An object cannot become a child of itself or of its own children: " + name);
            return;
        }
    }
    Vec3 worldPos = WorldPosition();
    Quat worldRot = WorldRotation();
    Vec3 worldScale = ChainScale(this);
    std::unique_ptr<SceneObject> owned = _engine->Detach(this);
    if (!owned) return;
    ForgetActiveInHierarchy();
    if (parent) {
        _parent = parent;
        parent->_children.push_back(std::move(owned));
    } else {
        _engine->AddRoot(std::move(owned));
    }
    if (worldPositionStays) {
        Vec3 parentScale = ChainScale(_parent);
        SetLocalScale({SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                       SafeDivide(worldScale.z, parentScale.z)});
        SetWorldPosition(worldPos);
        SetWorldRotation(worldRot);
    }
    MarkChanged();
    if (!BeingBuilt() && ActiveInHierarchy()) _engine->WakeTree(this);
}

SceneObject* SceneObject::FindChild(const std::string& childName) const {
    for (const auto& c : _children)
        if (c->name == childName) return c.get();
    return nullptr;
}

// --- Transform ----------------------------------------------------------------

namespace {
uint64_t g_transformStamp = 0;
}  // namespace

void SceneObject::MarkChanged() {
    hasChanged = true;
    _transformStamp = ++g_transformStamp;
    for (auto& c : _children) c->MarkChanged();
}

void SceneObject::SetLocalPosition(Vec3 p) {
    _localPosition = p;
    MarkChanged();
}

void SceneObject::SetLocalRotation(Quat r) {
    _localRotation = r;
    MarkChanged();
}

void SceneObject::SetLocalScale(Vec3 s) {
    _localScale = s;
    MarkChanged();
}

Mat4 SceneObject::LocalToWorld() const {
    const uint64_t stamp = _transformStamp + 1;
    if (_worldStamp != stamp) {
        const Mat4 local = Mat4::TRS(_localPosition, _localRotation, _localScale);
        _world = _parent ? _parent->LocalToWorld() * local : local;
        _worldStamp = stamp;
    }
    return _world;
}

Vec3 SceneObject::WorldPosition() const { return _parent ? _parent->TransformPoint(_localPosition) : _localPosition; }

void SceneObject::SetWorldPosition(Vec3 p) {
    SetLocalPosition(_parent ? _parent->LocalToWorld().Inverse().MultiplyPoint(p) : p);
}

Quat SceneObject::WorldRotation() const { return _parent ? _parent->WorldRotation() * _localRotation : _localRotation; }

void SceneObject::SetWorldRotation(Quat r) {
    SetLocalRotation(_parent ? _parent->WorldRotation().Inverse() * r : r);
}

// --- Components ---------------------------------------------------------------

void SceneObject::AttachComponent(std::unique_ptr<Component> c, bool wantsUpdate, bool wantsLateUpdate) {
    Component* raw = c.get();
    raw->_owner = this;
    raw->_wantsUpdate = wantsUpdate;
    raw->_wantsLateUpdate = wantsLateUpdate;
    _drawingComponents += raw->DrawingKind() != Component::Drawing::NONE;
    _components.push_back(std::move(c));
    if (wantsUpdate) {
        raw->_updateIndex = _engine->_updateList.size();
        _engine->_updateList.push_back(raw);
    }
    if (wantsLateUpdate) {
        raw->_lateIndex = _engine->_lateList.size();
        _engine->_lateList.push_back(raw);
    }
    if (!BeingBuilt() && ActiveInHierarchy()) _engine->Wake(raw);
}
