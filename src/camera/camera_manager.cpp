// Gesture recognition, picking, and the camera's pan, glide, zoom, clamp and shake.
#include "camera/camera_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "camera/camera_bound_script.h"
#include "host/engine.h"
#include "host/event_system.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "presentation/base_item_renderer_script.h"

CameraManager* CameraManager::instance = nullptr;

namespace {
constexpr float kRayLength = 1000;
// The ground distance a pan must cover before the view follows the finger.
constexpr float kPanStartDistance = 1.0f;
// Below this per-frame step a glide stops.
constexpr float kGlideStopSpeed = 0.05f;
constexpr float kGlideDamping = 2;    // per second
constexpr float kZoomSpringRate = 2;  // per second, back into the soft band
// GlideToShow: a point this far inside every edge (a share of the screen) is in view already;
// the glide covers this share of what is left each second, and stops once it is this close
// (world units) or the bound holds the camera back.
constexpr float kInViewMargin = 0.15f;
constexpr float kGlideToRate = 4;
constexpr float kGlideToDone = 0.05f;
// Clamps after one frame's key pan, at most: each leaves under a third of the overshoot up or down.
constexpr int kKeyPanClampPasses = 12;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

CameraEventPtr MakeEvent(Vec3 point, BaseItemScript* item) {
    auto evt = std::make_shared<CameraEvent>();
    evt->point = point;
    evt->baseItem = item;
    return evt;
}
}  // namespace

// --- Life -----------------------------------------------------------------------

void CameraManager::Awake() {
    instance = this;
    _layerMaskBaseItemCollider = LayerMask::GetMask({kBaseItemColliderLayer});
    _layerMaskGroundCollider = LayerMask::GetMask({kGroundColliderLayer});
}

void CameraManager::Start() {
    // Once, when the window's size is known: the window fits the camera before the first frame.
    if (MainCamera && MainCamera->PixelHeight() > 0)
        screenRatio = static_cast<float>(MainCamera->PixelWidth() / MainCamera->PixelHeight());
}

void CameraManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void CameraManager::Update() {
    const Input& input = GameInput();
    if (input.GetMouseButtonDown(0)) _twoFingersInPress = false;
    if (input.touchCount() >= 2) _twoFingersInPress = true;
    // The player takes the camera back with the first press; the press itself goes on as usual.
    if (input.GetMouseButtonDown(0) || input.touchCount() >= 2) _isGliding = false;
    // Runs under windows too: the purchase that starts a glide was a press on the shop.
    if (_isGliding) UpdateGlide();

    // Under a modal window the world hears nothing, and what was going on ends here.
    if (EventSystem && EventSystem->IsModal()) {
        EndGestures();
        return;
    }
    UpdateKeys();
    if (IsUsingUI()) return;
    UpdateBaseItemTap();
    UpdateBaseItemMove();
    UpdateGroundTap();
    UpdateScenePan();
    UpdateSceneZoom();
}

// --- Picking --------------------------------------------------------------------

bool CameraManager::IsUsingUI() const {
    if (_isDraggingBaseItem || _isPanningSceneStarted) return false;
    if (!EventSystem) return false;
    return EventSystem->IsPointerOverGameObject() || EventSystem->IsPointerOverGameObject(0);
}

bool CameraManager::TryGetRaycastHit(Vec2 touch, RaycastHit* hit, RaycastTarget target) const {
    if (!MainCamera) return false;
    const int mask =
        target == RaycastTarget::BASE_ITEM ? _layerMaskBaseItemCollider : _layerMaskGroundCollider;
    return Physics::Raycast(MainCamera->ScreenPointToRay(touch), hit, kRayLength, mask);
}

BaseItemScript* CameraManager::TryGetRaycastHitBaseItem(Vec2 touch) const {
    if (!MainCamera) return nullptr;
    // Kept between picks, so a tap allocates nothing once warmed up.
    static std::vector<RaycastHit> hits;
    static std::vector<const QuadRenderer*> quads;
    static std::vector<BaseItemScript*> quadItems;
    if (!Physics::RaycastAll(MainCamera->ScreenPointToRay(touch), kRayLength, _layerMaskBaseItemCollider, hits))
        return nullptr;
    // A box stands over a footprint and a picture rises above it, so a box in front often
    // covers the visible roof of an item behind: of the items whose boxes the ray meets, the
    // one whose picture is drawn in front with ink under the pointer is the one the player sees.
    quads.clear();
    quadItems.clear();
    for (const RaycastHit& hit : hits) {
        BaseItemScript* item = hit.collider->Owner().GetComponent<BaseItemScript>();
        if (!item || !item->Renderer) continue;
        item->Renderer->AppendPictureQuads(quads);
        quadItems.resize(quads.size(), item);
    }
    if (const int front = FrontQuadWithInkAt(*MainCamera, touch, quads); front >= 0)
        return quadItems[static_cast<size_t>(front)];
    // No picture has ink there (between a picture's edge and its box's): the nearest box.
    return hits.front().collider->Owner().GetComponent<BaseItemScript>();
}

Vec3 CameraManager::TryGetRaycastHitBaseGround(Vec2 touch) const {
    RaycastHit hit;
    return TryGetRaycastHit(touch, &hit, RaycastTarget::GROUND) ? hit.point : positiveInfinityVector;
}

BaseItemScript* CameraManager::SelectedBaseItem() const { return _selectedBaseItem.Get(); }

BaseItemScript* CameraManager::PresentSelectedItem() const {
    BaseItemScript* item = _selectedBaseItem.Get();
    return item && !item->Owner().IsDestroyQueued() ? item : nullptr;
}

void CameraManager::ClearTapState() {
    _selectedBaseItem = nullptr;
    _tapStartRaycastedItem = nullptr;
    _isTappedBaseItem = false;
    _isDragItemStarted = false;
    _isDraggingBaseItem = false;
}

void CameraManager::EndGestures() {
    if (_isDragItemStarted) {
        _isDragItemStarted = false;
        OnItemDragStop.Invoke(nullptr);
    }
    _isDraggingBaseItem = false;
    _tapItemStartPos = positiveInfinityVector;
    _tapStartRaycastedItem = nullptr;
    _isPanningScene = false;
    if (_isPanningSceneStarted) {
        _isPanningSceneStarted = false;
        OnStopScenePan(CameraEvent{});
    }
    _panVelocity = Vec3::Zero();
    _canPan = false;
    _previousTouchCount = 0;
}

// --- Taps and item drags --------------------------------------------------------

void CameraManager::UpdateBaseItemTap() {
    const Input& input = GameInput();
    if (!input.GetMouseButtonUp(0) || _isPanningSceneStarted || _isDraggingBaseItem || _twoFingersInPress ||
        IsUsingUI())
        return;
    if (BaseItemScript* item = TryGetRaycastHitBaseItem(input.mousePosition())) {
        _selectedBaseItem = item;
        _isTappedBaseItem = true;
        OnItemTap.Invoke(MakeEvent({}, item));
    } else {
        _isTappedBaseItem = false;
        _selectedBaseItem = nullptr;
    }
}

void CameraManager::UpdateBaseItemMove() {
    const Input& input = GameInput();
    if (input.GetMouseButtonDown(0)) {
        _tapItemStartPos = TryGetRaycastHitBaseGround(input.mousePosition());
        _tapStartRaycastedItem = TryGetRaycastHitBaseItem(input.mousePosition());
        _isDraggingBaseItem = false;
        _isDragItemStarted = false;
    }
    // Only the item the last tap selected is dragged, and only while it still stands there.
    BaseItemScript* selected = PresentSelectedItem();
    if (input.GetMouseButton(0) && !IsNoHit(_tapItemStartPos) && _isTappedBaseItem && selected &&
        selected == _tapStartRaycastedItem.Get()) {
        const Vec3 p = TryGetRaycastHitBaseGround(input.mousePosition());
        if (!IsNoHit(p) && Vec3::Distance(_tapItemStartPos, p) >= _minimumMoveDistanceForItemMove) {
            CameraEventPtr evt = MakeEvent(p, selected);
            if (!_isDragItemStarted) {
                _isDragItemStarted = true;
                OnItemDragStart.Invoke(evt);
            }
            _isDraggingBaseItem = true;
            OnItemDrag.Invoke(evt);
        }
    }
    if (input.GetMouseButtonUp(0)) {
        _tapItemStartPos = positiveInfinityVector;
        if (_isDragItemStarted) {
            _isDragItemStarted = false;
            _isDraggingBaseItem = false;
            OnItemDragStop.Invoke(nullptr);
        }
    }
}

void CameraManager::UpdateGroundTap() {
    const Input& input = GameInput();
    if (_isTappedBaseItem || _isDraggingBaseItem || _isPanningScene || _isPanningSceneStarted ||
        _twoFingersInPress || !input.GetMouseButtonUp(0))
        return;
    const Vec3 p = TryGetRaycastHitBaseGround(input.mousePosition());
    if (IsNoHit(p)) return;
    OnTapGround.Invoke(MakeEvent(p, nullptr));
}

// --- Pointer sampling -----------------------------------------------------------

void CameraManager::RefreshTouchValues() {
    const Input& input = GameInput();
    _touchCountChanged = false;
    int n = 0;
    bool fromFingers = false;
    if (input.touchCount() > 0) {
        if (input.GetTouch(0).phase == TouchPhase::ENDED) {
            _canPan = false;
            _previousTouchCount = 0;
            return;
        }
        n = input.touchCount();
        fromFingers = true;
    } else if (input.GetMouseButtonDown(0)) {
        n = 1;
    } else {
        n = input.GetMouseButton(0) ? 1 : 0;
    }
    if (n != 0 && n != _previousTouchCount) _touchCountChanged = true;
    // A new press starts a new gesture even when the last one was let go in the frame it began
    // (a tap), so the count never read 0 between them.
    if (!fromFingers && input.GetMouseButtonDown(0)) _touchCountChanged = true;
    if (n > 0) {
        if (!fromFingers)
            _touchPosition = input.mousePosition();
        else if (n == 1)
            _touchPosition = input.GetTouch(0).position;
        else
            _touchPosition = (input.GetTouch(0).position + input.GetTouch(1).position) / 2.0f;
    }
    _canPan = n > 0;
    _previousTouchCount = n;
}

// --- Pan and glide --------------------------------------------------------------

void CameraManager::UpdateScenePan() {
    RefreshTouchValues();
    if (_isDraggingBaseItem) return;
    if (_touchCountChanged) _tapGroundStartPosition = TryGetRaycastHitBaseGround(_touchPosition);
    if (_canPan) {
        const Vec3 p = TryGetRaycastHitBaseGround(_touchPosition);
        // A pan position off the ground moves nothing this frame.
        if (!IsNoHit(p)) {
            CameraEvent evt{p, nullptr};
            if (_touchCountChanged) OnChangeTouchCountScenePan(evt);
            bool step = true;
            if (!_isPanningSceneStarted) {
                step = !IsNoHit(_tapGroundStartPosition) &&
                       Vec3::Distance(_tapGroundStartPosition, p) >= kPanStartDistance;
                if (step) {
                    _previousPanPoint = p;
                    _isPanningSceneStarted = true;
                }
            }
            if (step) {
                _isPanningScene = true;
                OnScenePan(evt);
            }
        }
    } else {
        _isPanningScene = false;
        if (_isPanningSceneStarted) {
            _isPanningSceneStarted = false;
            OnStopScenePan(CameraEvent{});
        }
    }
    if (!_isPanningScene) UpdatePanInertia();
}

void CameraManager::OnScenePan(const CameraEvent& evt) {
    if (!MainCamera) return;
    // The ground point first touched comes back under the finger.
    const Vec3 d = _previousPanPoint - evt.point;
    SceneObject& camera = MainCamera->Owner();
    camera.SetLocalPosition(camera.LocalPosition() + d);
    _panVelocity = d;
    ClampCamera();
}

void CameraManager::OnChangeTouchCountScenePan(const CameraEvent& evt) { _previousPanPoint = evt.point; }

void CameraManager::OnStopScenePan(const CameraEvent&) {}

void CameraManager::UpdatePanInertia() {
    if (_panVelocity.Magnitude() < kGlideStopSpeed) _panVelocity = Vec3::Zero();
    if (_panVelocity.x == 0 && _panVelocity.y == 0 && _panVelocity.z == 0) return;
    if (!MainCamera) return;
    _panVelocity = Lerp(_panVelocity, Vec3::Zero(), std::min(kGlideDamping * GameClock().deltaTime, 1.0f));
    SceneObject& camera = MainCamera->Owner();
    camera.SetLocalPosition(camera.LocalPosition() + _panVelocity);
    ClampCamera();
}

// --- Keys -----------------------------------------------------------------------

void CameraManager::UpdateKeys() {
    UpdateKeyPan();
    UpdateKeyZoom();
    const Input& input = GameInput();
    // Not while an item is dragged: the glide would carry it off under the pointer.
    if (!_isDraggingBaseItem && (input.GetKeyDown(Key::SPACE) || input.GetKeyDown(Key::HOME)))
        OnCentreView.Invoke();
}

void CameraManager::UpdateKeyPan() {
    const Input& input = GameInput();
    auto held = [&](Key a, Key b) { return input.GetKey(a) || input.GetKey(b) ? 1.0f : 0.0f; };
    const Vec2 direction{held(Key::RIGHT, Key::D) - held(Key::LEFT, Key::A),
                         held(Key::UP, Key::W) - held(Key::DOWN, Key::S)};
    // A drag of the ground or of an item holds the view where the pointer has it.
    if (direction.SqrMagnitude() == 0 || _isDraggingBaseItem || _isPanningSceneStarted || !MainCamera) return;
    _isGliding = false;
    _panVelocity = Vec3::Zero();
    const float seconds = std::min(GameClock().realDeltaTime, kKeyPanLongestFrame);
    const int side = std::min(MainCamera->PixelWidth(), MainCamera->PixelHeight());
    const float pixels = kKeyPanScreensPerSecond * static_cast<float>(side) * seconds;
    const Vec2 middle = ScreenMiddle();
    Vec3 from, to;
    // Two keys at once go along the diagonal at the same speed as one.
    if (!ScreenPointOnLevel(middle, 0, &from) ||
        !ScreenPointOnLevel(middle + direction / direction.Magnitude() * pixels, 0, &to))
        return;
    // Over the ground, as a drag moves the camera: the view's middle goes to the point that
    // many pixels toward the keys.
    SceneObject& camera = MainCamera->Owner();
    camera.SetLocalPosition(camera.LocalPosition() + (to - from));
    // Up and down the screen one clamp takes back only part of an overshoot (a drag settles over
    // its next steps); a held key pushing on each frame would keep the view that far past the
    // edge, so the clamp runs until it settles.
    for (int pass = 0; pass < kKeyPanClampPasses; ++pass) {
        const Vec3 before = camera.LocalPosition();
        ClampCamera();
        if (Vec3::Distance(before, camera.LocalPosition()) < 1e-5f) break;
    }
}

void CameraManager::UpdateKeyZoom() {
    if (_isDraggingBaseItem || !MainCamera) return;
    const Input& input = GameInput();
    const int steps = input.GetKeyDown(Key::PLUS) + input.GetKeyDown(Key::PAGE_UP) -
                      input.GetKeyDown(Key::MINUS) - input.GetKeyDown(Key::PAGE_DOWN);
    if (steps == 0) return;
    const float s = MainCamera->orthographicSize;
    const float closest = _minZoomFactor + _clampZoomOffset, farthest = _maxZoomFactor - _clampZoomOffset;
    // A step stops where the wheel's zoom comes to rest, so nothing springs back after it; from
    // a view still springing back it never moves the other way.
    float z = s * std::pow(kKeyZoomStep, static_cast<float>(steps));
    z = steps > 0 ? std::max(z, std::min(s, closest)) : std::min(z, std::max(s, farthest));
    // The camera is orthographic: a new half height zooms about the middle of the view.
    MainCamera->orthographicSize = z;
    ClampCamera();
}

// --- Zoom -----------------------------------------------------------------------

void CameraManager::UpdateSceneZoom() {
    if (_isDraggingBaseItem || !MainCamera) return;
    const Input& input = GameInput();
    const float s = MainCamera->orthographicSize;
    const float w = input.GetAxis(Input::kScrollWheel);
    const int fingers = input.touchCount();
    if (fingers == 0) _isZoomingStarted = false;
    if (fingers == 2) {
        _touchPoint1 = TryGetRaycastHitBaseGround(input.GetTouch(0).position);
        _touchPoint2 = TryGetRaycastHitBaseGround(input.GetTouch(1).position);
        if (!_isZoomingStarted && !IsNoHit(_touchPoint1) && !IsNoHit(_touchPoint2)) {
            _isZoomingStarted = true;
            _previousPinchDistance = Vec3::Distance(_touchPoint1, _touchPoint2);
        }
    }
    float z0 = w == 0 ? s : s - w;
    // The pinch counts only while both fingers are down (not in the frame one of them lifts):
    // with one left, the view holds still.
    auto down = [&](int i) {
        const TouchPhase phase = input.GetTouch(i).phase;
        return phase != TouchPhase::ENDED && phase != TouchPhase::CANCELED;
    };
    const bool pinching = _isZoomingStarted && fingers == 2 && down(0) && down(1) && !IsNoHit(_touchPoint1) &&
                          !IsNoHit(_touchPoint2);
    if (pinching) {
        // On a screen narrower than it is high the whole-number ratio is 0; such a screen
        // pinches as a square one does.
        const float divisor = std::max(screenRatio, 1.0f) * 2;
        z0 = s + (_previousPinchDistance - Vec3::Distance(_touchPoint1, _touchPoint2)) / divisor;
    }
    float z = std::clamp(z0 - w, _minZoomFactor, _maxZoomFactor);
    const float spring = std::min(kZoomSpringRate * GameClock().deltaTime, 1.0f);
    if (z < _minZoomFactor + _clampZoomOffset)
        z = Lerp(z, _minZoomFactor + _clampZoomOffset, spring);
    else if (z > _maxZoomFactor - _clampZoomOffset)
        z = Lerp(z, _maxZoomFactor - _clampZoomOffset, spring);
    if (z == _oldZoom) return;
    // Zooming toward the pointer (the player's setting) keeps the ground under the pointer, or
    // under the fingers' midpoint, where it was; otherwise the view zooms about its middle.
    const bool toPoint = GameSettings().zoomToCursor && (w != 0 || pinching);
    const Vec2 focus = pinching ? (input.GetTouch(0).position + input.GetTouch(1).position) * 0.5f
                                : input.mousePosition();
    Vec3 before, after;
    const bool keep = toPoint && ScreenPointOnLevel(focus, 0, &before);
    MainCamera->orthographicSize = z;
    if (keep && ScreenPointOnLevel(focus, 0, &after)) {
        SceneObject& camera = MainCamera->Owner();
        camera.SetLocalPosition(camera.LocalPosition() + (before - after));
    }
    ClampCamera();
    _oldZoom = z;
}

// --- Clamp ----------------------------------------------------------------------

void CameraManager::ClampCamera() {
    const CameraBoundScript* bound = CameraBoundScript::instance;
    if (!MainCamera || !bound) return;
    SceneObject& camera = MainCamera->Owner();
    const float width = static_cast<float>(MainCamera->PixelWidth());
    const float height = static_cast<float>(MainCamera->PixelHeight());
    const float k = 2 * MainCamera->orthographicSize / height;  // world units per pixel
    // Sideways along the camera's own right; up and down along the ground's diagonal.
    auto sideways = [&](float units) {
        camera.SetLocalPosition(camera.LocalPosition() + camera.LocalToWorld().MultiplyVector({units, 0, 0}));
    };
    auto diagonal = [&](float units) {
        camera.SetLocalPosition(camera.LocalPosition() + Vec3{units, 0, units});
    };

    const Vec3 topLeft = MainCamera->WorldToScreenPoint(bound->CameraClampTopLeftPosition);
    if (topLeft.x > 0) sideways(k * topLeft.x);
    if (topLeft.y < height) diagonal(-k * (height - topLeft.y));
    const Vec3 bottomRight = MainCamera->WorldToScreenPoint(bound->CameraClampBottomRightPosition);
    if (bottomRight.x < width) sideways(k * (bottomRight.x - width));
    if (bottomRight.y > 0) diagonal(k * bottomRight.y);
}

// --- Glide to a point ------------------------------------------------------------

void CameraManager::GlideToShow(Vec3 worldPoint) {
    if (!MainCamera) return;
    const Vec3 s = MainCamera->WorldToScreenPoint(worldPoint);
    const float w = static_cast<float>(MainCamera->PixelWidth());
    const float h = static_cast<float>(MainCamera->PixelHeight());
    const bool inView = s.x >= w * kInViewMargin && s.x <= w * (1 - kInViewMargin) &&
                        s.y >= h * kInViewMargin && s.y <= h * (1 - kInViewMargin);
    if (!inView) GlideToCentre(worldPoint);
}

void CameraManager::GlideToCentre(Vec3 worldPoint) {
    _glideTarget = worldPoint;
    _isGliding = true;
    _panVelocity = Vec3::Zero();  // a fling still running would pull the other way
}

void CameraManager::UpdateGlide() {
    if (!MainCamera) {
        _isGliding = false;
        return;
    }
    // Where the middle of the screen looks at, on the target's level: the camera is
    // orthographic, so moving it by the difference puts the target in the middle.
    Vec3 middle;
    if (!ScreenPointOnLevel(ScreenMiddle(), _glideTarget.y, &middle)) {
        _isGliding = false;
        return;
    }
    const Vec3 left = _glideTarget - middle;
    if (left.Magnitude() < kGlideToDone) {
        _isGliding = false;
        return;
    }
    SceneObject& camera = MainCamera->Owner();
    const Vec3 before = camera.LocalPosition();
    camera.SetLocalPosition(before + left * std::min(kGlideToRate * GameClock().deltaTime, 1.0f));
    ClampCamera();
    // Held back by the bound: the point is as far into view as the base allows.
    if (Vec3::Distance(before, camera.LocalPosition()) < 1e-4f) _isGliding = false;
}

Vec2 CameraManager::ScreenMiddle() const {
    return {static_cast<float>(MainCamera->PixelWidth()) / 2,
            static_cast<float>(MainCamera->PixelHeight()) / 2};
}

bool CameraManager::ScreenPointOnLevel(Vec2 screen, float level, Vec3* point) const {
    const Ray ray = MainCamera->ScreenPointToRay(screen);
    if (std::abs(ray.direction.y) < 1e-6f) return false;
    *point = ray.GetPoint((level - ray.origin.y) / ray.direction.y);
    return true;
}

// --- Shake ----------------------------------------------------------------------

void CameraManager::ShakeCamera(float amount, float duration) {
    // A shake asked for while one runs goes on from the same rest position: asked for every
    // frame (stocks running low), it must not walk the camera away.
    if (!_isShaking) _originalPos = Owner().LocalPosition();
    _shakeAmount = amount;
    _shakeDuration = duration;
    if (!_isShaking) StartRoutine(Shake());
}

Routine CameraManager::Shake() {
    _isShaking = true;
    while (_shakeDuration > 0.01f) {
        Owner().SetLocalPosition(_originalPos + GameRandom().InsideUnitSphere() * _shakeAmount);
        _shakeDuration -= GameClock().deltaTime;
        co_await NextFrame();
    }
    _shakeDuration = 0;
    Owner().SetLocalPosition(_originalPos);
    _isShaking = false;
}
