// Finding what a frame changed, as the window does before drawing: the home base's 541 quads,
// 20 of them walking or turning a sheet frame, against the least any comparison with the last
// frame must do, copying the list (the baseline, in the same run). The window then draws a few
// per cent of the screen instead of all of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/frame_damage.h"
#include "host/random.h"

namespace {
constexpr int kQuads = 541, kMoving = 20, kWidth = 1280, kHeight = 720;

struct Frames {
    std::shared_ptr<Texture> textures[40];
    DrawList list;

    Frames() {
        for (int t = 0; t < 40; ++t) textures[t] = MakeTexture("t", 1, 1, {255, 255, 255, 255});
        Mat4& m = list.viewProjection;
        m = Mat4::Identity();
        m.m[0][0] = 2.0f / kWidth, m.m[1][1] = 2.0f / kHeight, m.m[3][0] = -1, m.m[3][1] = -1;
        Random random(3);
        for (int q = 0; q < kQuads; ++q) {
            const auto& t = textures[q * 40 / kQuads];  // runs of quads share a picture, as batches do
            if (list.batches.empty() || list.batches.back().texture != t)
                list.batches.push_back({t, static_cast<uint32_t>(list.vertices.size()), 0});
            const float x = random.Range(0.0f, 1200.0f), y = random.Range(0.0f, 650.0f);
            for (auto [dx, dy] : {std::pair{0, 0}, {0, 60}, {50, 60}, {0, 0}, {50, 60}, {50, 0}})
                list.vertices.push_back({x + dx, y + dy, 0, 0, 0, 255, 255, 255, 255});
            list.batches.back().vertexCount += 6;
        }
    }
    // Every few quads, one steps a pixel to and fro.
    void Step() {
        step = -step;
        for (int k = 0; k < kMoving; ++k)
            for (int v = 0; v < 6; ++v) list.vertices[static_cast<size_t>(k * (kQuads / kMoving) * 6 + v)].x += step;
    }
    float step = 1;
};

void BM_FrameDamage541Quads(benchmark::State& state) {
    Frames f;
    FrameDamage damage;
    damage.Update(f.list, kWidth, kHeight);
    for (auto _ : state) {
        f.Step();
        damage.Update(f.list, kWidth, kHeight);
        benchmark::DoNotOptimize(damage.Rects().data());
    }
    state.counters["screen share"] = damage.Share();
}
BENCHMARK(BM_FrameDamage541Quads)->Unit(benchmark::kMicrosecond);

void BM_FrameDamageBaselineCopyTheList(benchmark::State& state) {
    Frames f;
    std::vector<DrawVertex> last;
    for (auto _ : state) {
        f.Step();
        last.assign(f.list.vertices.begin(), f.list.vertices.end());
        benchmark::DoNotOptimize(last.data());
    }
}
BENCHMARK(BM_FrameDamageBaselineCopyTheList)->Unit(benchmark::kMicrosecond);

}  // namespace
