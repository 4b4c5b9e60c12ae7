// The base of every window, and the windows that frame a change of scene.
//
//   WindowScript* w = UIManager::instance->ShowWindow(UIManager::instance->BuildersBusyWindow);
//   w->Close();   // destroys the window object (at the end of the frame)
#pragma once

#include "host/component.h"
#include "host/event.h"
#include "host/routine.h"

class WindowScript : public Component {
public:
    virtual void Close();
};

// The curtain that covers the screen while a layout is swapped: it closes, calls
// OnIntermediate once the screen is covered, opens again and closes itself.
class SceneEnteringWindowScript : public WindowScript {
public:
    static constexpr float kCoverSeconds = 0.35f;  // until the screen is covered
    static constexpr float kRevealSeconds = 0.35f;  // from covered until gone

    Event<> OnIntermediate;

    void Start() override;
    // Calls every intermediate callback once, in the order they were added.
    void IntermediateAction();
    // 0 while open, 1 while the screen is covered.
    float Coverage() const { return _coverage; }

private:
    Routine Play();
    float _coverage = 0;
};

class BuildersBusyWindowScript : public WindowScript {};
