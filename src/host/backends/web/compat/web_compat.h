// What the browser build's C++ library (emscripten's libc++ 14) lacks of C++20 and the game
// uses: std::bit_cast, and std::from_chars for a float. Included before every file of the
// browser build only (-include); the desktop's library has both.
#pragma once

#include <bit>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {
#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
#endif

// A decimal float as from_chars reads one: an optional '-', digits with an optional point,
// an optional exponent, or inf / nan; no leading space, '+' or hexadecimal form.
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digits = p;
    bool any = false;
    while (p < last && isdigit(static_cast<unsigned char>(*p))) ++p, any = true;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && isdigit(static_cast<unsigned char>(*p))) ++p, any = true;
    }
    if (any && p < last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        const char* exponent = e;
        while (e < last && isdigit(static_cast<unsigned char>(*e))) ++e;
        if (e > exponent) p = e;
    }
    if (!any) {
        p = digits;
        for (const char* word : {"infinity", "inf", "nan"}) {
            const string w(word);
            if (static_cast<size_t>(last - digits) >= w.size() &&
                equal(w.begin(), w.end(), digits, [](char a, char b) { return a == tolower(static_cast<unsigned char>(b)); })) {
                p = digits + w.size();
                any = true;
                break;
            }
        }
        if (!any) return {first, errc::invalid_argument};
    }
    const string text(first, p);
    errno = 0;
    const float read = strtof(text.c_str(), nullptr);
    if (errno == ERANGE) return {p, errc::result_out_of_range};
    value = read;
    return {p, errc()};
}
}  // namespace std
