// Fuzz target "json": the quick reader of plain documents against nlohmann's parser alone.
// Whatever the bytes, JsonParse gives what the nesting scan and nlohmann's parser give: the
// same refusal, or the same tree to the type of every number and the order of every member.
#include "fuzz_support.h"
#include "host/json.h"

namespace {

bool SameTree(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !SameTree(i.value(), j.value())) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameTree(a[i], b[i])) return false;
        return true;
    }
    if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Bytes(data, size);
    std::string why;
    const Json quick = JsonParse(text, &why);

    std::string expectedWhy;
    Json expected(Json::value_t::discarded);
    if (JsonNestingDepth(text, kJsonMaxDepth) > kJsonMaxDepth) {
        expectedWhy = "too deeply nested";
    } else {
        expected = Json::parse(text.begin(), text.end(), nullptr, false);
        if (expected.is_discarded()) expectedWhy = "not valid JSON";
    }
    if (why != expectedWhy) fuzz::Fail("refused as \"" + why + "\", where nlohmann's parser says \"" + expectedWhy + "\"");
    if (!expected.is_discarded() && !SameTree(quick, expected)) fuzz::Fail("read into another tree");
    return 0;
}
