// The saved game: where every item of the player's home base stands, kept in
// memory and rewritten whole to db.json after every change the player makes.
// Also hands out the two built-in layouts (a new home base, the enemy base).
//
//   SceneData& home = DataBaseManager::instance->GetScene();   // the default base when empty
//   DataBaseManager::instance->UpdateItemData(item);           // records the item, then saves
//
// The file is compact JSON with members in declaration order:
//   {"sceneData":{"items":[{"instanceId":1,"itemId":3635,"posX":37,"posZ":19}]}}
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/json.h"

class BaseItemScript;

// One saved item (not the catalogue entry).
struct ItemData {
    int instanceId = 0;
    int itemId = 0;
    int posX = 0;
    int posZ = 0;
};

struct SceneData {
    std::vector<ItemData> items;

    // Sets the position of the entry with this instance id, appending it when new.
    void AddOrUpdateItem(int instanceId, int itemId, int posX, int posZ);
    // The last entry with this instance id, or null.
    ItemData* GetItem(int instanceId);
    const ItemData* GetItem(int instanceId) const { return const_cast<SceneData*>(this)->GetItem(instanceId); }
    void RemoveItem(int instanceId);

    Json ToJson() const;
    // Null (with the reason) when the text is not a readable scene.
    static std::optional<SceneData> FromJson(const Json& j, std::string* error = nullptr);
};

struct GameData {
    SceneData sceneData;

    Json ToJson() const { return Json{{"sceneData", sceneData.ToJson()}}; }
    static std::optional<GameData> Parse(const std::string& text, std::string* error = nullptr);
};

class DataBaseManager : public Component {
public:
    static DataBaseManager* instance;

    // Relative to the storage directory.
    std::string gameDataFilePath = "/StreamingAssets/db.json";

    void Awake() override;
    void OnDestroy() override;

    void EnsureGameDataFileExists();
    void SaveDataBase();
    SceneData& GetScene();
    SceneData GetEnemyScene() const;
    void UpdateItemData(const BaseItemScript& item);
    void RemoveItem(const BaseItemScript& item);

    // The whole file path, or empty where nothing is stored (web builds).
    const std::string& FilePath() const { return _filePath; }
    const GameData& Data() const { return _gameData; }

private:
    GameData _gameData;
    std::string _defaultSceneData;
    std::string _enemySceneData;
    std::string _filePath;
    bool _fileLocked = false;  // an unreadable save could not be moved aside: never overwrite it
};
