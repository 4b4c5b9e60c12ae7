// The game's sound clips, synthesized: UI taps, the mine's collect chime, the troop cheer,
// sword clash, bow shot and the looping background tune, as mono 44.1 kHz samples. soundgen
// writes them to WAV files at build time; the game makes one in memory when its file is missing.
//
//   const synth::Clip* bgm = synth::FindClip("BGM");
//   std::vector<int16_t> pcm = synth::Render16(*bgm);   // the samples BGM.wav holds
//
// All noise comes from fixed seeds, so every render of a clip gives the same samples. Nothing
// here touches files or devices; a clip takes from a millisecond (a tap) to some 70 ms (the
// tune) to make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace synth {

inline constexpr int kRate = 44100;

struct Clip {
    const char* name;                  // the file name without ".wav"
    std::vector<float> (*make)();      // before levelling
    std::size_t (*frames)();           // the length, known without making the clip
    double peakDb;                     // the level its loudest sample is brought to
};

// Every clip the game plays.
std::span<const Clip> Clips();
// The clip of that name, or nullptr.
const Clip* FindClip(std::string_view name);

// The clip's samples, -1..1, levelled to its peak. Throws std::runtime_error only when a
// tune in the source is mistyped.
std::vector<float> Render(const Clip& clip);
// The 16-bit samples its WAV file holds.
std::vector<int16_t> Render16(const Clip& clip);
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

}  // namespace synth
