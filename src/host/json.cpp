// The quick reader of plain JSON documents behind JsonParse (see json.h).
#include "host/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A recursive-descent reader over the bytes of one document. Every step either takes a piece
// of plain JSON or gives up (OTHER), leaving the document to nlohmann's parser.
class PlainReader {
public:
    explicit PlainReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    JsonQuickRead Document(Json& out) {
        SkipSpace();
        if (JsonQuickRead r = Value(out, 0); r != JsonQuickRead::DONE) return r;
        SkipSpace();
        return _p == _end ? JsonQuickRead::DONE : JsonQuickRead::OTHER;
    }

private:
    void SkipSpace() {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }

    bool Literal(std::string_view word) {
        if (static_cast<size_t>(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
        _p += word.size();
        return true;
    }

    // `depth` counts the arrays and objects around the value, as JsonNestingDepth does.
    JsonQuickRead Value(Json& out, int depth) {
        if (_p == _end) return JsonQuickRead::OTHER;
        switch (*_p) {
            case '{': return Object(out, depth + 1);
            case '[': return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return JsonQuickRead::OTHER;
                out = std::move(s);
                return JsonQuickRead::DONE;
            }
            case 't': out = true; return Literal("true") ? JsonQuickRead::DONE : JsonQuickRead::OTHER;
            case 'f': out = false; return Literal("false") ? JsonQuickRead::DONE : JsonQuickRead::OTHER;
            case 'n': out = nullptr; return Literal("null") ? JsonQuickRead::DONE : JsonQuickRead::OTHER;
            default: return Number(out) ? JsonQuickRead::DONE : JsonQuickRead::OTHER;
        }
    }

    // The members (and elements) of the containers still open wait on a stack of their own
    // and move into the container at its end, made at its size: no container grows member by
    // member, moving those it holds each time.
    JsonQuickRead Object(Json& out, int depth) {
        if (depth > kJsonMaxDepth) return JsonQuickRead::TOO_DEEP;
        ++_p;  // '{'
        const size_t first = _members.size();
        SkipSpace();
        if (_p != _end && *_p == '}') {
            ++_p;
            out = Json::object();
            return JsonQuickRead::DONE;
        }
        for (;;) {
            SkipSpace();
            std::string key;
            if (_p == _end || *_p != '"' || !String(key)) return JsonQuickRead::OTHER;
            SkipSpace();
            if (_p == _end || *_p != ':') return JsonQuickRead::OTHER;
            ++_p;
            SkipSpace();
            // A member given twice keeps its first place and takes the last value, as
            // nlohmann's parser leaves it.
            size_t at = first;
            while (at < _members.size() && _members[at].first != key) ++at;
            if (at == _members.size()) _members.emplace_back(std::move(key), Json());
            Json value;
            if (JsonQuickRead r = Value(value, depth); r != JsonQuickRead::DONE) return r;
            _members[at].second = std::move(value);
            SkipSpace();
            if (_p == _end) return JsonQuickRead::OTHER;
            if (*_p == '}') break;
            if (*_p != ',') return JsonQuickRead::OTHER;
            ++_p;
        }
        ++_p;
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(_members.size() - first);
        for (size_t i = first; i < _members.size(); ++i)
            members.emplace_back(std::move(_members[i].first), std::move(_members[i].second));
        _members.resize(first);
        return JsonQuickRead::DONE;
    }

    JsonQuickRead Array(Json& out, int depth) {
        if (depth > kJsonMaxDepth) return JsonQuickRead::TOO_DEEP;
        ++_p;  // '['
        const size_t first = _elements.size();
        SkipSpace();
        if (_p != _end && *_p == ']') {
            ++_p;
            out = Json::array();
            return JsonQuickRead::DONE;
        }
        for (;;) {
            SkipSpace();
            Json value;
            if (JsonQuickRead r = Value(value, depth); r != JsonQuickRead::DONE) return r;
            _elements.push_back(std::move(value));
            SkipSpace();
            if (_p == _end) return JsonQuickRead::OTHER;
            if (*_p == ']') break;
            if (*_p != ',') return JsonQuickRead::OTHER;
            ++_p;
        }
        ++_p;
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        elements.reserve(_elements.size() - first);
        for (size_t i = first; i < _elements.size(); ++i) elements.push_back(std::move(_elements[i]));
        _elements.resize(first);
        return JsonQuickRead::DONE;
    }

    // A string of printable ASCII with the short escapes; \u escapes, other bytes and
    // anything unfinished are left to nlohmann's parser (it checks UTF-8, among the rest).
    bool String(std::string& out) {
        ++_p;  // '"'
        const char* run = _p;
        for (;;) {
            while (_p != _end && static_cast<unsigned char>(*_p) >= 0x20 && static_cast<unsigned char>(*_p) < 0x80 &&
                   *_p != '"' && *_p != '\\')
                ++_p;
            if (_p == _end) return false;
            if (*_p == '"') {
                out.append(run, _p);
                ++_p;
                return true;
            }
            if (*_p != '\\' || _end - _p < 2) return false;
            out.append(run, _p);
            char c;
            switch (_p[1]) {
                case '"': c = '"'; break;
                case '\\': c = '\\'; break;
                case '/': c = '/'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                default: return false;
            }
            out.push_back(c);
            _p += 2;
            run = _p;
        }
    }

    // A number as JSON spells it, held as nlohmann holds it: unsigned without a sign, signed
    // with one, and a double when it has a fraction or an exponent. Integers too large for 64
    // bits and doubles neither normal nor zero (too large, too small) are left to nlohmann's parser.
    bool Number(Json& out) {
        const char* start = _p;
        auto digits = [&] {
            const char* from = _p;
            while (_p != _end && *_p >= '0' && *_p <= '9') ++_p;
            return _p - from;
        };
        if (_p != _end && *_p == '-') ++_p;
        const char* first = _p;
        const auto whole = digits();
        if (whole == 0 || (whole > 1 && *first == '0')) return false;
        bool integer = true;
        if (_p != _end && *_p == '.') {
            ++_p;
            if (digits() == 0) return false;
            integer = false;
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) ++_p;
            if (digits() == 0) return false;
            integer = false;
        }
        if (integer && *start == '-') {
            int64_t value = 0;
            if (std::from_chars(start, _p, value).ec != std::errc{}) return false;
            out = value;
        } else if (integer) {
            uint64_t value = 0;
            if (std::from_chars(start, _p, value).ec != std::errc{}) return false;
            out = value;
        } else {
            // strtod, as nlohmann's parser reads it, on a copy that ends where the number does
            // (the text need not end in a NUL); a decimal comma of some locale stops it short.
            char token[64];
            const size_t length = static_cast<size_t>(_p - start);
            if (length >= sizeof token) return false;
            std::memcpy(token, start, length);
            token[length] = '\0';
            char* stop = nullptr;
            const double value = std::strtod(token, &stop);
            if (stop != token + length) return false;
            const int kind = std::fpclassify(value);
            if (kind != FP_NORMAL && kind != FP_ZERO) return false;
            out = value;
        }
        return true;
    }

    const char* _p;
    const char* _end;
    std::vector<std::pair<std::string, Json>> _members;
    std::vector<Json> _elements;
};

}  // namespace

JsonQuickRead JsonReadPlain(std::string_view text, Json& out) {
    Json read;
    const JsonQuickRead result = PlainReader(text).Document(read);
    if (result == JsonQuickRead::DONE) out = std::move(read);
    return result;
}
