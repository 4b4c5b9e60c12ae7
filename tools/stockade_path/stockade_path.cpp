// stockade-path: asks the game's path finder for the way a troop would walk.
//
// One walk order per line of standard input, one answer per line of standard output:
//
//   {"map": [44 strings], "start": [x, z], "end": [x, z]}   ->   {"path": [[x, z], ...]}
//
// map[x] is column x of the ground, character z being cell (x, z): '.' walkable, '#' blocked.
// Points may be fractional and stand in the cell they truncate to. The path runs from the first
// step to the end cell (the start cell is left out) and is empty when there is no way. An end
// point off the ground is answered {"rejected": true}, as the game refuses such a target.
// A line that cannot be read is reported on standard error with its number and skipped;
// the exit status is then 1.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ground/path_finder.h"
#include "host/json.h"

namespace {

constexpr const char* kUsage =
    "usage: stockade-path < orders.jsonl\n"
    "\n"
    "Reads one walk order per line and prints the way the game's troops would walk it.\n"
    "  order:  {\"map\": [44 strings of 44 characters], \"start\": [x, z], \"end\": [x, z]}\n"
    "          map[x] is column x; its character z is cell (x, z): '.' walkable, '#' blocked\n"
    "  answer: {\"path\": [[x, z], ...]}   the cells after the start, up to the end cell\n"
    "          {\"path\": []}              no way there\n"
    "          {\"rejected\": true}        the end point is off the ground\n"
    "Blank lines are skipped. A line that cannot be read is reported on standard error and\n"
    "skipped; the exit status is 1 if there was any.\n"
    "\n"
    "example, on a ground with nothing on it:\n"
    "  python3 -c 'import json; print(json.dumps({\"map\": [\".\" * 44] * 44, \"start\": [0, 0], \"end\": [0, 3]}))' \\\n"
    "    | stockade-path\n"
    "  {\"path\":[[0,1],[0,2],[0,3]]}\n";

using nlohmann::json;

// Reads `name` as [x, z]; nullopt when it is not two numbers.
std::optional<Vec2> ReadPoint(const json& order, const char* name) {
    auto it = order.find(name);
    if (it == order.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return std::nullopt;
    // Brought near the ground before narrowing to float (1e300 does not fit one); anything
    // clamped lies off the ground either way.
    auto coordinate = [](const json& v) {
        return static_cast<float>(std::clamp(v.get<double>(), -1.0, kGroundSize + 1.0));
    };
    return Vec2{coordinate((*it)[0]), coordinate((*it)[1])};
}

bool OnGround(Vec2 p) {
    constexpr float kLimit = static_cast<float>(kGroundSize);
    return p.x >= 0 && p.x < kLimit && p.y >= 0 && p.y < kLimit;
}

// Answers one order, or returns false with the reason in `error`.
bool Answer(const std::string& line, PathFinder& finder, std::vector<Vec2>& path, std::string& answer,
            std::string& error) {
    const json order = JsonParse<json>(line, &error);
    if (order.is_discarded()) return false;
    if (!order.is_object()) {
        error = "expected an object with \"map\", \"start\" and \"end\"";
        return false;
    }
    auto mapIt = order.find("map");
    bool mapShaped = mapIt != order.end() && mapIt->is_array() && mapIt->size() == kGroundSize;
    for (std::size_t x = 0; mapShaped && x < kGroundSize; ++x) {
        const json& column = (*mapIt)[x];
        mapShaped = column.is_string() && column.get_ref<const std::string&>().size() == kGroundSize;
    }
    if (!mapShaped) {
        error = "\"map\" must hold 44 strings of 44 characters";
        return false;
    }
    WalkMap map;
    for (std::size_t x = 0; x < kGroundSize; ++x) {
        const std::string& column = (*mapIt)[x].get_ref<const std::string&>();
        for (std::size_t z = 0; z < kGroundSize; ++z) {
            if (column[z] != '.' && column[z] != '#') {
                error = "\"map\" may hold only '.' and '#' (column " + std::to_string(x) + ", character " +
                        std::to_string(z) + ")";
                return false;
            }
            map[x][z] = column[z] == '.';
        }
    }
    const std::optional<Vec2> start = ReadPoint(order, "start");
    if (!start) {
        error = "\"start\" must be [x, z], two numbers";
        return false;
    }
    if (!OnGround(*start)) {
        error = "\"start\" must lie on the ground, 0 <= x, z < 44";
        return false;
    }
    const std::optional<Vec2> end = ReadPoint(order, "end");
    if (!end) {
        error = "\"end\" must be [x, z], two numbers";
        return false;
    }
    if (!OnGround(*end)) {
        answer = R"({"rejected":true})";
        return true;
    }
    finder.FindPath({*start, *end, &map}, path);
    json cells = json::array();
    for (Vec2 c : path) cells.push_back({static_cast<int>(c.x), static_cast<int>(c.y)});
    answer = json{{"path", cells}}.dump();
    return true;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "stockade-path: unknown argument '%s' (try --help)\n", argv[i]);
        return 2;
    }

    std::ios::sync_with_stdio(false);
    PathFinder finder;
    std::vector<Vec2> path;
    std::string line, answer, error;
    bool allAnswered = true;
    for (long number = 1; std::getline(std::cin, line); ++number) {
        if (Blank(line)) continue;
        if (Answer(line, finder, path, answer, error)) {
            std::cout << answer << '\n' << std::flush;  // answer at once: callers may wait line by line
        } else {
            std::cerr << "stockade-path: line " << number << ": " << error << '\n';
            allAnswered = false;
        }
    }
    return allAnswered ? 0 : 1;
}
