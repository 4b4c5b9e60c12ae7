// The troop training window of one barrack (the item selected when it opens): the stock,
// the order buttons that pay for a troop and queue it, and the queue as a row of tiles,
// one per run of the same troop, the first counting down the troop in training.
//
//   UIManager::instance->ShowTrainTroopsWindow();              // for SceneManager's selectedItem
//   TrainTroopsWindowScript::instance->AddToTrainingQueue(6704);   // pays 10/10/10, queues a sword man
//   tile->OnClickRemoveButton();                               // cancels one order: not refunded
//
// An order is paid only when all three of its prices can be: otherwise nothing is charged.
#pragma once

#include <memory>

#include "host/component.h"
#include "host/object.h"
#include "host/routine.h"
#include "host/templates.h"
#include "windows/progress_panel_script.h"
#include "windows/window_script.h"

class BaseItemScript;
class Image;
class SceneObject;
class Text;
struct Texture;

// One tile of the queue: a troop's picture, how many orders of it the tile stands for and,
// on the first tile, the time left for the troop in training.
class TrainingQueueTroopItemCtrl : public Component {
public:
    // Set in the template.
    std::shared_ptr<const Texture> ArcherThumb, SwordManThumb;
    int Archer = 0;    // archer ids given to this tile (0 or 1 after set-up)
    int _swordMan = 0;  // sword-man ids given to this tile
    SceneObject* ProgressPanel = nullptr;  // the countdown
    Text* CountText = nullptr;
    Text* TimeText = nullptr;
    ::Image* TroopImage = nullptr;
    Text* archerCountBu = nullptr;   // show Archer and _swordMan
    Text* swordManCountBu = nullptr;

    void Update() override;

    void SetId(int troopId);
    void SetCount(int count);
    void IncrementCount() { SetCount(_count + 1); }
    void SetIndex(int index) { _troopIndex = index; }
    // Counts down from `startTime` (real time) to its end after the troop's build time.
    void StartProgress(float startTime);
    void OnClickRemoveButton() { RemoveFromQueue(); }
    void RemoveFromQueue();

    int TroopId() const { return _troopId; }
    int TroopIndex() const { return _troopIndex; }
    int Count() const { return _count; }

private:
    Routine Countdown();

    int _troopId = 0;
    int _troopIndex = 0;  // queue position of the last order the tile stands for
    int _count = 0;
    float _startTime = 0, _finishTime = 0;
    RoutineHandle _countdown;
};

class TrainTroopsWindowScript : public WindowScript, public ResourcePanels {
public:
    static TrainTroopsWindowScript* instance;

    // Set in the template.
    Template TrainingQueueTroopItem;  // a queue tile; its root carries TrainingQueueTroopItemCtrl
    SceneObject* scene = nullptr;     // the window's panel, for the template's own use
    // The stock's panels (ResourcePanels), numbers only.
    Text* archerCountBu = nullptr;    // archers ordered here, followed by "x"
    Text* swordManCountBu = nullptr;  // sword men ordered here, followed by "x"
    Text* swordManCount = nullptr;    // the order buttons' captions, for the template's own use
    Text* archerCount = nullptr;
    SceneObject* TrainingTroopsContainer = nullptr;

    int _swordManCountBu = 0;  // orders placed since the window opened
    int _archerCountBu = 0;
    int people = 0;
    int _swordManCount = 0;  // the army's counts when the window opened, then the orders' counts
    int _archerCount = 0;

    void Awake() override;
    // A window whose barrack has left the scene (removed, or gone with a reload) closes.
    void Update() override;
    void OnDestroy() override;

    void Init();
    void AddToTrainingQueue(int troopId);
    // Cancels the order at that queue position (the order buttons' tiles pass positions).
    void RemoveFromTrainingQueue(int troopId);
    void RenderTrainingQueue();
    void ClearTrainingQueueTroopItems();
    TrainingQueueTroopItemCtrl* CreateTrainingQueueTroopItem();
    void UpdateResourcePanel();

    BaseItemScript* SelectedBarrack() const;

private:
    Ref<BaseItemScript> _selectedBarrack;
    bool _hadBarrack = false;
};
