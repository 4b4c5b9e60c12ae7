// The path finder walks the ways the game's troops have always walked: known ways on small
// grounds, and the same way as the plain search on thousands of walk orders over all sorts
// of ground.
#include "ground/path_finder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../bench/literal_path_finder.h"
#include "support/temp_dir.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Turns a way into integer pairs that compare exactly. The y of a Vec2 holds the ground's z, and
// the cast drops any fraction.
Cells ToCells(const std::vector<Vec2>& path) {
    Cells cells;
    for (Vec2 c : path) cells.push_back({static_cast<int>(c.x), static_cast<int>(c.y)});
    return cells;
}

// The map is indexed by x first, then z, and false means blocked. Both ends count, so 11 cells are
// closed and the nearest gaps are at z 4 and z 16.
WalkMap WallAcrossFromFiveToFifteen() {
    WalkMap map = sample_grounds::Open();
    for (int z = 5; z <= 15; ++z) map[15][z] = false;
    return map;
}

WalkMap BlockedAt(int x, int z) {
    WalkMap map = sample_grounds::Open();
    map[x][z] = false;
    return map;
}

// The path leaves out the start cell and ends with the end cell. It is empty when there is no way
// or when both points lie in the same cell. The map is stored by value because the search
// parameters point to it.
struct KnownWay {
    const char* name;
    WalkMap map;
    Vec2 start, end;
    Cells path;
};

TEST(PathFinderKnownWays, WalksTheWayTroopsAlwaysHave) {
    const WalkMap open = sample_grounds::Open();
    // For the wall, z 4 and z 16 are equally far from z 10, so even the side taken is settled by a
    // tie. The way slips past the corner diagonally, from (14, 5) to (15, 4). The two blocked
    // cells show that a diagonal step is allowed even with both its neighbours closed.
    const KnownWay cases[] = {
        {"straight along a column", open, {0, 0}, {0, 3}, {{0, 1}, {0, 2}, {0, 3}}},
        {"fractional start stands in its cell", open, {0.7f, 0.2f}, {0, 3}, {{0, 1}, {0, 2}, {0, 3}}},
        {"one diagonal step", open, {5, 5}, {6, 6}, {{6, 6}}},
        {"ties broken by the sort", open, {10, 10}, {15, 12}, {{11, 10}, {12, 11}, {13, 11}, {14, 11}, {15, 12}}},
        {"round the end of a wall",
         WallAcrossFromFiveToFifteen(),
         {10, 10},
         {20, 10},
         {{11, 10}, {12, 10}, {13, 10}, {14, 9}, {14, 8}, {14, 7}, {14, 6}, {14, 5}, {15, 4}, {16, 5}, {17, 6},
          {18, 7}, {19, 8}, {20, 9}, {20, 10}}},
        {"end point near the far edge", open, {40, 10}, {43.9f, 10}, {{41, 10}, {42, 10}, {43, 10}}},
        {"diagonal between two blocked cells", [] {
             WalkMap m = BlockedAt(1, 0);
             m[0][1] = false;
             return m;
         }(), {0, 0}, {1, 1}, {{1, 1}}},
        {"start cell is the end cell", open, {7, 7}, {7.5f, 7.5f}, {}},
        {"end cell blocked", BlockedAt(30, 30), {10, 10}, {30, 30}, {}},
        {"end cell walled in", [] {
             WalkMap m = sample_grounds::Open();
             for (int x = 29; x <= 31; ++x) m[x][29] = m[x][31] = false;
             m[29][30] = m[31][30] = false;
             return m;
         }(), {10, 10}, {30, 30}, {}},
    };
    // One finder serves all the cases, so anything left over from one search would show in the
    // next.
    PathFinder finder;
    for (const KnownWay& c : cases) {
        const SearchParameters params{c.start, c.end, &c.map};
        EXPECT_EQ(ToCells(finder.FindPath(params)), c.path) << c.name;
        // The plain search is held to the same list, so the two finders cannot drift away from
        // these ways together.
        EXPECT_EQ(ToCells(LiteralPathFinder(params).FindPath()), c.path) << c.name << " (plain search)";
    }
}

// Neighbour lists are sorted by F with a quicksort whose handling of ties decides between
// ways of equal cost. Both finders must order every list alike, ties included.
TEST(PathFinderSort, OrdersTiesLikeThePlainSearch) {
    // Starts with the ids 0, 1, 2 and so on, so after the sort they tell which original position
    // ended up where.
    auto fast = [](std::vector<float> f) {
        std::vector<std::uint16_t> ids(f.size());
        for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::uint16_t>(i);
        PathFinder::SortByF(f, ids);
        return std::vector<int>(ids.begin(), ids.end());
    };
    auto plain = [](const std::vector<float>& f) {
        // A node's F is its H while it has no parent: put each node at distance f from its end point.
        std::vector<LiteralPathFinder::Node> nodes;
        for (float v : f) nodes.emplace_back(0, 0, true, Vec2{v, 0});
        // Pointers are taken only after the vector is complete, because adding nodes could move
        // the earlier ones.
        std::vector<LiteralPathFinder::Node*> list;
        for (auto& n : nodes) list.push_back(&n);
        LiteralPathFinder::Sort(list);
        std::vector<int> order;
        // The distance from the first node is the node's original position, which makes the result
        // comparable with that of fast.
        for (auto* n : list) order.push_back(static_cast<int>(n - nodes.data()));
        return order;
    };

    // Equal values come out reversed here, so the sort is not stable. For {5, 5, 3} a stable sort
    // would give 2, 0, 1 instead of 2, 1, 0.
    EXPECT_EQ(fast({2, 2}), (std::vector<int>{1, 0}));
    EXPECT_EQ(fast({5, 5, 3}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(plain({2, 2}), (std::vector<int>{1, 0}));
    EXPECT_EQ(plain({5, 5, 3}), (std::vector<int>{2, 1, 0}));

    // Every list of up to six values drawn from four, and of seven or eight drawn from three:
    // every pattern of ties in lists of up to four, and a great many in longer ones.
    for (int length = 0; length <= 8; ++length) {
        // Dropping to three values keeps the longer lists affordable: 4^6 is 4096 patterns, 3^7 is
        // 2187 and 3^8 is 6561. Length 0 gives a single pattern, the empty list.
        const int values = length <= 6 ? 4 : 3;
        int patterns = 1;
        for (int i = 0; i < length; ++i) patterns *= values;
        for (int p = 0; p < patterns; ++p) {
            std::vector<float> f;
            // Reads p as a number in base values, lowest digit first. With length 3 and four
            // values, p = 27 has the digits 3, 2, 1 and gives the list {4, 3, 2}.
            for (int i = 0, rest = p; i < length; ++i, rest /= values)
                f.push_back(static_cast<float>(1 + rest % values));
            ASSERT_EQ(fast(f), plain(f)) << "length " << length << ", pattern " << p;
        }
    }
}

TEST(PathFinderAgreement, SameWayAsThePlainSearchOnEveryGround) {
    struct Ground {
        const char* name;
        WalkMap map;
    };
    const Ground grounds[] = {
        {"open", sample_grounds::Open()},
        {"light noise", sample_grounds::Noise(0.1f, 1)},
        {"noise", sample_grounds::Noise(0.25f, 2)},
        {"heavy noise", sample_grounds::Noise(0.4f, 3)},
        {"islands", sample_grounds::Noise(0.55f, 4)},
        {"walled base", sample_grounds::Rings(5)},
        {"another walled base", sample_grounds::Rings(6)},
        {"maze", sample_grounds::Maze(7)},
        {"sealed keep", sample_grounds::Keep()},
    };
    PathFinder finder;  // one finder for every search, as the game keeps it
    std::vector<Vec2> reused;
    int found = 0, empty = 0;
    for (const Ground& g : grounds) {
        const auto queries = sample_grounds::Queries(g.map, 400, 100);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const SearchParameters& q = queries[i];
            const Cells expected = ToCells(LiteralPathFinder(q).FindPath());
            Cells got;
            // Odd queries use the overload that returns a way, even ones the overload that fills a
            // vector. That vector is never cleared here, so FindPath has to replace the previous
            // way, also when it finds none.
            if (i % 2) {
                got = ToCells(finder.FindPath(q));
            } else {
                finder.FindPath(q, reused);
                got = ToCells(reused);
            }
            ASSERT_EQ(got, expected) << g.name << ", query " << i << ": (" << q.startLocation.x << ", "
                                     << q.startLocation.y << ") to (" << q.endLocation.x << ", " << q.endLocation.y
                                     << ")";
            // The conditional picks which of the two counters goes up.
            ++(expected.empty() ? empty : found);
        }
    }
    // Both kinds of outcome are well represented, so the agreement means something.
    EXPECT_GT(found, 2000);
    EXPECT_GT(empty, 300);
}

class PathFinderTool : public ::testing::Test {
protected:
    // Runs the tool on `input`; returns its exit status and fills `out` and `err`.
    int Run(const std::string& input, std::vector<std::string>& out, std::string& err) {
        // The temporary stream closes at the end of this statement, so the input is fully written
        // before the tool starts.
        std::ofstream(dir / "in.txt") << input;
        const std::string cmd = std::string(STOCKADE_PATH_TOOL) + " <" + (dir / "in.txt") + " >" + (dir / "out.txt") +
                                " 2>" + (dir / "err.txt");
        const int raw = std::system(cmd.c_str());
        std::ifstream outFile(dir / "out.txt");
        for (std::string line; std::getline(outFile, line);) out.push_back(line);
        std::stringstream errText;
        errText << std::ifstream(dir / "err.txt").rdbuf();
        err = errText.str();
        // A tool ended by a signal gives -1, which no normal exit status can equal.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    TempDir dir;
};

TEST_F(PathFinderTool, AnswersEveryGoodLineAndNamesTheBadOnes) {
    // Builds the map as a JSON array with one string per x, in which the character at position z
    // is the cell. It has the same wall as WallAcrossFromFiveToFifteen, so the first answer must
    // be the known way round it.
    std::string map = "[";
    for (int x = 0; x < kGroundSize; ++x) {
        std::string column(kGroundSize, '.');
        if (x == 15)
            for (int z = 5; z <= 15; ++z) column[z] = '#';
        map += (x ? ",\"" : "\"") + column + "\"";
    }
    map += "]";
    // Six lines: a good query, two with an end point off the ground, a blank one, a map of the
    // wrong size, and a good query with fractional points. The end at -0.5 must be rejected, not
    // cut to cell 0.
    const std::string input = "{\"map\": " + map + ", \"start\": [10, 10], \"end\": [20, 10]}\n" +
                              "{\"map\": " + map + ", \"start\": [10, 10], \"end\": [44, 0]}\n" +
                              "{\"map\": " + map + ", \"start\": [10, 10], \"end\": [-0.5, 10]}\n" +
                              "\n" +
                              "{\"map\": [\"...\"], \"start\": [0, 0], \"end\": [0, 3]}\n" +
                              "{\"map\": " + map + ", \"start\": [0.5, 0], \"end\": [0, 3.2]}\n";
    std::vector<std::string> out;
    std::string err;
    // The one bad line makes the exit status 1, although the lines after it are still answered.
    EXPECT_EQ(Run(input, out, err), 1);
    // Four answers for six lines: the blank line gives no output, and the bad map is reported in
    // the error text alone.
    EXPECT_EQ(out, (std::vector<std::string>{
                       "{\"path\":[[11,10],[12,10],[13,10],[14,9],[14,8],[14,7],[14,6],[14,5],[15,4],[16,5],[17,6],"
                       "[18,7],[19,8],[20,9],[20,10]]}",
                       "{\"rejected\":true}",
                       "{\"rejected\":true}",
                       "{\"path\":[[0,1],[0,2],[0,3]]}",
                   }));
    EXPECT_NE(err.find("line 5:"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
