// stockade_soak: the whole game headless under random input (taps, drags, pinches, the wheel,
// presses on the buttons on screen, attacks) for a number of minutes, checking every 600 frames
// that the ground, the stocks and the saved base still agree with the game. Run by scripts/soak.
//
//   stockade_soak --minutes 15 --seed 7      # one seed replays the same play frame for frame
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/data_base_manager.h"
#include "data/progress_file.h"
#include "ground/ground_manager.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/event_system.h"
#include "host/log.h"
#include "host/storage.h"
#include "host/ui_canvas.h"
#include "host/ui_widgets.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

namespace {

// Fixed numbers that keep a replay exact. The size is both the canvas and the viewport, and it
// bounds the random points; each frame advances the game by kStep whatever the real time, so 600
// frames between checks are 10 seconds of play.
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kCheckEvery = 600;
constexpr double kStep = 1.0 / 60;

// --- What is on screen ------------------------------------------------------------------

void CollectButtons(const SceneObject& o, std::vector<std::string>& names) {
    // An inactive object cuts off its whole subtree, so buttons under a hidden window are left
    // out. A button that is itself not interactable is skipped, but its children are still
    // visited.
    if (!o.ActiveSelf()) return;
    if (const Button* b = o.GetComponent<Button>(); b && b->IsInteractable()) names.push_back(o.name);
    for (size_t i = 0; i < o.ChildCount(); ++i) CollectButtons(*o.Child(i), names);
}

// Names come in depth-first order and may repeat. A button covered by an open window is listed
// too; Feed finds that out by pressing.
std::vector<std::string> ButtonsOnScreen(const Engine& engine) {
    std::vector<std::string> names;
    for (size_t i = 0; i < engine.RootCount(); ++i) CollectButtons(*engine.Root(i), names);
    return names;
}

// --- The checks ---------------------------------------------------------------------------

// Every item standing holds exactly its footprint's cells of the ground, and nothing else holds
// a cell. The selected or dragged item may be lifted off its cells.
std::string CheckGround() {
    // Builds the ground anew from the items alone and then compares it cell by cell with the one
    // the game keeps. An empty string means the check passed, here as in the other two checks;
    // without a scene or a ground there is nothing to compare.
    const SceneManager* scene = SceneManager::instance;
    const GroundManager* ground = GroundManager::instance;
    if (!scene || !ground) return "";
    // Either entry may be null. Null matches no item below, since null items are skipped before
    // isLifted is asked.
    const BaseItemScript* lifted[] = {scene->DragItem(), scene->selectedItem.Get()};
    auto isLifted = [&](const BaseItemScript* item) { return item == lifted[0] || item == lifted[1]; };
    // -1 marks a cell that no item claims, the same value the ground must hold for an empty cell.
    std::array<std::array<int, kGroundSize>, kGroundSize> expected;
    for (auto& column : expected) column.fill(-1);
    std::array<std::array<const BaseItemScript*, kGroundSize>, kGroundSize> liftedOn{};
    for (auto& [id, ref] : const_cast<SceneManager*>(scene)->GetItemInstances()) {
        const BaseItemScript* item = ref.Get();
        // Characters, destroyed items and items without data claim no cells, so an id of theirs
        // left on the ground is reported as a mismatch.
        if (!item || !item->itemData || item->IsCharacter() || item->isDestroyed) continue;
        const Vec3 p = item->GetPosition(), size = item->GetSize();
        const int x0 = static_cast<int>(p.x), z0 = static_cast<int>(p.z);
        // The position is the lowest corner of the footprint: a 2 by 2 item at (5, 7) claims (5,
        // 7), (5, 8), (6, 7) and (6, 8).
        for (int x = x0; x < x0 + static_cast<int>(size.x); ++x) {
            for (int z = z0; z < z0 + static_cast<int>(size.z); ++z) {
                // This test also guards the array indexing below. A lifted item may hang over the
                // edge, and just the part of it that is on the ground is noted.
                if (x < 0 || z < 0 || x >= kGroundSize || z >= kGroundSize) {
                    if (!isLifted(item)) return fmt::format("item {} stands off the ground at ({}, {})", item->instanceId, x, z);
                    continue;
                }
                // A lifted item goes into its own table, so it may hover over another building
                // without counting as two items on one cell.
                if (isLifted(item)) {
                    liftedOn[x][z] = item;
                    continue;
                }
                if (expected[x][z] != -1)
                    return fmt::format("items {} and {} both stand on cell ({}, {})", expected[x][z], item->instanceId,
                                       x, z);
                expected[x][z] = item->instanceId;
            }
        }
    }
    for (int x = 0; x < kGroundSize; ++x) {
        for (int z = 0; z < kGroundSize; ++z) {
            const int actual = ground->instanceNodes[x][z];
            if (actual == expected[x][z]) continue;
            // Under a lifted item a cell may be empty or still hold that item's id; both are
            // right. If a standing item claims the cell as well, the standing item's id must be
            // there.
            if (expected[x][z] == -1 && liftedOn[x][z] && liftedOn[x][z]->instanceId == actual) continue;
            return fmt::format("cell ({}, {}) of the ground holds {} where the items put {}", x, z, actual,
                               expected[x][z]);
        }
    }
    return "";
}

std::string CheckStocks() {
    const SceneManager* scene = SceneManager::instance;
    if (!scene) return "";
    const Json state = scene->DumpState();
    for (const char* stock : {"gold", "elixir", "water", "money"}) {
        // Both ends are allowed: with a capacity of 1000, stocks of 0 and 1000 pass, while -1 and
        // 1001 fail.
        const int have = state["resources"][stock], cap = state["capacities"][stock];
        if (have < 0 || have > cap) return fmt::format("the {} stock is {} outside 0 to {}", stock, have, cap);
    }
    // Diamonds are checked from below only, as no capacity is read for them.
    if (state["resources"]["diamond"].get<int>() < 0) return "the diamonds are negative";
    for (const auto& [name, count] : state["troops"].items())
        if (count.get<int>() < 0) return fmt::format("the troop counter {} is {}", name, count.get<int>());
    return "";
}

// db.json reads as a base, and is the base the game holds; progress.json reads too.
std::string CheckSaves() {
    const DataBaseManager* db = DataBaseManager::instance;
    if (!db || db->FilePath().empty()) return "";
    std::string why;
    const auto text = Storage::ReadAllText(db->FilePath(), &why);
    if (!text) return "db.json cannot be read: " + why;
    const auto parsed = GameData::Parse(*text, &why);
    if (!parsed) return "db.json does not load: " + why;
    // Both sides go through ToJson and dump, so the layout of the text in the file does not
    // matter, only what was loaded from it. A change the game holds but has not yet written fails
    // here.
    if (parsed->ToJson().dump() != db->Data().ToJson().dump()) return "db.json is not the base the game holds";
    // A missing progress file passes; one that exists has to parse. The notes gathered while
    // parsing are not looked at, so they do not fail the check.
    if (SceneManager::instance && Storage::FileExists(SceneManager::instance->ProgressPath())) {
        const auto progress = Storage::ReadAllText(SceneManager::instance->ProgressPath());
        std::vector<std::string> notes;
        if (!progress || !Progress::Parse(*progress, &notes, &why)) return "progress.json does not load: " + why;
    }
    return "";
}

// --- Random play ----------------------------------------------------------------------------

// One gesture at a time, fed frame by frame.
class RandomPlayer {
public:
    explicit RandomPlayer(uint64_t seed) : _random(seed) {}

    long long presses = 0;  // buttons pressed

    // Called once a frame, between BeginFrame and Tick. While a gesture has frames left it goes
    // on; otherwise a new one is drawn: 30 in 100 taps, 20 drags, 5 pinches, 7 wheel turns, 30
    // button presses and 8 waits. Wheel turns and button presses leave _framesLeft at 0, so
    // another gesture is drawn on the very next frame.
    void Feed(Engine& engine) {
        Input& in = engine.input;
        if (_framesLeft > 0) {
            Continue(in);
            return;
        }
        const int pick = Int(0, 100);
        if (pick < 30) {  // a tap, on a building or anywhere
            const Vec2 at = Point(engine);
            in.MovePointer(at);
            in.Press(0);
            in.Release(0);
            _framesLeft = Int(1, 8);
            _kind = Kind::WAIT;
        } else if (pick < 50) {  // a drag: a building selected first moves, else the view pans
            bool onBuilding = false;
            _from = Point(engine, &onBuilding);
            // The end is not clamped to the screen, so a drag may run past its edge.
            _to = Vec2{_from.x + Float(-300, 300), _from.y + Float(-300, 300)};
            _framesTotal = _framesLeft = Int(3, 40);
            _kind = Kind::DRAG;
            _pressIn = 0;
            // Three times in four a building is tapped before it is dragged. The fourth time the
            // drag starts on it at once, as it does from a point that is not on a building.
            if (onBuilding && Int(0, 4) != 0) {  // tap it, and press on it a few frames later
                in.MovePointer(_from);
                in.Press(0);
                in.Release(0);
                _pressIn = Int(2, 20);
            } else {
                in.MovePointer(_from);
                in.Press(0);
            }
        } else if (pick < 55) {  // two fingers pinching
            _from = Vec2{Float(0, kWidth), Float(0, kHeight)};
            _to = Vec2{Float(0, kWidth), Float(0, kHeight)};
            _framesTotal = _framesLeft = Int(3, 30);
            _kind = Kind::PINCH;
            // Finger 1 goes down at _from and finger 2 at _to; Continue moves them under the same
            // two numbers, and they have to match for the lift.
            in.PressFinger(1, _from);
            in.PressFinger(2, _to);
        } else if (pick < 62) {
            in.Scroll(Float(-4, 4));
        } else if (pick < 92) {  // a button on screen, Attack among them
            // Buttons under a window that is up do not answer: try them in a random order
            // until one does, so that each press reaches one of those that can be pressed.
            std::vector<std::string> names = ButtonsOnScreen(engine);
            std::shuffle(names.begin(), names.end(), _random);
            for (const std::string& name : names)
                if (EventSystem::current && EventSystem::current->PressWidget(name)) {
                    ++presses;
                    break;
                }
        } else {  // let the game run: builders, mines, troops
            _framesLeft = Int(1, 120);
            _kind = Kind::WAIT;
        }
    }

private:
    enum class Kind { WAIT, DRAG, PINCH };

    // While a drag waits for its second press, these frames return before _framesLeft is touched.
    // With _pressIn 5 and _framesLeft 10 the drag therefore goes on for 15 more frames: 5 up to
    // the press, then 10 of movement.
    void Continue(Input& in) {
        if (_pressIn > 0) {
            if (--_pressIn == 0) {
                in.MovePointer(_from);
                in.Press(0);
            }
            return;
        }
        --_framesLeft;
        // Counting down first makes t end at exactly 1: over 4 frames it is 0.25, 0.5, 0.75 and 1,
        // so the release falls on _to. During a wait t is worked out but not used.
        const float t = 1.0f - static_cast<float>(_framesLeft) / static_cast<float>(_framesTotal);
        const Vec2 along{_from.x + (_to.x - _from.x) * t, _from.y + (_to.y - _from.y) * t};
        if (_kind == Kind::DRAG) {
            in.MovePointer(along);
            if (_framesLeft == 0) in.Release(0);
        } else if (_kind == Kind::PINCH) {
            // Finger 1 moves away from _from on the opposite side, half as far as finger 2. From
            // (100, 100) towards (300, 100), at t = 0.5 finger 2 is at (200, 100) and finger 1 at
            // (50, 100), so the gap keeps widening.
            const Vec2 first{_from.x - (along.x - _from.x) * 0.5f, _from.y - (along.y - _from.y) * 0.5f};
            in.MoveFinger(1, first);
            in.MoveFinger(2, along);
            if (_framesLeft == 0) {
                in.LiftFinger(1, first);
                in.LiftFinger(2, along);
            }
        }
    }

    // Half the time on a building (its middle on screen), else anywhere.
    Vec2 Point(const Engine&, bool* onBuilding = nullptr) {
        if (SceneManager::instance && Camera::main && Int(0, 2) == 0) {
            const std::vector<BaseItemScript*> items = SceneManager::instance->GetAllItems();
            if (!items.empty()) {
                // Int leaves out its upper bound, so the index stays below size(). The list must
                // not be empty here, as a distribution from 0 to -1 is not valid.
                const BaseItemScript* item = items[static_cast<size_t>(Int(0, static_cast<int>(items.size())))];
                const Vec3 s = Camera::main->WorldToScreenPoint(item->GetCenterPosition());
                // Written only when a building was picked, so the caller has to start it at false.
                if (onBuilding) *onBuilding = true;
                return Vec2{s.x + Float(-10, 10), s.y + Float(-10, 10)};
            }
        }
        // Braces evaluate their values from left to right, so x is drawn before y. Calls passed as
        // ordinary function arguments have no such fixed order, and a seed could then play
        // differently under another compiler.
        return Vec2{Float(0, kWidth), Float(0, kHeight)};
    }
    // The upper bound is left out: Int(0, 4) gives 0 to 3. The standard fixes the numbers of
    // mt19937_64 but not how the distributions use them, so a seed replays reliably only with the
    // same standard library.
    int Int(int min, int max) { return std::uniform_int_distribution<int>(min, max - 1)(_random); }
    float Float(float min, float max) { return std::uniform_real_distribution<float>(min, max)(_random); }

    std::mt19937_64 _random;
    Kind _kind = Kind::WAIT;
    // _framesTotal starts at 1 because Continue divides by it even in a wait that comes before the
    // first drag or pinch.
    int _framesLeft = 0, _framesTotal = 1;
    int _pressIn = 0;  // frames until a drag presses, after the tap that selects
    Vec2 _from, _to;
};

int Usage() {
    std::fprintf(stderr, "usage: stockade_soak [--minutes M] [--frames N] [--seed S]\n");
    return 2;
}

}  // namespace

// Exits with 0 when every check held, 1 when one failed and 2 when the arguments or the data
// folder are no good.
int main(int argc, char** argv) {
    double minutes = 1;
    // Negative means no limit, and the clock ends the run. Once a limit is given the minutes are
    // ignored, so a replay stops at the same frame however fast the machine is.
    long long frameLimit = -1;
    uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so an argument standing last without one gets the usage text.
        if (i + 1 >= argc) return Usage();
        if (arg == "--minutes")
            minutes = std::atof(argv[++i]);
        else if (arg == "--frames")
            frameLimit = std::atoll(argv[++i]);
        else if (arg == "--seed")
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            return Usage();
    }

    // mkdtemp writes the name it chose over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/stockade-soak-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("stockade_soak: cannot make a data folder");
        return 2;
    }
    // Set before the engine and the scene exist, so the game starts from an empty folder.
    Storage::SetPersistentDataPath(folder);
    Log::SetQuiet(true);
    std::printf("soak: seed %llu, %.1f minutes, data folder %s\n", static_cast<unsigned long long>(seed), minutes,
                folder);
    // Flushed now so that the seed is known even if the game crashes later with output going to a
    // pipe or a file.
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(minutes * 60);
    long long frame = 0, presses = 0;
    std::string failure;
    {
        Engine engine;
        // The engine and the player draw from separate generators given the same seed. The
        // engine's is seeded before the scene is built, so whatever building draws from it repeats
        // too.
        engine.random.Seed(seed);
        RandomPlayer player(seed);
        BuildGameScene();
        for (; frameLimit < 0 || frame < frameLimit; ++frame) {
            engine.input.BeginFrame();
            player.Feed(engine);
            Canvas::SetScreenSize(kWidth, kHeight);
            if (Camera::main) Camera::main->SetViewport(kWidth, kHeight);
            engine.Tick(kStep, kStep);
            engine.audio.MixFor(kStep);
            // frame counts from 0, so the first check comes after index 599, when 600 frames have
            // been played.
            if ((frame + 1) % kCheckEvery != 0) continue;
            for (auto check : {CheckGround, CheckStocks, CheckSaves}) {
                failure = check();
                if (!failure.empty()) break;
            }
            if (!failure.empty()) break;
            // The clock is read only after a round of checks that held, so a timed run ends on a
            // multiple of 600 frames, with its last frame checked.
            if (frameLimit < 0 && std::chrono::steady_clock::now() >= deadline) {
                ++frame;
                break;
            }
        }
        // A break skips the loop's own increment. After a failure at index 1199 this gives 1200,
        // and a replay with --frames 1200 plays indexes 0 to 1199 and reaches the same check.
        if (!failure.empty()) ++frame;
        presses = player.presses;
    }
    if (!failure.empty()) {
        std::printf("soak: FAILED after %lld frames (seed %llu): %s\nreplay: stockade_soak --seed %llu --frames %lld\n",
                    frame, static_cast<unsigned long long>(seed), failure.c_str(),
                    static_cast<unsigned long long>(seed), frame);
        std::printf("soak: the data folder is kept: %s\n", folder);
        return 1;
    }
    std::error_code ec;
    // With the error code, a folder that cannot be removed does not throw or turn a good run into
    // a failed one.
    std::filesystem::remove_all(folder, ec);
    std::printf("soak: %lld frames played, %lld buttons pressed, every check held (seed %llu)\n", frame, presses,
                static_cast<unsigned long long>(seed));
    return 0;
}
