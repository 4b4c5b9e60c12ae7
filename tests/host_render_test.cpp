// The draw list: what is drawn, in which order, in how many calls, and how sprites and
// labels turn into quads. A camera at the origin looks along +z, so depth is z.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/assets.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/render.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// The pixels are all 255, so they are opaque white and no part of a quad is trimmed away for lack
// of ink. The name is what BatchNames reports, so tests about order give each quad a texture with
// a name of its own.
std::shared_ptr<Texture> Pixels(const std::string& name, int w = 4, int h = 4) {
    return MakeTexture(name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255));
}

// The members are built before the constructor's body runs, so the engine is already there when
// the first scene object is created. The fixture keeps one draw list for the whole test, and each
// build writes into it again.
class HostRender : public ::testing::Test {
protected:
    HostRender() {
        camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        // This is half the height of the view: world y = 10 lands on the top edge, and the whole
        // view is 20 units high.
        camera->orthographicSize = 10;
    }

    // The position is local, so with a parent it is added to the parent's place. Each quad gets
    // its own material, so a test can change the queue, colour or texture of one without touching
    // the others. The texture may be null, which is how a failed load is put into the scene.
    QuadRenderer* Quad(std::shared_ptr<const Texture> texture, Vec3 at, int queue = 3000,
                       SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create("Quad", parent);
        o->SetLocalPosition(at);
        auto* quad = o->AddComponent<QuadRenderer>();
        quad->material = std::make_shared<Material>();
        quad->material->mainTexture = std::move(texture);
        quad->material->renderQueue = queue;
        return quad;
    }

    // The reference is to the fixture's own list, so the next build changes what an earlier result
    // shows. A test that compares two frames must copy the first.
    const DrawList& Build() {
        BuildDrawList(*camera, list);
        return list;
    }

    // There is one name per batch, not per quad: neighbours sharing a texture would show up as a
    // single entry.
    std::vector<std::string> BatchNames() {
        std::vector<std::string> names;
        for (const DrawBatch& b : Build().batches) names.push_back(b.texture->name);
        return names;
    }

    Engine engine;
    Camera* camera = nullptr;
    DrawList list;
};

// The quads are made in a different order from the one expected. Queue 2000 comes first although
// its quad is nearest, and queue 4000 last although its quad is farthest. Within queue 3000, depth
// 10 goes before depth 5, and the two at depth 5 keep the order in which they were made.
TEST_F(HostRender, DrawsByQueueThenFartherFirstThenSceneOrder) {
    Quad(Pixels("near"), {0, 0, 5});
    Quad(Pixels("far"), {0, 0, 10});
    Quad(Pixels("low queue, nearest"), {0, 0, 1}, 2000);
    Quad(Pixels("near, made later"), {0, 0, 5});
    Quad(Pixels("high queue, farthest"), {0, 0, 50}, 4000);
    EXPECT_EQ(BatchNames(), (std::vector<std::string>{"low queue, nearest", "far", "near", "near, made later",
                                                      "high queue, farthest"}));
}

// Walls in a row stand at the same depth: while the view pans across them they must keep
// their order (else the overlapping ones flicker), and the world must move by whole pixels.
TEST_F(HostRender, PanningKeepsTheOrderOfEqualDepthsAndMovesTheWorldByWholePixels) {
    camera->Owner().SetLocalRotation(Quat::Euler(30, 45, 0));
    camera->SetViewport(1280, 720);
    // Seen from this angle, a step along (1, 0, -1) goes sideways only, so all 24 walls have one
    // depth in exact arithmetic. The multiples of 0.37 make the computed depths differ in their
    // last bits, and those differences must not decide the order.
    for (int i = 0; i < 24; ++i) Quad(Pixels("wall " + std::to_string(i)), Vec3{1, 0, -1} * (0.37f * i) + Vec3{20, 0, 20});
    camera->Owner().SetLocalPosition({3.1f, 9.7f, -4.3f});
    // The first frame is the reference, whichever order it has; the test asks only that later
    // frames agree with it.
    const std::vector<std::string> first = BatchNames();
    for (int step = 1; step <= 300; ++step) {
        // A pixel is 20 / 720, about 0.028 units, and one step moves the camera about 0.024 units.
        // The camera therefore mostly stands between whole pixels, which is where rounding has to
        // do its work.
        camera->Owner().SetLocalPosition({3.1f + 0.0137f * step, 9.7f, -4.3f + 0.0191f * step});
        ASSERT_EQ(BatchNames(), first) << "after " << step << " steps of the pan";
        // The translation is in clip units, where the window is 2 wide and 2 high. Half of 1280
        // and half of 720 turn it into pixels, which must come out whole. BatchNames has just
        // rebuilt the list, so this is the matrix of the current step.
        const float x = list.viewProjection.m[3][0] * 640, y = list.viewProjection.m[3][1] * 360;
        ASSERT_NEAR(x, std::round(x), 1e-3f) << step;
        ASSERT_NEAR(y, std::round(y), 1e-3f) << step;
    }
}

TEST_F(HostRender, ConsecutiveQuadsOfOneTextureShareABatch) {
    auto a = Pixels("a"), b = Pixels("b");
    // All four have the same depth, so they are drawn as made: a, a, b, a. The last one cannot
    // join the first batch, because b has to be drawn between them.
    for (const auto& t : {a, a, b, a}) Quad(t, {0, 0, 5});
    const DrawList& out = Build();
    ASSERT_EQ(out.batches.size(), 3u);
    // Six vertices make a quad, so the batches start at 0, 12 and 18 and end at 24. They must
    // follow each other without gaps and cover the whole vertex array.
    const std::pair<const Texture*, uint32_t> expected[] = {{a.get(), 12}, {b.get(), 6}, {a.get(), 6}};
    uint32_t first = 0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.batches[i].texture.get(), expected[i].first) << i;
        EXPECT_EQ(out.batches[i].firstVertex, first) << i;
        EXPECT_EQ(out.batches[i].vertexCount, expected[i].second) << i;
        first += expected[i].second;
    }
    EXPECT_EQ(out.vertices.size(), first);

    // The next frame reuses the list's memory and comes out the same.
    const DrawVertex* storage = out.vertices.data();
    // This has to be a copy, since the next build overwrites the vertices that the reference
    // shows.
    const std::vector<DrawVertex> before = out.vertices;
    Build();
    EXPECT_EQ(list.vertices.data(), storage);
    ASSERT_EQ(list.vertices.size(), before.size());
    EXPECT_EQ(0, std::memcmp(list.vertices.data(), before.data(), before.size() * sizeof(DrawVertex)));
}

TEST_F(HostRender, AQuadSitsInTheWorldWithItsCornersUvAndColour) {
    SceneObject* parent = SceneObject::Create("Parent");
    parent->SetLocalPosition({10, 0, 0});
    QuadRenderer* quad = Quad(Pixels("t"), {2, 3, 4}, 3000, parent);
    // The centre is at x = 10 + 2 = 12 and y = 3. A unit quad scaled by 2 and 4 then reaches from
    // 11 to 13 and from 1 to 5, the values checked below.
    quad->Owner().SetLocalScale({2, 4, 1});
    // The order is bottom-left, top-right, bottom-right, top-left, which is not the order of a
    // walk around the quad.
    quad->uv = {{{0.25f, 0.5f}, {0.5f, 1}, {0.5f, 0.5f}, {0.25f, 1}}};
    quad->color = {1, 0.5f, 1, 1};
    // The renderer's and the material's colours are multiplied channel by channel. Red is 1 x 0.5,
    // which is 127.5 of 255 and is rounded up to 128; blue is 1 x 1 and stays 255.
    quad->material->color = {0.5f, 1, 1, 0.5f};
    const DrawList& out = Build();
    ASSERT_EQ(out.vertices.size(), 6u);
    for (const DrawVertex& v : out.vertices) {
        // Each corner shows its own uv: left corners u = 0.25, bottom corners v = 0.5.
        EXPECT_FLOAT_EQ(v.u, v.x < 12 ? 0.25f : 0.5f);
        EXPECT_FLOAT_EQ(v.v, v.y < 3 ? 0.5f : 1.0f);
        EXPECT_TRUE(v.x == 11 || v.x == 13) << v.x;
        EXPECT_TRUE(v.y == 1 || v.y == 5) << v.y;
        EXPECT_FLOAT_EQ(v.z, 4);
        EXPECT_EQ((std::array<int, 4>{v.r, v.g, v.b, v.a}), (std::array<int, 4>{128, 128, 255, 128}));
    }
    // The camera's view and projection take the top-right corner of its view to clip (1, 1).
    const Vec3 clip = out.viewProjection.MultiplyPoint({10 * camera->Aspect(), 10, 5});
    EXPECT_NEAR(clip.x, 1, 1e-5);
    EXPECT_NEAR(clip.y, 1, 1e-5);
    EXPECT_GT(clip.z, -1);
    EXPECT_LT(clip.z, 1);
}

TEST_F(HostRender, AQuadCoversOnlyTheInkOfItsCellTheSamePictureForFewerPixels) {
    // 16 x 16 pixels, ink only in the 2 x 2 at the top-left; two texels of margin are kept.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    // Row 0 is the top of the picture, and the fourth byte of a pixel is its alpha. Only alpha is
    // set, so the ink here is black: colour plays no part in finding it.
    for (int y : {0, 1})
        for (int x : {0, 1}) pixels[(y * 16 + x) * 4 + 3] = 255;
    auto inked = MakeTexture("inked", 16, 16, pixels);
    auto clear = MakeTexture("clear", 16, 16, std::vector<uint8_t>(16 * 16 * 4, 0));
    struct Case {
        const char* what;
        std::shared_ptr<const Texture> texture;
        QuadUv uv;
        float left, right, bottom, top;  // where the quad's drawing lies, locally
        float uAtLeft, uAtRight;
    };
    // Two pixels of ink and two of margin make 4 of 16, a quarter of the quad: x from -0.5 to
    // -0.25. There is no margin beyond the cell's own edge. Mirrored, the same quarter lies on the
    // right and u runs from 0.25 down to 0. In the half cell, 4 of 8 pixels are kept, so the
    // drawing reaches the middle, x = 0.
    const Case cases[] = {
        {"whole texture", inked, kFullQuadUv, -0.5f, -0.25f, 0.25f, 0.5f, 0, 0.25f},
        {"mirrored", inked, {{{1, 0}, {0, 1}, {0, 0}, {1, 1}}}, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0},
        {"left half as a cell",
         inked,
         {{{0, 0}, {0.5f, 1}, {0.5f, 0}, {0, 1}}},
         -0.5f,
         0,
         0.25f,
         0.5f,
         0,
         0.25f},
    };
    for (const Case& c : cases) {
        QuadRenderer* quad = Quad(c.texture, {0, 0, 5});
        quad->uv = c.uv;
        const DrawList& out = Build();
        ASSERT_EQ(out.vertices.size(), 6u) << c.what;
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (const DrawVertex& v : out.vertices) {
            left = std::min(left, v.x), right = std::max(right, v.x), bottom = std::min(bottom, v.y),
            top = std::max(top, v.y);
        }
        EXPECT_FLOAT_EQ(left, c.left) << c.what;
        EXPECT_FLOAT_EQ(right, c.right) << c.what;
        EXPECT_FLOAT_EQ(bottom, c.bottom) << c.what;
        EXPECT_FLOAT_EQ(top, c.top) << c.what;
        // Comparing floats exactly works here because the left edge was taken from these same
        // vertices.
        for (const DrawVertex& v : out.vertices)
            EXPECT_FLOAT_EQ(v.u, v.x == left ? c.uAtLeft : c.uAtRight) << c.what;
        engine.Destroy(&quad->Owner());
        // The quad must be gone before the next case builds, or its six vertices would be counted
        // there too.
        engine.FlushDestroyed();
    }
    Quad(clear, {0, 0, 5});
    EXPECT_TRUE(Build().vertices.empty()) << "a cell with no ink draws nothing";
}

TEST_F(HostRender, InkIsFoundAcrossLongRowsAndOutlivesThePixels) {
    // 200 x 4, ink only in columns 70..129, which straddle the 64-pixel words of the mask.
    std::vector<uint8_t> pixels(200 * 4 * 4, 0);
    // The word boundary at 128 falls inside the ink: columns 70 to 127 lie in one word and 128 and
    // 129 in the next. An alpha of 9 is faint but still counts as ink.
    for (int y = 0; y < 4; ++y)
        for (int x = 70; x < 130; ++x) pixels[(y * 200 + x) * 4 + 3] = 9;
    auto texture = MakeTexture("long", 200, 4, pixels);
    EXPECT_FALSE(texture->opaque);
    // The build below must still trim the quad, so the extent of the ink has to be known without
    // the pixels. With the margin it is columns 68 to 132 of 200.
    TakePixels(*texture);  // as a window backend does once the GPU has the picture
    EXPECT_TRUE(texture->pixels.empty());
    Quad(texture, {0, 0, 5});
    const DrawList& out = Build();
    ASSERT_EQ(out.vertices.size(), 6u);
    float uMin = 1, uMax = 0;
    for (const DrawVertex& v : out.vertices) uMin = std::min(uMin, v.u), uMax = std::max(uMax, v.u);
    EXPECT_FLOAT_EQ(uMin, 68.0f / 200);  // two texels of margin either side
    EXPECT_FLOAT_EQ(uMax, 132.0f / 200);
    EXPECT_TRUE(MakeTexture("solid", 3, 3, std::vector<uint8_t>(36, 255))->opaque);
}

TEST_F(HostRender, InactiveObjectsDisabledRenderersAndMissingPicturesDrawNothing) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas captures anything. Each
        // spoils one thing, and the first spoils nothing, to show that the setup itself draws.
        void (*spoil)(QuadRenderer*, SceneObject* parent);
        size_t vertices;
    };
    const Case cases[] = {
        {"drawn", [](QuadRenderer*, SceneObject*) {}, 6},
        {"object inactive", [](QuadRenderer* q, SceneObject*) { q->Owner().SetActive(false); }, 0},
        {"parent inactive", [](QuadRenderer*, SceneObject* p) { p->SetActive(false); }, 0},
        {"renderer disabled", [](QuadRenderer* q, SceneObject*) { q->enabled = false; }, 0},
        {"no material", [](QuadRenderer* q, SceneObject*) { q->material = nullptr; }, 0},
        {"no texture", [](QuadRenderer* q, SceneObject*) { q->material->mainTexture = nullptr; }, 0},
    };
    for (const Case& c : cases) {
        SceneObject* parent = SceneObject::Create("Parent");
        QuadRenderer* quad = Quad(Pixels("t"), {0, 0, 5}, 3000, parent);
        c.spoil(quad, parent);
        EXPECT_EQ(Build().vertices.size(), c.vertices) << c.what;
        // When nothing is drawn there must be no empty batch left behind either.
        EXPECT_EQ(list.batches.size(), c.vertices ? 1u : 0u) << c.what;
        // Destroying the parent takes the quad with it. If the quad stayed, the cases that expect
        // no vertices would find those of the first case.
        engine.Destroy(parent);
        engine.FlushDestroyed();
    }
}

TEST_F(HostRender, ASlicedSpriteIsNineQuadsWhoseBordersKeepTheirSize) {
    auto* sprite = SceneObject::Create("Panel")->AddComponent<SpriteRenderer>();
    sprite->sprite = Pixels("panel", 40, 20);
    sprite->sliced = true;
    sprite->border = 10;
    sprite->pixelsPerUnit = 10;  // one unit of border on each side
    struct Case {
        Vec2 size, pivot;
        std::set<float> xs, ys;
    };
    // For a width of 6 about its centre, the edges are -3 and 3, and one unit of border puts the
    // inner lines at -2 and 2. At width 10 only the middle grows. A pivot of (0, 0) puts the
    // bottom-left corner on the object, so x starts at 0.
    const Case cases[] = {
        {{6, 4}, {0.5f, 0.5f}, {-3, -2, 2, 3}, {-2, -1, 1, 2}},
        {{10, 4}, {0.5f, 0.5f}, {-5, -4, 4, 5}, {-2, -1, 1, 2}},
        {{10, 4}, {0, 0}, {0, 1, 9, 10}, {0, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        sprite->size = c.size;
        sprite->pivot = c.pivot;
        const DrawList& out = Build();
        ASSERT_EQ(out.vertices.size(), 9u * 6);
        ASSERT_EQ(out.batches.size(), 1u);
        // A set holds each distinct value once and compares exactly, so a shared edge that
        // differed in its last bit between two pieces would show up as an extra entry.
        std::set<float> xs, ys, us, vs;
        for (const DrawVertex& v : out.vertices)
            xs.insert(v.x), ys.insert(v.y), us.insert(v.u), vs.insert(v.v);
        EXPECT_EQ(xs, c.xs) << c.size.x;
        EXPECT_EQ(ys, c.ys) << c.size.x;
        EXPECT_EQ(us, (std::set<float>{0, 0.25f, 0.75f, 1})) << "10 of 40 pixels";
        EXPECT_EQ(vs, (std::set<float>{0, 0.5f, 1}))
            << "10 of 20 pixels: the middle row has no height in the texture";
    }
    sprite->sliced = false;
    EXPECT_EQ(Build().vertices.size(), 6u);
}

TEST_F(HostRender, ATiledMiddleIsLaidInWholeCopiesOfItsTexture) {
    auto* sprite = SceneObject::Create("Grid")->AddComponent<SpriteRenderer>();
    sprite->sprite = Pixels("grid", 40, 40);
    sprite->sliced = true;
    sprite->border = 10;
    sprite->pixelsPerUnit = 10;
    sprite->size = {6, 4};  // a middle of 4 x 2 units
    // A copy is one unit wide and high, so the middle takes 4 x 2 of them. The top and bottom
    // edges repeat only along x and the side edges only along y; the corners stay single.
    sprite->tile = 1;
    const DrawList& out = Build();
    // Corners 4, edges 2 x 4 + 2 x 2, middle 4 x 2.
    ASSERT_EQ(out.vertices.size(), 24u * 6);
    std::set<float> xs, ys, us;
    for (const DrawVertex& v : out.vertices) xs.insert(v.x), ys.insert(v.y), us.insert(v.u);
    EXPECT_EQ(xs, (std::set<float>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(ys, (std::set<float>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(us, (std::set<float>{0, 0.25f, 0.75f, 1})) << "each copy shows the whole middle";
    // A tile of 100 units does not fit even once into a middle of 4 x 2, so the count is held at
    // one and the nine pieces of a plain sliced sprite come back.
    sprite->tile = 100;  // never fewer than one copy
    EXPECT_EQ(Build().vertices.size(), 9u * 6);
}

TEST_F(HostRender, ColourTagsColourTheirRunAndAreNotDrawn) {
    auto* label = SceneObject::Create("Label")->AddComponent<TextMesh>();
    label->color = {1, 1, 1, 0.5f};
    using C = std::array<int, 4>;
    const C white{255, 255, 255, 128};
    struct Case {
        const char* text;
        std::vector<C> quads;  // colour of each drawn glyph, in order
    };
    // A tag with six digits takes its alpha from the label, 128. One with eight multiplies its own
    // into it: 80 in hex is 128, and half of that is 64. The inner blue has 128, so it does not
    // inherit the alpha of the tag around it, and closing it brings the outer green back. Spaces
    // and line breaks give no quad. A tag that is not understood is drawn character by character:
    // "<b>x</b>" is 8 glyphs.
    const Case cases[] = {
        {"ab", {white, white}},
        {"a<color=#ff0000>b</color>c", {white, {255, 0, 0, 128}, white}},
        {"<color=#00ff0080>g<color=#0000ff>b</color>g</color>w",
         {{0, 255, 0, 64}, {0, 0, 255, 128}, {0, 255, 0, 64}, white}},
        {"a b\nc", {white, white, white}},
        {"<b>x</b>", std::vector<C>(8, white)},       // not a colour tag: shown as it is
        {"<color=red>x", std::vector<C>(12, white)},  // names are not colours here
        {"x</color>", std::vector<C>(9, white)},      // nothing to close
    };
    for (const Case& c : cases) {
        label->text = c.text;
        const DrawList& out = Build();
        ASSERT_EQ(out.vertices.size(), c.quads.size() * 6) << c.text;
        for (size_t q = 0; q < c.quads.size(); ++q) {
            // The first of each six vertices stands for its glyph.
            const DrawVertex& v = out.vertices[q * 6];
            EXPECT_EQ((C{v.r, v.g, v.b, v.a}), c.quads[q]) << c.text << " glyph " << q;
        }
        EXPECT_EQ(out.batches.size(), 1u) << "every glyph comes from one atlas";
    }
}

TEST_F(HostRender, LabelsAreAnchoredAndBrokenIntoLines) {
    auto* label = SceneObject::Create("Label")->AddComponent<TextMesh>();
    label->text = "Gold\nGold";
    auto extent = [&] {
        const DrawList& out = Build();
        // This cannot be an ASSERT, because those return nothing and the lambda returns a pair.
        // The line break draws no quad, so two lines of four letters give eight, and the first 24
        // vertices are the first line.
        EXPECT_EQ(out.vertices.size(), 8u * 6);
        float lo = 1e9f, hi = -1e9f, firstLineLow = 1e9f, secondLineHigh = -1e9f;
        for (size_t i = 0; i < out.vertices.size(); ++i) {
            const DrawVertex& v = out.vertices[i];
            lo = std::min(lo, v.x), hi = std::max(hi, v.x);
            if (i < 4 * 6)
                firstLineLow = std::min(firstLineLow, v.y);
            else
                secondLineHigh = std::max(secondLineHigh, v.y);
        }
        EXPECT_GT(firstLineLow, secondLineHigh) << "the second line is below the first";
        return std::pair{lo, hi};
    };
    label->anchor = TextMesh::Anchor::LEFT;
    auto [leftLo, leftHi] = extent();
    EXPECT_GE(leftLo, 0);
    label->anchor = TextMesh::Anchor::RIGHT;
    auto [rightLo, rightHi] = extent();
    EXPECT_LE(rightHi, 0.01f);
    // The anchor may only shift the text, so its width stays the same.
    EXPECT_NEAR(rightHi - rightLo, leftHi - leftLo, 1e-4);
    label->anchor = TextMesh::Anchor::CENTER;
    auto [centreLo, centreHi] = extent();
    // The sum of the two ends is twice the distance of the middle from the object, so 0.6 allows
    // the text to be off by 0.3.
    EXPECT_NEAR(centreLo + centreHi, 0, 0.6f) << "centred on the object, to within the glyphs' side bearings";
}

TEST_F(HostRender, AMissingOrBrokenTextureIsSaidOnceAndDrawsNothing) {
    TempDir dir;
    ASSERT_TRUE(Storage::WriteAllText(dir / "Broken.png", "not a picture"));
    Assets::SetSearchPath({dir.Path()});
    LogCapture log;
    // The count is taken afresh at each call, so it includes lines logged since the last one. It
    // looks only at errors whose text contains the given name.
    auto linesNaming = [&](const std::string& what) {
        return std::count_if(log.Lines().begin(), log.Lines().end(), [&](const LogCapture::Line& l) {
            return l.level == LogLevel::ERROR && l.text.find(what) != std::string::npos;
        });
    };
    // A picture that is not found is reported by the name asked for, one that cannot be read by
    // the path of its file.
    const std::pair<const char*, std::string> cases[] = {{"NoSuchPicture", "NoSuchPicture"},
                                                         {"Broken", dir / "Broken.png"}};
    for (const auto& [name, named] : cases) {
        EXPECT_EQ(LoadTexture(name), nullptr) << name;
        // The second request must fail in the same way but add no line to the log.
        EXPECT_EQ(LoadTexture(name), nullptr) << name;
        EXPECT_EQ(linesNaming(named), 1) << name << ": one error line, naming " << named;
        Quad(LoadTexture(name), {0, 0, 5});
    }
    EXPECT_TRUE(Build().vertices.empty());
    // The search path is not part of the fixture, so it is cleared here before the temporary
    // directory goes away.
    Assets::SetSearchPath({});
}

}  // namespace

// PlaceOnPixels squares an upright quad and cuts it to the window for the software
// rasteriser's rectangles, its texture coordinates cut with it; others keep their corners.
TEST(PlaceOnPixels, UprightQuadsBecomeExactRectanglesCutToTheWindow) {
    constexpr int kW = 100, kH = 80;
    // The world seen 1:1 in pixels, bottom-left at the origin, but for a hair of rounding.
    Mat4 view;
    view.m[0][0] = 2.0f / kW;
    view.m[1][1] = 2.0f / kH;
    // Over a height of 30 pixels this shifts x by about 0.00015 of a pixel, well inside the 0.001
    // allowed below, yet enough to make an exact comparison of the input corners fail.
    view.m[1][0] = 1e-7f;  // the left corners' x differ in the last bits, as an iso view's do
    view.m[3][0] = view.m[3][1] = -1;
    struct Corner {
        float x, y, u, v;
    };
    struct Case {
        const char* name;
        Corner bl, tl, tr, br;  // in (as Emitter lays them)
        Corner outBl, outTr;    // the rectangle out; both the same: nothing left
        bool upright;
    };
    // In the second case x runs from -30 to 30 and is cut at 0, halfway, so u starts at 0.5. In
    // the third, 80 to 120 is cut at 100 and 60 to 100 at 80, so both coordinates end at 0.5, with
    // u falling from 1 because the picture is mirrored.
    const Case cases[] = {
        {"inside", {10, 20, 0, 0}, {10, 50, 0, 1}, {40, 50, 1, 1}, {40, 20, 1, 0}, {10, 20, 0, 0}, {40, 50, 1, 1}, true},
        {"left half outside",
         {-30, 20, 0, 0}, {-30, 50, 0, 1}, {30, 50, 1, 1}, {30, 20, 1, 0}, {0, 20, 0.5f, 0}, {30, 50, 1, 1}, true},
        {"mirrored, over the top right",
         {80, 60, 1, 0}, {80, 100, 1, 1}, {120, 100, 0, 1}, {120, 60, 0, 0}, {80, 60, 1, 0}, {100, 80, 0.5f, 0.5f}, true},
        {"wholly outside", {200, 20, 0, 0}, {200, 50, 0, 1}, {240, 50, 1, 1}, {240, 20, 1, 0}, {}, {}, true},
        {"turned", {50, 0, 0, 0}, {20, 40, 0, 1}, {50, 80, 1, 1}, {80, 40, 1, 0}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.viewProjection = view;
        list.batches.push_back({MakeTexture("t", 1, 1, {255, 255, 255, 255}), 0, 6});
        // The two triangles share the diagonal from bottom-left to top-right, so vertices 3 and 4
        // repeat 0 and 2, and the bottom-right corner is number 5.
        for (const Corner& k : {c.bl, c.tl, c.tr, c.bl, c.tr, c.br})
            list.vertices.push_back({k.x, k.y, 3, k.u, k.v, 255, 255, 255, 255});
        std::vector<DrawVertex> out;
        PlaceOnPixels(list, kW, kH, out);
        ASSERT_EQ(out.size(), 6u);
        // The depth of 3 that went in is dropped: the list is already in drawing order.
        for (const DrawVertex& v : out) EXPECT_EQ(v.z, 0);
        if (!c.upright) {  // placed as they are, within rounding
            for (size_t i = 0; i < 6; ++i) {
                EXPECT_NEAR(out[i].x, list.vertices[i].x, 1e-3);
                EXPECT_NEAR(out[i].y, list.vertices[i].y, 1e-3);
            }
            continue;
        }
        if (c.outBl.x == c.outTr.x) {  // no area left
            // A quad outside the window still gives six vertices, all on one point, so the vertex
            // ranges of the batches stay valid.
            for (const DrawVertex& v : out) EXPECT_TRUE(v.x == out[0].x && v.y == out[0].y);
            continue;
        }
        // Exactly square: the two triangles share their corners bit for bit.
        const DrawVertex &bl = out[0], &tl = out[1], &tr = out[2], &br = out[5];
        EXPECT_EQ(std::memcmp(&out[3], &bl, sizeof(DrawVertex)), 0);
        EXPECT_EQ(std::memcmp(&out[4], &tr, sizeof(DrawVertex)), 0);
        EXPECT_EQ(bl.x, tl.x);
        EXPECT_EQ(tr.x, br.x);
        EXPECT_EQ(bl.y, br.y);
        EXPECT_EQ(tl.y, tr.y);
        EXPECT_EQ(bl.u, tl.u);
        EXPECT_EQ(tr.u, br.u);
        EXPECT_EQ(bl.v, br.v);
        EXPECT_EQ(tl.v, tr.v);
        EXPECT_NEAR(bl.x, c.outBl.x, 1e-3);
        EXPECT_NEAR(bl.y, c.outBl.y, 1e-3);
        EXPECT_NEAR(tr.x, c.outTr.x, 1e-3);
        EXPECT_NEAR(tr.y, c.outTr.y, 1e-3);
        EXPECT_NEAR(bl.u, c.outBl.u, 1e-5);
        EXPECT_NEAR(bl.v, c.outBl.v, 1e-5);
        EXPECT_NEAR(tr.u, c.outTr.u, 1e-5);
        EXPECT_NEAR(tr.v, c.outTr.v, 1e-5);
    }
}

// CutQuad cuts an exactly upright quad to any rectangle (a damaged one) and refuses others.
TEST(PlaceOnPixels, CutQuadCutsOnlyExactlyUprightQuads) {
    const auto quad = [](float x0, float y0, float x1, float y1) {
        const DrawVertex bl{x0, y0, 0, 0, 0, 9, 9, 9, 9}, tl{x0, y1, 0, 0, 1, 9, 9, 9, 9},
            tr{x1, y1, 0, 1, 1, 9, 9, 9, 9}, br{x1, y0, 0, 1, 0, 9, 9, 9, 9};
        return std::array<DrawVertex, 6>{bl, tl, tr, bl, tr, br};
    };
    std::array<DrawVertex, 6> out{};
    const auto upright = quad(0, 0, 100, 40);
    // The rectangle is given as left, bottom, right, top. It reaches up to 70 but the quad ends at
    // 40, so the top stays there with v = 1. On the left 25 of 100 is cut off, and at the bottom
    // 10 of 40, so both coordinates start at 0.25.
    ASSERT_TRUE(CutQuad(upright.data(), 25, 10, 50, 70, out.data()));
    EXPECT_EQ(out[0].x, 25);
    EXPECT_EQ(out[0].y, 10);
    EXPECT_EQ(out[2].x, 50);
    EXPECT_EQ(out[2].y, 40);
    EXPECT_FLOAT_EQ(out[0].u, 0.25f);
    EXPECT_FLOAT_EQ(out[0].v, 0.25f);
    EXPECT_FLOAT_EQ(out[2].u, 0.5f);
    EXPECT_FLOAT_EQ(out[2].v, 1);
    EXPECT_EQ(out[5].r, 9);  // the colour goes with it
    auto turned = upright;
    // Only one of the two left corners moves, so their x values are no longer equal. PlaceOnPixels
    // squares such small differences away, while CutQuad compares exactly.
    turned[1].x += 0.001f;  // off by a hair: not a rectangle
    const auto before = out;
    EXPECT_FALSE(CutQuad(turned.data(), 0, 0, 100, 100, out.data()));
    // A refusal must leave the output as it was, here still the result of the first cut.
    EXPECT_EQ(std::memcmp(before.data(), out.data(), sizeof out), 0);
}
