// A page address's query string turned into the command line it stands for.
#include "app/query_string.h"

#include <utility>

namespace {
// Gives -1 for a character that is no hex digit, which Decode uses to spot a broken escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes and '+' for a space, as a form writes them; a broken escape stays as it is.
std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // For %2F this is 2 * 16 + 15 = 47, a slash. Longer UTF-8 characters come out byte by
            // byte.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

std::vector<std::string> QueryArguments(std::string_view query, const std::string& dumpFile) {
    static const std::pair<const char*, const char*> kOptions[] = {
        {"seed", "--seed"}, {"frames", "--frames"}, {"script", "--script"}, {"bench", "--bench-frames"}};
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    std::vector<std::string> args;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Without another ampersand the rest becomes empty, which ends the loop.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const size_t eq = pair.find('=');
        // Splitting comes before decoding, so an escaped & or = stays inside its value.
        const std::string key = Decode(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
        if (key == "dump") {
            // The value only switches the dump on; the file is the caller's choice.
            if (!value.empty() && value != "0") args.insert(args.end(), {"--dump-state", dumpFile});
            continue;
        }
        // Values are passed on unchecked, even empty ones; judging them is left to
        // ParseCommandLine.
        for (const auto& [name, option] : kOptions)
            if (key == name) args.insert(args.end(), {option, value});
    }
    return args;
}

ParseResult ParseQueryString(std::string_view query, const std::string& dumpFile) {
    std::vector<std::string> args = QueryArguments(query, dumpFile);
    // Stands in for argv[0], which the parser skips.
    args.insert(args.begin(), "stockade");
    std::vector<char*> argv;
    // These pointers reach into the strings of `args`, so it must not change until the parse is
    // done.
    for (std::string& a : args) argv.push_back(a.data());
    ParseResult result = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    result.options.fixedStep = result.options.frames >= 0;
    return result;
}
