// Closing windows, the curtain's midpoint, the notices' messages and the confirmation.
#include "windows/window_script.h"

#include "host/engine.h"
#include "host/scene_object.h"
#include "host/ui.h"

void WindowScript::Close() { Destroy(&Owner()); }

namespace {
Button* FindCloseButton(SceneObject& o) {
    if (o.name == "CloseButton")
        if (auto* b = o.GetComponent<Button>()) return b;
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (Button* b = FindCloseButton(*o.Child(i))) return b;
    return nullptr;
}
}  // namespace

void WindowScript::Dismiss() {
    // Pressed as a tap would, so the window closes the way the player knows (its sound included).
    if (Button* close = FindCloseButton(Owner()); close && close->Press()) return;
    Close();
}

void SceneEnteringWindowScript::IntermediateAction() {
    if (!OnIntermediate.Empty()) OnIntermediate.Invoke();
}

void NoSpaceWindowScript::SetItemName(const std::string& itemName) {
    if (Message) Message->text = "There is no free place for the " + itemName + ".\nMake room on the ground first.";
}

void ConfirmWindowScript::Ask(const std::string& message, const std::string& confirmName,
                              const std::string& confirmCaption, std::function<void()> onConfirm) {
    if (Message) Message->text = message;
    if (ConfirmButton) ConfirmButton->Owner().name = confirmName;
    if (ConfirmCaption) ConfirmCaption->text = confirmCaption;
    _onConfirm = std::move(onConfirm);
}

void ConfirmWindowScript::OnClickConfirm() {
    // Taken before the call: a deed that changes the scene may close every window, this one too.
    std::function<void()> deed = std::move(_onConfirm);
    _onConfirm = nullptr;
    Close();
    if (deed) deed();
}

void ToastWindowScript::SetMessage(const std::string& message) {
    if (Message) Message->text = message;
}

std::string ToastWindowScript::MessageText() const { return Message ? Message->text : std::string(); }
