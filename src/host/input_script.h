// Timed input as text: --script feeds a file's actions into the input service at their
// frames, and --record writes what the player did in the same words, so that a session
// played in the window replays without one.
//
//   std::optional<InputScript> s = InputScript::Parse(text, "play.txt", &error);
//   InputScriptPlayer player(*s);   player.Feed(frame, engine.input);   // each frame
//   InputRecorder recorder;  recorder.Listen(engine.input);   ...   recorder.Text(frames)
//
// One action a line; '#' starts a comment; blank lines are skipped. Frames count from 0
// and never go back. Points are drawable pixels, origin at the bottom-left.
//
//   at FRAME down X Y [left|right|middle]   pointer to (X, Y), button pressed (left if omitted)
//   at FRAME up X Y [left|right|middle]     pointer to (X, Y), button released
//   at FRAME move X Y                       pointer to (X, Y)
//   at FRAME finger ID down|move|up X Y     a finger (any integer id) touches, moves, lifts
//   at FRAME finger ID cancel               a finger is taken away without lifting
//   at FRAME wheel NOTCHES                  the wheel turns (up positive; fractions allowed)
//   at FRAME key NAME [down|up]             a key pressed, or let go; without either, pressed and let go
//   at FRAME press WIDGET                   taps the window widget of that name
//   at FRAME reset                          every button up, every finger cancelled
//   at FRAME quit                           ends the run before that frame, as closing the window does
//   at FRAME hash H                         the state after that frame's tick (16 hex digits), checked
//
// Fingers and the pointer are separate: a touch screen reports its first finger as the
// pointer as well, so a faithful touch writes both (a recording does).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input.h"

struct ScriptStep {
    enum class Kind { INPUT, PRESS_WIDGET, QUIT, HASH };
    int64_t frame = 0;
    Kind kind = Kind::INPUT;
    InputAction input;   // INPUT
    std::string widget;  // PRESS_WIDGET
    uint64_t hash = 0;   // HASH: the state hash a recording took after the frame's tick
    int line = 0;        // HASH: its line in the script, for the message when a replay differs
    // What a step does; the line it was read from is not part of it.
    friend bool operator==(const ScriptStep& a, const ScriptStep& b) {
        return a.frame == b.frame && a.kind == b.kind && a.input == b.input && a.widget == b.widget &&
               a.hash == b.hash;
    }
};

struct InputScript {
    std::vector<ScriptStep> steps;  // in frame order; "down X Y" is a pointer move and a press

    // Null with "FILE:LINE: reason" in `error` for the first line that does not read.
    static std::optional<InputScript> Parse(std::string_view text, std::string_view fileName,
                                            std::string* error);
    // Reads and parses a file; the error names the file when it cannot be read.
    static std::optional<InputScript> Load(const std::string& path, std::string* error);
    // The steps as script text, one action a line (a pointer move right before a press or
    // release of the same frame joins it as "down"/"up").
    std::string Format() const;
};

class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script);

    // Feeds every step due by `frame` into `input` (widget presses go to the event system);
    // false when a quit step is due, which ends the run before this frame is played.
    bool Feed(int64_t frame, Input& input);
    // Told of every widget press the script makes (--record writes them too).
    std::function<void(std::string_view)> onPressWidget;

    // --- State hashes: Feed passes them by; the frame loop takes each after its frame's tick
    bool HasHashes() const { return _hashes; }
    // The next hash line of `frame` not taken yet (those of earlier frames are passed over);
    // null when there is none.
    const ScriptStep* TakeHash(int64_t frame);

private:
    InputScript _script;
    size_t _next = 0;
    size_t _nextHash = 0;
    bool _hashes = false;
};

class InputRecorder {
public:
    // Records every action `input` is fed from now on, at the frame last set.
    void Listen(Input& input);
    void SetFrame(int64_t frame) { _frame = frame; }
    void RecordPressWidget(std::string_view widget);
    void RecordHash(uint64_t hash);
    // The script of everything recorded, with `header` as comment lines and a quit at `endFrame`.
    std::string Text(std::string_view header, int64_t endFrame) const;
    const InputScript& Script() const { return _script; }

private:
    void Record(const InputAction& action);
    InputScript _script;
    int64_t _frame = 0;
};
