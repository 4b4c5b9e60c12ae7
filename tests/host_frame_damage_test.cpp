// What a frame changed on the screen, from two draw lists: a window that redraws only that
// must never leave a stale pixel, and should not redraw what stood still.
#include <gtest/gtest.h>

#include <vector>

#include "host/frame_damage.h"

namespace {

// Hand-built draw lists go through one FrameDamage per test, and the answers are checked: redraw
// everything, redraw some rectangles, or scroll the kept picture and redraw the rest. Each Update
// compares its list with the one given to the Update before it, so the order of calls is part of
// every case, and the first call only lays down the baseline. Sample points looked up with Covers
// then show that changed pixels lie inside the rectangles and still ones outside.
constexpr int kWidth = 640, kHeight = 480;

// Draw lists in screen pixels (the projection maps pixels to clip space), one quad at a time.
struct Lists {
    std::shared_ptr<Texture> a = MakeTexture("a", 1, 1, {255, 255, 255, 255});
    std::shared_ptr<Texture> b = MakeTexture("b", 1, 1, {255, 0, 0, 255});

    static DrawList Empty(Color clear = {0.2f, 0.3f, 0.1f, 1}) {
        DrawList list;
        list.clearColor = clear;
        Mat4& m = list.viewProjection;
        m = Mat4::Identity();
        // Clip x is 2 * x / 640 - 1, so pixel 0 lands on -1, 320 on 0 and 640 on 1; y does the
        // same over 480. Quad coordinates can therefore be compared directly with the rectangles
        // that come back.
        m.m[0][0] = 2.0f / kWidth, m.m[1][1] = 2.0f / kHeight, m.m[3][0] = -1, m.m[3][1] = -1;
        return list;
    }
    static void Quad(DrawList& list, const std::shared_ptr<Texture>& t, float x0, float y0, float x1, float y1) {
        // Only the last batch is extended, so drawing order survives: quads textured a, b, a make
        // three batches, not two.
        if (list.batches.empty() || list.batches.back().texture != t)
            list.batches.push_back({t, static_cast<uint32_t>(list.vertices.size()), 0});
        // Two triangles share the diagonal from (x0, y0) to (x1, y1). Six vertices a quad means
        // quad n occupies vertices 6n to 6n + 5, which the pan test relies on.
        for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}})
            list.vertices.push_back({x, y, 0, 0, 0, 255, 255, 255, 255});
        list.batches.back().vertexCount += 6;
    }
};

bool Covers(const std::vector<ScreenRect>& rects, int x, int y) {
    for (const ScreenRect& r : rects)
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    return false;
}

TEST(FrameDamage, ARepeatedFrameChangesNothingAndANewViewChangesEverything) {
    Lists l;
    DrawList list = Lists::Empty();
    Lists::Quad(list, l.a, 10, 10, 100, 100);
    Lists::Quad(list, l.b, 200, 200, 260, 240);
    FrameDamage damage;
    damage.Update(list, kWidth, kHeight);
    EXPECT_TRUE(damage.Full()) << "nothing was kept before the first frame";
    damage.Update(list, kWidth, kHeight);
    EXPECT_FALSE(damage.Full());
    EXPECT_TRUE(damage.Rects().empty());

    DrawList moved = list;
    // 0.01 in clip space is 0.01 * 640 / 2 = 3.2 pixels. That is no whole number, so the kept
    // picture cannot be scrolled into place and the whole frame is due.
    moved.viewProjection.m[3][0] += 0.01f;  // the camera panned
    damage.Update(moved, kWidth, kHeight);
    EXPECT_TRUE(damage.Full());
    // Repeating the moved view leaves the background colour as the only difference for the next
    // Update.
    damage.Update(moved, kWidth, kHeight);
    DrawList recoloured = moved;
    recoloured.clearColor = {0, 0, 0, 1};
    damage.Update(recoloured, kWidth, kHeight);
    EXPECT_TRUE(damage.Full()) << "a new background colour";
    damage.Update(recoloured, kWidth + 10, kHeight);
    EXPECT_TRUE(damage.Full()) << "a new window size";
    damage.Update(recoloured, kWidth + 10, kHeight);
    // The list and size match the previous call, so without Reset the next Update would report no
    // change at all.
    damage.Reset();
    damage.Update(recoloured, kWidth + 10, kHeight);
    EXPECT_TRUE(damage.Full()) << "after the kept picture was dropped";
}

TEST(FrameDamage, WhatMovedAppearedOrVanishedIsRedrawnWhereItWasAndIsAndLittleElse) {
    Lists l;
    DrawList before = Lists::Empty();
    Lists::Quad(before, l.a, 0, 0, kWidth, kHeight);  // the ground, standing still under it all
    Lists::Quad(before, l.b, 40, 40, 80, 80);         // a walker
    Lists::Quad(before, l.b, 500, 400, 520, 420);     // about to vanish
    DrawList after = Lists::Empty();
    Lists::Quad(after, l.a, 0, 0, kWidth, kHeight);
    // The walker covers 40 to 80 before and 44 to 84 after. Pixel (40, 40) belongs only to the old
    // place and (83, 79) only to the new one, so both ends are tested.
    Lists::Quad(after, l.b, 44, 40, 84, 80);        // stepped right
    Lists::Quad(after, l.b, 300, 100, 310, 110);    // appeared
    FrameDamage damage;
    damage.Update(before, kWidth, kHeight);
    damage.Update(after, kWidth, kHeight);
    ASSERT_FALSE(damage.Full());
    const auto& rects = damage.Rects();
    for (auto [x, y] : {std::pair{40, 40}, {83, 79}, {510, 410}, {305, 105}})
        EXPECT_TRUE(Covers(rects, x, y)) << x << ", " << y << " changed but is not redrawn";
    for (auto [x, y] : {std::pair{200, 300}, {600, 50}, {10, 470}})
        EXPECT_FALSE(Covers(rects, x, y)) << x << ", " << y << " stood still but is redrawn";
    // The changed areas are 44 * 40 + 20 * 20 + 10 * 10 = 2260 of 307200 pixels, under one
    // percent. The limit of a tenth leaves room for rectangles larger than the quads.
    EXPECT_LT(damage.Share(), 0.1f);
}

TEST(FrameDamage, QuadsThatTradePlacesInTheDrawingOrderAreRedrawn) {
    Lists l;
    DrawList before = Lists::Empty();
    Lists::Quad(before, l.a, 100, 100, 200, 200);
    Lists::Quad(before, l.b, 150, 150, 250, 250);
    Lists::Quad(before, l.a, 400, 300, 450, 350);
    DrawList after = Lists::Empty();  // the same quads, the overlapping two the other way round
    Lists::Quad(after, l.b, 150, 150, 250, 250);
    Lists::Quad(after, l.a, 100, 100, 200, 200);
    // This quad keeps its place behind the swapped pair, so a swap elsewhere in the list must not
    // drag it into the damage.
    Lists::Quad(after, l.a, 400, 300, 450, 350);
    FrameDamage damage;
    damage.Update(before, kWidth, kHeight);
    damage.Update(after, kWidth, kHeight);
    ASSERT_FALSE(damage.Full());
    // (175, 175) lies in both quads, 100 to 200 and 150 to 250. Comparing the lists as unordered
    // sets would find nothing changed here.
    EXPECT_TRUE(Covers(damage.Rects(), 175, 175)) << "where they overlap, the other one is on top now";
    EXPECT_FALSE(Covers(damage.Rects(), 425, 325));
}

TEST(FrameDamage, APanByWholePixelsScrollsAndRedrawsTheUncoveredEdgeAndWhatChanged) {
    Lists l;
    DrawList before = Lists::Empty();
    Lists::Quad(before, l.a, 0, 0, 2000, 2000);  // the ground, reaching past the screen
    Lists::Quad(before, l.b, 300, 200, 340, 260);  // a house
    Lists::Quad(before, l.b, 100, 100, 120, 130);  // a walker
    DrawList after = before;
    // Vertices 12 to 17 are the third quad, the walker, at six vertices a quad.
    for (size_t v = 12; v < 18; ++v) after.vertices[v].x += 5;  // the walker steps on
    // Clip space is 2 wide across 640 pixels, so 3 pixels are 6 / 640.
    after.viewProjection.m[3][0] += 2 * 3.0f / kWidth;           // and the view pans 3 pixels right
    FrameDamage damage;
    damage.Update(before, kWidth, kHeight);
    damage.Update(after, kWidth, kHeight);
    ASSERT_FALSE(damage.Full());
    ASSERT_TRUE(damage.Scrolled());
    EXPECT_EQ(damage.Scroll(), (std::pair{3, 0}));
    const auto& rects = damage.Rects();
    EXPECT_TRUE(Covers(rects, 1, 240)) << "the column the pan uncovered";
    // Scrolled by 3, the old walker stands at 103 to 123 and the new one at 108 to 128. Pixel 104
    // is therefore only in the old place and 127 only in the new.
    EXPECT_TRUE(Covers(rects, 104, 115)) << "where the walker was, moved with the picture";
    EXPECT_TRUE(Covers(rects, 127, 115)) << "where the walker is";
    EXPECT_FALSE(Covers(rects, 323, 230)) << "the house moved with the picture";
    EXPECT_FALSE(Covers(rects, kWidth - 2, 240)) << "the far edge scrolled out of view";

    DrawList nudged = after;
    nudged.viewProjection.m[3][0] += 2 * 0.5f / kWidth;  // half a pixel: the picture cannot follow
    damage.Update(nudged, kWidth, kHeight);
    EXPECT_TRUE(damage.Full());
}

TEST(FrameDamage, ScatteredChangesComeAsFewRectanglesAndWideOnesAsAWholeFrame) {
    Lists l;
    DrawList before = Lists::Empty(), after = Lists::Empty();
    std::vector<std::pair<float, float>> spots;
    // The strides scatter the spots, and the remainders keep them on screen: x stays below 600 and
    // y below 440, with quads reaching at most 9 pixels further.
    for (int i = 0; i < 60; ++i) spots.push_back({static_cast<float>((i * 97) % 600), static_cast<float>((i * 61) % 440)});
    for (auto [x, y] : spots) Lists::Quad(before, l.a, x, y, x + 8, y + 8);
    for (auto [x, y] : spots) Lists::Quad(after, l.a, x + 1, y, x + 9, y + 8);
    FrameDamage damage;
    damage.Update(before, kWidth, kHeight);
    damage.Update(after, kWidth, kHeight);
    ASSERT_FALSE(damage.Full());
    EXPECT_LE(damage.Rects().size(), FrameDamage::kMaxRects);
    for (auto [x, y] : spots) EXPECT_TRUE(Covers(damage.Rects(), static_cast<int>(x) + 4, static_cast<int>(y) + 4));

    DrawList wide = Lists::Empty();
    for (auto [x, y] : spots) Lists::Quad(wide, l.a, x + 1, y, x + 9, y + 8);
    // The quad spans the full width and 336 of 480 rows, 70 percent of the screen.
    Lists::Quad(wide, l.b, 0, 0, kWidth, kHeight * 0.7f);  // a window sliding in over most of it
    damage.Update(wide, kWidth, kHeight);
    EXPECT_TRUE(damage.Full());

    // A new base coming in: changes on every other tile like a chessboard, half the screen in
    // many pieces, each of which would draw everything reaching into it.
    DrawList sparse = Lists::Empty(), moved = Lists::Empty();
    for (int ty = 0; ty < kHeight / FrameDamage::kTile; ++ty)
        for (int tx = ty % 2; tx < kWidth / FrameDamage::kTile; tx += 2) {
            const float x = static_cast<float>(tx * FrameDamage::kTile) + 8, y = static_cast<float>(ty * FrameDamage::kTile) + 8;
            Lists::Quad(sparse, l.a, x, y, x + 8, y + 8);
            Lists::Quad(moved, l.a, x + 1, y, x + 9, y + 8);
        }
    damage.Update(sparse, kWidth, kHeight);
    // The second Update with the same list clears the full redraw left by the switch from the wide
    // list, so the next one sees only the one-pixel moves.
    damage.Update(sparse, kWidth, kHeight);
    ASSERT_FALSE(damage.Full());
    damage.Update(moved, kWidth, kHeight);
    EXPECT_TRUE(damage.Full()) << "drawn whole rather than in " << damage.Rects().size() << " pieces";
}

// Merging for fewer rectangles: near ones go together, far ones stay apart unless there are too
// many, and every pixel that was covered stays covered.
TEST(MergeRects, MergesWhatAddsLittleAndAsMuchAsTheCountNeeds) {
    const std::vector<ScreenRect> three{{0, 0, 16, 16}, {20, 0, 36, 16}, {600, 400, 616, 416}};
    struct Case {
        size_t maxRects;
        long freeArea;
        std::vector<ScreenRect> merged;
    } cases[] = {
        {8, -1, three},                                             // nothing is free: as they were
        {8, 64, {{0, 0, 36, 16}, {600, 400, 616, 416}}},            // the near pair's gap is 64 pixels
        {8, 256 * 256, {{0, 0, 36, 16}, {600, 400, 616, 416}}},     // the far one would add ~250,000
        {1, 64, {{0, 0, 616, 416}}},                                // one copy at most: all in one
        {2, -1, {{0, 0, 36, 16}, {600, 400, 616, 416}}},            // two at most: the cheaper merge
    };
    for (const Case& c : cases) {
        std::vector<ScreenRect> rects = three;
        MergeRects(rects, c.maxRects, c.freeArea);
        ASSERT_EQ(rects.size(), c.merged.size()) << c.maxRects << " at most, " << c.freeArea << " free";
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].x0, c.merged[i].x0);
            EXPECT_EQ(rects[i].y0, c.merged[i].y0);
            EXPECT_EQ(rects[i].x1, c.merged[i].x1);
            EXPECT_EQ(rects[i].y1, c.merged[i].y1);
        }
        for (const ScreenRect& r : three) EXPECT_TRUE(Covers(rects, r.x0, r.y0) && Covers(rects, r.x1 - 1, r.y1 - 1));
    }
}

}  // namespace
