// Fuzz target "path_query": one line given to stockade-path. Every line is answered or
// refused with a reason, and an answer is a path of neighbouring cells on the ground.
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/stockade_path/path_query.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PathFinder finder;  // reused as the tool reuses it from line to line
    static std::vector<Vec2> path;
    std::string line(fuzz::Bytes(data, size)), answer, error;
    // The tool reads line by line: a newline never reaches the handler.
    line = line.substr(0, line.find('\n'));
    if (!AnswerPathQuery(line, finder, path, answer, error)) {
        if (error.empty()) fuzz::Fail("a refused line has no reason");
        return 0;
    }
    if (answer.empty()) fuzz::Fail("an answered line has no answer");
    for (size_t i = 0; i < path.size(); ++i) {
        const int x = static_cast<int>(path[i].x), z = static_cast<int>(path[i].y);
        if (x < 0 || z < 0 || x >= kGroundSize || z >= kGroundSize) fuzz::Fail("a path leaves the ground");
        if (i > 0) {
            const int dx = std::abs(x - static_cast<int>(path[i - 1].x)), dz = std::abs(z - static_cast<int>(path[i - 1].y));
            if (dx > 1 || dz > 1) fuzz::Fail("a path jumps over a cell");
        }
    }
    return 0;
}
