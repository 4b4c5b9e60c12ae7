// The orthographic camera: world points to screen pixels and rays through screen points.
//
//   auto* cam = cameraObject->AddComponent<Camera>();
//   cam->orthographicSize = 10;  cam->SetViewport(1280, 720);
//   Vec3 s = cam->WorldToScreenPoint(p);     // pixels from the bottom-left, z = depth
//   Ray r = cam->ScreenPointToRay({640, 360});
//
// The camera looks along its object's local +z, with local +y up on the screen.
// The orthographic size is half the view's height in world units. Camera::main is the one
// the window shows: the first camera to wake, until it is freed (the game may set another).
#pragma once

#include "host/component.h"
#include "host/math.h"

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    static Camera* main;

    ~Camera() override;
    void Awake() override;

    float orthographicSize = 5;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    void SetViewport(int width, int height);
    int PixelWidth() const { return _width; }
    int PixelHeight() const { return _height; }
    float Aspect() const { return _height > 0 ? static_cast<float>(_width) / _height : 1.0f; }

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Ray ScreenPointToRay(Vec2 screen) const;
    // The view and projection for the renderer (clip space, depth -1 .. 1).
    Mat4 WorldToCamera() const;
    Mat4 Projection() const;

private:
    int _width = 1280;
    int _height = 720;
};
