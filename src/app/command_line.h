// The game's command line.
//
//   ParseResult r = ParseCommandLine(argc, argv);
//   if (r.exitStatus) return *r.exitStatus;     // help printed, or a bad argument reported
#pragma once

#include <optional>
#include <string>

#include "host/app.h"

struct ParseResult {
    AppOptions options;
    std::optional<int> exitStatus;  // set when the program should stop right away
    bool renderTest = false;        // hold the render test card in front of the camera, with the interface's
    bool uiTest = false;            // show the interface test card over the game
};

ParseResult ParseCommandLine(int argc, char** argv);

// What --version prints: "stockade 0.1", with " (git REVISION)" when built from a git checkout.
std::string VersionLine();
