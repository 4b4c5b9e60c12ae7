// What a gesture carries: the ground point under the finger and the item concerned, if any.
// Each gesture makes a fresh one; whoever keeps it owns it (the drag start and the first drag
// step share one), and a drag stop passes none.
#pragma once

#include <memory>

#include "host/math.h"
#include "host/object.h"

class BaseItemScript;

struct CameraEvent {
    Vec3 point{};                  // on the ground; (0, 0, 0) where the gesture does not fill it
    Ref<BaseItemScript> baseItem;  // empty once the item has left the scene
};

using CameraEventPtr = std::shared_ptr<CameraEvent>;
