// The sprite catalogue: what each textured quad of an item shows, per facing.
//
//   Sprites::LoadSprites();                                  // from the asset "SpriteCollection"
//   const SpriteCollection::SpriteData* s = Sprites::GetSprite(412);
//   const auto& picture = s->GetTextureData(Common::Direction::LEFT);   // the right-facing picture
//
// Pictures name textures by asset name; drawing them is the renderer's business.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/common.h"
#include "host/json.h"
#include "host/render.h"
#include "host/random.h"
#include "host/slot_map.h"

struct SpriteCollection {
    struct SpriteData;

    struct TextureData {
        SpriteData* parent = nullptr;  // the sprite that owns this picture
        std::string texture;           // asset name of the picture; empty when missing
        float offsetX = 0;
        float offsetY = 0;
        float scale = 100;
        int numberOfColumns = 1;
        int numberOfRows = 1;
        int framesCount = 1;
        int fps = 1;
    };

    struct SpriteData {
        int id = 0;
        std::string name = "New Sprite";
        int gridSize = 4;
        Common::RenderingLayer renderingLayer = Common::RenderingLayer::GROUND;
        int renderingOrder = 0;
        TextureData bottomTexture, bottomRightTexture, rightTexture, topRightTexture, topTexture;

        SpriteData();
        SpriteData(const SpriteData& other);
        SpriteData& operator=(const SpriteData& other);

        // The picture for a facing; left facings use their right-facing mirror, and a
        // missing picture falls back to the bottom one.
        const TextureData& GetTextureData(Common::Direction direction) const;

    private:
        void AdoptPictures();
    };

    std::vector<SpriteData> list;

    // --- Editing (the running game only reads the catalogue)
    SpriteData& AddNewSprite(Random& random);
    int _GetUnusedId(Random& random) const;
    void RemoveSprite(int position);  // one-based position in the list, not a sprite id
    const SpriteData* GetSprite(int id) const;

    // Sane ranges of a sprite's numbers; a sprite with one outside them is left out of the
    // collection read, and why goes to `refused` (one line each).
    static constexpr int kMinGridSize = 1, kMaxGridSize = 8;
    static constexpr int kMaxRenderingOrder = 99;  // the draw queue steps 100 per layer
    static constexpr int kMaxCells = 64;           // columns or rows of a sheet
    static constexpr int kMaxFps = 240;
    static constexpr float kMaxOffset = 10000, kMaxScale = 10000;

    static std::optional<SpriteCollection> FromJson(const Json& j, std::string* error = nullptr,
                                                    std::vector<std::string>* refused = nullptr);
    // The same from the bytes of a catalogue file; none when they are not valid JSON, are
    // too deeply nested or are not a catalogue (why in `error`).
    static std::optional<SpriteCollection> FromText(std::string_view text, std::string* error = nullptr,
                                                    std::vector<std::string>* refused = nullptr);
    Json ToJson() const;
};

class Sprites {
public:
    static SlotMap<int, std::shared_ptr<const SpriteCollection::SpriteData>> sprites;
    // One material per texture, made on first use and kept for the rest of the run.
    static std::map<std::string, std::shared_ptr<Material>> textureMaterialMap;

    static void LoadSprites();
    static const SpriteCollection::SpriteData* GetSprite(int spriteId);
    // The shared material of a texture, its draw queue set to 3000 + 100 x layer + order
    // (the latest call decides for every quad that shows the texture).
    static std::shared_ptr<Material> GetTextureMaterial(const std::string& texture, Common::RenderingLayer layer,
                                                        int order);
};
