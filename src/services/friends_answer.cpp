// The friends answer, read defensively.
#include "services/friends_answer.h"

#include "host/json.h"

namespace {
// One line of plain text: control characters become spaces, angle brackets (which would open
// a colour tag) become parentheses, and an over-long name is cut at a character boundary.
std::string Clean(const std::string& name) {
    std::string out;
    // Read as unsigned: with a signed char, a UTF-8 byte such as 0xc3 would be negative, fall
    // below 0x20 and become a space.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            out += ' ';
        else if (c == '<')
            out += '(';
        else if (c == '>')
            out += ')';
        else
            out += static_cast<char>(c);
    }
    if (out.size() > kMaxNameLength) {
        // out[cut] is the first byte to be dropped. If a two-byte character fills bytes 39 and 40,
        // byte 40 is a continuation byte, so the cut moves back to 39 and the whole character
        // goes.
        size_t cut = kMaxNameLength;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80)
            --cut;  // inside a UTF-8 sequence
        out.resize(cut);
    }
    // Trimmed after the replacements, so a name made only of control characters ends up empty and
    // is rejected by the caller.
    const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}
}  // namespace

FriendsAnswer ParseFriendsAnswer(std::string_view raw) {
    FriendsAnswer answer;
    std::string why;
    const Json j = JsonParse(raw, &why);
    if (j.is_discarded()) {
        answer.problems.push_back("The friends answer cannot be read: " + why + " (" +
                                  std::to_string(raw.size()) + " bytes)");
        return answer;
    }
    // Only an object is searched for the member; for anything else the test below stops at its
    // first half.
    const auto data = j.is_object() ? j.find("data") : j.end();
    if (!j.is_object() || data == j.end()) {
        answer.problems.push_back("The friends answer has no \"data\"");
        return answer;
    }
    if (!data->is_array()) {
        answer.problems.push_back("The friends answer's \"data\" is not a list");
        return answer;
    }
    size_t position = 0;
    for (const Json& entry : *data) {
        // Counted before the checks, so the number in a problem is the entry's place in the list,
        // starting at 1 and including the skipped ones.
        ++position;
        std::string name;
        if (!JsonRead(entry, "name", name)) {
            answer.problems.push_back("Friend " + std::to_string(position) + " of the answer has no name");
            continue;
        }
        // Cleaned before the empty test, since cleaning can itself leave nothing.
        name = Clean(name);
        if (name.empty()) {
            answer.problems.push_back("Friend " + std::to_string(position) +
                                      " of the answer has an empty name");
            continue;
        }
        answer.names.push_back(std::move(name));
    }
    return answer;
}
