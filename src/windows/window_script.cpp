// Closing windows, the curtain's midpoint and the no-space notice's message.
#include "windows/window_script.h"

#include "host/engine.h"
#include "host/ui.h"

void WindowScript::Close() { Destroy(&Owner()); }

void SceneEnteringWindowScript::IntermediateAction() {
    if (!OnIntermediate.Empty()) OnIntermediate.Invoke();
}

void NoSpaceWindowScript::SetItemName(const std::string& itemName) {
    if (Message) Message->text = "There is no free place for the " + itemName + ".\nMake room on the ground first.";
}
