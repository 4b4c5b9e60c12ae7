// Textures (decoding pictures by name, textures made in code) and the frame's draw list:
// every visible renderer, sorted, turned into world-space quads and batched by texture.
#include "host/render.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "host/assets.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/font.h"
#include "host/frame_notes.h"
#include "host/log.h"
#include "host/scene_object.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS kMaxPictureSide  // a second guard behind the header check
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "host/picture_pool.h"
#include "host/storage.h"

// --- Textures -----------------------------------------------------------------

namespace {
uint64_t NextTextureId() {
    static uint64_t next = 1;
    return next++;
}

// The decoder leaves no reason for some damaged files (a null string): never build on it.
std::string StbReason() {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? reason : "the picture cannot be decoded";
}

// A PNG file's chunks (length, type, data, CRC) in file order, the last one cut short where the
// file ends: visit(at, length, whole) for each, `length` as the chunk claims it and `whole` the
// bytes it takes of the file, until visit returns false. Gives the offset the walk stopped at.
constexpr size_t kPngSignature = 8, kChunkHeader = 8, kChunkCrc = 4;
template <class Visit>
size_t ForEachPngChunk(const uint8_t* data, size_t size, Visit visit) {
    size_t at = kPngSignature;
    while (at + kChunkHeader <= size) {
        const size_t length = static_cast<size_t>(data[at]) << 24 | static_cast<size_t>(data[at + 1]) << 16 |
                              static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
        const size_t rest = size - at - kChunkHeader;
        const size_t whole =
            rest >= kChunkCrc && length <= rest - kChunkCrc ? kChunkHeader + length + kChunkCrc : size - at;
        if (!visit(at, length, whole)) break;
        at += whole;
    }
    return at;
}

// The decoder copies an empty IDAT chunk into a buffer it has not yet made (a null pointer,
// undefined even for no bytes); such chunks hold nothing, so a copy without them is decoded.
std::optional<std::string> WithoutEmptyIdat(const uint8_t* data, size_t size) {
    auto emptyIdat = [&](size_t at, size_t length) { return length == 0 && std::memcmp(data + at + 4, "IDAT", 4) == 0; };
    bool found = false;
    ForEachPngChunk(data, size, [&](size_t at, size_t length, size_t) {
        found = emptyIdat(at, length);
        return !found;
    });
    if (!found) return std::nullopt;
    std::string copy(reinterpret_cast<const char*>(data), kPngSignature);
    const size_t end = ForEachPngChunk(data, size, [&](size_t at, size_t length, size_t whole) {
        if (!emptyIdat(at, length)) copy.append(reinterpret_cast<const char*>(data + at), whole);
        return true;
    });
    copy.append(reinterpret_cast<const char*>(data + end), size - end);
    return copy;
}

// Whether a chunk before the end marker claims more bytes than the file holds after it. The
// decoder makes room for what an image data chunk claims before it reads it, so a file of a
// thousand bytes could have it take gigabytes.
bool ChunkRunsPastTheEnd(const uint8_t* data, size_t size) {
    bool runs = false;
    ForEachPngChunk(data, size, [&](size_t at, size_t length, size_t) {
        runs = length > size - at - kChunkHeader;
        return !runs && std::memcmp(data + at + 4, "IEND", 4) != 0;
    });
    return runs;
}
}  // namespace

std::optional<DecodedPicture> DecodePng(const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<DecodedPicture> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!data || size == 0) return fail("the file is empty");
    if (size > kMaxPictureFileBytes) return fail("the file is too large to be a picture");
    if (const auto copy = WithoutEmptyIdat(data, size)) return DecodePng(*copy, error);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0 && ChunkRunsPastTheEnd(data, size))
        return fail("the file is cut short: a part of it claims more bytes than follow");
    // The size the header claims, checked before the decoder allocates for it (it would refuse
    // one over the limit too, but only as "too large").
    if (size >= 24 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        auto big32 = [&](size_t at) {
            return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                   static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
        };
        const uint32_t claimedW = big32(16), claimedH = big32(20);
        if (claimedW > kMaxPictureSide || claimedH > kMaxPictureSide)
            return fail("the picture claims " + std::to_string(claimedW) + " x " + std::to_string(claimedH) +
                        " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side");
    }
    // The decoder keeps its last reason until the next failure sets one, and some failures
    // set none: start clean so a reason left by an earlier picture is never told for this one.
    stbi__g_failure_reason = nullptr;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) return fail(StbReason());
    DecodedPicture picture;
    if (w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide)
        picture = {w, h, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    stbi_image_free(pixels);
    if (picture.pixels.empty()) return fail("the picture has no pixels");
    return picture;
}

namespace {
PictureLoading g_loading = PictureLoading::AT_ONCE;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What drawing and picking keep of a picture's mask, with its pixels.
void TakeMask(Texture& texture, PictureMask&& mask) {
    texture.ink = std::move(mask.ink);
    texture.opaque = mask.opaque;
    texture.oneColour = mask.oneColour;
    texture.preparedForFiltering = mask.prepared;
}

std::shared_ptr<Texture> TextureOf(std::string name, DecodedPicture picture, PictureMask mask) {
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->width = picture.width;
    texture->height = picture.height;
    texture->pixels = std::move(picture.pixels);
    texture->id = NextTextureId();
    if (texture->HasPixels()) TakeMask(*texture, std::move(mask));
    return texture;
}

// The size a PNG file's header gives, read without the rest of the file; false with the
// reason in `error` for a file that is not a PNG, or one claiming no pixels or too many.
bool ReadPngSize(const std::string& path, int* width, int* height, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open the file";
        return false;
    }
    uint8_t head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != sizeof head || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0) {
        *error = "not a PNG file";
        return false;
    }
    auto big32 = [&](size_t at) {
        return static_cast<uint32_t>(head[at]) << 24 | static_cast<uint32_t>(head[at + 1]) << 16 |
               static_cast<uint32_t>(head[at + 2]) << 8 | head[at + 3];
    };
    const uint32_t w = big32(16), h = big32(20);
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        *error = "the picture claims " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// A picture decoded on the frame thread now, or taken from the pool that decoded it ahead;
// none, with one error line, when the file cannot be read.
std::optional<ReadyPicture> ReadyPictureOf(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<ReadyPicture> ready;
    bool paid = true;
    if (g_loading == PictureLoading::AHEAD) ready = PicturePool::Take(path, &paid);
    if (!ready) paid = true, ready = DecodePictureFile(path);
    // What the frame still paid for the picture, if anything: its decoding, or the wait for
    // the worker on it.
    if (paid && FrameNotes::Enabled()) FrameNotes::Note("pictures decoded", MillisecondsSince(start));
    if (!ready->picture) {
        Log::Error("Cannot read the texture " + path + ": " + ready->error);
        return std::nullopt;
    }
    return ready;
}

// A texture that holds only the size its file's header gives until its pixels are needed.
std::shared_ptr<Texture> DeferredTexture(const std::string& name, const std::string& path, std::string* error) {
    int width = 0, height = 0;
    if (!ReadPngSize(path, &width, &height, error)) return nullptr;
    auto texture = std::make_shared<Texture>();
    texture->name = name;
    texture->width = width;
    texture->height = height;
    texture->id = NextTextureId();
    texture->deferredFile = path;
    return texture;
}
}  // namespace

void SetPictureLoading(PictureLoading loading) {
    g_loading = loading;
    if (loading == PictureLoading::AHEAD)
        PicturePool::Start(PicturePool::AssetPictures(), PicturePool::DefaultThreads());
    else
        PicturePool::Stop();
}

std::shared_ptr<const Texture> LoadTexture(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const Texture>> cache;
    if (auto it = cache.find(name); it != cache.end()) {
        // One put off by an earlier run without a window is whole for a window's.
        if (it->second && g_loading != PictureLoading::ON_FIRST_NEED) it->second->EnsureDecoded();
        return it->second;
    }
    std::shared_ptr<const Texture>& slot = cache[name];  // a failure is remembered too: said once
    auto path = Assets::Find(name, ".png");
    if (!path) {
        Log::Error("Texture not found: " + name);
        return nullptr;
    }
    if (g_loading == PictureLoading::ON_FIRST_NEED) {
        std::string error;
        slot = DeferredTexture(name, *path, &error);
        if (!slot) Log::Error("Cannot read the texture " + *path + ": " + error);
        return slot;
    }
    if (std::optional<ReadyPicture> ready = ReadyPictureOf(*path))
        slot = TextureOf(name, std::move(*ready->picture), std::move(ready->mask));
    return slot;
}

// Every deferred texture is made by LoadTexture as a mutable object, so filling it in
// through a const view is sound; its name, size and id stay as they were.
void Texture::EnsureDecoded() const {
    if (deferredFile.empty()) return;
    auto& self = const_cast<Texture&>(*this);
    const std::string file = std::move(self.deferredFile);
    self.deferredFile.clear();
    std::optional<ReadyPicture> ready = ReadyPictureOf(file);
    if (!ready) return;
    // A file changed since its header was read keeps the size drawing has used all along.
    if (ready->picture->width != width || ready->picture->height != height) {
        Log::Error("Cannot read the texture " + file + ": its size changed since it was loaded");
        return;
    }
    self.pixels = std::move(ready->picture->pixels);
    TakeMask(self, std::move(ready->mask));
}

std::shared_ptr<const Texture> ReadTextureFile(const std::string& path, std::string* error) {
    if (g_loading == PictureLoading::ON_FIRST_NEED) {
        std::string why;
        std::shared_ptr<Texture> texture = DeferredTexture(path, path, &why);
        if (!texture && error) *error = why;
        return texture;
    }
    ReadyPicture ready = DecodePictureFile(path);
    if (!ready.picture) {
        if (error) *error = ready.error;
        return nullptr;
    }
    return TextureOf(path, std::move(*ready.picture), std::move(ready.mask));
}

namespace {
// Which pixels have ink and whether all are opaque.
PictureMask MaskOf(int width, int height, const std::vector<uint8_t>& pixels) {
    PictureMask mask;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) return mask;
    const size_t words = (static_cast<size_t>(width) + 63) / 64;
    mask.ink.assign(words * static_cast<size_t>(height), 0);
    mask.opaque = true;
    const uint8_t* alpha = pixels.data() + 3;
    for (int y = 0; y < height; ++y) {
        uint64_t* line = &mask.ink[static_cast<size_t>(y) * words];
        for (int x = 0; x < width; ++x, alpha += 4) {
            if (*alpha) line[x / 64] |= uint64_t{1} << (x % 64);
            mask.opaque = mask.opaque && *alpha == 255;
        }
    }
    return mask;
}

// The one colour a picture shows, if every pixel has it but for what its alpha hides: the
// soft edge of a shadow keeps only a rounded copy of its colour, and the error a pixel adds
// once blended (its colour's distance times its alpha) must stay within two levels.
std::optional<std::array<uint8_t, 3>> OneColour(const std::vector<uint8_t>& pixels) {
    double sum[3] = {0, 0, 0}, weight = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const double a = pixels[i + 3];
        for (int c = 0; c < 3; ++c) sum[c] += pixels[i + c] * a;
        weight += a;
    }
    if (weight <= 0) return std::nullopt;
    std::array<uint8_t, 3> colour{};
    for (int c = 0; c < 3; ++c) colour[c] = static_cast<uint8_t>(std::lround(sum[c] / weight));
    constexpr int kMaxBlendedError = 2;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(pixels[i + c] - colour[c]) * pixels[i + 3] > kMaxBlendedError * 255) return std::nullopt;
    return colour;
}

// Wholly transparent pixels take the mean colour of their inked neighbours (left, right, above,
// below). Only transparent pixels change, and only inked ones are read, so it can be done in place.
void BleedEdges(int w, int h, std::vector<uint8_t>& p) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p[(static_cast<size_t>(y) * w + x) * 4];
            if (px[3] != 0) continue;
            int r = 0, g = 0, b = 0, n = 0;
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const uint8_t* q = &p[(static_cast<size_t>(ny) * w + nx) * 4];
                if (q[3] == 0) continue;
                r += q[0], g += q[1], b += q[2], ++n;
            }
            if (n)
                px[0] = static_cast<uint8_t>(r / n), px[1] = static_cast<uint8_t>(g / n),
                px[2] = static_cast<uint8_t>(b / n);
        }
}
}  // namespace

PictureMask PrepareForFiltering(int width, int height, std::vector<uint8_t>& pixels) {
    PictureMask mask = MaskOf(width, height, pixels);
    if (mask.ink.empty()) return mask;  // no picture
    mask.prepared = true;
    if (mask.opaque) return mask;
    mask.oneColour = OneColour(pixels);
    if (!mask.oneColour) BleedEdges(width, height, pixels);
    return mask;
}

std::shared_ptr<Texture> MakeTexture(std::string name, int width, int height, std::vector<uint8_t> pixels) {
    PictureMask mask = PrepareForFiltering(width, height, pixels);
    return TextureOf(std::move(name), {width, height, std::move(pixels)}, std::move(mask));
}

// Every texture is made here as a mutable object, so freeing its pixels through a
// const view is sound; the rest of the picture's description stays.
std::vector<uint8_t> TakePixels(const Texture& texture) {
    return std::exchange(const_cast<Texture&>(texture).pixels, {});
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
              std::string* error) {
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "no picture to write";
        return false;
    }
    std::string bytes;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 4, pixels.data(), width * 4)) {
        if (error) *error = "cannot encode the picture";
        return false;
    }
    return Storage::WriteAllText(path, bytes, error);
}

int SpriteRenderer::MiddleCopies(float length) const {
    if (tile <= 0) return 1;
    const long copies = std::lround(std::fabs(length) / tile);
    return static_cast<int>(std::clamp(copies, 1L, static_cast<long>(kMaxTiles)));
}

// --- The draw list --------------------------------------------------------------
// Built afresh every frame from the whole scene, so the walk does as little per object as it
// can: drawing components are known by their kind (no cast), world matrices and the inked
// corners of cells are remembered on the objects and quads until they change, and the order
// is one integer per picture.

// What the draw list remembers on objects and quads between frames.
struct DrawListMemo {
    // The object's world matrix, multiplied out again only when its transform stamp moved
    // (a parent's change moves its children's stamps too).
    static const Mat4& World(const SceneObject& o, const Mat4& parentWorld) {
        const uint64_t stamp = o._transformStamp + 1;
        if (o._drawWorldStamp != stamp) {
            o._drawWorld = parentWorld * Mat4::TRS(o._localPosition, o._localRotation, o._localScale);
            o._drawWorldStamp = stamp;
        }
        return o._drawWorld;
    }

    // The matrix the object's pictures are drawn with, worked out by `place` again only when
    // its transform stamp moved or the view it is placed for changed (`view` counts views).
    template <class Place>
    static const Mat4& Placed(const SceneObject& o, uint64_t view, Place place) {
        const uint64_t stamp = o._transformStamp + 1;
        if (o._drawPlacedStamp != stamp || o._drawPlacedView != view) {
            o._drawPlaced = place();
            o._drawPlacedStamp = stamp;
            o._drawPlacedView = view;
        }
        return o._drawPlaced;
    }

    static auto& Ink(const QuadRenderer& q) { return q._ink; }
    static uint32_t DrawingComponents(const SceneObject& o) { return o._drawingComponents; }
};

namespace {
struct Entry {
    const Mat4* placed;  // the object's remembered matrix as drawn: objects stay put while the list is built
    const Component* renderer;
    Component::Drawing kind;
};

// The order of drawing in one integer: the render queue, then farther first; `index` (scene
// order) breaks ties, so the sort needs no stable buffer.
struct SortKey {
    uint64_t order;
    uint32_t index;
    friend bool operator<(const SortKey& a, const SortKey& b) {
        return a.order != b.order ? a.order < b.order : a.index < b.index;
    }
};

// Queue in the high half (ascending), depth in the low half (descending). Both zeros are one
// depth, as they compare equal; a float's bits, sign folded, grow with the float.
uint64_t OrderOf(int queue, float depth) {
    const uint32_t q = static_cast<uint32_t>(queue) ^ 0x80000000u;
    const uint32_t bits = std::bit_cast<uint32_t>(depth + 0.0f);
    const uint32_t ascending = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return uint64_t{q} << 32 | ~ascending;
}

// Kept between frames so that a warmed-up frame allocates nothing.
struct Scratch {
    std::vector<Entry> entries;
    std::vector<SortKey> keys;
    std::vector<SortKey> sorted;
    std::vector<uint32_t> lastOrder;  // last frame's entries, by index, in drawing order
    std::vector<GlyphQuad> glyphs;
};

// Sorts `keys` into `sorted`. From one frame to the next the scene mostly keeps its order (a
// troop walking past another swaps two), so the keys are laid out in last frame's order and
// put right by insertion, which costs about one comparison a key; a shuffle that takes many
// moves is handed to a full sort instead. Every key is unique, so both give the same order.
void SortKeys(Scratch& s) {
    const size_t n = s.keys.size();
    s.sorted.resize(n);
    bool sorted = false;
    if (s.lastOrder.size() == n) {
        for (size_t i = 0; i < n; ++i) s.sorted[i] = s.keys[s.lastOrder[i]];
        const size_t mostMoves = 8 * n + 64;
        size_t moves = 0;
        for (size_t i = 1; i < n && moves <= mostMoves; ++i) {
            const SortKey key = s.sorted[i];
            size_t j = i;
            for (; j > 0 && key < s.sorted[j - 1]; --j, ++moves) s.sorted[j] = s.sorted[j - 1];
            s.sorted[j] = key;
        }
        sorted = moves <= mostMoves;
    } else {
        std::copy(s.keys.begin(), s.keys.end(), s.sorted.begin());
    }
    if (!sorted) {
        std::sort(s.sorted.begin(), s.sorted.end());
        FrameNotes::Note("draw order sorted afresh");
    }
    s.lastOrder.resize(n);
    for (size_t i = 0; i < n; ++i) s.lastOrder[i] = s.sorted[i].index;
}

struct Rgba {
    uint8_t r, g, b, a;
};

uint8_t ToByte(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
Rgba ToRgba(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

class Collector {
public:
    Collector(Scratch& scratch, Vec3 forward, const Mat4& viewProjection, int width, int height, uint64_t viewCount)
        : _s(scratch), _forward(forward), _view(viewProjection), _width(width), _height(height), _viewCount(viewCount) {}

    // `level` counts the object's ancestors: a root and its children are placed on whole pixels
    // by their own place, the objects under a root's child by that child's.
    void Visit(const SceneObject& o, const Mat4& parentWorld, const Mat4& parentPlaced, int level) {
        if (!o.ActiveSelf()) return;
        const Mat4& world = DrawListMemo::World(o, parentWorld);
        const Mat4& placed = DrawListMemo::Placed(o, _viewCount, [&] {
            return level <= 1 ? PlacedOnWholePixels(world, _view, _width, _height)
                              : parentPlaced * Mat4::TRS(o.LocalPosition(), o.LocalRotation(), o.LocalScale());
        });
        const size_t components = DrawListMemo::DrawingComponents(o) ? o.ComponentCount() : 0;
        bool measured = false;
        float depth = 0;
        for (size_t i = 0; i < components; ++i) {
            const Component* c = o.ComponentAt(i);
            const Component::Drawing drawing = c->DrawingKind();
            if (drawing == Component::Drawing::NONE || !c->enabled) continue;
            int queue = 0;
            switch (drawing) {
                case Component::Drawing::QUAD: {
                    const auto* quad = static_cast<const QuadRenderer*>(c);
                    if (!quad->material || !quad->material->mainTexture) continue;
                    queue = quad->material->renderQueue;
                    break;
                }
                case Component::Drawing::SPRITE: {
                    const auto* sprite = static_cast<const SpriteRenderer*>(c);
                    if (!sprite->sprite) continue;
                    queue = sprite->renderQueue;
                    break;
                }
                case Component::Drawing::TEXT: {
                    const auto* text = static_cast<const TextMesh*>(c);
                    if (text->text.empty()) continue;
                    queue = text->renderQueue;
                    break;
                }
                case Component::Drawing::NONE:
                    continue;
            }
            if (!measured) {
                // Distance along the view, up to the eye's own (the same for everything): leaving
                // that out keeps pictures at equal depth in their order while the view pans.
                // The exact place orders them, so a snap never swaps two.
                depth = Vec3::Dot({world.m[3][0], world.m[3][1], world.m[3][2]}, _forward);
                measured = true;
            }
            _s.keys.push_back({OrderOf(queue, depth), static_cast<uint32_t>(_s.entries.size())});
            _s.entries.push_back({&placed, c, drawing});
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) Visit(*o.Child(i), world, placed, level + 1);
    }

private:
    Scratch& _s;
    Vec3 _forward;
    const Mat4& _view;
    int _width, _height;
    uint64_t _viewCount;
};

// --- Trimming a sheet cell to its ink
// A quad shows a whole cell of its texture, though most cells are largely transparent;
// drawing only the part with ink (and a margin for filtering) gives the same picture for far
// fewer pixels. Each cell is looked at once and remembered.

struct CellKey {
    uint64_t texture;
    float u0, v0, u1, v1;
    friend bool operator==(const CellKey&, const CellKey&) = default;
};

// Mixes the bits themselves (both zeros as one, since they compare equal): hashing each
// float through the library's byte hash cost more than the look-up.
struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        uint64_t h = k.texture * 0x9e3779b97f4a7c15u;
        for (float f : {k.u0, k.v0, k.u1, k.v1})
            h = (h ^ std::bit_cast<uint32_t>(f + 0.0f)) * 0x100000001b3u;
        return static_cast<size_t>(h ^ h >> 29);
    }
};

// The inked part of a cell as fractions of it (left, bottom, right, top); empty when right <= left.
struct Ink {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

constexpr size_t kMaxRememberedCells = 1 << 16;
constexpr int kInkMargin = 2;  // texels kept around the ink, so filtering at its edge stays whole

Ink FindInk(const Texture& t, float u0, float v0, float u1, float v1) {
    t.EnsureDecoded();
    const int w = t.width, h = t.height;
    const size_t words = t.InkWords();
    if (w <= 0 || h <= 0 || t.ink.size() != words * static_cast<size_t>(h)) return {};
    const auto column = [&](float u, bool up) {
        return std::clamp(static_cast<int>(up ? std::ceil(u * w) : std::floor(u * w)), 0, w);
    };
    const auto row = [&](float v, bool up) {  // rows run top first
        return std::clamp(static_cast<int>(up ? std::ceil((1 - v) * h) : std::floor((1 - v) * h)), 0, h);
    };
    const int x0 = column(u0, false), x1 = column(u1, true), y0 = row(v1, false), y1 = row(v0, true);
    int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y) {
        const uint64_t* line = &t.ink[static_cast<size_t>(y) * words];
        // The first and last inked pixel of the row within [x0, x1), a word at a time.
        int first = -1, last = -1;
        for (int x = x0; x < x1;) {
            const int word = x / 64, bit = x % 64, end = std::min(x1, (word + 1) * 64);
            uint64_t bits = line[word] >> bit;
            if (end - x < 64) bits &= (uint64_t{1} << (end - x)) - 1;
            if (bits) {
                if (first < 0) first = x + std::countr_zero(bits);
                last = x + 63 - std::countl_zero(bits);
            }
            x = end;
        }
        if (first < 0) continue;
        left = std::min(left, first), right = std::max(right, last);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (right < left) return {0, 0, 0, 0};
    left = std::max(x0, left - kInkMargin), right = std::min(x1 - 1, right + kInkMargin);
    top = std::max(y0, top - kInkMargin), bottom = std::min(y1 - 1, bottom + kInkMargin);
    const float du = u1 - u0, dv = v1 - v0;
    const auto fraction = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
    return {fraction((static_cast<float>(left) / w - u0) / du),
            fraction((1 - static_cast<float>(bottom + 1) / h - v0) / dv),
            fraction((static_cast<float>(right + 1) / w - u0) / du),
            fraction((1 - static_cast<float>(top) / h - v0) / dv)};
}

const Ink& InkOf(const Texture& t, float u0, float v0, float u1, float v1) {
    static std::unordered_map<CellKey, Ink, CellKeyHash> cells;
    const CellKey key{t.id, u0, v0, u1, v1};
    if (auto it = cells.find(key); it != cells.end()) return it->second;
    // Cells come from sheets, so there are few; uv that slides every frame is drawn whole instead.
    static const Ink kWhole;
    if (cells.size() >= kMaxRememberedCells) return kWhole;
    if (!FrameNotes::Enabled()) return cells.emplace(key, FindInk(t, u0, v0, u1, v1)).first->second;
    const auto start = std::chrono::steady_clock::now();
    const Ink& ink = cells.emplace(key, FindInk(t, u0, v0, u1, v1)).first->second;
    FrameNotes::Note("sheet cells trimmed to their ink",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ink;
}

// The ink of the quad's cell: what the quad remembers while it shows the same cell, else
// what the sheet's cells remember.
Ink InkOfQuad(const QuadRenderer& q, const Texture& t, float u0, float v0, float u1, float v1) {
    auto& memo = DrawListMemo::Ink(q);
    if (memo.texture != t.id || memo.u0 != u0 || memo.v0 != v0 || memo.u1 != u1 || memo.v1 != v1) {
        const Ink& ink = InkOf(t, u0, v0, u1, v1);
        memo = {t.id, u0, v0, u1, v1, ink.s0, ink.t0, ink.s1, ink.t1};
    }
    return {memo.s0, memo.t0, memo.s1, memo.t1};
}

class Emitter {
public:
    Emitter(DrawList& out, Scratch& scratch) : _out(out), _s(scratch) {}

    void Draw(const Entry& e) {
        const Mat4& m = *e.placed;
        switch (e.kind) {
            case Component::Drawing::QUAD:
                Quad(m, static_cast<const QuadRenderer&>(*e.renderer));
                break;
            case Component::Drawing::SPRITE:
                Sprite(m, static_cast<const SpriteRenderer&>(*e.renderer));
                break;
            case Component::Drawing::TEXT:
                Text(m, static_cast<const TextMesh&>(*e.renderer));
                break;
            case Component::Drawing::NONE:
                break;
        }
    }

private:
    void Quad(const Mat4& m, const QuadRenderer& q) {
        const Texture& texture = *q.material->mainTexture;
        const Rgba c = ToRgba(Multiply(q.material->color, q.color));
        // Corners in QuadUv's order: bottom-left, top-right, bottom-right, top-left.
        const QuadUv& uv = q.uv;
        const float uLeft = uv[0].x, uRight = uv[2].x, vBottom = uv[0].y, vTop = uv[3].y;
        const bool rectangle = uv[3].x == uLeft && uv[1].x == uRight && uv[2].y == vBottom &&
                               uv[1].y == vTop && uLeft != uRight && vBottom != vTop;
        if (!rectangle) {  // a turned or sheared cell is drawn whole
            Use(q.material->mainTexture);
            const Vec3 corners[4] = {m.MultiplyPoint({-0.5f, -0.5f, 0}), m.MultiplyPoint({0.5f, 0.5f, 0}),
                                     m.MultiplyPoint({0.5f, -0.5f, 0}), m.MultiplyPoint({-0.5f, 0.5f, 0})};
            for (int k : {0, 3, 1, 0, 1, 2}) Vertex(corners[k], uv[static_cast<size_t>(k)], c);
            _out.batches.back().vertexCount += 6;
            return;
        }
        const Ink ink = InkOfQuad(q, texture, std::min(uLeft, uRight), std::min(vBottom, vTop),
                                  std::max(uLeft, uRight), std::max(vBottom, vTop));
        if (ink.s1 <= ink.s0 || ink.t1 <= ink.t0) return;  // nothing but transparency
        // The ink in the quad's own terms: a mirrored cell has it on the other side.
        const float s0 = uRight > uLeft ? ink.s0 : 1 - ink.s1, s1 = uRight > uLeft ? ink.s1 : 1 - ink.s0;
        const float t0 = vTop > vBottom ? ink.t0 : 1 - ink.t1, t1 = vTop > vBottom ? ink.t1 : 1 - ink.t0;
        const auto u = [&](float s) { return uLeft + (uRight - uLeft) * s; };
        const auto v = [&](float t) { return vBottom + (vTop - vBottom) * t; };
        Use(q.material->mainTexture);
        Rect(m, {s0 - 0.5f, t0 - 0.5f}, {s1 - 0.5f, t1 - 0.5f}, {u(s0), v(t0)}, {u(s1), v(t1)}, c);
    }

    void Sprite(const Mat4& m, const SpriteRenderer& s) {
        Use(s.sprite);
        const Rgba c = ToRgba(s.color);
        const float x0 = -s.pivot.x * s.size.x, x1 = x0 + s.size.x;
        const float y0 = -s.pivot.y * s.size.y, y1 = y0 + s.size.y;
        if (!s.sliced || s.border <= 0 || s.pixelsPerUnit <= 0) {
            Rect(m, {x0, y0}, {x1, y1}, {0, 0}, {1, 1}, c);
            return;
        }
        // The borders keep their size; if the sprite is smaller than two borders they shrink
        // together, texture and all, so the corners never overlap.
        const float b = s.border / s.pixelsPerUnit;
        const float bx = std::min(b, std::fabs(s.size.x) * 0.5f),
                    by = std::min(b, std::fabs(s.size.y) * 0.5f);
        const float ub =
            std::min(0.5f, s.border / static_cast<float>(std::max(1, s.sprite->width)) * (bx / b));
        const float vb =
            std::min(0.5f, s.border / static_cast<float>(std::max(1, s.sprite->height)) * (by / b));
        const float xs[4] = {x0, x0 + bx, x1 - bx, x1}, ys[4] = {y0, y0 + by, y1 - by, y1};
        const float us[4] = {0, ub, 1 - ub, 1}, vs[4] = {0, vb, 1 - vb, 1};
        // A tiled middle (and the edges beside it) is cut into whole copies of its texture.
        const int nx[3] = {1, s.MiddleCopies(xs[2] - xs[1]), 1};
        const int ny[3] = {1, s.MiddleCopies(ys[2] - ys[1]), 1};
        // The k-th of n cuts from a to b, landing exactly on both ends.
        const auto cut = [](float a, float b, int k, int n) {
            return k == 0 ? a : k == n ? b : a + (b - a) * k / n;
        };
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                for (int tj = 0; tj < ny[j]; ++tj)
                    for (int ti = 0; ti < nx[i]; ++ti)
                        Rect(m, {cut(xs[i], xs[i + 1], ti, nx[i]), cut(ys[j], ys[j + 1], tj, ny[j])},
                             {cut(xs[i], xs[i + 1], ti + 1, nx[i]), cut(ys[j], ys[j + 1], tj + 1, ny[j])},
                             {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
    }

    void Text(const Mat4& m, const TextMesh& t) {
        const Font* font = Font::Get(t.fontSize, t.bold);
        if (!font) return;
        LayoutText(*font, t.text, t.color, t.anchor, _s.glyphs);
        if (_s.glyphs.empty()) return;
        Use(font->Atlas());
        const float k = t.characterSize;
        for (const GlyphQuad& g : _s.glyphs) Rect(m, g.min * k, g.max * k, g.uvMin, g.uvMax, ToRgba(g.color));
    }

    // Starts a new batch unless the last one already draws with `texture`.
    void Use(const std::shared_ptr<const Texture>& texture) {
        if (!_out.batches.empty() && _out.batches.back().texture->id == texture->id) return;
        _out.batches.push_back({texture, static_cast<uint32_t>(_out.vertices.size()), 0});
    }

    void Rect(const Mat4& m, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, Rgba c) {
        const Vec3 bl = m.MultiplyPoint({lo.x, lo.y, 0}), tr = m.MultiplyPoint({hi.x, hi.y, 0});
        const Vec3 br = m.MultiplyPoint({hi.x, lo.y, 0}), tl = m.MultiplyPoint({lo.x, hi.y, 0});
        Vertex(bl, uvLo, c);
        Vertex(tl, {uvLo.x, uvHi.y}, c);
        Vertex(tr, uvHi, c);
        Vertex(bl, uvLo, c);
        Vertex(tr, uvHi, c);
        Vertex(br, {uvHi.x, uvLo.y}, c);
        _out.batches.back().vertexCount += 6;
    }

    void Vertex(Vec3 p, Vec2 uv, Rgba c) {
        _out.vertices.push_back({p.x, p.y, p.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }

    DrawList& _out;
    Scratch& _s;
};

// The world lands on the screen offset by whole pixels only: a pan then moves every picture
// by whole pixels, so textures do not shimmer as the view glides and a window can scroll
// the last picture instead of drawing it again. (At most half a pixel from the exact place.)
void SnapToPixels(Mat4& viewProjection, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const float halfW = 0.5f * static_cast<float>(width), halfH = 0.5f * static_cast<float>(height);
    viewProjection.m[3][0] = std::round(viewProjection.m[3][0] * halfW) / halfW;
    viewProjection.m[3][1] = std::round(viewProjection.m[3][1] * halfH) / halfH;
}
}  // namespace

Mat4 PlacedOnWholePixels(const Mat4& world, const Mat4& view, int width, int height) {
    const Mat4& m = view;
    if (width <= 0 || height <= 0 || m.m[0][3] != 0 || m.m[1][3] != 0 || m.m[2][3] != 0 || m.m[3][3] != 1)
        return world;
    const float halfW = 0.5f * static_cast<float>(width), halfH = 0.5f * static_cast<float>(height);
    const Vec3 at{world.m[3][0], world.m[3][1], world.m[3][2]};
    // The origin across and up the screen in pixels, leaving out the view's offset: that is
    // whole pixels, so the nearest whole pixel stays the same one as the view pans.
    const float x = (m.m[0][0] * at.x + m.m[1][0] * at.y + m.m[2][0] * at.z) * halfW + halfW;
    const float y = (m.m[0][1] * at.x + m.m[1][1] * at.y + m.m[2][1] * at.z) * halfH + halfH;
    // The point at the origin's height that the view shows there: found from the pixel and the
    // height alone, so an object that moves within the pixel gets the very same place.
    const float bx = (std::round(x) - halfW) / halfW - m.m[1][0] * at.y;
    const float by = (std::round(y) - halfH) / halfH - m.m[1][1] * at.y;
    const float det = m.m[0][0] * m.m[2][1] - m.m[2][0] * m.m[0][1];
    const float size = std::fabs(m.m[0][0] * m.m[2][1]) + std::fabs(m.m[2][0] * m.m[0][1]);
    if (!(std::fabs(det) > 1e-4f * size)) return world;
    Mat4 placed = world;
    placed.m[3][0] = (bx * m.m[2][1] - m.m[2][0] * by) / det;
    placed.m[3][2] = (m.m[0][0] * by - m.m[0][1] * bx) / det;
    return placed;
}

void BuildDrawList(const Camera& camera, DrawList& out) {
    static Scratch scratch;
    out.Clear();
    scratch.entries.clear();
    scratch.keys.clear();
    out.viewProjection = camera.Projection() * camera.WorldToCamera();
    SnapToPixels(out.viewProjection, camera.PixelWidth(), camera.PixelHeight());
    if (!Engine::HasCurrent()) return;

    // Places on whole pixels hold for a view that only moves (they leave its offset out): a
    // view seen another way, or another screen, places everything afresh.
    static Mat4 lastView;
    static int lastWidth = -1, lastHeight = -1;
    static uint64_t viewCount = 0;
    Mat4 view = out.viewProjection;
    view.m[3][0] = view.m[3][1] = view.m[3][2] = 0;
    if (std::memcmp(&view, &lastView, sizeof view) != 0 || camera.PixelWidth() != lastWidth ||
        camera.PixelHeight() != lastHeight) {
        lastView = view, lastWidth = camera.PixelWidth(), lastHeight = camera.PixelHeight();
        ++viewCount;
    }
    const SceneObject& eye = camera.Owner();
    Collector collector(scratch, eye.WorldRotation() * Vec3{0, 0, 1}, out.viewProjection, camera.PixelWidth(),
                        camera.PixelHeight(), viewCount);
    const Engine& engine = Engine::Current();
    for (size_t i = 0; i < engine.RootCount(); ++i)
        collector.Visit(*engine.Root(i), Mat4::Identity(), Mat4::Identity(), 0);

    SortKeys(scratch);
    Emitter emitter(out, scratch);
    for (const SortKey& key : scratch.sorted) emitter.Draw(scratch.entries[key.index]);
}

// --- Picking by picture -----------------------------------------------------------

namespace {
// Where a ray meets a quad, in the quad's own terms: (s, t) from its bottom-left corner, each
// in [0, 1) inside it. False when it meets the quad's plane behind the ray's origin, outside
// the quad, or not at all (a quad seen edge-on or squashed flat).
bool QuadPointOnRay(const Mat4& world, const Ray& ray, Vec2* st) {
    const Vec3 centre = world.MultiplyPoint({0, 0, 0});
    const Vec3 ax = world.MultiplyVector({1, 0, 0}), ay = world.MultiplyVector({0, 1, 0});
    // centre + x ax + y ay = origin + distance dir, solved for (x, y, distance) by Cramer's rule.
    const Vec3 back = -ray.direction, r = ray.origin - centre;
    const Vec3 ayBack = Vec3::Cross(ay, back);
    const float det = Vec3::Dot(ax, ayBack);
    if (!(std::fabs(det) > 1e-6f * ax.Magnitude() * ay.Magnitude())) return false;
    const float distance = Vec3::Dot(ax, Vec3::Cross(ay, r)) / det;
    if (distance < 0) return false;
    const float s = Vec3::Dot(r, ayBack) / det + 0.5f, t = Vec3::Dot(ax, Vec3::Cross(r, back)) / det + 0.5f;
    if (!(s >= 0 && s < 1 && t >= 0 && t < 1)) return false;
    *st = {s, t};
    return true;
}

// The texture coordinates at (s, t) of a quad: it is drawn as two triangles split from its
// bottom-left to its top-right corner, each spreading its corners' coordinates evenly.
Vec2 UvAt(const QuadUv& uv, Vec2 st) {
    const Vec2 bl = uv[0], tr = uv[1], br = uv[2], tl = uv[3];
    return st.y >= st.x ? bl + (tr - tl) * st.x + (tl - bl) * st.y : bl + (br - bl) * st.x + (tr - br) * st.y;
}

bool InkedAt(const Texture& t, Vec2 uv) {
    t.EnsureDecoded();
    const int w = t.width, h = t.height;
    const size_t words = t.InkWords();
    if (w <= 0 || h <= 0 || t.ink.size() != words * static_cast<size_t>(h)) return false;
    const int x = static_cast<int>(std::clamp(std::floor(uv.x * static_cast<float>(w)), 0.0f, w - 1.0f));
    const int y = static_cast<int>(std::clamp(std::floor((1 - uv.y) * static_cast<float>(h)), 0.0f, h - 1.0f));
    return (t.ink[static_cast<size_t>(y) * words + static_cast<size_t>(x) / 64] >> (x % 64)) & 1;
}

// Where a renderer comes in the draw list's walk of the scene, as numbers that compare in the
// walk's order: the root's place among the engine's roots, then at each level down the child's
// place counted after its parent's components (an object's renderers are drawn before its
// children's), and last the renderer's place among its object's components.
void ScenePlace(const Component& c, std::vector<size_t>& place) {
    place.clear();
    const SceneObject& o = c.Owner();
    for (size_t i = 0; i < o.ComponentCount(); ++i)
        if (o.ComponentAt(i) == &c) place.push_back(i);
    const Engine& engine = Engine::Current();
    for (const SceneObject* child = &o; child; child = child->Parent()) {
        const SceneObject* parent = child->Parent();
        const size_t count = parent ? parent->ChildCount() : engine.RootCount();
        for (size_t i = 0; i < count; ++i)
            if ((parent ? parent->Child(i) : engine.Root(i)) == child)
                place.push_back(parent ? parent->ComponentCount() + i : i);
    }
    std::reverse(place.begin(), place.end());
}

// Whether `a` is drawn after (over) `b`, both of them drawn.
bool DrawnOver(const QuadRenderer& a, float depthA, const QuadRenderer& b, float depthB) {
    if (a.material->renderQueue != b.material->renderQueue)
        return a.material->renderQueue > b.material->renderQueue;
    if (depthA != depthB) return depthA < depthB;
    // Equal in queue and depth the walk decides; that is rare enough to work out afresh.
    std::vector<size_t> placeA, placeB;
    ScenePlace(a, placeA);
    ScenePlace(b, placeB);
    return std::lexicographical_compare(placeB.begin(), placeB.end(), placeA.begin(), placeA.end());
}
}  // namespace

int FrontQuadWithInkAt(const Camera& camera, Vec2 screen, std::span<const QuadRenderer* const> quads) {
    const Ray ray = camera.ScreenPointToRay(screen);
    const Vec3 forward = camera.Owner().WorldRotation() * Vec3{0, 0, 1};
    int front = -1;
    float frontDepth = 0;
    for (size_t i = 0; i < quads.size(); ++i) {
        const QuadRenderer* q = quads[i];
        if (!q || !q->enabled || !q->material || !q->material->mainTexture) continue;
        if (ToRgba(Multiply(q->material->color, q->color)).a == 0 || !q->Owner().ActiveInHierarchy()) continue;
        const Mat4 world = q->Owner().LocalToWorld();
        Vec2 st;
        if (!QuadPointOnRay(world, ray, &st) || !InkedAt(*q->material->mainTexture, UvAt(q->uv, st))) continue;
        // As the draw list measures depth: the object's place along the view.
        const float depth = Vec3::Dot({world.m[3][0], world.m[3][1], world.m[3][2]}, forward);
        if (front < 0 || DrawnOver(*q, depth, *quads[static_cast<size_t>(front)], frontDepth)) {
            front = static_cast<int>(i);
            frontDepth = depth;
        }
    }
    return front;
}

// How far apart (in pixels) a quad's corners may be and still be taken as one column or row.
constexpr float kSameLine = 1.0f / 64;

bool ExactlyUpright(const DrawVertex* v) {
    return v[0].x == v[1].x && v[2].x == v[5].x && v[0].y == v[5].y && v[1].y == v[2].y && v[0].u == v[1].u &&
           v[2].u == v[5].u && v[0].v == v[5].v && v[1].v == v[2].v &&
           std::memcmp(&v[0], &v[3], sizeof(DrawVertex)) == 0 && std::memcmp(&v[2], &v[4], sizeof(DrawVertex)) == 0;
}

bool CutQuad(const DrawVertex* quad, float x0, float y0, float x1, float y1, DrawVertex* out) {
    const DrawVertex* v = quad;
    if (!ExactlyUpright(v)) return false;
    // The span a..b (either way round) cut to lo..hi, and where the cut ends lie along it.
    struct Cut {
        float a, b, ta, tb;
    };
    const auto cut = [](float a, float b, float lo, float hi) -> Cut {
        lo = std::max(std::min(a, b), lo);
        hi = std::min(std::max(a, b), hi);
        if (!(lo < hi)) return {a, a, 0, 0};
        const float na = a < b ? lo : hi, nb = a < b ? hi : lo;
        return {na, nb, (na - a) / (b - a), (nb - a) / (b - a)};
    };
    const Cut x = cut(v[0].x, v[2].x, x0, x1), y = cut(v[0].y, v[1].y, y0, y1);
    const float u0 = v[0].u + (v[2].u - v[0].u) * x.ta, u1 = v[0].u + (v[2].u - v[0].u) * x.tb;
    const float t0 = v[0].v + (v[1].v - v[0].v) * y.ta, t1 = v[0].v + (v[1].v - v[0].v) * y.tb;
    const bool empty = x.a == x.b || y.a == y.b;  // then all six corners in one place
    DrawVertex corners[4];
    for (int k = 0; k < 4; ++k) {
        const bool right = !empty && (k == 2 || k == 3), top = !empty && (k == 1 || k == 2);
        corners[k] = v[0];
        corners[k].x = right ? x.b : x.a;
        corners[k].y = top ? y.b : y.a;
        corners[k].u = right ? u1 : u0;
        corners[k].v = top ? t1 : t0;
    }
    for (int k : {0, 1, 2}) out[k] = corners[k];
    out[3] = corners[0];
    out[4] = corners[2];
    out[5] = corners[3];
    return true;
}

void PlaceOnPixels(const DrawList& list, int width, int height, std::vector<DrawVertex>& out,
                   const std::function<void(size_t batch, std::span<DrawVertex> vertices)>& squared) {
    out.resize(list.vertices.size());
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const auto place = [&](const Mat4& m, const DrawVertex& v, DrawVertex& o) {
        const float x = m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z + m.m[3][0];
        const float y = m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z + m.m[3][1];
        const float cw = m.m[0][3] * v.x + m.m[1][3] * v.y + m.m[2][3] * v.z + m.m[3][3];
        o = v;
        o.x = (x / cw * 0.5f + 0.5f) * w;
        o.y = (y / cw * 0.5f + 0.5f) * h;
        o.z = 0;
    };
    const auto grid = [](float a) { return std::round(a * 256) / 256; };
    for (size_t b = 0; b < list.batches.size(); ++b) {
        const Mat4& m = b < list.uiFirstBatch ? list.viewProjection : list.uiProjection;
        const DrawBatch& batch = list.batches[b];
        const uint32_t end = batch.firstVertex + batch.vertexCount;
        for (uint32_t q = batch.firstVertex; q + 6 <= end; q += 6) {
            // A quad's corners go bottom-left, top-left, top-right, bottom-left, top-right,
            // bottom-right.
            const DrawVertex* v = &list.vertices[q];
            DrawVertex* o = &out[q];
            for (int k = 0; k < 6; ++k) place(m, v[k], o[k]);
            const auto same = [](float a, float b) { return std::fabs(a - b) <= kSameLine; };
            const bool upright = same(o[0].x, o[1].x) && same(o[2].x, o[5].x) && same(o[0].y, o[5].y) &&
                                 same(o[1].y, o[2].y) && !same(o[0].x, o[2].x) && !same(o[0].y, o[1].y) &&
                                 std::memcmp(&v[0], &v[3], sizeof(DrawVertex)) == 0 &&
                                 std::memcmp(&v[2], &v[4], sizeof(DrawVertex)) == 0;
            if (!upright) continue;
            // Squared on the corners' first places.
            o[0].x = o[1].x = grid(o[0].x);
            o[2].x = o[5].x = grid(o[2].x);
            o[0].y = o[5].y = grid(o[0].y);
            o[1].y = o[2].y = grid(o[1].y);
            o[3] = o[0];
            o[4] = o[2];
        }
        if (squared) squared(b, std::span(out).subspan(batch.firstVertex, batch.vertexCount));
        for (uint32_t q = batch.firstVertex; q + 6 <= end; q += 6) {
            DrawVertex square[6];
            std::copy(&out[q], &out[q] + 6, square);
            CutQuad(square, 0, 0, w, h, &out[q]);  // leaves any other quad as it is
        }
    }
}
