// Reading, writing, playing and recording input scripts.
#include "host/input_script.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <sstream>

#include "host/event_system.h"
#include "host/log.h"
#include "host/storage.h"

namespace {
using Kind = InputAction::Kind;

// Converts between script text, lists of ScriptStep and live input. Parse splits text into lines
// and lets a LineReader turn each into steps; Format writes steps back in the same grammar,
// folding pairs that one line can express. InputScriptPlayer walks the steps with two separate
// cursors, one for feeding input and one for state hashes. InputRecorder goes the other way: it
// listens to an Input, appends steps stamped with its current frame, and produces text that Parse
// can read.
ScriptStep Step(int64_t frame, ScriptStep::Kind kind, InputAction input = {}, std::string widget = {}) {
    ScriptStep s;
    s.frame = frame;
    s.kind = kind;
    s.input = input;
    s.widget = std::move(widget);
    return s;
}

// The index is the button number that Input uses, so "right" is button 1.
constexpr std::string_view kButtonNames[Input::kButtons] = {"left", "right", "middle"};

// The words are views into `line`, so they are valid only as long as the text behind it. Counting
// '\r' as a blank lets files with CRLF line ends read the same.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave start equal to i, and no empty word is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word has to be the number: "12px" fails because parsing stops before the end. `*out`
// may already have been written by then, so use it only on success.
template <class T>
bool ReadNumber(std::string_view word, T* out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, *out);
    return ec == std::errc() && ptr == end;
}

// std::from_chars accepts "inf" and "nan" for floats; the finite test keeps them out of positions
// and wheel amounts.
bool ReadFinite(std::string_view word, float* out) { return ReadNumber(word, out) && std::isfinite(*out); }

// --- State hash lines -------------------------------------------------------------

constexpr int kHashDigits = 16;

// "hash H": exactly 16 hex digits, as a recording writes them.
bool ReadHash(std::string_view word, uint64_t* out) {
    // from_chars alone would accept a shorter word. Sixteen digits of 4 bits fill exactly 64, so a
    // word of this length cannot overflow.
    if (word.size() != kHashDigits) return false;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), *out, 16);
    return ec == std::errc() && ptr == word.data() + word.size();
}

// Zero-padded to the width ReadHash demands: 255 becomes "hash 00000000000000ff".
std::string HashLine(uint64_t hash) { return fmt::format("hash {:016x}", hash); }

// One line's words after "at FRAME"; the steps it stands for, or the reason it does not read.
struct LineReader {
    std::vector<std::string_view> w;  // the words after the frame
    int64_t frame = 0;
    std::vector<ScriptStep> steps;
    std::string why;

    // Returns false so that a caller can set the reason and leave with a single `return
    // Fail(...)`.
    bool Fail(std::string reason) {
        why = std::move(reason);
        return false;
    }
    // The limits include the action word itself, so "move X Y" counts as 3.
    bool Count(size_t least, size_t most, const char* usage) {
        if (w.size() < least || w.size() > most) return Fail(fmt::format("expected '{}'", usage));
        return true;
    }
    // Reads w[at] and w[at + 1] without a bounds check, so callers run Count first; the
    // short-circuit `||` in Read guarantees that order.
    bool Point(size_t at, Vec2* p) {
        if (!ReadFinite(w[at], &p->x)) return Fail(fmt::format("'{}' is not a number", w[at]));
        if (!ReadFinite(w[at + 1], &p->y)) return Fail(fmt::format("'{}' is not a number", w[at + 1]));
        return true;
    }
    void Add(InputAction a) { steps.push_back(Step(frame, ScriptStep::Kind::INPUT, a)); }

    // Needs at least one word in `w`, which Parse ensures by refusing lines of fewer than three
    // words. On false, `why` holds the reason.
    bool Read() {
        const std::string_view action = w[0];
        if (action == "down" || action == "up") {
            const char* usage =
                action == "down" ? "down X Y [left|right|middle]" : "up X Y [left|right|middle]";
            Vec2 p;
            if (!Count(3, 4, usage) || !Point(1, &p)) return false;
            int button = 0;
            if (w.size() == 4) {
                // -1 marks a name not found; without a fourth word the button stays 0, the left
                // one.
                button = -1;
                for (int b = 0; b < Input::kButtons; ++b)
                    if (w[3] == kButtonNames[b]) button = b;
                if (button < 0) return Fail(fmt::format("unknown button '{}' (left, right or middle)", w[3]));
            }
            // The pointer goes first so that the button's edge happens at the given place: "down
            // 100 200 right" becomes a move to (100, 200) and then a press of button 1.
            Add(InputAction::Pointer(p));
            Add(InputAction::Button(action == "down" ? Kind::PRESS : Kind::RELEASE, button));
            return true;
        }
        if (action == "move") {
            Vec2 p;
            if (!Count(3, 3, "move X Y") || !Point(1, &p)) return false;
            Add(InputAction::Pointer(p));
            return true;
        }
        if (action == "finger") {
            // Checked before Count because w[1] and w[2] are read below, ahead of knowing which of
            // the two forms this is.
            if (w.size() < 3) return Fail("expected 'finger ID down|move|up X Y' or 'finger ID cancel'");
            int64_t id = 0;
            if (!ReadNumber(w[1], &id))
                return Fail(fmt::format("'{}' is not a finger id (an integer)", w[1]));
            if (w[2] == "cancel") {
                if (!Count(3, 3, "finger ID cancel")) return false;
                Add(InputAction::Finger(Kind::CANCEL_FINGER, id));
                return true;
            }
            // RESET serves only as the mark for an unknown word here, since no finger action maps
            // to it.
            const Kind kind = w[2] == "down"   ? Kind::PRESS_FINGER
                              : w[2] == "move" ? Kind::MOVE_FINGER
                              : w[2] == "up"   ? Kind::LIFT_FINGER
                                               : Kind::RESET;
            if (kind == Kind::RESET)
                return Fail(fmt::format("unknown finger action '{}' (down, move, up or cancel)", w[2]));
            Vec2 p;
            if (!Count(5, 5, "finger ID down|move|up X Y") || !Point(3, &p)) return false;
            Add(InputAction::Finger(kind, id, p));
            return true;
        }
        if (action == "wheel") {
            float notches = 0;
            if (!Count(2, 2, "wheel NOTCHES")) return false;
            if (!ReadFinite(w[1], &notches)) return Fail(fmt::format("'{}' is not a number", w[1]));
            Add(InputAction::Wheel(notches));
            return true;
        }
        if (action == "key") {
            if (!Count(2, 3, "key NAME [down|up]")) return false;
            const std::optional<Key> key = KeyNamed(w[1]);
            if (!key) return Fail(fmt::format("unknown key '{}'", w[1]));
            const std::string_view how = w.size() == 3 ? w[2] : "";
            if (!how.empty() && how != "down" && how != "up")
                return Fail(fmt::format("expected 'down' or 'up' after the key, found '{}'", how));
            // With neither "down" nor "up" both conditions hold, so "key space" adds a press and
            // then a release in the same frame: a tap.
            if (how != "up") Add(InputAction::KeyAction(Kind::PRESS_KEY, *key));
            if (how != "down") Add(InputAction::KeyAction(Kind::RELEASE_KEY, *key));
            return true;
        }
        if (action == "press") {
            if (!Count(2, 2, "press WIDGET")) return false;
            // The name is copied into the step, because the word is only a view into text that the
            // script may outlive.
            steps.push_back(Step(frame, ScriptStep::Kind::PRESS_WIDGET, {}, std::string(w[1])));
            return true;
        }
        if (action == "hash") {
            if (!Count(2, 2, "hash H")) return false;
            ScriptStep step = Step(frame, ScriptStep::Kind::HASH);
            if (!ReadHash(w[1], &step.hash))
                return Fail(fmt::format("'{}' is not a state hash ({} hex digits)", w[1], kHashDigits));
            steps.push_back(step);
            return true;
        }
        if (action == "reset" || action == "quit") {
            if (!Count(1, 1, action == "reset" ? "reset" : "quit")) return false;
            if (action == "reset")
                Add(InputAction::Of(Kind::RESET));
            else
                steps.push_back(Step(frame, ScriptStep::Kind::QUIT));
            return true;
        }
        return Fail(fmt::format("unknown action '{}'", action));
    }
};

// fmt's plain "{}" gives the shortest digits that read back as the same float, so positions
// survive being written and parsed: 0.1f is written as "0.1".
std::string Number(float v) { return fmt::format("{}", v); }

// The caller must already know that `press` is an INPUT step; only the kind of `next` is tested.
// Both must share frame and key, or folding them into one line would lose something.
bool IsKeyTap(const ScriptStep& press, const ScriptStep& next) {
    return press.input.kind == Kind::PRESS_KEY && next.frame == press.frame &&
           next.kind == ScriptStep::Kind::INPUT && next.input.kind == Kind::RELEASE_KEY &&
           next.input.key == press.input.key;
}

// The range check also guards the lookup in kButtonNames when Format writes the name.
bool IsButton(const InputAction& a) {
    return (a.kind == Kind::PRESS || a.kind == Kind::RELEASE) && a.button >= 0 && a.button < Input::kButtons;
}
}  // namespace

// --- Reading ----------------------------------------------------------------------

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string_view fileName,
                                              std::string* error) {
    InputScript script;
    int64_t lastFrame = 0;
    int lineNumber = 0;
    size_t pos = 0;
    // `<=` lets the last line be read without a newline at its end. `pos` then becomes size + 1
    // and ends the loop; text that does end in a newline gives one more empty line, which is
    // skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // A '#' starts a comment anywhere in the line, so no word of an action, a widget's name
        // included, can contain one.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;

        // Sets the message, if the caller wants one, as "file:line: reason" and yields the empty
        // result, so the first bad line ends the parse and no partial script is returned.
        auto fail = [&](const std::string& why) {
            if (error) *error = fmt::format("{}:{}: {}", fileName, lineNumber, why);
            return std::nullopt;
        };
        if (words[0] != "at") return fail(fmt::format("expected 'at FRAME ACTION', found '{}'", words[0]));
        if (words.size() < 3) return fail("expected 'at FRAME ACTION'");
        LineReader reader;
        if (!ReadNumber(words[1], &reader.frame) || reader.frame < 0)
            return fail(fmt::format("'{}' is not a frame number (0 or more)", words[1]));
        // Equal frames are fine, and their steps keep the order of the lines. The player depends
        // on this ordering, because it stops at the first step that is not yet due.
        if (reader.frame < lastFrame)
            return fail(
                fmt::format("frame {} comes after frame {}; frames never go back", reader.frame, lastFrame));
        lastFrame = reader.frame;
        reader.w.assign(words.begin() + 2, words.end());
        if (!reader.Read()) return fail(reader.why);
        // Hash steps remember their source line; steps of other kinds do not get one here.
        for (ScriptStep& step : reader.steps)
            if (step.kind == ScriptStep::Kind::HASH) step.line = lineNumber;
        script.steps.insert(script.steps.end(), reader.steps.begin(), reader.steps.end());
    }
    return script;
}

// A file that cannot be read and one that does not parse both give an empty result; `error`, which
// may be null, tells them apart.
std::optional<InputScript> InputScript::Load(const std::string& path, std::string* error) {
    std::string why;
    std::optional<std::string> text = Storage::ReadAllText(path, &why);
    if (!text) {
        if (error) *error = fmt::format("{}: cannot read it: {}", path, why);
        return std::nullopt;
    }
    return Parse(*text, path, error);
}

// --- Writing ----------------------------------------------------------------------

std::string InputScript::Format() const {
    std::string out;
    // The place of the latest move written or folded so far. Button steps carry no position of
    // their own, so their lines take it from here.
    Vec2 pointer;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ScriptStep& s = steps[i];
        const InputAction& a = s.input;
        std::string line;
        if (s.kind == ScriptStep::Kind::PRESS_WIDGET) {
            line = "press " + s.widget;
        } else if (s.kind == ScriptStep::Kind::QUIT) {
            line = "quit";
        } else if (s.kind == ScriptStep::Kind::HASH) {
            line = HashLine(s.hash);
        } else {
            switch (a.kind) {
                case Kind::MOVE_POINTER: {
                    pointer = a.position;
                    // Written with the press or release that follows in the same frame.
                    const bool joins = i + 1 < steps.size() && steps[i + 1].frame == s.frame &&
                                       steps[i + 1].kind == ScriptStep::Kind::INPUT &&
                                       IsButton(steps[i + 1].input);
                    // A joined move leaves `line` empty and so writes nothing itself: a move to
                    // (5, 6) and a press, both in frame 3, come out as the single line "at 3 down
                    // 5 6", which Parse expands into the same two steps.
                    if (!joins) line = "move " + Number(pointer.x) + " " + Number(pointer.y);
                    break;
                }
                case Kind::PRESS:
                case Kind::RELEASE: {
                    if (!IsButton(a)) break;  // a button the game does not know changes nothing
                    line = fmt::format("{} {} {}", a.kind == Kind::PRESS ? "down" : "up", Number(pointer.x),
                                       Number(pointer.y));
                    // The left button is left unnamed, matching the default that LineReader
                    // assumes.
                    if (a.button != 0) line += fmt::format(" {}", kButtonNames[a.button]);
                    break;
                }
                case Kind::SCROLL:
                    line = "wheel " + Number(a.notches);
                    break;
                case Kind::PRESS_FINGER:
                case Kind::MOVE_FINGER:
                case Kind::LIFT_FINGER:
                    line = fmt::format("finger {} {} {} {}", a.fingerId,
                                       a.kind == Kind::PRESS_FINGER  ? "down"
                                       : a.kind == Kind::MOVE_FINGER ? "move"
                                                                     : "up",
                                       Number(a.position.x), Number(a.position.y));
                    break;
                case Kind::CANCEL_FINGER:
                    line = fmt::format("finger {} cancel", a.fingerId);
                    break;
                case Kind::RESET:
                    line = "reset";
                    break;
                case Kind::PRESS_KEY:
                case Kind::RELEASE_KEY:
                    // A press let go in the same frame is written as one tap.
                    if (i + 1 < steps.size() && IsKeyTap(s, steps[i + 1])) {
                        line = fmt::format("key {}", KeyName(a.key));
                        // Skips the release, which the tap's line already stands for; otherwise it
                        // would be written a second time as "up".
                        ++i;
                    } else {
                        line = fmt::format("key {} {}", KeyName(a.key), a.kind == Kind::PRESS_KEY ? "down" : "up");
                    }
                    break;
            }
        }
        // Steps that left `line` empty, such as joined moves, get no line of their own.
        if (!line.empty()) out += fmt::format("at {} {}\n", s.frame, line);
    }
    return out;
}

// --- Playing ----------------------------------------------------------------------

InputScriptPlayer::InputScriptPlayer(InputScript script) : _script(std::move(script)) {
    // Worked out once here, so that asking whether the script holds any hashes needs no search
    // later.
    for (const ScriptStep& s : _script.steps) _hashes = _hashes || s.kind == ScriptStep::Kind::HASH;
}

// Gives the next hash recorded for exactly this frame, or null. Its cursor is apart from Feed's,
// so a hash can be taken after Feed has passed it. Hashes of earlier frames are skipped for good,
// so frames must be asked for in rising order. A second call for the same frame gives that frame's
// second hash, if it has one. The pointer refers into the player's own script.
const ScriptStep* InputScriptPlayer::TakeHash(int64_t frame) {
    const std::vector<ScriptStep>& steps = _script.steps;
    while (_nextHash < steps.size() &&
           (steps[_nextHash].kind != ScriptStep::Kind::HASH || steps[_nextHash].frame < frame))
        ++_nextHash;
    if (_nextHash == steps.size() || steps[_nextHash].frame != frame) return nullptr;
    return &steps[_nextHash++];
}

bool InputScriptPlayer::Feed(int64_t frame, Input& input) {
    // `<=` rather than `==`: steps of frames that were never asked for are fed at the next call
    // instead of being lost.
    while (_next < _script.steps.size() && _script.steps[_next].frame <= frame) {
        const ScriptStep& s = _script.steps[_next];
        // _next is not advanced past the quit, so steps listed after it are never fed, even those
        // of the same frame.
        if (s.kind == ScriptStep::Kind::QUIT) return false;  // stays due: every later call says so too
        ++_next;
        if (s.kind == ScriptStep::Kind::HASH) continue;  // checked after the frame's tick
        if (s.kind == ScriptStep::Kind::INPUT) {
            input.Apply(s.input);
            continue;
        }
        // The callback hears of the press before it is tried, and so also when no widget answers.
        if (onPressWidget) onPressWidget(s.widget);
        // Without an event system the press counts as unanswered: it is logged and the script
        // plays on.
        if (!EventSystem::current || !EventSystem::current->PressWidget(s.widget))
            Log::Error("The script pressed the widget " + s.widget + ", but no widget of that name answered");
    }
    return true;
}

// --- Recording --------------------------------------------------------------------

void InputRecorder::Listen(Input& input) {
    // The listener captures `this`, so the recorder must stay alive and in place while `input` can
    // still call it. An Input has one listener, and this replaces any set before.
    input.SetListener([this](const InputAction& a) { Record(a); });
}

void InputRecorder::Record(const InputAction& a) {
    std::vector<ScriptStep>& steps = _script.steps;
    // A move right after a move of the same thing in the same frame replaces it: only the last
    // position of a frame counts, and the backends report many.
    if (!steps.empty()) {
        ScriptStep& last = steps.back();
        // Only the very last step is a candidate for replacing. Moves to A and B, a press, then a
        // move to C keep B, the press and C: the press ends the run, so its place is not
        // overwritten.
        const bool sameFrame = last.frame == _frame && last.kind == ScriptStep::Kind::INPUT;
        if (sameFrame && a.kind == Kind::MOVE_POINTER && last.input.kind == Kind::MOVE_POINTER) {
            last.input = a;
            return;
        }
        // The ids must match, since two fingers moving in turn are separate paths; their
        // alternating moves are all kept.
        if (sameFrame && a.kind == Kind::MOVE_FINGER && last.input.kind == Kind::MOVE_FINGER &&
            last.input.fingerId == a.fingerId) {
            last.input = a;
            return;
        }
    }
    steps.push_back(Step(_frame, ScriptStep::Kind::INPUT, a));
}

// Widget presses do not pass through Input, so the listener never sees them and they have to be
// recorded by this separate call.
void InputRecorder::RecordPressWidget(std::string_view widget) {
    _script.steps.push_back(Step(_frame, ScriptStep::Kind::PRESS_WIDGET, {}, std::string(widget)));
}

// The hash lands after whatever was recorded earlier in the same frame, and Format keeps that
// order.
void InputRecorder::RecordHash(uint64_t hash) {
    ScriptStep step = Step(_frame, ScriptStep::Kind::HASH);
    step.hash = hash;
    _script.steps.push_back(step);
}

// Can be called more than once, as it leaves the recording unchanged. `endFrame` must not be below
// the last recorded frame, since Parse refuses frames that go back.
std::string InputRecorder::Text(std::string_view header, int64_t endFrame) const {
    std::string out;
    std::istringstream lines{std::string(header)};
    // Every header line gets its own '#', so a header of several lines stays a comment throughout;
    // an empty header adds nothing.
    for (std::string line; std::getline(lines, line);) out += "# " + line + "\n";
    out += _script.Format();
    out += fmt::format("at {} quit\n", endFrame);
    return out;
}
