// JSON for the game's files: nlohmann's ordered_json, so members keep their
// declaration order and output is compact. Reading is lenient in the way saved
// records expect: a missing member keeps its default, unknown members are ignored.
//
//   std::string why;
//   Json j = JsonParse(text, &why);                 // discarded() on bad input, `why` says so
//   JsonRead(j, "posX", item.posX);                 // keeps posX when absent
//   std::string out = j.dump();                     // compact
//
// Every file and line the game reads goes through JsonParse: the files come from disks and
// players, and a document nested thousands deep would otherwise build a tree that takes the
// stack down when it is copied, compared or walked.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

// No file of the game nests deeper than a handful of levels; 64 leaves room for any
// hand-written one.
inline constexpr int kJsonMaxDepth = 64;

// How deep the arrays and objects of `text` nest, counted outside strings, stopping as soon
// as it passes `limit`. One pass over the characters: it does not check the text is JSON.
inline int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// What the quick reader made of a document: read whole into `out`; nested deeper than
// kJsonMaxDepth; or something else, left to nlohmann's parser.
enum class JsonQuickRead { DONE, TOO_DEEP, OTHER };
// Reads a plain document several times faster than nlohmann's parser: printable ASCII strings
// with the short escapes, numbers that fit 64 bits or a normal double, any nesting up to the
// limit. The tree is the one nlohmann's parser builds, to the type of each number and the
// place of a member given twice. Anything else, all invalid JSON among it, gives OTHER.
JsonQuickRead JsonReadPlain(std::string_view text, Json& out);

// Parses `text`, refusing documents nested deeper than kJsonMaxDepth arrays and objects.
// On failure the result is discarded() and `error` holds "not valid JSON" or
// "too deeply nested". The depth is found by a scan before parsing, so a tree deeper than
// the limit is never built, and both steps stay linear in the text (a parse callback would
// not: the parser reruns it over a list each time an object in it ends). The game's own files
// are plain, and JsonReadPlain reads them; only the rest reaches the scan and nlohmann's parser.
template <class J = Json>
J JsonParse(std::string_view text, std::string* error = nullptr) {
    if constexpr (std::is_same_v<J, Json>) {
        J quick;
        switch (JsonReadPlain(text, quick)) {
            case JsonQuickRead::DONE: return quick;
            case JsonQuickRead::TOO_DEEP:
                if (error) *error = "too deeply nested";
                return J(J::value_t::discarded);
            case JsonQuickRead::OTHER: break;
        }
    }
    if (JsonNestingDepth(text, kJsonMaxDepth) > kJsonMaxDepth) {
        if (error) *error = "too deeply nested";
        return J(J::value_t::discarded);
    }
    J j = J::parse(text.begin(), text.end(), nullptr, false);
    if (error && j.is_discarded()) *error = "not valid JSON";
    return j;
}

// JsonParse for a document that must be an object: anything else is discarded() too, with
// "not a JSON object" in `error`.
template <class J = Json>
J JsonParseObject(std::string_view text, std::string* error = nullptr) {
    J j = JsonParse<J>(text, error);
    if (j.is_discarded() || j.is_object()) return j;
    if (error) *error = "not a JSON object";
    return J(J::value_t::discarded);
}

// Reads the JSON value `v` into `out` when it has a fitting type and, for numbers, fits the
// range of T: a number that T cannot hold is refused, never converted. Integers accept any
// number within range, truncated toward zero. Returns true when it was read.
template <class T>
bool JsonValue(const Json& v, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            if (!std::in_range<T>(u)) return false;
            out = static_cast<T>(u);
        } else if (v.is_number_integer()) {
            const int64_t i = v.get<int64_t>();
            if (!std::in_range<T>(i)) return false;
            out = static_cast<T>(i);
        } else if (v.is_number_float()) {
            // Both bounds are exact as doubles (zero or powers of two); NaN fails the test.
            const double t = std::trunc(v.get<double>());
            constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
            constexpr double kHigh = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
            if (!(t >= kLow && t < kHigh)) return false;
            out = static_cast<T>(t);
        } else {
            return false;
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) return false;
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return false;
        out = v.get<std::string>();
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
        if (!v.is_array()) return false;
        out.clear();
        for (const Json& e : v) {
            int n = 0;
            if (e.is_number_integer() && JsonValue(e, n)) out.push_back(n);
        }
    } else {
        static_assert(sizeof(T) == 0, "JsonValue: unsupported type");
    }
    return true;
}

// A float as the shortest decimal that reads back as the same float: 2.2 rather than
// 2.200000047683716, and 60 rather than 60.0.
inline Json JsonFloat(float f) {
    if (std::isfinite(f) && f == std::trunc(f) && std::fabs(f) < 1e15f) return static_cast<int64_t>(f);
    return std::stod(fmt::format("{}", f));
}

// Reads member `key` of object `j` into `out` when it is there with a fitting type and
// range (see JsonValue). Returns true when it was read.
template <class T>
bool JsonRead(const Json& j, const char* key, T& out) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    if (it == j.end()) return false;
    return JsonValue(*it, out);
}
