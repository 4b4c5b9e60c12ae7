// Reading the social network's answer to "/me/friends": outside input, so nothing in it is
// trusted. What can be shown is kept; everything else becomes a problem to log.
//
//   FriendsAnswer answer = ParseFriendsAnswer(R"({"data": [{"name": "Alice"}, {"id": "7"}]})");
//   // answer.names == {"Alice"};  answer.problems == {"Friend 2 of the answer has no name"}
//
// Names are shown one to a line, so a name keeps to one line and to kMaxNameLength bytes,
// and cannot carry the labels' colour tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FriendsAnswer {
    std::vector<std::string> names;
    std::vector<std::string> problems;  // never quote the answer: it may hold anything
};

inline constexpr size_t kMaxNameLength = 40;

FriendsAnswer ParseFriendsAnswer(std::string_view raw);
