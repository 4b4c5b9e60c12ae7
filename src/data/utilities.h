// Helpers shared across the game: copying templates into the scene, screen angles
// and projections, cleaning numeric text typed by the player, and names as a player reads them.
//
//   SceneObject* o = Utilities::CreateInstance(tpl, parent, true);
//   float a = Utilities::ClockwiseAngleOf3Points(A, B, C);   // degrees, clockwise, [0, 360)
//   Vec2 s = Utilities::GetScreenPosition(worldPoint);       // pixels from the bottom-left
#pragma once

#include <string>

#include "host/math.h"
#include "host/templates.h"

class SceneObject;
class RenderQuadScript;

class Utilities {
public:
    static SceneObject* CreateInstance(const Template& original, SceneObject* parent, bool isActive);
    // A new, active quad from the scene's render-quad template under the items container.
    static RenderQuadScript* CreateRenderQuad();
    // The clockwise angle at B from the ray towards A to the ray towards C (y up).
    static float ClockwiseAngleOf3Points(Vec2 A, Vec2 B, Vec2 C);
    // The world point as seen by the main camera, in screen pixels (origin bottom-left).
    static Vec2 GetScreenPosition(Vec3 position);
    // The text when it reads as a decimal number (parts may be empty), else "0"; empty stays empty.
    static std::string CleanStringForFloat(const std::string& input);
    // The text when it holds an integer anywhere, else "0"; empty stays empty.
    static std::string CleanStringForInt(const std::string& input);
    // A catalogue name as windows show it: "GoldMine" reads "Gold Mine". A space goes before
    // each capital that starts a word (after a small letter or a digit, or ending a run of
    // capitals before a small letter); what is already spaced stays as it is.
    static std::string DisplayName(const std::string& name);
};
