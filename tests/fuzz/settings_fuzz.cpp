// Fuzz target "settings": settings.json as a player, or another program, left it. What reads
// holds only values the game can use, and writes back to the same settings.
#include <vector>

#include "fuzz_support.h"
#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    const Json j = JsonParseObject(fuzz::Bytes(data, size));
    if (j.is_discarded()) return 0;  // kept aside by the file, which the unit tests see to
    std::vector<std::string> notes;
    const Settings s = Settings::FromJson(j, &notes);
    for (int volume : {s.masterVolume, s.musicVolume, s.effectsVolume})
        if (volume < 0 || volume > 100) fuzz::Fail("a volume outside 0 to 100 was kept");
    if (s.uiScale != 0 && (s.uiScale < Settings::kMinUiScale || s.uiScale > Settings::kMaxUiScale))
        fuzz::Fail("an interface size outside its range was kept");
    if (s.frameCap != 0 && s.frameCap != 30 && s.frameCap != 60 && s.frameCap != 120)
        fuzz::Fail("a frame cap not offered was kept");
    if (!(Settings::FromJson(s.ToJson(), nullptr) == s)) fuzz::Fail("the settings do not read back as written");
    return 0;
}
