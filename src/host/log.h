// Information and error lines. They go to stderr, and to a sink that tests can install.
//
//   Log::Info("All builders are busy!");
//   LogCapture capture;  ...  EXPECT_TRUE(capture.Contains("All builders are busy!"));
//
// The text of a line is the game's own message, unchanged; stderr adds only a prefix.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { INFO, ERROR };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void Info(std::string_view message);
    static void Error(std::string_view message);
    // Replaces the sink (stderr by default); returns the previous one.
    static Sink SetSink(Sink sink);
    // Silences information lines on stderr (errors still show).
    static void SetQuiet(bool quiet);
};

// Collects every line logged while it lives, instead of printing it.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return _lines; }
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;

private:
    std::vector<Line> _lines;
    Log::Sink _previous;
};
