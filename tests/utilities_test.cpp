// Shared helpers: screen angles, facings, projection and numeric text.
#include <gtest/gtest.h>

#include "camera/camera_manager.h"
#include "data/utilities.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Checks helpers that turn values into screen angles, tidy text, screen points and facings, and
// the one that makes a copy of a template. Most of the tests walk a table of inputs and expected
// results, with the input printed on failure. The text and angle helpers need nothing running, the
// bare item and the template copy need an Engine, and the camera test needs a started game.
TEST(Utilities, ClockwiseAngleOfThreePoints) {
    struct Case {
        Vec2 a, b, c;
        float degrees;
    };
    // The angle is measured at b, clockwise from a to c, and runs from 0 up to 360: a c to the
    // left of an upward a gives 270, not -90. When a or c coincides with b there is no direction
    // and the result is 0. The last case moves b off the origin: a lies along (1, 1) and c along
    // (1, 0), which is 45 degrees.
    const Case cases[] = {
        {{0, 1}, {0, 0}, {1, 0}, 90},     {{0, 1}, {0, 0}, {-1, 0}, 270}, {{0, 1}, {0, 0}, {0, 2}, 0},
        {{0, 1}, {0, 0}, {0, -1}, 180},   {{0, 1}, {0, 0}, {1, 1}, 45},   {{0, 1}, {0, 0}, {-1, 1}, 315},
        {{0, 0}, {0, 0}, {3, 4}, 0},      {{3, 4}, {0, 0}, {0, 0}, 0},    {{5, 6}, {4, 5}, {5, 5}, 45},
    };
    for (const Case& t : cases)
        EXPECT_NEAR(Utilities::ClockwiseAngleOf3Points(t.a, t.b, t.c), t.degrees, 1e-3)
            << "C at (" << t.c.x << ", " << t.c.y << ")";
}

// The float cleaner keeps the beginnings of a number, such as "-", "." and "7.", and turns any
// other malformed text into "0" as a whole. The int cleaner strips nothing: "abc12" stays as it is
// because it holds a digit, while "abc" becomes "0". Both leave empty text empty.
TEST(Utilities, CleaningNumericText) {
    const std::pair<const char*, const char*> floats[] = {
        {"", ""},       {"12.5", "12.5"}, {"-", "-"},   {".", "."},   {"7.", "7."},    {"-0.25", "-0.25"},
        {"1.2.3", "0"}, {"+4", "0"},      {"4e5", "0"}, {" 4", "0"},  {"abc", "0"},
    };
    for (auto [in, out] : floats) EXPECT_EQ(Utilities::CleanStringForFloat(in), out) << in;
    const std::pair<const char*, const char*> ints[] = {
        {"", ""}, {"42", "42"}, {"abc12", "abc12"}, {"+7x", "+7x"}, {"-", "0"}, {"abc", "0"}, {"..", "0"},
    };
    for (auto [in, out] : ints) EXPECT_EQ(Utilities::CleanStringForInt(in), out) << in;
}

// A space goes in where a small letter meets a capital, and before the last capital of a run when
// a small letter follows it, hence "TNT Store". Digits start no new word, and an existing space is
// not doubled.
TEST(Utilities, DisplayNamesSpaceTheWordsOfACatalogueName) {
    const std::pair<const char*, const char*> names[] = {
        {"GoldMine", "Gold Mine"},
        {"GoldStorage", "Gold Storage"},
        {"BuilderHut", "Builder Hut"},
        {"Barrack", "Barrack"},
        {"Tree1", "Tree1"},
        {"ArmyCamp2", "Army Camp2"},
        {"Gold Mine", "Gold Mine"},
        {"TNTStore", "TNT Store"},
        {"", ""},
        {"elixirCollector", "elixir Collector"},
        {"A", "A"},
    };
    for (auto [in, out] : names) EXPECT_EQ(Utilities::DisplayName(in), out) << in;
}

class ScreenTest : public GameFixture {};

TEST_F(ScreenTest, ScreenPositionsFollowTheMainCameraAndItemsFaceWhatTheyLookAt) {
    StartGame();
    Camera* camera = CameraManager::instance->MainCamera;
    ASSERT_TRUE(camera);
    const Vec3 p{22, 0, 22};
    Vec3 expected = camera->WorldToScreenPoint(p);
    Vec2 s = Utilities::GetScreenPosition(p);
    EXPECT_FLOAT_EQ(s.x, expected.x);
    EXPECT_FLOAT_EQ(s.y, expected.y);
    EXPECT_NEAR(s.x, camera->PixelWidth() / 2.0f, 1.0f) << "the camera looks along the ground's diagonal";

    // The camera looks along +x+z: that way is straight up the screen, +x up and to the
    // right, +z up and to the left, and world -z (the facing table's zero) down and to the right.
    BaseItemScript* troop = SceneManager::instance->AddItem(SceneManager::_swordMan_ID, -1, 20, 20, true, true);
    ASSERT_TRUE(troop);
    // The targets lie ten cells from (20, 20) along one axis or both, so they cover all eight
    // facings, each well away from the border with its neighbour.
    const std::pair<Vec3, Common::Direction> looks[] = {
        {{30, 0, 30}, Common::Direction::TOP},       {{10, 0, 10}, Common::Direction::BOTTOM},
        {{30, 0, 20}, Common::Direction::TOP_RIGHT}, {{20, 0, 30}, Common::Direction::TOP_LEFT},
        {{20, 0, 10}, Common::Direction::BOTTOM_RIGHT}, {{10, 0, 20}, Common::Direction::BOTTOM_LEFT},
        {{30, 0, 10}, Common::Direction::RIGHT},     {{10, 0, 30}, Common::Direction::LEFT},
    };
    for (auto [target, facing] : looks) {
        troop->LookAt(target);
        EXPECT_EQ(troop->direction, facing) << target.x << "," << target.z;
    }
}

// The facing changes halfway between neighbouring entries. With BOTTOM_RIGHT at 0 and the change
// between 25.5 and 25.6, the entry for BOTTOM lies near 51. Distance is not taken round the
// circle: 359.9 is a tenth of a degree from 0 and still gives RIGHT.
TEST(ItemFacing, AnglesPickTheNearestTableEntryWithoutWrapping) {
    Engine engine;
    auto* item = SceneObject::Create("Item")->AddComponent<BaseItemScript>();
    const std::pair<float, Common::Direction> cases[] = {
        {0, Common::Direction::BOTTOM_RIGHT},  {25.5f, Common::Direction::BOTTOM_RIGHT},
        {25.6f, Common::Direction::BOTTOM},    {80.5f, Common::Direction::BOTTOM},
        {131.5f, Common::Direction::BOTTOM_LEFT}, {171.5f, Common::Direction::LEFT},
        {205, Common::Direction::TOP_LEFT},    {255, Common::Direction::TOP},
        {323.5f, Common::Direction::TOP_RIGHT}, {323.6f, Common::Direction::RIGHT},
        {359.9f, Common::Direction::RIGHT},
    };
    for (auto [angle, facing] : cases) {
        item->SetAngle(angle);
        EXPECT_EQ(item->direction, facing) << angle;
    }
}

TEST(Utilities, AnInactiveCopyRunsNothingUntilActivated) {
    // Counts through pointers to the test's own variables, so the test can read the totals without
    // finding the component in the copy.
    struct Counter : Component {
        int* awake;
        int* updates;
        Counter(int* a, int* u) : awake(a), updates(u) {}
        void Awake() override { ++*awake; }
        void Update() override { ++*updates; }
    };
    Engine engine;
    int awake = 0, updates = 0;
    Template counter{"Counter", [&](SceneObject& root) {
                         root.SetLocalPosition({1, 2, 3});
                         root.AddComponent<Counter>(&awake, &updates);
                     }};
    SceneObject* parent = SceneObject::Create("Parent");
    parent->SetLocalPosition({10, 0, 0});
    SceneObject* copy = Utilities::CreateInstance(counter, parent, false);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(copy->Parent(), parent);
    // The template's own position is kept as a local one under the parent: (10, 0, 0) + (1, 2, 3).
    EXPECT_EQ(copy->WorldPosition(), (Vec3{11, 2, 3}));
    engine.Tick(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(awake + updates, 0);
    // Awake runs within this call, before any frame; the first Update waits for the next Tick.
    copy->SetActive(true);
    EXPECT_EQ(awake, 1);
    engine.Tick(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(updates, 1);
}

}  // namespace
