// Fuzz target "items": the item catalogue, loaded into the registry as at start-up (from a
// folder put first on the asset search path). What reads also round-trips: written out and
// read again it gives the same catalogue.
#include "data/items_collection.h"
#include "fuzz_support.h"
#include "host/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::QuietLog();
        Assets::SetSearchPath({fuzz::DataFolder()});
        return fuzz::DataFolder() + "/ItemsCollection.json";
    }();
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    Items::LoadItems();

    const Json j = Json::parse(fuzz::Bytes(data, size), nullptr, false);
    if (j.is_discarded()) return 0;
    const auto first = ItemsCollection::FromJson(j);
    if (!first) return 0;
    const Json written = first->ToJson();
    const auto second = ItemsCollection::FromJson(Json::parse(written.dump()));
    if (!second) fuzz::Fail("a catalogue the editor wrote does not read");
    if (second->ToJson() != written) fuzz::Fail("the catalogue changed on its way through the file");
    return 0;
}
