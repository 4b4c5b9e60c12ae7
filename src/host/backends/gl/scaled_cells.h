// Copies of pictures' cells at the sizes the world draws them, kept in one square atlas, for a
// software rasteriser. It filters every pixel of a picture drawn at another size than its own
// (four texels read and weighed, a row stretched at a time), but copies a picture drawn texel
// for texel a row at a time, and a crowd of troops at the usual zoom is a million such pixels a
// frame. Drawn from their copies, they cost one filtering per cell, size and place on the pixel
// grid, where they cost one per troop per frame.
//
//   cells.BeginFrame();
//   ScaledCells::Settle(square);              // every upright quad of the world, copy or not
//   ScaledCells::Slot slot;
//   if (cells.Find(texture, square, slot) == ScaledCells::Found::YES) ScaledCells::Redirect(square, slot);
//   for (const ScaledCells::NewCopy& c : cells.NewCopies()) ...draw c.quad of c.texture into the atlas...
//   cells.CopiesMade();
//
// A quad is taken as the frame draws it: six vertices on the window's pixels. An exactly upright
// one (ExactlyUpright) is settled first: its corner goes to the nearest half pixel and its size
// to the nearest 1/16th (a troop is drawn up to a quarter of a pixel from where it stands), so
// that a crowd shares a few copies of each cell. Its copy is what the same quad moved by whole
// pixels into the atlas draws there, with the same filtering: it covers the same pixels and
// shows them the same. The quad then takes its texture coordinates from there, where each pixel
// it covers meets one texel at its centre. Every upright quad of the world is settled, whether
// it is drawn from a copy or not, so that the two draw it in one place.
//
// A turned quad (a billboard standing in the iso view) is copied the same way, and then drawn
// as the upright rectangle around it, transparent where it is not: the rasteriser takes any
// tile that holds a single triangle of another shape down its slow path, whatever else that
// tile holds, and a billboard in a crowd holds up every troop drawn over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/render.h"

class ScaledCells {
public:
    static constexpr int kSide = 2048;         // the atlas's side, in pixels
    static constexpr int kMostCellSide = 512;  // a larger copy is not kept: the quad is drawn as it is
    // New copies one frame makes, in pixels: more wait for the next frames (their quads drawn as
    // they are until then), so that a new scene full of troops does not make them all in one.
    static constexpr long kNewPixelsAFrame = 64 * 1024;
    // A full atlas is emptied at the start of a frame, but not twice within this many frames.
    static constexpr uint64_t kFramesBetweenEmptyings = 120;

    enum class Found {
        YES,       // the copy is there (or made now, in NewCopies())
        NOT_KEPT,  // the quad is too large, or shaded unevenly (its corners' colours differ)
        NO_ROOM,   // the atlas is full
        LATER,     // this frame's new copies are made
    };
    // Where a copy lies: the atlas pixel (rows from the bottom of what is drawn into it) of the
    // first pixel the quad reaches into, its left and bottom.
    struct Slot {
        int x = 0, y = 0;
    };
    struct NewCopy {
        uint64_t texture = 0;  // the picture's id
        DrawVertex quad[6];    // in atlas pixels, with the picture's own texture coordinates
        // Its part of the atlas, which is cleared first for a turned quad: drawn as the
        // rectangle around it, the rest of that must be transparent. (An upright quad's copy
        // covers what the quad draws of it.)
        int x = 0, y = 0, columns = 0, rows = 0;
        bool clearFirst = false;
    };

    // Moves an exactly upright quad to where a copy would draw it; false, changing nothing,
    // for any other quad.
    static bool Settle(DrawVertex* quad);
    // The start of a frame. True when the atlas was emptied (it was found full, and not emptied
    // lately).
    bool BeginFrame();
    // The copy of `quad` (settled, when upright) of picture `texture`: YES with its slot, the
    // copy queued in NewCopies() when there was none.
    Found Find(uint64_t texture, const DrawVertex* quad, Slot& slot);
    // `quad` drawn from its copy at `slot` (as Find gave it): its texture coordinates moved
    // there, and a turned quad made the upright rectangle around it.
    static void Redirect(DrawVertex* quad, const Slot& slot);
    const std::vector<NewCopy>& NewCopies() const { return _new; }
    void CopiesMade() { _new.clear(); }
    size_t Size() const { return _cells.size(); }

private:
    // A quad's picture, and its four corners from the first pixel it reaches into: their places
    // in 1/256ths of a pixel and their texture coordinates' bits.
    struct Key {
        uint64_t texture;
        std::array<uint32_t, 16> corners;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Shelf {
        int y, height, x;  // x: where the next copy on it goes
    };
    bool Allocate(int w, int h, int& x, int& y);

    std::unordered_map<Key, Slot, KeyHash> _cells;
    std::vector<Shelf> _shelves;
    int _top = 0;  // the first row no shelf holds
    std::vector<NewCopy> _new;
    long _newPixels = 0;
    bool _full = false;
    uint64_t _frame = 0, _emptiedAt = 0;
};
