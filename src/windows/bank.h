// The bank: exchanges resources at fixed rates (money buys water, elixir, diamonds or gold;
// gold buys money) and shows the five stocks as number panels, rewritten every frame.
//
//   UIManager::instance->ShowBankWidow();   // the template carries a WindowScript and a Bank
//   Bank::instance->buyWATER();             // 1000 money for 1000 water, when 1000 money shows
//
// An exchange is made whole or not at all: one the stock cannot pay, or one whose result
// would go over the cap (or the diamond limit), charges nothing and says why in a fading
// notice ("Not enough money", "The water storage is full").
#pragma once

#include "host/component.h"
#include "windows/progress_panel_script.h"

class Bank : public Component, public ResourcePanels {
public:
    static Bank* instance;

    // Its panels (ResourcePanels) are set in the template; numbers only.

    // The most diamonds the bank sells up to.
    static constexpr int kDiamondLimit = 5000;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Init();
    void UpdateResourcePanel();

    void buyWATER();
    void buymoney();
    void buyenergy();
    void buygim();
    void buygold();

private:
    struct Rate;
    void Exchange(const Rate& rate);
};
