// Which of some quads shows ink under a screen point, front-most first: the order the draw
// list draws them in, the texel under the point through the quad's cell, and the quads that
// are not drawn. A camera at the origin looks along +z; each quad is 4 x 4 texels, a unit each.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/camera.h"
#include "host/engine.h"
#include "host/render.h"
#include "host/scene_object.h"

namespace {

// A 4 x 4 picture inked in two of its four columns only.
std::shared_ptr<const Texture> HalfInked(const std::string& name, bool leftHalf) {
    // Starts fully transparent; just the alpha byte of the inked texels is then set. For x = 1, y
    // = 2 that is byte (2 * 4 + 1) * 4 + 3 = 39.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if ((x < 2) == leftHalf) pixels[static_cast<size_t>(y * 4 + x) * 4 + 3] = 255;
    return MakeTexture(name, 4, 4, std::move(pixels));
}

// The members are public because the case table's functions, which stand outside the class, build
// their quads through it.
class InkPicking : public ::testing::Test {
public:
    InkPicking() {
        camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->orthographicSize = 10;
    }
    // Quads share the same x and y and differ in z, where smaller is nearer. Each gets its own
    // material, so one quad's queue or texture can be set without touching another's, while the
    // two pictures are shared.
    QuadRenderer* Quad(bool leftHalf, float z, int queue = 3000, SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create("Quad", parent);
        o->SetLocalPosition({0, 0, z});
        o->SetLocalScale({4, 4, 1});
        auto* quad = o->AddComponent<QuadRenderer>();
        quad->material = std::make_shared<Material>();
        quad->material->mainTexture = leftHalf ? left : right;
        quad->material->renderQueue = queue;
        return quad;
    }
    // Returns an index into the given list, or -1 for no ink. Going through the camera keeps the
    // cases in world units, and y = 0.3 stays clear of the texel borders, which lie on whole
    // units.
    int Pick(std::vector<const QuadRenderer*> quads, float x) {
        const Vec3 s = camera->WorldToScreenPoint({x, 0.3f, 0});
        return FrontQuadWithInkAt(*camera, {s.x, s.y}, quads);
    }

    // Declared first so that it exists before the constructor's body creates the camera object.
    Engine engine;
    Camera* camera = nullptr;
    std::shared_ptr<const Texture> left = HalfInked("left", true), right = HalfInked("right", false);
};

// A quad spans x -2 to 2, so its first column is -2 to -1. A point at -2.5 is half a unit outside.
constexpr float kLeftColumn = -1.5f, kRightColumn = 1.5f;  // the middle of the first and last column

// The quads come from a function because the table is built before any fixture exists; each test
// calls it on its own engine. The expected front is a position in the returned list, not a drawing
// rank.
struct InkCase {
    const char* name;
    std::function<std::vector<const QuadRenderer*>(InkPicking&)> quads;
    float x;
    int front;
};
// The test framework finds this by the argument's namespace and prints the case's name in
// messages, so it must stay beside InkCase.
void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }

// Braced lists are evaluated left to right, so quads written in one list are created in index
// order. The equal-depth case relies on that: the second is later in the scene and wins.
const InkCase kInkCases[] = {
    {"TheNearerInkCovers", [](InkPicking& f) { return std::vector<const QuadRenderer*>{f.Quad(true, 10), f.Quad(true, 5)}; },
     kLeftColumn, 1},
    {"SeenThroughTheNearerOnesTransparency",
     [](InkPicking& f) { return std::vector<const QuadRenderer*>{f.Quad(true, 10), f.Quad(false, 5)}; }, kLeftColumn, 0},
    {"NoInkThere", [](InkPicking& f) { return std::vector<const QuadRenderer*>{f.Quad(false, 5)}; }, kLeftColumn, -1},
    {"BesideEveryQuad", [](InkPicking& f) { return std::vector<const QuadRenderer*>{f.Quad(true, 5)}; }, -2.5f, -1},
    {"AHigherQueueCoversANearerQuad",
     [](InkPicking& f) { return std::vector<const QuadRenderer*>{f.Quad(true, 5, 3100), f.Quad(true, 1, 3000)}; },
     kLeftColumn, 0},
    {"AtEqualDepthTheLaterInTheSceneCovers",
     [](InkPicking& f) { return std::vector<const QuadRenderer*>{f.Quad(true, 5), f.Quad(true, 5)}; }, kLeftColumn, 1},
    // The parent's quad comes after another component of its own, its child first among its children.
    {"AChildCoversItsParentAtEqualDepth",
     [](InkPicking& f) {
         SceneObject* parent = SceneObject::Create("Parent");
         parent->SetLocalPosition({0, 0, 5});
         parent->AddComponent<SpriteRenderer>();
         auto* quad = parent->AddComponent<QuadRenderer>();
         quad->material = std::make_shared<Material>(Material{f.left});
         // Local z 0 under a parent at z = 5 puts both at the same depth, leaving the hierarchy to
         // decide.
         QuadRenderer* child = f.Quad(true, 0, 3000, parent);
         parent->SetLocalScale({4, 4, 1});
         // Quad() scaled the child by 4, which under the parent's own 4 would make it 16 units
         // wide; 1 makes the two cover each other exactly.
         child->Owner().SetLocalScale({1, 1, 1});
         return std::vector<const QuadRenderer*>{quad, child};
     },
     kLeftColumn, 1},
    {"AMirroredCellHasItsInkOnTheOtherSide",
     [](InkPicking& f) {
         QuadRenderer* q = f.Quad(true, 5);
         // Here u runs from 1 at the left edge to 0 at the right. At x = -1.5, an eighth of the
         // way across, u is 0.875: the fourth column, without ink. The quad behind has none there
         // either.
         q->uv = {{{1, 0}, {0, 1}, {0, 0}, {1, 1}}};
         return std::vector<const QuadRenderer*>{f.Quad(false, 10), q};
     },
     kLeftColumn, -1},
    {"AMirroredCellShowsItsInkThere",
     [](InkPicking& f) {
         QuadRenderer* q = f.Quad(true, 5);
         // The same cell from the other side: x = 1.5 is seven eighths across, so u is 0.125, the
         // inked first column.
         q->uv = {{{1, 0}, {0, 1}, {0, 0}, {1, 1}}};
         return std::vector<const QuadRenderer*>{q};
     },
     kRightColumn, 0},
    // Its left column shows the sheet's third column.
    {"ACellShowsOnlyItsPartOfTheSheet",
     [](InkPicking& f) {
         QuadRenderer* q = f.Quad(false, 5);
         // u runs from 0.5 to 1, so an eighth of the way across it is 0.5625, and times 4 columns
         // that is 2.25: column index 2, which has ink. The whole picture would show an empty
         // column there.
         q->uv = {{{0.5f, 0}, {1, 1}, {1, 0}, {0.5f, 1}}};
         return std::vector<const QuadRenderer*>{q};
     },
     kLeftColumn, 0},
    {"WhatIsNotDrawnDoesNotCount",
     [](InkPicking& f) {
         // Each of these is nearer than the quad at 10 and inked at the point, so counting one
         // would change the answer. The null entry must be passed over too.
         QuadRenderer* disabled = f.Quad(true, 4);
         disabled->enabled = false;
         QuadRenderer* inactive = f.Quad(true, 3);
         inactive->Owner().SetActive(false);
         QuadRenderer* clear = f.Quad(true, 2);
         clear->color.a = 0;
         return std::vector<const QuadRenderer*>{f.Quad(true, 10), disabled, inactive, clear, nullptr};
     },
     kLeftColumn, 0},
};

class InkPickingTable : public InkPicking, public ::testing::WithParamInterface<InkCase> {};

TEST_P(InkPickingTable, FindsTheFrontQuadWithInkUnderThePoint) {
    EXPECT_EQ(Pick(GetParam().quads(*this), GetParam().x), GetParam().front);
}

// Case names become part of the test names, so they must be unique and made of letters, digits or
// underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, InkPickingTable, ::testing::ValuesIn(kInkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
