// Production: a mine or collector makes its resource over real time; once a whole unit is
// ready it shows the collect notice, and a tap in the home base collects 100 of it.
//
//   item->Production->SetData(item);          // when the item is wired, for rates above 0
//   item->Production->UpdateProduction();     // every home-base frame
//   if (item->Production->readyForCollection) item->Production->Collect();
//
// Nothing here is saved: every load of the home base starts a fresh production period.
#pragma once

#include <string>

#include "host/component.h"

class BaseItemScript;

class ProductionScript : public Component {
public:
    // The collect notice is up: a tap collects instead of selecting.
    bool readyForCollection = false;

    void SetData(BaseItemScript* baseItem);
    void UpdateProduction();
    void Collect();

    static constexpr int kCollectedAmount = 100;

private:
    // Whole units made since the last collection, on the real-time clock.
    int ProducedUnits() const;

    BaseItemScript* _baseItem = nullptr;
    float _productionRate = 0;  // units an hour
    std::string _productType;
    float _lastCollectedTime = 0;
};
