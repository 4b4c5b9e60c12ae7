// The pictures artgen draws and the two catalogues that point at them agree: the
// checked-in sprite catalogue is exactly what artgen writes, every sheet it names was
// drawn with whole cells, and every sprite an item asks for exists.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <set>

#include "data/items_collection.h"
#include "data/sprite_collection.h"
#include "host/render.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

std::string SourceAsset(const std::string& name) { return std::string(STOCKADE_SOURCE_ASSETS) + "/" + name; }

SpriteCollection CheckedInSprites() {
    auto text = Storage::ReadAllText(SourceAsset("SpriteCollection.json"));
    EXPECT_TRUE(text);
    auto sprites = SpriteCollection::FromJson(Json::parse(text.value_or("{}"), nullptr, false));
    EXPECT_TRUE(sprites);
    return sprites.value_or(SpriteCollection{});
}

// Width and height from a PNG's header, or {0, 0} when the file is not a PNG.
std::pair<int, int> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(ArtCatalogue, IsWhatArtgenDrawsAndEverySheetIsThereWithWholeCells) {
    TempDir dir;
    const std::string written = dir / "SpriteCollection.json";
    const std::string cmd = std::string(STOCKADE_ARTGEN) + " --catalogue " + written;
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    ASSERT_EQ(Storage::ReadAllText(written).value_or("written"),
              Storage::ReadAllText(SourceAsset("SpriteCollection.json")).value_or("checked in"))
        << "assets/SpriteCollection.json is stale: run artgen --catalogue assets/SpriteCollection.json";

    // The game reads it back and would write the same numbers (shortest floats).
    const Json file = Json::parse(*Storage::ReadAllText(written));
    const SpriteCollection sprites = CheckedInSprites();
    EXPECT_EQ(sprites.ToJson(), file);

    std::set<int> ids;
    for (const auto& s : sprites.list) {
        EXPECT_TRUE(s.id >= 100 && s.id <= 998) << s.id;
        EXPECT_TRUE(ids.insert(s.id).second) << "the id " << s.id << " is used twice";
        EXPECT_FALSE(s.bottomTexture.texture.empty()) << s.name << " has no bottom picture to fall back on";
        for (const auto* t : {&s.bottomTexture, &s.bottomRightTexture, &s.rightTexture, &s.topRightTexture, &s.topTexture}) {
            if (t->texture.empty()) continue;
            const std::string png = std::string(STOCKADE_GENERATED_ASSETS) + "/" + t->texture + ".png";
            const auto [w, h] = PngSize(png);
            ASSERT_GT(w, 0) << png << " was not drawn";
            EXPECT_TRUE(t->numberOfColumns > 0 && t->numberOfRows > 0 && w % t->numberOfColumns == 0 &&
                        h % t->numberOfRows == 0)
                << t->texture << " is " << w << "x" << h << ", not " << t->numberOfColumns << "x" << t->numberOfRows
                << " whole cells";
            EXPECT_TRUE(t->framesCount >= 1 && t->framesCount <= t->numberOfColumns * t->numberOfRows) << t->texture;
            EXPECT_GT(t->scale, 0) << t->texture;
        }
    }
}

TEST(ArtCatalogue, EveryItemDrawsWithSpritesThatExist) {
    const SpriteCollection sprites = CheckedInSprites();
    auto text = Storage::ReadAllText(SourceAsset("ItemsCollection.json"));
    ASSERT_TRUE(text);
    auto items = ItemsCollection::FromJson(Json::parse(*text, nullptr, false));
    ASSERT_TRUE(items);
    ASSERT_FALSE(items->list.empty());
    for (const auto& item : items->list) {
        for (auto state : {Common::State::IDLE, Common::State::WALK, Common::State::ATTACK, Common::State::DESTROYED})
            for (int id : item.GetSprites(state))
                EXPECT_TRUE(sprites.GetSprite(id)) << item.name << " asks for the sprite " << id << ", which is not there";
        // Nothing vanishes when it stands idle, and whatever can walk or fight has pictures for it.
        EXPECT_FALSE(item.idleSprites.empty()) << item.name;
        if (item.configuration.isCharacter) {
            EXPECT_FALSE(item.walkSprites.empty()) << item.name;
            EXPECT_FALSE(item.attackSprites.empty()) << item.name;
        }
        if (item.configuration.defenceRange > 0) {
            EXPECT_FALSE(item.attackSprites.empty()) << item.name << " would vanish while it shoots";
        }
        // The windows show every entry by its picture: a square one artgen drew.
        const auto [tw, th] = PngSize(std::string(STOCKADE_GENERATED_ASSETS) + "/" + item.thumb + ".png");
        EXPECT_TRUE(tw > 0 && tw == th) << item.name << "'s thumb " << item.thumb << " was not drawn square";
        if (item.name == "Wall" && !item.idleSprites.empty()) {
            // The game picks a wall's join shape as the cell of its first quad.
            const auto* joins = sprites.GetSprite(item.idleSprites.front());
            ASSERT_TRUE(joins);
            EXPECT_EQ(joins->bottomTexture.numberOfColumns * joins->bottomTexture.numberOfRows, 4);
        }
    }
}

// The game keeps every picture it shows in memory, so a sheet carries no clear margin beyond
// the two pixels that keep filtering at its edge clean: its cells are cut to the union of
// what their frames ink. (The sprites still land where they did: the catalogue test above
// checks the numbers artgen derives from the cut.)
TEST(ArtCatalogue, SpriteSheetsAreCutToTheirInk) {
    const SpriteCollection sprites = CheckedInSprites();
    std::set<std::string> seen;
    for (const auto& s : sprites.list)
        for (const auto* t : {&s.bottomTexture, &s.bottomRightTexture, &s.rightTexture, &s.topRightTexture, &s.topTexture}) {
            if (t->texture.empty() || !seen.insert(t->texture).second) continue;
            const std::string png = std::string(STOCKADE_GENERATED_ASSETS) + "/" + t->texture + ".png";
            const auto picture = ReadTextureFile(png);
            ASSERT_TRUE(picture) << png;
            const int cw = picture->width / t->numberOfColumns, ch = picture->height / t->numberOfRows;
            int left = cw, top = ch, right = cw, bottom = ch;  // clear pixels on each side, over every cell
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x) {
                    if (picture->pixels[(static_cast<size_t>(y) * picture->width + x) * 4 + 3] == 0) continue;
                    const int cx = x % cw, cy = y % ch;
                    left = std::min(left, cx), right = std::min(right, cw - 1 - cx);
                    top = std::min(top, cy), bottom = std::min(bottom, ch - 1 - cy);
                }
            EXPECT_LT(left, cw) << t->texture << " has no ink";
            EXPECT_LE(std::max({left, top, right, bottom}), 2)
                << t->texture << " keeps a clear margin of " << left << ", " << top << ", " << right << ", " << bottom
                << " pixels (left, top, right, bottom)";
        }
}

}  // namespace
