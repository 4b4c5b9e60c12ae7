// Picking by picture: a tap picks the item whose picture is drawn in front with ink under the
// pointer, among the items whose boxes the ray meets; where no such picture has ink the
// nearest box decides, as it always did.
#include <gtest/gtest.h>

#include <vector>

#include "host/render.h"
#include "presentation/base_item_renderer_script.h"
#include "support/gesture_fixture.h"

namespace {

constexpr int kBarrack = 8833;  // 3 x 3, a tall roof
constexpr int kStorage = 9074;  // 3 x 3, low walls with pillars at the corners

struct PickCase {
    const char* name;
    Vec2 offset;  // screen pixels from the barrack's front corner, at the default zoom
    bool storageInked;  // whether the storage's picture has ink there
    bool barrackInked;  // and the barrack's, behind the storage's box
    bool picksBarrack;
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

// The storage stands right in front of the barrack, so its box covers the lower half of the
// barrack's roof on the screen; every point below meets both boxes, the storage's first.
const PickCase kPickCases[] = {
    {"TheVisibleRoofOfTheOneBehind", {0, 70}, false, true, true},
    {"TheFrontOnesPillarOverTheRoofBehind", {0, 15}, true, true, false},
    {"NoPictureThereTheNearestBoxDecides", {-70, 50}, false, false, false},
    // Only the barrack's ground patch and shadow have ink there: they are not its picture.
    {"AGroundPatchOrShadowIsNoPicture", {60, 35}, false, false, false},
};

class ItemPicking : public GestureFixture, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ItemPicking, ATapPicksTheItemWhosePictureIsSeenThere) {
    BaseItemScript* storage = Add(kStorage, 20, 20);
    BaseItemScript* barrack = Add(kBarrack, 23, 23);
    ASSERT_TRUE(storage && barrack);
    Tick();
    const Vec2 at = ScreenOf({23, 0, 23}) + GetParam().offset;

    std::vector<RaycastHit> hits;
    Physics::RaycastAll(Cam().ScreenPointToRay(at), 1000, LayerMask::GetMask({CameraManager::kBaseItemColliderLayer}),
                        hits);
    ASSERT_EQ(hits.size(), 2u);
    ASSERT_EQ(hits[0].collider->Owner().GetComponent<BaseItemScript>(), storage) << "the storage's box is nearer";
    const auto inked = [&](BaseItemScript* item) {
        std::vector<const QuadRenderer*> picture;
        item->Renderer->AppendPictureQuads(picture);
        return FrontQuadWithInkAt(Cam(), at, picture) >= 0;
    };
    ASSERT_EQ(inked(storage), GetParam().storageInked);
    ASSERT_EQ(inked(barrack), GetParam().barrackInked);

    In().MovePointer(at);
    In().Press(0);
    Tick();
    In().Release(0);
    Tick();
    ASSERT_EQ(gestures, (std::vector<std::string>{"ItemTap"}));
    EXPECT_EQ(events[0]->baseItem.Get(), GetParam().picksBarrack ? barrack : storage);
}

INSTANTIATE_TEST_SUITE_P(Points, ItemPicking, ::testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
