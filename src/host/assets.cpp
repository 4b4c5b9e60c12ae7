// Asset search path and loaders.
#include "host/assets.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>

#include "host/audio.h"
#include "host/log.h"
#include "host/storage.h"
#include "synth.h"

namespace {
std::vector<std::string> g_override;

#ifdef STOCKADE_BUILD_TREE
// The installed asset folder of a program that runs from <prefix>/bin: <prefix>/share/stockade,
// when it exists. Nothing for a program inside the build tree it was built in, which keeps to the
// build's own folders, so that an older install never stands in for what was just built.
std::optional<std::filesystem::path> InstalledFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return std::nullopt;
    const fs::path tree = fs::weakly_canonical(STOCKADE_BUILD_TREE, ec);
    if (!ec) {
        const auto [end, at] = std::mismatch(tree.begin(), tree.end(), program.begin(), program.end());
        if (end == tree.end()) return std::nullopt;
    }
    fs::path share = program.parent_path().parent_path() / "share" / "stockade";
    if (!fs::is_directory(share, ec)) return std::nullopt;
    return share;
}
#endif

// STOCKADE_ASSET_PATH first; then an installed program's own folder alone (it needs no source
// tree); otherwise, in the build tree or for a copy of the program elsewhere, the build's
// generated pictures and sounds, then the source tree's catalogues.
std::vector<std::string> DefaultPath() {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("STOCKADE_ASSET_PATH")) {
        std::stringstream in(env);
        for (std::string f; std::getline(in, f, ':');)
            if (!f.empty()) folders.push_back(f);
    }
#ifdef STOCKADE_BUILD_TREE
    static const std::optional<std::filesystem::path> installed = InstalledFolder();
    if (installed) {
        folders.push_back(installed->string());
        return folders;
    }
#endif
    folders.push_back(STOCKADE_GENERATED_ASSETS);
    folders.push_back(STOCKADE_SOURCE_ASSETS);
    return folders;
}

// "Sounds/NAME" for a clip the synthesizer makes: its length now, its samples on first need.
std::optional<AudioClip> SynthesizedClip(const std::string& name) {
    constexpr std::string_view kFolder = "Sounds/";
    const synth::Clip* recipe = name.starts_with(kFolder) ? synth::FindClip(name.substr(kFolder.size())) : nullptr;
    if (!recipe) return std::nullopt;
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = synth::kRate;
    try {
        clip.undecodedFrames = recipe->frames();
    } catch (const std::exception& e) {  // only a mistyped tune in the synthesizer
        Log::Error("Cannot make the sound clip " + name + ": " + e.what());
        return std::nullopt;
    }
    clip.undecodedMaker = [recipe, name] {
        try {
            return synth::Render16(*recipe);
        } catch (const std::exception& e) {
            Log::Error("Cannot make the sound clip " + name + ": " + e.what());
            return std::vector<int16_t>();
        }
    };
    return clip;
}
}  // namespace

std::vector<std::string> Assets::SearchPath() { return g_override.empty() ? DefaultPath() : g_override; }

namespace {
std::map<std::string, std::shared_ptr<const AudioClip>>& ClipCache() {
    static std::map<std::string, std::shared_ptr<const AudioClip>> cache;
    return cache;
}
}  // namespace

// Clips found on the old path may not be those of the new one; whoever holds one keeps it.
void Assets::SetSearchPath(std::vector<std::string> folders) {
    g_override = std::move(folders);
    ClipCache().clear();
}

// The extension is appended as given, so it must carry its own dot.
std::optional<std::string> Assets::Find(const std::string& name, const std::string& extension) {
    // Asset names are ours, but never let one climb out of the asset folders.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return std::nullopt;
    for (const std::string& folder : SearchPath()) {
        std::string path = folder + "/" + name + extension;
        if (Storage::FileExists(path)) return path;
    }
    return std::nullopt;
}

// A name that is not found returns nullopt silently; only a failed read is logged.
std::optional<std::string> Assets::LoadText(const std::string& name, const std::string& extension) {
    auto path = Find(name, extension);
    if (!path) return std::nullopt;
    std::string error;
    auto text = Storage::ReadAllText(*path, &error);
    if (!text) Log::Error("Cannot read " + *path + ": " + error);
    return text;
}

std::shared_ptr<const AudioClip> Assets::LoadClip(const std::string& name) {
    auto& cache = ClipCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto path = Find(name, ".wav");
    if (!path) {
        // A clip the synthesizer knows is made instead, when first needed.
        std::optional<AudioClip> made = SynthesizedClip(name);
        if (!made) {
            Log::Error("Sound clip not found: " + name);
            return nullptr;
        }
        return cache[name] = std::make_shared<const AudioClip>(std::move(*made));
    }
    std::string error;
    auto clip = ReadWavUndecoded(*path, &error);
    if (!clip) {
        Log::Error("Cannot read " + *path + ": " + error);
        return nullptr;
    }
    clip->name = name;
    auto shared = std::make_shared<const AudioClip>(std::move(*clip));
    cache[name] = shared;
    return shared;
}
