// What a gesture carries: the ground point under the finger and the item there, if any.
#pragma once

#include "host/math.h"

class BaseItemScript;

struct CameraEvent {
    Vec3 point{};
    BaseItemScript* baseItem = nullptr;
};
