// The rectangle the camera may show: the clamp keeps both of its corners off the screen.
//
//   bound->SetBound({0, 0, 72, 42});   // width and height in world units, centred on the object
//   Vec3 corner = CameraBoundScript::instance->CameraClampTopLeftPosition;
//
// The rectangle lies in the object's local x-y plane; turned like the camera, its width and
// height are what the screen shows of it. The corners follow the object when it moves.
#pragma once

#include "host/component.h"
#include "host/math.h"

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

class CameraBoundScript : public Component {
public:
    static CameraBoundScript* instance;

private:
    Rect Bound;  // only the size counts: the rectangle is centred on the object

public:
    Vec3 CameraClampTopLeftPosition{};
    Vec3 CameraClampBottomRightPosition{};

    const Rect& GetBound() const { return Bound; }
    // Stores the rectangle and puts the corners where it says at once.
    void SetBound(Rect bound);

    void Awake() override { instance = this; }
    void OnDestroy() override;
    // After everything moved this frame: new corners if the object moved.
    void LateUpdate() override;
    void UpdateBoundPositions();
};
