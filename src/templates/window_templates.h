// The templates of the windows: the home and attack overlays, the curtain, the result
// window and the builders-busy notice, each wired to its window component.
#pragma once

class SceneObject;

void RegisterWindowTemplates();
// A warning shown over the world while a stock runs low (hidden until then).
SceneObject* BuildLowStockIndicator(SceneObject* canvas, const char* name, const char* resource,
                                    const char* message, float y);
