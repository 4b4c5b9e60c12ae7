// The saved game: where every item of the player's home base stands, kept in
// memory and rewritten whole to db.json after every change the player makes.
// Also hands out the two built-in layouts (a new home base, the enemy base).
//
//   SceneData& home = DataBaseManager::instance->GetScene();   // the default base when empty
//   DataBaseManager::instance->UpdateItemData(item);           // records the item, then saves
//
// The file is compact JSON with members in declaration order:
//   {"sceneData":{"items":[{"instanceId":1,"itemId":3635,"posX":37,"posZ":19}]}}
// A file the game cannot read, or one it would replace with the default base without having
// found a base in it, is kept aside (`db.json.unreadable-<time>-<n>`) before anything is written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/json.h"
#include "host/storage.h"

class BaseItemScript;

// Lines about saved entries that are left out: the first few are kept as they are, the rest only
// counted, so that a file of a million bad entries makes a few lines and one summary.
struct EntryNotes {
    static constexpr size_t kMaxLines = 10;
    std::vector<std::string> lines;
    size_t unsaid = 0;  // lines left unwritten past kMaxLines

    void Add(std::string line);
    // Logs the lines as errors, and one summary for the ones left unwritten ("N <summary>").
    void Write(std::string_view summary = "more saved items are left out as well") const;
};

// Moves a saved file the game will not use out of the way (Storage::MoveAside), logging where to
// as "The <what> was moved to ..."; false when it could not be moved, logged with what follows
// from that (`otherwise`): the caller must then never write over it.
bool KeepFileAside(const std::string& path, const std::string& what, const std::string& otherwise);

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
    // Null (with the reason) when the text is not a readable scene. Each entry needs its four
    // members as whole numbers; one that lacks any is left out with a note.
    static std::optional<SceneData> FromJson(const Json& j, std::string* error = nullptr,
                                             EntryNotes* notes = nullptr);
    // A built-in layout (kDefaultSceneData, kEnemySceneData); empty if it does not read.
    static SceneData FromLayout(std::string_view text);
};

struct GameData {
    SceneData sceneData;
    // --- What reading found besides the scene (never written)
    size_t savedEntries = 0;  // entries in the file's list, read or not
    std::string oddity;       // a member the game does not know, or one given twice; empty if none

    Json ToJson() const { return Json{{"sceneData", sceneData.ToJson()}}; }
    static std::optional<GameData> Parse(const std::string& text, std::string* error = nullptr,
                                         EntryNotes* notes = nullptr);
};

class DataBaseManager : public Component {
public:
    static DataBaseManager* instance;

    // Relative to the storage directory.
    std::string gameDataFilePath = "/StreamingAssets/db.json";
    // A larger db.json is not read: a full ground of walls takes well under 100 kB.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    void Awake() override;
    void OnDestroy() override;

    void EnsureGameDataFileExists();
    void SaveDataBase();
    SceneData& GetScene();
    SceneData GetEnemyScene() const;
    void UpdateItemData(const BaseItemScript& item);
    void RemoveItem(const BaseItemScript& item);
    // The saved base cannot be played (`why`): the file is kept aside and the default base takes
    // its place, in memory and on disk.
    void StartFromDefault(const std::string& why);
    // Entries the file's list held when it was read, loadable or not.
    size_t SavedEntries() const { return _gameData.savedEntries; }

    // The whole file path, or empty where nothing is stored (web builds).
    const std::string& FilePath() const { return _filePath; }
    const GameData& Data() const { return _gameData; }

private:
    // Before the default base is written over a file that is not the empty base: keeps it aside.
    void KeepAsideBeforeTheDefault(const std::string& why);

    GameData _gameData;
    std::string _defaultSceneData;
    std::string _enemySceneData;
    std::string _filePath;
    bool _fileLocked = false;  // an unreadable save could not be moved aside: never overwrite it
    bool _diskHoldsEmptyBase = false;  // the file is exactly the empty base (or nothing is there)
    SavedFile _file;  // what db.json holds, as this game last read or wrote it
    SaveTroubleLog _saveTrouble;
};
