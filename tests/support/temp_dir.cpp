/*
 * Creates a uniquely named folder under the system's temporary path and removes it recursively; a
 * failed removal does not throw.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stockade-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the pattern afterwards holds the
    // real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}
