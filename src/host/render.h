// Drawing: textures, shared materials, and the components that put pictures in the world:
// textured quads, sized sprites (optionally nine-sliced) and text labels.
//
//   auto quad = obj->AddComponent<QuadRenderer>();
//   quad->material = sharedMaterial;           // one Material per texture, shared by many quads
//   quad->uv = SheetCell(4, 2, frame);         // which part of the texture it shows
//
// What is drawn: every enabled renderer on an object active in the hierarchy, in ascending
// render queue; within one queue, farther from the camera first (then in creation order).
// Nothing tests depth: later pictures simply cover earlier ones. Consecutive pictures that
// share a texture are drawn in one call. The window backend uploads each texture once.
// The game never includes a GL header; this file is the whole drawing interface it sees.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/math.h"

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
};

// A picture: RGBA, 8 bits per channel, straight alpha, top row first; fixed once made.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    // Empty once a window backend holds the picture itself (TakePixels): what drawing
    // needs to know of it afterwards is kept in the fields below.
    std::vector<uint8_t> pixels;
    uint64_t id = 0;      // unique per texture; the backend keys its GPU copy on it
    bool opaque = false;  // no pixel lets anything through
    // As PrepareForFiltering found it, when it was made so (`preparedForFiltering`).
    std::optional<std::array<uint8_t, 3>> oneColour;
    bool preparedForFiltering = false;
    // One bit per pixel that has any alpha, rows top first, InkWords() words a row.
    std::vector<uint64_t> ink;
    size_t InkWords() const { return (static_cast<size_t>(width) + 63) / 64; }
    bool HasPixels() const { return pixels.size() == static_cast<size_t>(width) * height * 4 && width > 0; }
    // A picture whose decoding waits for its first need holds only its size (from the file's
    // header) and the file; whatever reads its pixels or ink calls EnsureDecoded first, which
    // decodes it then (once; a file that fails leaves it without ink, with one error line).
    std::string deferredFile;
    void EnsureDecoded() const;
};

// A picture decoded from PNG bytes: RGBA, 8 bits per channel, top row first.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
// The largest side a picture may claim; anything larger is refused before any pixel memory
// is taken (a damaged header can claim 100000 x 100000).
inline constexpr int kMaxPictureSide = 4096;
// Four bytes a pixel at the largest size allowed, plus room for a badly compressed one.
inline constexpr size_t kMaxPictureFileBytes = size_t{kMaxPictureSide} * kMaxPictureSide * 4 + (1u << 20);
// Decodes PNG bytes held in memory, touching neither files nor the GPU: the picture, or nothing
// with the reason in `error` (damaged data, too large, not a PNG).
std::optional<DecodedPicture> DecodePng(const uint8_t* data, size_t size, std::string* error = nullptr);
inline std::optional<DecodedPicture> DecodePng(std::string_view bytes, std::string* error = nullptr) {
    return DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

// Decoded once per name and shared; null (with one error line) when missing or unreadable.
std::shared_ptr<const Texture> LoadTexture(const std::string& name);
// When LoadTexture decodes: AT_ONCE on the call (the default); ON_FIRST_NEED only once its
// pixels or ink are asked for (a run without a window, which mostly never needs them: the
// size comes from the header, and a damaged file is told when first needed); AHEAD starts
// decoding every picture in the asset folders on worker threads now, and LoadTexture takes
// the finished picture (waiting only for one still being decoded).
enum class PictureLoading { AT_ONCE, ON_FIRST_NEED, AHEAD };
void SetPictureLoading(PictureLoading loading);
// Which pixels of a picture have ink (any alpha), one bit each, rows top first, a whole number
// of 64-bit words a row; and whether every pixel is wholly opaque.
struct PictureMask {
    std::vector<uint64_t> ink;
    bool opaque = false;
    // Found by PrepareForFiltering: the one colour a picture shows where its alpha lets any
    // through (a shadow, a glyph), which a window keeps as alpha alone.
    std::optional<std::array<uint8_t, 3>> oneColour;
    bool prepared = false;  // PrepareForFiltering made it
};
// Readies decoded pixels for a window, where they are drawn filtered: the mask and the one
// colour, and in a picture of many colours every wholly transparent pixel given the colour of
// its inked neighbours, so that filtering at an edge blends toward the picture's own colour
// instead of the black behind it (alpha and ink are unchanged). Done where the picture is
// decoded (on a worker, ahead), so that the frame that first draws it does not pay for it.
PictureMask PrepareForFiltering(int width, int height, std::vector<uint8_t>& pixels);
// A PNG file anywhere (a picture the player dropped in the data folder, say), decoded afresh
// on every call (ON_FIRST_NEED: when first needed, as LoadTexture does); null with the reason
// in `error` when it cannot be read.
std::shared_ptr<const Texture> ReadTextureFile(const std::string& path, std::string* error = nullptr);
// A texture made in code (for example a font atlas); given a fresh id.
std::shared_ptr<Texture> MakeTexture(std::string name, int width, int height, std::vector<uint8_t> pixels);
// Hands a backend that now holds a picture on its GPU the memory copy of its pixels: the
// picture keeps the rest (its size, ink, opacity).
std::vector<uint8_t> TakePixels(const Texture& texture);
// Writes RGBA pixels (top row first) as a PNG file, replacing it atomically.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
              std::string* error = nullptr);

struct Material {
    std::shared_ptr<const Texture> mainTexture;
    int renderQueue = 3000;
    Color color = Color::White();
};

// Texture coordinates of a quad's corners in the order bottom-left, top-right, bottom-right,
// top-left; (0, 0) is the bottom-left of the texture.
using QuadUv = std::array<Vec2, 4>;
inline constexpr QuadUv kFullQuadUv{{{0, 0}, {1, 1}, {1, 0}, {0, 1}}};

// A quad one unit wide and high, centred on its object, in the object's local x-y plane.
class QuadRenderer : public Component {
public:
    QuadRenderer() : Component(Drawing::QUAD) {}
    std::shared_ptr<Material> material;
    QuadUv uv = kFullQuadUv;
    Color color = Color::White();  // multiplied with the material's colour

private:
    friend struct DrawListMemo;
    // The inked part of the cell this quad last showed, and which cell that was (texture 0:
    // none yet): most quads keep their cell for many frames.
    struct InkMemo {
        uint64_t texture = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    };
    mutable InkMemo _ink;
};

// A picture of a given size in local units, centred on its object, in its local x-y plane.
// Sliced: the borders (in texture pixels, drawn at `pixelsPerUnit`) keep their size and only
// the middle stretches, or is tiled.
class SpriteRenderer : public Component {
public:
    SpriteRenderer() : Component(Drawing::SPRITE) {}
    std::shared_ptr<const Texture> sprite;
    Color color = Color::White();
    Vec2 size{1, 1};
    bool sliced = false;
    float border = 0;           // texture pixels on each side, for sliced drawing
    float pixelsPerUnit = 100;  // texture pixels per local unit, for sliced borders
    // Sliced: above 0, the middle is laid in whole copies about this many local units apart
    // (up to kMaxTiles a side) rather than stretched once, so a pattern in it keeps its size.
    float tile = 0;
    static constexpr int kMaxTiles = 64;
    // How many copies of the middle lie along `length` local units of it: 1 unless tiled.
    int MiddleCopies(float length) const;
    Vec2 pivot{0.5f, 0.5f};     // which point of the picture sits on the object (0..1)
    int renderQueue = 4000;
};

// A line (or lines) of text in the object's local x-y plane. Colour tags change the colour
// of a run: "Level <color=#ffcc00>3</color>" (also #rrggbbaa; they nest; any other tag shows
// as text). "\n" starts a new line. The block is centred vertically on the object and placed
// horizontally by `anchor`.
class TextMesh : public Component {
public:
    enum class Anchor { LEFT, CENTER, RIGHT };
    TextMesh() : Component(Drawing::TEXT) {}
    std::string text;
    Color color = Color::White();
    float characterSize = 0.1f;  // local units per font pixel
    int fontSize = 32;           // pixels of the glyphs in the atlas
    bool bold = false;
    Anchor anchor = Anchor::CENTER;
    int renderQueue = 4100;
};

// One frame's pictures, sorted and batched, ready for a backend. A quad covers only the part
// of its cell that has ink (alpha above zero, plus a two-texel margin), so transparent corners
// cost no pixels; a cell without ink adds nothing.
struct DrawVertex {
    float x, y, z;  // world position
    float u, v;     // as in QuadUv: (0, 0) is the bottom-left of the texture
    uint8_t r, g, b, a;
};
struct DrawBatch {
    std::shared_ptr<const Texture> texture;
    uint32_t firstVertex = 0;  // six vertices (two triangles) per quad
    uint32_t vertexCount = 0;
};
struct DrawList {
    std::vector<DrawVertex> vertices;
    std::vector<DrawBatch> batches;
    Mat4 viewProjection;
    Color clearColor{0.28f, 0.45f, 0.22f, 1};
    // The interface, drawn over the world: batches from uiFirstBatch on are in screen pixels
    // (origin bottom-left) and use uiProjection instead. SIZE_MAX: the list has no interface.
    Mat4 uiProjection;
    size_t uiFirstBatch = SIZE_MAX;
    void Clear() {
        vertices.clear();
        batches.clear();
        uiFirstBatch = SIZE_MAX;
    }
};

class Camera;

// Where the draw list places an object's pictures: `world` with its origin moved, at its own
// height, to the nearest whole pixel of a `width` x `height` screen seen through the
// orthographic `viewProjection` (whose own offset is whole pixels). A troop shuffling about
// its camp by a fraction of a pixel then draws exactly the same picture until it has moved a
// whole one. `world` as it is when the view is not orthographic or looks along the ground.
Mat4 PlacedOnWholePixels(const Mat4& world, const Mat4& viewProjection, int width, int height);

// The vertices of `list` on a `width` x `height` window's pixels (x right, y up, z 0): the
// world through its view, the interface through its own. For a software rasteriser, which
// fills two triangles as one rectangle on a path several times quicker, but only where their
// corners share rows and columns exactly and lie inside the window (a vertex outside sends
// the whole draw down a slower path that clips). So every quad the view keeps upright, as it
// keeps nearly all, has its corners squared (they are off by rounding alone) and is cut to the
// window, its texture coordinates cut with it; one wholly outside is left without area. Its
// corners also go to the nearest 1/256th of a pixel (the rasteriser's own grid), so that copies
// of one picture anywhere on the screen meet the pixels alike. Any other quad keeps its corners
// as they are. `out` is resized to the list's vertices. `squared`, when given, sees each batch's
// vertices once its quads are squared and before any is cut, and may move them, texture
// coordinates and all (see ScaledCells).
void PlaceOnPixels(const DrawList& list, int width, int height, std::vector<DrawVertex>& out,
                   const std::function<void(size_t batch, std::span<DrawVertex> vertices)>& squared = {});
// Whether six vertices make an exactly upright quad, as PlaceOnPixels squares one: its two
// triangles share their corners bit for bit, its sides are rows and columns, and its texture
// coordinates run along them.
bool ExactlyUpright(const DrawVertex* quad);
// The six vertices of an exactly upright quad cut to the rectangle x0..x1 x y0..y1, texture
// coordinates and all, into `out`; with no part inside, six vertices in one place. False,
// writing nothing, for a quad that is not exactly upright.
bool CutQuad(const DrawVertex* quad, float x0, float y0, float x1, float y1, DrawVertex* out);

// Collects every visible renderer of the current engine seen by `camera` into `out`
// (reusing its memory: once warmed up, building a frame allocates nothing). The pictures of
// an object move as one with the object they belong to (a root's child, an item in its
// container, or the root itself), placed on whole pixels by PlacedOnWholePixels: an item's
// layers, labels and bars keep their places on one another.
void BuildDrawList(const Camera& camera, DrawList& out);

// --- Picking by picture
// Which of `quads` shows ink under a screen point of `camera` (pixels from the bottom-left):
// the index of the one drawn in front there, or -1 when none has an inked texel under it.
// "In front" is the draw list's order (render queue, then depth, then scene order). Only
// quads that would be drawn count: enabled, on an active object, with a textured material
// and not wholly transparent. The point meets the exact view and places, not the draw list's
// whole-pixel snaps of them, so near an edge of the ink the answer may be a pixel off.
//
//   const QuadRenderer* candidates[] = {roof, wall};
//   int front = FrontQuadWithInkAt(*camera, tap, candidates);   // -1: look at the boxes
int FrontQuadWithInkAt(const Camera& camera, Vec2 screen, std::span<const QuadRenderer* const> quads);
