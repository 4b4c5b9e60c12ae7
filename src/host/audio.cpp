// The mixer, sound sources and WAV input/output.
#include "host/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/engine.h"
#include "host/storage.h"

namespace {
// The 16-bit step nearest to a sample: the same scale a sample is read back with, so a round
// trip is off by half a step at most (a whole one at +1, which has no 16-bit value of its own).
int16_t ToPcm16(float v) {
    const float clipped = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::min(32767L, std::lround(clipped * 32768.0f)));
}
}  // namespace

void AudioClip::SetSamples(const std::vector<float>& samples) {
    pcm.resize(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), ToPcm16);
}

// --- Sources ------------------------------------------------------------------

AudioSource::~AudioSource() {
    if (_playing && Engine::HasCurrent()) Engine::Current().audio.Remove(this);
}

void AudioSource::Play() {
    _cursor = 0;
    if (!_playing) {
        _playing = true;
        Engine::Current().audio.Add(this);
    }
}

void AudioSource::Stop() {
    if (!_playing) return;
    _playing = false;
    Engine::Current().audio.Remove(this);
}

// --- Mixer --------------------------------------------------------------------

void AudioMixer::Add(AudioSource* s) { _sources.push_back(s); }

void AudioMixer::Remove(AudioSource* s) { std::erase(_sources, s); }

size_t AudioMixer::PlayingCount() const { return _sources.size(); }

void AudioMixer::Mix(float* out, size_t frames) {
    std::fill(out, out + frames, 0.0f);
    for (size_t si = 0; si < _sources.size();) {
        AudioSource* s = _sources[si];
        const AudioClip* clip = s->clip.get();
        bool ended = !clip || clip->pcm.empty();
        if (!ended) {
            const size_t n = clip->pcm.size();
            const double step = static_cast<double>(clip->sampleRate) / kSampleRate;
            const bool active = s->IsActiveAndEnabled();
            for (size_t i = 0; i < frames; ++i) {
                if (s->_cursor >= static_cast<double>(n)) {
                    if (!s->loop) {
                        ended = true;
                        break;
                    }
                    s->_cursor = std::fmod(s->_cursor, static_cast<double>(n));
                }
                if (active) out[i] += clip->Sample(static_cast<size_t>(s->_cursor)) * s->volume;
                s->_cursor += step;
            }
            // A one-shot that has played its last sample is done now, not on the next call.
            if (!s->loop && s->_cursor >= static_cast<double>(n)) ended = true;
        }
        if (ended) {
            s->_playing = false;
            _sources.erase(_sources.begin() + static_cast<std::ptrdiff_t>(si));
        } else {
            ++si;
        }
    }
    // Many sources at once must not wrap around: a soft knee above 0.8, a hard limit at 1.
    for (size_t i = 0; i < frames; ++i) {
        float v = out[i];
        float a = std::fabs(v);
        if (a > 0.8f) v = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), v);
        out[i] = v;
    }
    if (_capturing) _captured.insert(_captured.end(), out, out + frames);
}

std::vector<float> AudioMixer::MixFor(double seconds) {
    _pendingFrames += seconds * kSampleRate;
    auto frames = static_cast<size_t>(_pendingFrames);
    _pendingFrames -= static_cast<double>(frames);
    std::vector<float> out(frames);
    Mix(out.data(), frames);
    return out;
}

// --- WAV files ----------------------------------------------------------------

namespace {
uint32_t ReadU32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::optional<AudioClip> ReadWav(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<AudioClip> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::optional<std::string> file = Storage::ReadAllText(path);
    if (!file) return fail("cannot open the file");
    const auto* data = reinterpret_cast<const unsigned char*>(file->data());
    const size_t length = file->size();
    if (length < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* pcm = nullptr;
    size_t pcmBytes = 0;
    for (size_t pos = 12; pos + 8 <= length;) {
        uint32_t size = ReadU32(data + pos + 4);
        const unsigned char* body = data + pos + 8;
        size_t avail = std::min<size_t>(size, length - pos - 8);
        if (std::memcmp(data + pos, "fmt ", 4) == 0 && avail >= 16) {
            format = ReadU16(body);
            channels = ReadU16(body + 2);
            rate = ReadU32(body + 4);
            bits = ReadU16(body + 14);
        } else if (std::memcmp(data + pos, "data", 4) == 0) {
            pcm = body;
            pcmBytes = avail;
        }
        pos += 8 + size + (size & 1u);
    }
    if (!pcm || channels == 0 || channels > 2 || rate == 0) return fail("missing or unsupported format");
    bool pcm16 = format == 1 && bits == 16, pcm8 = format == 1 && bits == 8, f32 = format == 3 && bits == 32;
    if (!pcm16 && !pcm8 && !f32) return fail("unsupported sample format");
    const size_t bytesPerSample = bits / 8u;
    const size_t frames = pcmBytes / (bytesPerSample * channels);
    AudioClip clip;
    clip.sampleRate = static_cast<int>(rate);
    clip.pcm.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (size_t c = 0; c < channels; ++c) {
            const unsigned char* p = pcm + (f * channels + c) * bytesPerSample;
            if (pcm16) sum += static_cast<int16_t>(ReadU16(p)) / 32768.0f;
            else if (pcm8) sum += (static_cast<int>(p[0]) - 128) / 128.0f;
            else {
                float v;
                std::memcpy(&v, p, 4);
                sum += v;
            }
        }
        clip.pcm[f] = ToPcm16(sum / channels);
    }
    return clip;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    std::string s;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    s.reserve(44 + dataBytes);
    s += "RIFF";
    PutU32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    PutU32(s, 16);
    PutU16(s, 1);  // PCM
    PutU16(s, 1);  // mono
    PutU32(s, static_cast<uint32_t>(sampleRate));
    PutU32(s, static_cast<uint32_t>(sampleRate) * 2);
    PutU16(s, 2);
    PutU16(s, 16);
    s += "data";
    PutU32(s, dataBytes);
    for (float v : samples) PutU16(s, static_cast<uint16_t>(ToPcm16(v)));
    return Storage::WriteAllText(path, s);
}
