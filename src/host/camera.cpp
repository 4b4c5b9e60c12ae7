// Orthographic projection maths.
#include "host/camera.h"

#include "host/scene_object.h"

// Converts between world space and pixels from the owner's position and rotation, with
// orthographicSize as half the view height, while waking and destruction maintain the shared main
// pointer.
Camera* Camera::main = nullptr;

Camera::~Camera() {
    // No other camera is promoted; main stays null until one wakes or is set.
    if (main == this) main = nullptr;
}

void Camera::Awake() {
    if (!main) main = this;
}

void Camera::SetViewport(int width, int height) {
    // Both sizes stay at least 1 because ScreenPointToRay divides by them.
    _width = width > 0 ? width : 1;
    _height = height > 0 ? height : 1;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Quat inv = Owner().WorldRotation().Inverse();
    Vec3 local = inv * (world - Owner().WorldPosition());
    float halfH = orthographicSize, halfW = orthographicSize * Aspect();
    // With size 5, local y = 5 gives 0.5 + 0.5 = 1, the top edge at _height.
    return {(local.x / halfW * 0.5f + 0.5f) * static_cast<float>(_width),
            (local.y / halfH * 0.5f + 0.5f) * static_cast<float>(_height), local.z};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    float nx = screen.x / static_cast<float>(_width) * 2.0f - 1.0f;
    float ny = screen.y / static_cast<float>(_height) * 2.0f - 1.0f;
    Quat rot = Owner().WorldRotation();
    Vec3 local{nx * orthographicSize * Aspect(), ny * orthographicSize, nearClipPlane};
    return {Owner().WorldPosition() + rot * local, (rot * Vec3{0, 0, 1}).Normalized()};
}

Mat4 Camera::WorldToCamera() const {
    // Camera space with +z toward the viewer, as clip space expects.
    Mat4 flip = Mat4::TRS({}, Quat::Identity(), {1, 1, -1});
    // Unit scale keeps the owner's own scaling from zooming the view, matching WorldToScreenPoint.
    return flip * Mat4::TRS(Owner().WorldPosition(), Owner().WorldRotation(), Vec3::One()).Inverse();
}

Mat4 Camera::Projection() const {
    float halfH = orthographicSize, halfW = orthographicSize * Aspect();
    Mat4 p;
    // Camera z of -nearClipPlane maps to depth -1, and -farClipPlane to 1.
    p.m = {{{1 / halfW, 0, 0, 0},
            {0, 1 / halfH, 0, 0},
            {0, 0, -2 / (farClipPlane - nearClipPlane), 0},
            {0, 0, -(farClipPlane + nearClipPlane) / (farClipPlane - nearClipPlane), 1}}};
    return p;
}
