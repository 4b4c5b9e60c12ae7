// The way troops and builders walk across the ground grid.
//
//   PathFinder finder;                                    // keep it: it reuses its workspace
//   std::vector<Vec2> cells = finder.FindPath({start, end, &walkMap});
//   finder.FindPath({start, end, &walkMap}, cells);       // no allocation once `cells` is big enough
//
// The result holds whole cells (x, z) from the first step to the end cell; the start cell is
// not part of it. It is empty when the end cell cannot be reached, is not walkable, or is the
// start cell itself.
//
// The search is depth first: from each cell it tries the neighbours with the smallest
// F = G + H first (G = cost walked from the start, H = straight-line distance to the end
// point) and stops as soon as the end cell comes up as the neighbour being tried. It does
// not look for the shortest way. Troops walk the way this exact order of trial finds, so
// every detail of it is kept on purpose: the order of the eight neighbours, 32-bit float
// arithmetic for G, H and F, and the tie behaviour of the sort that orders the neighbours.
// (The rule for handing an open cell to a new parent, which the plain search in
// bench/literal_path_finder.h still carries, never applies; path_finder.cpp says why.)
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ground/walk_map.h"
#include "host/math.h"

// Where a cell stands in a search: not reached yet, reached and waiting to be tried, or tried.
enum class NodeState : std::uint8_t { Untested, Open, Closed };

// One search: from the start point to the end point on a walkability map. Points are
// (x, z) and may be fractional; each one stands in the cell it truncates to. H is measured
// to the end point itself, not to its cell.
struct SearchParameters {
    Vec2 startLocation;
    Vec2 endLocation;
    const WalkMap* map = nullptr;
};

class PathFinder {
public:
    PathFinder();
    ~PathFinder();
    PathFinder(PathFinder&&) noexcept;
    PathFinder& operator=(PathFinder&&) noexcept;

    // Start and end points must lie on the grid (the ground rejects targets off the grid);
    // a point whose cell is off the grid gives an empty path.
    std::vector<Vec2> FindPath(const SearchParameters& parameters);
    void FindPath(const SearchParameters& parameters, std::vector<Vec2>& out);

    // Orders a list of neighbours by ascending F, moving `cells` along with `f`. This is the
    // search's own quicksort, not a stable one: equal F values come out in an order fixed by
    // its steps (two equal values swap places), and that order decides between ways of equal
    // cost.
    static void SortByF(std::span<float> f, std::span<std::uint16_t> cells);

private:
    struct Workspace;
    std::unique_ptr<Workspace> _workspace;
};
