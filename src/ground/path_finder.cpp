// The ground path finder.
//
// Why the search may stop the moment the end cell is first reached. A cell keeps the parent
// that first reaches it: an open cell would only be handed to a new parent whose G is below
// that of its current one (the test adds the same step length, the one to the current
// parent, to both sides). But the cells being searched always form one chain of parents from
// the start, each with a larger G than the one before, and an open cell's parent is a cell
// of that chain below the one being searched, so its G is the smaller. The handover never
// happens, no cell is listed twice, and a listed cell is never searched twice. Once the end
// cell is listed, the cells tried before it in the same list cannot reach it again, so the
// search is bound to come back and find it there: the way is the chain being searched plus
// the end cell. For the same reason an end cell that is blocked, or that is the start cell,
// is never found at all.
//
// So a search keeps only which cells are taken (blocked or already reached), as one 64-bit
// word per column, and one stack of listed cells instead of recursion: a searched cell
// pushes its sorted neighbours last first, so the next one popped is always the one the
// recursive search would try next. Each listed cell knows its depth in the chain of
// parents, and the chain so far is kept cell by cell as they are searched.
#include "ground/path_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Columns and rows are counted with a ring of taken cells around the grid, so a step off
// the grid needs no bounds test: it lands on a taken cell like any wall.
constexpr int kPad = kGroundSize + 2;
constexpr int kGridCells = kGroundSize * kGroundSize;
constexpr std::uint64_t kBorderRows = 1ull | 1ull << (kPad - 1);
static_assert(kPad <= 64);

// The eight neighbours in the order the search tries them:
// (x-1, z-1), (x-1, z), (x-1, z+1), (x, z+1), (x+1, z+1), (x+1, z), (x+1, z-1), (x, z-1).
// Even steps are diagonal.
constexpr std::array<int, 8> kStepX = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr std::array<int, 8> kStepZ = {-1, 0, 1, 1, 1, 0, -1, -1};

// A cell's 3 x 3 block as nine bits: bit 3 (dx + 1) + (dz + 1) for the cell (x + dx, z + dz),
// so bit 4 is the cell itself; and which step each bit is.
constexpr std::array<int, 9> kStepOfBlockBit = {0, 1, 2, 7, 8, 3, 6, 5, 4};

// For each set of free cells in a block: the steps to them in order, four bits each, with 8
// (no step) in the places after the last, and their number in bits 32 and up.
constexpr std::array<std::uint64_t, 512> kFreeSteps = [] {
    std::array<std::uint64_t, 512> lists{};
    for (unsigned free = 0; free < 512; ++free) {
        if (free & 1u << 4) continue;  // the cell itself is never free
        unsigned stepSet = 0;
        for (unsigned bit = 0; bit < 9; ++bit)
            if (free >> bit & 1u) stepSet |= 1u << kStepOfBlockBit[bit];
        std::uint64_t list = static_cast<std::uint64_t>(std::popcount(stepSet)) << 32;
        unsigned place = 0;
        for (unsigned k = 0; k < 8; ++k)
            if (stepSet >> k & 1u) list |= std::uint64_t{k} << 4 * place++;
        for (; place < 8; ++place) list |= std::uint64_t{8} << 4 * place;
        lists[free] = list;
    }
    return lists;
}();

// What a step adds to a listed cell's packed column, row and depth (see Workspace::Entry):
// dx, dz and 1. Step 8 stands for no neighbour.
constexpr std::array<std::uint64_t, 9> kStepOffset = [] {
    std::array<std::uint64_t, 9> offsets{};
    for (std::size_t k = 0; k < 9; ++k) {
        const std::int64_t dx = k < 8 ? kStepX[k] : 0, dz = k < 8 ? kStepZ[k] : 0;
        offsets[k] = static_cast<std::uint64_t>(dx * (std::int64_t{1} << 32) + dz * (std::int64_t{1} << 40) +
                                                (std::int64_t{1} << 48));
    }
    return offsets;
}();

// For a block with a single free cell: the offset of the step to it, and in bit 0 whether
// the step is straight.
constexpr std::array<std::uint64_t, 512> kSingleStep = [] {
    std::array<std::uint64_t, 512> single{};
    for (unsigned bit = 0; bit < 9; ++bit) {
        const auto k = static_cast<std::size_t>(kStepOfBlockBit[bit]);
        if (k < 8) single[1u << bit] = kStepOffset[k] | (k & 1u);
    }
    return single;
}();

// The length of a step as the search has always measured it: sqrt(dx^2 + dz^2) in float.
const float kDiagonalCost = std::sqrt(1.0f + 1.0f);

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// True when the point lies in a grid cell once truncated toward zero (false for NaN too).
bool InGrid(Vec2 p) {
    constexpr float kLimit = static_cast<float>(kGroundSize);
    return p.x > -1.0f && p.x < kLimit && p.y > -1.0f && p.y < kLimit;
}

// The neighbour lists are ordered by this quicksort, moving `items` along with `f`. The pivot
// is a node, held fixed while the list moves around it; only its F matters.
template <class Item>
constexpr void SortRange(float* f, Item* items, int lo, int hi) {
    while (lo < hi) {
        const float pivot = f[lo + (hi - lo) / 2];
        int i = lo, j = hi;
        for (;;) {
            while (i < hi && f[i] < pivot) ++i;
            while (j > lo && pivot < f[j]) --j;
            if (i > j) break;
            std::swap(f[i], f[j]);  // also when i == j
            std::swap(items[i], items[j]);
            ++i;
            --j;
        }
        if (lo < j) SortRange(f, items, lo, j);
        lo = i;  // then the upper part, [i, hi]
    }
}

// Short lists are ordered without branching on the values. The quicksort only compares, so
// its result for up to four values is fixed by how each pair compares (less, equal,
// greater): a table made by running it on every such pattern gives the order directly.
// Places past the end of the list hold infinity, so one table serves every length.
constexpr int kShortList = 4;
constexpr int kPatterns = 729;  // 3^6, one digit per pair

constexpr int Compare3(float a, float b) { return (a >= b) + (a > b); }  // less 0, equal 1, greater 2

constexpr int Pattern(const float* f) {
    return (Compare3(f[0], f[1]) + 3 * Compare3(f[0], f[2])) + (9 * Compare3(f[0], f[3]) + 27 * Compare3(f[1], f[2])) +
           (81 * Compare3(f[1], f[3]) + 243 * Compare3(f[2], f[3]));
}

// For each length and pattern: in bits 2p and 2p + 1, the item that goes to place p of the
// stack (place 0 at the bottom, tried last); in bits 8 and 9, the item tried first.
constexpr auto kShortOrders = [] {
    std::array<std::uint16_t, (kShortList + 1) * kPatterns> orders{};
    for (int n = 0; n <= kShortList; ++n) {
        int codes = 1;
        for (int i = 0; i < n; ++i) codes *= n;
        for (int code = 0; code < codes; ++code) {
            float f[kShortList] = {kInfinity, kInfinity, kInfinity, kInfinity};
            int items[kShortList] = {0, 1, 2, 3};
            for (int i = 0, rest = code; i < n; ++i, rest /= n) f[i] = static_cast<float>(rest % n);
            const int pattern = Pattern(f);
            if (n >= 2) SortRange(f, items, 0, n - 1);
            auto order = static_cast<std::uint16_t>(items[0] << 8);
            for (int place = 0; place < n; ++place)
                order = static_cast<std::uint16_t>(order | items[n - 1 - place] << 2 * place);
            orders[static_cast<std::size_t>(n * kPatterns + pattern)] = order;
        }
    }
    return orders;
}();

// The order of a list of n <= 4 whose F values are f, padded with infinity (see kShortOrders).
unsigned ShortOrder(const float* f, int n) { return kShortOrders[static_cast<std::size_t>(n * kPatterns + Pattern(f))]; }

}  // namespace

struct PathFinder::Workspace {
    // A listed cell: its G, its padded column and row, and its depth in the chain of parents,
    // packed into one word.
    struct Entry {
        std::uint64_t bits;

        static Entry Make(float g, int x, int z, int depth) {
            return {std::bit_cast<std::uint32_t>(g) | static_cast<std::uint64_t>(x) << 32 |
                    static_cast<std::uint64_t>(z) << 40 | static_cast<std::uint64_t>(depth) << 48};
        }
        float g() const { return std::bit_cast<float>(static_cast<std::uint32_t>(bits)); }
        int x() const { return static_cast<int>(bits >> 32 & 0xFF); }
        int z() const { return static_cast<int>(bits >> 40 & 0xFF); }
        int depth() const { return static_cast<int>(bits >> 48); }
    };

    // Bit z + 1 of word x + 1 is set when cell (x, z) is blocked or already reached.
    std::array<std::uint64_t, kPad> taken{};
    // (end.x - x)^2 per column and (end.z - z)^2 per row, indexed like `taken`.
    std::array<float, kPad> squaredDx{}, squaredDz{};
    int endX = 0, endZ = 0;
    // Listed cells still to try, from place 1 up (place 0 is never used). No cell is listed
    // twice, and a list writes a few places past its end.
    std::array<Entry, kGridCells + 8> stack{};
    // chain[d]: the cell at depth d of the chain being searched (the start is depth 0).
    std::array<std::pair<std::uint8_t, std::uint8_t>, kGridCells> chain{};

    void Load(const WalkMap& map, Vec2 endPoint);
    // Searches from `cell` until the end cell is listed (true; `cell` is then the one that
    // listed it) or everything reachable has been searched (false).
    bool Search(Entry& cell);
    // Searches one cell: reaches its free neighbours, sets `first` to the one to try first and
    // pushes the others above `out` (the one to try next on top). Returns how many neighbours
    // it reached, or -1 when the end cell is among them.
    int Enter(Entry cell, Entry* out, Entry& first);
};

void PathFinder::Workspace::Load(const WalkMap& map, Vec2 endPoint) {
    taken.front() = taken.back() = ~0ull;
    for (int x = 0; x < kGroundSize; ++x) {
        const bool* column = map[static_cast<std::size_t>(x)].data();
        std::uint64_t blocked = 0;
#if defined(__SSE2__)
        static_assert(kGroundSize == 44 && sizeof(bool) == 1);
        const __m128i zero = _mm_setzero_si128();
        auto blockedIn16 = [&](int from) {
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + from));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, zero))));
        };
        // Rows 0-15, 16-31 and 28-43; the last load overlaps so as not to read past the column.
        blocked = blockedIn16(0) | blockedIn16(16) << 16 | (blockedIn16(28) >> 4) << 32;
#else
        for (int z = 0; z < kGroundSize; ++z) blocked |= static_cast<std::uint64_t>(!column[z]) << z;
#endif
        taken[static_cast<std::size_t>(x) + 1] = blocked << 1 | kBorderRows;
    }

    endX = static_cast<int>(endPoint.x) + 1;
    endZ = static_cast<int>(endPoint.y) + 1;
    for (int i = 0; i < kPad; ++i) {
        const float dx = endPoint.x - static_cast<float>(i - 1);
        const float dz = endPoint.y - static_cast<float>(i - 1);
        squaredDx[static_cast<std::size_t>(i)] = dx * dx;
        squaredDz[static_cast<std::size_t>(i)] = dz * dz;
    }
}

// Inlined into the search loop: the next cell stays in a register.
[[gnu::always_inline]] inline int PathFinder::Workspace::Enter(Entry cell, Entry* out, Entry& first) {
    const int x = cell.x(), z = cell.z();
    const auto ux = static_cast<std::size_t>(x), uz = static_cast<std::size_t>(z);

    // The 3 x 3 block around the cell (see kStepOfBlockBit). All of it is taken from now on.
    const int shift = z - 1;
    const unsigned l = static_cast<unsigned>(taken[ux - 1] >> shift) & 7u;
    const unsigned m = static_cast<unsigned>(taken[ux] >> shift) & 7u;
    const unsigned r = static_cast<unsigned>(taken[ux + 1] >> shift) & 7u;
    const unsigned fresh = ~(l | m << 3 | r << 6) & 0x1FFu;
    taken[ux - 1] |= 7ull << shift;
    taken[ux] |= 7ull << shift;
    taken[ux + 1] |= 7ull << shift;

    const unsigned toEndX = static_cast<unsigned>(endX - x + 1), toEndZ = static_cast<unsigned>(endZ - z + 1);
    if (toEndX < 3 && toEndZ < 3 && (fresh >> (3 * toEndX + toEndZ) & 1u)) return -1;
    if (fresh == 0) return 0;  // a dead end, as most cells are once an area fills up

    const float g = cell.g();
    const float diagonalG = g + kDiagonalCost, straightG = g + 1.0f;
    const std::uint32_t stepG[2] = {std::bit_cast<std::uint32_t>(diagonalG), std::bit_cast<std::uint32_t>(straightG)};
    // The neighbour reached by step k: this cell moved by the step, one deeper, with its G.
    const std::uint64_t here = cell.bits & ~std::uint64_t{0xFFFFFFFF};
    const auto neighbour = [&](unsigned k) { return Entry{(here + kStepOffset[k]) | stepG[k & 1u]}; };

    if ((fresh & (fresh - 1)) == 0) {  // one way on, as in a corridor: nothing to sort
        const std::uint64_t step = kSingleStep[fresh];
        first = Entry{(here + (step & ~std::uint64_t{1})) | stepG[step & 1u]};
        return 1;
    }
    const std::uint64_t freeSteps = kFreeSteps[fresh];
    const int n = static_cast<int>(freeSteps >> 32);
    const auto steps = static_cast<std::uint32_t>(freeSteps);

    // F of the eight neighbours in step order, and infinity for step 8 (no step). H is the
    // distance from the neighbour to the end point.
    const float a0 = squaredDx[ux - 1], a1 = squaredDx[ux], a2 = squaredDx[ux + 1];
    const float b0 = squaredDz[uz - 1], b1 = squaredDz[uz], b2 = squaredDz[uz + 1];
    float stepF[9];
#if defined(__SSE2__)
    const __m128 gs = _mm_setr_ps(diagonalG, straightG, diagonalG, straightG);
    const __m128 h0 = _mm_sqrt_ps(_mm_add_ps(_mm_setr_ps(a0, a0, a0, a1), _mm_setr_ps(b0, b1, b2, b2)));
    const __m128 h1 = _mm_sqrt_ps(_mm_add_ps(_mm_setr_ps(a2, a2, a2, a1), _mm_setr_ps(b2, b1, b0, b0)));
    _mm_storeu_ps(stepF, _mm_add_ps(gs, h0));
    _mm_storeu_ps(stepF + 4, _mm_add_ps(gs, h1));
#else
    const float a[8] = {a0, a0, a0, a1, a2, a2, a2, a1}, b[8] = {b0, b1, b2, b2, b2, b1, b0, b0};
    for (int k = 0; k < 8; ++k) stepF[k] = (k % 2 ? straightG : diagonalG) + std::sqrt(a[k] + b[k]);
#endif
    stepF[8] = kInfinity;

    if (n == 2) {
        // The quicksort swaps two nodes unless the first is the smaller.
        const unsigned k0 = steps & 15u, k1 = steps >> 4 & 15u;
        const bool keep = stepF[k0] < stepF[k1];
        first = neighbour(keep ? k0 : k1);
        out[0] = neighbour(keep ? k1 : k0);
    } else if (n <= kShortList) {
        const float f[kShortList] = {stepF[steps & 15u], stepF[steps >> 4 & 15u], stepF[steps >> 8 & 15u],
                                     stepF[steps >> 12 & 15u]};
        const unsigned order = ShortOrder(f, n);
        for (unsigned place = 0; place < kShortList; ++place)
            out[place] = neighbour(steps >> 4 * (order >> 2 * place & 3u) & 15u);
        first = neighbour(steps >> 4 * (order >> 8 & 3u) & 15u);
    } else {
        float f[8];
        Entry items[8];
        for (int i = 0; i < n; ++i) {
            const unsigned k = steps >> 4 * i & 15u;
            f[i] = stepF[k];
            items[i] = neighbour(k);
        }
        SortRange(f, items, 0, n - 1);
        for (int place = 0; place < n; ++place) out[place] = items[n - 1 - place];
        first = items[0];
    }
    return n;
}

bool PathFinder::Workspace::Search(Entry& cell) {
    Entry current = cell;
    std::size_t top = 0;  // listed cells waiting on the stack
    bool found = false;
    for (;;) {
        Entry first;
        const int listed = Enter(current, &stack[top + 1], first);
        if (listed < 0) {
            found = true;  // the end cell is listed: the way is settled
            break;
        }
        if (listed > 0) {
            current = first;  // the rest wait on the stack
            top += static_cast<std::size_t>(listed - 1);
        } else {
            if (top == 0) break;  // everything reachable searched
            current = stack[top--];
        }
        chain[static_cast<std::size_t>(current.depth())] = {static_cast<std::uint8_t>(current.x()),
                                                            static_cast<std::uint8_t>(current.z())};
    }
    cell = current;
    return found;
}

PathFinder::PathFinder() : _workspace(std::make_unique<Workspace>()) {}
PathFinder::~PathFinder() = default;
PathFinder::PathFinder(PathFinder&&) noexcept = default;
PathFinder& PathFinder::operator=(PathFinder&&) noexcept = default;

std::vector<Vec2> PathFinder::FindPath(const SearchParameters& parameters) {
    std::vector<Vec2> out;
    FindPath(parameters, out);
    return out;
}

void PathFinder::FindPath(const SearchParameters& parameters, std::vector<Vec2>& out) {
    out.clear();
    if (!parameters.map || !InGrid(parameters.startLocation) || !InGrid(parameters.endLocation)) return;
    const WalkMap& map = *parameters.map;
    const int startX = static_cast<int>(parameters.startLocation.x) + 1;
    const int startZ = static_cast<int>(parameters.startLocation.y) + 1;
    const int endX = static_cast<int>(parameters.endLocation.x) + 1;
    const int endZ = static_cast<int>(parameters.endLocation.y) + 1;
    if (!map[static_cast<std::size_t>(endX) - 1][static_cast<std::size_t>(endZ) - 1]) return;
    if (startX == endX && startZ == endZ) return;

    Workspace& w = *_workspace;
    w.Load(map, parameters.endLocation);
    w.taken[static_cast<std::size_t>(startX)] |= 1ull << startZ;  // searched first, never listed
    Workspace::Entry cell = Workspace::Entry::Make(0, startX, startZ, 0);
    if (!w.Search(cell)) return;

    // The way: the chain above the start up to the cell that listed the end, then the end.
    const auto depth = static_cast<std::size_t>(cell.depth());
    out.resize(depth + 1);
    for (std::size_t d = 1; d <= depth; ++d) {
        const auto [x, z] = w.chain[d];
        out[d - 1] = {static_cast<float>(x - 1), static_cast<float>(z - 1)};
    }
    out.back() = {static_cast<float>(endX - 1), static_cast<float>(endZ - 1)};
}

void PathFinder::SortByF(std::span<float> f, std::span<std::uint16_t> cells) {
    if (cells.size() != f.size() || f.size() < 2) return;
    const int n = static_cast<int>(f.size());
    if (n > kShortList) {
        SortRange(f.data(), cells.data(), 0, n - 1);
        return;
    }
    float padded[kShortList] = {kInfinity, kInfinity, kInfinity, kInfinity};
    std::copy(f.begin(), f.end(), padded);
    const unsigned order = ShortOrder(padded, n);
    std::uint16_t items[kShortList];
    std::copy(cells.begin(), cells.end(), items);
    for (int place = 0; place < n; ++place) cells[static_cast<std::size_t>(n - 1 - place)] = items[order >> 2 * place & 3u];
    std::sort(f.begin(), f.end());
}
