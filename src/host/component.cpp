// Component basics: activity, and routines delegated to the engine's scheduler.
#include "host/component.h"

#include "host/engine.h"
#include "host/scene_object.h"

// Routines run in the current engine with this component as their key, and destruction makes that
// engine forget it, unless no engine exists any more.
Component::~Component() {
    if (Engine::HasCurrent()) Engine::Current().Forget(this);
}

// A component without an owner counts as inactive.
bool Component::IsActiveAndEnabled() const { return enabled && _owner && _owner->ActiveInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) { return Engine::Current().StartRoutine(this, std::move(routine)); }

void Component::StopRoutine(RoutineHandle handle) { Engine::Current().StopRoutine(handle); }

void Component::StopAllRoutines() { Engine::Current().StopRoutines(this); }
