// PCG32 (XSH RR) and the draws built on it.
#include "host/random.h"

void Random::Seed(uint64_t seed) {
    _seed = seed;
    _state = 0;
    // The increment must be odd for the state to run through its full 2^64 period.
    _inc = (seed << 1u) | 1u;
    Next();
    _state += seed ^ 0xda3e39cb94b95bdbULL;
    Next();
}

uint32_t Random::Next() {
    uint64_t old = _state;
    _state = old * 6364136223846793005ULL + _inc;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a left shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    // Reject the top sliver so every value is equally likely.
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    // With span 10, limit is 4294967290, so the six draws from there up are retried.
    uint32_t r;
    do r = Next();
    while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Random::Range(float min, float max) {
    double t = static_cast<double>(Next()) / 4294967295.0;  // [0, 1] inclusive
    return static_cast<float>(min + (static_cast<double>(max) - min) * t);
}

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        // Braces evaluate left to right, fixing which draw becomes x, y and z; points outside the
        // sphere cost three more.
        Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}
