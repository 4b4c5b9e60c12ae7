// Fuzz target "friends": the social network's answer to "/me/friends", as it arrives.
// Every name kept must be showable: one line, within the length limit.
#include "fuzz_support.h"
#include "services/friends_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    const FriendsAnswer answer = ParseFriendsAnswer(fuzz::Bytes(data, size));
    for (const std::string& name : answer.names) {
        if (name.size() > kMaxNameLength) fuzz::Fail("a friend's name is kept longer than the limit");
        if (name.find('\n') != std::string::npos) fuzz::Fail("a friend's name is kept over two lines");
    }
    return 0;
}
