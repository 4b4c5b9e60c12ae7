// Fuzz target "ads": the ad description (Ads/ad.json) a player may drop in the data folder,
// read as the local ads package reads it, pictures and all.
#include "fuzz_support.h"
#include "host/storage.h"
#include "services/local_ads_provider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::QuietLog();
        Storage::CreateDirectory(fuzz::DataFolder() + "/Ads");
        return fuzz::DataFolder() + "/Ads/ad.json";
    }();
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    std::string failure;
    auto ad = LocalAdsProvider::ReadAd("Ads", {"billboard-poster"}, failure);
    if (!ad && failure.empty()) fuzz::Fail("an ad was refused without a reason");
    return 0;
}
