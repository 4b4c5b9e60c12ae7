// Opening, reading and saving db.json.
#include "data/data_base_manager.h"


#include "data/built_in_layouts.h"
#include "host/log.h"
#include "host/storage.h"
#include "items/base_item_script.h"

DataBaseManager* DataBaseManager::instance = nullptr;

// --- Scene data ---------------------------------------------------------------

void SceneData::AddOrUpdateItem(int instanceId, int itemId, int posX, int posZ) {
    ItemData* entry = GetItem(instanceId);
    if (!entry) {
        items.push_back({instanceId, itemId, 0, 0});
        entry = &items.back();
    }
    entry->posX = posX;
    entry->posZ = posZ;
}

ItemData* SceneData::GetItem(int instanceId) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->instanceId == instanceId) return &*it;
    return nullptr;
}

void SceneData::RemoveItem(int instanceId) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->instanceId == instanceId) {
            items.erase(std::next(it).base());
            return;
        }
    }
}

Json SceneData::ToJson() const {
    Json list = Json::array();
    for (const ItemData& i : items)
        list.push_back(Json{{"instanceId", i.instanceId}, {"itemId", i.itemId}, {"posX", i.posX}, {"posZ", i.posZ}});
    return Json{{"items", std::move(list)}};
}

std::optional<SceneData> SceneData::FromJson(const Json& j, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<SceneData> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("the scene is not a JSON object");
    SceneData scene;
    auto it = j.find("items");
    if (it == j.end() || it->is_null()) return scene;
    if (!it->is_array()) return fail("\"items\" is not a list");
    for (const Json& e : *it) {
        if (!e.is_object()) return fail("an entry of \"items\" is not an object");
        ItemData item;
        JsonRead(e, "instanceId", item.instanceId);
        JsonRead(e, "itemId", item.itemId);
        JsonRead(e, "posX", item.posX);
        JsonRead(e, "posZ", item.posZ);
        scene.items.push_back(item);
    }
    return scene;
}

std::optional<GameData> GameData::Parse(const std::string& text, std::string* error) {
    Json j = JsonParse(text, error);
    if (j.is_discarded()) return std::nullopt;
    if (!j.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    GameData data;
    auto it = j.find("sceneData");
    if (it == j.end() || it->is_null()) return data;
    auto scene = SceneData::FromJson(*it, error);
    if (!scene) return std::nullopt;
    data.sceneData = std::move(*scene);
    return data;
}

// --- The manager --------------------------------------------------------------

namespace {
SceneData ParseLayout(const std::string& text) {
    Json j = JsonParse(text);
    auto scene = SceneData::FromJson(j);
    return scene ? std::move(*scene) : SceneData{};
}
}  // namespace

void DataBaseManager::Awake() {
    instance = this;
    _defaultSceneData = kDefaultSceneData;
    _enemySceneData = kEnemySceneData;
    EnsureGameDataFileExists();
}

void DataBaseManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void DataBaseManager::EnsureGameDataFileExists() {
    _gameData = GameData{};
    _filePath.clear();
    if (Storage::Kind() == HostKind::WEB) return;

    const std::string storage =
        Storage::Kind() == HostKind::EDITOR ? Storage::ProjectDataPath() : Storage::PersistentDataPath();
    const std::string folder = storage + "/StreamingAssets";
    _filePath = storage + gameDataFilePath;
    if (!Storage::DirectoryExists(folder) && !Storage::CreateDirectory(folder))
        Log::Error("Cannot create the folder " + folder + "; the game is kept in memory only");

    if (!Storage::FileExists(_filePath)) {
        SaveDataBase();
        return;
    }
    std::string why;
    std::optional<GameData> parsed;
    if (auto text = Storage::ReadAllText(_filePath, &why)) parsed = GameData::Parse(*text, &why);
    if (parsed) {
        _gameData = std::move(*parsed);
        return;
    }
    // The player's base is in there somewhere: keep the file before anything overwrites it.
    Log::Error("Cannot read the saved game " + _filePath + ": " + why);
    std::string moveWhy;
    if (auto aside = Storage::MoveAside(_filePath, &moveWhy)) {
        Log::Error("The unreadable saved game was moved to " + *aside);
    } else {
        _fileLocked = true;
        Log::Error("Cannot move the unreadable saved game aside (" + moveWhy +
                   "); it is left untouched and this game is not saved");
    }
}

void DataBaseManager::SaveDataBase() {
    if (Storage::Kind() == HostKind::WEB || _filePath.empty() || _fileLocked) return;
    std::string why;
    if (!Storage::WriteAllText(_filePath, _gameData.ToJson().dump(), &why))
        Log::Error("Cannot save the game to " + _filePath + ": " + why + "; playing on from memory");
}

SceneData& DataBaseManager::GetScene() {
    if (_gameData.sceneData.items.empty()) {
        _gameData.sceneData = ParseLayout(_defaultSceneData);
        SaveDataBase();
    }
    return _gameData.sceneData;
}

SceneData DataBaseManager::GetEnemyScene() const { return ParseLayout(_enemySceneData); }

void DataBaseManager::UpdateItemData(const BaseItemScript& item) {
    Vec3 p = item.GetPosition();
    _gameData.sceneData.AddOrUpdateItem(item.instanceId, item.itemData ? item.itemData->id : 0, static_cast<int>(p.x),
                                        static_cast<int>(p.z));
    SaveDataBase();
}

void DataBaseManager::RemoveItem(const BaseItemScript& item) {
    _gameData.sceneData.RemoveItem(item.instanceId);
    SaveDataBase();
}
