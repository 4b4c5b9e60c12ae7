// Closing windows, and the curtain's midpoint.
#include "windows/window_script.h"

#include "host/engine.h"

void WindowScript::Close() { Destroy(&Owner()); }

void SceneEnteringWindowScript::IntermediateAction() {
    if (!OnIntermediate.Empty()) OnIntermediate.Invoke();
}
