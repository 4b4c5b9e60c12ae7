// The bank's rates and exchanges.
#include "windows/bank.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "scene/scene_manager.h"
#include "windows/progress_panel_script.h"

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
    if (!scene || !paying || paying->value() < static_cast<float>(rate.atLeast)) return;
    const int* stock = scene->StockOf(rate.receives);
    if (!stock) return;
    int limit = scene->CapacityOf(rate.receives);
    if (rate.limit > 0) limit = std::min(limit, rate.limit);
    const int64_t after = std::clamp<int64_t>(int64_t{*stock} + rate.amount, 0, std::max(limit, 0));
    const int received = static_cast<int>(after - *stock);
    if (received <= 0) return;  // full already: paying would buy nothing
    if (!scene->ConsumeResource(rate.pays, rate.charge)) return;
    scene->AddResource(rate.receives, received);
    UpdateResourcePanel();  // both panels show the stock at once, not only from the next frame
}
