// The log sink: stderr by default.
#include "host/log.h"

#include <cstdio>

namespace {
bool g_quiet = false;

void WriteStderr(LogLevel level, std::string_view message) {
    if (level == LogLevel::INFO && g_quiet) return;
    // The view need not end in a null character, so its length goes in as the precision of %.*s.
    std::fprintf(stderr, "%s %.*s\n", level == LogLevel::ERROR ? "error:" : "info:", static_cast<int>(message.size()),
                 message.data());
}

// The static lives inside the function, so the sink exists even when another file logs during
// static initialization.
Log::Sink& CurrentSink() {
    static Log::Sink sink = WriteStderr;
    return sink;
}
}  // namespace

void Log::Info(std::string_view message) { CurrentSink()(LogLevel::INFO, message); }
void Log::Error(std::string_view message) { CurrentSink()(LogLevel::ERROR, message); }

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    // An empty sink brings back WriteStderr, so Info and Error never call an empty std::function,
    // which would throw.
    CurrentSink() = sink ? std::move(sink) : Sink(WriteStderr);
    return previous;
}

void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

LogCapture::LogCapture() {
    _previous = Log::SetSink([this](LogLevel level, std::string_view text) {
        _lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(_previous)); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Compares whole lines: "busy" does not count a line that reads "All builders are busy!".
size_t LogCapture::Count(std::string_view text) const {
    size_t n = 0;
    for (const auto& l : _lines) n += l.text == text;
    return n;
}
