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
#include "host/math.h"
#include "host/object.h"
#include "host/routine.h"
#include "windows/window_script.h"

class BaseItemScript;
class RectTransform;
class SceneObject;

class ItemOptionsWindowScript : public WindowScript {
public:
    static ItemOptionsWindowScript* instance;

    // Set in the template: each button has an animator with the triggers "show" and "hide".
    SceneObject* InfoButton = nullptr;
    SceneObject* UpgradeButton = nullptr;
    SceneObject* TrainButton = nullptr;
    SceneObject* RemoveButton = nullptr;

    // Set in the template: the row holding the buttons, where it stands when the screen is wide
    // enough for it between the attack and bank buttons (at least `rowFitsWidth` canvas units),
    // and where on a narrower screen, above the bottom buttons, so Remove never stands by Bank.
    RectTransform* Row = nullptr;
    Vec2 rowAt{}, narrowRowAt{};
    float rowFitsWidth = 0;

    bool haveInfoButton = true;
    bool haveUpgradeButton = true;
    bool haveTrainButton = false;
    bool haveRemoveButton = true;

    void Awake() override;
    // Keeps the row where the screen's width lets it stand (a window may be resized).
    void Update() override;
    void OnDestroy() override;

    void PlaceRow();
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
    // The item the options were shown for, while they stand for it: not once they are going
    // (their buttons still show for a moment) nor once another item has been selected.
    BaseItemScript* OptionsItem() const;
    Routine ShowSequence();
    Routine HideSequence();

    float _waitTime = 0.08f;  // seconds between two buttons' animations
    RoutineHandle _showing;
    bool _hiding = false;
    Ref<BaseItemScript> _item;
};
