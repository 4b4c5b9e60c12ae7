// Obtaining every sound clip of the game: decoding its WAV file from the build's asset folder
// (BM_DecodeEveryClipFile, the baseline in the same run, as the desktop game does), against
// synthesizing it in memory (BM_SynthesizeEveryClip, as the browser's game does with no WAVs
// downloaded), and the background tune apart, the one clip that takes long to make.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "host/audio.h"
#include "synth.h"

namespace {
void BM_DecodeEveryClipFile(benchmark::State& state) {
    for (auto _ : state)
        for (const synth::Clip& clip : synth::Clips()) {
            std::optional<AudioClip> decoded =
                ReadWav(std::string(STOCKADE_GENERATED_ASSETS) + "/Sounds/" + clip.name + ".wav");
            if (!decoded) state.SkipWithError("a clip file is missing: build the sounds first");
            benchmark::DoNotOptimize(decoded);
        }
}
BENCHMARK(BM_DecodeEveryClipFile)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEveryClip(benchmark::State& state) {
    for (auto _ : state)
        for (const synth::Clip& clip : synth::Clips()) benchmark::DoNotOptimize(synth::Render16(clip));
}
BENCHMARK(BM_SynthesizeEveryClip)->Unit(benchmark::kMillisecond);

void BM_SynthesizeTheTune(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synth::Render16(*synth::FindClip("BGM")));
}
BENCHMARK(BM_SynthesizeTheTune)->Unit(benchmark::kMillisecond);
}  // namespace
