// The interface test card: a home screen's resource bars, level and buttons, and a shop
// window with a scrolling list of buildings, built from the host's widgets so a screenshot
// shows every kind of widget at work (--ui-test, and with the world's card, --render-test).
#pragma once

#include <array>
#include <string>

#include "host/component.h"
#include "host/object.h"
#include "host/ui.h"

// What the card's buttons do: the shop opens and closes with its animations, a tile spends
// its price, the bank adds gold, and a notice says what happened.
class UiTestCardScript : public Component {
public:
    struct Stock {
        const char* name;
        float value, capacity;
        Ref<Image> fill;
        Ref<Text> label;
    };
    std::array<Stock, 5> stocks{};  // gold, elixir, water, money, diamond
    Ref<Animator> shopWindow;
    Ref<Animator> notice;
    Ref<Text> noticeText;

    void OnClickShopButton();
    void OnClickCloseButton();
    void OnClickAttackButton();
    void OnClickBankButton();
    void Buy(int stock, int price, std::string item);
    void HideShop();
    void Say(std::string message);

    void Update() override;
};

void BuildUiTestCard();
