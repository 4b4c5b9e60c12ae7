// item_editor: the command-line editor of the item catalogue (assets/ItemsCollection.json).
// It edits through the same operations the game's catalogue offers, and rewrites the
// file atomically, one entry per line so that changes read well in a diff.
//
//   item_editor list
//   item_editor add --name Statue
//   item_editor remove 3                      # the third entry of the list
//   item_editor add-sprite 3635 idle 412      # sprite 412 drawn while the hut is idle
//   item_editor set-thumb 3635 Thumbs/BuilderHut   # the hut's picture in the windows
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "data/items_collection.h"
#include "data/sprite_collection.h"
#include "host/assets.h"
#include "host/random.h"
#include "host/storage.h"

namespace {
// Returns the exit status as well as printing, so main can leave with "return Fail(...)". Every
// refusal ends with status 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "item_editor: %s\n", message.c_str());
    return 2;
}

// Works for any catalogue type whose FromText takes the text, an error slot and a list of refused
// entries. The result is empty when the file can't be read, can't be parsed or holds a refused
// entry, and main prints *error in each of these cases.
template <class Collection>
std::optional<Collection> Load(const std::string& path, std::string* error) {
    auto text = Storage::ReadAllText(path, error);
    if (!text) return std::nullopt;
    // An entry the game would leave out is not dropped here: writing the catalogue back
    // would lose it, so the file must be mended by hand first.
    std::vector<std::string> refused;
    auto collection = Collection::FromText(*text, error, &refused);
    // Only the first refusal is reported, so a file with several bad entries names the next one on
    // the following run.
    if (collection && !refused.empty()) {
        *error = refused.front();
        return std::nullopt;
    }
    return collection;
}

// Builds the outer object by hand because dump() on the whole catalogue would not give one entry
// per line. Only the "list" member is written. Two entries a and b come out as four lines:
// {"list":[ then a, then b, then ]}. An empty list gives just the first and last of them.
std::string Format(const Json& catalogue) {
    std::string out = "{\"list\":[";
    const Json& list = catalogue["list"];
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ",\n" : "\n") + list[i].dump();
    return out + "\n]}\n";
}

// Matches the exact lower-case word, so "Idle" is refused. A state added here also has to be added
// to the option help and the error text in main, which spell out the same four words.
std::optional<Common::State> ParseState(const std::string& s) {
    static const std::map<std::string, Common::State> states = {{"idle", Common::State::IDLE},
                                                                {"walk", Common::State::WALK},
                                                                {"attack", Common::State::ATTACK},
                                                                {"destroyed", Common::State::DESTROYED}};
    auto it = states.find(s);
    if (it == states.end()) return std::nullopt;
    return it->second;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Edits the item catalogue of Stockade.", "item_editor"};
    // By default the catalogues the game reads: the source tree's from a build, the installed ones
    // (<prefix>/share/stockade) from an install.
    std::string file =
        Assets::Find("ItemsCollection", ".json").value_or(STOCKADE_SOURCE_ASSETS "/ItemsCollection.json");
    std::string spriteFile =
        Assets::Find("SpriteCollection", ".json").value_or(STOCKADE_SOURCE_ASSETS "/SpriteCollection.json");
    app.add_option("--file", file, "The item catalogue to edit");
    app.add_option("--sprites", spriteFile, "The sprite catalogue that sprite ids come from");
    // Exactly one subcommand must be given. The chain of parsed() tests below relies on this: its
    // last branch can only be add-sprite or remove-sprite.
    app.require_subcommand(1);

    auto* list = app.add_subcommand("list", "Print every entry: position, id, name, footprint");
    std::string name;
    // Optional so that "--seed 0" can be told from no seed at all.
    std::optional<uint64_t> seed;
    auto* add = app.add_subcommand("add", "Append a new entry with a fresh id");
    add->add_option("--name", name, "Name of the new entry (default \"New Item\")");
    add->add_option("--seed", seed, "Seed for drawing the id");
    // Signed, so that zero or a negative number reaches the range check as itself and not as a
    // huge value.
    int position = 0;
    auto* remove = app.add_subcommand("remove", "Remove the entry at a one-based position of the list");
    remove->add_option("position", position)->required();
    // Shared by several subcommands, which is harmless because only one of them is parsed in a
    // run.
    int itemId = 0, spriteId = 0;
    std::string stateName;
    auto* addSprite = app.add_subcommand("add-sprite", "Draw a sprite for an item in one state");
    auto* removeSprite = app.add_subcommand("remove-sprite", "Stop drawing a sprite for an item in one state");
    // Both commands take the same three arguments in the same order, bound to the same variables.
    for (auto* sub : {addSprite, removeSprite}) {
        sub->add_option("item", itemId, "Catalogue id of the item")->required();
        sub->add_option("state", stateName, "idle, walk, attack or destroyed")->required();
        sub->add_option("sprite", spriteId, "Sprite id")->required();
    }

    std::string thumb;
    auto* setThumb = app.add_subcommand("set-thumb", "Set the picture that shows an item in the windows");
    setThumb->add_option("item", itemId, "Catalogue id of the item")->required();
    setThumb->add_option("picture", thumb, "Asset name of the picture (empty for none)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to come first or --help would
        // end as a failure.
        std::printf("%s", app.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        return Fail(std::string(e.what()) + " (see item_editor --help)");
    }

    std::string error;
    auto catalogue = Load<ItemsCollection>(file, &error);
    if (!catalogue) return Fail("cannot read " + file + ": " + error);

    // Returns before the write at the end, so listing leaves the file untouched.
    if (list->parsed()) {
        for (size_t i = 0; i < catalogue->list.size(); ++i) {
            const auto& e = catalogue->list[i];
            // The printed position is i + 1, the number that remove expects.
            std::printf("%3zu  %4d  %-16s %dx%d\n", i + 1, e.id, e.name.c_str(), e.gridSize, e.gridSize);
        }
        return 0;
    }

    if (add->parsed()) {
        // A given seed is used as it is; otherwise the clock's tick count makes each run draw
        // differently.
        Random random(seed ? *seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        if (!catalogue->AddNewItem(random)) return Fail("every id from 1000 to 9998 is taken");
        // Relies on AddNewItem having put its entry at the back of the list. Without --name the
        // entry keeps the name it was created with.
        if (!name.empty()) catalogue->list.back().name = name;
        std::printf("added %d %s\n", catalogue->list.back().id, catalogue->list.back().name.c_str());
    } else if (remove->parsed()) {
        // With three entries, 1 to 3 pass while 0 and 4 are refused. An empty list refuses every
        // position.
        if (position < 1 || position > static_cast<int>(catalogue->list.size()))
            return Fail("position " + std::to_string(position) + " is not in the list (1 to " +
                        std::to_string(catalogue->list.size()) + ")");
        catalogue->RemoveItem(position);
    } else if (setThumb->parsed()) {
        // Looks up by catalogue id, not by list position as remove does. The first entry with the
        // id is the one changed.
        auto it = std::find_if(catalogue->list.begin(), catalogue->list.end(),
                               [&](const auto& e) { return e.id == itemId; });
        if (it == catalogue->list.end()) return Fail("no item with the id " + std::to_string(itemId));
        it->thumb = thumb;
    } else {
        // The state and item are checked before the sprite catalogue is loaded, so a mistyped
        // argument is reported without reading the second file.
        auto state = ParseState(stateName);
        if (!state) return Fail("unknown state " + stateName + " (idle, walk, attack or destroyed)");
        auto it = std::find_if(catalogue->list.begin(), catalogue->list.end(),
                               [&](const auto& e) { return e.id == itemId; });
        if (it == catalogue->list.end()) return Fail("no item with the id " + std::to_string(itemId));
        auto sprites = Load<SpriteCollection>(spriteFile, &error);
        if (!sprites) return Fail("cannot read " + spriteFile + ": " + error);
        // The collection must outlive this pointer, so it stays in scope until the sprite has been
        // added or removed. Removing needs the lookup too: a sprite id no longer in the sprite
        // catalogue is refused here.
        const auto* sprite = sprites->GetSprite(spriteId);
        if (!sprite) return Fail("no sprite with the id " + std::to_string(spriteId) + " in " + spriteFile);
        if (addSprite->parsed()) it->AddSprite(*sprite, *state);
        else it->RemoveSprite(*sprite, *state);
    }

    // Reached only after a change went through in memory. Every refusal above returns first, so a
    // failed command leaves the catalogue file as it was.
    if (!Storage::WriteAllText(file, Format(catalogue->ToJson()), &error))
        return Fail("cannot write " + file + ": " + error);
    return 0;
}
