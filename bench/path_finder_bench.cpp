// What a walk order costs: the game's PathFinder against the plain search it must match,
// on the same grounds and the same walk orders.
//
//   PathLiteral/<ground>   the plain search, time per walk order (us_per_query)
//   PathFast/<ground>      the game's finder, the same
//   PathSpeedup/<ground>   both in turn, same run: per-query times and their ratio literal/fast
//   PathFastWorst/<ground> the slowest single walk order for the game's finder (worst_us:
//                          each order's best time over all rounds, the largest of those)
//
// Grounds: 0 open, 1 light noise, 2 heavy noise, 3 walled base with gates, 4 maze, 5 keep
// without a gate (half the walks lead nowhere), 6 all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "literal_path_finder.h"

namespace {

constexpr int kQueriesPerGround = 200;

struct Ground {
    std::string name;
    WalkMap map;
    std::vector<SearchParameters> queries;
};

// The grounds, then "all": every walk order of the others together. The walk orders point at
// their ground's map, which stays put since the list is built once and never grows.
const std::vector<Ground>& Grounds() {
    static const std::vector<Ground> grounds = [] {
        std::vector<Ground> g;
        g.reserve(7);
        g.push_back({"open", sample_grounds::Open(), {}});
        g.push_back({"noise10", sample_grounds::Noise(0.1f, 11), {}});
        g.push_back({"noise35", sample_grounds::Noise(0.35f, 12), {}});
        g.push_back({"rings", sample_grounds::Rings(13), {}});
        g.push_back({"maze", sample_grounds::Maze(14), {}});
        g.push_back({"keep", sample_grounds::Keep(), {}});
        Ground all{"all", {}, {}};
        for (std::size_t i = 0; i < g.size(); ++i) {
            g[i].queries = sample_grounds::Queries(g[i].map, kQueriesPerGround, 200 + i);
            all.queries.insert(all.queries.end(), g[i].queries.begin(), g[i].queries.end());
        }
        g.push_back(std::move(all));
        return g;
    }();
    return grounds;
}

const Ground& GroundOf(const benchmark::State& state) { return Grounds()[static_cast<std::size_t>(state.range(0))]; }

void SetPerQuery(benchmark::State& state, const char* name, double queries) {
    state.counters[name] = benchmark::Counter(queries, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

std::size_t RunLiteral(const Ground& g) {
    std::size_t cells = 0;
    for (const SearchParameters& q : g.queries) cells += LiteralPathFinder(q).FindPath().size();
    return cells;
}

std::size_t RunFast(const Ground& g, PathFinder& finder, std::vector<Vec2>& path) {
    std::size_t cells = 0;
    for (const SearchParameters& q : g.queries) {
        finder.FindPath(q, path);
        cells += path.size();
    }
    return cells;
}

void PathLiteral(benchmark::State& state) {
    const Ground& g = GroundOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(RunLiteral(g));
    SetPerQuery(state, "us_per_query", static_cast<double>(g.queries.size()));
    state.SetLabel(g.name);
}

void PathFast(benchmark::State& state) {
    const Ground& g = GroundOf(state);
    PathFinder finder;
    std::vector<Vec2> path;
    for (auto _ : state) benchmark::DoNotOptimize(RunFast(g, finder, path));
    SetPerQuery(state, "us_per_query", static_cast<double>(g.queries.size()));
    state.SetLabel(g.name);
}

// Both finders in turn within every iteration, so the ratio compares like with like.
void PathSpeedup(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Ground& g = GroundOf(state);
    PathFinder finder;
    std::vector<Vec2> path;
    Clock::duration literal{}, fast{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(RunLiteral(g));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(RunFast(g, finder, path));
        const auto t2 = Clock::now();
        literal += t1 - t0;
        fast += t2 - t1;
    }
    const double queries = static_cast<double>(state.iterations()) * static_cast<double>(g.queries.size());
    const double literalUs = std::chrono::duration<double, std::micro>(literal).count() / queries;
    const double fastUs = std::chrono::duration<double, std::micro>(fast).count() / queries;
    state.counters["literal_us"] = literalUs;
    state.counters["fast_us"] = fastUs;
    state.counters["ratio"] = literalUs / fastUs;
    state.SetLabel(g.name);
}

// Every walk order timed on its own; an order's time is its best over all rounds, so a
// stray interrupt does not count, and the worst order is the one whose best is largest.
void PathFastWorst(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Ground& g = GroundOf(state);
    PathFinder finder;
    std::vector<Vec2> path;
    std::vector<Clock::duration> best(g.queries.size(), Clock::duration::max());
    for (auto _ : state) {
        for (std::size_t i = 0; i < g.queries.size(); ++i) {
            const auto t0 = Clock::now();
            finder.FindPath(g.queries[i], path);
            benchmark::DoNotOptimize(path.data());
            best[i] = std::min(best[i], Clock::now() - t0);
        }
    }
    const auto worst = std::max_element(best.begin(), best.end());
    state.counters["worst_us"] = std::chrono::duration<double, std::micro>(*worst).count();
    state.counters["worst_query"] = static_cast<double>(worst - best.begin());
    state.SetLabel(g.name);
}

void EachGround(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < Grounds().size(); ++i) b->Arg(static_cast<int>(i));
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(PathLiteral)->Apply(EachGround);
BENCHMARK(PathFast)->Apply(EachGround);
BENCHMARK(PathSpeedup)->Apply(EachGround);
BENCHMARK(PathFastWorst)->Apply(EachGround)->MinTime(0.5);
