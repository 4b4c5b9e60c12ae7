// The points panel: shows the counter in `pointsTxt` and forwards its buttons to the counter
// and to the game services' screens.
//
//   auto* panel = pointsPanel->AddComponent<UIScript1>();
//   panel->pointsTxt = pointsLabel;
//   button->onClick.Subscribe(panel, &UIScript1::GetPoint);
//
// Instance names the live panel (null once it is gone).
#pragma once

#include "host/component.h"

class Text;

class UIScript1 : public Component {
public:
    static UIScript1* Instance;

    Text* pointsTxt = nullptr;  // set in the scene

    // Also shows the count at once: a panel opened again picks up where the run is.
    void Start() override;
    void OnDestroy() override;

    void UpdatePointsText();
    void GetPoint();
    void Restart();
    void ShowAchievements();
    void ShowLeaderboards();
    void Increment() {}
    void Unlock() {}
};
