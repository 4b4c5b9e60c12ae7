// The path finder written the plain way, one step of the search per function, kept as the
// yardstick for the game's PathFinder: the benchmark measures against it and the tests
// check that both walk the same way on every map.
//
//   std::vector<Vec2> cells = LiteralPathFinder({start, end, &walkMap}).FindPath();
//
// A finder serves one search: it builds a fresh node for every cell, searches recursively
// and allocates a new neighbour list at every step.
//
// sample_grounds, at the end, holds the grounds and walk orders that both compare on.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ground/path_finder.h"
#include "host/random.h"

class LiteralPathFinder {
public:
    class Node {
    public:
        Node() = default;
        Node(int x, int y, bool isWalkable, Vec2 endLocation)
            : isWalkable(isWalkable),
              _location{static_cast<float>(x), static_cast<float>(y)},
              _H(GetTraversalCost(_location, endLocation)) {}

        Vec2 location() const { return _location; }
        float G() const { return _G; }
        float H() const { return _H; }
        float F() const { return _G + _H; }

        Node* parentNode() const { return _parentNode; }
        void setParentNode(Node* parent) {
            _parentNode = parent;
            _G = parent->_G + GetTraversalCost(_location, parent->_location);
        }

        bool isWalkable = false;
        NodeState State = NodeState::Untested;

    private:
        Node* _parentNode = nullptr;
        Vec2 _location;
        float _G = 0;
        float _H = 0;
    };

    explicit LiteralPathFinder(SearchParameters searchParameters) : _searchParameters(searchParameters) {
        InitializeNodes(*searchParameters.map);
        _startNode = &At(static_cast<int>(searchParameters.startLocation.x),
                         static_cast<int>(searchParameters.startLocation.y));
        _startNode->State = NodeState::Open;
        _endNode = &At(static_cast<int>(searchParameters.endLocation.x),
                       static_cast<int>(searchParameters.endLocation.y));
    }

    std::vector<Vec2> FindPath() {
        std::vector<Vec2> path;
        if (Search(_startNode)) {
            Node* node = _endNode;
            while (node->parentNode() != nullptr) {
                path.push_back(node->location());
                node = node->parentNode();
            }
            std::reverse(path.begin(), path.end());
        }
        return path;
    }

    static float GetTraversalCost(Vec2 location, Vec2 otherLocation) {
        const float deltaX = otherLocation.x - location.x;
        const float deltaY = otherLocation.y - location.y;
        return std::sqrt(deltaX * deltaX + deltaY * deltaY);
    }

    static int Compare(const Node* a, const Node* b) {
        if (a->F() < b->F()) return -1;
        if (a->F() > b->F()) return 1;
        return 0;
    }

    static void Sort(std::vector<Node*>& list) {
        if (list.size() >= 2) Sort(list, 0, static_cast<int>(list.size()) - 1);
    }

private:
    Node& At(int x, int y) { return _nodes[static_cast<std::size_t>(x) * _height + y]; }

    void InitializeNodes(const WalkMap& map) {
        _width = static_cast<int>(map.size());
        _height = static_cast<int>(map[0].size());
        _nodes.assign(static_cast<std::size_t>(_width) * _height, Node());
        for (int y = 0; y < _height; y++) {
            for (int x = 0; x < _width; x++) {
                At(x, y) = Node(x, y, map[x][y], _searchParameters.endLocation);
            }
        }
    }

    bool Search(Node* currentNode) {
        currentNode->State = NodeState::Closed;
        std::vector<Node*> nextNodes = GetAdjacentWalkableNodes(currentNode);
        Sort(nextNodes);
        for (Node* nextNode : nextNodes) {
            if (nextNode->location() == _endNode->location()) return true;
            if (Search(nextNode)) return true;
        }
        return false;
    }

    std::vector<Node*> GetAdjacentWalkableNodes(Node* fromNode) {
        std::vector<Node*> walkableNodes;
        for (Vec2 location : GetAdjacentLocations(fromNode->location())) {
            const int x = static_cast<int>(location.x);
            const int y = static_cast<int>(location.y);
            if (x < 0 || x >= _width || y < 0 || y >= _height) continue;
            Node* node = &At(x, y);
            if (!node->isWalkable) continue;
            if (node->State == NodeState::Closed) continue;
            if (node->State == NodeState::Open) {
                const float traversalCost = GetTraversalCost(node->location(), node->parentNode()->location());
                const float gTemp = fromNode->G() + traversalCost;
                if (gTemp < node->G()) {
                    node->setParentNode(fromNode);
                    walkableNodes.push_back(node);
                }
            } else {
                node->setParentNode(fromNode);
                node->State = NodeState::Open;
                walkableNodes.push_back(node);
            }
        }
        return walkableNodes;
    }

    static std::array<Vec2, 8> GetAdjacentLocations(Vec2 fromLocation) {
        const float x = fromLocation.x, y = fromLocation.y;
        return {Vec2{x - 1, y - 1}, Vec2{x - 1, y},     Vec2{x - 1, y + 1}, Vec2{x, y + 1},
                Vec2{x + 1, y + 1}, Vec2{x + 1, y}, Vec2{x + 1, y - 1}, Vec2{x, y - 1}};
    }

    static void Sort(std::vector<Node*>& list, int lo, int hi) {
        if (lo >= hi) return;
        Node* pivot = list[lo + (hi - lo) / 2];
        int i = lo;
        int j = hi;
        for (;;) {
            while (i < hi && Compare(list[i], pivot) < 0) i++;
            while (j > lo && Compare(pivot, list[j]) < 0) j--;
            if (i <= j) {
                Node* swap = list[i];
                list[i] = list[j];
                list[j] = swap;
                i++;
                j--;
            } else {
                break;
            }
        }
        if (lo < j) Sort(list, lo, j);
        if (i < hi) Sort(list, i, hi);
    }

    int _width = 0;
    int _height = 0;
    std::vector<Node> _nodes;
    Node* _startNode = nullptr;
    Node* _endNode = nullptr;
    SearchParameters _searchParameters;
};

// Grounds and walk orders the two finders are compared on, the same for every run.
namespace sample_grounds {

inline WalkMap Open() {
    WalkMap map;
    for (auto& column : map) column.fill(true);
    return map;
}

// Scattered rocks and trees: each cell blocked with the given chance.
inline WalkMap Noise(float blocked, std::uint64_t seed) {
    Random rng(seed);
    WalkMap map;
    for (auto& column : map)
        for (bool& cell : column) cell = rng.Range(0.0f, 1.0f) >= blocked;
    return map;
}

// A walled base: square rings of wall around the middle, each with a few gates.
inline WalkMap Rings(std::uint64_t seed) {
    Random rng(seed);
    WalkMap map = Open();
    for (int r : {4, 9, 14, 19}) {
        const int lo = 21 - r, hi = 22 + r;
        std::vector<std::pair<int, int>> ring;
        for (int i = lo; i <= hi; ++i) {
            ring.push_back({i, lo});
            ring.push_back({i, hi});
            if (i != lo && i != hi) {
                ring.push_back({lo, i});
                ring.push_back({hi, i});
            }
        }
        for (auto [x, z] : ring) map[x][z] = false;
        for (int gate = rng.Range(1, 4); gate > 0; --gate) {
            auto [x, z] = ring[static_cast<std::size_t>(rng.Range(0, static_cast<int>(ring.size())))];
            map[x][z] = true;
        }
    }
    return map;
}

// A keep with no gate: a closed square of wall around the middle, so that no way leads in
// or out and a walk across it searches everything on the starting side.
inline WalkMap Keep() {
    WalkMap map = Open();
    for (int i = 14; i <= 29; ++i) map[i][14] = map[i][29] = map[14][i] = map[29][i] = false;
    return map;
}

// A maze over the whole ground: rooms on even cells, one way between any two of them.
inline WalkMap Maze(std::uint64_t seed) {
    Random rng(seed);
    WalkMap map{};
    constexpr int kRooms = kGroundSize / 2;
    std::vector<std::pair<int, int>> stack{{0, 0}};
    map[0][0] = true;
    while (!stack.empty()) {
        auto [x, z] = stack.back();
        std::pair<int, int> options[4];
        int count = 0;
        for (auto [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = x + dx, nz = z + dz;
            if (nx >= 0 && nz >= 0 && nx < kRooms && nz < kRooms && !map[2 * nx][2 * nz]) options[count++] = {nx, nz};
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        auto [nx, nz] = options[rng.Range(0, count)];
        map[x + nx][z + nz] = true;  // the passage between the two rooms
        map[2 * nx][2 * nz] = true;
        stack.push_back({nx, nz});
    }
    return map;
}

// Walk orders on a map: mostly from a walkable cell to another, some from or to fractional
// points, to blocked or unreachable cells, or to the start cell itself.
inline std::vector<SearchParameters> Queries(const WalkMap& map, int count, std::uint64_t seed) {
    Random rng(seed);
    auto anyCell = [&] { return Vec2{static_cast<float>(rng.Range(0, kGroundSize)), static_cast<float>(rng.Range(0, kGroundSize))}; };
    auto walkableCell = [&] {
        for (;;) {
            Vec2 c = anyCell();
            if (map[static_cast<std::size_t>(c.x)][static_cast<std::size_t>(c.y)]) return c;
        }
    };
    auto inside = [&](Vec2 c) { return c + Vec2{rng.Range(0.0f, 0.99f), rng.Range(0.0f, 0.99f)}; };
    std::vector<SearchParameters> queries;
    for (int i = 0; i < count; ++i) {
        Vec2 start = walkableCell(), end = walkableCell();
        switch (rng.Range(0, 20)) {
            case 0: case 1: start = inside(start); end = inside(end); break;
            case 2: case 3: end = anyCell(); break;
            case 4: end = start; break;
            case 5: start = anyCell(); break;
            default: break;
        }
        queries.push_back({start, end, &map});
    }
    return queries;
}

}  // namespace sample_grounds
