// Layers and ray casts: the nearest box on the asked layers, boxes that follow their objects,
// and the ones a ray must not find.
#include <gtest/gtest.h>

#include <vector>

#include "host/engine.h"
#include "host/physics.h"
#include "host/scene_object.h"

namespace {

// Layer numbers are bit positions: "Default" is 0, a defined name gets a number above it, and a
// mask has bit n set for layer n. An unknown name gives -1, which must not be used as a shift
// count.
TEST(LayerMask, NamesLayersAndBuildsMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    const int a = LayerMask::Define("PhysicsTestA");
    const int b = LayerMask::Define("PhysicsTestB");
    // These stop the test at once, since the masks below shift by both numbers.
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    EXPECT_EQ(LayerMask::Define("PhysicsTestA"), a) << "defined once";
    EXPECT_EQ(LayerMask::NameToLayer("PhysicsTestB"), b);
    EXPECT_EQ(LayerMask::LayerToName(b), "PhysicsTestB");
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(LayerMask::GetMask({"PhysicsTestA"}), 1 << a);
    // The unknown name in the middle adds no bit and does not end the list: with a = 1 and b = 2
    // the mask is 2 | 4 = 6.
    EXPECT_EQ(LayerMask::GetMask({"PhysicsTestA", "NoSuchLayer", "PhysicsTestB"}), (1 << a) | (1 << b));
    EXPECT_EQ(LayerMask::GetMask({"NoSuchLayer"}), 0);
}

class RaycastTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the same names are defined again and again; that
    // works because defining a known name returns its first number.
    void SetUp() override {
        itemLayer = LayerMask::Define("PhysicsTestItems");
        groundLayer = LayerMask::Define("PhysicsTestGround");
    }
    // The position is local, so with a parent it is measured from the parent. The box's place
    // comes from its object, which is why tests move box->Owner() and not the collider.
    BoxCollider* Box(Vec3 position, Vec3 size, int layer, SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create("Box", parent);
        o->SetLocalPosition(position);
        o->layer = layer;
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    // Straight down from high above (x, z).
    static Ray Down(float x, float z) { return {{x, 100, z}, {0, -1, 0}}; }
    // The default reach of 1000 is well past the 100 units from a Down ray's start to the ground,
    // so a miss by default is never a matter of distance there.
    bool Cast(const Ray& ray, RaycastHit* hit, float maxDistance = 1000, int mask = Physics::kAllLayers) {
        return Physics::Raycast(ray, hit, maxDistance, mask);
    }

    // The test framework builds a new fixture for each test, so each starts with an engine of its
    // own and none of the boxes of the test before.
    Engine engine;
    int itemLayer = 0, groundLayer = 0;
};

TEST_F(RaycastTest, FindsTheNearestBoxOnTheAskedLayers) {
    // Centred at -0.5 and 1 high, the ground has its top at y = 0. The low box spans y 0 to 2 and
    // the high one 4 to 6, so a ray from y = 100 meets the high one after 94.
    BoxCollider* ground = Box({0, -0.5f, 0}, {100, 1, 100}, groundLayer);
    BoxCollider* low = Box({5, 1, 5}, {2, 2, 2}, itemLayer);
    BoxCollider* high = Box({5, 5, 5}, {2, 2, 2}, itemLayer);
    RaycastHit hit;
    ASSERT_TRUE(Cast(Down(5, 5), &hit));
    EXPECT_EQ(hit.collider, high) << "the first box along the ray, whatever the order they were made in";
    EXPECT_EQ(hit.point, (Vec3{5, 6, 5}));
    EXPECT_FLOAT_EQ(hit.distance, 94);

    // Raycast takes a mask, not a layer number, so each layer is turned into its bit first.
    const int items = 1 << itemLayer, groundOnly = 1 << groundLayer;
    ASSERT_TRUE(Cast(Down(5, 5), &hit, 1000, groundOnly));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_EQ(hit.point, (Vec3{5, 0, 5}));
    EXPECT_FALSE(Cast(Down(20, 20), &hit, 1000, items)) << "no item there";
    EXPECT_FALSE(Cast(Down(5, 5), &hit, 1000, 0));

    // The boxes are taken away from the top down, one by its own flag and one by its object's, so
    // each cast must fall through to the next box below.
    high->enabled = false;
    ASSERT_TRUE(Cast(Down(5, 5), &hit, 1000, items));
    EXPECT_EQ(hit.collider, low) << "a disabled box is not hit";
    low->Owner().SetActive(false);
    ASSERT_TRUE(Cast(Down(5, 5), &hit));
    EXPECT_EQ(hit.collider, ground) << "nor one on an inactive object";
}

TEST_F(RaycastTest, StopsAtTheMaximumDistanceAndIgnoresBoxesBehindOrAroundTheOrigin) {
    // The box spans -1 to 1 on each axis, so its top is 100 - 1 = 99 from the ray's start. A hit
    // exactly at the limit counts; 98.9 falls short.
    Box({0, 0, 0}, {2, 2, 2}, itemLayer);
    RaycastHit hit;
    EXPECT_TRUE(Cast(Down(0, 0), &hit, 99));  // the top face is 99 away
    EXPECT_FALSE(Cast(Down(0, 0), &hit, 98.9f));
    EXPECT_FALSE(Cast({{0, -10, 0}, {0, -1, 0}}, &hit)) << "behind the origin";
    EXPECT_FALSE(Cast({{0, 0, 0}, {0, -1, 0}}, &hit)) << "from inside the box";
    // No cast gives a negative distance, so -7 still standing afterwards shows that nothing was
    // written.
    hit.distance = -7;
    EXPECT_FALSE(Cast(Down(50, 50), &hit));
    EXPECT_EQ(hit.distance, -7) << "a miss leaves the hit alone";
}

TEST_F(RaycastTest, BoxesFollowTheirObjectsAndParentsWithRotationAndScale) {
    SceneObject* parent = SceneObject::Create("Container");
    BoxCollider* box = Box({0, 0, 0}, {1, 1, 1}, itemLayer, parent);
    // The centre is in the object's own units and is scaled with it: 0.5 * 3 = 1.5, give or take
    // 1.5, spans 0 to 3. Hence 2.9 hits and 3.1 misses.
    box->center = {0.5f, 0.5f, 0.5f};
    box->Owner().SetLocalScale({3, 3, 3});  // a 3 x 3 footprint from the object's corner
    RaycastHit hit;
    EXPECT_TRUE(Cast(Down(2.9f, 0.1f), &hit));
    EXPECT_EQ(hit.point, (Vec3{2.9f, 3, 0.1f}));
    EXPECT_FALSE(Cast(Down(3.1f, 0.1f), &hit));

    // Moved after it was hit once: the ray must see it where it stands now.
    box->Owner().SetLocalPosition({10, 0, 10});
    EXPECT_FALSE(Cast(Down(2.9f, 0.1f), &hit));
    // The box now covers 10 to 13 on x and z. Moving the parent by -10 on z then brings z back to
    // 0 to 3, so the same spot on it is found at z = 0.1.
    EXPECT_TRUE(Cast(Down(12.9f, 10.1f), &hit));
    parent->SetLocalPosition({0, 0, -10});
    EXPECT_FALSE(Cast(Down(12.9f, 10.1f), &hit)) << "the parent moved it";
    EXPECT_TRUE(Cast(Down(12.9f, 0.1f), &hit));
    // Only the height changes: 0.5 + 2 / 2 = 1.5 in the object's units, times 3, puts the top at
    // 4.5.
    box->size = {1, 2, 1};  // changed box, same object
    ASSERT_TRUE(Cast(Down(12.9f, 0.1f), &hit));
    EXPECT_NEAR(hit.point.y, 4.5f, 1e-4f);

    // Turned a quarter about y: the footprint now runs toward -z from the corner.
    parent->SetLocalPosition({0, 0, 0});
    box->size = {1, 1, 1};
    box->Owner().SetLocalPosition({0, 0, 0});
    // A local point (x, z) lands at (z, -x), so the footprint covers x 0 to 3 and z -3 to 0. The
    // spot (0.5, -2.5) is inside it, its mirror at z = 2.5 is not.
    box->Owner().SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
    EXPECT_TRUE(Cast(Down(0.5f, -2.5f), &hit));
    EXPECT_FALSE(Cast(Down(0.5f, 2.5f), &hit));

    // A slanted ray enters through the side.
    ASSERT_TRUE(Cast({{-5, 1, -1.5f}, {1, 0, 0}}, &hit));
    EXPECT_EQ(hit.point, (Vec3{0, 1, -1.5f}));
    EXPECT_FLOAT_EQ(hit.distance, 5);

    box->Owner().SetLocalScale({0, 3, 3});
    EXPECT_FALSE(Cast(Down(0.5f, -2.5f), &hit)) << "squashed flat: nothing to hit";
}

// What a tap weighs when boxes stand in front of one another: every box along the ray, nearest
// first, each judged as the nearest-hit cast judges it.
TEST_F(RaycastTest, EveryHitComesNearestFirst) {
    BoxCollider* ground = Box({0, -0.5f, 0}, {100, 1, 100}, groundLayer);
    BoxCollider* low = Box({5, 1, 5}, {2, 2, 2}, itemLayer);
    BoxCollider* high = Box({5, 5, 5}, {2, 2, 2}, itemLayer);
    // Lies between the other two, y 2.5 to 3.5, so it would show up as an extra entry if disabled
    // boxes were gathered.
    Box({5, 3, 5}, {2, 1, 2}, itemLayer)->enabled = false;
    BoxCollider* twinA = Box({30, 1, 30}, {2, 2, 2}, itemLayer);
    Box({30, 1, 30}, {2, 2, 2}, itemLayer);
    const int items = 1 << itemLayer;
    const auto all = [&](Ray ray, float maxDistance, int mask) {
        // Starts with three blank hits so that appending, or leaving old entries behind a shorter
        // result, would spoil the count or the list.
        std::vector<RaycastHit> hits(3);  // whatever was there before goes
        const size_t count = Physics::RaycastAll(ray, maxDistance, mask, hits);
        EXPECT_EQ(count, hits.size());
        std::vector<BoxCollider*> colliders;
        for (const RaycastHit& h : hits) colliders.push_back(h.collider);
        return colliders;
    };
    EXPECT_EQ(all(Down(5, 5), 1000, Physics::kAllLayers), (std::vector<BoxCollider*>{high, low, ground}));
    EXPECT_EQ(all(Down(5, 5), 1000, items), (std::vector<BoxCollider*>{high, low}));
    // The high box is 94 away and the low one 98, so a reach of 95 parts them.
    EXPECT_EQ(all(Down(5, 5), 95, items), (std::vector<BoxCollider*>{high}));
    EXPECT_TRUE(all(Down(50, 50), 1000, items).empty());
    RaycastHit nearest;
    // Both twins are 98 away. The two kinds of cast must break the tie alike, or a tap could get
    // different answers from each.
    ASSERT_TRUE(Cast(Down(30, 30), &nearest, 1000, items));
    EXPECT_EQ(nearest.collider, twinA);
    EXPECT_EQ(all(Down(30, 30), 1000, items).front(), twinA) << "a tie is led by the one the nearest-hit cast picks";
}

TEST_F(RaycastTest, AFreedColliderLeavesTheScene) {
    BoxCollider* box = Box({0, 0, 0}, {2, 2, 2}, itemLayer);
    EXPECT_EQ(engine.physics.ColliderCount(), 1u);
    // The collider's departure is checked after a Tick, which gives the engine a frame to finish
    // the destruction. The box pointer must not be used from here on.
    Destroy(&box->Owner());
    engine.Tick(0.1, 0.1);
    EXPECT_EQ(engine.physics.ColliderCount(), 0u);
    RaycastHit hit;
    EXPECT_FALSE(Cast(Down(0, 0), &hit));
}

}  // namespace
