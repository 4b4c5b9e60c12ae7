// OpenGL 3.3 core drawing through libepoxy, or WebGL2 (OpenGL ES 3.0) in the browser build
// (STOCKADE_GLES): shader, vertex buffer, texture cache, read-back.
#include "host/backends/gl/gl_renderer.h"

#ifdef STOCKADE_GLES
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "host/backends/gl/scaled_cells.h"
#include "host/frame_damage.h"
#include "host/frame_notes.h"
#include "host/log.h"
#include "host/render.h"

namespace {
// The shaders' first lines: the language of the target, and on OpenGL ES the precision a
// picture's coordinates need (big sheets are finer than medium precision).
#ifdef STOCKADE_GLES
constexpr const char* kShaderHeader = "#version 300 es\nprecision highp float;\n";
#else
constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

// The vertex shader hands on the colour before the texture coordinates: the other way round,
// the software rasteriser's quick path for rectangles (see PlaceOnPixels) takes them for each
// other and fills whole tiles with the coordinates as colours.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vUv;
void main() {
    // Pictures are stored top row first, so the first row uploaded is the top one.
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uTint;  // the colour of a one-colour picture kept as its alpha alone; else white
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * uTint * vColor; }
)";

// The same for quads drawn as their pictures are, untinted: on a software rasteriser the
// multiplies by white cost a tenth of a crowded frame.
constexpr const char* kPlainFragmentShader = R"(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";

// And for quads of a picture that is white all over (a veil, a bar): their colour alone. On a
// software rasteriser, filtering a picture of two texels stretched over the screen costs
// three times what filling it with a colour does.
constexpr const char* kSolidFragmentShader = R"(
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// A kept picture copied or drawn scaled: corners already in clip space, texels as they are. The
// software rasteriser takes a program that only samples one picture, opaque, for a copy of
// memory where it can, and runs the general one's multiplies on every pixel otherwise.
constexpr const char* kCopyVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    gl_Position = vec4(aPosition, 1.0);
}
)";

constexpr const char* kCopyFragmentShader = R"(
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";

constexpr uint64_t kSweepEveryFrames = 300;  // how often memory nothing needs any more is freed
// As many pictures or more uploaded in one frame: a new scene came into view (a troop turning
// to a new facing brings one), and the memory copies it let go of can go back to the system.
constexpr int kUploadsOfANewScene = 8;

struct GpuTexture {
    GLuint name = 0;
    bool opaque = false;                  // no pixel lets anything through: drawn without blending
    // The longest run of rows in which no pixel lets anything through, as texture coordinates
    // (v from the bottom, a texel in from each end for filtering); empty when none.
    float opaqueV0 = 1, opaqueV1 = 0;
    float tint[4] = {1, 1, 1, 1};         // a one-colour picture's colour (its texels are alpha only)
    // On a software rasteriser: every texel opaque white, so it is drawn in its quads' colour.
    bool whiteAllOver = false;
    std::weak_ptr<const Texture> source;  // expired once nobody draws with the picture any more
};

// Whether a shader or a program came out as asked (`status`), else the driver's reason in `error`.
template <typename Query, typename Log>
bool Made(GLuint object, GLenum status, Query query, Log log, const char* failure, std::string* error) {
    GLint ok = 0;
    query(object, status, &ok);
    if (ok) return true;
    char text[1024] = {};
    log(object, static_cast<GLsizei>(sizeof text), nullptr, text);
    *error = std::string(failure) + text;
    return false;
}

GLuint Compile(GLenum type, const char* source, std::string* error) {
    GLuint shader = glCreateShader(type);
    const char* parts[] = {kShaderHeader, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    if (Made(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "the shader does not compile: ", error))
        return shader;
    glDeleteShader(shader);
    return 0;
}

// A program of the two shaders, or 0 with the reason in `error`.
GLuint Link(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (Made(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "the shader does not link: ", error))
        return program;
    glDeleteProgram(program);
    return 0;
}

// The world's picture as last drawn, kept off screen: a frame redraws only what changed in it
// (and moves it along when the view pans), copies it to the screen and draws the interface
// over it. On a software rasteriser, where every pixel drawn costs, a base at rest or a pan
// costs a fraction of drawing it whole.
struct KeptPicture {
    GLuint framebuffer = 0;
    GLuint color = 0;
    int width = 0, height = 0;
};

// Frames the interface's first quads must stay as they are before they are kept in a picture
// (a window that came up and rests), and the share of the screen they must cover to be worth it.
constexpr int kSteadyFrames = 8;
constexpr float kWorthKeeping = 0.25f;
// Frames the world's first quads must stay as they are, the view resting, before they are kept
// in a picture of their own.
constexpr int kSteadyGroundFrames = 30;
// Frames over which more of them must stay as they are, and how many more, for a kept ground to
// be made again with them.
constexpr int kGrowGroundFrames = 120;
constexpr size_t kGroundGrowth = 8;
constexpr size_t kGroundSlack = 16;
// How far the view may move from where the kept ground was drawn, in pixels across or up, and
// the ground still be kept (read that far off): a camera shaken as buildings fall moves a few
// pixels each way every frame, and the ground, one turned quad, is slow to draw anywhere.
constexpr int kMostGroundShift = 64;
// Frames a zoom's view must rest before the world is drawn sharp again, and the bands (frames)
// that drawing takes.
constexpr int kSettleFrames = 2;
constexpr int kSharpBands = 6;
// Vertices a software rasteriser is handed before it is told to start on them.
// (A thousand quads: in parts of 500, 1,000, 2,000 and all at once, the attack's median frame
// took 16.7-17.5, 15.4-16.0, 15.6 and 18.3-20.5 ms in runs by turns.)
constexpr uint32_t kVerticesAPart = 6000;
// The most vertices one draw hands a software rasteriser: it takes two triangles as one
// rectangle only within a part of its own, which holds 4,096 vertices at most, and whole quads.
constexpr uint32_t kMostVerticesADraw = 4092;
// The oldest back buffer whose changes since are followed; an older one is redrawn whole.
constexpr int kAges = 3;

bool SameView(const Mat4& a, const Mat4& b) { return std::memcmp(&a, &b, sizeof(Mat4)) == 0; }
// Whether two views draw the world at one scale, seen the same way (they may differ by a pan).
bool SameScale(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            if (a.m[c][r] != b.m[c][r]) return false;
    return true;
}

// How one orthographic view's clip space maps onto another's that sees the world the same way
// but for a scale and a move across the screen (a zoom): x' = scale.x * x + offset.x.
struct ClipMap {
    Vec2 scale, offset;
};
std::optional<ClipMap> MapBetween(const Mat4& from, const Mat4& to) {
    for (const Mat4* m : {&from, &to})
        if (m->m[0][3] != 0 || m->m[1][3] != 0 || m->m[2][3] != 0 || m->m[3][3] != 1) return std::nullopt;
    ClipMap map;
    for (int row = 0; row < 2; ++row) {
        int big = 0;
        for (int c = 1; c < 3; ++c)
            if (std::fabs(from.m[c][row]) > std::fabs(from.m[big][row])) big = c;
        if (from.m[big][row] == 0) return std::nullopt;
        const float k = to.m[big][row] / from.m[big][row];
        if (!(k > 0)) return std::nullopt;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(to.m[c][row] - k * from.m[c][row]) > 1e-4f * std::fabs(to.m[big][row])) return std::nullopt;
        (row == 0 ? map.scale.x : map.scale.y) = k;
        (row == 0 ? map.offset.x : map.offset.y) = to.m[3][row] - k * from.m[3][row];
    }
    return map;
}

// Whether no two of the rectangles overlap.
bool Apart(std::span<const ScreenRect> rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (rects[i].Overlaps(rects[j])) return false;
    return true;
}

// Clip space from the window's pixels, for vertices PlaceOnPixels placed (a window of no size,
// minimised, has nothing placed in it).
Mat4 PixelsToClip(int width, int height) {
    Mat4 m;
    m.m[0][0] = 2.0f / static_cast<float>(std::max(width, 1));
    m.m[1][1] = 2.0f / static_cast<float>(std::max(height, 1));
    m.m[3][0] = m.m[3][1] = -1;
    return m;
}
}  // namespace

struct GlRenderer::State {
    GLuint program = 0;
    GLuint copyProgram = 0;  // kept pictures drawn as they are (kCopyFragmentShader)
    // On a software rasteriser, quads whose picture and vertices are all white are drawn with
    // kPlainFragmentShader, and quads of a picture white all over with kSolidFragmentShader,
    // each through pixelsToClip alone. `shading`: the program in use.
    GLuint plainProgram = 0, solidProgram = 0;
    GLint plainViewProjectionAt = -1, solidViewProjectionAt = -1;
    enum class Shading { TINTED, PLAIN, SOLID };
    Shading shading = Shading::TINTED;
    void Shade(Shading shading);
    GLuint ProgramOf(Shading s) const {
        return s == Shading::PLAIN ? plainProgram : s == Shading::SOLID ? solidProgram : program;
    }
    GLint viewProjectionAt = -1;
    GLint tintAt = -1;
    float tint[4] = {1, 1, 1, 1};  // the tint the program holds now
    std::optional<Mat4> projection;  // the projection the program holds now
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    size_t bufferBytes = 0;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<uint64_t, bool> rejected;  // pictures that cannot be drawn, said once
    uint64_t frame = 0;
    int width = 0, height = 0;
    GLint minFilter = GL_LINEAR_MIPMAP_LINEAR;
    bool blending = true;
    bool mipmaps = true;
    int uploaded = 0;  // pictures that went to the GPU this frame
    bool trimDue = false;  // memory was let go that the system may have back
    // The kept picture and a second one a pan moves it into; `current` is the one kept.
    KeptPicture pictures[2];
    int current = 0;
    // The kept picture with the interface's first `underQuads` quads over it, while they stay
    // as they are (the veil and panel of a window whose list scrolls): what changes over them
    // is drawn on it instead of on the world. 0: not in use.
    KeptPicture under;
    size_t underQuads = 0;
    size_t steadyQuads = 0;  // the first quads that stayed as they are for `steadyFrames`
    int steadyFrames = 0;
    // The world's first `groundQuads` quads drawn alone over the clear colour, while they stay
    // as they are and the view rests: the ground and what lies flat on it under everything that
    // moves. A damaged rectangle of the world starts from it rather than from the clear colour,
    // and draws only the quads after them. 0: not in use.
    KeptPicture ground;
    size_t groundQuads = 0;
    // How far the view moved since the kept ground was drawn: its pixel (x, y) shows the
    // screen's (x + groundX, y + groundY). The rest of the screen it does not show.
    int groundX = 0, groundY = 0;
    void DrawGroundBeyond(const DrawList& list, const ScreenRect& r, int dx, int dy);
    size_t steadyGround = 0;  // the first quads that stayed as they are for `steadyGroundFrames`
    int steadyGroundFrames = 0;
    uint64_t groundFollowed = 0;  // the last frame whose damage the ground was checked against
    // Copies of kept pictures' rectangles, pixel for pixel, drawn as quads: the ground's into
    // the world's, the world's (or the one under the interface) onto the screen, the world's
    // under the interface. A blit would change the framebuffer twice each time, and a software
    // rasteriser then finishes its work at once, waking its threads twice for every rectangle.
    struct Copies {
        GLuint buffer = 0;
        std::vector<DrawVertex> quads;  // six vertices a rectangle, in the order asked for
    };
    Copies groundCopies, screenCopies, underCopies;
    GLuint exactSampler = 0;  // nearest texels: a copy drawn 1:1 takes every pixel as it is
    // Tiles of the kept picture that do not show the world as it is (FrameDamage's tiles, 1:
    // out of date), and this frame's tiles wholly under an opaque picture of the interface
    // (a curtain, a window's panel): the world is not drawn there while it stays hidden, and
    // what it skipped is drawn once it shows (the curtain opening over a new base draws the
    // base a strip a frame).
    std::vector<uint8_t> stale, covered, worldTiles;
    bool anyStale = false;
    std::vector<ScreenRect> worldRects;  // what this frame redrew of the world (when not whole)
    bool scrolledSinceSweep = false;
    FrameDamage damage;  // the world's
    FrameDamage interfaceDamage{FrameDamage::Layer::INTERFACE};
    bool redrawAll = false;  // STOCKADE_REDRAW_ALL set: every frame drawn whole (to rule damage out)
    // The view the kept picture shows the world from, and the last frame's.
    Mat4 keptView, lastView;
    bool keptValid = false;
    // A zoom under way draws the kept picture scaled until the view rests.
    bool zooming = false;
    int restingFrames = 0;
    GLuint scaledQuad = 0;  // the vertex buffer of the scaled picture's quad
    // The sharp picture a zoom draws a band a frame: the frame's world and its vertex buffer.
    bool sharpening = false;
    int sharpBand = 0;
    DrawList sharpList;
    GLuint sharpBuffer = 0;
    // What each of the last frames presented changed on the screen, newest first: tiles as
    // FrameDamage's, or whole. A back buffer that holds an older frame needs their changes too.
    std::array<std::vector<uint8_t>, kAges> shown;
    std::array<bool, kAges> shownWhole{true, true, true};
    std::vector<uint8_t> screenTiles;
    std::vector<ScreenRect> screenRects;  // what the last frame changed on the screen
    bool software = false;
    // On a software rasteriser the vertices go as PlaceOnPixels placed them, drawn through
    // `pixelsToClip` (see there): the frame's list's are kept for DrawPieces to cut.
    std::vector<DrawVertex> placed, placedSharp;
    Mat4 pixelsToClip;
    void UploadVertices(const DrawList& list, GLenum usage, size_t bytes, std::vector<DrawVertex>& placing);
    // There, too, the world's pictures drawn at other sizes than their own are drawn from copies
    // at those sizes (see ScaledCells), while the view keeps its scale: `scaledBatches` marks
    // the batches of `scaledList` (the frame's) drawn from the atlas. `cellSources`: the batch
    // each of the frame's new copies is of.
    ScaledCells cells;
    KeptPicture cellAtlas;
    bool cellAtlasRefused = false;
    GLuint cellBuffer = 0;
    const DrawList* scaledList = nullptr;
    // kFromCopiesBlended: a turned quad among them is drawn as the rectangle around it, whose
    // corners are transparent even where its picture is opaque.
    enum : uint8_t { kAsThey, kFromCopies, kFromCopiesBlended };
    std::vector<uint8_t> scaledBatches;
    std::vector<ScaledCells::Slot> cellSlots;
    std::vector<size_t> cellSources;
    std::vector<DrawVertex> cellQuads;
    bool StartCells();
    void ScaleCells(const DrawList& list, size_t batch, std::span<DrawVertex> vertices, bool copies);
    void DrawNewCells(const DrawList& list);

    bool UpdateKeptPicture(const DrawList& list, const Mat4& previousView);
    void KeepGround(const DrawList& list, bool resting);
    bool Cover(const DrawList& list);
    void DrawWorldWithin(const DrawList& list, const std::vector<ScreenRect>& rects);
    bool Compose(const DrawList& list, bool whole, int backBufferAge);
    void Presented(bool whole);
    std::optional<ClipMap> Zoom(const DrawList& list, Mat4& previousView, bool& ended);
    void DrawSharpBand();
    void DrawScaled(const DrawList& list, const ClipMap& map);
    void DrawPicture(const KeptPicture& picture, float x0, float y0, float x1, float y1);
    void PrepareCopies(Copies& copies, std::span<const ScreenRect> rects, int fromX = 0, int fromY = 0);
    void PatchRects(const DrawList& list, Copies& copies, const KeptPicture& from, std::span<const ScreenRect> rects,
                    const FrameDamage& layer, size_t fromQuad, size_t toQuad = SIZE_MAX, int fromX = 0, int fromY = 0);
    void DrawKeptQuad(GLuint buffer, GLint first, const KeptPicture& picture, GLuint sampler, GLsizei quads = 1);
    void WarmCopies();
    static void Copy(GLuint from, GLuint to, const ScreenRect& r, int dx, int dy);
    void SetAttributes();
    void SetTint(const float colour[4]);
    void SetBlending(bool on);
    void Clear(const DrawList& list);
    void DrawBatches(const DrawList& list, size_t from, size_t to);
    void DrawWithin(const DrawList& list, const ScreenRect& rect, const FrameDamage& layer, bool clear,
                    size_t fromQuad = 0, size_t toQuad = SIZE_MAX, size_t onlyBatch = SIZE_MAX);
    void DrawPieces(const DrawList& list, std::span<const ScreenRect> rects, const FrameDamage& layer,
                    size_t fromQuad, size_t toQuad);
    // DrawPieces' quads cut to the rectangles, and each batch's run of them (a run of SIZE_MAX
    // pieces: the batch is drawn rectangle by rectangle).
    struct PieceRun {
        size_t batch, first, count;
    };
    std::vector<DrawVertex> pieces;
    std::vector<PieceRun> pieceRuns;
    GLuint piecesBuffer = 0;
    void KeepInterfaceUnder(const DrawList& list, bool whole);
    void DrawRange(const DrawList& list, size_t batch, uint32_t firstVertex, uint32_t vertexCount);
    void DrawVertices(uint32_t first, uint32_t count);
    bool PrepareRange(const DrawList& list, size_t batch, const DrawVertex* vertices, uint32_t vertexCount);
    void Issued(uint32_t vertices);
    uint32_t issuedVertices = 0;  // handed to the driver since it was last told to start
    std::vector<GLint> runFirsts;  // DrawWithin's runs of quads, for one multi-draw
    std::vector<GLsizei> runCounts;
    void Project(const DrawList& list, size_t batch);
    const GpuTexture* Upload(const std::shared_ptr<const Texture>& texture);
    bool MakePicture(KeptPicture& p, int w, int h);
    bool KeepPicture(KeptPicture& p);
    void FreePicture(KeptPicture& p);
};

GlRenderer::GlRenderer() : _s(std::make_unique<State>()) {}
GlRenderer::~GlRenderer() = default;

// --- Life ----------------------------------------------------------------------

bool GlRenderer::Init(std::string* error) {
#ifndef STOCKADE_GLES  // a WebGL2 context is OpenGL ES 3.0 by definition
    if (epoxy_gl_version() < 33) {
        *error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                 std::to_string(epoxy_gl_version() % 10);
        return false;
    }
#endif
    // A software rasteriser pays for every texel it reads and keeps every mipmap in memory:
    // there pictures are filtered from their one full level. The art is drawn for about the
    // size it is seen at, so only a view zoomed far out loses a little smoothness.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    if (name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos) {
        _s->software = true;
        _s->minFilter = GL_LINEAR;
        _s->mipmaps = false;
    }

    State& s = *_s;
    const char* redrawAll = std::getenv("STOCKADE_REDRAW_ALL");
    s.redrawAll = redrawAll && *redrawAll && std::string(redrawAll) != "0";
    s.program = Link(kVertexShader, kFragmentShader, error);
    if (!s.program) return false;
    s.copyProgram = Link(kCopyVertexShader, kCopyFragmentShader, error);
    if (!s.copyProgram) return false;
    glUseProgram(s.copyProgram);
    glUniform1i(glGetUniformLocation(s.copyProgram, "uTexture"), 0);
    if (s.software) {
        s.plainProgram = Link(kVertexShader, kPlainFragmentShader, error);
        if (!s.plainProgram) return false;
        glUseProgram(s.plainProgram);
        glUniform1i(glGetUniformLocation(s.plainProgram, "uTexture"), 0);
        s.plainViewProjectionAt = glGetUniformLocation(s.plainProgram, "uViewProjection");
        s.solidProgram = Link(kVertexShader, kSolidFragmentShader, error);
        if (!s.solidProgram) return false;
        s.solidViewProjectionAt = glGetUniformLocation(s.solidProgram, "uViewProjection");
    }
    glUseProgram(s.program);
    s.viewProjectionAt = glGetUniformLocation(s.program, "uViewProjection");
    glUniform1i(glGetUniformLocation(s.program, "uTexture"), 0);
    s.tintAt = glGetUniformLocation(s.program, "uTint");
    glUniform4fv(s.tintAt, 1, s.tint);

    glGenVertexArrays(1, &s.vertexArray);
    glBindVertexArray(s.vertexArray);
    glGenBuffers(1, &s.scaledQuad);
    glGenBuffers(1, &s.sharpBuffer);
    glGenBuffers(1, &s.piecesBuffer);
    for (State::Copies* c : {&s.groundCopies, &s.screenCopies, &s.underCopies}) glGenBuffers(1, &c->buffer);
    glGenSamplers(1, &s.exactSampler);
    glSamplerParameteri(s.exactSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(s.exactSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(s.exactSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s.exactSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenBuffers(1, &s.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    s.SetAttributes();

    // Later pictures cover earlier ones: no depth test, no culling, straight alpha.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void GlRenderer::Shutdown() {
    State& s = *_s;
    for (KeptPicture& p : s.pictures) s.FreePicture(p);
    s.FreePicture(s.under);
    s.FreePicture(s.ground);
    s.FreePicture(s.cellAtlas);
    if (s.cellBuffer) glDeleteBuffers(1, &s.cellBuffer);
    for (auto& [id, t] : s.textures) glDeleteTextures(1, &t.name);
    s.textures.clear();
    if (s.vertexBuffer) glDeleteBuffers(1, &s.vertexBuffer);
    if (s.scaledQuad) glDeleteBuffers(1, &s.scaledQuad);
    if (s.sharpBuffer) glDeleteBuffers(1, &s.sharpBuffer);
    for (State::Copies* c : {&s.groundCopies, &s.screenCopies, &s.underCopies})
        if (c->buffer) glDeleteBuffers(1, &c->buffer);
    if (s.exactSampler) glDeleteSamplers(1, &s.exactSampler);
    if (s.vertexArray) glDeleteVertexArrays(1, &s.vertexArray);
    if (s.program) glDeleteProgram(s.program);
    if (s.copyProgram) glDeleteProgram(s.copyProgram);
    if (s.plainProgram) glDeleteProgram(s.plainProgram);
    if (s.solidProgram) glDeleteProgram(s.solidProgram);
    s = State{};
}

// --- Frames --------------------------------------------------------------------

void GlRenderer::BeginFrame(int width, int height) {
    _s->width = width;
    _s->height = height;
    glViewport(0, 0, width, height);
}

bool GlRenderer::Render(const DrawList& list, int backBufferAge) {
    State& s = *_s;
    if (++s.frame % kSweepEveryFrames == 0) {
        bool freed = false;
        for (auto it = s.textures.begin(); it != s.textures.end();) {
            if (it->second.source.expired()) {
                glDeleteTextures(1, &it->second.name);
                it = s.textures.erase(it);
                freed = true;
            } else {
                ++it;
            }
        }
        const auto let = [&](KeptPicture& p, bool go) {
            if (!go || !p.framebuffer) return;
            s.FreePicture(p);
            freed = true;
        };
        // The picture a pan moves into is let go once the view has rested a while.
        let(s.pictures[1 - s.current], !s.scrolledSinceSweep && !s.zooming);
        let(s.under, !s.underQuads);
        let(s.ground, !s.groundQuads);
        s.scrolledSinceSweep = false;
        s.trimDue = s.trimDue || freed;
    }
    glUseProgram(s.program);
    s.shading = State::Shading::TINTED;
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
    if (!list.vertices.empty()) {
        const size_t bytes = list.vertices.size() * sizeof(DrawVertex);
        if (bytes > s.bufferBytes) s.bufferBytes = bytes + bytes / 2;  // room to grow
        s.UploadVertices(list, GL_STREAM_DRAW, s.bufferBytes, s.placed);
    }

    // The world is drawn into the kept picture where it changed since the last frame (or
    // whole), and the screen gets what changed on it: the kept picture copied where the world
    // or the interface changed, the interface drawn over it there. Without a kept picture (the
    // driver refused it) the world is drawn whole on the screen each time.
    const size_t world = std::min(list.uiFirstBatch, list.batches.size());
    KeptPicture& kept = s.pictures[s.current];
    const bool keeping = s.KeepPicture(kept);  // a new one starts the damage afresh
    s.damage.Update(list, s.width, s.height);
    s.interfaceDamage.Update(list, s.width, s.height);
    Mat4 previousView = s.lastView;
    s.lastView = list.viewProjection;
    bool changed = true;
    bool zoomEnded = false;
    if (!keeping) {
        s.damage.Reset();
        s.keptValid = false;
        s.underQuads = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        s.Clear(list);
        s.DrawBatches(list, 0, world);
        s.DrawBatches(list, world, list.batches.size());
        s.Presented(true);
    } else if (std::optional<ClipMap> zoom = s.Zoom(list, previousView, zoomEnded)) {
        s.underQuads = 0;
        s.DrawScaled(list, *zoom);
        s.DrawBatches(list, world, list.batches.size());
        if (s.sharpening) s.DrawSharpBand();
        s.Presented(true);
    } else {
        // The screen showed the kept picture scaled until now: it takes the sharp one whole.
        const bool whole = s.UpdateKeptPicture(list, previousView) || zoomEnded;
        changed = s.Compose(list, whole, backBufferAge);
    }
    // The memory copies of the pictures uploaded are gone too.
    s.trimDue = s.trimDue || s.uploaded >= kUploadsOfANewScene;
    s.uploaded = 0;
#ifdef __GLIBC__
    // What was let go goes back to the system on a frame that shows nothing new: the allocator
    // takes 10-60 ms over it after a crowded attack, which no one sees then.
    if (s.trimDue && !changed) {
        malloc_trim(0);
        s.trimDue = false;
    }
#endif
    return changed;
}

// The kept picture brought up to the world of `list`: redrawn whole, moved along by a pan and
// patched, or patched where the world changed. True when the screen must take it whole.
bool GlRenderer::State::UpdateKeptPicture(const DrawList& list, const Mat4& previousView) {
    const size_t world = std::min(list.uiFirstBatch, list.batches.size());
    const int w = width, h = height;
    KeptPicture& kept = pictures[current];
    KeptPicture& moved = pictures[1 - current];
    // The damage compares with the last frame: it holds for the kept picture only if that
    // shows the last frame's view (a zoom leaves it behind).
    const bool follows = keptValid && SameView(keptView, previousView);
    keptView = list.viewProjection;
    keptValid = true;
    // A frame that changed too much to patch still keeps its ground while the view rests (a
    // crowd moving over it), or moves no further than kMostGroundShift from where it was drawn
    // (or, before it is, from where its quads were first seen to stand still); one seen another
    // way has no unchanged quads to keep.
    bool resting = follows && !redrawAll;
    if (resting && damage.Scrolled()) {
        const auto [dx, dy] = damage.Scroll();
        resting = std::abs(groundX + dx) <= kMostGroundShift && std::abs(groundY + dy) <= kMostGroundShift;
        if (resting) groundX += dx, groundY += dy;
    }
    KeepGround(list, resting);
    const bool hidden = Cover(list);
    if (!follows || damage.Full() || redrawAll || (damage.Scrolled() && (anyStale || !KeepPicture(moved)))) {
        glBindFramebuffer(GL_FRAMEBUFFER, kept.framebuffer);
        if (hidden) {
            // Where the interface hides it, the world waits until it shows.
            worldTiles.resize(covered.size());
            for (size_t t = 0; t < covered.size(); ++t) worldTiles[t] = !covered[t];
            RectsOfTiles(worldTiles, w, h, FrameDamage::kMaxRects, worldRects);
            stale = covered;
            anyStale = true;
            glEnable(GL_SCISSOR_TEST);
            for (const ScreenRect& r : worldRects) DrawWithin(list, r, damage, true);
            glDisable(GL_SCISSOR_TEST);
            FrameNotes::Note("world drawn where it shows");
            return true;
        }
        stale.clear();
        anyStale = false;
        if (groundQuads && resting) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, w, h);
            Copy(ground.framebuffer, kept.framebuffer, {0, 0, w, h}, groundX, groundY);
            DrawGroundBeyond(list, {0, 0, w, h}, groundX, groundY);
            glScissor(0, 0, w, h);
            DrawWithin(list, {0, 0, w, h}, damage, false, groundQuads);
            glDisable(GL_SCISSOR_TEST);
            FrameNotes::Note("world drawn whole over its ground");
            return true;
        }
        Clear(list);
        DrawBatches(list, 0, world);
        FrameNotes::Note("world drawn whole");
        return true;
    }
    // A pan moves the kept picture into the other one, where what the move uncovered or
    // changed is drawn over it; that one is kept from now on.
    if (damage.Scrolled()) {
        const auto [dx, dy] = damage.Scroll();
        Copy(kept.framebuffer, moved.framebuffer, {0, 0, w, h}, dx, dy);
        current = 1 - current;
        scrolledSinceSweep = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, pictures[current].framebuffer);
    if (!anyStale && !hidden) {
        worldTiles = damage.Tiles();
        worldRects = damage.Rects();
    } else {
        // What changed or was skipped, where it shows; what changed where it is hidden waits.
        const std::vector<uint8_t>& changed = damage.Tiles();
        stale.resize(changed.size(), 0);
        worldTiles.resize(changed.size());
        anyStale = false;
        for (size_t t = 0; t < changed.size(); ++t) {
            const bool out = changed[t] || stale[t];
            worldTiles[t] = out && !covered[t];
            stale[t] = out && covered[t];
            anyStale |= stale[t] != 0;
        }
        RectsOfTiles(worldTiles, w, h, FrameDamage::kMaxRects, worldRects);
    }
    DrawWorldWithin(list, worldRects);
    return damage.Scrolled();
}

// The world redrawn within `rects` of the kept picture (bound): from the kept ground where
// there is one, else from the clear colour.
void GlRenderer::State::DrawWorldWithin(const DrawList& list, const std::vector<ScreenRect>& rects) {
    glEnable(GL_SCISSOR_TEST);
    if (groundQuads) {
        PatchRects(list, groundCopies, ground, rects, damage, groundQuads, SIZE_MAX, groundX, groundY);
    } else if (software && Apart(rects)) {
        for (const ScreenRect& r : rects) {
            glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            Clear(list);
        }
        glScissor(0, 0, width, height);
        DrawPieces(list, rects, damage, 0, SIZE_MAX);
    } else {
        for (const ScreenRect& r : rects) DrawWithin(list, r, damage, true);
    }
    glDisable(GL_SCISSOR_TEST);
}

// The tiles wholly under an opaque part of a picture of the interface this frame, into
// `covered`; false when there are none (or the world is always drawn whole).
bool GlRenderer::State::Cover(const DrawList& list) {
    const int columns = (width + FrameDamage::kTile - 1) / FrameDamage::kTile;
    const int rows = (height + FrameDamage::kTile - 1) / FrameDamage::kTile;
    covered.assign(static_cast<size_t>(columns) * rows, 0);
    if (redrawAll) return false;
    // The world's quads must all be whole for drawing them by their boxes.
    const size_t world = std::min(list.uiFirstBatch, list.batches.size());
    for (size_t b = 0; b < world; ++b)
        if (list.batches[b].vertexCount % 6 || list.batches[b].firstVertex + list.batches[b].vertexCount > list.vertices.size())
            return false;
    const Mat4& m = list.uiProjection;
    for (size_t b = world; b < list.batches.size(); ++b) {
        const DrawBatch& batch = list.batches[b];
        if (!batch.texture) continue;
        const auto it = textures.find(batch.texture->id);
        if (it == textures.end()) continue;  // not drawn yet: nothing is known of its pixels
        const GpuTexture& gpu = it->second;
        if (gpu.tint[3] != 1 || (!gpu.opaque && gpu.opaqueV0 >= gpu.opaqueV1)) continue;
        const float v0 = gpu.opaque ? 0.0f : gpu.opaqueV0, v1 = gpu.opaque ? 1.0f : gpu.opaqueV1;
        const uint32_t end = std::min<uint32_t>(batch.firstVertex + batch.vertexCount, static_cast<uint32_t>(list.vertices.size()));
        for (uint32_t q = batch.firstVertex; q + 6 <= end; q += 6) {
            const DrawVertex* v = &list.vertices[q];
            // An upright rectangle on the screen whose v runs with its height, every corner opaque.
            float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
            bool solid = true;
            Vec3 p[6];
            for (int k = 0; k < 6; ++k) {
                p[k] = m.MultiplyPoint({v[k].x, v[k].y, v[k].z});
                p[k].x = (p[k].x * 0.5f + 0.5f) * static_cast<float>(width);
                p[k].y = (p[k].y * 0.5f + 0.5f) * static_cast<float>(height);
                x0 = std::min(x0, p[k].x), x1 = std::max(x1, p[k].x), y0 = std::min(y0, p[k].y), y1 = std::max(y1, p[k].y);
                solid = solid && v[k].a == 255;
            }
            float vBottom = 0, vTop = 0;
            for (int k = 0; k < 6; ++k) (p[k].y == y0 ? vBottom : vTop) = v[k].v;
            for (int k = 0; k < 6 && solid; ++k)
                solid = (p[k].x == x0 || p[k].x == x1) && (p[k].y == y0 || p[k].y == y1) &&
                        v[k].v == (p[k].y == y0 ? vBottom : vTop);
            if (!solid || !(x1 > x0) || !(y1 > y0) || vBottom == vTop) continue;
            // The screen rows whose v lies within the opaque rows.
            const auto yAt = [&](float vv) { return y0 + (vv - vBottom) / (vTop - vBottom) * (y1 - y0); };
            const float ya = yAt(v0), yb = yAt(v1);
            const float top = std::min(y1, std::max(ya, yb)), bottomY = std::max(y0, std::min(ya, yb));
            const int tx0 = (static_cast<int>(std::ceil(x0)) + FrameDamage::kTile - 1) / FrameDamage::kTile;
            const int tx1 = static_cast<int>(std::floor(x1)) / FrameDamage::kTile;
            const int ty0 = (static_cast<int>(std::ceil(bottomY)) + FrameDamage::kTile - 1) / FrameDamage::kTile;
            const int ty1 = static_cast<int>(std::floor(top)) / FrameDamage::kTile;
            for (int ty = std::max(ty0, 0); ty < std::min(ty1, rows); ++ty)
                for (int tx = std::max(tx0, 0); tx < std::min(tx1, columns); ++tx) covered[static_cast<size_t>(ty) * columns + tx] = 1;
        }
    }
    // A few buttons and bars hide too little to be worth leaving the world out of date under
    // them (a zoom cannot start from a picture that is).
    const auto hidden = static_cast<size_t>(std::count(covered.begin(), covered.end(), 1));
    if (static_cast<float>(hidden) < kWorthKeeping * static_cast<float>(covered.size())) {
        std::fill(covered.begin(), covered.end(), 0);
        return false;
    }
    return true;
}

// Keeps the picture of the world's unchanging first quads: made once they have stayed as they
// are for a while with the view resting (`resting`: this frame's damage follows the last
// frame's picture without a pan), let go as soon as one of them changes or the view moves.
// Redrawing a damaged rectangle from it gives the pixels drawing every quad there would.
void GlRenderer::State::KeepGround(const DrawList& list, bool resting) {
    const size_t prefix = resting && groundFollowed + 1 == frame ? damage.UnchangedPrefix() : 0;
    groundFollowed = frame;
    if (prefix < groundQuads || !resting) groundQuads = 0;
    if (!groundQuads && (!resting || steadyGroundFrames == 0)) groundX = groundY = 0;
    steadyGround = prefix == 0 ? 0 : steadyGroundFrames ? std::min(steadyGround, prefix) : prefix;
    steadyGroundFrames = steadyGround == 0 ? 0 : steadyGroundFrames + 1;
    // A kept ground is made again, taking more quads in, when more of them stayed as they are
    // all through a longer while: it was first made of what stood still as the base came in,
    // and the troops walking about their camps at the back leave more than that be.
    // It stops short of the least that stayed by a few quads: what moves at the edge of it (a
    // troop's shadow among the buildings' shadows) goes a little further back now and then, and
    // a kept ground that loses one of its quads is lost whole.
    bool grows = false;
    if (groundQuads && steadyGroundFrames >= kGrowGroundFrames) {
        grows = steadyGround >= groundQuads + kGroundGrowth + kGroundSlack;
        if (grows) steadyGround -= kGroundSlack;
        else steadyGroundFrames = 0;  // a new while begins
    }
    // Not made on a frame that draws the whole screen anyway, nor while the world is out of date
    // under the interface (a curtain opening): each is costly enough alone.
    if ((groundQuads && !grows) || steadyGroundFrames < kSteadyGroundFrames || anyStale || interfaceDamage.Full() ||
        !KeepPicture(ground))
        return;
    if (grows) steadyGroundFrames = 0;
    const auto started = std::chrono::steady_clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, ground.framebuffer);
    glEnable(GL_SCISSOR_TEST);
    WarmCopies();
    DrawWithin(list, {0, 0, width, height}, damage, true, 0, steadyGround);
    glDisable(GL_SCISSOR_TEST);
    groundQuads = steadyGround;
    groundX = groundY = 0;
    FrameNotes::Note("ground kept",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
}

// The screen from the kept picture and the interface: whole, or where this frame changed
// either and where the frames shown since the one the back buffer holds did. False when
// nothing on the screen changed (there is nothing to present).
bool GlRenderer::State::Compose(const DrawList& list, bool whole, int backBufferAge) {
    whole = whole || redrawAll || interfaceDamage.Full() || backBufferAge < 1 || backBufferAge > kAges;
    for (int age = 1; !whole && age < backBufferAge; ++age) whole = shownWhole[age - 1];
    KeepInterfaceUnder(list, whole);
    const KeptPicture& picture = underQuads ? under : pictures[current];
    const ScreenRect screen{0, 0, width, height};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (whole) {
        FrameNotes::Note("screen drawn whole");
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width, height);
        Copy(picture.framebuffer, 0, screen, 0, 0);  // whole, a blit is a plain copy of memory
        DrawWithin(list, screen, interfaceDamage, false, underQuads);
        glDisable(GL_SCISSOR_TEST);
        Presented(true);
        return true;
    }
    // What this frame changed, kept for the frames after it, and with the frames before it
    // that the back buffer has not seen.
    std::vector<uint8_t>& now = shown[kAges - 1];
    now = worldTiles;
    const std::vector<uint8_t>& ui = interfaceDamage.Tiles();
    bool any = false;
    for (size_t t = 0; t < now.size(); ++t) any |= (now[t] |= t < ui.size() ? ui[t] : 0) != 0;
    if (!any && backBufferAge == 1) return false;
    screenTiles = now;
    for (int age = 1; age < backBufferAge; ++age)
        for (size_t t = 0; t < screenTiles.size() && t < shown[age - 1].size(); ++t) screenTiles[t] |= shown[age - 1][t];
    RectsOfTiles(screenTiles, width, height, FrameDamage::kMaxRects, screenRects);
    glEnable(GL_SCISSOR_TEST);
    PatchRects(list, screenCopies, picture, screenRects, interfaceDamage, underQuads);
    glDisable(GL_SCISSOR_TEST);
    Presented(false);
    return true;
}

// Keeps the picture of the world with the interface's unchanging first quads over it up to
// date: made when they have stayed as they are for a while and cover enough of the screen,
// patched where the world changed under them, let go when one of them changes.
void GlRenderer::State::KeepInterfaceUnder(const DrawList& list, bool whole) {
    const size_t prefix = interfaceDamage.Full() ? 0 : interfaceDamage.UnchangedPrefix();
    if (prefix < underQuads) underQuads = 0;
    steadyQuads = prefix == 0 ? 0 : steadyFrames ? std::min(steadyQuads, prefix) : prefix;
    steadyFrames = steadyQuads == 0 ? 0 : steadyFrames + 1;
    size_t made = underQuads;
    if (steadyFrames >= kSteadyFrames && steadyQuads > underQuads) {
        long area = 0;
        for (size_t q = underQuads; q < steadyQuads; ++q) area += interfaceDamage.QuadBox(q).Area();
        if (static_cast<float>(area) > kWorthKeeping * static_cast<float>(width) * static_cast<float>(height))
            made = steadyQuads;
    }
    const bool fresh = !(under.framebuffer && under.width == width && under.height == height);
    if (made == 0 || !KeepPicture(under)) {
        underQuads = 0;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, under.framebuffer);
    glEnable(GL_SCISSOR_TEST);
    const ScreenRect screen{0, 0, width, height};
    if (whole || fresh || made != underQuads) {
        if (fresh) WarmCopies();
        glScissor(0, 0, width, height);
        Copy(pictures[current].framebuffer, under.framebuffer, screen, 0, 0);
        DrawWithin(list, screen, interfaceDamage, false, 0, made);
    } else {
        PatchRects(list, underCopies, pictures[current], worldRects, interfaceDamage, 0, made);
    }
    glDisable(GL_SCISSOR_TEST);
    underQuads = made;
}

const std::vector<ScreenRect>& GlRenderer::ChangedRects() const { return _s->screenRects; }
bool GlRenderer::Software() const { return _s->software; }

// The frame about to be presented joins the history of what the back buffers have not seen:
// whole, or the tiles left in shown[kAges - 1] (with screenRects made of them).
void GlRenderer::State::Presented(bool whole) {
    if (whole) screenRects.assign(1, ScreenRect{0, 0, width, height});
    std::rotate(shown.rbegin(), shown.rbegin() + 1, shown.rend());  // the newest goes first
    std::rotate(shownWhole.rbegin(), shownWhole.rbegin() + 1, shownWhole.rend());
    shownWhole[0] = whole;
}

void GlRenderer::State::Copy(GLuint from, GLuint to, const ScreenRect& r, int dx, int dy) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
}

// While the view zooms, the kept picture as last drawn sharp, scaled to the new view: the map
// from its view to this one; nothing when the world is to be drawn as usual (no zoom, one gone
// too far from the kept picture, or one that has ended: then `ended`). Meanwhile a sharp
// picture of one frame is drawn into the other picture a band a frame, so that no frame draws
// the whole world, once the zoom rests or the scale drifts far from the kept picture's: when
// it is done it becomes the kept picture, and the zoom ends if the view rests there.
std::optional<ClipMap> GlRenderer::State::Zoom(const DrawList& list, Mat4& previousView, bool& ended) {
    ended = false;
    const bool moved = !SameView(previousView, list.viewProjection);
    const bool starts = !zooming && !anyStale && keptValid && SameView(keptView, previousView) && moved && damage.Full() &&
                        !damage.Scrolled();
    if (redrawAll || !keptValid || (!zooming && !starts)) return std::nullopt;
    zooming = true;
    restingFrames = moved ? 0 : restingFrames + 1;
    if (sharpening && sharpBand == kSharpBands) {
        sharpening = false;
        current = 1 - current;
        keptView = sharpList.viewProjection;
        if (SameView(keptView, list.viewProjection)) {
            // The zoom rested where the sharp picture was drawn: from here the damage of what
            // changed since that frame brings it up to date, as any frame's does.
            zooming = false;
            ended = true;
            damage.Update(sharpList, width, height);
            damage.Update(list, width, height);
            previousView = keptView;
            return std::nullopt;
        }
    }
    std::optional<ClipMap> map = MapBetween(keptView, list.viewProjection);
    // Scaled further than the outer limits, the picture is too blurred or leaves too much to
    // draw around it; beyond the inner ones a sharper one is on its way.
    constexpr float kMostScale = 1.7f, kLeastScale = 0.75f, kSharpenAbove = 1.3f, kSharpenBelow = 0.9f;
    const auto within = [&](float least, float most) {
        return map->scale.x < most && map->scale.x > least && map->scale.y < most && map->scale.y > least;
    };
    if (!map || !within(kLeastScale, kMostScale)) {
        zooming = sharpening = false;
        return std::nullopt;
    }
    if (!sharpening && (restingFrames >= kSettleFrames || !within(kSharpenBelow, kSharpenAbove)) &&
        KeepPicture(pictures[1 - current])) {
        sharpening = true;
        sharpBand = 0;
        sharpList.vertices.assign(list.vertices.begin(), list.vertices.end());
        sharpList.batches.assign(list.batches.begin(), list.batches.begin() + static_cast<std::ptrdiff_t>(
                                                                                  std::min(list.uiFirstBatch, list.batches.size())));
        sharpList.uiFirstBatch = sharpList.batches.size();
        sharpList.viewProjection = list.viewProjection;
        sharpList.clearColor = list.clearColor;
        glBindBuffer(GL_ARRAY_BUFFER, sharpBuffer);
        UploadVertices(sharpList, GL_STATIC_DRAW, sharpList.vertices.size() * sizeof(DrawVertex), placedSharp);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    }
    return map;
}

// The next band of the sharp picture on its way, into the picture not kept.
void GlRenderer::State::DrawSharpBand() {
    glBindFramebuffer(GL_FRAMEBUFFER, pictures[1 - current].framebuffer);
    glBindBuffer(GL_ARRAY_BUFFER, sharpBuffer);
    SetAttributes();
    const int y0 = height * sharpBand / kSharpBands, y1 = height * (sharpBand + 1) / kSharpBands;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, y0, width, y1 - y0);
    Clear(sharpList);
    DrawBatches(sharpList, 0, sharpList.batches.size());
    glDisable(GL_SCISSOR_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    SetAttributes();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++sharpBand;
}

// The kept picture drawn on the screen through `map`, and the world drawn sharp around it
// where a zoom out uncovered the screen.
void GlRenderer::State::DrawScaled(const DrawList& list, const ClipMap& map) {
    FrameNotes::Note("world drawn scaled");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Its corners on the screen, in clip space and in pixels.
    const float x0 = map.offset.x - map.scale.x, x1 = map.offset.x + map.scale.x;
    const float y0 = map.offset.y - map.scale.y, y1 = map.offset.y + map.scale.y;
    const auto px = [](float clip, int size) {
        return std::clamp(static_cast<int>(std::floor((clip * 0.5f + 0.5f) * static_cast<float>(size))), 0, size);
    };
    const auto pxUp = [](float clip, int size) {
        return std::clamp(static_cast<int>(std::ceil((clip * 0.5f + 0.5f) * static_cast<float>(size))), 0, size);
    };
    const int left = pxUp(x0, width), right = px(x1, width), bottom = pxUp(y0, height), top = px(y1, height);
    const ScreenRect around[] = {{0, 0, left, height},
                                 {right, 0, width, height},
                                 {left, 0, right, bottom},
                                 {left, top, right, height}};
    glEnable(GL_SCISSOR_TEST);
    for (const ScreenRect& r : around)
        if (!r.Empty()) DrawWithin(list, r, damage, true);
    glDisable(GL_SCISSOR_TEST);
    DrawPicture(pictures[current], x0, y0, x1, y1);
}

// A kept picture drawn opaque over the clip-space rectangle (x0, y0)-(x1, y1) of the bound
// framebuffer.
void GlRenderer::State::DrawPicture(const KeptPicture& picture, float x0, float y0, float x1, float y1) {
    // The picture's rows run bottom first, as the screen's; the shader flips every texture.
    const DrawVertex corners[6] = {{x0, y0, 0, 0, 1, 255, 255, 255, 255}, {x1, y1, 0, 1, 0, 255, 255, 255, 255},
                                   {x1, y0, 0, 1, 1, 255, 255, 255, 255}, {x0, y0, 0, 0, 1, 255, 255, 255, 255},
                                   {x0, y1, 0, 0, 0, 255, 255, 255, 255}, {x1, y1, 0, 1, 0, 255, 255, 255, 255}};
    glBindBuffer(GL_ARRAY_BUFFER, scaledQuad);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    DrawKeptQuad(scaledQuad, 0, picture, 0);
}

// The `quads` quads of six vertices from `first` in `buffer`, in clip space, showing a kept
// picture opaque through `sampler` (0: the picture's own filtering) on the bound framebuffer.
void GlRenderer::State::DrawKeptQuad(GLuint buffer, GLint first, const KeptPicture& picture, GLuint sampler,
                                     GLsizei quads) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    SetAttributes();
    glUseProgram(copyProgram);
    SetBlending(false);
    glBindTexture(GL_TEXTURE_2D, picture.color);
    if (sampler) glBindSampler(0, sampler);
    glDrawArrays(GL_TRIANGLES, first, 6 * quads);
    if (sampler) glBindSampler(0, 0);
    glUseProgram(ProgramOf(shading));
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    SetAttributes();
}

// The quads that copy `rects` of a kept picture to the same place in another, into the
// buffer at once: writing it again for each one would have the driver finish every draw
// that reads it first.
void GlRenderer::State::PrepareCopies(Copies& copies, std::span<const ScreenRect> rects, int fromX, int fromY) {
    copies.quads.clear();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (const ScreenRect& r : rects) {
        // Clip space and texture coordinates of the corners (read `from` pixels to the left and
        // below); the shader flips v.
        const float x0 = r.x0 / w * 2 - 1, x1 = r.x1 / w * 2 - 1, y0 = r.y0 / h * 2 - 1, y1 = r.y1 / h * 2 - 1;
        const float u0 = (r.x0 - fromX) / w, u1 = (r.x1 - fromX) / w, v0 = 1 - (r.y0 - fromY) / h,
                    v1 = 1 - (r.y1 - fromY) / h;
        const DrawVertex corners[6] = {{x0, y0, 0, u0, v0, 255, 255, 255, 255}, {x1, y1, 0, u1, v1, 255, 255, 255, 255},
                                       {x1, y0, 0, u1, v0, 255, 255, 255, 255}, {x0, y0, 0, u0, v0, 255, 255, 255, 255},
                                       {x0, y1, 0, u0, v1, 255, 255, 255, 255}, {x1, y1, 0, u1, v1, 255, 255, 255, 255}};
        copies.quads.insert(copies.quads.end(), std::begin(corners), std::end(corners));
    }
    if (copies.quads.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, copies.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copies.quads.size() * sizeof(DrawVertex)),
                 copies.quads.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
}

// Each of `rects` of the bound framebuffer made afresh (the scissor test on): `from` copied
// there texel for texel, opaque (from `fromX`, `fromY` pixels to the left and below: the kept
// ground, whose quads are drawn where it shows nothing), then the quads of `layer` from
// `fromQuad` to `toQuad` that reach into it drawn over the copy.
void GlRenderer::State::PatchRects(const DrawList& list, Copies& copies, const KeptPicture& from,
                                   std::span<const ScreenRect> rects, const FrameDamage& layer, size_t fromQuad,
                                   size_t toQuad, int fromX, int fromY) {
    PrepareCopies(copies, rects, fromX, fromY);
    // Rectangles apart from one another take their copies in one draw, then the quads over
    // each: a rectangle no other one overlaps is not made afresh after it was drawn over. (Two
    // merged ones may overlap: then each is copied and drawn over in turn.)
    if (Apart(rects) && !rects.empty()) {
        glScissor(0, 0, width, height);
        DrawKeptQuad(copies.buffer, 0, from, exactSampler, static_cast<GLsizei>(rects.size()));
        if (fromX || fromY) {
            for (const ScreenRect& r : rects) DrawGroundBeyond(list, r, fromX, fromY);
            glScissor(0, 0, width, height);
        }
        if (software)
            DrawPieces(list, rects, layer, fromQuad, toQuad);
        else
            for (const ScreenRect& r : rects) DrawWithin(list, r, layer, false, fromQuad, toQuad);
        return;
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        const ScreenRect& r = rects[i];
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);  // the copy is cut by the scissor too
        DrawKeptQuad(copies.buffer, static_cast<GLint>(i * 6), from, exactSampler);
        if (fromX || fromY) DrawGroundBeyond(list, r, fromX, fromY);
        DrawWithin(list, r, layer, false, fromQuad, toQuad);
    }
}

// The ground's quads drawn afresh in the parts of `r` that the kept ground, read (dx, dy)
// pixels off, does not show: strips along the screen's edges.
void GlRenderer::State::DrawGroundBeyond(const DrawList& list, const ScreenRect& r, int dx, int dy) {
    for (const ScreenRect& s : EdgesUncovered(dx, dy, width, height)) {
        const ScreenRect piece{std::max(r.x0, s.x0), std::max(r.y0, s.y0), std::min(r.x1, s.x1), std::min(r.y1, s.y1)};
        if (!piece.Empty()) DrawWithin(list, piece, damage, true, 0, groundQuads);
    }
}

// The driver builds a program for the first copy texel for texel into a picture: one pixel of
// the bound picture now (about to be drawn whole), rather than a hitch at the first rectangle.
void GlRenderer::State::WarmCopies() {
    glScissor(0, 0, 1, 1);
    DrawKeptQuad(scaledQuad, 0, pictures[current], exactSampler);
}

// A kept picture at the drawable's size; false (nothing kept) if the driver refuses.
// A picture of `w` x `h` pixels to draw into, bound as the framebuffer: a texture rather than a
// renderbuffer, so that a zoom can draw it scaled, stored as the pictures drawn into it are
// (see Upload). False when the driver refuses it.
bool GlRenderer::State::MakePicture(KeptPicture& p, int w, int h) {
    glGenFramebuffers(1, &p.framebuffer);
    glGenTextures(1, &p.color);
    glBindTexture(GL_TEXTURE_2D, p.color);
#ifndef STOCKADE_GLES
    if (software)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    else
#endif
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.color, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GlRenderer::State::KeepPicture(KeptPicture& p) {
    if (p.framebuffer && p.width == width && p.height == height) return true;
    FreePicture(p);
    if (&p == &pictures[current]) {  // whatever was kept is gone
        damage.Reset();
        keptValid = zooming = sharpening = false;
    }
    const bool complete = MakePicture(p, width, height);
    // A pan's copy reaches past the picture's edge, and the first such copy has the driver
    // build a program for it: two pixels copied past this one's edge build it now, while a
    // new picture is drawn whole anyway, rather than at the first pan (a hitch of tens of
    // milliseconds on a software rasteriser).
#ifndef STOCKADE_GLES  // WebGL refuses a copy within one picture, and builds no such program
    if (complete && width > 3)
        glBlitFramebuffer(0, 0, 2, 1, width - 1, 0, width + 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
#endif
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // So does the first zoom's drawing of the picture scaled: a pixel of the screen now (the
    // screen is drawn whole after a new picture of the world anyway).
    if (complete && &p != &under && &p != &ground) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        DrawPicture(p, -1, -1, 1, 1);
        DrawKeptQuad(scaledQuad, 0, p, exactSampler);  // and the first copy texel for texel
        glDisable(GL_SCISSOR_TEST);
    }
    if (!complete) {
        FreePicture(p);
        return false;
    }
    p.width = width;
    p.height = height;
    return true;
}

void GlRenderer::State::FreePicture(KeptPicture& p) {
    if (p.framebuffer) glDeleteFramebuffers(1, &p.framebuffer);
    if (p.color) glDeleteTextures(1, &p.color);
    p = KeptPicture{};
}

void GlRenderer::State::Clear(const DrawList& list) {
    glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, list.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::State::DrawBatches(const DrawList& list, size_t from, size_t to) {
    for (size_t b = from; b < to; ++b) DrawRange(list, b, list.batches[b].firstVertex, list.batches[b].vertexCount);
}

// Redraws one damaged rectangle of a layer (from the background up when `clear`): of each
// batch, the run of quads from the first to the last that reach into it (the scissor drops
// the rest of the run).
void GlRenderer::State::DrawWithin(const DrawList& list, const ScreenRect& rect, const FrameDamage& layer,
                                   bool clear, size_t fromQuad, size_t toQuad, size_t onlyBatch) {
    glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    if (clear) Clear(list);
    const auto [firstBatch, endBatch] = layer.Batches(list);
    for (size_t b = firstBatch; b < endBatch; ++b) {
        if (onlyBatch != SIZE_MAX && b != onlyBatch) continue;
        auto [begin, end] = layer.BatchQuads(b - firstBatch);
        const size_t start = begin;  // the batch's first quad
        begin = std::max(begin, fromQuad);
        end = std::min(end, toQuad);
        if (begin >= end) continue;
#ifdef STOCKADE_GLES  // no multi-draw: the run from the first quad reaching in to the last
        size_t first = end, last = end;
        for (size_t q = begin; q < end; ++q)
            if (layer.QuadBox(q).Overlaps(rect)) {
                if (first == end) first = q;
                last = q;
            }
        if (first == end) continue;
        const uint32_t firstVertex = list.batches[b].firstVertex + static_cast<uint32_t>(first - start) * 6;
        DrawRange(list, b, firstVertex, static_cast<uint32_t>(last - first + 1) * 6);
#else
        // Only the quads that reach in, in runs of neighbours, so that the driver does not shade
        // the vertices of every quad between the first and the last (a batch of walls, say).
        runFirsts.clear();
        runCounts.clear();
        const uint32_t base = list.batches[b].firstVertex;
        for (size_t q = begin; q < end; ++q) {
            if (!layer.QuadBox(q).Overlaps(rect)) continue;
            const auto vertex = static_cast<GLint>(base + (q - start) * 6);
            if (!runFirsts.empty() && runFirsts.back() + runCounts.back() == vertex &&
                (!software || runCounts.back() < static_cast<GLsizei>(kMostVerticesADraw)))
                runCounts.back() += 6;
            else
                runFirsts.push_back(vertex), runCounts.push_back(6);
        }
        if (runFirsts.empty()) continue;
        if (runFirsts.size() == 1) {
            DrawRange(list, b, static_cast<uint32_t>(runFirsts[0]), static_cast<uint32_t>(runCounts[0]));
            continue;
        }
        const GLint firstVertex = runFirsts.front();
        const GLsizei count = runFirsts.back() + runCounts.back() - firstVertex;
        if (PrepareRange(list, b, &list.vertices[static_cast<size_t>(firstVertex)], static_cast<uint32_t>(count))) {
            glMultiDrawArrays(GL_TRIANGLES, runFirsts.data(), runCounts.data(), static_cast<GLsizei>(runFirsts.size()));
            Issued(static_cast<uint32_t>(count));
        }
#endif
    }
}

// The quads of `layer` (from `fromQuad` to `toQuad`) that reach into `rects`, which lie apart
// from one another, each cut on the CPU to every rectangle it reaches into and drawn batch by
// batch: a draw a batch for all the rectangles, where DrawWithin takes one a batch for each.
// A software rasteriser copies its whole state for every draw, which in a crowded frame of
// a hundred rectangles cost more than drawing. A batch with a quad that cannot be cut (one the
// view turns) is drawn rectangle by rectangle, in its place among the others.
void GlRenderer::State::DrawPieces(const DrawList& list, std::span<const ScreenRect> rects, const FrameDamage& layer,
                                   size_t fromQuad, size_t toQuad) {
    pieces.clear();
    pieceRuns.clear();
    const auto [firstBatch, endBatch] = layer.Batches(list);
    for (size_t b = firstBatch; b < endBatch; ++b) {
        auto [begin, end] = layer.BatchQuads(b - firstBatch);
        const size_t start = begin;
        begin = std::max(begin, fromQuad);
        end = std::min(end, toQuad);
        if (begin >= end) continue;
        const size_t first = pieces.size();
        bool cut = true;
        for (size_t r = 0; r < rects.size() && cut; ++r) {
            const ScreenRect& rect = rects[r];
            for (size_t q = begin; q < end && cut; ++q) {
                if (!layer.QuadBox(q).Overlaps(rect)) continue;
                pieces.resize(pieces.size() + 6);
                cut = CutQuad(&placed[list.batches[b].firstVertex + (q - start) * 6], static_cast<float>(rect.x0),
                              static_cast<float>(rect.y0), static_cast<float>(rect.x1), static_cast<float>(rect.y1),
                              &pieces[pieces.size() - 6]);
            }
        }
        if (!cut) pieces.resize(first);
        if (!cut || pieces.size() > first) pieceRuns.push_back({b, first, cut ? pieces.size() - first : SIZE_MAX});
    }
    if (pieces.empty() && pieceRuns.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, piecesBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pieces.size() * sizeof(DrawVertex)), pieces.data(),
                 GL_STREAM_DRAW);
    SetAttributes();
    bool bound = true;  // the pieces' buffer, not the list's
    for (const PieceRun& run : pieceRuns) {
        if (run.count == SIZE_MAX) {
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            SetAttributes();
            bound = false;
            for (const ScreenRect& rect : rects) DrawWithin(list, rect, layer, false, fromQuad, toQuad, run.batch);
            glScissor(0, 0, width, height);
            continue;
        }
        if (!bound) {
            glBindBuffer(GL_ARRAY_BUFFER, piecesBuffer);
            SetAttributes();
            bound = true;
        }
        const auto count = static_cast<uint32_t>(run.count);
        if (PrepareRange(list, run.batch, &pieces[run.first], count)) DrawVertices(static_cast<uint32_t>(run.first), count);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    SetAttributes();
}

void GlRenderer::State::SetAttributes() {
    constexpr GLsizei stride = sizeof(DrawVertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, r)));
}

void GlRenderer::State::SetTint(const float colour[4]) {
    if (std::memcmp(colour, tint, sizeof tint) == 0) return;  // most pictures share white
    std::memcpy(tint, colour, sizeof tint);
    glUniform4fv(tintAt, 1, tint);
}

void GlRenderer::State::SetBlending(bool on) {
    if (on == blending) return;
    blending = on;
    if (blending)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

// The world is seen through the camera; the interface, from uiFirstBatch on, in pixels.
void GlRenderer::State::Project(const DrawList& list, size_t batch) {
    const Mat4& m = software ? pixelsToClip : batch < list.uiFirstBatch ? list.viewProjection : list.uiProjection;
    if (projection && std::memcmp(&m, &*projection, sizeof(Mat4)) == 0) return;
    projection = m;
    glUniformMatrix4fv(viewProjectionAt, 1, GL_FALSE, &m.m[0][0]);
}

// The bound buffer given `bytes` of storage (anything last frame's draws still read is orphaned
// rather than waited for) and the vertices of `list`, placed on the pixels by the CPU into
// `placing` on a software rasteriser.
void GlRenderer::State::UploadVertices(const DrawList& list, GLenum usage, size_t bytes,
                                       std::vector<DrawVertex>& placing) {
    const DrawVertex* vertices = list.vertices.data();
    if (software) {
        // Copies are made only for the frame's own list while the view keeps its scale: not
        // for a zoom under way, nor the sharp picture it ends with, which are drawn once.
        const bool ownList = &placing == &placed;
        const bool scaling = ownList && !zooming && SameScale(list.viewProjection, lastView) && StartCells();
        if (ownList) {
            scaledList = scaling ? &list : nullptr;
            scaledBatches.assign(scaling ? list.batches.size() : 0, kAsThey);
        }
        PlaceOnPixels(list, width, height, placing, [&](size_t batch, std::span<DrawVertex> vertices) {
            ScaleCells(list, batch, vertices, scaling);
        });
        if (scaling) DrawNewCells(list);
        pixelsToClip = PixelsToClip(width, height);
        projection.reset();
        vertices = placing.data();
        glUseProgram(plainProgram);
        glUniformMatrix4fv(plainViewProjectionAt, 1, GL_FALSE, &pixelsToClip.m[0][0]);
        glUseProgram(solidProgram);
        glUniformMatrix4fv(solidViewProjectionAt, 1, GL_FALSE, &pixelsToClip.m[0][0]);
        glUseProgram(ProgramOf(shading));
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, usage);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(DrawVertex)), vertices);
}

// The atlas of copies ready for a frame, made on first need: false when the driver refuses it
// (the pictures are then drawn as they are). Its pixels are never cleared as a whole: each
// copy draws all of its part that is ever read.
bool GlRenderer::State::StartCells() {
    if (cellAtlasRefused) return false;
    if (!cellAtlas.framebuffer) {
        glGenBuffers(1, &cellBuffer);
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        const bool complete = MakePicture(cellAtlas, ScaledCells::kSide, ScaledCells::kSide);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        if (!complete) {
            FreePicture(cellAtlas);
            cellAtlasRefused = true;
            return false;
        }
    }
    cells.BeginFrame();
    return true;
}

// PlaceOnPixels' squared quads of one batch of the world settled (see ScaledCells) and, with
// `copies`, moved to their copies in the atlas when all of them have one: a batch is drawn
// from one picture.
void GlRenderer::State::ScaleCells(const DrawList& list, size_t b, std::span<DrawVertex> vertices, bool copies) {
    const DrawBatch& batch = list.batches[b];
    if (b >= list.uiFirstBatch || !batch.texture) return;
    cellSlots.clear();
    bool all = copies, turned = false;
    for (size_t q = 0; q + 6 <= vertices.size(); q += 6) {
        turned = !ScaledCells::Settle(&vertices[q]) || turned;
        if (!all) continue;
        ScaledCells::Slot slot;
        all = cells.Find(batch.texture->id, &vertices[q], slot) == ScaledCells::Found::YES;
        cellSlots.push_back(slot);
        cellSources.resize(cells.NewCopies().size(), b);
    }
    if (!all) return;
    for (size_t i = 0; i < cellSlots.size(); ++i) ScaledCells::Redirect(&vertices[i * 6], cellSlots[i]);
    scaledBatches[b] = turned ? kFromCopiesBlended : kFromCopies;
}

// The copies this frame's quads found missing, drawn into the atlas: filtered from their
// pictures as the frame would filter them, and without blending, so that each holds the
// texels the frame would have blended. One draw for each batch's.
void GlRenderer::State::DrawNewCells(const DrawList& list) {
    const std::vector<ScaledCells::NewCopy>& copies = cells.NewCopies();
    if (copies.empty()) return;
    const auto started = std::chrono::steady_clock::now();
    cellQuads.clear();
    for (const ScaledCells::NewCopy& c : copies) cellQuads.insert(cellQuads.end(), c.quad, c.quad + 6);
    GLint framebuffer = 0, arrayBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, cellAtlas.framebuffer);
    glViewport(0, 0, ScaledCells::kSide, ScaledCells::kSide);
    SetBlending(false);
    Shade(Shading::PLAIN);
    const Mat4 atlas = PixelsToClip(ScaledCells::kSide, ScaledCells::kSide);
    glUniformMatrix4fv(plainViewProjectionAt, 1, GL_FALSE, &atlas.m[0][0]);
    glBindBuffer(GL_ARRAY_BUFFER, cellBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cellQuads.size() * sizeof(DrawVertex)), cellQuads.data(),
                 GL_STREAM_DRAW);
    SetAttributes();
    bool clearing = false;
    for (const ScaledCells::NewCopy& c : copies) {
        if (!c.clearFirst) continue;
        if (!clearing) glEnable(GL_SCISSOR_TEST), glClearColor(0, 0, 0, 0);
        clearing = true;
        glScissor(c.x, c.y, c.columns, c.rows);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (clearing) glDisable(GL_SCISSOR_TEST);
    for (size_t first = 0, end = 0; first < copies.size(); first = end) {
        end = first;
        while (end < copies.size() && cellSources[end] == cellSources[first]) ++end;
        if (const GpuTexture* gpu = Upload(list.batches[cellSources[first]].texture)) {
            glBindTexture(GL_TEXTURE_2D, gpu->name);
            DrawVertices(static_cast<uint32_t>(first * 6), static_cast<uint32_t>((end - first) * 6));
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(0, 0, width, height);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    SetAttributes();
    FrameNotes::Note("pictures copied at the sizes they are drawn",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    cells.CopiesMade();
    cellSources.clear();
}

void GlRenderer::State::DrawRange(const DrawList& list, size_t b, uint32_t firstVertex, uint32_t vertexCount) {
    if (vertexCount == 0 || !PrepareRange(list, b, &list.vertices[firstVertex], vertexCount)) return;
    DrawVertices(firstVertex, vertexCount);
}

// Draws `count` vertices of the bound buffer from `first` on, in draws of kMostVerticesADraw
// at most on a software rasteriser.
void GlRenderer::State::DrawVertices(uint32_t first, uint32_t count) {
    const uint32_t most = software ? kMostVerticesADraw : count;
    for (uint32_t v = first, end = first + count; v < end; v += most)
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(v), static_cast<GLsizei>(std::min(most, end - v)));
    Issued(count);
}

// A software rasteriser starts on what it was given only when told to: a frame of a crowd
// hands it over in parts, so that its threads fill the first quads while the frame's own
// thread sets up the rest, rather than each waiting for the other.
void GlRenderer::State::Issued(uint32_t vertices) {
    if (!software) return;
    issuedVertices += vertices;
    if (issuedVertices < kVerticesAPart) return;
    issuedVertices = 0;
    glFlush();
}

// The state for drawing vertices of batch `b` from `firstVertex` on: false when there is
// nothing to draw them with.
bool GlRenderer::State::PrepareRange(const DrawList& list, size_t b, const DrawVertex* vertices, uint32_t vertexCount) {
    const DrawBatch& batch = list.batches[b];
    if (!batch.texture || vertexCount == 0) return false;
    const GpuTexture* gpu = Upload(batch.texture);
    if (!gpu) return false;
    const uint8_t scaled = &list == scaledList && b < scaledBatches.size() ? scaledBatches[b] : uint8_t{kAsThey};
    glBindTexture(GL_TEXTURE_2D, scaled != kAsThey ? cellAtlas.color : gpu->name);
    // Blending reads every pixel back; an opaque picture drawn opaque can skip it.
    bool opaque = gpu->opaque && scaled != kFromCopiesBlended;
    bool white = software && gpu->tint[0] == 1 && gpu->tint[1] == 1 && gpu->tint[2] == 1 && gpu->tint[3] == 1;
    for (uint32_t v = 0; (opaque || white) && v < vertexCount; ++v) {
        const DrawVertex& d = vertices[v];
        opaque = opaque && d.a == 255;
        white = white && d.r == 255 && d.g == 255 && d.b == 255 && d.a == 255;
    }
    // (A turned quad drawn from its copy is the rectangle around it: it needs the copy's alpha.)
    const bool solid = gpu->whiteAllOver && scaled != kFromCopiesBlended;
    Shade(solid ? Shading::SOLID : white ? Shading::PLAIN : Shading::TINTED);
    if (shading == Shading::TINTED) {
        Project(list, b);
        SetTint(gpu->tint);
    }
    SetBlending(!opaque);
    return true;
}

// Which program draws the next quads.
void GlRenderer::State::Shade(Shading s) {
    if (s == shading) return;
    shading = s;
    glUseProgram(ProgramOf(shading));
}

// The GPU copy of a picture, made on its first use; null for a picture that cannot be drawn.
const GpuTexture* GlRenderer::State::Upload(const std::shared_ptr<const Texture>& texture) {
    const Texture& t = *texture;
    if (auto it = textures.find(t.id); it != textures.end()) return &it->second;
    if (!t.HasPixels()) {
        if (!rejected[t.id])
            Log::Error("Cannot draw the texture " + t.name + ": its size and pixels disagree");
        rejected[t.id] = true;
        return nullptr;
    }
    const auto started = std::chrono::steady_clock::now();
    GpuTexture gpu;
    gpu.source = texture;
    glGenTextures(1, &gpu.name);
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gpu.opaque = t.opaque;
    if (!t.opaque) {
        // Rows top first; v runs from the bottom.
        int best = 0, bestEnd = 0;
        for (int y = 0, run = 0; y < t.height; ++y) {
            const uint8_t* row = &t.pixels[static_cast<size_t>(y) * t.width * 4];
            bool solid = true;
            for (int x = 0; x < t.width && solid; ++x) solid = row[x * 4 + 3] == 255;
            run = solid ? run + 1 : 0;
            if (run > best) best = run, bestEnd = y + 1;
        }
        if (best > 2) {
            gpu.opaqueV0 = static_cast<float>(t.height - bestEnd + 1) / static_cast<float>(t.height);
            gpu.opaqueV1 = static_cast<float>(t.height - (bestEnd - best) - 1) / static_cast<float>(t.height);
        }
    }
    // The GPU holds the picture from now on; the game needs only its ink. Pictures come readied
    // for filtering where they were decoded; one made otherwise is readied here.
    std::vector<uint8_t> pixels = TakePixels(t);
    std::optional<std::array<uint8_t, 3>> oneColour = t.oneColour;
    if (!t.preparedForFiltering) oneColour = PrepareForFiltering(t.width, t.height, pixels).oneColour;
    const std::optional<std::array<uint8_t, 3>> colour = t.opaque ? std::nullopt : oneColour;
    gpu.whiteAllOver =
        software && t.opaque && std::all_of(pixels.begin(), pixels.end(), [](uint8_t c) { return c == 255; });
#ifndef STOCKADE_GLES
    if (software) {
        // The software rasteriser's quick paths read and write blue-green-red-alpha only, and
        // take no swizzle: a one-colour picture goes as four bytes a texel too, every texel in
        // its colour (so that no edge bleeds), and draws untinted with the plain shader.
        const uint32_t bgr = colour ? (*colour)[2] | ((*colour)[1] << 8) | ((*colour)[0] << 16) : 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            uint32_t p;  // red in its low byte, blue in byte 2
            std::memcpy(&p, &pixels[i], 4);
            p = colour ? (p & 0xff000000u) | bgr : (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
            std::memcpy(&pixels[i], &p, 4);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    } else
#endif
    if (colour) {
        for (int c = 0; c < 3; ++c) gpu.tint[c] = (*colour)[c] / 255.0f;
        // Shadows and glyphs: one colour under varying alpha. A quarter of the memory, and no
        // edge to bleed since every texel has the same colour.
#ifdef STOCKADE_GLES
        // WebGL2 has no texture swizzle: white luminance under the alpha reads the same, in half.
        std::vector<uint8_t> whiteAlpha(static_cast<size_t>(t.width) * t.height * 2, 255);
        for (size_t i = 0; i < whiteAlpha.size() / 2; ++i) whiteAlpha[i * 2 + 1] = pixels[i * 4 + 3];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, t.width, t.height, 0, GL_LUMINANCE_ALPHA,
                     GL_UNSIGNED_BYTE, whiteAlpha.data());
#else
        std::vector<uint8_t> alpha(static_cast<size_t>(t.width) * t.height);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = pixels[i * 4 + 3];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width, t.height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ++uploaded;
    FrameNotes::Note("pictures uploaded",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    return &textures.emplace(t.id, std::move(gpu)).first->second;
}

// --- Read-back -----------------------------------------------------------------

bool GlRenderer::Screenshot(const std::string& path, std::string* error) {
    const int w = _s->width, h = _s->height;
    if (w <= 0 || h <= 0) {
        if (error) *error = "nothing has been drawn yet";
        return false;
    }
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "the frame cannot be read back";
        return false;
    }
    // GL's rows run bottom first, a PNG's top first; what blending left in alpha is not the picture.
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> line(stride);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &rows[static_cast<size_t>(y) * stride];
        uint8_t* b = &rows[static_cast<size_t>(h - 1 - y) * stride];
        std::memcpy(line.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, line.data(), stride);
    }
    for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return WritePng(path, w, h, rows, error);
}
