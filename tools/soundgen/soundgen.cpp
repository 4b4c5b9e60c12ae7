// soundgen - Stockade's sound synthesizer.
//
// Renders every clip the game plays (synth.h) into mono 16-bit 44.1 kHz WAV files. It runs
// at build time, so no recorded audio ships with the source tree; the output is the same
// bytes on every run.
//
// Usage: soundgen OUT_DIR

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "synth.h"

namespace {

namespace fs = std::filesystem;

// Writes a mono 16-bit PCM WAV file. Returns false if anything fails.
bool writeWav(const fs::path& path, const std::vector<int16_t>& samples) {
    std::vector<char> bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto tag = [&](const char(&fourcc)[5]) { bytes.insert(bytes.end(), fourcc, fourcc + 4); };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);

    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);                // fmt chunk size
    put(1, 2);                 // PCM
    put(1, 2);                 // mono
    put(synth::kRate, 4);      // sample rate
    put(synth::kRate * 2, 4);  // byte rate
    put(2, 2);                 // block align
    put(16, 2);                // bits per sample
    tag("data");
    put(dataBytes, 4);
    for (const int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::cerr << "usage: soundgen OUT_DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "soundgen: cannot create " << dir.string() << ": " << ec.message() << '\n';
        return 1;
    }
    for (const synth::Clip& clip : synth::Clips()) {
        const fs::path file = dir / (std::string(clip.name) + ".wav");
        std::vector<int16_t> samples;
        try {
            samples = synth::Render16(clip);
        } catch (const std::exception& e) {  // only a mistyped tune can get here
            std::cerr << "soundgen: " << file.string() << ": " << e.what() << '\n';
            return 1;
        }
        if (!writeWav(file, samples)) {
            std::cerr << "soundgen: cannot write " << file.string() << '\n';
            return 1;
        }
    }
    return 0;
}
