// The page's address drives the browser build as the command line drives the desktop's:
//
//   index.html?seed=21&frames=600&script=scripts/shop.txt&dump=1&bench=600
//
//   ParseResult r = ParseQueryString(location.search, "/tmp/state.json");
//   if (r.exitStatus) ...   // a bad value, reported in the desktop's words
//
// seed, frames and script are the options of those names, bench is --bench-frames, and dump=1
// writes the --dump-state snapshot to `dumpFile` at the end of the run. A run of a given
// number of frames plays each as 1/60 s, as a headless run does, so the same seed plays the
// same game. Other parameters are the page's own business and are passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

// The command line a query string stands for (without the program's name).
std::vector<std::string> QueryArguments(std::string_view query, const std::string& dumpFile);
ParseResult ParseQueryString(std::string_view query, const std::string& dumpFile);
