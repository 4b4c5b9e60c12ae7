// A fixed 64-bit hash of what the simulation holds, for recorded sessions that check
// themselves: a recording notes it every 60 frames and a replay compares.
//
//   StateHash h;
//   h.Add(item.instanceId);  h.Add(item.healthPoints);  h.Add(std::string_view("BARRACK"));
//   uint64_t value = h.Value();   // the same on every machine, compiler and build
//
// FNV-1a over each value's bytes in little-endian order, floats by their exact bits (the
// game steps deterministically, so the bits are the same wherever it runs). Nothing here
// depends on pointers, std::hash or the order of an unordered container.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>

class StateHash {
public:
    void AddBits(uint64_t bits, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            _value ^= (bits >> (8 * i)) & 0xff;
            _value *= kPrime;
        }
    }
    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    void Add(T v) {
        AddBits(static_cast<uint64_t>(v), sizeof(T));
    }
    void Add(float v) { AddBits(std::bit_cast<uint32_t>(v), 4); }
    void Add(double v) { AddBits(std::bit_cast<uint64_t>(v), 8); }
    // Its length first, so that "ab" + "c" and "a" + "bc" differ.
    void Add(std::string_view s) {
        Add(static_cast<uint64_t>(s.size()));
        for (char c : s) AddBits(static_cast<unsigned char>(c), 1);
    }
    uint64_t Value() const { return _value; }

private:
    static constexpr uint64_t kOffset = 0xcbf29ce484222325ULL;
    static constexpr uint64_t kPrime = 0x100000001b3ULL;
    uint64_t _value = kOffset;
};
