// Opening, reading and saving db.json.
#include "data/data_base_manager.h"

#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "data/built_in_layouts.h"
#include "host/engine.h"
#include "host/log.h"
#include "items/base_item_script.h"

DataBaseManager* DataBaseManager::instance = nullptr;

// --- Notes ----------------------------------------------------------------------

void EntryNotes::Add(std::string line) {
    // Add may be called without limit: with kMaxLines at 10, thirteen calls keep ten lines and
    // leave unsaid at 3.
    if (lines.size() < kMaxLines) lines.push_back(std::move(line));
    else ++unsaid;
}

// The count goes in front of the summary, so the summary has to read on from a number. Nothing is
// cleared, and a second call would log the same lines again.
void EntryNotes::Write(std::string_view summary) const {
    for (const std::string& line : lines) Log::Error(line);
    if (unsaid > 0) Log::Error(std::to_string(unsaid) + " " + std::string(summary));
}

// Callers store the negated result as their lock flag, which makes their later writes return
// early; a true result means the path is free for a new file.
bool KeepFileAside(const std::string& path, const std::string& what, const std::string& otherwise) {
    std::string why;
    if (auto aside = Storage::MoveAside(path, &why)) {
        Log::Error("The " + what + " was moved to " + *aside);
        return true;
    }
    Log::Error("Cannot move the " + what + " aside (" + why + "); it is left untouched and " + otherwise);
    return false;
}

// --- Scene data ---------------------------------------------------------------

void SceneData::AddOrUpdateItem(int instanceId, int itemId, int posX, int posZ) {
    // For an id already in the list only the position changes; the stored itemId stays as it was
    // and the argument is ignored.
    ItemData* entry = GetItem(instanceId);
    if (!entry) {
        items.push_back({instanceId, itemId, 0, 0});
        // The pointer is taken after push_back, since growing the vector may move its entries.
        entry = &items.back();
    }
    entry->posX = posX;
    entry->posZ = posZ;
}

ItemData* SceneData::GetItem(int instanceId) {
    // Searching from the back lets the newest of several entries with one id win. The pointer
    // returned is good only until the vector grows or loses entries.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->instanceId == instanceId) return &*it;
    return nullptr;
}

void SceneData::RemoveItem(int instanceId) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->instanceId == instanceId) {
            // A reverse iterator's base() is the element after the one it shows, hence the extra
            // step. With three items and a match on the last, it.base() is end() while
            // std::next(it).base() is that last item.
            items.erase(std::next(it).base());
            // One entry goes per call; an earlier duplicate of the id stays and is what GetItem
            // finds next.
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

namespace {
// A whole number within an int, as the game writes them; false for anything else (a string,
// true, a fraction).
bool ReadWhole(const Json& v, int& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The range test is written negated so that NaN, which fails every comparison, is refused too.
    // It must come before the cast, because converting a double outside the int range is
    // undefined. 12.0 passes; 12.5 and 2147483648 do not.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::trunc(d)) return false;
    out = static_cast<int>(d);
    return true;
}
}  // namespace

// Damage to the structure (the scene, the list or an entry of the wrong type) fails the whole
// read, while a bad member costs just its own entry.
std::optional<SceneData> SceneData::FromJson(const Json& j, std::string* error, EntryNotes* notes) {
    auto fail = [&](const char* why) -> std::optional<SceneData> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("the scene is not a JSON object");
    SceneData scene;
    auto it = j.find("items");
    // A scene without a list, or with a null one, is a valid empty scene and not an error.
    if (it == j.end() || it->is_null()) return scene;
    if (!it->is_array()) return fail("\"items\" is not a list");
    scene.items.reserve(it->size());
    size_t place = 0;
    for (const Json& e : *it) {
        ++place;
        if (!e.is_object()) return fail("an entry of \"items\" is not an object");
        ItemData item;
        // instanceId has to stay first: the loop stops at the first bad member, and the note below
        // names the item by its id whenever a later member is the one missing.
        const std::pair<const char*, int*> members[] = {
            {"instanceId", &item.instanceId}, {"itemId", &item.itemId}, {"posX", &item.posX}, {"posZ", &item.posZ}};
        const char* missing = nullptr;
        for (const auto& [key, value] : members) {
            auto m = e.find(key);
            if (m == e.end() || !ReadWhole(*m, *value)) {
                missing = key;
                break;
            }
        }
        if (missing) {
            if (notes) {
                // Named by its id when that much could be read.
                const bool named = std::string_view(missing) != "instanceId";
                notes->Add((named ? "The saved item " + std::to_string(item.instanceId)
                                  : "The saved item at place " + std::to_string(place) + " of the list") +
                           " has no whole number \"" + missing + "\"; it is left out");
            }
            continue;
        }
        scene.items.push_back(item);
    }
    return scene;
}

namespace {
// Walks the text once, before any tree is built, for what the tree parser cannot show: a
// document nested deeper than any save (whose tree would take the stack down when it is
// walked or freed), two members of one name (nlohmann keeps the last) and a misspelt member
// (simply not found), either of which would make the base vanish unnoticed. A SAX pass, not a
// parse callback: the callback parser rescans a list at the end of each object in it, which
// makes a long list of entries quadratic.
class MemberCheck : public nlohmann::json_sax<Json> {
public:
    static constexpr size_t kMaxDepth = kJsonMaxDepth;  // the limit of every file; a base nests four deep
    std::string oddity;  // the first found
    bool tooDeep = false;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        if (!Deeper()) return false;
        // The test holds for an object directly under the document's "sceneData" key. The size
        // check comes first because both stacks are empty at the document's own brace. In
        // {"sceneData":[{}]} the inner object fails, since the innermost container is a list.
        const bool scene = _levels.size() == 1 && _lists.back() == false && _levels.back().lastKey == "sceneData";
        _levels.push_back({});
        _levels.back().scene = scene;
        _lists.push_back(false);
        return true;
    }
    bool key(string_t& name) override {
        Level& level = _levels.back();
        // Stored before the early return below, because start_object reads it to recognise the
        // scene.
        level.lastKey = name;
        const bool top = _levels.size() == 1;
        // Names are collected just for the document and its scene, so a long list of entries adds
        // nothing to the sets. Once an oddity is found the walk goes on, but only to check form
        // and depth.
        if (!oddity.empty() || (!top && !level.scene)) return true;  // inside an entry, or something unknown
        if (!level.keys.insert(name).second)
            oddity = "the member \"" + name + "\" is given twice";
        else if (name != (top ? "sceneData" : "items"))
            oddity = "it has the member \"" + name + "\", which the game does not know";
        return true;
    }
    bool end_object() override {
        _levels.pop_back();
        _lists.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (!Deeper()) return false;
        _lists.push_back(true);
        return true;
    }
    bool end_array() override {
        _lists.pop_back();
        return true;
    }
    // Returning false makes sax_parse report failure, which GameData::Parse turns into "not valid
    // JSON".
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Level {
        std::unordered_set<std::string> keys;  // only for the document and its scene
        std::string lastKey;
        bool scene = false;  // the object under "sceneData"
    };
    bool Value() { return true; }
    bool Deeper() {
        // The containers already open are counted before the new one is pushed. A true value ends
        // the walk at once, so no later call resets it and Parse can tell this failure from bad
        // syntax.
        tooDeep = _lists.size() >= kMaxDepth;
        return !tooDeep;
    }
    // One level per open object, while _lists grows for lists as well; the end handlers must pop
    // exactly what the start handlers pushed.
    std::vector<Level> _levels;
    std::vector<bool> _lists;  // per open container, outermost first: is it a list
};
}  // namespace

// Reads the text twice: MemberCheck walks it first, and the tree is built only if that walk
// succeeds. A failure returns nothing with the reason; an oddity does not fail the read but
// travels in the result for GetScene to report.
std::optional<GameData> GameData::Parse(const std::string& text, std::string* error, EntryNotes* notes) {
    MemberCheck check;
    const bool wellFormed = Json::sax_parse(text, &check);
    Json j = wellFormed ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
    if (j.is_discarded()) {
        if (error) *error = check.tooDeep ? "too deeply nested" : "not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    GameData data;
    data.oddity = std::move(check.oddity);
    auto it = j.find("sceneData");
    // A document without a scene still succeeds, with no items and savedEntries at 0, and keeps
    // its oddity.
    if (it == j.end() || it->is_null()) return data;
    // Counted before FromJson drops anything: a list of five with two bad entries gives
    // savedEntries 5 and three items.
    if (it->is_object())
        if (auto list = it->find("items"); list != it->end() && list->is_array()) data.savedEntries = list->size();
    auto scene = SceneData::FromJson(*it, error, notes);
    if (!scene) return std::nullopt;
    data.sceneData = std::move(*scene);
    return data;
}

// With no error or notes passed, a layout that fails to read leaves no message and comes back as
// an empty scene.
SceneData SceneData::FromLayout(std::string_view text) {
    auto scene = FromJson(JsonParse(text));
    return scene ? std::move(*scene) : SceneData{};
}

// --- The manager --------------------------------------------------------------

void DataBaseManager::Awake() {
    instance = this;
    _defaultSceneData = kDefaultSceneData;
    _enemySceneData = kEnemySceneData;
    EnsureGameDataFileExists();
}

void DataBaseManager::OnDestroy() {
    // The pointer is cleared only while it still names this object, so a manager that woke later
    // keeps its place.
    if (instance == this) instance = nullptr;
}

namespace {
// The exact text SaveDataBase writes for a game without items. Files are compared with it byte for
// byte, so an empty base with other spacing does not match.
const std::string& EmptyBaseText() {
    static const std::string text = GameData{}.ToJson().dump();
    return text;
}
}  // namespace

void DataBaseManager::EnsureGameDataFileExists() {
    _gameData = GameData{};
    _filePath.clear();
    _file = SavedFile{};
    _fileLocked = false;
    _diskHoldsEmptyBase = false;

    // A browser keeps the data folder in its own storage (IndexedDB), saved as on a desktop.
    const std::string storage =
        Storage::Kind() == HostKind::EDITOR ? Storage::ProjectDataPath() : Storage::PersistentDataPath();
    const std::string folder = storage + "/StreamingAssets";
    _filePath = storage + gameDataFilePath;
    if (!Storage::DirectoryExists(folder) && !Storage::CreateDirectory(folder))
        Log::Error("Cannot create the folder " + folder + "; the game is kept in memory only");

    // This game holds the data folder's lock, so no other game is saving here: a temporary file
    // from before the lock was taken is what a game killed in the middle of a save left behind.
    const std::string dbName = std::filesystem::path(_filePath).filename().string();
    if (int removed = Storage::RemoveStaleTempFiles(folder, {dbName, "progress.json"}, storage + "/.lock"))
        Log::Info("Removed " + std::to_string(removed) + " temporary files left in " + folder +
                  " by a game that stopped in the middle of a save");

    // A dangling link is not a missing file: reading it fails, and it is kept aside.
    std::error_code ec;
    if (!Storage::FileExists(_filePath) && !std::filesystem::is_symlink(_filePath, ec)) {
        SaveDataBase();
        return;
    }
    std::string why;
    std::optional<GameData> parsed;
    EntryNotes notes;
    std::optional<std::string> text = _file.Read(_filePath, &why, kMaxFileBytes);
    if (text) parsed = GameData::Parse(*text, &why, &notes);
    notes.Write();
    if (parsed) {
        _gameData = std::move(*parsed);
        _diskHoldsEmptyBase = *text == EmptyBaseText();
        return;
    }
    // The player's base is in there somewhere: keep the file before anything overwrites it.
    Log::Error("Cannot read the saved game " + _filePath + ": " + why);
    _fileLocked = !KeepFileAside(_filePath, "unreadable saved game", "this game is not saved");
}

void DataBaseManager::SaveDataBase() {
    if (_filePath.empty() || _fileLocked) return;
    std::string why;
    const std::string text = _gameData.ToJson().dump();
    if (!_file.Write(_filePath, text, &why)) {
        const double now = Engine::HasCurrent() ? GameClock().realtimeSinceStartup : 0;
        _saveTrouble.Failed(now, "Cannot save the game to " + _filePath + ": " + why + "; playing on from memory");
        return;
    }
    _saveTrouble.Worked("Saving the game to " + _filePath + " works again");
    _diskHoldsEmptyBase = text == EmptyBaseText();
}

void DataBaseManager::KeepAsideBeforeTheDefault(const std::string& why) {
    // Nothing needs keeping when there is no path, when the file is already locked, or when it is
    // just the empty base.
    if (_filePath.empty() || _fileLocked || _diskHoldsEmptyBase) return;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as present and is moved
    // aside as well.
    if (!std::filesystem::exists(std::filesystem::symlink_status(_filePath, ec))) return;
    Log::Error("The saved game " + _filePath + " gives no base to play (" + why +
               "); it is kept aside and the game starts from the default base");
    _fileLocked = !KeepFileAside(_filePath, "saved game", "this game is not saved");
}

// An empty item list, whatever emptied it, is replaced by the default base and saved. The
// reference is to the live data, so changes made through it reach the disk with the next save.
SceneData& DataBaseManager::GetScene() {
    if (_gameData.sceneData.items.empty()) {
        // The oddity is the better explanation, since a misspelt or repeated member can hide the
        // list. Otherwise the count decides: savedEntries 4 with no items gives "none of its 4
        // entries can be read".
        std::string why = _gameData.oddity;
        if (why.empty())
            why = _gameData.savedEntries > 0
                      ? "none of its " + std::to_string(_gameData.savedEntries) + " entries can be read"
                      : "it holds no entries";
        // Has to run before SaveDataBase below, which would overwrite the file this call
        // preserves.
        KeepAsideBeforeTheDefault(why);
        _gameData.sceneData = SceneData::FromLayout(_defaultSceneData);
        _gameData.savedEntries = _gameData.sceneData.items.size();
        _gameData.oddity.clear();
        SaveDataBase();
    }
    return _gameData.sceneData;
}

void DataBaseManager::StartFromDefault(const std::string& why) {
    // Unlike GetScene, this replaces the base even when it has items; the old file must be moved
    // before the save at the end.
    KeepAsideBeforeTheDefault(why);
    _gameData.sceneData = SceneData::FromLayout(_defaultSceneData);
    _gameData.savedEntries = _gameData.sceneData.items.size();
    _gameData.oddity.clear();
    SaveDataBase();
}

// Parsed anew on each call, so the caller owns its copy and can change it without touching the
// home base.
SceneData DataBaseManager::GetEnemyScene() const { return SceneData::FromLayout(_enemySceneData); }

void DataBaseManager::UpdateItemData(const BaseItemScript& item) {
    Vec3 p = item.GetPosition();
    // The casts cut toward zero: 37.9 is stored as 37 and -0.5 as 0. The id of 0 for an item
    // without itemData matters only for a new entry, as AddOrUpdateItem leaves the id of a known
    // one alone.
    _gameData.sceneData.AddOrUpdateItem(item.instanceId, item.itemData ? item.itemData->id : 0, static_cast<int>(p.x),
                                        static_cast<int>(p.z));
    SaveDataBase();
}

void DataBaseManager::RemoveItem(const BaseItemScript& item) {
    _gameData.sceneData.RemoveItem(item.instanceId);
    // The file is rewritten even if no entry had this id.
    SaveDataBase();
}
