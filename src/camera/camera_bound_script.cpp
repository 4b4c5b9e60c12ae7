// The bound rectangle's corners in the world.
#include "camera/camera_bound_script.h"

#include "host/scene_object.h"

CameraBoundScript* CameraBoundScript::instance = nullptr;

void CameraBoundScript::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void CameraBoundScript::SetBound(Rect bound) {
    Bound = bound;
    UpdateBoundPositions();
}

void CameraBoundScript::LateUpdate() {
    SceneObject& o = Owner();
    if (!o.hasChanged) return;
    UpdateBoundPositions();
    o.hasChanged = false;
}

void CameraBoundScript::UpdateBoundPositions() {
    const SceneObject& o = Owner();
    // Half the diagonal from the bottom-right to the top-left corner, in world axes.
    const Vec3 h = o.LocalToWorld().MultiplyVector(Vec3{-Bound.width, Bound.height, 0} / 2.0f);
    CameraClampTopLeftPosition = o.WorldPosition() + h;
    CameraClampBottomRightPosition = o.WorldPosition() - h;
}
