// The options of the selected item: info, upgrade, train (a barrack's only) and remove
// buttons that pop in one after another, and pop out one after another before it goes.
//
//   UIManager::instance->ShowItemOptions();   // on selection: remove, train, upgrade, info appear
//   UIManager::instance->HideItemOptions();   // on deselection: they go in turn, then the window
//
// Remove asks before it removes. The last builder hut is not offered for removal: every purchase needs a free
// builder, a new hut's included, so without one nothing could ever be built again.
#pragma once

#include "host/component.h"
#include "host/routine.h"
#include "windows/window_script.h"

class BaseItemScript;
class SceneObject;

class ItemOptionsWindowScript : public WindowScript {
public:
    static ItemOptionsWindowScript* instance;

    // Set in the template: each button has an animator with the triggers "show" and "hide".
    SceneObject* InfoButton = nullptr;
    SceneObject* UpgradeButton = nullptr;
    SceneObject* TrainButton = nullptr;
    SceneObject* RemoveButton = nullptr;

    bool haveInfoButton = true;
    bool haveUpgradeButton = true;
    bool haveTrainButton = false;
    bool haveRemoveButton = true;

    void Awake() override;
    void OnDestroy() override;

    void ShowOptions();
    void HideOptions();
    // Plays the hide sequence; the window goes at its end.
    void Close() override;

    void OnClickInfoButton();
    void OnClickUpgradeButton();
    void OnClickTrainButton();
    // Asks "Remove the Gold Mine?" first; only its confirmation removes the item.
    void OnClickRemoveButton();
    // Takes the item from the scene and the save, unless it has gone meanwhile or is the last builder hut.
    static void RemoveConfirmed(BaseItemScript* item);

    float WaitTime() const { return _waitTime; }

private:
    Routine ShowSequence();
    Routine HideSequence();

    float _waitTime = 0.08f;  // seconds between two buttons' animations
    RoutineHandle _showing;
    bool _hiding = false;
};
