// The frame's draw list against the same list built the plain way (bench/literal_draw_list.h):
// what the draw list remembers between frames (world matrices, inked corners of cells) must
// never show, whatever changes in the scene, and a whole battle draws vertex for vertex alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../bench/literal_draw_list.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/render.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Why the lists differ, or empty when they are the same to the byte.
std::string Difference(const DrawList& a, const DrawList& b) {
    // Bytes are compared, not values, so even 0 against -0 counts as a difference. The first
    // mismatch found is reported, from the view to the batches to the vertices.
    if (std::memcmp(&a.viewProjection, &b.viewProjection, sizeof(Mat4)) != 0) return "view";
    // The counts must match before the loop, which indexes both lists with one counter.
    if (a.batches.size() != b.batches.size())
        return "batches " + std::to_string(a.batches.size()) + " vs " + std::to_string(b.batches.size());
    for (size_t i = 0; i < a.batches.size(); ++i) {
        const DrawBatch &x = a.batches[i], &y = b.batches[i];
        // Textures are matched by id; the names serve only the message.
        if (x.texture->id != y.texture->id || x.firstVertex != y.firstVertex || x.vertexCount != y.vertexCount)
            return "batch " + std::to_string(i) + " (" + x.texture->name + " vs " + y.texture->name + ")";
    }
    if (a.vertices.size() != b.vertices.size())
        return "vertices " + std::to_string(a.vertices.size()) + " vs " + std::to_string(b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i)
        if (std::memcmp(&a.vertices[i], &b.vertices[i], sizeof(DrawVertex)) != 0)
            return "vertex " + std::to_string(i);
    return "";
}

// A sheet of 4 x 2 cells, each inked in a different corner block, so trimming shows.
std::shared_ptr<Texture> Sheet(const std::string& name) {
    // The sheet splits into cells of 16 by 16 pixels, four to a row.
    constexpr int kW = 64, kH = 32;
    std::vector<uint8_t> pixels(kW * kH * 4, 0);
    for (int cell = 0; cell < 8; ++cell) {
        // Cell 5 starts at pixel 16, 16 and is inked for x 17 to 25 and y 18 to 23. Only the alpha
        // byte is set, and the ink stays inside its own cell, so neighbours never touch.
        const int cx = (cell % 4) * 16, cy = (cell / 4) * 16;
        for (int y = cy + cell % 3; y < cy + 8 + cell % 5; ++y)
            for (int x = cx + cell % 4; x < cx + 9 + cell % 2; ++x) pixels[(y * kW + x) * 4 + 3] = 200;
    }
    return MakeTexture(name, kW, kH, std::move(pixels));
}

// Corners 0 and 1 are opposite ends of the cell, and 2 and 3 are the other two. Cell 7 is column 3
// of row 1, so it runs from 0.75, 0.5 to 1, 1. The row comes from an integer division.
QuadUv Cell(int i) {
    const float u0 = (i % 4) * 0.25f, v0 = (i / 4) * 0.5f, u1 = u0 + 0.25f, v1 = v0 + 0.5f;
    return {{{u0, v0}, {u1, v1}, {u1, v0}, {u0, v1}}};
}

// Keeps one small scene and two draw lists for it. A test changes the scene, then
// ExpectSameAsPlain builds both lists from the same camera and compares them. The scene and the
// fast list live through the whole test, so whatever was remembered from earlier frames is put to
// use.
class DrawListMemory : public ::testing::Test {
protected:
    DrawListMemory() {
        camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->orthographicSize = 10;
        camera->SetViewport(640, 360);
        camera->Owner().SetLocalRotation(Quat::Euler(30, 45, 0));
        camera->Owner().SetLocalPosition({-8, 9, -8});
        for (int p = 0; p < 3; ++p) {
            SceneObject* parent = SceneObject::Create("Parent " + std::to_string(p));
            parent->SetLocalPosition({p * 2.0f, 0, p * 1.5f});
            parents.push_back(parent);
            for (int c = 0; c < 4; ++c) {
                SceneObject* o = SceneObject::Create("Child", parent);
                o->SetLocalPosition({c * 0.7f, 0.2f * c, -0.4f * c});
                auto* quad = o->AddComponent<QuadRenderer>();
                // Neighbouring children alternate between the two materials, so the lists hold
                // more than one texture. Child c of parent p ends up as quads[p * 4 + c]: quads[5]
                // is child 1 of parent 1.
                quad->material = materials[(p + c) % 2];
                quad->uv = Cell(p + 2 * c);
                quads.push_back(quad);
            }
        }
        // A sliced panel puts the second kind of renderer into the comparison, beside the plain
        // quads.
        auto* panel = SceneObject::Create("Panel", parents[1])->AddComponent<SpriteRenderer>();
        panel->sprite = sheets[1];
        panel->sliced = true, panel->border = 6, panel->size = {3, 2}, panel->tile = 0.7f;
    }

    void ExpectSameAsPlain(const std::string& after) {
        BuildDrawList(*camera, fast);
        LiteralDrawList::Build(*camera, plain);
        // Two empty lists would compare equal, so the plain one must hold something for the check
        // to mean anything.
        ASSERT_FALSE(plain.vertices.empty());
        EXPECT_EQ(Difference(fast, plain), "") << "after: " << after;
    }

    Engine engine;
    Camera* camera = nullptr;
    // The sheets must be declared before the materials, whose initialisers take sheets[0] and
    // sheets[1]; members are built in the order of declaration.
    std::vector<std::shared_ptr<Texture>> sheets{Sheet("a"), Sheet("b"), Sheet("c")};
    std::vector<std::shared_ptr<Material>> materials{std::make_shared<Material>(Material{sheets[0]}),
                                                     std::make_shared<Material>(Material{sheets[1]})};
    std::vector<SceneObject*> parents;
    std::vector<QuadRenderer*> quads;
    std::vector<SceneObject*> crowd;
    DrawList fast, plain;
};

TEST_F(DrawListMemory, EveryChangeToTheSceneShowsAsThePlainListShowsIt) {
    // The changes run in this order and none is undone, so later entries build on earlier ones.
    // The parent that is hidden further down, for example, has by then taken over quads[0].
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a parent moves", [&] { parents[0]->SetLocalPosition({5, 1, -2}); }},
        {"a parent turns and grows", [&] {
             parents[1]->SetLocalRotation(Quat::Euler(0, 90, 0));
             parents[1]->SetLocalScale({2, 2, 2});
         }},
        {"a child moves to another parent", [&] { quads[0]->Owner().SetParent(parents[2]); }},
        {"a child moves, keeping its place", [&] { quads[5]->Owner().SetParent(parents[0], true); }},
        {"a quad shows another cell", [&] { quads[3]->uv = Cell(7); }},
        {"a quad shows its cell mirrored", [&] {
             const QuadUv c = Cell(3);
             // Swapping the pairs exchanges left and right: corner 0 goes from u0, v0 to u1, v0,
             // while each corner keeps its v.
             quads[4]->uv = {c[2], c[3], c[0], c[1]};
         }},
        {"a material takes another sheet", [&] { materials[0]->mainTexture = sheets[2]; }},
        {"a quad takes another material, on another queue", [&] {
             quads[6]->material = std::make_shared<Material>(Material{sheets[0], 2000});
         }},
        {"a parent is hidden", [&] { parents[2]->SetActive(false); }},
        {"it moves while hidden, and shows again", [&] {
             // The move happens while the parent is inactive, so a matrix kept from before it was
             // hidden would show up here as a wrong place.
             parents[2]->SetLocalPosition({-3, 0, 4});
             parents[2]->SetActive(true);
         }},
        {"a quad is switched off", [&] { quads[7]->enabled = false; }},
        {"a new quad under a moved parent", [&] {
             // This parent was moved by an earlier entry, so the new quad must start from its
             // present place, not its first one.
             auto* quad = SceneObject::Create("Late", parents[0])->AddComponent<QuadRenderer>();
             quad->material = materials[1];
             quad->uv = Cell(1);
         }},
        {"a crowd arrives", [&] {
             SceneObject* group = SceneObject::Create("Crowd");
             for (int i = 0; i < 300; ++i) {
                 SceneObject* o = SceneObject::Create("Troop", group);
                 o->SetLocalPosition({0.05f * i, 0, 0.03f * i});
                 auto* quad = o->AddComponent<QuadRenderer>();
                 // The comparison gives index 0 or 1: troops 0, 7, 14 and so on take materials[1],
                 // the others materials[0].
                 quad->material = materials[i % 7 == 0];
                 quad->uv = Cell(i % 8);
                 crowd.push_back(o);
             }
         }},
        {"two of the crowd pass each other", [&] {
             // The position is copied first, because the next line overwrites it.
             const Vec3 p = crowd[10]->LocalPosition();
             crowd[10]->SetLocalPosition(crowd[11]->LocalPosition());
             crowd[11]->SetLocalPosition(p);
         }},
        {"the crowd turns about", [&] {
             // The row ran towards positive x and z, away from the camera; now it runs towards
             // negative z, so an order kept from the frame before would no longer fit.
             for (size_t i = 0; i < crowd.size(); ++i) crowd[i]->SetLocalPosition({0, 0, -0.03f * i});
         }},
        {"the camera pans and turns", [&] {
             camera->Owner().SetLocalPosition({-6.3f, 9, -9.1f});
             camera->Owner().SetLocalRotation(Quat::Euler(35, 40, 0));
         }},
    };
    // Each change is compared twice: once in the frame that must notice it, and once with nothing
    // changed, when remembered values are used again.
    for (const auto& [what, change] : changes) {
        change();
        ExpectSameAsPlain(what);
        ExpectSameAsPlain(what + ", a frame later");
    }
}

// A troop shuffling along the ground by a fraction of a pixel at a time: its pictures (its own
// and those of the objects under it) land on whole pixels, within half a pixel of where it
// stands, and its vertices change only when that whole pixel does, however the view has panned.
TEST_F(DrawListMemory, AnItemsPicturesMoveByWholePixelsOnly) {
    SceneObject* troop = SceneObject::Create("Troop", parents[0]);
    // Sixteen pixels of four bytes, all 255: with no clear edge to trim, the quad's corners stay
    // even around its origin and their average gives its centre.
    const std::shared_ptr<const Texture> inked = MakeTexture("inked", 4, 4, std::vector<uint8_t>(64, 255));
    troop->AddComponent<QuadRenderer>()->material = std::make_shared<Material>(Material{inked, 5000});
    // The body hangs two levels below the troop, so the whole-pixel step has to carry down through
    // the object between them.
    SceneObject* body = SceneObject::Create("Body", SceneObject::Create("Quads", troop));
    body->SetLocalPosition({0.3f, 0.4f, 0});
    body->AddComponent<QuadRenderer>()->material = std::make_shared<Material>(Material{inked, 4000});
    // Maps the view's -1 to 1 range onto the 640 by 360 viewport set in the constructor, so 0, 0
    // gives 320, 180. The sizes here must follow that viewport.
    const auto pixelOf = [&](const Mat4& view, Vec3 p) {
        const Vec3 c = view.MultiplyPoint(p);
        return Vec2{(c.x * 0.5f + 0.5f) * 640, (c.y * 0.5f + 0.5f) * 360};
    };
    // The second eye is shifted by fractions of a unit, so the pixel grid falls differently on the
    // same ground. Counters and remembered vertices start afresh for each eye.
    for (const Vec3 eye : {Vec3{-8, 9, -8}, Vec3{-7.3f, 9, -8.45f}}) {
        camera->Owner().SetLocalPosition(eye);
        std::vector<DrawVertex> last;
        Vec2 lastPixel{-1, -1};
        int changes = 0, pixels = 0;
        for (int step = 0; step < 300; ++step) {
            troop->SetLocalPosition({0.0013f * step, 0, 0.0004f * step});
            BuildDrawList(*camera, fast);
            // The troop's own quad is drawn last (highest queue); four corners around its origin.
            const DrawVertex* q = &fast.vertices[fast.vertices.size() - 6];
            Vec2 centre{};
            // The quad is six vertices, two triangles sharing an edge. Numbers 0, 1, 2 and 5 are
            // its four distinct corners; counting 3 and 4 as well would pull the centre aside.
            for (int k : {0, 1, 2, 5}) centre = centre + pixelOf(fast.viewProjection, {q[k].x, q[k].y, q[k].z}) * 0.25f;
            const Vec2 exact = pixelOf(fast.viewProjection, troop->WorldPosition());
            ASSERT_NEAR(centre.x, std::round(centre.x), 0.01f) << step;
            ASSERT_NEAR(centre.y, std::round(centre.y), 0.01f) << step;
            // Rounding to the nearest pixel moves a point by at most 0.5; the extra 0.01 allows
            // for float error.
            ASSERT_LE(std::fabs(centre.x - exact.x), 0.51f) << step;
            ASSERT_LE(std::fabs(centre.y - exact.y), 0.51f) << step;
            const Vec2 pixel{std::round(centre.x), std::round(centre.y)};
            // Step 0 has no frame before it and is not counted.
            pixels += step > 0 && !(pixel.x == lastPixel.x && pixel.y == lastPixel.y);
            // The sizes are compared first, so memcmp runs only over vectors of equal length. The
            // rest of the scene stands still, so a difference can come only from the troop and its
            // body.
            changes += step > 0 && (last.size() != fast.vertices.size() ||
                                    std::memcmp(last.data(), fast.vertices.data(), last.size() * sizeof(DrawVertex)) != 0);
            last = fast.vertices, lastPixel = pixel;
        }
        // Without a few real pixel steps, the equality below could hold with nothing having moved.
        EXPECT_GT(pixels, 2);
        // If the body changed pixel in a different step from the troop, the vertices would change
        // more often than the troop's pixel and the counts would part.
        EXPECT_EQ(changes, pixels);
    }
}

// A battle with a crowd: troops walk (their animations step through sheet cells), fight,
// fall, and buildings burn and crumble; every few frames both lists must agree.
class CrowdDrawList : public GameFixture {};

TEST_F(CrowdDrawList, ABattleDrawsAsThePlainListDrawsIt) {
    ASSERT_TRUE(Storage::CreateDirectory(dataDir.Path() + "/StreamingAssets"));
    // The army must be in the file before the game starts, as it is the stock of troops the taps
    // below draw on.
    ASSERT_TRUE(Storage::WriteAllText(dataDir.Path() + "/StreamingAssets/progress.json",
                                      R"({"stock":{"gold":150,"elixir":150,"water":150,"money":150,"diamond":0},)"
                                      R"("army":{"swordMan":100,"archer":100},"training":[],"construction":[]})"));
    StartGameAndLoadHome();
    SceneManager& scene = *SceneManager::instance;
    scene.EnterAttackMode();
    ASSERT_TRUE(TickUntil([&] { return scene.gameMode == Common::GameMode::ATTACK; }, 120));
    Tick();
    ASSERT_NE(Camera::main, nullptr);
    Camera::main->SetViewport(1280, 720);
    const Vec3 edges[] = {{1, 0, 1}, {40, 0, 2}, {2, 0, 40}, {42, 0, 42}};
    DrawList fast, plain;
    int compared = 0;
    // For the first 120 frames each frame taps once, alternating the two units and going round the
    // four edge points. Frame 13 picks unit 1 and taps at 40.9, 0, 3.2: edge point 1 plus offsets
    // of 0.9 and 1.2, which spread the crowd out.
    for (int frame = 0; frame < 900; ++frame) {
        if (frame < 120) {
            scene.selectedUnit = frame % 2;
            auto evt = std::make_shared<CameraEvent>();
            evt->point = edges[frame % 4] + Vec3{0.3f * (frame % 5), 0, 0.2f * (frame % 7)};
            scene.OnTapGround(evt);
        }
        Tick();
        // Frames 0, 7, 14 up to 896 are compared, 129 in all. The frames between build no draw
        // list, so what is remembered must also stand up to several ticks of change at once.
        if (frame % 7) continue;
        BuildDrawList(*Camera::main, fast);
        LiteralDrawList::Build(*Camera::main, plain);
        ASSERT_EQ(Difference(fast, plain), "") << "frame " << frame;
        ++compared;
    }
    int troops = 0;
    for (BaseItemScript* item : scene.GetAllItems()) troops += item->IsCharacter();
    // Guards against a battle that passes because hardly a troop was there to draw.
    EXPECT_GT(troops, 50);
    EXPECT_GT(compared, 100);
}

}  // namespace
