// The frame's notes: a short list of counted, timed entries, reused from frame to frame.
#include "host/frame_notes.h"

#include <fmt/format.h>

#include <cstring>
#include <vector>

namespace {
struct Entry {
    const char* what;
    int count;
    double ms;
};
bool enabled = false;
std::vector<Entry> entries;
}  // namespace

void FrameNotes::Enable(bool on) {
    // Switching either way starts from an empty list, so notes gathered before the switch don't
    // turn up in a later Take.
    enabled = on;
    entries.clear();
}

bool FrameNotes::Enabled() { return enabled; }

void FrameNotes::Note(const char* what, double ms) {
    if (!enabled) return;
    // Comparing pointers first spares the strcmp when the same literal comes again; equal text at
    // another address still matches.
    for (Entry& e : entries)
        if (e.what == what || std::strcmp(e.what, what) == 0) {
            ++e.count;
            e.ms += ms;
            return;
        }
    entries.push_back({what, 1, ms});
}

std::string FrameNotes::Take() {
    std::string out;
    for (const Entry& e : entries) {
        if (!out.empty()) out += ", ";
        out += e.what;
        if (e.count > 1) out += fmt::format(" x{}", e.count);
        // Times are summed over the count, so three untimed notes of "a" print as "a x3".
        if (e.ms > 0) out += fmt::format(" ({:.1f} ms)", e.ms);
    }
    entries.clear();
    return out;
}
