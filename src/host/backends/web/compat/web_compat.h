// What the browser build's C++ library (emscripten's libc++ 14) lacks of C++20 and the game
// uses: std::bit_cast, and std::from_chars for a float. Included before every file of the
// browser build (-include); the desktop's library has both, and its tests compare the float
// reading here with it.
#pragma once

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace web_compat {
// A decimal float as std::from_chars reads one: an optional '-', digits with an optional point,
// an optional exponent, or inf / infinity / nan in any case; no leading space, '+' or
// hexadecimal form. The value is left alone when nothing reads.
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digits = p;
    bool any = false;
    while (p < last && digit(*p)) ++p, any = true;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && digit(*p)) ++p, any = true;
    }
    if (any && p < last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        const char* exponent = e;
        while (e < last && digit(*e)) ++e;
        if (e > exponent) p = e;
    }
    if (!any) {
        p = digits;
        for (const char* word : {"infinity", "inf", "nan"}) {
            const std::string w(word);
            if (static_cast<size_t>(last - digits) >= w.size() &&
                std::equal(w.begin(), w.end(), digits,
                           [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
                p = digits + w.size();
                any = true;
                break;
            }
        }
        if (!any) return {first, std::errc::invalid_argument};
    }
    const std::string text(first, p);
    errno = 0;
    const float read = std::strtof(text.c_str(), nullptr);
    if (errno == ERANGE) return {p, std::errc::result_out_of_range};
    value = read;
    return {p, std::errc()};
}
}  // namespace web_compat

#ifdef _LIBCPP_VERSION
namespace std {
#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
#endif

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return web_compat::FloatFromChars(first, last, value);
}
}  // namespace std
#endif
