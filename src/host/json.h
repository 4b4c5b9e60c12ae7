// JSON for the game's files: nlohmann's ordered_json, so members keep their
// declaration order and output is compact. Reading is lenient in the way saved
// records expect: a missing member keeps its default, unknown members are ignored.
//
//   Json j = Json::parse(text, nullptr, false);     // discarded() on bad input
//   JsonRead(j, "posX", item.posX);                 // keeps posX when absent
//   std::string out = j.dump();                     // compact
#pragma once

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float: 2.2 rather than
// 2.200000047683716, and 60 rather than 60.0.
inline Json JsonFloat(float f) {
    if (std::isfinite(f) && f == std::trunc(f) && std::fabs(f) < 1e15f) return static_cast<int64_t>(f);
    return std::stod(fmt::format("{}", f));
}

// Reads member `key` of object `j` into `out` when it is there with a fitting type.
// Integers accept any number, truncated toward zero. Returns true when it was read.
template <class T>
bool JsonRead(const Json& j, const char* key, T& out) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    if (it == j.end()) return false;
    const Json& v = *it;
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!v.is_number()) return false;
        double d = v.get<double>();
        if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
        out = static_cast<T>(d);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) return false;
        out = v.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return false;
        out = v.get<std::string>();
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
        if (!v.is_array()) return false;
        out.clear();
        for (const Json& e : v)
            if (e.is_number_integer()) out.push_back(e.get<int>());
    } else {
        static_assert(sizeof(T) == 0, "JsonRead: unsupported type");
    }
    return true;
}
