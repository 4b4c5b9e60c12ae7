// The templates of the windows: the home and attack overlays, the curtain, the result
// window and the notices, each wired to its window component; and the pieces the other
// window templates (shop_templates.cpp, item_window_templates.cpp) share with them.
#pragma once

#include <string>

#include "host/math.h"
#include "host/render.h"

class ProgressPanelScript;
class RawImage;
class RectTransform;
class SceneObject;

void RegisterWindowTemplates();
void RegisterShopTemplates();        // the shop, its tiles and the bank
void RegisterItemWindowTemplates();  // item options, info and troop training
void RegisterSettingsTemplates();    // the settings window
// A warning shown over the world while a stock runs low (hidden until then).
SceneObject* BuildLowStockIndicator(SceneObject* canvas, const char* name, const char* resource,
                                    const char* message, float y);

// --- Shared by the window templates
inline constexpr float kBarWidth = 290, kBarHeight = 40, kBarGap = 10;
inline constexpr int kSwordManId = 6704, kArcherId = 5492;

// The root of a window: the whole screen; it catches the pointer only where its widgets are.
RectTransform* WindowScreen(SceneObject& root);
// A dim veil over the world behind a window, which keeps presses from reaching the world.
void Backdrop(SceneObject& root);
// One resource row: frame, icon and number, and with `hasBar` a fill bar and the capacity.
ProgressPanelScript* ResourcePanel(SceneObject* parent, const std::string& resource, Color colour, bool hasBar,
                                   Vec2 anchor, Vec2 at, Vec2 size = {kBarWidth, kBarHeight});
// The catalogue picture of an item (its thumb), or none.
std::shared_ptr<const Texture> ThumbOf(int itemId);
