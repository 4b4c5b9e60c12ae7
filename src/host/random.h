// The game's one seeded random generator: every random choice goes through it,
// so the same seed replays the same game.
//
//   Random rng(42);
//   int camp = rng.Range(0, campCount);        // [0, campCount)
//   float t = rng.Range(0.0f, 1.0f);           // [0, 1]
//   Vec3 p = rng.InsideUnitSphere();
//
// A PCG32 generator with our own draws, so sequences are the same on every
// compiler and standard library.
#pragma once

#include <cstdint>

#include "host/math.h"

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t InitialSeed() const { return _seed; }

    // Uniform integer in [min, max); min when max <= min.
    int Range(int min, int max);
    // Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    // Uniform point inside the unit sphere.
    Vec3 InsideUnitSphere();
    // The next raw 32 bits.
    uint32_t Next();
    // Where the sequence stands: two generators with the same state draw the same from here on.
    uint64_t State() const { return _state; }
    uint64_t Stream() const { return _inc; }

private:
    uint64_t _state = 0;
    uint64_t _inc = 0;
    uint64_t _seed = 0;
};
