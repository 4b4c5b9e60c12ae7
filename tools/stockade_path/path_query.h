// The stockade-path order handler: one line of JSON in, one answer line out. Kept apart from
// the program's main so that tests and the fuzz target call it on lines directly.
#pragma once

#include <string>
#include <vector>

#include "ground/path_finder.h"

// Answers one walk order (see stockade_path.cpp for the format), or returns false with the
// reason in `error`. `path` is scratch space reused between calls.
bool AnswerPathQuery(const std::string& line, PathFinder& finder, std::vector<Vec2>& path, std::string& answer,
                     std::string& error);
