// Reading, writing and editing the sprite catalogue, and the registry built from it.
#include "data/sprite_collection.h"


#include "data/catalogue_files.h"
#include "host/log.h"
#include "scene/scene_manager.h"

namespace {
constexpr int kFirstId = 100;
constexpr int kIdBound = 999;  // excluded

// False with `why` when a number is outside its range.
bool ReadTexture(const Json& j, SpriteCollection::TextureData& t, std::string& why) {
    using S = SpriteCollection;
    JsonRead(j, "texture", t.texture);
    // Columns and rows are read before framesCount because their product is its upper limit: 4
    // columns by 2 rows allow 1 to 8 frames. The first number that fails ends the chain, leaving
    // the rest of the picture at its defaults.
    if (!(ReadInRange(j, "offsetX", t.offsetX, -S::kMaxOffset, S::kMaxOffset, why) &&
          ReadInRange(j, "offsetY", t.offsetY, -S::kMaxOffset, S::kMaxOffset, why) &&
          ReadInRange(j, "scale", t.scale, 0.0f, S::kMaxScale, why) &&
          ReadInRange(j, "numberOfColumns", t.numberOfColumns, 1, S::kMaxCells, why) &&
          ReadInRange(j, "numberOfRows", t.numberOfRows, 1, S::kMaxCells, why) &&
          ReadInRange(j, "fps", t.fps, 0, S::kMaxFps, why)))
        return false;
    // A sheet shows at most one frame per cell.
    return ReadInRange(j, "framesCount", t.framesCount, 1, t.numberOfColumns * t.numberOfRows, why);
}

// Uses the same keys as ReadTexture, so a new member has to be added to both. `parent` is left
// out: it is an address in memory that SpriteData sets again by itself.
Json WriteTexture(const SpriteCollection::TextureData& t) {
    return Json{{"texture", t.texture},
                {"offsetX", JsonFloat(t.offsetX)},
                {"offsetY", JsonFloat(t.offsetY)},
                {"scale", JsonFloat(t.scale)},
                {"numberOfColumns", t.numberOfColumns},
                {"numberOfRows", t.numberOfRows},
                {"framesCount", t.framesCount},
                {"fps", t.fps}};
}
}  // namespace

// --- Sprites ------------------------------------------------------------------

SpriteCollection::SpriteData::SpriteData() { AdoptPictures(); }

// A plain memberwise copy would leave each picture's `parent` pointing at `other`, so the copy
// adopts its own pictures afterwards. Growing `list` goes through here too, as declaring the copy
// operations leaves SpriteData without a move constructor. A member missing from this list would
// silently start at its default in each copy.
SpriteCollection::SpriteData::SpriteData(const SpriteData& other)
    : id(other.id),
      name(other.name),
      gridSize(other.gridSize),
      renderingLayer(other.renderingLayer),
      renderingOrder(other.renderingOrder),
      bottomTexture(other.bottomTexture),
      bottomRightTexture(other.bottomRightTexture),
      rightTexture(other.rightTexture),
      topRightTexture(other.topRightTexture),
      topTexture(other.topTexture) {
    AdoptPictures();
}

// Erasing from the middle of `list` shifts the later sprites through this operator, so it needs
// the same members and the same adoption as the copy constructor.
SpriteCollection::SpriteData& SpriteCollection::SpriteData::operator=(const SpriteData& other) {
    if (this != &other) {
        id = other.id;
        name = other.name;
        gridSize = other.gridSize;
        renderingLayer = other.renderingLayer;
        renderingOrder = other.renderingOrder;
        bottomTexture = other.bottomTexture;
        bottomRightTexture = other.bottomRightTexture;
        rightTexture = other.rightTexture;
        topRightTexture = other.topRightTexture;
        topTexture = other.topTexture;
        AdoptPictures();
    }
    return *this;
}

void SpriteCollection::SpriteData::AdoptPictures() {
    for (TextureData* t : {&bottomTexture, &bottomRightTexture, &rightTexture, &topRightTexture, &topTexture})
        t->parent = this;
}

const SpriteCollection::TextureData& SpriteCollection::SpriteData::GetTextureData(Common::Direction direction) const {
    const TextureData* chosen = &bottomTexture;
    switch (direction) {
        case Common::Direction::BOTTOM_RIGHT:
        case Common::Direction::BOTTOM_LEFT: chosen = &bottomRightTexture; break;
        case Common::Direction::RIGHT:
        case Common::Direction::LEFT: chosen = &rightTexture; break;
        case Common::Direction::TOP_RIGHT:
        case Common::Direction::TOP_LEFT: chosen = &topRightTexture; break;
        case Common::Direction::TOP: chosen = &topTexture; break;
        default: break;
    }
    // TOP_LEFT with an empty topRightTexture gives bottomTexture. When that one is empty too it is
    // still returned, so the result can have no texture name.
    return chosen->texture.empty() ? bottomTexture : *chosen;
}

// --- Editing ------------------------------------------------------------------

int SpriteCollection::_GetUnusedId(Random& random) const { return DrawUnusedId(list, kFirstId, kIdBound, random); }

// The reference returned is good only until `list` next grows or loses an entry, since the vector
// may then move its sprites.
SpriteCollection::SpriteData& SpriteCollection::AddNewSprite(Random& random) {
    SpriteData sprite;
    sprite.id = _GetUnusedId(random);
    if (sprite.id == 0) Log::Error("The sprite catalogue is full: every id from 100 to 998 is taken.");
    list.push_back(sprite);
    return list.back();
}

void SpriteCollection::RemoveSprite(int position) {
    // Positions count from 1, so 3 erases index 2; 0 or anything past the end leaves the list as
    // it is. Sprites behind the erased one move up a position.
    if (position < 1 || position > static_cast<int>(list.size())) return;
    list.erase(list.begin() + (position - 1));
}

const SpriteCollection::SpriteData* SpriteCollection::GetSprite(int id) const {
    // Walks the list in order, so of two sprites with the same id the first is found, the one
    // LoadSprites keeps as well.
    for (const auto& s : list)
        if (s.id == id) return &s;
    return nullptr;
}

// --- JSON ---------------------------------------------------------------------

std::optional<SpriteCollection> SpriteCollection::FromText(std::string_view text, std::string* error,
                                                           std::vector<std::string>* refused) {
    const Json j = JsonParse(text, error);
    if (j.is_discarded()) return std::nullopt;
    return FromJson(j, error, refused);
}

// Faults of structure reject the whole catalogue, while a number out of range drops only its own
// sprite and the reading goes on.
std::optional<SpriteCollection> SpriteCollection::FromJson(const Json& j, std::string* error,
                                                           std::vector<std::string>* refused) {
    auto fail = [&](const char* why) -> std::optional<SpriteCollection> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("the catalogue is not a JSON object");
    SpriteCollection collection;
    auto it = j.find("list");
    // An object without "list" counts as an empty catalogue, not as an error.
    if (it == j.end()) return collection;
    if (!it->is_array()) return fail("\"list\" is not an array");
    size_t position = 0;
    for (const Json& e : *it) {
        ++position;
        if (!e.is_object()) return fail("an entry of \"list\" is not an object");
        SpriteData s;
        JsonRead(e, "id", s.id);
        JsonRead(e, "name", s.name);
        int layer = 0;
        // Checked before the cast so that a number outside 0 to 2 does not end up in the enum.
        // Such a number leaves the sprite on GROUND and does not refuse it, unlike the ranges
        // below.
        if (JsonRead(e, "renderingLayer", layer) && layer >= 0 && layer <= 2)
            s.renderingLayer = static_cast<Common::RenderingLayer>(layer);
        std::string why;
        bool fits = ReadInRange(e, "gridSize", s.gridSize, kMinGridSize, kMaxGridSize, why) &&
                    ReadInRange(e, "renderingOrder", s.renderingOrder, -kMaxRenderingOrder, kMaxRenderingOrder, why);
        const std::pair<const char*, TextureData*> pictures[] = {{"bottomTexture", &s.bottomTexture},
                                                                  {"bottomRightTexture", &s.bottomRightTexture},
                                                                  {"rightTexture", &s.rightTexture},
                                                                  {"topRightTexture", &s.topRightTexture},
                                                                  {"topTexture", &s.topTexture}};
        // Once `fits` is false the remaining pictures are skipped, which keeps the first reason in
        // `why`. An absent picture is no fault: its texture name stays empty and GetTextureData
        // falls back to the bottom one.
        for (auto [key, picture] : pictures)
            if (auto p = e.find(key); fits && p != e.end()) fits = ReadTexture(*p, *picture, why);
        if (!fits) {
            if (refused) refused->push_back(EntryName(e, position) + " is left out: " + why);
            continue;
        }
        collection.list.push_back(s);
    }
    return collection;
}

Json SpriteCollection::ToJson() const {
    Json entries = Json::array();
    for (const auto& s : list) {
        entries.push_back(Json{{"id", s.id},
                               {"name", s.name},
                               {"gridSize", s.gridSize},
                               {"renderingLayer", static_cast<int>(s.renderingLayer)},
                               {"renderingOrder", s.renderingOrder},
                               {"bottomTexture", WriteTexture(s.bottomTexture)},
                               {"bottomRightTexture", WriteTexture(s.bottomRightTexture)},
                               {"rightTexture", WriteTexture(s.rightTexture)},
                               {"topRightTexture", WriteTexture(s.topRightTexture)},
                               {"topTexture", WriteTexture(s.topTexture)}});
    }
    return Json{{"list", std::move(entries)}};
}

// --- Registry -----------------------------------------------------------------

SlotMap<int, std::shared_ptr<const SpriteCollection::SpriteData>> Sprites::sprites;
std::map<std::string, std::shared_ptr<Material>> Sprites::textureMaterialMap;

void Sprites::LoadSprites() {
    // Emptied before reading, so a failed load leaves no sprites rather than those of the previous
    // load. The registry owns what GetSprite hands out, so look sprites up again after a reload.
    // Materials in textureMaterialMap are kept.
    sprites = {};
    std::optional<SpriteCollection> collection = ReadCatalogue<SpriteCollection>("SpriteCollection");
    if (!collection) {
        Log::Error("SpriteCollection is missing! please go to 'Windows/Item Editor'");
        return;
    }
    for (const auto& sprite : collection->list) {
        if (!sprites.Insert(sprite.id, std::make_shared<const SpriteCollection::SpriteData>(sprite)))
            Log::Error("SpriteCollection holds the id " + std::to_string(sprite.id) + " twice; the first sprite is kept");
    }
}

const SpriteCollection::SpriteData* Sprites::GetSprite(int spriteId) {
    auto* found = Sprites::sprites.Find(spriteId);
    return found ? found->get() : nullptr;
}

std::shared_ptr<Material> Sprites::GetTextureMaterial(const std::string& texture, Common::RenderingLayer layer,
                                                     int order) {
    // operator[] adds an empty entry for a texture asked for the first time, and the reference
    // lets the new material land in the map directly.
    std::shared_ptr<Material>& material = textureMaterialMap[texture];
    if (!material) {
        const SceneManager* scene = SceneManager::instance;
        // Copies the scene's material, so setting mainTexture leaves the template untouched.
        // Without a scene or template a default Material is used, and the map keeps whichever was
        // made.
        material = std::make_shared<Material>(scene && scene->RenderQuadMaterial ? *scene->RenderQuadMaterial
                                                                                   : Material{});
        material->mainTexture = LoadTexture(texture);
    }
    // Runs for a material already in the map as well. Layer 2 with order 5 gives 3000 + 200 + 5 =
    // 3205.
    material->renderQueue = 3000 + 100 * static_cast<int>(layer) + order;
    return material;
}
