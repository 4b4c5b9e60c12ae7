// Decoding every picture of the game's asset folders, as a window does at start-up: one at a
// time on the calling thread (BM_DecodeEveryPictureInTurn, the baseline in the same run),
// against N workers with the calling thread taking each in turn as the frames would, decoding
// itself any that no worker has begun (BM_DecodeEveryPictureOnWorkers/N). Wall time is what
// the pool saves a machine with N + 1 cores; the CPU column is what the calling thread (the
// frames) still pays.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/picture_pool.h"

namespace {
const std::vector<std::string>& Pictures() {
    static const std::vector<std::string> files = PicturePool::AssetPictures();
    return files;
}

void BM_DecodeEveryPictureInTurn(benchmark::State& state) {
    size_t pixels = 0;
    for (auto _ : state)
        for (const std::string& file : Pictures()) {
            ReadyPicture ready = DecodePictureFile(file);
            pixels += ready.picture ? ready.picture->pixels.size() : 0;
            benchmark::DoNotOptimize(ready);
        }
    state.counters["pictures"] = static_cast<double>(Pictures().size());
    benchmark::DoNotOptimize(pixels);
}
BENCHMARK(BM_DecodeEveryPictureInTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeEveryPictureOnWorkers(benchmark::State& state) {
    for (auto _ : state) {
        PicturePool::Start(Pictures(), static_cast<int>(state.range(0)));
        for (const std::string& file : Pictures()) benchmark::DoNotOptimize(PicturePool::Take(file));
        PicturePool::Stop();
    }
    state.counters["pictures"] = static_cast<double>(Pictures().size());
}
BENCHMARK(BM_DecodeEveryPictureOnWorkers)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
