// The bank's rates and exchanges.
#include "windows/bank.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "scene/scene_manager.h"
#include "windows/progress_panel_script.h"
#include "windows/ui_manager.h"

Bank* Bank::instance = nullptr;

// One exchange: pays `charge` of `pays` when its panel shows at least `atLeast`, and
// receives `amount` of `receives`, up to `limit` (0: the stock's own capacity only).
struct Bank::Rate {
    const char* pays;
    int atLeast, charge;
    const char* receives;
    int amount;
    int limit;
};

namespace {
// One gold is worth 8000 money both ways.
constexpr int kMoneyPerGold = 8000;
}  // namespace

void Bank::Awake() {
    instance = this;
    if (SceneManager::instance) Init();
}

void Bank::Update() { UpdateResourcePanel(); }

void Bank::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Bank::Init() { UpdateResourcePanel(); }

void Bank::UpdateResourcePanel() { ShowStockNumbers(); }

void Bank::buyWATER() { Exchange({"money", 1000, 1000, "water", 1000, 0}); }
void Bank::buyenergy() { Exchange({"money", 1000, 1000, "elixir", 2000, 0}); }
void Bank::buygim() { Exchange({"money", 1000, 1000, "diamond", 1000, kDiamondLimit}); }
void Bank::buygold() { Exchange({"money", kMoneyPerGold, kMoneyPerGold, "gold", 1, 0}); }
void Bank::buymoney() { Exchange({"gold", 1, 1, "money", kMoneyPerGold, 0}); }

void Bank::Exchange(const Rate& rate) {
    SceneManager* scene = SceneManager::instance;
    const ProgressPanelScript* paying = PanelOf(rate.pays);
    if (!scene || !paying) return;
    UIManager* ui = UIManager::instance;
    const auto refuse = [ui](const std::string& why) {
        if (ui) ui->ShowToast(why);
    };
    const std::string notEnough = std::string("Not enough ") + rate.pays;
    if (paying->value() < static_cast<float>(rate.atLeast)) return refuse(notEnough);
    const int* stock = scene->StockOf(rate.receives);
    if (!stock) return;
    int limit = scene->CapacityOf(rate.receives);
    if (rate.limit > 0) limit = std::min(limit, rate.limit);
    // An exchange is made whole or not at all: what would go over the cap is not paid for.
    if (int64_t{*stock} + rate.amount > int64_t{limit})
        return refuse(std::string("The ") + rate.receives + " storage is full");
    if (!scene->ConsumeResource(rate.pays, rate.charge)) return refuse(notEnough);
    scene->AddResource(rate.receives, rate.amount);
    UpdateResourcePanel();  // both panels show the stock at once, not only from the next frame
}
