// Input scripts: what each line feeds and when, the line a bad script is rejected at, and a
// recording that plays back as the same input.
#include "host/input_script.h"

#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/event_system.h"
#include "host/log.h"
#include "host/scene_object.h"

namespace {
using Kind = InputAction::Kind;

// Follows input round a full circle: InputScript turns text into steps, InputScriptPlayer feeds
// them to an Input frame by frame, and InputRecorder listens to an Input and writes such text
// again. Parsed is for scripts that must be good: if parsing fails it fails the test with the
// parser's message and goes on with an empty script, so callers need no check of their own. Where
// frames are played one after another, BeginFrame comes before Feed, because the marks for a press
// or release last one frame. Hash lines travel in the same script but are taken through a call of
// their own, not fed.
InputScript Parsed(std::string_view text) {
    std::string error;
    std::optional<InputScript> s = InputScript::Parse(text, "play.txt", &error);
    EXPECT_TRUE(s) << error;
    return s.value_or(InputScript{});
}

TEST(InputScript, EachActionReadsAsTheFeedsItStandsFor) {
    // 16 action lines become 21 steps. The four down and up lines each give a pointer move and
    // then the button, and a key without down or up gives a press and a release in one frame.
    // Comments, blank lines, tabs and runs of spaces give nothing.
    InputScript s = Parsed(
        "# a tap, a drag with the right button, two fingers and the wheel\n"
        "\n"
        "at 0 down 10 20        # left by default\n"
        "at 0 up 10.5 20\n"
        "at 3 down 1 2 right\n"
        "at 3 move -4 5e2\n"
        "at 4 up 1 2 middle\n"
        "at 7 finger 0 down 100 200\n"
        "at 7 finger 9 move 1 1\n"
        "at 8 finger 0 up 3 4\n"
        "at 8 finger -2 cancel\n"
        "\tat 9   wheel   -1.5\n"
        "at 9 press ShopButton\n"
        "at 9 key escape\n"
        "at 9 key page_up down\n"
        "at 10 key page_up up\n"
        "at 10 reset\n"
        "at 12 quit\n");
    // Wraps one input feed as a step on its frame and leaves the step's other fields at their
    // defaults.
    auto input = [](int64_t frame, InputAction a) {
        ScriptStep s;
        s.frame = frame;
        s.input = a;
        return s;
    };
    // These two steps are not feeds to the Input: one names a widget and the other ends the
    // script, so they are built by their kind.
    ScriptStep press, quit;
    press.frame = 9;
    press.kind = ScriptStep::Kind::PRESS_WIDGET;
    press.widget = "ShopButton";
    quit.frame = 12;
    quit.kind = ScriptStep::Kind::QUIT;
    // The order counts: the pointer has to be at its place before the button goes down or up
    // there. Left, right and middle are buttons 0, 1 and 2, and 5e2 reads as 500.
    const std::vector<ScriptStep> expected = {
        input(0, InputAction::Pointer({10, 20})),
        input(0, InputAction::Button(Kind::PRESS, 0)),
        input(0, InputAction::Pointer({10.5f, 20})),
        input(0, InputAction::Button(Kind::RELEASE, 0)),
        input(3, InputAction::Pointer({1, 2})),
        input(3, InputAction::Button(Kind::PRESS, 1)),
        input(3, InputAction::Pointer({-4, 500})),
        input(4, InputAction::Pointer({1, 2})),
        input(4, InputAction::Button(Kind::RELEASE, 2)),
        input(7, InputAction::Finger(Kind::PRESS_FINGER, 0, {100, 200})),
        input(7, InputAction::Finger(Kind::MOVE_FINGER, 9, {1, 1})),
        input(8, InputAction::Finger(Kind::LIFT_FINGER, 0, {3, 4})),
        input(8, InputAction::Finger(Kind::CANCEL_FINGER, -2)),
        input(9, InputAction::Wheel(-1.5f)),
        press,
        input(9, InputAction::KeyAction(Kind::PRESS_KEY, Key::ESCAPE)),
        input(9, InputAction::KeyAction(Kind::RELEASE_KEY, Key::ESCAPE)),
        input(9, InputAction::KeyAction(Kind::PRESS_KEY, Key::PAGE_UP)),
        input(10, InputAction::KeyAction(Kind::RELEASE_KEY, Key::PAGE_UP)),
        input(10, InputAction::Of(Kind::RESET)),
        quit,
    };
    // The expected steps carry no line numbers although the parser records them, so step equality
    // does not depend on the line.
    EXPECT_EQ(s.steps, expected);
}

TEST(InputScript, ABadLineIsNamedWithItsNumberAndReason) {
    // Several words here would pass a loose number reader: strtod accepts "nan" and would stop at
    // the comma of "1,5" with a 1. The hash with a minus sign has the right 16 characters, so
    // counting them is not enough; they must all be hex digits.
    const std::pair<const char*, const char*> cases[] = {
        {"jump 1 2", "play.txt:2: expected 'at FRAME ACTION', found 'jump'"},
        {"at 5", "play.txt:2: expected 'at FRAME ACTION'"},
        {"at x down 1 2", "play.txt:2: 'x' is not a frame number (0 or more)"},
        {"at -1 down 1 2", "play.txt:2: '-1' is not a frame number (0 or more)"},
        {"at 0 down 1 2", "play.txt:2: frame 0 comes after frame 3; frames never go back"},
        {"at 4 down 1", "play.txt:2: expected 'down X Y [left|right|middle]'"},
        {"at 4 up 1 2 3 4", "play.txt:2: expected 'up X Y [left|right|middle]'"},
        {"at 4 down 1 2 thumb", "play.txt:2: unknown button 'thumb' (left, right or middle)"},
        {"at 4 move 1 nan", "play.txt:2: 'nan' is not a number"},
        {"at 4 move 1,5 2", "play.txt:2: '1,5' is not a number"},
        {"at 4 finger one down 1 2", "play.txt:2: 'one' is not a finger id (an integer)"},
        {"at 4 finger 1 tap 1 2", "play.txt:2: unknown finger action 'tap' (down, move, up or cancel)"},
        {"at 4 finger 1 down 1", "play.txt:2: expected 'finger ID down|move|up X Y'"},
        {"at 4 finger 1 cancel now", "play.txt:2: expected 'finger ID cancel'"},
        {"at 4 finger 1", "play.txt:2: expected 'finger ID down|move|up X Y' or 'finger ID cancel'"},
        {"at 4 wheel", "play.txt:2: expected 'wheel NOTCHES'"},
        {"at 4 wheel lots", "play.txt:2: 'lots' is not a number"},
        {"at 4 press", "play.txt:2: expected 'press WIDGET'"},
        {"at 4 quit now", "play.txt:2: expected 'quit'"},
        {"at 4 key", "play.txt:2: expected 'key NAME [down|up]'"},
        {"at 4 key tab", "play.txt:2: unknown key 'tab'"},
        {"at 4 key w sideways", "play.txt:2: expected 'down' or 'up' after the key, found 'sideways'"},
        {"at 4 dance", "play.txt:2: unknown action 'dance'"},
        {"at 60 hash xyz", "play.txt:2: 'xyz' is not a state hash (16 hex digits)"},
        {"at 60 hash 00000000000000f", "play.txt:2: '00000000000000f' is not a state hash (16 hex digits)"},
        {"at 60 hash -000000000000000", "play.txt:2: '-000000000000000' is not a state hash (16 hex digits)"},
        {"at 60 hash", "play.txt:2: expected 'hash H'"},
    };
    // The bad line stands second, between a move on frame 3 and a quit on frame 9. That is why the
    // messages begin with play.txt:2, and why frame 0 is refused as coming after frame 3.
    for (const auto& [line, message] : cases) {
        std::string error;
        EXPECT_FALSE(
            InputScript::Parse(std::string("at 3 move 0 0\n") + line + "\nat 9 quit\n", "play.txt", &error))
            << line;
        // The whole message is compared, so a change of wording in the parser has to be made in
        // the table too.
        EXPECT_EQ(error, message) << line;
    }
    std::string error;
    EXPECT_FALSE(InputScript::Load("/nonexistent/play.txt", &error));
    EXPECT_NE(error.find("/nonexistent/play.txt: cannot read it"), std::string::npos) << error;
}

TEST(InputScript, ThePlayerFeedsEachStepOnItsFrameAndStopsAtQuit) {
    Engine engine;
    Input& in = engine.input;
    InputScriptPlayer player(
        Parsed("at 1 down 5 6\nat 2 finger 4 down 1 1\nat 2 wheel 2\nat 3 up 7 8\nat 5 quit\n"));
    // BeginFrame drops the marks of the frame before, then Feed applies the steps that are due.
    // Without it the press of frame 1 would still count as new in frame 2.
    auto frame = [&](int64_t f) {
        in.BeginFrame();
        return player.Feed(f, in);
    };
    EXPECT_TRUE(frame(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_TRUE(frame(1));
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_EQ(in.mousePosition(), (Vec2{5, 6}));
    EXPECT_TRUE(frame(2));
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    EXPECT_EQ(in.touchCount(), 1);
    // Two notches read as 0.2, so one notch is 0.1 on this axis.
    EXPECT_FLOAT_EQ(in.GetAxis(Input::kScrollWheel), 0.2f);
    EXPECT_TRUE(frame(3));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_EQ(in.mousePosition(), (Vec2{7, 8}));
    // A frame without a step, like 0 and 4 here, still returns true; false means that quit has
    // been reached.
    EXPECT_TRUE(frame(4));
    EXPECT_FALSE(frame(5));
    EXPECT_FALSE(frame(6)) << "once over, over";
}

// Says that the pointer is never over it, so a press can reach it by name alone.
struct NamedButton : PointerTarget {
    int presses = 0;
    bool IsOver(Vec2) const override { return false; }
    // The count goes up only when the name matches, since && stops at a false left side. The
    // raised count is never zero, so a match returns true, and any other name returns false and
    // counts nothing.
    bool PressByName(std::string_view name) override { return name == "Attack" && ++presses; }
};

TEST(InputScript, APressReachesTheWidgetOrLogsOneLineNamingIt) {
    Engine engine;
    LogCapture log;
    // The player below is handed the Input and nothing else, so a press by name has to find this
    // event system without being told of it.
    auto* events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    NamedButton button;
    events->AddTarget(&button);
    InputScriptPlayer player(Parsed("at 0 press Attack\nat 0 press Bank\nat 1 down 1 1\n"));
    std::vector<std::string> pressed;
    player.onPressWidget = [&](std::string_view w) { pressed.emplace_back(w); };
    EXPECT_TRUE(player.Feed(0, engine.input));
    EXPECT_EQ(button.presses, 1);
    // The callback hears of both names in script order, also of Bank, which no widget answers to.
    EXPECT_EQ(pressed, (std::vector<std::string>{"Attack", "Bank"}));
    // One line for two presses: the one that found its widget logs nothing.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::ERROR);
    EXPECT_NE(log.Lines()[0].text.find("Bank"), std::string::npos);
    EXPECT_TRUE(player.Feed(1, engine.input)) << "and goes on";
    EXPECT_TRUE(engine.input.GetMouseButton(0));
}

TEST(InputRecorder, WritesWhatWasFedSoThatItPlaysBackTheSame) {
    Input live;
    InputRecorder recorder;
    recorder.Listen(live);
    // What a window reports over a few frames: many motions, a click, a touch, the wheel.
    recorder.SetFrame(0);
    // With no button held, motions are not written one by one. Only the last place before the
    // press survives, as the coordinates of the line "down 3.25 4".
    live.MovePointer({1, 1});
    live.MovePointer({2, 2});
    live.MovePointer({3.25f, 4});
    live.Press(0);
    // With the button held the same call matters as part of a drag, so it gets a move line.
    live.MovePointer({5, 6});
    recorder.SetFrame(2);
    // This motion and the release fall in one frame and become the single line "up 7 8". The click
    // of the right button after it repeats the place, because each down or up line carries its
    // own.
    live.MovePointer({7, 8});
    live.Release(0);
    live.Press(1);
    live.Release(1);
    live.Press(7);  // a button the game does not know
    live.PressFinger(3, {10, 10});
    live.MoveFinger(3, {11, 10});
    // The second motion of the finger in this frame replaces the first, so the text has 12 10 and
    // no line for 11 10.
    live.MoveFinger(3, {12, 10});
    live.Scroll(-1);
    // Down and up within one frame shorten to "key escape". LEFT is let go a frame later, so it
    // needs separate down and up lines.
    live.PressKey(Key::ESCAPE);
    live.ReleaseKey(Key::ESCAPE);
    live.PressKey(Key::LEFT);
    recorder.SetFrame(3);
    live.ReleaseKey(Key::LEFT);
    live.LiftFinger(3, {12, 11});
    live.Reset();
    // A press by name does not pass through the Input the recorder listens to, so it is recorded
    // by a call of its own.
    recorder.RecordPressWidget("Shop");

    // Each line of the first argument becomes a comment at the top, and the second is the frame of
    // the closing quit line.
    const std::string text = recorder.Text("recorded here\nreplay there", 9);
    EXPECT_EQ(text,
              "# recorded here\n"
              "# replay there\n"
              "at 0 down 3.25 4\n"
              "at 0 move 5 6\n"
              "at 2 up 7 8\n"
              "at 2 down 7 8 right\n"
              "at 2 up 7 8 right\n"
              "at 2 finger 3 down 10 10\n"
              "at 2 finger 3 move 12 10\n"
              "at 2 wheel -1\n"
              "at 2 key escape\n"
              "at 2 key left down\n"
              "at 3 key left up\n"
              "at 3 finger 3 up 12 11\n"
              "at 3 reset\n"
              "at 3 press Shop\n"
              "at 9 quit\n");

    // Played back frame by frame, the copy ends each frame in the state the original did.
    std::optional<InputScript> script = InputScript::Parse(text, "rec.txt", nullptr);
    ASSERT_TRUE(script);
    Input original, copy;
    InputScriptPlayer replay(*script);
    // This player takes the recorder's steps directly, while the other has them from the parsed
    // text. A difference between the two is therefore something lost in writing or reading the
    // text.
    InputScriptPlayer again(recorder.Script());
    for (int64_t f = 0; f < 4; ++f) {
        original.BeginFrame();
        copy.BeginFrame();
        again.Feed(f, original);
        replay.Feed(f, copy);
        EXPECT_EQ(copy.mousePosition(), original.mousePosition()) << f;
        for (int b = 0; b < Input::kButtons; ++b) {
            EXPECT_EQ(copy.GetMouseButton(b), original.GetMouseButton(b)) << f;
            EXPECT_EQ(copy.GetMouseButtonDown(b), original.GetMouseButtonDown(b)) << f;
            EXPECT_EQ(copy.GetMouseButtonUp(b), original.GetMouseButtonUp(b)) << f;
        }
        // An ASSERT, because the loop below asks both inputs for touches by the copy's count.
        ASSERT_EQ(copy.touchCount(), original.touchCount()) << f;
        for (int i = 0; i < copy.touchCount(); ++i) {
            EXPECT_EQ(copy.GetTouch(i).position, original.GetTouch(i).position);
            EXPECT_EQ(copy.GetTouch(i).phase, original.GetTouch(i).phase);
        }
        EXPECT_EQ(copy.GetAxis(Input::kScrollWheel), original.GetAxis(Input::kScrollWheel)) << f;
        for (int k = 0; k < kKeyCount; ++k) {
            EXPECT_EQ(copy.GetKey(Key(k)), original.GetKey(Key(k))) << f;
            EXPECT_EQ(copy.GetKeyDown(Key(k)), original.GetKeyDown(Key(k))) << f;
            EXPECT_EQ(copy.GetKeyUp(Key(k)), original.GetKeyUp(Key(k))) << f;
        }
    }
}

// --- State hashes

TEST(InputScript, HashLinesAreTakenAfterTheirFrameAndWrittenBackAsRead) {
    const std::string text =
        "at 0 hash 0123456789abcdef\n"
        "at 60 down 5 6\n"
        "\n"
        "at 60 hash FFFFFFFFFFFFFFFF\n"
        "at 60 up 5 6\n"
        "at 120 hash 0000000000000001\n";
    InputScriptPlayer player(Parsed(text));
    ASSERT_TRUE(player.HasHashes());
    EXPECT_FALSE(InputScriptPlayer(Parsed("at 3 down 1 1\n")).HasHashes());
    Engine engine;
    // Feed passes the hash lines by: the press and release around one both arrive.
    engine.input.BeginFrame();
    // The first frame asked for is already 60, and both steps of that frame are fed in one call,
    // so the button ends as released.
    ASSERT_TRUE(player.Feed(60, engine.input));
    EXPECT_TRUE(engine.input.GetMouseButtonUp(0));
    // Frame 0's line is passed over once a later frame asks; each is taken once, at its own frame.
    EXPECT_EQ(player.TakeHash(59), nullptr);
    const ScriptStep* at60 = player.TakeHash(60);
    // An ASSERT, since the pointer is used next; a frame with no hash line left to take gives
    // null.
    ASSERT_NE(at60, nullptr);
    EXPECT_EQ(at60->hash, 0xffffffffffffffffULL);
    EXPECT_EQ(at60->line, 4);
    // Asking again for the same frame gives null, so one hash line cannot be compared twice.
    EXPECT_EQ(player.TakeHash(60), nullptr);
    EXPECT_EQ(player.TakeHash(119), nullptr);
    ASSERT_NE(player.TakeHash(120), nullptr);
    EXPECT_EQ(player.TakeHash(120), nullptr);

    InputRecorder recorder;
    recorder.SetFrame(60);
    recorder.RecordHash(0xab);
    // The hash is filled with zeros to the 16 digits the parser insists on, so 0xab can be read
    // back. An empty heading gives no comment line.
    EXPECT_EQ(recorder.Text("", 61), "at 60 hash 00000000000000ab\nat 61 quit\n");
}

}  // namespace
