/*
 * Works out production from the time since the last collection instead of storing a growing
 * amount. SetData copies the rate and product from the item and starts the clock, so it has to
 * come first. UpdateProduction then raises the notice at one whole unit, and Collect takes it
 * down, pays out and restarts the clock.
 */
#include "economy/production_script.h"

#include "host/engine.h"
#include "items/base_item_script.h"
#include "presentation/particles_script.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_script.h"
#include "scene/scene_manager.h"

namespace {
float RealTime() { return static_cast<float>(GameClock().realtimeSinceStartup); }
}  // namespace

void ProductionScript::SetData(BaseItemScript* baseItem) {
    _baseItem = baseItem;
    _productionRate = baseItem->itemData->configuration.productionRate;
    _productType = baseItem->itemData->configuration.product;
    _lastCollectedTime = RealTime();
}

int ProductionScript::ProducedUnits() const {
    const float hours = (RealTime() - _lastCollectedTime) / 60.0f / 60.0f;
    // The cast drops the fraction: at 60 units an hour, 90 seconds are 0.025 hours or 1.5 units,
    // which count as 1.
    return static_cast<int>(_productionRate * hours);
}

void ProductionScript::UpdateProduction() {
    // The flag keeps the notice from being shown again each frame until Collect clears it.
    if (ProducedUnits() >= 1 && !readyForCollection) {
        readyForCollection = true;
        if (_baseItem && _baseItem->UI) _baseItem->UI->ShowCollectNotificationUI(true, _productType);
    }
}

void ProductionScript::Collect() {
    if (ProducedUnits() < 1) return;
    if (_baseItem && _baseItem->Particles) _baseItem->Particles->ShowCollectionParticle(_productType);
    if (_baseItem && _baseItem->UI) _baseItem->UI->ShowCollectNotificationUI(false, _productType);
    _lastCollectedTime = RealTime();
    readyForCollection = false;
    if (SceneManager::instance) SceneManager::instance->CollectResource(_productType, kCollectedAmount);
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->Collect, false);
}
