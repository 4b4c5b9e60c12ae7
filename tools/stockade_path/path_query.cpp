// Reading a stockade-path walk order and answering it with the game's path finder.
#include "path_query.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace {

using nlohmann::json;

// Reads `name` as [x, z]; nullopt when it is not two numbers.
std::optional<Vec2> ReadPoint(const json& order, const char* name) {
    auto it = order.find(name);
    // The array and size tests must come before the indexing, which relies on two elements being
    // there.
    if (it == order.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return std::nullopt;
    // Narrowing can round up: 43.9999999 becomes 44.0f, so OnGround has to test this float and not
    // the number in the JSON.
    return Vec2{static_cast<float>((*it)[0].get<double>()), static_cast<float>((*it)[1].get<double>())};
}

// Vec2's y carries the ground's z. The test is on the raw float, since -0.5 would truncate to cell
// 0 and pass; 43.9 passes as cell 43.
bool OnGround(Vec2 p) {
    constexpr float kLimit = static_cast<float>(kGroundSize);
    return p.x >= 0 && p.x < kLimit && p.y >= 0 && p.y < kLimit;
}

}  // namespace

// Only one of `answer` and `error` is written per call; the other keeps its text from earlier
// calls, so go by the return value.
bool AnswerPathQuery(const std::string& line, PathFinder& finder, std::vector<Vec2>& path, std::string& answer,
            std::string& error) {
    // With exceptions turned off, bad JSON comes back as a discarded value.
    const json order = json::parse(line, nullptr, false);
    if (order.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!order.is_object()) {
        error = "expected an object with \"map\", \"start\" and \"end\"";
        return false;
    }
    auto mapIt = order.find("map");
    bool mapShaped = mapIt != order.end() && mapIt->is_array() && mapIt->size() == kGroundSize;
    // Stops at the first bad column. Sizes count bytes, and the later get_ref calls and indexing
    // rely on this check.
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
    // Unlike a bad start, this counts as answered, so the exit status stays 0.
    if (!OnGround(*end)) {
        answer = R"({"rejected":true})";
        return true;
    }
    finder.FindPath({*start, *end, &map}, path);
    // Starting from an explicit array makes an empty path print as [] and not null.
    json cells = json::array();
    for (Vec2 c : path) cells.push_back({static_cast<int>(c.x), static_cast<int>(c.y)});
    answer = json{{"path", cells}}.dump();
    return true;
}

