// Drawing items: pictures per facing, shared materials, the quad stack, sheet cells and effects.
#include <gtest/gtest.h>

#include "data/sprite_collection.h"
#include "host/assets.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "presentation/base_item_renderer_script.h"
#include "presentation/particles_script.h"
#include "presentation/render_quad_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

using Dir = Common::Direction;

// Builds sprite records in memory, turns them into items in a running game and checks the quads
// that come out: which picture, what size and place, which material and which sheet cell.
// SpriteWith fills in the pictures, and ItemWith registers the sprites and an item entry in the
// game's shared tables before adding the item to the scene. Quads then reads the resulting stack
// in layer order. Changes of state or facing are followed by a Tick before the stack is read
// again, and pointers from an earlier Quads call may be dead by then.
SpriteCollection::SpriteData SpriteWith(std::initializer_list<std::pair<Dir, const char*>> pictures) {
    SpriteCollection::SpriteData s;
    for (auto [d, name] : pictures) {
        switch (d) {
            case Dir::BOTTOM: s.bottomTexture.texture = name; break;
            case Dir::BOTTOM_RIGHT: s.bottomRightTexture.texture = name; break;
            case Dir::RIGHT: s.rightTexture.texture = name; break;
            case Dir::TOP_RIGHT: s.topRightTexture.texture = name; break;
            // Whatever is not named above lands in the top picture, so a left facing passed in
            // here would overwrite TOP instead of being refused.
            default: s.topTexture.texture = name; break;
        }
    }
    return s;
}

// A record stores five pictures for eight facings. The three left ones borrow from their right
// counterparts: TOP_LEFT gives tr, LEFT gives r and BOTTOM_LEFT gives br.
TEST(SpritePictures, EachFacingPicksItsPictureAndFallsBackToTheBottomOne) {
    const auto full = SpriteWith({{Dir::BOTTOM, "b"}, {Dir::BOTTOM_RIGHT, "br"}, {Dir::RIGHT, "r"},
                                  {Dir::TOP_RIGHT, "tr"}, {Dir::TOP, "t"}});
    const std::pair<Dir, const char*> expected[] = {{Dir::BOTTOM, "b"},   {Dir::BOTTOM_RIGHT, "br"}, {Dir::RIGHT, "r"},
                                                    {Dir::TOP_RIGHT, "tr"}, {Dir::TOP, "t"},          {Dir::TOP_LEFT, "tr"},
                                                    {Dir::LEFT, "r"},      {Dir::BOTTOM_LEFT, "br"}};
    for (auto [d, name] : expected) EXPECT_EQ(full.GetTextureData(d).texture, name) << static_cast<int>(d);
    const auto onlyBottom = SpriteWith({{Dir::BOTTOM, "b"}});
    for (int d = 0; d < 8; ++d) EXPECT_EQ(onlyBottom.GetTextureData(static_cast<Dir>(d)).texture, "b");
    EXPECT_EQ(full.GetTextureData(Dir::LEFT).parent, &full);
    // Each picture points back at the record that holds it. If copying kept the old pointer, the
    // copy would read another sprite's fields, and would dangle once that sprite was gone.
    SpriteCollection::SpriteData copy = full;
    EXPECT_EQ(copy.GetTextureData(Dir::TOP).parent, &copy) << "a copy's pictures belong to the copy";
}

// A game with a few pictures of known sizes written into an asset folder of its own.
class ItemRendererTest : public GameFixture {
protected:
    // The pictures and the search path are in place before the game starts. The home scene is then
    // emptied, so a test meets just the items it adds itself.
    void SetUp() override {
        auto path = Assets::SearchPath();
        path.insert(path.begin(), assets.Path());
        Assets::SetSearchPath(path);
        Picture("TestArt/Wide", 512, 256);
        Picture("TestArt/Square", 64, 64);
        Picture("TestArt/Sheet", 256, 128);
        StartGameAndLoadHome();
        SceneManager::instance->ClearScene();
        Tick();
    }
    // The search path is static and outlives the fixture, so it must not keep naming this test's
    // temporary folder.
    void TearDown() override { Assets::SetSearchPath({}); }
    // The pixels are one flat value, as the tests depend on the width and height alone. The size_t
    // cast widens the product before it is multiplied out.
    void Picture(const std::string& name, int w, int h) {
        std::filesystem::create_directories(std::filesystem::path(assets / name).parent_path());
        ASSERT_TRUE(WritePng(assets / (name + ".png"), w, h, std::vector<uint8_t>(size_t(w) * h * 4, 200)));
    }
    // A character or building entry whose idle list draws `idle` and whose walk list draws `walk`.
    BaseItemScript* ItemWith(std::vector<SpriteCollection::SpriteData> idle, std::vector<SpriteCollection::SpriteData> walk,
                             bool character, int gridSize) {
        auto entry = std::make_shared<ItemsCollection::ItemData>();
        // The id follows the table's size, which grows by one with each insert below, so several
        // items in one test get different ids.
        entry->id = 9000 + static_cast<int>(Items::items.Size());
        entry->name = "Test";
        entry->gridSize = gridSize;
        entry->configuration.isCharacter = character;
        for (auto* list : {&idle, &walk}) {
            for (auto& sprite : *list) {
                // Ids are handed out in list order and pushed in the same order, so the first
                // sprite given becomes the lowest layer, Quads(item)[0].
                sprite.id = nextSpriteId++;
                Sprites::sprites.Insert(sprite.id, std::make_shared<SpriteCollection::SpriteData>(sprite));
                (list == &idle ? entry->idleSprites : entry->walkSprites).push_back(sprite.id);
            }
        }
        Items::items.Insert(entry->id, entry);
        // Each item goes to cell 10, 10, so a test that calls this twice has two items on the same
        // spot.
        return SceneManager::instance->AddItem(entry->id, -1, 10, 10, true, true);
    }
    // Empty references are skipped, so an index here counts existing quads and may differ from the
    // index in the sprite list.
    std::vector<RenderQuadScript*> Quads(BaseItemScript* item) {
        std::vector<RenderQuadScript*> quads;
        for (const auto& q : item->Renderer->GetRenderQuads())
            if (q) quads.push_back(q.Get());
        return quads;
    }
    TempDir assets;
    int nextSpriteId = 900;
};

TEST_F(ItemRendererTest, QuadsAreSizedAndPlacedFromTheirPictureRecords) {
    auto wide = SpriteWith({{Dir::BOTTOM, "TestArt/Wide"}});
    wide.gridSize = 1;
    wide.bottomTexture.numberOfColumns = 4;
    wide.bottomTexture.offsetX = 100;
    wide.bottomTexture.offsetY = -50;
    BaseItemScript* item = ItemWith({wide}, {}, false, 1);
    ASSERT_EQ(Quads(item).size(), 1u);
    SceneObject& q = Quads(item)[0]->Owner();
    // Both offsets scale by the same factor, about 0.0220938 per unit: 100 gives 2.20938 and -50
    // gives -1.10469.
    EXPECT_NEAR(q.LocalPosition().x, 2.20938f, 1e-4);
    EXPECT_NEAR(q.LocalPosition().y, -1.10469f, 1e-4);
    EXPECT_NEAR(q.LocalScale().y, 2 * q.LocalScale().x, 1e-5) << "one 128 x 256 cell is twice as high as wide";

    // Scale 100 is the same world width for sprites drawn for 2 and for 4 cells.
    for (int g : {2, 4}) {
        auto square = SpriteWith({{Dir::BOTTOM, "TestArt/Square"}});
        square.gridSize = g;
        BaseItemScript* sized = ItemWith({square}, {}, false, g);
        SceneObject& quad = Quads(sized)[0]->Owner();
        // The local scale is 2.8284 for two cells and 1.4142 for four. Multiplying by the item's
        // size brings both back to 5.6568.
        EXPECT_NEAR(quad.LocalScale().x, 5.6568f / g, 1e-4);
        EXPECT_NEAR(quad.LocalScale().x * sized->GetSize().x, 5.6568f, 1e-3);
    }
}

TEST_F(ItemRendererTest, MaterialsAreSharedPerTextureAndOrderedByLayer) {
    auto a = Sprites::GetTextureMaterial("TestArt/Square", Common::RenderingLayer::SPRITE, 2);
    auto b = Sprites::GetTextureMaterial("TestArt/Square", Common::RenderingLayer::SHADOW, 5);
    // One texture has one material whatever the layer, so the second request also changes the
    // queue seen through a. The order is added to a base for the layer: SHADOW with 5 gives 3105,
    // and GROUND with 7 gives 3007.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->renderQueue, 3105) << "the latest call decides";
    EXPECT_EQ(Sprites::GetTextureMaterial("TestArt/Wide", Common::RenderingLayer::GROUND, 7)->renderQueue, 3007);
    EXPECT_EQ(a->mainTexture->width, 64);
}

TEST_F(ItemRendererTest, TheStackFollowsStateAndFacingAndCharactersFacingLeftAreMirrored) {
    auto patch = SpriteWith({{Dir::BOTTOM, "TestArt/Square"}});
    auto body = SpriteWith({{Dir::BOTTOM, "TestArt/Square"}, {Dir::RIGHT, "TestArt/Wide"}});
    auto walking = SpriteWith({{Dir::BOTTOM, "TestArt/Sheet"}});
    BaseItemScript* troop = ItemWith({patch, body}, {walking}, true, 1);
    ASSERT_EQ(Quads(troop).size(), 2u);
    SceneObject* container = troop->Renderer->RenderQuadsContainer;
    // The centre of a one-cell footprint is 0.5, 0.5; what remains after subtracting it is the
    // nudge.
    const Vec3 offset = container->LocalPosition() - Vec3{0.5f, 0, 0.5f};
    EXPECT_TRUE(std::fabs(offset.x) <= 0.3f && std::fabs(offset.z) <= 0.3f && offset.y == 0) << "a random nudge";

    troop->SetDirection(Dir::LEFT);
    Tick();
    ASSERT_EQ(Quads(troop).size(), 2u);
    // The body has no left picture, so it shows the RIGHT one, and the container's negative x
    // scale turns it round. The patch at index 0 has a bottom picture alone.
    EXPECT_EQ(Quads(troop)[1]->MeshRenderer->material->mainTexture->name, "TestArt/Wide");
    EXPECT_EQ(container->LocalScale().x, -1);
    troop->SetDirection(Dir::RIGHT);
    Tick();
    EXPECT_EQ(container->LocalScale().x, 1);

    // A Ref turns empty when its object is destroyed, so it can still be asked after the rebuild,
    // where a raw pointer could not.
    Ref<RenderQuadScript> old = Quads(troop)[0];
    troop->SetState(Common::State::WALK);
    Tick(2);
    EXPECT_FALSE(old) << "a rebuild replaces every quad";
    // The walk list holds one sprite, so the stack shrinks from two quads to one.
    ASSERT_EQ(Quads(troop).size(), 1u);
    EXPECT_EQ(Quads(troop)[0]->MeshRenderer->material->mainTexture->name, "TestArt/Sheet");

    // A building is never mirrored, whatever way it faces.
    BaseItemScript* hut = ItemWith({body}, {}, false, 1);
    hut->SetDirection(Dir::LEFT);
    Tick();
    EXPECT_EQ(Quads(hut)[0]->MeshRenderer->material->mainTexture->name, "TestArt/Wide");
    EXPECT_EQ(hut->Renderer->RenderQuadsContainer->LocalScale().x, 1);
}

TEST_F(ItemRendererTest, TheGroundPatchHidesWhileDraggingAndMissingPicturesAreSkipped) {
    auto patch = SpriteWith({{Dir::BOTTOM, "TestArt/Square"}});
    auto missing = SpriteWith({{Dir::BOTTOM, "TestArt/NoSuchPicture"}});
    auto noCells = SpriteWith({{Dir::BOTTOM, "TestArt/Wide"}});
    noCells.bottomTexture.numberOfColumns = 0;
    BaseItemScript* hut = ItemWith({patch, missing, noCells, patch}, {}, false, 1);
    ASSERT_EQ(Quads(hut).size(), 2u) << "the layers that cannot be drawn are left out";
    hut->OnItemDragStart({{10.5f, 0, 10.5f}, hut});
    EXPECT_FALSE(Quads(hut)[0]->Owner().ActiveSelf());
    hut->OnItemDrag({{14.5f, 0, 10.5f}, hut});
    hut->OnItemDragStop(nullptr);
    EXPECT_TRUE(Quads(hut)[0]->Owner().ActiveSelf());

    BaseItemScript* bare = ItemWith({}, {}, false, 1);
    EXPECT_TRUE(Quads(bare).empty());
    // With an empty stack there is no first quad to reach for, and the call must cope with that.
    bare->Renderer->ShowGroundPatch(false);  // nothing to hide

    // The hut above has already met both bad layers. A second item with the same ones must not
    // repeat either message, hence the counts of 1.
    ItemWith({missing, noCells}, {}, false, 1);  // each cause is said once
    EXPECT_EQ(log.Count("Texture not found: TestArt/NoSuchPicture"), 1u);
    EXPECT_EQ(log.Count("The sheet TestArt/Wide has no cells (0 x 1); that layer is left out"), 1u);
}

TEST_F(ItemRendererTest, SheetsShowTheirCellsRowByRowAtTheirFrameRate) {
    auto sheet = SpriteWith({{Dir::BOTTOM, "TestArt/Sheet"}});
    sheet.bottomTexture.numberOfColumns = 4;
    sheet.bottomTexture.numberOfRows = 2;
    sheet.bottomTexture.framesCount = 8;
    sheet.bottomTexture.fps = 4;
    BaseItemScript* item = ItemWith({sheet}, {}, false, 1);
    RenderQuadScript* quad = Quads(item)[0];
    // Four columns and two rows make a cell 0.25 wide and 0.5 high. The corners run bottom left,
    // top right, bottom right, top left, and v grows upward, so the first cell lies in the upper
    // half.
    const QuadUv first{{{0, 0.5f}, {0.25f, 1}, {0.25f, 0.5f}, {0, 1}}};
    EXPECT_EQ(quad->MeshRenderer->uv, first);
    // At 4 frames a second a cell lasts 15 ticks. After 59 ticks frame 3 still shows, after 61 it
    // is frame 4, the first cell of the lower row, and after 121 the eight frames have wrapped to
    // 0.
    Tick(59);
    EXPECT_EQ(quad->Animator->CurrentFrame(), 3);
    Tick(2);
    EXPECT_EQ(quad->Animator->CurrentFrame(), 4);
    EXPECT_EQ(quad->MeshRenderer->uv, (QuadUv{{{0, 0}, {0.25f, 0.5f}, {0.25f, 0}, {0, 0.5f}}}));
    Tick(60);
    EXPECT_EQ(quad->Animator->CurrentFrame(), 0);

    // A still sheet keeps the cell it was told to show.
    quad->Animator->SetTextureSheetData(2, 2, 1, 0);
    quad->Animator->SetFrame(3);
    // No cell has a corner at 9, 9, so finding it afterwards proves that the corners were not
    // written again.
    quad->MeshRenderer->uv[0] = {9, 9};
    quad->Animator->SetFrame(3);  // the same cell again leaves the corners alone
    EXPECT_EQ(quad->MeshRenderer->uv[0], (Vec2{9, 9}));
    Tick(120);
    EXPECT_EQ(quad->Animator->CurrentFrame(), 3);
}

TEST_F(ItemRendererTest, EffectsPlayAtTheFootprintCentreAndDiamondsHaveNone) {
    BaseItemScript* mine = SceneManager::instance->AddItem(3265, -1, 10, 20, true, true);  // 3 x 3
    SceneObject* particles = SceneManager::instance->ParticlesContainer;
    mine->Particles->ShowCollectionParticle("diamond");
    EXPECT_EQ(particles->ChildCount(), 0u);
    mine->Particles->ShowCollectionParticle("gold");
    mine->Particles->ShowDestructionParticle();
    ASSERT_EQ(particles->ChildCount(), 2u);
    // The item starts at 10, 20 and is three cells wide, so its centre is 1.5 further on each
    // axis: 11.5, 21.5.
    EXPECT_EQ(particles->Child(0)->WorldPosition(), (Vec3{11.5f, 0, 21.5f}));
    Tick(90);
    EXPECT_EQ(particles->ChildCount(), 0u) << "effects remove themselves";
}

}  // namespace
