// The game's shared enumerations.
#pragma once

struct Common {
    enum class GameMode { NORMAL = 0, ATTACK = 1 };
    enum class State { IDLE = 0, WALK = 1, ATTACK = 2, DESTROYED = 3 };
    // The values run counter-clockwise from BOTTOM in steps of 45 degrees, so opposite directions
    // differ by 4.
    enum class Direction { BOTTOM = 0, BOTTOM_RIGHT = 1, RIGHT = 2, TOP_RIGHT = 3, TOP = 4, TOP_LEFT = 5, LEFT = 6, BOTTOM_LEFT = 7 };
    enum class RenderingLayer { GROUND = 0, SHADOW = 1, SPRITE = 2 };
};
