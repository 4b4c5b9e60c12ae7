// Reducing a picture to at most 256 RGBA colours: median cut on its colours, premultiplied by
// their alpha and weighted by how many pixels show each, then a few rounds of k-means, each
// pixel mapped to its nearest colour. Colours are compared as the screen shows them
// (premultiplied), so a faint pixel's colour counts for as little as it shows.
//
//   Quantized q = Quantize(width, height, rgba);      // q.palette, q.indices
//   if (q.error.max <= 24) ...                        // looks as the picture did
//
// A picture with 256 colours or fewer keeps them exactly. Every wholly transparent pixel gets
// one entry, transparent black, as the game's own pictures hold it, and only those pixels do:
// which pixels have ink (what picking a building by its picture asks) stays as it was. No
// dithering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace palettize {

using Rgba = std::array<uint8_t, 4>;  // straight alpha, as a PNG holds it

// How far the reduced picture is from the original, per channel of premultiplied RGBA (0..255).
struct Error {
    double mean = 0;  // over every channel of every pixel
    int max = 0;      // the worst channel of any pixel
};

struct Quantized {
    std::vector<Rgba> palette;     // at most 256; the translucent entries first
    std::vector<uint8_t> indices;  // one a pixel, rows top first
    Error error;
};

// `rgba` holds width * height pixels, four bytes each, top row first.
Quantized Quantize(int width, int height, const std::vector<uint8_t>& rgba, int maxColours = 256);

// The error of showing `indices` through `palette` in place of `rgba`.
Error Compare(const std::vector<uint8_t>& rgba, const std::vector<Rgba>& palette, const std::vector<uint8_t>& indices);

}  // namespace palettize
