// The fuzz targets' shared helpers.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/log.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace fuzz {

// Gives the fuzz targets a silent log, one temporary data folder per process, and a way to write
// inputs and stop on a broken property. A failed write ends in the same abort as a broken
// property.
void QuietLog() {
    Log::SetSink([](LogLevel, std::string_view) {});
}

const std::string& DataFolder() {
    static TempDir folder;
    // The static initializer runs once, so later calls only return the path.
    static const bool made = [] {
        Storage::SetPersistentDataPath(folder.Path());
        Storage::SetKind(HostKind::DEVICE);
        return true;
    }();
    (void)made;
    return folder.Path();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write the input to " + path);
}

void Fail(std::string_view what) {
    // A string_view need not end in a null byte, so its length is passed along.
    std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
