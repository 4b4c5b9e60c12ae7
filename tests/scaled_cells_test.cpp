// The atlas of pictures copied at the sizes they are drawn: a quad drawn from its copy must show
// at every pixel what its picture shows there, and a crowd must share few copies.
#include "host/backends/gl/scaled_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using Quad = std::array<DrawVertex, 6>;

// An upright quad on the window's pixels showing the part u0..u1 x v0..v1 of its picture,
// its corners as the draw list lays them (bottom-left, top-left, top-right, bottom-left,
// top-right, bottom-right).
Quad Upright(float x0, float y0, float x1, float y1, float u0 = 0.25f, float v0 = 0.5f, float u1 = 0.5f,
             float v1 = 0.75f) {
    const DrawVertex bl{x0, y0, 0, u0, v0, 200, 255, 255, 255}, tl{x0, y1, 0, u0, v1, 200, 255, 255, 255},
        tr{x1, y1, 0, u1, v1, 200, 255, 255, 255}, br{x1, y0, 0, u1, v0, 200, 255, 255, 255};
    return {bl, tl, tr, bl, tr, br};
}

// Where in its picture a quad samples at a point, by its corners 0 and 2.
std::pair<float, float> UvAt(const DrawVertex* q, float x, float y) {
    return {q[0].u + (x - q[0].x) / (q[2].x - q[0].x) * (q[2].u - q[0].u),
            q[0].v + (y - q[0].y) / (q[2].y - q[0].y) * (q[2].v - q[0].v)};
}

TEST(ScaledCells, SettlingMovesAnUprightQuadLessThanAQuarterPixelAndLeavesOthers) {
    Quad q = Upright(10.3f, 20.8f, 40.37f, 61.1f);
    ASSERT_TRUE(ScaledCells::Settle(q.data()));
    EXPECT_EQ(q[0].x, 10.5f);
    EXPECT_EQ(q[0].y, 21.0f);
    EXPECT_EQ(q[2].x, 10.5f + 30.0625f);  // 30.07 wide, to the nearest 1/16th
    EXPECT_EQ(q[2].y, 21.0f + 40.3125f);
    EXPECT_TRUE(ExactlyUpright(q.data())) << "still two triangles sharing their corners";
    EXPECT_EQ(q[1].u, 0.25f) << "the picture goes with it";

    Quad turned = Upright(10.3f, 20.8f, 40.37f, 61.1f);
    turned[1].x += 3;
    const Quad before = turned;
    EXPECT_FALSE(ScaledCells::Settle(turned.data()));
    EXPECT_EQ(std::memcmp(before.data(), turned.data(), sizeof turned), 0);
}

// Redirected, every pixel the quad covers samples the atlas at a texel's centre, and the copy
// drawn there sampled its picture at the very place the quad itself would have; mirrored too.
TEST(ScaledCells, AQuadDrawnFromItsCopyShowsEveryPixelAsItsPictureWould) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "upright");
        ScaledCells cells;
        cells.BeginFrame();
        Quad q = mirrored ? Upright(130.25f, 7, 100.5f, 47.5f) : Upright(100.5f, 7, 130.25f, 47.5f);
        ScaledCells::Settle(q.data());
        const Quad drawn = q;
        ScaledCells::Slot slot;
        ASSERT_EQ(cells.Find(7, q.data(), slot), ScaledCells::Found::YES);
        ASSERT_EQ(cells.NewCopies().size(), 1u);
        const DrawVertex* copy = cells.NewCopies()[0].quad;
        EXPECT_EQ(cells.NewCopies()[0].texture, 7u);
        EXPECT_EQ(copy[0].r, 255) << "a copy is drawn untinted; the quad keeps its colour";
        ScaledCells::Redirect(q.data(), slot);
        EXPECT_EQ(q[0].r, 200);
        constexpr float side = ScaledCells::kSide;
        for (float py = 7.5f; py < 47.5f; py += 1)
            for (float px = 100.5f; px < 130.25f; px += 1) {
                auto [u, v] = UvAt(q.data(), px, py);
                const float ax = u * side, ay = (1 - v) * side;  // atlas pixels, rows from the bottom
                ASSERT_NEAR(ax - std::floor(ax), 0.5f, 1e-3f) << px << " " << py;
                ASSERT_NEAR(ay - std::floor(ay), 0.5f, 1e-3f) << px << " " << py;
                const auto want = UvAt(drawn.data(), px, py), got = UvAt(copy, ax, ay);
                ASSERT_NEAR(got.first, want.first, 1e-5f);
                ASSERT_NEAR(got.second, want.second, 1e-5f);
            }
    }
}

// A turned quad (a billboard) is copied where it lies within its pixels and drawn as the
// upright rectangle of those pixels, texel for texel: still exactly upright, so quick to fill.
TEST(ScaledCells, ATurnedQuadIsDrawnAsTheRectangleAroundItsCopy) {
    ScaledCells cells;
    cells.BeginFrame();
    Quad q = Upright(0, 0, 0, 0);
    const float xs[6] = {10.3f, 30.6f, 70.2f, 10.3f, 70.2f, 49.9f},
                ys[6] = {20.1f, 45.7f, 35.2f, 20.1f, 35.2f, 9.6f};
    for (int k = 0; k < 6; ++k) q[k].x = xs[k], q[k].y = ys[k];
    const Quad drawn = q;
    ScaledCells::Slot slot;
    ASSERT_FALSE(ScaledCells::Settle(q.data()));
    ASSERT_EQ(cells.Find(3, q.data(), slot), ScaledCells::Found::YES);
    ASSERT_EQ(cells.NewCopies().size(), 1u);
    for (int k = 0; k < 6; ++k) {  // moved by whole pixels, from the pixel (10, 9)
        EXPECT_EQ(cells.NewCopies()[0].quad[k].x - static_cast<float>(slot.x), drawn[k].x - 10);
        EXPECT_EQ(cells.NewCopies()[0].quad[k].y - static_cast<float>(slot.y), drawn[k].y - 9);
    }
    ScaledCells::Redirect(q.data(), slot);
    ASSERT_TRUE(ExactlyUpright(q.data()));
    EXPECT_EQ(q[0].x, 10);
    EXPECT_EQ(q[0].y, 9);
    EXPECT_EQ(q[2].x, 71);
    EXPECT_EQ(q[2].y, 46);
    EXPECT_EQ(q[2].r, 200) << "its colour kept";
    const auto [u, v] = UvAt(q.data(), 10.5f, 9.5f);
    EXPECT_FLOAT_EQ(u * ScaledCells::kSide, static_cast<float>(slot.x) + 0.5f);
    EXPECT_FLOAT_EQ((1 - v) * ScaledCells::kSide, static_cast<float>(slot.y) + 0.5f);

    Quad uneven = drawn;  // shaded unevenly: a rectangle could not shade it so
    uneven[1].r = 100;
    EXPECT_EQ(cells.Find(3, uneven.data(), slot), ScaledCells::Found::NOT_KEPT);
}

TEST(ScaledCells, ACrowdSharesCopiesThatAreMadeAFewAFrameUntilTheAtlasIsFull) {
    ScaledCells cells;
    cells.BeginFrame();
    ScaledCells::Slot slot;
    // One cell at whole pixels all over the screen, and at half pixels: two copies.
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>(i % 40) * 30 + (i % 2 ? 0.5f : 0),
                    y = static_cast<float>(i / 40) * 50;
        Quad q = Upright(x, y, x + 20.4f, y + 30.2f);
        ScaledCells::Settle(q.data());
        ASSERT_EQ(cells.Find(1, q.data(), slot), ScaledCells::Found::YES);
    }
    EXPECT_EQ(cells.NewCopies().size(), 2u);
    EXPECT_EQ(cells.Size(), 2u);
    cells.CopiesMade();

    // Cells of many pictures: a frame makes kNewPixelsAFrame of them (one at least) and leaves
    // the rest for later.
    EXPECT_FALSE(cells.BeginFrame());
    const Quad big = Upright(0, 0, 400, 400);
    int made = 0, later = 0;
    for (uint64_t t = 100; t < 140; ++t) {
        const ScaledCells::Found f = cells.Find(t, big.data(), slot);
        made += f == ScaledCells::Found::YES;
        later += f == ScaledCells::Found::LATER;
    }
    EXPECT_EQ(made, std::max<long>(1, ScaledCells::kNewPixelsAFrame / (400 * 400)));
    EXPECT_EQ(later, 40 - made);
    // Frame by frame the atlas fills (25 of these fit in it), and is emptied when found full,
    // but not again soon after.
    ScaledCells::Found last = ScaledCells::Found::YES;
    for (int frame = 0; frame < 40 && last != ScaledCells::Found::NO_ROOM; ++frame) {
        EXPECT_FALSE(cells.BeginFrame());
        for (uint64_t t = 100; t < 140 && last != ScaledCells::Found::NO_ROOM; ++t)
            last = cells.Find(t, big.data(), slot);
    }
    ASSERT_EQ(last, ScaledCells::Found::NO_ROOM);
    const size_t full = cells.Size();
    int frames = 1;
    while (!cells.BeginFrame()) ++frames;
    EXPECT_EQ(cells.Size(), 0u) << "emptied, of " << full;
    EXPECT_LE(frames, static_cast<int>(ScaledCells::kFramesBetweenEmptyings));
    EXPECT_GT(frames, static_cast<int>(ScaledCells::kFramesBetweenEmptyings) / 2);
}

}  // namespace
