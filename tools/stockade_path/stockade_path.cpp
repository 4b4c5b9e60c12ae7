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
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "path_query.h"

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
        if (AnswerPathQuery(line, finder, path, answer, error)) {
            std::cout << answer << '\n' << std::flush;  // answer at once: callers may wait line by line
        } else {
            std::cerr << "stockade-path: line " << number << ": " << error << '\n';
            allAnswered = false;
        }
    }
    return allAnswered ? 0 : 1;
}
