// The camera controller: turns the pointer, the fingers and the wheel into the five gesture
// events the scene answers (item tap, drag start, drag, drag stop, ground tap), and moves the
// camera: pan with gliding, wheel and pinch zoom within limits, clamping to the bound, shakes,
// and a glide that brings a world point into view. The keyboard pans (arrows, WASD), zooms in
// steps (+/-, page up/down) and asks the scene where to centre the view (Space, Home).
//
//   CameraManager::instance->OnTapGround.Subscribe(this, &SceneManager::OnTapGround);
//   CameraManager::instance->ShakeCamera(0.5f, 0.5f);   // a building fell
//   CameraManager::instance->GlideToShow(item->GetCenterPosition());   // what was just bought
//   Vec3 s = CameraManager::instance->MainCamera->WorldToScreenPoint(p);
//
// Each frame, unless a modal window is up: the keys; then, unless the pointer is over a window
// widget: item tap, item drag, ground tap, pan, zoom, in that order. Items and the ground are
// picked by rays from the camera against the colliders on two layers; of the items a ray meets,
// the one whose picture shows under the pointer wins. The controller never acts on the game itself.
#pragma once

#include <cstdint>
#include <limits>

#include "camera/camera_event.h"
#include "host/camera.h"
#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/routine.h"

class BaseItemScript;
class EventSystem;

class CameraManager : public Component {
public:
    // The layers the item template and the ground put their colliders on.
    static constexpr const char* kBaseItemColliderLayer = "BaseItemCollider";
    static constexpr const char* kGroundColliderLayer = "GroundCollider";

    enum class RaycastTarget { BASE_ITEM = 0, GROUND = 1 };

    // What ground picking gives when the ray finds no ground.
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Vec3 positiveInfinityVector{kInfinity, kInfinity, kInfinity};
    static CameraManager* instance;

    // --- Set in the scene
    Camera* MainCamera = nullptr;
    ::EventSystem* EventSystem = nullptr;

    // --- Gestures (the scene subscribes when it is created)
    Event<CameraEventPtr> OnItemTap;
    Event<CameraEventPtr> OnItemDragStart;
    Event<CameraEventPtr> OnItemDrag;
    Event<CameraEventPtr> OnItemDragStop;  // raised with no event
    Event<CameraEventPtr> OnTapGround;
    // Space or Home: the player asks for the middle of the base; the scene answers with GlideToCentre.
    Event<> OnCentreView;

    // --- Keyboard
    // A key pan covers this share of the screen's shorter side each second (900 pixels on a
    // 1280 x 720 window), in the frame's real seconds, so the view moves the same at any frame rate.
    static constexpr float kKeyPanScreensPerSecond = 1.25f;
    // A frame longer than this (a stall, the window being moved) pans no further than it would.
    static constexpr float kKeyPanLongestFrame = 0.25f;
    // One press of a zoom key multiplies the view's half height by this (or divides by it).
    static constexpr float kKeyZoomStep = 0.875f;

private:
    int _layerMaskBaseItemCollider = 0;
    int _layerMaskGroundCollider = 0;

public:
    float screenRatio = 1;  // screen width over height in whole numbers: the pinch divisor

private:
    float _minimumMoveDistanceForItemMove = 0.2f;
    float _maxZoomFactor = 30;
    float _minZoomFactor = 3;
    float _clampZoomOffset = 2;
    Vec3 _tapItemStartPos{};
    Vec3 _tapGroundStartPosition{};
    bool _isTappedBaseItem = false;
    bool _isDraggingBaseItem = false;
    bool _isPanningScene = false;
    Ref<BaseItemScript> _selectedBaseItem;
    Ref<BaseItemScript> _tapStartRaycastedItem;
    bool _isDragItemStarted = false;
    int _previousTouchCount = 0;
    bool _touchCountChanged = false;
    Vec2 _touchPosition{};
    bool _canPan = false;
    bool _isPanningSceneStarted = false;
    Vec3 _touchPoint1{}, _touchPoint2{};
    bool _isZoomingStarted = false;
    float _previousPinchDistance = 0;
    float _oldZoom = -1;
    Vec3 _previousPanPoint{};
    Vec3 _panVelocity{};
    float _shakeAmount = 5;
    float _shakeDuration = 1;
    bool _isShaking = false;
    Vec3 _originalPos{};
    // Two fingers were down at some time since the pointer went down: lifting them is a pinch
    // ending, not a tap.
    bool _twoFingersInPress = false;
    bool _isGliding = false;
    Vec3 _glideTarget{};

public:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    // --- Gestures
    bool IsUsingUI() const;
    bool TryGetRaycastHit(Vec2 touch, RaycastHit* hit, RaycastTarget target) const;
    // Of the items whose boxes the ray meets, the one whose picture is drawn in front with ink
    // under the point; the nearest box's item where none has ink there.
    BaseItemScript* TryGetRaycastHitBaseItem(Vec2 touch) const;
    // The no-hit point when the ray misses the ground.
    Vec3 TryGetRaycastHitBaseGround(Vec2 touch) const;
    bool IsNoHit(Vec3 point) const {
        return point.x == kInfinity && point.y == kInfinity && point.z == kInfinity;
    }
    void RefreshTouchValues();
    void UpdateBaseItemTap();
    void UpdateBaseItemMove();
    void UpdateGroundTap();
    // Pan, zoom and centre keys; reached wherever the pointer rests, over a button too.
    void UpdateKeys();
    // Forgets the tapped item and any drag of it: when the item leaves the scene or the scene changes.
    void ClearTapState();
    // Ends a drag (raising its stop), a pan and its glide, as if the pointer had been let go:
    // while a modal window is up.
    void EndGestures();

    // --- Camera motion
    void UpdateScenePan();
    void UpdateSceneZoom();
    void OnScenePan(const CameraEvent& evt);
    void OnChangeTouchCountScenePan(const CameraEvent& evt);
    void OnStopScenePan(const CameraEvent& evt);
    void UpdatePanInertia();
    void ClampCamera();
    void ShakeCamera() { ShakeCamera(0.5f, 0.5f); }
    void ShakeCamera(float amount, float duration);
    // Unless the point is already well inside the view, glides the camera (within its bound)
    // toward centring it, over about a second; the player's next press or pan stops the glide.
    void GlideToShow(Vec3 worldPoint);
    // Glides the camera toward putting the point in the middle of the view, as far as the bound lets it.
    void GlideToCentre(Vec3 worldPoint);
    bool IsGliding() const { return _isGliding; }

    // --- For the scene and for checks
    BaseItemScript* SelectedBaseItem() const;
    bool IsDraggingBaseItem() const { return _isDraggingBaseItem; }
    bool IsPanningSceneStarted() const { return _isPanningSceneStarted; }
    bool IsShaking() const { return _isShaking; }
    Vec3 PanVelocity() const { return _panVelocity; }

private:
    Routine Shake();
    // One frame of GlideToShow's glide.
    void UpdateGlide();
    void UpdateKeyPan();
    void UpdateKeyZoom();
    // Where the ray through a screen point meets the level y = `level`; false for a ray along it.
    bool ScreenPointOnLevel(Vec2 screen, float level, Vec3* point) const;
    Vec2 ScreenMiddle() const;
    // The item the last tap selected, while it still stands in the scene.
    BaseItemScript* PresentSelectedItem() const;
};
