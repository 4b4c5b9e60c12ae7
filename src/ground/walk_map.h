// Which ground cells a walker may step on: one flag per cell of the 44 x 44 grid,
// indexed [x][z], true = walkable. The ground keeps two of these (with and without walls).
#pragma once

#include <array>

constexpr int kGroundSize = 44;

using WalkMap = std::array<std::array<bool, kGroundSize>, kGroundSize>;
