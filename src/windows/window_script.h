// The base of every window (its one operation closes it), the curtain that covers a change
// of scene, the notices that no builder is free and that no place is, the question asked
// before something that cannot be undone, and the short notice that fades by itself. A window
// is modal unless its template says otherwise: while it is up nothing under it answers,
// neither the windows shown before it nor the world.
//
//   WindowScript* w = UIManager::instance->ShowWindow(UIManager::instance->BuildersBusyWindow);
//   w->Close();   // destroys the window object (at the end of the frame)
//   UIManager::instance->ShowToast("Not enough gold");   // gone by itself after 2.5 s
#pragma once

#include <functional>
#include <string>

#include "host/component.h"
#include "host/event.h"

class Button;
class Text;

class WindowScript : public Component {
public:
    // Set in the template; UIManager reads it when it shows the window. The game's own HUD
    // (the overlays, the item options) and windows that take no pointer are not modal.
    bool modal = true;

    virtual void Close();
    // What Escape does to the window when it is on top: what its close button does, or
    // closing it where it has none.
    virtual void Dismiss();
};

// The curtain that covers the screen while a layout is swapped. Its template's animation
// closes it over the screen, calls IntermediateAction once the screen is covered, opens it
// again and closes the window.
class SceneEnteringWindowScript : public WindowScript {
public:
    static constexpr float kCoverSeconds = 0.35f;   // until the screen is covered
    static constexpr float kRevealSeconds = 0.35f;  // from covered until gone

    Event<> OnIntermediate;

    // Calls every intermediate callback once, in the order they were added; none: nothing.
    void IntermediateAction();
};

// The notice that no builder is free; its button closes it.
class BuildersBusyWindowScript : public WindowScript {};

// The notice that a bought item finds no free place on the ground (nothing was charged);
// its button closes it.
class NoSpaceWindowScript : public WindowScript {
public:
    Text* Message = nullptr;  // set in the template

    // Names the item in the message.
    void SetItemName(const std::string& itemName);
};

// Asks before something that cannot be undone: a message, a confirm button and a cancel
// button. Only the confirm button does the deed; either button closes the window.
class ConfirmWindowScript : public WindowScript {
public:
    // Set in the template.
    Text* Message = nullptr;
    Button* ConfirmButton = nullptr;  // its object's name is what a script presses
    Text* ConfirmCaption = nullptr;

    // The question, the confirm button's name and caption, and what confirming does.
    void Ask(const std::string& message, const std::string& confirmName, const std::string& confirmCaption,
             std::function<void()> onConfirm);
    void OnClickConfirm();
    void OnClickCancel() { Close(); }

private:
    std::function<void()> _onConfirm;
};

// A short notice saying why something could not be done. It shows for a moment, fades out
// and closes by itself; it takes no input, so play goes on under it.
class ToastWindowScript : public WindowScript {
public:
    static constexpr float kFadeInSeconds = 0.15f;
    static constexpr float kHoldSeconds = 2.0f;  // fully shown
    static constexpr float kFadeOutSeconds = 0.35f;
    static constexpr float Lifetime() { return kFadeInSeconds + kHoldSeconds + kFadeOutSeconds; }

    Text* Message = nullptr;  // set in the template

    void SetMessage(const std::string& message);
    std::string MessageText() const;
};
