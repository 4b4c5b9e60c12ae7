// Fuzz target "wav": a sound file as the game reads its clips, then played through the mixer
// (looping, so every sample position is reached) as the frame loop plays it.
#include <cmath>
#include <vector>

#include "fuzz_support.h"
#include "host/audio.h"
#include "host/engine.h"
#include "host/scene_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::QuietLog();
        return fuzz::DataFolder() + "/sound.wav";
    }();
    // Never destroyed: the object table it empties on destruction is gone by then at exit.
    static Engine& engine = *new Engine;
    static AudioSource* speaker = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    std::string error;
    auto clip = ReadWav(path, &error);
    if (!clip) {
        if (error.empty()) fuzz::Fail("a sound was refused without a reason");
        return 0;
    }
    speaker->clip = std::make_shared<const AudioClip>(std::move(*clip));
    speaker->loop = true;
    speaker->Play();
    std::vector<float> out(2048);
    engine.audio.Mix(out.data(), out.size());
    speaker->Stop();
    for (float s : out)
        if (!std::isfinite(s)) fuzz::Fail("the mixer made a sample that is not a number");
    return 0;
}
