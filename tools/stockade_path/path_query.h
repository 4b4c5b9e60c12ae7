// One walk order of stockade-path, from the bytes of its line to the answer line; apart
// from the tool's main so that tests and fuzz targets can call it without a process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ground/path_finder.h"

// Answers one order (see stockade-path --help for its shape) into `answer`, or returns false
// with the reason in `error` ("too deeply nested", "\"start\" must be [x, z], two numbers", ...).
// `path` is scratch space, kept between calls to spare allocations.
bool AnswerPathQuery(std::string_view line, PathFinder& finder, std::vector<Vec2>& path, std::string& answer,
                     std::string& error);
