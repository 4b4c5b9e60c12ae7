// The scene graph: hierarchy, transforms through parent chains, active flags and component lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/engine.h"
#include "host/log.h"

namespace {

::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float eps = 1e-4f) {
    // The tolerance applies to the distance between the points, not to each coordinate separately.
    if (Vec3::Distance(actual, expected) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

// Two rotations are the same when they turn every axis the same way.
::testing::AssertionResult SameRotation(Quat a, Quat b) {
    // The turned axes are compared and not the four components, because a quaternion and its
    // negative describe the same rotation.
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        auto r = Near(a * axis, b * axis);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// Empty types that differ only in their place in the class tree. HeavyArmour derives from Armour
// so that lookups by a base type can be tested.
class Health : public Component {};
class Armour : public Component {};
class HeavyArmour : public Armour {};

TEST(HostScene, HierarchyLinksParentsChildrenAndRoots) {
    Engine engine;
    SceneObject* camp = SceneObject::Create("Camp");
    SceneObject* hut = SceneObject::Create("Hut", camp);
    SceneObject* wall = SceneObject::Create("Wall", camp);
    SceneObject* door = SceneObject::Create("Door", hut);

    // Only an object without a parent counts as a root, so the other three do not appear here.
    EXPECT_EQ(engine.RootCount(), 1u);
    EXPECT_EQ(engine.Root(0), camp);
    EXPECT_EQ(camp->Parent(), nullptr);
    EXPECT_EQ(door->Parent(), hut);
    ASSERT_EQ(camp->ChildCount(), 2u);
    // Children are kept in the order they were created.
    EXPECT_EQ(camp->Child(0), hut);
    EXPECT_EQ(camp->Child(1), wall);

    EXPECT_EQ(camp->FindChild("Wall"), wall);
    EXPECT_EQ(camp->FindChild("Door"), nullptr) << "FindChild looks at direct children only";
    EXPECT_EQ(camp->FindChild("Nope"), nullptr);

    // Moving a branch carries its children along and leaves the old parent.
    hut->SetParent(wall);
    EXPECT_EQ(camp->ChildCount(), 1u);
    EXPECT_EQ(wall->FindChild("Hut"), hut);
    EXPECT_EQ(hut->Parent(), wall);
    EXPECT_EQ(door->Parent(), hut);

    hut->SetParent(nullptr);
    // Detaching the hut makes it a second root beside the camp, and it leaves the wall's children.
    EXPECT_EQ(engine.RootCount(), 2u);
    EXPECT_EQ(hut->Parent(), nullptr);
    EXPECT_EQ(wall->ChildCount(), 0u);

    // A loop in the hierarchy is refused and nothing moves.
    LogCapture log;
    // The door is a child of the hut, so this would make the hut its own ancestor. The hut stays a
    // root and the refusal leaves a single log line.
    hut->SetParent(door);
    EXPECT_EQ(hut->Parent(), nullptr);
    EXPECT_EQ(door->Parent(), hut);
    EXPECT_EQ(log.Lines().size(), 1u);
    // An object as its own parent is the shortest loop and is refused in the same way.
    hut->SetParent(hut);
    EXPECT_EQ(hut->Parent(), nullptr);
}

TEST(HostScene, WorldTransformComposesThroughTheParentChain) {
    Engine engine;
    SceneObject* base = SceneObject::Create("Base");
    base->SetLocalPosition({0, 5, 0});
    base->SetLocalScale({2, 2, 2});
    SceneObject* tower = SceneObject::Create("Tower", base);
    tower->SetLocalPosition({1, 0, 0});
    tower->SetLocalRotation(Quat::Euler(0, 90, 0));  // turns +z to +x and +x to -z
    SceneObject* flag = SceneObject::Create("Flag", tower);
    flag->SetLocalPosition({0, 0, 1});

    // The base scale applies to the tower's offset: (0, 5, 0) + 2 * (1, 0, 0) is (2, 5, 0).
    EXPECT_TRUE(Near(tower->WorldPosition(), {2, 5, 0}));
    // The flag's +z offset is turned to +x by the tower and doubled by the base: 2 + 2 gives x =
    // 4.
    EXPECT_TRUE(Near(flag->WorldPosition(), {4, 5, 0}));
    // A direction is only turned: the scale of 2 leaves its length at 1, and the position plays no
    // part.
    EXPECT_TRUE(Near(flag->TransformDirection({0, 0, 1}), {1, 0, 0}));
    // The tower turns +x to -z and the base doubles it, so the point lies at z = -2 from the
    // flag's own (4, 5, 0).
    EXPECT_TRUE(Near(flag->TransformPoint({1, 0, 0}), {4, 5, -2}));
    EXPECT_TRUE(SameRotation(flag->WorldRotation(), Quat::Euler(0, 90, 0)));

    // Rotations stack: a second quarter turn below makes a half turn.
    flag->SetLocalRotation(Quat::Euler(0, 90, 0));
    EXPECT_TRUE(Near(flag->TransformDirection({0, 0, 1}), {0, 0, -1}));

    // Moving the root moves everything under it.
    base->SetLocalPosition({10, 5, 0});
    // The base moved by 10 in x, so the flag goes from x = 4 to x = 14 without being touched
    // itself.
    EXPECT_TRUE(Near(flag->WorldPosition(), {14, 5, 0}));
    EXPECT_TRUE(flag->hasChanged);
}

TEST(HostScene, SetWorldPositionAndRotationInvertTheParentChain) {
    struct Case {
        const char* name;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    const Case cases[] = {
        {"translated", {3, -2, 7}, Quat::Identity(), {1, 1, 1}},
        {"rotated", {0, 0, 0}, Quat::Euler(30, 45, 10), {1, 1, 1}},
        {"scaled unevenly", {1, 2, 3}, Quat::Identity(), {2, 0.5f, 4}},
        {"everything", {-5, 1, 8}, Quat::Euler(-20, 135, 60), {3, 3, 3}},
    };
    const Vec3 target{12, -3, 4.5f};
    const Quat targetRotation = Quat::Euler(10, -70, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        SceneObject* outer = SceneObject::Create("Outer");
        outer->SetLocalPosition(c.position);
        outer->SetLocalRotation(c.rotation);
        outer->SetLocalScale(c.scale);
        // A second level with an offset and a turn of its own, so that the setters must undo a
        // whole chain and not just one parent.
        SceneObject* inner = SceneObject::Create("Inner", outer);
        inner->SetLocalPosition({1, 1, 1});
        inner->SetLocalRotation(Quat::Euler(0, 30, 0));
        SceneObject* leaf = SceneObject::Create("Leaf", inner);

        leaf->SetWorldPosition(target);
        EXPECT_TRUE(Near(leaf->WorldPosition(), target, 1e-3f));
        leaf->SetWorldRotation(targetRotation);
        EXPECT_TRUE(SameRotation(leaf->WorldRotation(), targetRotation));
        // Checked again after the turn, because SetWorldRotation has to leave the position set
        // before it alone.
        EXPECT_TRUE(Near(leaf->WorldPosition(), target, 1e-3f)) << "turning must not move it";
    }

    // A plain case worked by hand: the local position is in the parent's scaled frame.
    Engine engine;
    SceneObject* parent = SceneObject::Create("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
    SceneObject* child = SceneObject::Create("Child", parent);
    child->SetWorldPosition({14, 2, 0});
    // Undoing the parent gives (14 - 10) / 2 = 2 in x and 2 / 2 = 1 in y.
    EXPECT_TRUE(Near(child->LocalPosition(), {2, 1, 0}));
}

TEST(HostScene, SetParentKeepsTheWorldOrTheLocalTransform) {
    Engine engine;
    SceneObject* keep = SceneObject::Create("Keep");
    SceneObject* fort = SceneObject::Create("Fort");
    fort->SetLocalPosition({10, 0, 5});
    fort->SetLocalRotation(Quat::Euler(0, 90, 0));
    fort->SetLocalScale({2, 2, 2});

    SceneObject* stays = SceneObject::Create("Stays", keep);
    SceneObject* local = SceneObject::Create("Local", keep);
    // Both objects start out identical under a parent that was never moved, so their local and
    // world values agree before the move.
    for (SceneObject* o : {stays, local}) {
        o->SetLocalPosition({1, 2, 3});
        o->SetLocalRotation(Quat::Euler(0, 45, 0));
        o->SetLocalScale({1, 1, 1});
    }

    stays->SetParent(fort, true);
    EXPECT_TRUE(Near(stays->WorldPosition(), {1, 2, 3}));
    EXPECT_TRUE(SameRotation(stays->WorldRotation(), Quat::Euler(0, 45, 0)));
    // World scale: a unit vector along the object's x axis must keep its length.
    float worldLength = Vec3::Distance(stays->TransformPoint({1, 0, 0}), stays->TransformPoint({0, 0, 0}));
    // The fort doubles everything below it, so keeping a world length of 1 means that the local
    // scale had to drop to 0.5.
    EXPECT_NEAR(worldLength, 1.0f, 1e-4f) << "the world scale must be kept too";

    local->SetParent(fort, false);
    EXPECT_TRUE(Near(local->LocalPosition(), {1, 2, 3}));
    // With the local values kept, the object takes the same place relative to the fort and so
    // moves in the world.
    EXPECT_TRUE(Near(local->WorldPosition(), fort->TransformPoint({1, 2, 3})));
    EXPECT_TRUE(Near(local->LocalScale(), {1, 1, 1}));
}

TEST(HostScene, ActiveInHierarchyNeedsEveryAncestorActive) {
    Engine engine;
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* mid = SceneObject::Create("Mid", root);
    SceneObject* leaf = SceneObject::Create("Leaf", mid);
    auto* health = leaf->AddComponent<Health>();

    struct Step {
        bool root, mid, leaf;
        bool leafInHierarchy, midInHierarchy;
    };
    // Each step sets all three flags, so no case depends on the one before. Hiding the root hides
    // both objects below it, hiding the middle one hides the leaf, and hiding the leaf leaves the
    // middle one active.
    const Step steps[] = {
        {true, true, true, true, true},     {true, false, true, false, false},
        {false, false, true, false, false}, {false, true, true, false, false},
        {true, true, false, false, true},   {true, true, true, true, true},
    };
    for (const Step& s : steps) {
        root->SetActive(s.root);
        mid->SetActive(s.mid);
        leaf->SetActive(s.leaf);
        SCOPED_TRACE(testing::Message() << "root " << s.root << " mid " << s.mid << " leaf " << s.leaf);
        EXPECT_EQ(leaf->ActiveSelf(), s.leaf) << "the own flag is untouched by the parents";
        EXPECT_EQ(leaf->ActiveInHierarchy(), s.leafInHierarchy);
        EXPECT_EQ(mid->ActiveInHierarchy(), s.midInHierarchy);
        EXPECT_EQ(health->IsActiveAndEnabled(), s.leafInHierarchy);
    }
    // The last step left all three objects active, so only the component's own switch can make the
    // answer false.
    health->enabled = false;
    EXPECT_FALSE(health->IsActiveAndEnabled());
}

// Objects remember their world matrix and whether they are active in the hierarchy until
// something above them changes: after every kind of change each answer must be the one the
// parent chain gives when walked afresh.
TEST(HostScene, RememberedTransformsAndActivityFollowEveryChangeAbove) {
    Engine engine;
    std::vector<SceneObject*> all;
    // Registers each object as it is made, so one created halfway through the changes is checked
    // from then on too.
    auto make = [&](const char* name, SceneObject* parent) {
        all.push_back(SceneObject::Create(name, parent));
        return all.back();
    };
    SceneObject* camp = make("Camp", nullptr);
    SceneObject* hut = make("Hut", camp);
    SceneObject* roof = make("Roof", hut);
    SceneObject* flag = make("Flag", roof);
    SceneObject* tower = make("Tower", nullptr);
    camp->SetLocalPosition({3, 0, 1});
    hut->SetLocalRotation(Quat::Euler(0, 30, 0));
    roof->SetLocalPosition({0, 2, 0});
    flag->SetLocalScale({2, 2, 2});
    auto plainActive = [](const SceneObject* o) {
        for (; o; o = o->Parent())
            if (!o->ActiveSelf()) return false;
        return true;
    };
    // A std::function is used because the lambda calls itself, which needs a name it can capture.
    // The parent's matrix goes on the left, so the local transform applies first.
    std::function<Mat4(const SceneObject*)> plainWorld = [&](const SceneObject* o) {
        const Mat4 local = Mat4::TRS(o->LocalPosition(), o->LocalRotation(), o->LocalScale());
        return o->Parent() ? plainWorld(o->Parent()) * local : local;
    };
    // The changes add up: each starts from the state the previous ones left. The roof, for
    // example, leaves the hidden camp, misses the camp's move while under the tower, and is hidden
    // again once it returns. Reordering the entries would change what is tested.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"the camp is hidden", [&] { camp->SetActive(false); }},
        {"the roof moves to the tower", [&] { roof->SetParent(tower); }},
        {"the camp moves while hidden", [&] { camp->SetLocalPosition({-4, 1, 2}); }},
        {"a new flag under the hidden hut", [&] { make("New flag", hut)->SetLocalPosition({1, 1, 1}); }},
        {"the roof comes back, keeping its place", [&] { roof->SetParent(hut, true); }},
        {"the camp shows again", [&] { camp->SetActive(true); }},
        {"the hut turns", [&] { hut->SetLocalRotation(Quat::Euler(0, 75, 10)); }},
        {"the hut is hidden, then the roof", [&] {
             hut->SetActive(false);
             roof->SetActive(false);
         }},
        {"the hut shows, the roof stays hidden", [&] { hut->SetActive(true); }},
        {"the flag becomes a root", [&] { flag->SetParent(nullptr); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        SCOPED_TRACE(what);
        // Asking every object after each change also makes it remember its answers, so the next
        // change has something outdated to clear. That is why the list opens with a change that
        // does nothing.
        for (const SceneObject* o : all) {
            EXPECT_EQ(o->ActiveInHierarchy(), plainActive(o)) << o->name;
            const Mat4 world = o->LocalToWorld(), plain = plainWorld(o);
            // The matrices must match bit for bit, not just closely. The recomputation therefore
            // has to multiply in the same way as the scene does, or rounding alone would fail it.
            EXPECT_EQ(std::memcmp(&world, &plain, sizeof(Mat4)), 0) << o->name;
        }
    }
}

TEST(HostScene, GetComponentMatchesBaseTypesAndSearchesUpTheParents) {
    Engine engine;
    SceneObject* camp = SceneObject::Create("Camp");
    SceneObject* guard = SceneObject::Create("Guard", camp);
    SceneObject* shield = SceneObject::Create("Shield", guard);
    auto* campHealth = camp->AddComponent<Health>();
    auto* heavy = guard->AddComponent<HeavyArmour>();
    // Added after the heavy armour, so a lookup of Armour, which fits both, must pick the heavy
    // one by order and not by exact type.
    auto* light = guard->AddComponent<Armour>();

    EXPECT_EQ(guard->GetComponent<Armour>(), heavy) << "the first component of a matching type";
    EXPECT_EQ(guard->GetComponent<HeavyArmour>(), heavy);
    EXPECT_EQ(guard->GetComponents<Armour>(), (std::vector<Armour*>{heavy, light}));
    EXPECT_EQ(guard->GetComponent<Health>(), nullptr);
    EXPECT_EQ(light->GetComponent<HeavyArmour>(), heavy) << "from a component, the owner's components";
    EXPECT_EQ(&light->Owner(), guard);

    EXPECT_EQ(shield->GetComponentInParent<Armour>(), heavy);
    // Neither the shield nor the guard has Health, so the search climbs two levels to the camp.
    EXPECT_EQ(shield->GetComponentInParent<Health>(), campHealth);
    EXPECT_EQ(guard->GetComponentInParent<Armour>(), heavy) << "the object itself comes first";
    // Armour exists further down, on the guard, but the search from the camp looks only at the
    // camp itself and what is above it.
    EXPECT_EQ(camp->GetComponentInParent<Armour>(), nullptr) << "never down the tree";
    EXPECT_EQ(light->GetComponentInParent<Health>(), campHealth);
}

}  // namespace
