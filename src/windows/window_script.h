// The base of every window (its one operation closes it), the curtain that covers a change
// of scene, and the notices that no builder is free and that no place is. A window is modal
// unless its template says otherwise: while it is up nothing under it answers, neither the
// windows shown before it nor the world.
//
//   WindowScript* w = UIManager::instance->ShowWindow(UIManager::instance->BuildersBusyWindow);
//   w->Close();   // destroys the window object (at the end of the frame)
#pragma once

#include <string>

#include "host/component.h"
#include "host/event.h"

class Text;

class WindowScript : public Component {
public:
    // Set in the template; UIManager reads it when it shows the window. The game's own HUD
    // (the overlays, the item options) and windows that take no pointer are not modal.
    bool modal = true;

    virtual void Close();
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
