// The camera controller: owns the main camera and raises the five gesture events
// that the scene turns into selection, dragging, collection and troop drops.
//
//   CameraManager::instance->OnTapGround.Subscribe(this, &SceneManager::OnTapGround);
//   Vec3 s = CameraManager::instance->MainCamera->WorldToScreenPoint(p);
//
// Gesture recognition, panning, zooming and shaking are added with touch input.
#pragma once

#include "camera/camera_event.h"
#include "host/camera.h"
#include "host/component.h"
#include "host/event.h"

class CameraManager : public Component {
public:
    static CameraManager* instance;

    Camera* MainCamera = nullptr;  // set in the scene

    Event<CameraEvent> OnItemTap;
    Event<CameraEvent> OnItemDragStart;
    Event<CameraEvent> OnItemDrag;
    Event<CameraEvent> OnItemDragStop;
    Event<CameraEvent> OnTapGround;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
