// What the fuzz targets share: a quiet log, one data folder for the whole run, writing an
// input to a file there, and failing loudly when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry point each target defines (libFuzzer's, or the replay program's caller).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Drops every log line: hostile inputs are refused with lines, and printing them all would
// cost more than loading.
void QuietLog();
// A temporary folder that lives as long as the process, made as the data folder of the run
// (Storage's persistent data path) on first use.
const std::string& DataFolder();
// Writes the bytes to `path` whole, replacing what was there; aborts when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);
// Reports a broken property and aborts, so libFuzzer saves the input and the replay fails.
[[noreturn]] void Fail(std::string_view what);

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
