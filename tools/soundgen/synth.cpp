// The game's sound clips, made from oscillators, noise, filters and plucked strings.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

std::size_t toSamples(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }
double timeOf(std::size_t sample) { return static_cast<double>(sample) / kRate; }
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// --- Building blocks -----------------------------------------------------------

// xorshift64: tiny, fast and identical everywhere, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}

    double unit() {  // [0, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) * (1.0 / 9007199254740992.0);
    }
    float bipolar() { return static_cast<float>(unit() * 2.0 - 1.0); }  // [-1, 1)

private:
    std::uint64_t state_;
};

// One-pole lowpass (and its complementary highpass) for gentle tone shaping.
struct OnePole {
    explicit OnePole(double cutoffHz) : a(static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / kRate))) {}
    float lowpass(float x) { return y += a * (x - y); }
    float highpass(float x) { return x - lowpass(x); }

    float a;
    float y = 0.0f;
};

// Second-order filter in transposed direct form II. The setters keep the state,
// so a filter can be swept while it runs.
class Biquad {
public:
    void setLowpass(double hz, double q) {
        const auto [cw, alpha] = prewarp(hz, q);
        set((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
    }
    void setHighpass(double hz, double q) {
        const auto [cw, alpha] = prewarp(hz, q);
        set((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
    }
    // Unity gain at the centre frequency.
    void setBandpass(double hz, double q) {
        const auto [cw, alpha] = prewarp(hz, q);
        set(alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha);
    }
    float process(float in) {
        const double x = in;
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }

private:
    struct Warp {
        double cw, alpha;
    };
    static Warp prewarp(double hz, double q) {
        const double w = kTwoPi * std::clamp(hz, 10.0, 0.45 * kRate) / kRate;
        return {std::cos(w), std::sin(w) / (2 * q)};
    }
    void set(double b0, double b1, double b2, double a0, double a1, double a2) {
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
    }

    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// A struck or plucked envelope: a smooth rise over `attack` seconds, then an
// exponential decay with time constant `tau`.
double hitEnv(double t, double attack, double tau) {
    if (t < 0) return 0;
    const double rise = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    return rise * std::exp(-t / tau);
}

// Raised-cosine fades so a sound starts and ends exactly at silence. The tune fades hundreds
// of notes over the same few lengths, so each length's ramp is worked out once (a thread's own).
const std::vector<float>& fadeRamp(std::size_t n) {
    thread_local std::map<std::size_t, std::vector<float>> ramps;
    std::vector<float>& ramp = ramps[n];
    if (ramp.size() == n) return ramp;
    ramp.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        ramp[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(n)));
    return ramp;
}

void fadeEdges(Buffer& b, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(toSamples(inSeconds), b.size());
    const std::size_t out = std::min(toSamples(outSeconds), b.size());
    const std::vector<float>& rampIn = fadeRamp(in);
    for (std::size_t i = 0; i < in; ++i) b[i] *= rampIn[i];
    const std::vector<float>& rampOut = fadeRamp(out);
    for (std::size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= rampOut[i];
}

// Adds `src` into `dst` starting at sample `at`. With `wrap`, whatever runs past
// the end comes back in at the start (used by the looping tune).
void mixInto(Buffer& dst, const Buffer& src, std::size_t at, double gain, bool wrap = false) {
    for (std::size_t i = 0; i < src.size(); ++i) {
        std::size_t j = at + i;
        if (j >= dst.size()) {
            if (!wrap) break;
            j %= dst.size();
        }
        dst[j] += static_cast<float>(gain * src[i]);
    }
}

// Band-limited sawtooth step correction.
double polyBlep(double phase, double dt) {
    if (phase < dt) {
        const double x = phase / dt;
        return x + x - x * x - 1;
    }
    if (phase > 1 - dt) {
        const double x = (phase - 1) / dt;
        return x * x + x + x + 1;
    }
    return 0;
}

// Karplus-Strong plucked string: a noise burst circulating through a delay line
// with an averaging lowpass. `decay` is the loss per trip round the loop,
// `brightness` (0..1] how much of the pluck's high end survives the pick. A
// first-order allpass supplies the fractional part of the delay so notes stay
// in tune.
Buffer pluck(double hz, double seconds, double decay, double brightness, Rng& rng) {
    const double loop = kRate / hz - 0.5;  // the averaging filter adds half a sample
    const auto n = static_cast<std::size_t>(std::max(2.0, std::floor(loop - 0.1)));
    const double frac = loop - static_cast<double>(n);
    const double c = (1 - frac) / (1 + frac);

    Buffer line(n);
    float smooth = 0;
    for (float& s : line) s = smooth += static_cast<float>(brightness) * (rng.bipolar() - smooth);
    double mean = 0;
    for (float s : line) mean += s;
    mean /= static_cast<double>(n);
    float peak = 1e-6f;
    for (float& s : line) peak = std::max(peak, std::abs(s -= static_cast<float>(mean)));
    for (float& s : line) s /= peak;

    Buffer out(toSamples(seconds));
    std::size_t idx = 0;
    double prev = 0, apIn = 0, apOut = 0;
    for (float& o : out) {
        const double cur = line[idx];
        o = static_cast<float>(cur);
        const double avg = decay * 0.5 * (cur + prev);
        prev = cur;
        apOut = c * avg + apIn - c * apOut;
        apIn = avg;
        line[idx] = static_cast<float>(apOut);
        if (++idx == n) idx = 0;
    }
    fadeEdges(out, 0.0015, std::min(0.08, seconds * 0.3));
    return out;
}

// A little bell: a few partials, the higher ones dying faster.
Buffer bell(double hz, double seconds, double tau) {
    struct Partial {
        double ratio, amp, tauScale;
    };
    static constexpr Partial kPartials[] = {
        {1.0, 1.0, 1.0}, {2.0, 0.45, 0.55}, {3.0, 0.2, 0.35}, {4.16, 0.12, 0.22}, {5.43, 0.06, 0.15}};
    Buffer out(toSamples(seconds));
    for (const Partial& p : kPartials) {
        const double f = hz * p.ratio;
        if (f > 18000) continue;  // keep well clear of aliasing
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = timeOf(i);
            out[i] +=
                static_cast<float>(p.amp * hitEnv(t, 0.002, tau * p.tauScale) * std::sin(kTwoPi * f * t));
        }
    }
    return out;
}

// --- UI clips ------------------------------------------------------------------------

// Soft wooden tick for each cell a dragged building moves over.
constexpr double kTap1Seconds = 0.06;
Buffer makeTap1() {
    Buffer out(toSamples(kTap1Seconds));
    Rng rng(0x7A91);
    OnePole click(2500);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        // The modes of a small hollow wooden block.
        double s = 1.0 * hitEnv(t, 0.0007, 0.010) * std::sin(kTwoPi * 760 * t) +
                   0.35 * hitEnv(t, 0.0007, 0.005) * std::sin(kTwoPi * 2090 * t) +
                   0.12 * hitEnv(t, 0.0007, 0.003) * std::sin(kTwoPi * 3550 * t);
        s += 0.25 * hitEnv(t, 0.0004, 0.002) * click.lowpass(rng.bipolar());
        out[i] = static_cast<float>(s);
    }
    fadeEdges(out, 0.0005, 0.012);
    return out;
}

// Brighter tap/pop for opening the shop and bank windows.
constexpr double kTap2Seconds = 0.09;
Buffer makeTap2() {
    Buffer out(toSamples(kTap2Seconds));
    Rng rng(0x7A92);
    OnePole click(4000);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double hz = 900 + 550 * (1 - std::exp(-t / 0.012));  // pitch springs upward: "pop"
        phase += hz / kRate;
        const double env = hitEnv(t, 0.0015, 0.022);
        double s = env * (std::sin(kTwoPi * phase) + 0.3 * std::sin(2 * kTwoPi * phase));
        s += 0.2 * hitEnv(t, 0.0004, 0.0015) * click.highpass(rng.bipolar());
        out[i] = static_cast<float>(s);
    }
    fadeEdges(out, 0.0005, 0.015);
    return out;
}

// Two rising notes a fifth apart for picking up and placing a building.
constexpr double kTapOnItemSeconds = 0.15;
Buffer makeTapOnItem() {
    Buffer out(toSamples(kTapOnItemSeconds));
    auto blip = [&](double hz, double start, double length, double tau, double gain) {
        Buffer note(toSamples(length));
        for (std::size_t i = 0; i < note.size(); ++i) {
            const double t = timeOf(i);
            const double w = kTwoPi * hz * t;
            note[i] = static_cast<float>(hitEnv(t, 0.003, tau) *
                                         (std::sin(w) + 0.25 * std::sin(2 * w) + 0.08 * std::sin(3 * w)));
        }
        fadeEdges(note, 0.0, 0.02);
        mixInto(out, note, toSamples(start), gain);
    };
    blip(noteHz(81), 0.0, 0.075, 0.035, 0.8);    // A5
    blip(noteHz(88), 0.055, 0.095, 0.045, 1.0);  // E6
    fadeEdges(out, 0.0005, 0.01);
    return out;
}

// --- Game clips -----------------------------------------------------------------------

// Bright chime when gold or elixir is collected: a rising arpeggio of bells with
// a sprinkle of high sparkles on top.
constexpr double kCollectSeconds = 0.6;
Buffer makeCollect() {
    const double length = kCollectSeconds;
    Buffer out(toSamples(length));
    Rng rng(0xC011EC7);

    const int arpeggio[] = {84, 88, 91, 96};  // C6 E6 G6 C7
    for (int k = 0; k < 4; ++k) {
        const double start = 0.05 * k;
        const bool last = k == 3;
        mixInto(out, bell(noteHz(arpeggio[k]), length - start, last ? 0.22 : 0.12), toSamples(start),
                last ? 0.9 : 0.6);
    }

    const int sparkles[] = {96, 100, 103, 108, 112};  // C7 E7 G7 C8 E8
    for (int k = 0; k < 12; ++k) {
        const double start = 0.16 + 0.3 * rng.unit();
        const double hz = noteHz(sparkles[static_cast<int>(rng.unit() * 5)]);
        Buffer tone(toSamples(0.12));
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double t = timeOf(i);
            tone[i] = static_cast<float>(hitEnv(t, 0.002, 0.03) * std::sin(kTwoPi * hz * t));
        }
        fadeEdges(tone, 0.0, 0.02);
        mixInto(out, tone, toSamples(start), 0.12 + 0.08 * rng.unit());
    }
    fadeEdges(out, 0.001, 0.1);
    return out;
}

// One shouting voice of the battle cry: a sawtooth through three formant
// filters gliding "ee-eh-ah" while the pitch rises and falls.
void addShout(Buffer& out, double start, double pitch, double formantScale, double gain, Rng& rng) {
    struct Vowel {
        double at, f1, f2, f3;
    };
    static constexpr Vowel kGlide[] = {
        {0.00, 300, 2250, 2950}, {0.08, 500, 1950, 2650}, {0.20, 730, 1650, 2500}, {0.55, 720, 1250, 2450}};
    static constexpr double kBandwidth[] = {110, 140, 190};
    static constexpr double kFormantGain[] = {1.0, 0.55, 0.28};
    const double length = 0.55;

    Biquad formant[3];
    OnePole breathTone(3000);
    double phase = rng.unit();
    double wobble = 0;
    const double wobbleRate = 5.0 + 2.0 * rng.unit();
    const std::size_t begin = toSamples(start);
    for (std::size_t i = 0; i < toSamples(length) && begin + i < out.size(); ++i) {
        const double t = timeOf(i);
        if (i % 16 == 0) {
            std::size_t k = 0;
            while (k + 2 < std::size(kGlide) && t >= kGlide[k + 1].at) ++k;
            const Vowel& a = kGlide[k];
            const Vowel& b = kGlide[k + 1];
            const double x = smoothstep((t - a.at) / (b.at - a.at));
            const double f[3] = {lerp(a.f1, b.f1, x), lerp(a.f2, b.f2, x), lerp(a.f3, b.f3, x)};
            for (int j = 0; j < 3; ++j) {
                const double hz = f[j] * formantScale;
                formant[j].setBandpass(hz, hz / kBandwidth[j]);
            }
        }
        // "Hey!": up to the peak of the shout, then sliding down.
        const double contour = t < 0.16 ? lerp(0.85, 1.18, smoothstep(t / 0.16))
                                        : lerp(1.18, 0.78, smoothstep((t - 0.16) / 0.39));
        wobble += kTwoPi * wobbleRate / kRate;
        const double hz = 205 * pitch * contour * (1 + 0.012 * std::sin(wobble));
        const double dt = hz / kRate;
        phase += dt;
        if (phase >= 1) phase -= 1;
        const double saw = 2 * phase - 1 - polyBlep(phase, dt);
        const double source = saw + 0.15 * breathTone.lowpass(rng.bipolar());

        double s = 0;
        for (int j = 0; j < 3; ++j) s += kFormantGain[j] * formant[j].process(static_cast<float>(source));
        const double env = smoothstep(t / 0.035) * (1 - smoothstep((t - 0.28) / 0.27));
        out[begin + i] += static_cast<float>(gain * env * s);
    }
}

// Cheer when a troop is dropped into battle: a few voices shouting "yeah!"
// together over some crowd noise.
constexpr double kYeahSeconds = 0.7;
Buffer makeYeah() {
    const double length = kYeahSeconds;
    Buffer out(toSamples(length));
    Rng rng(0x7EA4);
    struct Voice {
        double start, pitch, formants, gain;
    };
    static constexpr Voice kVoices[] = {{0.000, 1.00, 1.00, 1.0},
                                        {0.018, 0.81, 0.94, 0.8},
                                        {0.010, 1.26, 1.09, 0.65},
                                        {0.034, 1.52, 1.16, 0.5},
                                        {0.050, 0.92, 0.98, 0.6}};
    for (const Voice& v : kVoices) addShout(out, v.start, v.pitch, v.formants, v.gain, rng);

    Biquad murmurLow, murmurHigh;
    murmurLow.setBandpass(900, 0.8);
    murmurHigh.setBandpass(2600, 1.2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const float n = rng.bipolar();
        const double env = smoothstep(t / 0.05) * (1 - smoothstep((t - 0.15) / 0.5));
        out[i] += static_cast<float>(env * (0.25 * murmurLow.process(n) + 0.12 * murmurHigh.process(n)));
    }
    fadeEdges(out, 0.002, 0.05);
    return out;
}

// Blades meeting: a sharp noise burst and a cluster of inharmonic ringing modes.
constexpr double kSwordSeconds = 0.35;
Buffer makeSword() {
    Buffer out(toSamples(kSwordSeconds));
    Rng rng(0x5304D);
    struct Mode {
        double hz, amp, tau;
    };
    static constexpr Mode kModes[] = {{1480, 0.5, 0.16},  {2315, 0.7, 0.12}, {3190, 0.45, 0.09},
                                      {4012, 0.35, 0.07}, {5275, 0.3, 0.05}, {6630, 0.2, 0.04},
                                      {8110, 0.12, 0.03}};
    for (const Mode& m : kModes) {
        // Each mode has a slightly detuned twin, so the ring beats like real steel.
        for (const double detune : {1.0, 1.0037}) {
            const double hz = m.hz * detune;
            const double phase = kTwoPi * rng.unit();
            for (std::size_t i = 0; i < out.size(); ++i) {
                const double t = timeOf(i);
                out[i] += static_cast<float>(0.5 * m.amp * hitEnv(t, 0.0008, m.tau) *
                                             std::sin(kTwoPi * hz * t + phase));
            }
        }
    }
    Biquad burst, scrape;
    burst.setHighpass(1800, 0.7);
    scrape.setBandpass(4500, 2.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const float n = rng.bipolar();
        out[i] += static_cast<float>(1.2 * hitEnv(t, 0.0005, 0.010) * burst.process(n) +
                                     0.5 * hitEnv(t, 0.003, 0.05) * scrape.process(n));
    }
    fadeEdges(out, 0.0005, 0.03);
    return out;
}

// An archer's shot: the low twang of the bowstring, then the arrow's whoosh.
constexpr double kBowSeconds = 0.4;
Buffer makeBow() {
    const double length = kBowSeconds;
    Buffer out(toSamples(length));
    Rng rng(0xB0B);

    const Buffer string = pluck(110.0, length, 0.995, 0.35, rng);
    Biquad body;
    body.setLowpass(2800, 0.8);
    double thumpPhase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        thumpPhase += (140 + 220 * std::exp(-t / 0.01)) / kRate;
        out[i] += static_cast<float>(0.8 * body.process(string[i]) * std::exp(-t / 0.11) +
                                     0.35 * hitEnv(t, 0.001, 0.015) * std::sin(kTwoPi * thumpPhase));
    }

    // The swish peaks as the arrow leaves and drops in pitch as it flies off.
    Biquad swish;
    const double from = 0.02, to = 0.38;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double x = std::clamp((t - from) / (to - from), 0.0, 1.0);
        if (i % 16 == 0) swish.setBandpass(2600 * std::pow(0.35, x), 1.3);
        const double shape = x < 0.25 ? std::sin(kPi / 2 * x / 0.25) : std::cos(kPi / 2 * (x - 0.25) / 0.75);
        out[i] += static_cast<float>(0.6 * shape * shape * swish.process(rng.bipolar()));
    }
    fadeEdges(out, 0.001, 0.04);
    return out;
}

// --- Background tune --------------------------------------------------------------
//
// A jig in D major, 6/8 at 100 dotted-quarter beats a minute: three eight-bar
// sections A B A, 28.8 seconds. A flute plays the tune over a plucked bass,
// plucked chords, a soft pad and a frame drum; the last A adds a second flute
// a sixth below. The length is a whole number of bars and every note tail that
// runs past the end wraps round to the start, so the loop has no seam.
//
// Notes are "name+octave:length" with lengths in eighth notes, R for a rest;
// '|' separates bars and is only there for reading.

constexpr int kEighthSamples = 8820;  // 0.2 s
constexpr int kBarEighths = 6;

constexpr std::string_view kTuneA =
    "D5:2 F#5:1 A5:2 F#5:1 | G5:2 B5:1 A5:2 F#5:1 | F#5:1 E5:1 D5:1 F#5:2 B4:1 | C#5:1 D5:1 E5:1 A4:3 |"
    "D5:2 F#5:1 A5:2 F#5:1 | G5:2 B5:1 A5:1 G5:1 F#5:1 | E5:1 F#5:1 G5:1 F#5:1 E5:1 C#5:1 |";
constexpr std::string_view kTuneAIntoB = "D5:3 R:1 F#5:1 G5:1";
constexpr std::string_view kTuneAIntoTop = "D5:3 R:2 A4:1";
constexpr std::string_view kTuneB =
    "A5:2 A5:1 B5:1 A5:1 F#5:1 | G5:2 E5:1 C5:2 E5:1 | F#5:2 A5:1 D6:2 A5:1 | G5:1 F#5:1 E5:1 A5:3 |"
    "B5:2 G5:1 D5:2 G5:1 | A5:2 F#5:1 D5:2 F#5:1 | E5:1 F#5:1 G5:1 F#5:1 E5:1 C#5:1 | D5:3 R:2 A4:1";
constexpr std::string_view kChordsA = "D G Bm A D G A D";
constexpr std::string_view kChordsB = "D C D A G D A D";

struct Note {
    int midi;  // -1 for a rest
    int eighths;
};

struct Chord {
    int root;  // pitch class, C = 0
    bool minor;
};

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '|')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '|') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Parses "F#" or "Bb" at the front of `word` into a pitch class; `pos` moves past it.
int pitchClass(std::string_view word, std::size_t& pos) {
    static constexpr int kLetters[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (pos >= word.size() || word[pos] < 'A' || word[pos] > 'G')
        throw std::runtime_error("bad note name in tune: " + std::string(word));
    int pc = kLetters[word[pos++] - 'A'];
    if (pos < word.size() && word[pos] == '#') ++pc, ++pos;
    if (pos < word.size() && word[pos] == 'b') --pc, ++pos;
    return (pc + 12) % 12;
}

std::vector<Note> parseTune(std::string_view text) {
    std::vector<Note> notes;
    for (std::string_view w : words(text)) {
        const std::size_t colon = w.find(':');
        if (colon == std::string_view::npos || colon + 1 >= w.size())
            throw std::runtime_error("bad note in tune: " + std::string(w));
        Note n{-1, w[colon + 1] - '0'};
        if (w[0] != 'R') {
            std::size_t pos = 0;
            const int pc = pitchClass(w, pos);
            if (pos + 1 != colon || w[pos] < '0' || w[pos] > '9')
                throw std::runtime_error("bad octave in tune: " + std::string(w));
            n.midi = 12 * (w[pos] - '0' + 1) + pc;
        }
        notes.push_back(n);
    }
    return notes;
}

std::vector<Chord> parseChords(std::string_view text) {
    std::vector<Chord> chords;
    for (std::string_view w : words(text)) {
        std::size_t pos = 0;
        const int root = pitchClass(w, pos);
        chords.push_back({root, pos < w.size() && w[pos] == 'm'});
    }
    return chords;
}

// Moves a note by steps of the D major scale (used for the harmony flute).
// Notes outside the scale just move by a sixth.
int diatonicShift(int midi, int steps) {
    static constexpr int kScale[] = {1, 2, 4, 6, 7, 9, 11};  // C# D E F# G A B
    std::vector<int> ladder;
    for (int m = 0; m < 128; ++m)
        if (std::find(std::begin(kScale), std::end(kScale), m % 12) != std::end(kScale)) ladder.push_back(m);
    const auto it = std::find(ladder.begin(), ladder.end(), midi);
    if (it == ladder.end()) return midi + (steps < 0 ? -8 : 8);
    return ladder[static_cast<std::size_t>(it - ladder.begin() + steps)];
}

// Picks the octave of pitch class `pc` that lands in [low, low + 12).
int placeInRange(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

// What the tune's notes have in common, made once and reused: every flute note the same
// vibrato, a pitch always the same tone and a held length the same envelope (only their breath
// noise differs), and every frame drum the same thump. Reusing them gives every sample exactly as making each note afresh did,
// in a fraction of the time.
class TuneParts {
public:
    // Breathy flute-like note: a nearly pure tone with a touch of the second and third
    // harmonics, vibrato that blooms on longer notes.
    const std::vector<double>& FluteTone(double hz, std::size_t n) {
        std::vector<double>& tone = tones_[hz];
        if (tone.size() >= n) return tone;
        tone.resize(n);
        const std::vector<double>& vibrato = Vibrato(n);
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            phase += hz * (1 + vibrato[i]) / kRate;
            const double w = kTwoPi * phase;
            tone[i] = std::sin(w) + 0.22 * std::sin(2 * w) + 0.07 * std::sin(3 * w);
        }
        return tone;
    }
    const std::vector<double>& FluteEnvelope(double hold, double release, std::size_t n) {
        std::vector<double>& env = envelopes_[{hold, release}];
        if (env.size() >= n) return env;
        env.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = timeOf(i);
            env[i] = smoothstep(t / 0.03) * (t < hold ? 1.0 : 1.0 - smoothstep((t - hold) / release)) *
                     (0.85 + 0.15 * std::exp(-t / 0.08));
        }
        return env;
    }
    // The flute's vibrato, the same on every note: how far its pitch is off at each sample.
    const std::vector<double>& Vibrato(std::size_t n) {
        if (vibrato_.size() >= n) return vibrato_;
        vibrato_.resize(n);
        double vib = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = timeOf(i);
            vib += kTwoPi * 5.2 / kRate;
            const double depth = 0.004 * smoothstep((t - 0.15) / 0.2);
            vibrato_[i] = depth * std::sin(vib);
        }
        return vibrato_;
    }
    // The frame drum's low thump with its quick downward bend.
    const std::vector<double>& DrumThump(std::size_t n) {
        if (thump_.size() >= n) return thump_;
        thump_.resize(n);
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = timeOf(i);
            phase += (62 + 70 * std::exp(-t / 0.025)) / kRate;
            thump_[i] = hitEnv(t, 0.002, 0.11) * std::sin(kTwoPi * phase);
        }
        return thump_;
    }

private:
    std::map<double, std::vector<double>> tones_;
    std::map<std::pair<double, double>, std::vector<double>> envelopes_;
    std::vector<double> vibrato_, thump_;
};

// A flute note: the tone under its envelope, with breath noise.
Buffer flute(double hz, double hold, Rng& rng, TuneParts& parts) {
    const double release = 0.07;
    Buffer out(toSamples(hold + release));
    const std::vector<double>& tone = parts.FluteTone(hz, out.size());
    const std::vector<double>& env = parts.FluteEnvelope(hold, release, out.size());
    OnePole breath(1800);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(env[i] * (tone[i] + 0.4 * breath.lowpass(rng.bipolar())));
    return out;
}

// Frame drum: the thump and some skin noise.
Buffer frameDrum(Rng& rng, TuneParts& parts) {
    Buffer out(toSamples(0.45));
    const std::vector<double>& thump = parts.DrumThump(out.size());
    OnePole skin(500);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        out[i] = static_cast<float>(thump[i] + 1.5 * hitEnv(t, 0.001, 0.02) * skin.lowpass(rng.bipolar()));
    }
    fadeEdges(out, 0.0, 0.1);
    return out;
}

// Quiet shaker tick on the off-beats to keep the jig moving.
Buffer shaker(Rng& rng) {
    Buffer out(toSamples(0.08));
    Biquad hiss;
    hiss.setHighpass(6000, 0.7);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(hitEnv(timeOf(i), 0.006, 0.018) * hiss.process(rng.bipolar()));
    fadeEdges(out, 0.0, 0.02);
    return out;
}

// One note of the pad: a soft sustained tone that swells in over the bar.
Buffer padNote(int midi, double hold) {
    const double release = 0.4;
    Buffer out(toSamples(hold + release));
    const double hz = noteHz(midi);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double w = kTwoPi * hz * t;
        const double env = smoothstep(t / 0.3) * (t < hold ? 1.0 : 1.0 - smoothstep((t - hold) / release));
        out[i] = static_cast<float>(env * (std::sin(w) + 0.12 * std::sin(2 * w)));
    }
    return out;
}

// The pad of a chord, its notes made once for every bar (each bar's pad is held as long).
class Pads {
public:
    explicit Pads(double hold) : hold_(hold) {}
    const Buffer& Chord(const int (&midi)[3]) {
        Buffer& pad = chords_[{midi[0], midi[1], midi[2]}];
        if (!pad.empty()) return pad;
        for (const int m : midi) {
            Buffer& note = notes_[m];
            if (note.empty()) note = padNote(m, hold_);
            pad.resize(note.size());
            for (std::size_t i = 0; i < note.size(); ++i) pad[i] += note[i];
        }
        return pad;
    }

private:
    double hold_;
    std::map<int, Buffer> notes_;
    std::map<std::vector<int>, Buffer> chords_;
};

// The tune's notes and the chords of its bars, checked to be the same length.
struct Score {
    std::vector<Note> tune;
    std::vector<Chord> chords;
};

Score bgmScore() {
    Score score{parseTune(kTuneA), parseChords(kChordsA)};
    std::vector<Note>& tune = score.tune;
    std::vector<Chord>& chords = score.chords;
    for (std::string_view part : {kTuneAIntoB, kTuneB, kTuneA, kTuneAIntoTop}) {
        const std::vector<Note> more = parseTune(part);
        tune.insert(tune.end(), more.begin(), more.end());
    }
    for (std::string_view part : {kChordsB, kChordsA}) {
        const std::vector<Chord> more = parseChords(part);
        chords.insert(chords.end(), more.begin(), more.end());
    }
    int tuneEighths = 0;
    for (const Note& n : tune) tuneEighths += n.eighths;
    if (tuneEighths != static_cast<int>(chords.size()) * kBarEighths)
        throw std::runtime_error("tune and chords are different lengths");
    return score;
}

constexpr std::size_t kBarSamples = static_cast<std::size_t>(kEighthSamples) * kBarEighths;

std::size_t bgmFrames() { return kBarSamples * bgmScore().chords.size(); }

Buffer makeBgm() {
    const auto [tune, chords] = bgmScore();
    const int bars = static_cast<int>(chords.size());
    const double eighth = static_cast<double>(kEighthSamples) / kRate;
    const std::size_t barSamples = kBarSamples;
    Buffer out(barSamples * static_cast<std::size_t>(bars));
    Rng rng(0xB61);
    TuneParts parts;
    Pads pads(6 * eighth);
    constexpr bool kWrap = true;

    // Melody, with the harmony flute joining for the final section.
    const int harmonyFrom = 16 * kBarEighths;
    int at = 0;
    for (const Note& n : tune) {
        if (n.midi >= 0) {
            const double hold = n.eighths * eighth * 0.9;
            const std::size_t start = static_cast<std::size_t>(at) * kEighthSamples;
            mixInto(out, flute(noteHz(n.midi), hold, rng, parts), start, 0.26, kWrap);
            if (at >= harmonyFrom)
                mixInto(out, flute(noteHz(diatonicShift(n.midi, -5)), hold, rng, parts), start, 0.13, kWrap);
        }
        at += n.eighths;
    }

    // Accompaniment, bar by bar: bass on the two main beats, chord plucks after
    // each, pad underneath, drum on the beats and shaker on the off-beats.
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& c = chords[static_cast<std::size_t>(bar)];
        const std::size_t barStart = barSamples * static_cast<std::size_t>(bar);
        auto eighthAt = [&](int k) { return barStart + static_cast<std::size_t>(k) * kEighthSamples; };
        const int tones[3] = {c.root, (c.root + (c.minor ? 3 : 4)) % 12, (c.root + 7) % 12};

        const int bass = placeInRange(c.root, 43);  // G2..F#3
        const int fifth = bass + 7 <= 55 ? bass + 7 : bass - 5;
        mixInto(out, pluck(noteHz(bass), 0.9, 0.996, 0.3, rng), eighthAt(0), 0.34, kWrap);
        mixInto(out, pluck(noteHz(fifth), 0.9, 0.996, 0.3, rng), eighthAt(3), 0.28, kWrap);

        for (const int k : {1, 2, 4, 5}) {
            const double accent = (k == 1 || k == 4) ? 1.0 : 0.8;
            for (int j = 0; j < 3; ++j) {
                const std::size_t strum = eighthAt(k) + toSamples(0.008 * j);
                mixInto(out, pluck(noteHz(placeInRange(tones[j], 57)), 0.5, 0.995, 0.22, rng), strum,
                        0.085 * accent, kWrap);
            }
        }

        int padNotes[3];
        for (int j = 0; j < 3; ++j) padNotes[j] = placeInRange(tones[j], 57);
        mixInto(out, pads.Chord(padNotes), barStart, 0.035, kWrap);

        mixInto(out, frameDrum(rng, parts), eighthAt(0), 0.30, kWrap);
        mixInto(out, frameDrum(rng, parts), eighthAt(3), 0.18, kWrap);
        mixInto(out, shaker(rng), eighthAt(2), 0.05, kWrap);
        mixInto(out, shaker(rng), eighthAt(5), 0.05, kWrap);
    }
    return out;
}

// --- Levels and the table -------------------------------------------------------------

void normalizePeak(Buffer& b, double peakDb) {
    float peak = 0;
    for (const float s : b) peak = std::max(peak, std::abs(s));
    if (peak <= 0) return;
    const auto gain = static_cast<float>(std::pow(10.0, peakDb / 20.0) / peak);
    for (float& s : b) s *= gain;
}

// Every clip the game loads, by file name. Music sits lower than the effects.
constexpr Clip kClips[] = {
    {"BGM", makeBgm, bgmFrames, -6.0},                                  // looping background tune
    {"Tap1", makeTap1, [] { return toSamples(kTap1Seconds); }, -3.0},   // dragged building steps onto a new cell
    {"Tap2", makeTap2, [] { return toSamples(kTap2Seconds); }, -3.0},   // shop or bank window opens
    {"TapOnItem", makeTapOnItem, [] { return toSamples(kTapOnItemSeconds); }, -3.0},  // building selected or dropped
    {"Collect", makeCollect, [] { return toSamples(kCollectSeconds); }, -3.0},  // gold or elixir collected
    {"Yeah", makeYeah, [] { return toSamples(kYeahSeconds); }, -3.0},   // troop dropped into battle
    {"Sword", makeSword, [] { return toSamples(kSwordSeconds); }, -3.0},  // blades clashing
    {"Bow", makeBow, [] { return toSamples(kBowSeconds); }, -3.0},      // bowstring twang and arrow
};

}  // namespace

std::span<const Clip> Clips() { return kClips; }

const Clip* FindClip(std::string_view name) {
    for (const Clip& c : kClips)
        if (name == c.name) return &c;
    return nullptr;
}

std::vector<float> Render(const Clip& clip) {
    Buffer samples = clip.make();
    normalizePeak(samples, clip.peakDb);
    return samples;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](float s) {
        return static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    return out;
}

std::vector<int16_t> Render16(const Clip& clip) { return ToPcm16(Render(clip)); }

}  // namespace synth
