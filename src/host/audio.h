// Sound: clips, sound-source components, and the mixer that turns playing sources into samples.
//
//   auto* src = carrier->AddComponent<AudioSource>();
//   src->clip = Assets::LoadClip("Sounds/Collect");
//   src->Play();                       // the engine's mixer picks it up
//
// The mixer runs on the frame thread: each frame the backend asks it for that
// frame's worth of samples and sends them to the audio device (window) or keeps
// them for --audio-out (headless). Output is mono float at 44100 Hz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/object.h"

// A sound kept as 16-bit mono samples (half the memory of floats; the files hold no more).
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<int16_t> pcm;
    // A clip from a file holds only what its headers say (they are checked as a whole file
    // is, so its length is known) until its samples are first needed, mixed or read: then the
    // file is read and decoded. A sound nobody hears is never decoded.
    std::string undecodedFile;
    // A clip made in code (one the synthesizer knows) holds what makes its samples instead,
    // called once on first need; its length is known up front all the same.
    std::function<std::vector<int16_t>()> undecodedMaker;
    size_t undecodedFrames = 0;
    void EnsureDecoded() const;
    bool Decoded() const { return undecodedFile.empty() && !undecodedMaker; }

    size_t Frames() const { return Decoded() ? pcm.size() : undecodedFrames; }
    float Sample(size_t i) const {  // -1 .. 1
        EnsureDecoded();
        return pcm[i] * (1.0f / 32768);
    }
    void SetSamples(const std::vector<float>& samples);  // -1 .. 1; beyond is clipped
    float Length() const { return sampleRate > 0 ? static_cast<float>(Frames()) / sampleRate : 0.0f; }
};

class AudioSource : public Component {
public:
    // Which of the player's volumes a source answers to.
    enum class Kind : uint8_t { EFFECT, MUSIC };

    ~AudioSource() override;
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    Kind kind = Kind::EFFECT;

    void Play();  // from the beginning
    void Stop();
    bool IsPlaying() const { return _playing; }

private:
    friend class AudioMixer;
    double _cursor = 0;  // position in clip samples
    bool _playing = false;
};

class AudioMixer {
public:
    static constexpr int kSampleRate = 44100;

    // Mixes the playing sources into `out` (which is overwritten) and advances them.
    void Mix(float* out, size_t frames);
    // Mixes the samples that `seconds` of time take, carrying the fraction to the next call.
    std::vector<float> MixFor(double seconds);
    // Advances the playing sources over `seconds` exactly as MixFor would, making no samples:
    // for a frame nobody listens to (no device, no capture). Sounds end when they would have.
    void AdvanceFor(double seconds);
    bool Capturing() const { return _capturing; }
    size_t PlayingCount() const;
    // What music and effects are multiplied by (the player's volumes); 1 leaves every sample as it is.
    void SetGains(float music, float effects) {
        _musicGain = music;
        _effectsGain = effects;
    }

    // Everything mixed while capturing is kept for WriteWav.
    void StartCapture() { _capturing = true; }
    const std::vector<float>& Captured() const { return _captured; }

private:
    friend class AudioSource;
    void Add(AudioSource* s);
    void Remove(AudioSource* s);
    std::vector<AudioSource*> _sources;
    double _pendingFrames = 0;
    float _musicGain = 1, _effectsGain = 1;
    bool _capturing = false;
    std::vector<float> _captured;
};

// WAV files. Reading accepts mono or stereo, 8/16/24/32-bit PCM or 32-bit float, at 8000 to
// 192000 Hz (kept as 16-bit mono); any other header, or chunks that run past the end of the
// file, are refused with the reason in `error`. Writing makes 16-bit mono PCM.
inline constexpr int kMinWavRate = 8000;
inline constexpr int kMaxWavRate = 192000;
// Decodes WAV bytes held in memory, touching neither files nor the audio device.
std::optional<AudioClip> DecodeWav(const uint8_t* data, size_t size, std::string* error = nullptr);
inline std::optional<AudioClip> DecodeWav(std::string_view bytes, std::string* error = nullptr) {
    return DecodeWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}
std::optional<AudioClip> ReadWav(const std::string& path, std::string* error = nullptr);
// The same file checked as DecodeWav checks it, its samples left undecoded (AudioClip::EnsureDecoded).
std::optional<AudioClip> ReadWavUndecoded(const std::string& path, std::string* error = nullptr);
bool WriteWav(const std::string& path, const std::vector<float>& samples, int sampleRate);
