// The scene controller: owns every item standing in the scene by instance id,
// creates items from the catalogue, finds free builders, keeps the resource stock
// and the troop counters (and, with the barracks' orders and the buildings going up,
// in progress.json), and switches between the home base and an attack.
//
//   BaseItemScript* hut = SceneManager::instance->AddItem(3635, -1, 37, 19, true, true);
//   for (BaseItemScript* item : SceneManager::instance->GetAllItems()) ...
//   SceneManager::instance->EnterAttackMode();   // swaps the scene behind the curtain
//
// The registry iterates in slot order: an item added after a removal takes the slot
// freed most recently, and every "first item that..." search follows that order.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "camera/camera_event.h"
#include "data/common.h"
#include "data/progress_file.h"
#include "host/component.h"
#include "host/json.h"
#include "host/math.h"
#include "host/object.h"
#include "host/render.h"
#include "host/routine.h"
#include "host/slot_map.h"
#include "host/templates.h"

class BaseItemScript;
struct ItemData;
struct EntryNotes;
class SceneObject;
class StateHash;

class SceneManager : public Component {
public:
    static SceneManager* instance;

    // --- Set in the scene
    Template BaseItem;
    SceneObject* ItemsContainer = nullptr;
    SceneObject* Design = nullptr;
    Template RenderQuad;
    std::shared_ptr<Material> RenderQuadMaterial;  // what every sprite material is copied from
    SceneObject* ParticlesContainer = nullptr;
    SceneObject* Grid = nullptr;
    SceneObject* massage = nullptr;  // shown while elixir is low
    SceneObject* email = nullptr;    // shown while water is low

    Common::GameMode gameMode = Common::GameMode::NORMAL;

    // --- Resources
    int numberOfGoldInStorage = 0;
    int numberOfElixirInStorage = 0;
    int numberOfWaterInStorage = 0;
    int numberOfMoneyInStorage = 0;
    int numberOfDiamondsInStorage = 0;
    int goldStorageCapacity = 0;
    int elixirStorageCapacity = 0;
    int moneyStorageCapacity = 0;
    int watertorageCapacity = 0;
    // Adds a collected amount within the capacity, then takes the collection's shares of the
    // other stocks (each only if it has them). Unknown names change nothing.
    void CollectResource(const std::string& resourceType, int amount);
    // Spends `count` if the stock has it; false (nothing spent) otherwise, for an unknown
    // name, or for a negative count.
    bool ConsumeResource(const std::string& resourceType, int count);
    // Gives back or hands over an amount as it is, within the capacity: no shares are taken.
    void AddResource(const std::string& resourceType, int amount);
    void RefreshResourceUIs(const std::string& resourceType);
    // The stock of a resource by name; null for an unknown name.
    int* StockOf(const std::string& resourceType);
    int CapacityOf(const std::string& resourceType) const;
    // At or below this, elixir and water warn the player (and shake the camera).
    static constexpr int kLowStock = 10;
    void UpdateLowStockWarnings();

    // --- Troops and selection
    int selectedUnit = 0;  // 0 sword man, 1 archer
    Ref<BaseItemScript> selectedItem;

    static constexpr int _swordMan_ID = 6704;
    static constexpr int _archer_ID = 5492;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // --- Registry
    void Init();
    // The capacity of every capped stock for the gold stock the scene starts with:
    // 10 to the power of (ln gold, rounded half to even) + 1; 0 for no gold.
    static int StorageCapacityFor(int gold);
    BaseItemScript* AddItem(int itemId, int instanceId, int posX, int posZ, bool immediate, bool ownedItem);
    BaseItemScript* AddItem(int itemId, bool immediate, bool ownedItem);
    // An instance id no item standing and no saved entry carries, or -1 when every id is taken
    // (AddItem then refuses to make the item, with a line). The search always ends.
    int _GetUnusedInstanceId();
    BaseItemScript* GetFreeBuilder();
    void RemoveItem(BaseItemScript* item);
    // Every registered item in registry order; the pointers stay valid until the end of the frame.
    std::vector<BaseItemScript*> GetAllItems() const;
    SlotMap<int, Ref<BaseItemScript>>& GetItemInstances() { return _itemInstances; }
    void ClearScene();

    // --- Loading and modes
    // The saved entries that can stand in the home base, in their order: known to the catalogue,
    // not troops or other figures that come with a building, not an id given twice, on the
    // ground and on cells no entry before them holds. Left-out entries get a line in `notes`;
    // once the ground is full the rest get one line together. Needs only the catalogue.
    static std::vector<ItemData> StandingEntries(const std::vector<ItemData>& saved, EntryNotes* notes = nullptr);
    // db.json's text in, the entries the home base would load out, with the lines loading would
    // log: the default base where the text is unreadable or gives no base with a builder hut.
    // An entry whose id is -1 keeps it here (the scene draws a fresh one). No file and no scene
    // is touched; the catalogue must be loaded.
    static std::vector<ItemData> LoadableEntries(const std::string& text, EntryNotes* notes = nullptr);
    void LoadUserScene();
    void LoadEnemyScene();
    std::vector<BaseItemScript*> GetArmyCamps() const;
    BaseItemScript* GetNearestArmyCamp(Vec3 from) const;
    // Joins every wall toward its neighbours, once a whole base stands.
    void UpdateWalls();
    // Joins one wall placed, lifted, put down or removed in play, and the walls that join
    // toward its cell.
    void JoinWallsAround(BaseItemScript& wall);
    // Plays an effect: a copy of the template under the particles container, at `position`.
    SceneObject* ShowParticle(const Template& effect, Vec3 position);
    void EnterNormalMode();
    void EnterAttackMode();
    void OnEnemyItemDestroy(BaseItemScript* item);

    // --- Gestures (the camera controller's events)
    void OnItemTap(CameraEventPtr evt);
    void OnItemDragStart(CameraEventPtr evt);
    void OnItemDrag(CameraEventPtr evt);
    void OnItemDragStop(CameraEventPtr evt);
    void OnTapGround(CameraEventPtr evt);
    // Glides the view to the town centre of the base shown (the first, should there be more;
    // the middle of the ground for a base without one).
    void OnCentreView();
    // Shows the ground grid until three seconds after the latest call.
    void ShowGrid();
    // Puts the selected item back down if the player left it lifted over cells it may not
    // take (back where its drag began, or the nearest free place) and saves it there: the shop
    // must not hand out the cells it is still saved on.
    void PutDownLiftedItem();
    // A dropped troop died (subscribed to each dropped troop's OnItemDestroy).
    void OnUnitDied(BaseItemScript* unit);
    BaseItemScript* DragItem() const;
    bool IsShowingGrid() const { return static_cast<bool>(_ShowGridEnumerator); }

    // --- Troop counters (read by windows and the state snapshot)
    int SwordManCount() const { return _swordManCount; }
    int ArcherCount() const { return _archerCount; }

    // A JSON snapshot of the game: items in registry order, resources, troops, mode.
    Json DumpState() const;
    // What the simulation holds, into a hash a recorded session checks its replay by: every item
    // in registry order (identity, position, state, health, orders), the stocks, the troop
    // counters and the mode. Cheap enough for every 60th frame.
    void HashState(StateHash& hash) const;

    // --- Kept progress (progress.json beside db.json)
    // Stock, army, and the orders and constructions of the home base: those standing now, or
    // those kept from it while it is not loaded. Times left pass only while it is loaded.
    Progress CurrentProgress() const;
    // Where the progress is kept; empty when nothing is stored.
    const std::string& ProgressPath() const { return _progressFile.Path(); }
    // More troops of a kind than this are not kept: a file cannot make the base hold millions.
    static constexpr int kMaxKeptTroops = 1000;
    static constexpr size_t kMaxKeptOrders = 1000;  // per barrack

private:
    // _GetUnusedInstanceId, keeping out `saved` rather than the ids of the saved base.
    int FreeInstanceId(const std::unordered_set<int>& saved);
    // The first id from `from` on (round past the last to the first) that no item standing and
    // nothing in `saved` carries; -1 when there is none.
    int WalkToFreeInstanceId(int from, const std::unordered_set<int>& saved) const;
    // Collects what the tapped item has produced, if it is ready; false when there is nothing.
    bool CollectIfReady(BaseItemScript& item);
    // Closes the attack overlay and shows the result; the troops dropped are used up.
    void AnnounceResult(bool victory);
    // Puts the item down (back where its drag began if it may not stand where it is) and hides
    // its marker.
    void Deselect(BaseItemScript& item);
    // Puts down what the player holds and forgets every selection, here and in the camera.
    void ForgetSelection();
    Routine ShowGridFor(float seconds);
    // Takes the troops standing in the home base as the army the player owns.
    void CountTheArmyAtHome();
    // Reads progress.json beside db.json (the data base manager wakes first) and applies it.
    void OpenKeptProgress();
    // Every frame: writes the progress when it changed, at most once a second.
    void OfferProgress();
    // On the way out: writes the progress as it stands.
    void FlushProgress();
    // Takes the stock and the army from kept progress, checked against what the base can hold;
    // orders and constructions wait for the home base to load.
    void ApplyKeptProgress(Progress kept);
    // The home base is about to go: its orders and constructions are kept with their time left.
    void KeepHomeProgress();
    // The home base has loaded: the kept orders go back into their barracks (refunded, with a
    // line, for a barrack no longer in it) and the kept constructions go on.
    void RestoreHomeProgress();

    SlotMap<int, Ref<BaseItemScript>> _itemInstances;
    int _swordManCount = 10, _archerCount = 10;
    int _swordManCountT = 10, _archerCountT = 10;
    int _swordManCountr = 10, _archerCountr = 10;
    int _swordManExpended = 0, _archerExpended = 0;
    int _diedUnitCount = 0;       // troops sent in to the enemy base now shown that have fallen
    int _droppedInThisBase = 0;   // troops sent in to it
    bool _attackDecided = false;  // its victory or defeat has been announced
    Ref<BaseItemScript> _dragItem;
    RoutineHandle _ShowGridEnumerator;
    ProgressFile _progressFile;
    std::vector<TrainingOrders> _keptTraining;
    std::vector<Construction> _keptConstruction;
    bool _homeLoaded = false;  // the items standing are the player's home base
    bool _loadingBase = false;  // walls are joined once the whole base stands, not after each
};
