// The bank: each exchange at and below what it needs, up to its limits, and what it gives
// ending up in the stock, where the home overlay shows it too.
#include "windows/bank.h"

#include <gtest/gtest.h>

#include <string>

#include "host/ui.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/overlay_windows.h"
#include "windows/progress_panel_script.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {

class BankTest : public GameFixture {
protected:
    // The bank window is opened over a loaded home scene, and the tests reach it through
    // Bank::instance, so a null there stops the test at once.
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(60);
        UIManager::instance->ShowBankWidow();
        ASSERT_NE(Bank::instance, nullptr);
    }
    SceneManager& Scene() { return *SceneManager::instance; }
};

// One row of the table. Both arrays use the order of the `stocks` and `panels` arrays in the test,
// so index 3 is money in all four; a change of order must be made everywhere.
struct Exchange {
    const char* what;
    void (Bank::*exchange)();
    // The stock before (gold, elixir, water, money, diamond; -1: the capacity less 500) and after.
    int before[5];
    int after[5];
    const char* notice;  // the fading notice that says why nothing was exchanged, or ""
};

// A mark, not an amount: the loop turns it into cap - 500 when it sets the stock. It is translated
// in `before` alone, so `after` has to spell out cap - 500.
constexpr int kNearFull = -1;

TEST_F(BankTest, AnExchangeIsWholeOrRefusedWithANotice) {
    const int cap = Scene().goldStorageCapacity;  // every capped stock has the same capacity
    // The rows need this room: a stock of 8005 money must fit, and cap - 7999 must be a positive
    // amount.
    ASSERT_GT(cap, 9000);
    const char* const noMoney = "Not enough money";
    // The rows sit on both sides of each limit. Elixir goes from 7 to 2007 for 1000 money. Water
    // at cap - 500 would reach cap + 500 and is refused. One gold brings 8000 money, so cap - 7999
    // would end at cap + 1, one too many.
    const Exchange cases[] = {
        {"water for 999 money", &Bank::buyWATER, {0, 0, 0, 999, 0}, {0, 0, 0, 999, 0}, noMoney},
        {"water for 1000 money", &Bank::buyWATER, {0, 0, 0, 1000, 0}, {0, 0, 1000, 0, 0}, ""},
        {"water over its capacity",
         &Bank::buyWATER,
         {0, 0, kNearFull, 1500, 0},
         {0, 0, cap - 500, 1500, 0},
         "The water storage is full"},
        {"water up to its capacity", &Bank::buyWATER, {0, 0, 0, 1500, 0}, {0, 0, 1000, 500, 0}, ""},
        {"water when full",
         &Bank::buyWATER,
         {0, 0, cap, 1500, 0},
         {0, 0, cap, 1500, 0},
         "The water storage is full"},
        {"elixir for 999 money", &Bank::buyenergy, {0, 0, 0, 999, 0}, {0, 0, 0, 999, 0}, noMoney},
        {"elixir for 1000 money", &Bank::buyenergy, {0, 7, 0, 1000, 0}, {0, 2007, 0, 0, 0}, ""},
        {"elixir over its capacity",
         &Bank::buyenergy,
         {0, kNearFull, 0, 1000, 0},
         {0, cap - 500, 0, 1000, 0},
         "The elixir storage is full"},
        {"diamonds for 999 money", &Bank::buygim, {0, 0, 0, 999, 0}, {0, 0, 0, 999, 0}, noMoney},
        {"diamonds for 1000 money", &Bank::buygim, {0, 0, 0, 1000, 10}, {0, 0, 0, 0, 1010}, ""},
        {"diamonds up to 5000", &Bank::buygim, {0, 0, 0, 1000, 4000}, {0, 0, 0, 0, 5000}, ""},
        {"diamonds over 5000",
         &Bank::buygim,
         {0, 0, 0, 1000, 4500},
         {0, 0, 0, 1000, 4500},
         "The diamond storage is full"},
        {"gold for 7999 money", &Bank::buygold, {3, 0, 0, 7999, 0}, {3, 0, 0, 7999, 0}, noMoney},
        {"gold for 8000 money", &Bank::buygold, {3, 0, 0, 8000, 0}, {4, 0, 0, 0, 0}, ""},
        {"gold when full",
         &Bank::buygold,
         {cap, 0, 0, 8000, 0},
         {cap, 0, 0, 8000, 0},
         "The gold storage is full"},
        {"money for no gold", &Bank::buymoney, {0, 0, 0, 5, 0}, {0, 0, 0, 5, 0}, "Not enough gold"},
        {"money for 1 gold", &Bank::buymoney, {1, 0, 0, 5, 0}, {0, 0, 0, 8005, 0}, ""},
        {"money over its capacity",
         &Bank::buymoney,
         {1, 0, 0, cap - 7999, 0},
         {1, 0, 0, cap - 7999, 0},
         "The money storage is full"},
    };
    int* const stocks[] = {&Scene().numberOfGoldInStorage, &Scene().numberOfElixirInStorage,
                           &Scene().numberOfWaterInStorage, &Scene().numberOfMoneyInStorage,
                           &Scene().numberOfDiamondsInStorage};
    for (const Exchange& c : cases) {
        for (int i = 0; i < 5; ++i) *stocks[i] = c.before[i] == kNearFull ? cap - 500 : c.before[i];
        Tick(200);  // the panels show the stock, and the last notice has faded
        ASSERT_EQ(UIManager::instance->Toast(), nullptr) << "a notice goes by itself";
        (Bank::instance->*c.exchange)();
        // All five stocks are compared, so a refused exchange must leave everything alone and a
        // successful one must touch nothing but its two sides.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(*stocks[i], c.after[i]) << c.what << ", stock " << i;
        const ProgressPanelScript* panels[] = {Bank::instance->GoldInfo, Bank::instance->ElixirInfo,
                                               Bank::instance->WaterInfo, Bank::instance->MoneyInfo,
                                               Bank::instance->DiamondInfo};
        // No frame has run since the exchange, so the exchange itself has to refresh the labels.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(panels[i]->ValueLabel->text, std::to_string(c.after[i])) << c.what << ", panel " << i;
        const ToastWindowScript* toast = UIManager::instance->Toast();
        // No notice on the screen counts as "", which is what the successful rows expect.
        EXPECT_EQ(toast ? toast->MessageText() : "", c.notice) << c.what;
    }
}

TEST_F(BankTest, AnExchangeIsCountedOnTheHomeOverlayAndStaysAfterTheNextFrame) {
    Scene().numberOfMoneyInStorage = 1100;
    Scene().numberOfWaterInStorage = 100;
    Tick();
    // Goes through the button, where the table above calls the methods directly. The price is 1000
    // money, so 1100 becomes 100 while the water goes from 100 to 1100.
    EventSystem::current->PressWidget("BuyWaterButton");
    Tick();
    EXPECT_EQ(Bank::instance->WaterInfo->value(), 1100) << "the next frame's refresh shows the same";
    EXPECT_EQ(Bank::instance->MoneyInfo->value(), 100);
    GameOverlayWindowScript* overlay = GameOverlayWindowScript::instance;
    // The overlay is read after 1000 more frames, so this also shows that no later refresh brings
    // the old stock back.
    Tick(1000);
    EXPECT_EQ(overlay->MoneyInfo->value(), 100);
    EXPECT_EQ(overlay->WaterInfo->value(), 1100);
}

TEST_F(BankTest, ItsInstanceGoesWithItsWindow) {
    // The bank was opened last, so its window is at the back of the list. The instance is checked
    // a frame after Close, since a pointer left behind would outlive the window.
    UIManager::instance->Windows().back().Get()->Close();
    Tick();
    EXPECT_EQ(Bank::instance, nullptr);
}

}  // namespace
