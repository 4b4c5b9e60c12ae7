// The templates of everything that stands on the ground: the placed item with its
// companions, the render quad, the effects and the overlays.
#pragma once

#include "host/math.h"

// The camera's fixed angle: pictures that face the viewer are turned this way.
Quat CameraRotation();

// Registers "BaseItem", "RenderQuad", the effect and the overlay templates.
void RegisterItemTemplates();
