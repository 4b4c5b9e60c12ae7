// Textures: decoding pictures by name, and textures made in code.
#include "host/render.h"

#include <map>

#include "host/assets.h"
#include "host/log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {
uint64_t NextTextureId() {
    static uint64_t next = 1;
    return next++;
}
}  // namespace

std::shared_ptr<const Texture> LoadTexture(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const Texture>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<const Texture>& slot = cache[name];  // a failure is remembered too: said once
    auto path = Assets::Find(name, ".png");
    if (!path) {
        Log::Error("Texture not found: " + name);
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path->c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("Cannot read the texture " + *path + ": " + stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> pixels(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    slot = MakeTexture(name, w, h, std::move(pixels));
    return slot;
}

std::shared_ptr<Texture> MakeTexture(std::string name, int width, int height, std::vector<uint8_t> pixels) {
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->width = width;
    texture->height = height;
    texture->pixels = std::move(pixels);
    texture->id = NextTextureId();
    return texture;
}
