// The player's kept progress: gathering the stock, the army, the barracks' orders and the
// buildings still going up for progress.json, and putting them back at start-up and each
// time the home base loads.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "data/data_base_manager.h"
#include "data/items_collection.h"
#include "economy/training_script.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "presentation/ui_script.h"
#include "scene/scene_manager.h"

namespace {
// progress.json lives in the folder of db.json; nothing is kept where the base is not.
std::string ProgressPathBeside(const std::string& dbPath) {
    if (dbPath.empty()) return {};
    // A bare file name has an empty parent path, so "db.json" gives "progress.json" in the working
    // directory, while "data/db.json" gives "data/progress.json".
    return (std::filesystem::path(dbPath).parent_path() / "progress.json").string();
}

// An order is kept only if the catalogue knows the id, it is a character and its name has a known
// price. The price matters because the restore may have to refund any order that passes here.
bool IsTrainableTroop(int troopId) {
    const auto entry = Items::GetItem(troopId);
    return entry && entry->configuration.isCharacter && TroopPrice::Of(entry->name).known;
}
}  // namespace

// With no data base manager the path is empty, the same as when there is no db.json. Whatever Open
// returns still goes through the checks of ApplyKeptProgress.
void SceneManager::OpenKeptProgress() {
    const std::string path = ProgressPathBeside(DataBaseManager::instance ? DataBaseManager::instance->FilePath() : "");
    ApplyKeptProgress(_progressFile.Open(path));
}

void SceneManager::OfferProgress() {
    const double now = GameClock().realtimeSinceStartup;
    // WriteDue is asked first so that the snapshot, which walks the whole registry, is not built
    // on every frame.
    if (_progressFile.WriteDue(now)) _progressFile.Offer(CurrentProgress(), now);
}

void SceneManager::FlushProgress() { _progressFile.Flush(CurrentProgress()); }

Progress SceneManager::CurrentProgress() const {
    Progress p;
    p.gold = numberOfGoldInStorage;
    p.elixir = numberOfElixirInStorage;
    p.water = numberOfWaterInStorage;
    p.money = numberOfMoneyInStorage;
    p.diamond = numberOfDiamondsInStorage;
    p.swordMen = _swordManCount;
    p.archers = _archerCount;
    // Away from home the registry does not hold the home base's items. Reading it here would
    // replace the player's orders and constructions with those of whatever is standing now, so the
    // lists set aside by KeepHomeProgress are handed out instead.
    if (!_homeLoaded) {
        p.training = _keptTraining;
        p.construction = _keptConstruction;
        return p;
    }
    for (const auto& [id, ref] : _itemInstances) {
        const BaseItemScript* item = ref.Get();
        // An item waiting to be destroyed can still be in the registry; saving it would keep
        // orders or construction time for something already on its way out.
        if (!item || item->Owner().IsDestroyQueued()) continue;
        if (item->Training && !item->Training->trainingQueue.empty())
            p.training.push_back({item->instanceId, item->Training->trainingQueue, item->Training->HeadTimeLeft()});
        if (const float left = item->ConstructionTimeLeft(); left > 0 && !item->IsCharacter())
            p.construction.push_back({item->instanceId, left});
    }
    return p;
}

void SceneManager::ApplyKeptProgress(Progress kept) {
    const std::pair<const char*, int> stocks[] = {{"gold", kept.gold},
                                                  {"elixir", kept.elixir},
                                                  {"water", kept.water},
                                                  {"money", kept.money},
                                                  {"diamond", kept.diamond}};
    for (const auto& [name, value] : stocks) {
        // std::clamp needs its lower bound not above its upper one, so a negative capacity counts
        // as 0. The capacities must be set before this runs: a stock whose capacity is still 0 is
        // cut to 0.
        const int capacity = std::max(CapacityOf(name), 0);
        const int checked = std::clamp(value, 0, capacity);
        if (checked != value)
            Log::Error(std::string("The kept ") + name + " stock " + std::to_string(value) + " is outside 0 to " +
                       std::to_string(capacity) + "; it is set to " + std::to_string(checked));
        *StockOf(name) = checked;
    }
    // Brings a kept count into 0 to kMaxKeptTroops, with a line when it changes: 5000 becomes 1000
    // and -3 becomes 0.
    auto count = [](const char* kind, int value) {
        const int checked = std::clamp(value, 0, kMaxKeptTroops);
        if (checked != value)
            Log::Error(std::string("The kept count of ") + kind + " " + std::to_string(value) + " is outside 0 to " +
                       std::to_string(kMaxKeptTroops) + "; it is set to " + std::to_string(checked));
        return checked;
    };
    _swordManCount = _swordManCountr = count("sword men", kept.swordMen);
    _archerCount = _archerCountr = count("archers", kept.archers);
    _swordManExpended = _archerExpended = 0;
    _keptTraining = std::move(kept.training);
    _keptConstruction = std::move(kept.construction);
}

// Has to run while _homeLoaded is still true and the items still stand. Once the flag is off,
// CurrentProgress only returns the kept lists, and the times left on the standing base would be
// lost.
void SceneManager::KeepHomeProgress() {
    Progress now = CurrentProgress();
    _keptTraining = std::move(now.training);
    _keptConstruction = std::move(now.construction);
}

void SceneManager::RestoreHomeProgress() {
    // A hand-made file may name thousands of barracks or buildings: ten lines, then a count.
    EntryNotes notes;
    // The lists are taken out of the members before anything is applied, so a second call finds
    // nothing to refund or restore again.
    const std::vector<TrainingOrders> training = std::move(_keptTraining);
    const std::vector<Construction> construction = std::move(_keptConstruction);
    _keptTraining.clear();
    _keptConstruction.clear();
    auto find = [&](int instanceId) -> BaseItemScript* {
        const Ref<BaseItemScript>* ref = _itemInstances.Find(instanceId);
        return ref ? ref->Get() : nullptr;
    };

    for (const TrainingOrders& kept : training) {
        const std::string barrackName = "The barrack " + std::to_string(kept.barrackId);
        std::vector<int> orders;
        size_t unknown = 0;
        for (int troopId : kept.troops) {
            if (IsTrainableTroop(troopId)) orders.push_back(troopId);
            else ++unknown;
        }
        // Unknown troops cost nothing, so there is nothing to give back for them.
        if (unknown > 0)
            notes.Add(barrackName + " kept orders for troops that cannot be trained (" + std::to_string(unknown) +
                      "); they are left out");
        // Checked before the barrack is looked up, so a list with nothing payable in it leads to
        // no refund note.
        if (orders.empty()) continue;
        BaseItemScript* barrack = find(kept.barrackId);
        // The id alone is not enough: it may now belong to another kind of item, which cannot take
        // the orders.
        if (!barrack || !barrack->HasName("Barrack") || !barrack->Training) {
            TroopPrice::Refund(orders);
            notes.Add(barrackName + " is not in the base any more: the price of its " + std::to_string(orders.size()) +
                      " troop orders was returned");
            continue;
        }
        // The first list for a barrack wins. A queue that already has orders is never overwritten,
        // and the later list is paid back whole.
        if (!barrack->Training->trainingQueue.empty()) {
            TroopPrice::Refund(orders);
            notes.Add(barrackName + " has its orders kept twice: the price of the " + std::to_string(orders.size()) +
                      " orders of the second list was returned");
            continue;
        }
        if (orders.size() > kMaxKeptOrders) {
            // The tail is copied before the resize drops it. Of 1003 orders the first 1000 stay
            // and the last 3 are refunded, so the head order and its time left are untouched.
            const std::vector<int> extra(orders.begin() + kMaxKeptOrders, orders.end());
            orders.resize(kMaxKeptOrders);
            TroopPrice::Refund(extra);
            notes.Add(barrackName + " had more than " + std::to_string(kMaxKeptOrders) +
                      " orders kept: the price of the " + std::to_string(extra.size()) + " beyond was returned");
        }
        const auto head = Items::GetItem(orders.front());
        const float buildTime = head ? head->configuration.buildTime : 0;
        float left = kept.headTimeLeft;
        // With a build time of 20 s, a kept 35 s becomes 20 s, while 12 s stays as it is.
        if (left > buildTime) {
            notes.Add(fmt::format("{} kept {} s left on its first order, longer than it trains; it trains in full",
                                  barrackName, left));
            left = buildTime;
        }
        barrack->Training->RestoreQueue(std::move(orders), left);  // negative (missing): in full
    }

    // Construction starts are set on the game clock, not on the real-time clock that paces the
    // writing.
    const float now = static_cast<float>(GameClock().time);
    for (const Construction& kept : construction) {
        BaseItemScript* item = find(kept.instanceId);
        const std::string name = "The building " + std::to_string(kept.instanceId);
        // This also turns away a building whose start is already set, for instance by an earlier
        // entry with the same id.
        if (!item || item->IsCharacter() || !item->itemData || item->itemData->configuration.buildTime <= 0 ||
            item->constructionStart) {
            notes.Add(name + " has construction time kept but is no building of the base going up; it is left out");
            continue;
        }
        const float buildTime = item->itemData->configuration.buildTime;
        const float left = std::clamp(kept.timeLeft, 0.0f, buildTime);
        if (left != kept.timeLeft)
            notes.Add(fmt::format("{} kept {} s of construction left, outside 0 to {}; it is set to {}", name,
                                  kept.timeLeft, buildTime, left));
        // The start stays unset here, so the building simply stands finished and no builder is
        // called.
        if (left <= 0) continue;  // finished while it was being kept
        // The start is dated back by the time already built. At 100 s on the clock, a 60 s
        // building with 15 s left gets a start of 55, that is 45 s done. Early in a run the start
        // may be negative.
        item->constructionStart = now - (buildTime - left);
        if (item->UI) item->UI->ShowProgressUI(true);
        // The start is already set by now, so construction time runs whether or not a builder is
        // found.
        if (BaseItemScript* builder = GetFreeBuilder())
            builder->BuilderAction(item);
        else
            notes.Add("No builder is free to go on with " + item->itemData->name + "; it goes up by itself");
    }
    notes.Write("more notes on the kept orders and constructions are left out of the log");
}
