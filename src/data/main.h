// The start-up component: loads the item and sprite catalogues once.
#pragma once

#include "host/component.h"

class Main : public Component {
public:
    static Main* instance;
    void Awake() override;
    void OnDestroy() override;
};
