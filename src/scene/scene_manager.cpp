// The scene registry, loading of layouts and the switches between home and attack.
#include "scene/scene_manager.h"

#include "items/attacker_script.h"

#include "economy/production_script.h"
#include "economy/training_script.h"

#include "host/ui.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "camera/camera_manager.h"
#include "data/built_in_layouts.h"
#include "data/data_base_manager.h"
#include "data/items_collection.h"
#include "data/utilities.h"
#include "ground/ground_manager.h"
#include "host/engine.h"
#include "host/frame_notes.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "host/state_hash.h"
#include "items/base_item_script.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_script.h"
#include "windows/overlay_windows.h"
#include "windows/ui_manager.h"

SceneManager* SceneManager::instance = nullptr;

namespace {
constexpr int kFirstInstanceId = 10000;
constexpr int kInstanceIdBound = 99999;  // excluded
constexpr int kInstanceIdDraws = 32;     // then the search walks the ids in order
constexpr float kShowGridSeconds = 3;

// Times a piece of work that a frame may pay for and notes it in the frame timeline.
class NotedTime {
public:
    explicit NotedTime(const char* what) : _what(what) {
        if (FrameNotes::Enabled()) _start = std::chrono::steady_clock::now();
    }
    ~NotedTime() {
        if (FrameNotes::Enabled())
            FrameNotes::Note(_what, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _start)
                                        .count());
    }
    NotedTime(const NotedTime&) = delete;
    NotedTime& operator=(const NotedTime&) = delete;

private:
    const char* _what;
    std::chrono::steady_clock::time_point _start{};
};
}  // namespace

// --- Creation -----------------------------------------------------------------

void SceneManager::Awake() {
    instance = this;
    if (Design) Design->SetActive(false);
    _itemInstances = {};
    if (CameraManager* cameras = CameraManager::instance) {
        cameras->OnItemTap.Subscribe(this, &SceneManager::OnItemTap);
        cameras->OnItemDragStart.Subscribe(this, &SceneManager::OnItemDragStart);
        cameras->OnItemDrag.Subscribe(this, &SceneManager::OnItemDrag);
        cameras->OnItemDragStop.Subscribe(this, &SceneManager::OnItemDragStop);
        cameras->OnTapGround.Subscribe(this, &SceneManager::OnTapGround);
        cameras->OnCentreView.Subscribe(this, &SceneManager::OnCentreView);
    }
    if (GroundManager::instance) GroundManager::instance->UpdateAllNodes();
    Init();
    OpenKeptProgress();
}

void SceneManager::OnDestroy() {
    // The items are still whole here (children go after their parent's components), so the
    // orders and constructions standing are written as they are.
    CountTheArmyAtHome();  // a troop trained since this frame's update is the player's too
    FlushProgress();
    if (instance == this) instance = nullptr;
}

int SceneManager::StorageCapacityFor(int gold) {
    if (gold <= 0) return 0;
    float n = std::nearbyint(std::log(static_cast<float>(gold)));  // halves to even
    double cap = std::round(std::pow(10.0, static_cast<double>(n) + 1));
    return cap > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(cap);
}

void SceneManager::Init() {
    const int cap = StorageCapacityFor(numberOfGoldInStorage);
    EnterNormalMode();
    numberOfGoldInStorage = numberOfElixirInStorage = numberOfWaterInStorage = numberOfMoneyInStorage = 150;
    goldStorageCapacity = elixirStorageCapacity = watertorageCapacity = moneyStorageCapacity = cap;
}

void SceneManager::Update() {
    UpdateLowStockWarnings();
    CountTheArmyAtHome();
    OfferProgress();
}

void SceneManager::CountTheArmyAtHome() {
    // The troops standing at home are the troops the player owns.
    if (gameMode != Common::GameMode::NORMAL) return;
    if (_swordManCountT != 0) {
        _swordManCount = _swordManCountT;
        _swordManExpended = 0;
    }
    if (_archerCountT != 0) {
        _archerCount = _archerCountT;
        _archerExpended = 0;
    }
}

// --- Registry -----------------------------------------------------------------

BaseItemScript* SceneManager::AddItem(int itemId, int instanceId, int posX, int posZ, bool immediate,
                                      bool ownedItem) {
    BaseItemScript* builder = nullptr;
    if (!immediate) {
        builder = GetFreeBuilder();
        if (!builder) {
            Log::Info("All builders are busy!");
            if (UIManager::instance) UIManager::instance->ShowBuildersBusyWindow();
            return nullptr;
        }
    }
    // A save or catalogue that names an unknown item must not bring the game down.
    auto entry = Items::GetItem(itemId);
    if (!entry) {
        Log::Error("The catalogue has no item with the id " + std::to_string(itemId) + "; it is left out");
        return nullptr;
    }
    if (instanceId == -1 || _itemInstances.Contains(instanceId)) {
        const int fresh = _GetUnusedInstanceId();
        if (fresh == -1) {
            Log::Error("Every instance id is taken; the " + entry->name + " is not made");
            return nullptr;
        }
        if (instanceId != -1)
            Log::Info("The instance id " + std::to_string(instanceId) + " is taken; the item gets " +
                      std::to_string(fresh));
        instanceId = fresh;
    }
    SceneObject* object = Utilities::CreateInstance(BaseItem, ItemsContainer, true);
    auto* item = object ? object->GetComponent<BaseItemScript>() : nullptr;
    if (!item) {
        Log::Error("The item template has no BaseItemScript");
        if (object) Destroy(object);
        return nullptr;
    }
    item->instanceId = instanceId;
    _itemInstances.Insert(instanceId, item);
    item->ownedItem = ownedItem;
    item->SetItemData(itemId, posX, posZ);
    item->SetState(Common::State::IDLE);
    if (!immediate) {
        if (!item->IsCharacter()) item->constructionStart = static_cast<float>(GameClock().time);
        if (item->UI) item->UI->ShowProgressUI(true);
        if (!item->IsCharacter() && item->itemData->configuration.buildTime > 0) builder->BuilderAction(item);
    }
    if (!item->IsCharacter() && GroundManager::instance)
        GroundManager::instance->UpdateBaseItemNodes(*item, GroundManager::Action::ADD);
    // A base being loaded joins its walls once it all stands: joining every wall after each
    // one added grew with the square of the walls.
    if (item->HasName("Wall") && !_loadingBase) JoinWallsAround(*item);
    if (item->HasName("SwordMan")) ++_swordManCountT;
    if (item->HasName("Archer")) ++_archerCountT;
    return item;
}

BaseItemScript* SceneManager::AddItem(int itemId, bool immediate, bool ownedItem) {
    if (immediate) return AddItem(itemId, -1, 0, 0, true, ownedItem);  // the caller moves it
    auto entry = Items::GetItem(itemId);
    if (!entry) {
        Log::Error("The catalogue has no item with the id " + std::to_string(itemId) + "; it is left out");
        return nullptr;
    }
    const Vec3 place = GroundManager::instance
                           ? GroundManager::instance->GetRandomFreePositionForItem(entry->gridSize, entry->gridSize)
                           : GroundManager::kNoPosition;
    if (place == GroundManager::kNoPosition) {
        Log::Info("There is no free place for " + entry->name + "!");
        return nullptr;
    }
    return AddItem(itemId, -1, static_cast<int>(place.x), static_cast<int>(place.z), false, ownedItem);
}

int SceneManager::_GetUnusedInstanceId() {
    // Ids of the saved home base are kept out as well: a drawn id that a saved item
    // still carries would make two items share one saved entry.
    static const std::vector<ItemData> kNone;
    const std::vector<ItemData>& items =
        DataBaseManager::instance ? DataBaseManager::instance->Data().sceneData.items : kNone;
    // Draws first, as the game always has (a seed replays the same ids); a crowded id space is
    // then walked in order, once round, so the search ends. A draw almost always hits at once:
    // one look through the saved base is cheaper than an index of it, which only the walk needs.
    auto inSave = [&](int id) {
        return std::any_of(items.begin(), items.end(), [id](const ItemData& e) { return e.instanceId == id; });
    };
    for (int i = 0; i < kInstanceIdDraws; ++i) {
        const int id = GameRandom().Range(kFirstInstanceId, kInstanceIdBound);
        if (!_itemInstances.Contains(id) && !inSave(id)) return id;
    }
    std::unordered_set<int> saved;
    saved.reserve(items.size());
    for (const ItemData& e : items) saved.insert(e.instanceId);
    return WalkToFreeInstanceId(GameRandom().Range(kFirstInstanceId, kInstanceIdBound), saved);
}

int SceneManager::FreeInstanceId(const std::unordered_set<int>& saved) {
    for (int i = 0; i < kInstanceIdDraws; ++i) {
        const int id = GameRandom().Range(kFirstInstanceId, kInstanceIdBound);
        if (!_itemInstances.Contains(id) && !saved.count(id)) return id;
    }
    return WalkToFreeInstanceId(GameRandom().Range(kFirstInstanceId, kInstanceIdBound), saved);
}

int SceneManager::WalkToFreeInstanceId(int from, const std::unordered_set<int>& saved) const {
    const int span = kInstanceIdBound - kFirstInstanceId;
    for (int n = 0; n < span; ++n) {
        const int id = kFirstInstanceId + (from - kFirstInstanceId + n) % span;
        if (!_itemInstances.Contains(id) && !saved.count(id)) return id;
    }
    return -1;
}

BaseItemScript* SceneManager::GetFreeBuilder() {
    for (auto& [id, ref] : _itemInstances) {
        BaseItemScript* hut = ref.Get();
        if (!hut || !hut->HasName("BuilderHut") || hut->connectedItems.empty()) continue;
        BaseItemScript* builder = hut->connectedItems.front().Get();
        if (builder && !builder->buildingItem) return builder;
    }
    return nullptr;
}

void SceneManager::RemoveItem(BaseItemScript* item) {
    if (!item) return;
    // A removed item can be neither selected nor dragged any more, here or in the camera.
    if (selectedItem.Get() == item) {
        selectedItem = nullptr;
        if (UIManager::instance) UIManager::instance->HideItemOptions();
    }
    if (_dragItem.Get() == item) _dragItem = nullptr;
    if (CameraManager* cameras = CameraManager::instance; cameras && cameras->SelectedBaseItem() == item)
        cameras->ClearTapState();
    // Only the registered item leaves the registry and the ground: after a change of scene an
    // old item (a builder's hut, say) may share its id with an item of the new layout.
    const Ref<BaseItemScript>* registered = _itemInstances.Find(item->instanceId);
    if (registered && registered->Get() == item) {
        // The player took the barrack away: its paid orders will never train.
        if (item->Training) item->Training->RefundQueue();
        _itemInstances.Erase(item->instanceId);
        if (!item->IsCharacter() && GroundManager::instance)
            GroundManager::instance->UpdateBaseItemNodes(*item, GroundManager::Action::REMOVE);
        if (item->HasName("Wall")) JoinWallsAround(*item);  // its neighbours stop joining toward it
    }
    Destroy(&item->Owner());
}

std::vector<BaseItemScript*> SceneManager::GetAllItems() const {
    std::vector<BaseItemScript*> all;
    all.reserve(_itemInstances.Size());
    for (const auto& [id, ref] : _itemInstances)
        if (BaseItemScript* item = ref.Get()) all.push_back(item);
    return all;
}

void SceneManager::ClearScene() {
    if (_homeLoaded) KeepHomeProgress();
    _homeLoaded = false;
    ForgetSelection();
    // Against the registry's order, which is nearly the order the items were made in: each then
    // leaves near the end of the items' list of children, and freeing a base of thousands does
    // not shift the rest of that list down once per item.
    const std::vector<BaseItemScript*> items = GetAllItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it) Destroy(&(*it)->Owner());
    _itemInstances = {};
}

// --- Loading and modes --------------------------------------------------------

std::vector<ItemData> SceneManager::StandingEntries(const std::vector<ItemData>& saved, EntryNotes* notes) {
    std::vector<ItemData> standing;
    std::unordered_set<int> ids;  // -1 is not an id: each such entry draws a fresh one
    std::array<std::array<bool, kGroundSize>, kGroundSize> taken{};
    int freeCells = kGroundSize * kGroundSize;
    for (size_t i = 0; i < saved.size(); ++i) {
        const ItemData& e = saved[i];
        if (freeCells == 0) {
            // Nothing more can stand: the rest are not looked at, and get one line together.
            if (notes)
                notes->lines.push_back("The ground is full; the last " + std::to_string(saved.size() - i) +
                                       " saved items are left out");
            break;
        }
        const std::string entry = "The saved item " + std::to_string(e.instanceId);
        auto leaveOut = [&](const std::string& why) {
            if (notes) notes->Add(entry + " " + why + "; it is left out");
        };
        auto data = Items::GetItem(e.itemId);
        if (!data) {
            leaveOut("names the unknown catalogue id " + std::to_string(e.itemId));
            continue;
        }
        if (e.instanceId != -1 && ids.count(e.instanceId)) {
            if (notes) notes->Add(entry + " appears twice; the second one is left out");
            continue;
        }
        // The army is counted, not placed: the game never saves a troop, and one in the file would
        // add a troop that was never trained.
        if (data->id == _swordMan_ID || data->id == _archer_ID) {
            if (notes) notes->Add(entry + " is a " + data->name + "; troops are not saved placements, it is left out");
            continue;
        }
        // Builders and tower archers come with their building; one from the file would stand
        // for nothing, and without a cell of its own nothing would bound how many there are.
        if (data->configuration.isCharacter) {
            if (notes) notes->Add(entry + " is a " + data->name + ", which comes with its building; it is left out");
            continue;
        }
        const int n = data->gridSize;
        // Compared without adding to the position: one near the largest int must not wrap round.
        if (e.posX < 0 || e.posZ < 0 || n > kGroundSize || e.posX > kGroundSize - n || e.posZ > kGroundSize - n) {
            leaveOut("stands off the ground");
            continue;
        }
        bool clear = true;
        for (int x = e.posX; x < e.posX + n && clear; ++x)
            for (int z = e.posZ; z < e.posZ + n && clear; ++z) clear = !taken[x][z];
        if (!clear) {
            leaveOut("stands on cells another item holds");
            continue;
        }
        for (int x = e.posX; x < e.posX + n; ++x)
            for (int z = e.posZ; z < e.posZ + n; ++z) taken[x][z] = true;
        freeCells -= n * n;
        if (e.instanceId != -1) ids.insert(e.instanceId);
        standing.push_back(e);
    }
    return standing;
}

namespace {
bool HasBuilderHut(const std::vector<ItemData>& entries) {
    for (const ItemData& e : entries)
        if (auto data = Items::GetItem(e.itemId); data && data->name == "BuilderHut") return true;
    return false;
}
}  // namespace

std::vector<ItemData> SceneManager::LoadableEntries(const std::string& text, EntryNotes* notes) {
    std::optional<GameData> data;
    if (text.size() <= DataBaseManager::kMaxFileBytes) data = GameData::Parse(text, nullptr, notes);
    if (data && !data->sceneData.items.empty()) {
        std::vector<ItemData> standing = StandingEntries(data->sceneData.items, notes);
        if (HasBuilderHut(standing)) return standing;
    }
    return StandingEntries(SceneData::FromLayout(kDefaultSceneData).items);
}

void SceneManager::LoadUserScene() {
    const NotedTime noted("home base built");
    ClearScene();
    GroundManager* ground = GroundManager::instance;
    if (ground) ground->UpdateAllNodes();
    if (DataBaseManager* db = DataBaseManager::instance) {
        EntryNotes notes;
        std::vector<ItemData> standing = StandingEntries(db->GetScene().items, &notes);
        notes.Write();
        if (!HasBuilderHut(standing)) {
            // Without a hut there is no builder, and nothing could ever be built again.
            db->StartFromDefault(standing.empty() ? "none of its entries can stand in the base"
                                                  : "no builder hut among its entries can stand in the base");
            standing = StandingEntries(db->GetScene().items);
        }
        // An entry saved without an id gets a fresh one, and the saved base takes the entries as
        // they stand, so the next save writes that id instead of adding a second entry.
        std::unordered_set<int> ids;
        for (const ItemData& e : standing)
            if (e.instanceId != -1) ids.insert(e.instanceId);
        for (ItemData& e : standing) {
            if (e.instanceId != -1) continue;
            e.instanceId = FreeInstanceId(ids);
            if (e.instanceId != -1) ids.insert(e.instanceId);
        }
        std::erase_if(standing, [](const ItemData& e) { return e.instanceId == -1; });
        // Left-out entries leave the file at the player's next change, as they leave the base now.
        SceneData& saved = db->GetScene();
        saved.items = standing;
        _loadingBase = true;
        size_t made = 0;
        for (const ItemData& e : standing)
            if (AddItem(e.itemId, e.instanceId, e.posX, e.posZ, true, true)) saved.items[made++] = e;
        saved.items.resize(made);
        _loadingBase = false;
    }
    const std::vector<BaseItemScript*> camps = GetArmyCamps();
    if (!camps.empty()) {
        const NotedTime troopsNoted("troops placed at the camps");
        auto placeTroops = [&](int count, int itemId) {
            for (int i = 0; i < count; ++i) {
                BaseItemScript* camp = camps[static_cast<size_t>(GameRandom().Range(0, static_cast<int>(camps.size())))];
                BaseItemScript* troop = AddItem(itemId, -1, camp->GetPositionX(), camp->GetPositionZ(), true, true);
                if (troop) troop->WalkRandom(camp);
            }
        };
        placeTroops(_swordManCount, _swordMan_ID);
        placeTroops(_archerCount, _archer_ID);
    }
    if (ground) ground->UpdateAllNodes();
    UpdateWalls();
    RestoreHomeProgress();
    _homeLoaded = true;
    if (UIManager::instance) UIManager::instance->ShowGameOverlayWindow();
}

void SceneManager::LoadEnemyScene() {
    const NotedTime noted("enemy base built");
    if (UIManager::instance) UIManager::instance->ShowAttackOverlayWindow();
    ClearScene();
    if (DataBaseManager::instance) {
        _loadingBase = true;
        for (const ItemData& e : DataBaseManager::instance->GetEnemyScene().items) {
            if (BaseItemScript* item = AddItem(e.itemId, e.instanceId, e.posX, e.posZ, true, false))
                item->OnItemDestroy.Subscribe(this, &SceneManager::OnEnemyItemDestroy);
        }
        _loadingBase = false;
    }
    if (GroundManager::instance) GroundManager::instance->UpdateAllNodes();
    UpdateWalls();
    _swordManCountT = 0;
    _archerCountT = 0;
}

std::vector<BaseItemScript*> SceneManager::GetArmyCamps() const {
    std::vector<BaseItemScript*> camps;
    for (BaseItemScript* item : GetAllItems())
        if (item->HasName("ArmyCamp")) camps.push_back(item);
    return camps;
}

BaseItemScript* SceneManager::GetNearestArmyCamp(Vec3 from) const {
    const std::vector<BaseItemScript*> camps = GetArmyCamps();
    if (camps.empty()) return nullptr;
    if (camps.size() == 1) return camps.front();
    BaseItemScript* nearest = nullptr;
    float best = 999999;
    for (BaseItemScript* camp : camps) {
        const float d = Vec3::Distance(camp->GetPosition(), from);
        if (d < best) {
            best = d;
            nearest = camp;
        }
    }
    return nearest;
}

SceneObject* SceneManager::ShowParticle(const Template& effect, Vec3 position) {
    SceneObject* copy = Utilities::CreateInstance(effect, ParticlesContainer, true);
    if (copy) copy->SetWorldPosition(position);
    return copy;
}

void SceneManager::UpdateWalls() {
    const NotedTime noted("walls joined");
    for (BaseItemScript* item : GetAllItems())
        if (item->HasName("Wall")) item->UpdateWall();
}

void SceneManager::JoinWallsAround(BaseItemScript& wall) {
    // A wall joins toward the walls at +x and +z, so what stands on this wall's cell (a wall
    // or, once it is lifted or gone, nothing) tells only the walls at -x and -z; the wall
    // itself looks at its own neighbours. Walls are one cell.
    wall.UpdateWall();
    GroundManager* ground = GroundManager::instance;
    if (!ground) return;
    for (const Vec3 step : {Vec3{1, 0, 0}, Vec3{0, 0, 1}})
        if (BaseItemScript* other = ground->GetItemInPosition(wall.GetPosition() - step);
            other && other != &wall && other->HasName("Wall"))
            other->UpdateWall();
}

void SceneManager::EnterNormalMode() {
    _swordManCountT = 0;
    _archerCountT = 0;
    if (UIManager* ui = UIManager::instance) {
        ui->CloseAllWindows();
        ui->ShowSceneEnteringWindow([this] {
            gameMode = Common::GameMode::NORMAL;
            LoadUserScene();
        });
    }
    if (SoundManager* sound = SoundManager::instance) {
        sound->StopAllSounds();
        sound->PlaySound(sound->BGM, true);
    }
}

void SceneManager::EnterAttackMode() {
    if (UIManager* ui = UIManager::instance) {
        ui->CloseAllWindows();
        ui->ShowSceneEnteringWindow([this] {
            gameMode = Common::GameMode::ATTACK;
            LoadEnemyScene();
            if (AttackOverlayWindowScript* overlay = AttackOverlayWindowScript::instance) {
                if (overlay->SwordManCounter) overlay->SwordManCounter->text = std::to_string(_swordManCount) + "x";
                if (overlay->ArcherCounter) overlay->ArcherCounter->text = std::to_string(_archerCount) + "x";
            }
            _swordManCountr = _swordManCount - _swordManExpended;
            _archerCountr = _archerCount - _archerExpended;
            _swordManCountT = 0;
            _archerCountT = 0;
            _attackDecided = false;
            _diedUnitCount = _droppedInThisBase = 0;
        });
    }
    if (SoundManager* sound = SoundManager::instance) sound->StopAllSounds();
}

// --- Battle outcome -------------------------------------------------------------

void SceneManager::OnEnemyItemDestroy(BaseItemScript*) {
    if (_attackDecided) return;  // walls falling after the victory change nothing
    for (const BaseItemScript* item : GetAllItems())
        if (!item->IsCharacter() && !item->HasName("Wall") && !item->isDestroyed) return;
    AnnounceResult(true);
}

void SceneManager::OnUnitDied(BaseItemScript*) {
    ++_diedUnitCount;
    // Lost once every troop sent in here has fallen and none is left to send.
    if (_attackDecided || _diedUnitCount < _droppedInThisBase || _swordManCountr > 0 || _archerCountr > 0) return;
    AnnounceResult(false);
}

void SceneManager::AnnounceResult(bool victory) {
    FrameNotes::Note("attack result shown");
    _attackDecided = true;
    // Dropped troops are used up, whether they stand or not.
    _swordManCount = _swordManCountr;
    _archerCount = _archerCountr;
    if (AttackOverlayWindowScript* overlay = AttackOverlayWindowScript::instance) overlay->Close();
    if (UIManager::instance) UIManager::instance->ShowResultWindow(victory, _swordManExpended, _archerExpended);
    // The window has its numbers; the next attack counts its own drops.
    _swordManExpended = _archerExpended = 0;
}

// --- Gestures -----------------------------------------------------------------

void SceneManager::OnItemTap(CameraEventPtr evt) {
    if (gameMode == Common::GameMode::ATTACK) {
        // A troop lands only on the ground: a tap on a building would otherwise seem ignored.
        if (!_attackDecided && UIManager::instance)
            UIManager::instance->ShowToast("Drop troops on open ground");
        return;
    }
    BaseItemScript* item = evt ? evt->baseItem.Get() : nullptr;
    if (!item) return;
    if (CollectIfReady(*item)) return;  // the selection stays as it was
    if (BaseItemScript* former = selectedItem.Get()) Deselect(*former);
    selectedItem = item;
    item->SetSelected(true);
}

void SceneManager::OnItemDragStart(CameraEventPtr evt) {
    if (gameMode == Common::GameMode::ATTACK) return;
    BaseItemScript* item = evt ? evt->baseItem.Get() : nullptr;
    // Only the selected item moves. A tap that collects leaves the selection where it was, so
    // the camera may offer the mine it tapped: lifted without being selected, it would stay
    // wherever it was let go, on other items' cells, with nothing to put it back.
    if (!item || item != selectedItem.Get()) return;
    _dragItem = item;
    item->OnItemDragStart(*evt);
    if (item->HasName("Wall")) JoinWallsAround(*item);  // lifted: its neighbours stop joining toward it
}

void SceneManager::OnItemDrag(CameraEventPtr evt) {
    if (gameMode == Common::GameMode::ATTACK || !evt) return;
    if (BaseItemScript* item = _dragItem.Get()) item->OnItemDrag(*evt);
}

void SceneManager::OnItemDragStop(CameraEventPtr evt) {
    if (gameMode == Common::GameMode::ATTACK) return;
    BaseItemScript* item = _dragItem.Get();
    if (!item) return;
    // A drag stop carries nothing: the item is the one the drag started on.
    item->OnItemDragStop(evt.get());
    if (item->HasName("Wall")) JoinWallsAround(*item);
    _dragItem = nullptr;
}

void SceneManager::OnTapGround(CameraEventPtr evt) {
    if (!evt) return;
    if (gameMode == Common::GameMode::NORMAL) {
        if (BaseItemScript* former = selectedItem.Get()) {
            selectedItem = nullptr;
            Deselect(*former);
        }
        return;
    }

    // In an attack: one troop of the chosen kind, while any is left and until the result shows
    // (a troop sent in then would fight for nothing and still be used up).
    if (_attackDecided) return;
    const bool archer = selectedUnit == 1;
    int& expended = archer ? _archerExpended : _swordManExpended;
    if (expended >= (archer ? _archerCount : _swordManCount)) return;
    ++expended;
    ++_droppedInThisBase;
    const int left = (archer ? _archerCount : _swordManCount) - expended;
    (archer ? _archerCountr : _swordManCountr) = left;
    if (AttackOverlayWindowScript* overlay = AttackOverlayWindowScript::instance)
        if (Text* counter = archer ? overlay->ArcherCounter : overlay->SwordManCounter)
            counter->text = std::to_string(left) + "x";

    evt->point.x = std::clamp(evt->point.x, 0.0f, static_cast<float>(kGroundSize - 1));
    evt->point.z = std::clamp(evt->point.z, 0.0f, static_cast<float>(kGroundSize - 1));
    if (BaseItemScript* unit = AddItem(archer ? _archer_ID : _swordMan_ID, true, true)) {
        unit->SetPosition(evt->point);
        if (unit->Attacker) unit->Attacker->AttackNearestTarget();
        unit->OnItemDestroy.Subscribe(this, &SceneManager::OnUnitDied);
    }
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->Yeah, false);
}

void SceneManager::OnCentreView() {
    Vec3 target{kGroundSize / 2.0f, 0, kGroundSize / 2.0f};
    for (BaseItemScript* item : GetAllItems())
        if (item->HasName("TownCenter")) {
            target = item->GetCenterPosition();
            break;
        }
    if (CameraManager* cameras = CameraManager::instance) cameras->GlideToCentre(target);
}

BaseItemScript* SceneManager::DragItem() const { return _dragItem.Get(); }

bool SceneManager::CollectIfReady(BaseItemScript& item) {
    if (!item.Production || !item.Production->readyForCollection) return false;
    item.Production->Collect();
    return true;
}

void SceneManager::Deselect(BaseItemScript& item) {
    item.SetSelected(false);
    if (item.HasName("Wall")) JoinWallsAround(item);  // it may have gone back between other walls
}

void SceneManager::PutDownLiftedItem() {
    BaseItemScript* held = selectedItem.Get();
    if (!held || held->Owner().IsDestroyQueued() || held->IsCharacter() || held->_IsInPlacablePosition()) return;
    selectedItem = nullptr;
    _dragItem = nullptr;
    Deselect(*held);
    if (CameraManager::instance) CameraManager::instance->ClearTapState();
}

void SceneManager::ForgetSelection() {
    BaseItemScript* held = selectedItem.Get();
    selectedItem = nullptr;
    _dragItem = nullptr;
    if (held && !held->Owner().IsDestroyQueued()) Deselect(*held);
    if (CameraManager::instance) CameraManager::instance->ClearTapState();
}

void SceneManager::ShowGrid() {
    if (_ShowGridEnumerator) {
        StopRoutine(_ShowGridEnumerator);
        _ShowGridEnumerator = {};
    }
    _ShowGridEnumerator = StartRoutine(ShowGridFor(kShowGridSeconds));
}

Routine SceneManager::ShowGridFor(float seconds) {
    if (Grid) Grid->SetActive(true);
    co_await Wait(seconds);
    if (Grid) Grid->SetActive(false);
    _ShowGridEnumerator = {};
}

// --- Snapshot -----------------------------------------------------------------

Json SceneManager::DumpState() const {
    static const char* const kStates[] = {"IDLE", "WALK", "ATTACK", "DESTROYED"};
    static const char* const kDirections[] = {"BOTTOM", "BOTTOM_RIGHT", "RIGHT", "TOP_RIGHT",
                                              "TOP",    "TOP_LEFT",     "LEFT",  "BOTTOM_LEFT"};
    Json items = Json::array();
    for (const auto& [id, ref] : _itemInstances) {
        const BaseItemScript* item = ref.Get();
        if (!item) continue;
        const Vec3 p = item->GetPosition();
        Json entry{{"instanceId", item->instanceId},
                   {"itemId", item->itemData ? item->itemData->id : 0},
                   {"name", item->itemData ? item->itemData->name : ""},
                   {"position", {JsonFloat(p.x), JsonFloat(p.y), JsonFloat(p.z)}},
                   {"state", kStates[static_cast<int>(item->state)]},
                   {"direction", kDirections[static_cast<int>(item->direction)]},
                   {"healthPoints", JsonFloat(item->healthPoints)},
                   {"ownedItem", item->ownedItem}};
        if (item->HasName("Wall")) entry["wallFrame"] = item->wallFrame;
        if (const BaseItemScript* building = item->buildingItem.Get()) entry["building"] = building->instanceId;
        items.push_back(std::move(entry));
    }
    Json windows = Json::array();
    if (UIManager::instance)
        for (const std::string& name : UIManager::instance->OpenWindowNames()) windows.push_back(name);
    Json state{{"gameMode", gameMode == Common::GameMode::NORMAL ? "NORMAL" : "ATTACK"},
               {"windows", std::move(windows)},
               {"items", std::move(items)},
               {"resources",
                {{"gold", numberOfGoldInStorage},
                 {"elixir", numberOfElixirInStorage},
                 {"water", numberOfWaterInStorage},
                 {"money", numberOfMoneyInStorage},
                 {"diamond", numberOfDiamondsInStorage}}},
               {"capacities",
                {{"gold", goldStorageCapacity},
                 {"elixir", elixirStorageCapacity},
                 {"water", watertorageCapacity},
                 {"money", moneyStorageCapacity}}},
               {"troops",
                {{"swordMan", _swordManCount},
                 {"archer", _archerCount},
                 {"swordManLeft", _swordManCountr},
                 {"archerLeft", _archerCountr},
                 {"swordManExpended", _swordManExpended},
                 {"archerExpended", _archerExpended}}}};
    if (GroundManager::instance) state["ground"] = GroundManager::instance->Summary();
    return state;
}

void SceneManager::HashState(StateHash& h) const {
    h.Add(gameMode);
    for (const auto& [id, ref] : _itemInstances) {
        const BaseItemScript* item = ref.Get();
        if (!item) continue;
        const Vec3 p = item->GetPosition();
        h.Add(item->instanceId);
        h.Add(item->itemData ? item->itemData->id : 0);
        for (float v : {p.x, p.y, p.z}) h.Add(v);
        h.Add(item->state);
        h.Add(item->direction);
        h.Add(item->healthPoints);
        h.Add(item->isDestroyed);
        h.Add(item->constructionStart.value_or(-1.0f));
        if (const TrainingScript* training = item->Training) {
            h.Add(training->trainingQueue.size());
            for (int troop : training->trainingQueue) h.Add(troop);
            h.Add(training->trainingStartTime);
        }
    }
    for (int stock : {numberOfGoldInStorage, numberOfElixirInStorage, numberOfWaterInStorage,
                      numberOfMoneyInStorage, numberOfDiamondsInStorage})
        h.Add(stock);
    for (int count : {_swordManCount, _archerCount, _swordManCountr, _archerCountr, _swordManExpended,
                      _archerExpended, _diedUnitCount, _droppedInThisBase})
        h.Add(count);
    h.Add(_attackDecided);
}
