// Ordering troops, the queue's tiles and their countdown.
#include "windows/train_troops_window_script.h"

#include <charconv>
#include <string>

#include "data/items_collection.h"
#include "economy/training_script.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "windows/progress_panel_script.h"

// Takes troop orders for one barrack and draws its queue. An order is checked and paid from
// SceneManager's stock, then handed to the barrack's training component, which holds the real
// queue; the tiles are only a picture of it, thrown away and rebuilt after each order or removal
// made here. A tile's remove button comes back through the static instance with a queue position.
// The barrack is fixed in Init, before any order can be placed, and Update watches for its loss.
TrainTroopsWindowScript* TrainTroopsWindowScript::instance = nullptr;

namespace {
std::string Counter(int count) { return std::to_string(count) + "x"; }

// The number a troop counter shows ("3x" is 3); 0 when it shows none.
int CountOf(const Text* counter) {
    int count = 0;
    // Parsing stops at the first character that is not a digit, so "12x" gives 12, while an empty
    // text leaves the 0 set above.
    if (counter) std::from_chars(counter->text.data(), counter->text.data() + counter->text.size(), count);
    return count;
}

float BuildTimeOf(int troopId) {
    const auto entry = Items::GetItem(troopId);
    return entry ? entry->configuration.buildTime : 0;
}
}  // namespace

// --- Queue tiles -----------------------------------------------------------------------

void TrainingQueueTroopItemCtrl::Update() {
    if (archerCountBu) archerCountBu->text = std::to_string(Archer);
    if (swordManCountBu) swordManCountBu->text = std::to_string(_swordMan);
}

void TrainingQueueTroopItemCtrl::SetId(int troopId) {
    _troopId = troopId;
    const auto entry = Items::GetItem(troopId);
    if (!entry) return;
    if (entry->name == "SwordMan") {
        if (TroopImage) TroopImage->sprite = SwordManThumb;
        ++_swordMan;
    } else if (entry->name == "Archer") {
        if (TroopImage) TroopImage->sprite = ArcherThumb;
        // Hidden for now: StartProgress shows the panel again on the tile at the head of the
        // queue, so it has to run after SetId.
        if (ProgressPanel) ProgressPanel->SetActive(false);
        ++Archer;
    }
}

void TrainingQueueTroopItemCtrl::SetCount(int count) {
    _count = count;
    if (CountText) CountText->text = Counter(count);
}

// Needs SetId first, since the build time is looked up by _troopId. The start is when training
// began, not when the tile was made, so a rebuilt tile carries on where the old one was: start 100
// and build time 30 finish at 130, and a tile made at 112 begins with 18 seconds left.
void TrainingQueueTroopItemCtrl::StartProgress(float startTime) {
    _startTime = startTime;
    _finishTime = startTime + BuildTimeOf(_troopId);
    if (ProgressPanel) ProgressPanel->SetActive(true);
    // A countdown still running from an earlier call would go on writing to the same text.
    StopRoutine(_countdown);
    _countdown = StartRoutine(Countdown());
}

Routine TrainingQueueTroopItemCtrl::Countdown() {
    // A reading a hair short of a whole second counts as that second: the clock's rounding
    // must not show 0m 3s one second after 0m 5s.
    constexpr float kClockSlack = 1e-3f;
    while (GameClock().realtimeSinceStartup < _finishTime) {
        const float remaining = _finishTime - static_cast<float>(GameClock().realtimeSinceStartup) + kClockSlack;
        const int minutes = static_cast<int>(remaining / 60);
        // The whole seconds are cut down first and then wrapped: 125.4 seconds left show as 2m 5s.
        const int seconds = static_cast<int>(remaining) % 60;
        if (TimeText) TimeText->text = std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
        co_await Wait(1);
    }
}

// The index is that of the last order in the tile's run, so a tile for positions 0 and 1 cancels
// position 1. The window then rebuilds the row, which queues this very tile for destruction.
void TrainingQueueTroopItemCtrl::RemoveFromQueue() {
    if (TrainTroopsWindowScript* window = TrainTroopsWindowScript::instance)
        window->RemoveFromTrainingQueue(_troopIndex);
}

// --- The window ------------------------------------------------------------------------

void TrainTroopsWindowScript::Awake() {
    SceneManager* s = SceneManager::instance;
    if (s) {
        _archerCount = s->ArcherCount();
        _swordManCount = s->SwordManCount();
    }
    instance = this;
    // Init uses SceneManager::instance unchecked, so it runs only when there is one.
    if (s) Init();
}

void TrainTroopsWindowScript::OnDestroy() {
    // A closed window lives until the end of the frame, and a newer one may have taken over the
    // pointer by then; that one must stay reachable.
    if (instance == this) instance = nullptr;
}

BaseItemScript* TrainTroopsWindowScript::SelectedBarrack() const { return _selectedBarrack.Get(); }

void TrainTroopsWindowScript::Update() {
    // The flag tells a barrack that was lost from one that was never there: the reference reads
    // null in both cases.
    if (_hadBarrack && !_selectedBarrack.Get()) Close();
}

void TrainTroopsWindowScript::Init() {
    BaseItemScript* selected = SceneManager::instance->selectedItem.Get();
    // Every item carries a training component, but only a barrack trains: orders placed with
    // anything else selected would queue where the player never looks for them.
    if (selected && !selected->HasName("Barrack")) {
        Log::Error("The training window opens for a barrack only, not for " +
                   (selected->itemData ? selected->itemData->name : std::string("this item")));
        selected = nullptr;
        // Closing takes effect at the end of the frame, so the rest of Init still runs, with no
        // barrack: the queue is drawn empty and orders are turned down.
        Close();
    }
    _selectedBarrack = selected;
    _hadBarrack = _selectedBarrack.Get() != nullptr;
    RenderTrainingQueue();
    UpdateResourcePanel();
}

void TrainTroopsWindowScript::AddToTrainingQueue(int troopId) {
    SceneManager* s = SceneManager::instance;
    BaseItemScript* barrack = _selectedBarrack.Get();
    const auto entry = Items::GetItem(troopId);
    // All these checks come before the charge, so an order that cannot be queued costs nothing.
    if (!s || !barrack || !barrack->Training || !entry) return;
    const TroopPrice price = TroopPrice::Of(entry->name);
    if (!price.known) return;
    // All three prices or none: a charge kept while another fails would buy nothing.
    const std::pair<const char*, int> charges[] = {{"elixir", price.elixir}, {"water", price.water},
                                                   {"money", price.money}};
    for (auto [resource, amount] : charges) {
        const int* stock = s->StockOf(resource);
        // An unknown resource counts as one that cannot pay. With prices of 10 each and stocks of
        // 10, 10 and 9, the third pass returns and the first two stocks are untouched. Checking
        // one by one is enough because the three resources differ.
        if (!stock || *stock < amount) return;
    }
    for (auto [resource, amount] : charges) s->ConsumeResource(resource, amount);

    if (entry->name == "SwordMan") {
        barrack->Training->AddToTrainingQueue(troopId);
        ++_swordManCountBu;
        if (swordManCountBu) swordManCountBu->text = Counter(_swordManCountBu);
        RenderTrainingQueue();
        // Read back from the label, so the army's count taken in Awake gives way to the orders
        // placed here: after the third order "3x" gives 3. Without a label it becomes 0.
        _swordManCount = CountOf(swordManCountBu);
    } else {
        ++_archerCountBu;
        if (archerCountBu) archerCountBu->text = Counter(_archerCountBu);
        barrack->Training->AddToTrainingQueue(troopId);
        _archerCount += _archerCountBu;
        RenderTrainingQueue();
        _archerCount = CountOf(archerCountBu);
    }
}

void TrainTroopsWindowScript::RemoveFromTrainingQueue(int troopId) {
    BaseItemScript* barrack = _selectedBarrack.Get();
    if (!barrack || !barrack->Training) return;
    barrack->Training->RemoveFromTrainingQueue(troopId);
    RenderTrainingQueue();
}

void TrainTroopsWindowScript::RenderTrainingQueue() {
    // Cleared before the barrack is checked, so a window without one shows an empty row and not
    // stale tiles.
    ClearTrainingQueueTroopItems();
    const BaseItemScript* barrack = _selectedBarrack.Get();
    if (!barrack || !barrack->Training) return;
    const TrainingScript& training = *barrack->Training;
    const std::vector<int>& queue = training.trainingQueue;
    TrainingQueueTroopItemCtrl* tile = nullptr;
    for (size_t i = 0; i < queue.size(); ++i) {
        // Only neighbours are merged, which keeps the training order visible: sword man, sword
        // man, archer, sword man makes three tiles, 2x, 1x and 1x, with indices 1, 2 and 3.
        if (i > 0 && queue[i] == queue[i - 1] && tile) {
            tile->IncrementCount();
        } else {
            tile = CreateTrainingQueueTroopItem();
            if (!tile) return;
            tile->SetId(queue[i]);
            tile->SetCount(1);
        }
        tile->SetIndex(static_cast<int>(i));
        // Only the head of the queue is in training. Its tile already has its id here, which the
        // build time depends on.
        if (i == 0) tile->StartProgress(training.trainingStartTime);
    }
}

void TrainTroopsWindowScript::ClearTrainingQueueTroopItems() {
    if (!TrainingTroopsContainer) return;
    // Out of the layout and out of reach at once; freed at the end of the frame.
    for (size_t i = 0; i < TrainingTroopsContainer->ChildCount(); ++i) {
        SceneObject* child = TrainingTroopsContainer->Child(i);
        // Children destroyed earlier in the same frame are still listed, as when the queue is
        // drawn twice in one frame.
        if (child->IsDestroyQueued()) continue;
        child->SetActive(false);
        Destroy(child);
    }
}

TrainingQueueTroopItemCtrl* TrainTroopsWindowScript::CreateTrainingQueueTroopItem() {
    SceneObject* tile = TrainingTroopsContainer ? CreateInstance(TrainingQueueTroopItem, TrainingTroopsContainer, true)
                                                : nullptr;
    // Null as well when the template's root lacks the tile component; the caller then stops
    // drawing the row.
    return tile ? tile->GetComponent<TrainingQueueTroopItemCtrl>() : nullptr;
}

void TrainTroopsWindowScript::UpdateResourcePanel() { ShowStockNumbers(); }
