// The player's stock: collecting with its shares taken from the other stocks, spending,
// and pushing the new values to the open windows.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "camera/camera_manager.h"
#include "host/scene_object.h"
#include "scene/scene_manager.h"
#include "windows/overlay_windows.h"
#include "windows/train_troops_window_script.h"

// Maps a resource name to the scene's own counter and changes the stock through that counter.
// Gains go through add, which clamps to the capacity; costs go through ConsumeResource, which
// refuses instead of clamping. Both paths end in RefreshResourceUIs, which reads the counter back,
// so it has to run after the change. An unknown name gives null here, and callers test for that
// before they touch a stock.
int* SceneManager::StockOf(const std::string& resourceType) {
    if (resourceType == "gold") return &numberOfGoldInStorage;
    if (resourceType == "elixir") return &numberOfElixirInStorage;
    if (resourceType == "water") return &numberOfWaterInStorage;
    if (resourceType == "money") return &numberOfMoneyInStorage;
    if (resourceType == "diamond") return &numberOfDiamondsInStorage;
    return nullptr;
}

namespace {
// Sums are taken in 64 bits: a stock near the top of the range must not wrap.
void add(int& stock, int amount, int capacity) {
    // With 950 in stock, 100 more and a capacity of 1000, the sum 1050 is cut to 1000; a negative
    // amount stops at 0. A negative capacity counts as 0, since std::clamp needs its upper bound
    // not to be below its lower one.
    stock = static_cast<int>(std::clamp<int64_t>(int64_t{amount} + stock, 0, std::max(capacity, 0)));
}
}  // namespace

int SceneManager::CapacityOf(const std::string& resourceType) const {
    if (resourceType == "gold") return goldStorageCapacity;
    if (resourceType == "elixir") return elixirStorageCapacity;
    if (resourceType == "water") return watertorageCapacity;
    if (resourceType == "money") return moneyStorageCapacity;
    return std::numeric_limits<int>::max();  // diamonds are not capped
}

void SceneManager::AddResource(const std::string& resourceType, int amount) {
    int* stock = StockOf(resourceType);
    if (!stock || amount == 0) return;
    add(*stock, amount, CapacityOf(resourceType));
    RefreshResourceUIs(resourceType);
}

void SceneManager::CollectResource(const std::string& resourceType, int amount) {
    // Multiplied before dividing, so the fraction is dropped only at the end: 50 gives 10, and 4
    // gives 80 / 100 = 0. It is a share of the amount asked for, even when the capacity cuts what
    // is stored.
    const int share = amount * 20 / 100;
    if (resourceType == "gold") {
        add(numberOfGoldInStorage, amount, goldStorageCapacity);
        // The results are ignored: a stock that cannot cover its share is left whole, and the
        // collection still counts.
        ConsumeResource("elixir", share);
        ConsumeResource("water", share);
    } else if (resourceType == "elixir") {
        add(numberOfElixirInStorage, amount, elixirStorageCapacity);
        ConsumeResource("water", share);
        ConsumeResource("money", share);
    } else if (resourceType == "water") {
        add(numberOfWaterInStorage, amount, watertorageCapacity);
        ConsumeResource("elixir", share);
        ConsumeResource("money", share);
    } else if (resourceType == "money") {
        add(numberOfMoneyInStorage, amount, moneyStorageCapacity);
        // Money costs a flat 100 elixir, whatever the amount collected.
        ConsumeResource("elixir", 100);
    } else if (resourceType == "diamond") {
        add(numberOfDiamondsInStorage, amount, std::numeric_limits<int>::max());
    } else {
        return;
    }
    RefreshResourceUIs(resourceType);
}

bool SceneManager::ConsumeResource(const std::string& resourceType, int count) {
    int* stock = StockOf(resourceType);
    // All or nothing: a stock of 30 asked for 40 stays at 30 and nothing is redrawn. A negative
    // count is refused because subtracting it would add to the stock.
    if (!stock || count < 0 || *stock < count) return false;
    *stock -= count;
    RefreshResourceUIs(resourceType);
    return true;
}

void SceneManager::RefreshResourceUIs(const std::string& resourceType) {
    if (GameOverlayWindowScript* overlay = GameOverlayWindowScript::instance)
        if (const int* stock = StockOf(resourceType)) overlay->CollectResource(resourceType, *stock);
    if (TrainTroopsWindowScript* training = TrainTroopsWindowScript::instance) training->UpdateResourcePanel();
}

void SceneManager::UpdateLowStockWarnings() {
    // Shown, and the camera shaken, every frame while low, in both modes.
    CameraManager* cameras = CameraManager::instance;
    const bool lowElixir = numberOfElixirInStorage <= kLowStock, lowWater = numberOfWaterInStorage <= kLowStock;
    if (lowElixir && cameras) cameras->ShakeCamera();
    // Set on both outcomes, so the sign also goes away once the stock is above the limit again.
    if (massage) massage->SetActive(lowElixir);
    if (lowWater && cameras) cameras->ShakeCamera();
    if (email) email->SetActive(lowWater);
}
