// The services in the game: the ad corner of the home base (six billboards at the ground's
// near corner, with the ad's words on the grass between them), the community window reached
// from the home overlay, and the local providers' screens.
//
//   RegisterServicesTemplates();   // with the other templates
//   BuildServicesScene();          // after the scene controller: the services and the ad corner
//   ShowCommunityWindow();         // the home overlay's "Friends" button
#pragma once

#include "host/math.h"

class SceneObject;

namespace billboard {
// A billboard's face (where the ad goes) and its frame with the posts, in world units; the
// art generator draws the frame to these numbers.
inline constexpr float kFaceWidth = 3.0f, kFaceHeight = 1.8f;
inline constexpr float kFaceBottom = 0.95f;  // height of the face's lower edge above the ground
inline constexpr float kFrameWidth = 3.4f, kFrameHeight = 3.0f;  // from the ground up
}  // namespace billboard

void RegisterServicesTemplates();
void BuildServicesScene();
void ShowCommunityWindow();
