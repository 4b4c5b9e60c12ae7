// The mixer, sound sources and WAV input/output.
#include "host/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "host/engine.h"
#include "host/frame_notes.h"
#include "host/log.h"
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

namespace {
// Where a source stands after `frames` steps of the mix, worked out at once, or false when only
// stepping through reproduces the mix's arithmetic. The mix checks the end before each step and
// a looping one wraps there; with whole steps (a clip at the mixer's rate) from a whole
// position that is exact integer arithmetic, which is the case for every clip of the game.
bool SkipAtOnce(double& cursor, bool& ended, size_t frames, size_t n, bool loop, double step) {
    if (step != 1.0 || cursor != std::floor(cursor) || cursor > static_cast<double>(n) || n > (size_t{1} << 50) ||
        frames > (size_t{1} << 50))
        return false;
    const auto c = static_cast<size_t>(cursor);
    if (!loop) {
        if (c >= n) {
            ended = true;
            return true;
        }
        cursor = static_cast<double>(c + std::min(frames, n - c));
        ended = cursor >= static_cast<double>(n);
        return true;
    }
    const size_t t = c + frames;  // wrapped only when the next step would pass the end
    cursor = static_cast<double>(t <= n ? t : (t - 1) % n + 1);
    return true;
}
}  // namespace

void AudioMixer::Mix(float* out, size_t frames) {
    if (out) std::fill(out, out + frames, 0.0f);
    for (size_t si = 0; si < _sources.size();) {
        AudioSource* s = _sources[si];
        const AudioClip* clip = s->clip.get();
        // A clip made in code may hold any rate: one that cannot step forward ends the sound
        // rather than standing still or reading backwards.
        bool ended = !clip || clip->Frames() == 0 || clip->sampleRate <= 0;
        if (!ended) {
            const size_t n = clip->Frames();
            const double step = static_cast<double>(clip->sampleRate) / kSampleRate;
            const bool active = out && s->IsActiveAndEnabled();
            const float gain = s->kind == AudioSource::Kind::MUSIC ? _musicGain : _effectsGain;
            if (active) clip->EnsureDecoded();
            if (active || !SkipAtOnce(s->_cursor, ended, frames, n, s->loop, step)) {
                for (size_t i = 0; i < frames; ++i) {
                    if (s->_cursor >= static_cast<double>(n)) {
                        if (!s->loop) {
                            ended = true;
                            break;
                        }
                        s->_cursor = std::fmod(s->_cursor, static_cast<double>(n));
                    }
                    if (active)
                        out[i] += clip->pcm[static_cast<size_t>(s->_cursor)] * (1.0f / 32768) * s->volume * gain;
                    s->_cursor += step;
                }
                // A one-shot that has played its last sample is done now, not on the next call.
                if (!s->loop && s->_cursor >= static_cast<double>(n)) ended = true;
            }
        }
        if (ended) {
            s->_playing = false;
            _sources.erase(_sources.begin() + static_cast<std::ptrdiff_t>(si));
        } else {
            ++si;
        }
    }
    if (!out) return;
    // Many sources at once must not wrap around: a soft knee above 0.8, a hard limit at 1.
    for (size_t i = 0; i < frames; ++i) {
        float v = out[i];
        float a = std::fabs(v);
        if (a > 0.8f) v = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), v);
        out[i] = v;
    }
    if (_capturing) _captured.insert(_captured.end(), out, out + frames);
}

namespace {
size_t TakeWholeFrames(double& pending, double seconds) {
    pending += seconds * AudioMixer::kSampleRate;
    const auto frames = static_cast<size_t>(pending);
    pending -= static_cast<double>(frames);
    return frames;
}
}  // namespace

std::vector<float> AudioMixer::MixFor(double seconds) {
    std::vector<float> out(TakeWholeFrames(_pendingFrames, seconds));
    Mix(out.data(), out.size());
    return out;
}

void AudioMixer::AdvanceFor(double seconds) { Mix(nullptr, TakeWholeFrames(_pendingFrames, seconds)); }

// --- WAV files ----------------------------------------------------------------

namespace {
// Far beyond any of the game's clips, which last a few seconds.
constexpr uintmax_t kMaxWavFileBytes = 64u << 20;

uint32_t ReadU32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}

// What a checked file holds: its samples' layout and where they are.
struct WavLayout {
    const unsigned char* pcm = nullptr;
    size_t frames = 0;
    uint32_t rate = 0;
    uint16_t channels = 0, blockAlign = 0, bits = 0;
    bool isFloat = false;
};

// Checks a file of `length` bytes of which the first `available` are at `data` (all of them,
// unless only the start was read): the headers must lie within those, or `*cut` is set.
std::optional<WavLayout> ParseWav(const uint8_t* data, size_t available, size_t length, std::string* error,
                                  bool* cut = nullptr) {
    auto fail = [&](const std::string& why) -> std::optional<WavLayout> {
        if (error) *error = why;
        return std::nullopt;
    };
    auto beyond = [&](size_t end) {
        if (end <= available) return false;
        if (cut) *cut = true;
        return true;
    };
    if (length >= 12 && beyond(12)) return std::nullopt;
    if (!data || length < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    const unsigned char* fmt = nullptr;
    size_t fmtBytes = 0;
    const unsigned char* pcm = nullptr;
    size_t pcmBytes = 0;
    for (size_t pos = 12; pos < length;) {
        if (length - pos < 8) return fail("the file ends inside a chunk header");
        if (beyond(pos + 8)) return std::nullopt;
        const uint32_t size = ReadU32(data + pos + 4);
        const unsigned char* body = data + pos + 8;
        if (size > length - pos - 8) {
            return fail("the chunk '" + std::string(reinterpret_cast<const char*>(data + pos), 4) + "' claims " +
                        std::to_string(size) + " bytes, more than the file holds");
        }
        if (std::memcmp(data + pos, "fmt ", 4) == 0) {
            if (fmt) return fail("two fmt chunks");
            if (beyond(pos + 8 + std::min<size_t>(size, 40))) return std::nullopt;
            fmt = body;
            fmtBytes = size;
        } else if (std::memcmp(data + pos, "data", 4) == 0) {
            if (pcm) return fail("two data chunks");
            pcm = body;
            pcmBytes = size;
        }
        // An odd chunk is followed by one pad byte, which the last chunk of a file may lack.
        pos += 8 + size + (size & 1u);
    }
    if (!fmt) return fail("no fmt chunk");
    if (!pcm) return fail("no data chunk");
    if (fmtBytes < 16) return fail("the fmt chunk is too short");
    uint16_t format = ReadU16(fmt);
    const uint16_t channels = ReadU16(fmt + 2);
    const uint32_t rate = ReadU32(fmt + 4);
    const uint32_t byteRate = ReadU32(fmt + 8);
    const uint16_t blockAlign = ReadU16(fmt + 12);
    const uint16_t bits = ReadU16(fmt + 14);
    // The extensible header names the real format in the first two bytes of its sub-format.
    if (format == 0xFFFE) {
        if (fmtBytes < 40) return fail("the extensible fmt chunk is too short");
        format = ReadU16(fmt + 24);
    }
    if (channels < 1 || channels > 2)
        return fail(std::to_string(channels) + " channels (only mono and stereo are played)");
    if (rate < static_cast<uint32_t>(kMinWavRate) || rate > static_cast<uint32_t>(kMaxWavRate))
        return fail("a sample rate of " + std::to_string(rate) + " Hz (not within " + std::to_string(kMinWavRate) +
                    " to " + std::to_string(kMaxWavRate) + ")");
    const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool isFloat = format == 3 && bits == 32;
    if (!isPcm && !isFloat)
        return fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");
    const size_t bytesPerSample = bits / 8u;
    if (blockAlign != bytesPerSample * channels)
        return fail("a block align of " + std::to_string(blockAlign) + " for " + std::to_string(channels) + " x " +
                    std::to_string(bits) + " bits");
    if (byteRate != rate * blockAlign) return fail("a byte rate of " + std::to_string(byteRate) + " that does not match");
    // A partial frame at the end (a cut file) is left out.
    return WavLayout{pcm, pcmBytes / blockAlign, rate, channels, blockAlign, bits, isFloat};
}

std::vector<int16_t> SamplesOf(const WavLayout& w) {
    const size_t bytesPerSample = w.bits / 8u, frames = w.frames, channels = w.channels, blockAlign = w.blockAlign;
    const uint16_t bits = w.bits;
    const bool isFloat = w.isFloat;
    const unsigned char* pcm = w.pcm;
    std::vector<int16_t> out(frames);
    if (bits == 16 && channels == 1) {  // the game's own clips: the samples as they are
        for (size_t f = 0; f < frames; ++f) out[f] = static_cast<int16_t>(ReadU16(pcm + f * 2));
        return out;
    }
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (size_t c = 0; c < channels; ++c) {
            const unsigned char* p = pcm + f * blockAlign + c * bytesPerSample;
            if (isFloat) {
                float v;
                std::memcpy(&v, p, 4);
                sum += v;
            } else if (bits == 8) {
                sum += (static_cast<int>(p[0]) - 128) / 128.0f;
            } else if (bits == 16) {
                sum += static_cast<int16_t>(ReadU16(p)) / 32768.0f;
            } else if (bits == 24) {
                const uint32_t u = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
                sum += static_cast<float>(static_cast<int32_t>(u << 8) / 256) / 8388608.0f;
            } else {
                sum += static_cast<float>(static_cast<int32_t>(ReadU32(p))) / 2147483648.0f;
            }
        }
        out[f] = ToPcm16(sum / static_cast<float>(channels));
    }
    return out;
}
}  // namespace

std::optional<AudioClip> DecodeWav(const uint8_t* data, size_t length, std::string* error) {
    const std::optional<WavLayout> layout = ParseWav(data, length, length, error);
    if (!layout) return std::nullopt;
    AudioClip clip;
    clip.sampleRate = static_cast<int>(layout->rate);
    clip.pcm = SamplesOf(*layout);
    return clip;
}

std::optional<AudioClip> ReadWav(const std::string& path, std::string* error) {
    std::string failure;
    const std::optional<std::string> file = Storage::ReadAllText(path, &failure, kMaxWavFileBytes);
    if (!file) {
        if (error) *error = failure.empty() ? "cannot open the file" : failure;
        return std::nullopt;
    }
    return DecodeWav(*file, error);
}

namespace {
// The whole file in one read of its known size (a stream copies the background music's
// megabytes twice over); anything unusual goes the ordinary way, which says what is wrong.
std::optional<std::string> ReadWhole(const std::string& path, std::string* failure) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        struct stat st {};
        std::optional<std::string> bytes;
        if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) <= kMaxWavFileBytes) {
            std::string data(static_cast<size_t>(st.st_size), '\0');
            if (std::fread(data.data(), 1, data.size(), f) == data.size() && std::fgetc(f) == EOF) bytes = std::move(data);
        }
        std::fclose(f);
        if (bytes) return bytes;
    }
    return Storage::ReadAllText(path, failure, kMaxWavFileBytes);
}
}  // namespace

std::optional<AudioClip> ReadWavUndecoded(const std::string& path, std::string* error) {
    // The headers of the game's clips lie in their first few dozen bytes: the start of the
    // file is read, and the whole only when its headers go on beyond that.
    constexpr size_t kStart = 4096;
    std::string start(kStart, '\0');
    size_t got = 0, length = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        struct stat st {};
        if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) <= kMaxWavFileBytes) {
            length = static_cast<size_t>(st.st_size);
            got = std::fread(start.data(), 1, std::min(kStart, length), f);
        }
        std::fclose(f);
    }
    bool cut = false;
    std::optional<WavLayout> layout;
    if (length > 0 && got == std::min(kStart, length))
        layout = ParseWav(reinterpret_cast<const uint8_t*>(start.data()), got, length, error, &cut);
    std::optional<std::string> whole;
    if (!layout && (cut || length == 0 || got != std::min(kStart, length))) {
        std::string failure;
        whole = ReadWhole(path, &failure);
        if (!whole) {
            if (error) *error = failure.empty() ? "cannot open the file" : failure;
            return std::nullopt;
        }
        layout = ParseWav(reinterpret_cast<const uint8_t*>(whole->data()), whole->size(), whole->size(), error);
    }
    if (!layout) return std::nullopt;
    AudioClip clip;
    clip.sampleRate = static_cast<int>(layout->rate);
    clip.undecodedFrames = layout->frames;
    // Nothing to decode in a file without a whole frame.
    if (layout->frames > 0) clip.undecodedFile = path;
    return clip;
}

// Clips are made as mutable objects and shared as const ones, so filling in the samples
// through a const view is sound; what the clip says of itself (rate, length) stays.
void AudioClip::EnsureDecoded() const {
    if (Decoded()) return;
    auto& self = const_cast<AudioClip&>(*this);
    if (undecodedMaker) {
        const std::function<std::vector<int16_t>()> make = std::move(self.undecodedMaker);
        self.undecodedMaker = nullptr;
        const auto start = std::chrono::steady_clock::now();
        self.pcm = make();
        if (FrameNotes::Enabled())  // the tune takes a tenth of a second: a frame that pays it says so
            FrameNotes::Note("sounds synthesized",
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // The length the game has counted on stands, whatever the maker gave.
        if (pcm.size() != undecodedFrames) {
            Log::Error("Sound clip " + name + " was made " + std::to_string(pcm.size()) + " samples long, not " +
                       std::to_string(undecodedFrames));
            self.pcm.resize(undecodedFrames, 0);
        }
        return;
    }
    const std::string path = std::move(self.undecodedFile);
    self.undecodedFile.clear();
    std::string failure;
    const std::optional<std::string> file = ReadWhole(path, &failure);
    const std::optional<WavLayout> layout =
        file ? ParseWav(reinterpret_cast<const uint8_t*>(file->data()), file->size(), file->size(), &failure)
             : std::nullopt;
    // A file changed since it was first read keeps the length the game has counted on.
    if (layout && (layout->frames != undecodedFrames || static_cast<int>(layout->rate) != sampleRate)) {
        failure = "it changed since it was loaded";
    } else if (layout) {
        self.pcm = SamplesOf(*layout);
        return;
    }
    Log::Error("Cannot read " + path + ": " + failure);
    self.pcm.assign(undecodedFrames, 0);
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
