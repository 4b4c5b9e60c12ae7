// Fuzz target "png": a picture file as the game reads its textures, from the assets or a
// player's ad pictures. A picture that decodes has the size it claims.
#include "fuzz_support.h"
#include "host/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::QuietLog();
        return fuzz::DataFolder() + "/picture.png";
    }();
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    std::string error;
    auto texture = ReadTextureFile(path, &error);
    if (!texture) {
        if (error.empty()) fuzz::Fail("a picture was refused without a reason");
        return 0;
    }
    if (texture->width <= 0 || texture->height <= 0) fuzz::Fail("a decoded picture has no size");
    if (!texture->HasPixels()) fuzz::Fail("a decoded picture holds fewer pixels than its size");
    return 0;
}
