// Assets by name: the game's catalogues, sounds and pictures, found on a search path of
// folders. An installed program (<prefix>/bin/stockade) searches <prefix>/share/stockade alone;
// one in its build tree, or a copy of it elsewhere, the generated art and sounds of the build,
// then the hand-authored files of the source tree.
//
//   std::optional<std::string> text = Assets::LoadText("ItemsCollection");   // ItemsCollection.json
//   std::shared_ptr<const AudioClip> tap = Assets::LoadClip("Sounds/Tap1"); // Sounds/Tap1.wav
//
// STOCKADE_ASSET_PATH (folders separated by ':') is searched before the built-in folders.
// A missing asset gives none; a broken one gives none and an error line naming the file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AudioClip;

class Assets {
public:
    // The folders searched, in order.
    static std::vector<std::string> SearchPath();
    // Empty restores the default. Either way the clips loaded so far are loaded afresh.
    static void SetSearchPath(std::vector<std::string> folders);
    // The file of an asset: the first folder holding name + extension.
    static std::optional<std::string> Find(const std::string& name, const std::string& extension);

    static std::optional<std::string> LoadText(const std::string& name, const std::string& extension = ".json");
    // Clips are decoded once and shared. A clip "Sounds/NAME" whose file is on no folder of the
    // path but which the synthesizer knows is made in memory, when first needed.
    static std::shared_ptr<const AudioClip> LoadClip(const std::string& name);
};
