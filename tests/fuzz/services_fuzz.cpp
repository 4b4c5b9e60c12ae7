// Fuzz target "services": a services.json in the data folder, laid over the game's own
// settings as at start-up.
#include "fuzz_support.h"
#include "services/service_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::QuietLog();
        return fuzz::DataFolder() + "/" + ServiceSettings::kOverrideFile;
    }();
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    ServiceSettings::Load();
    return 0;
}
