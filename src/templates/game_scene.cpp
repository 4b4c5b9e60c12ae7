// The start-up pass and the templates of items and windows.
#include "templates/game_scene.h"

#include "camera/camera_bound_script.h"
#include "camera/camera_manager.h"
#include "data/data_base_manager.h"
#include "data/main.h"
#include "ground/ground_manager.h"
#include "host/assets.h"
#include "host/camera.h"
#include "host/event_system.h"
#include "host/physics.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "items/base_item_script.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "host/ui.h"
#include "templates/item_templates.h"
#include "templates/services_templates.h"
#include "templates/window_templates.h"
#include "windows/paused_window_script.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {
constexpr float kCameraOrthographicSize = 10.0f;
const Vec3 kCameraPosition{-11.74f, 30.0f, -11.74f};  // looking at the base, at (25, 0, 25)
constexpr int kGroundQueue = 1000;                     // under everything

// Taps find the ground on a plane far wider than the view can ever show.
constexpr float kGroundColliderSize = 1000.0f;
// The camera may show this much of the world, in world units on the screen (the bound stands
// turned like the camera). The 44 x 44 ground shows as a diamond 62.2 wide and 31.1 high; the
// bound leaves about two units around it, and its middle sits 1.5 units above the ground's on
// the screen, for the pictures that rise above the far edge. A rectangle round a diamond has
// empty corners: this one is as tight as lets every corner of the ground come into view. Zoomed
// out further than the bound, the view keeps the ground whole but no longer centred.
const Vec3 kBoundPosition{24.1f, 0, 24.1f};
constexpr float kBoundWidth = 66.0f;
constexpr float kBoundHeight = 38.0f;

// Creates an object whose components are wired by `build` before any of them wakes,
// as a scene file would.
template <class Builder>
SceneObject* Build(const char* name, SceneObject* parent, Builder build) {
    return CreateInstance(Template{name, build}, parent, true);
}
}  // namespace

void RegisterTemplates() {
    LayerMask::Define(CameraManager::kGroundColliderLayer);
    RegisterItemTemplates();
    RegisterWindowTemplates();
    RegisterServicesTemplates();
}

void BuildGameScene() {
    RegisterTemplates();

    Build("Main", nullptr, [](SceneObject& o) { o.AddComponent<Main>(); });
    Build("DataBaseManager", nullptr, [](SceneObject& o) { o.AddComponent<DataBaseManager>(); });
    Build("GroundManager", nullptr, [](SceneObject& o) { o.AddComponent<GroundManager>(); });
    Build("EventSystem", nullptr, [](SceneObject& o) { o.AddComponent<EventSystem>(); });
    // The controller's object carries the camera: a shake moves both, a pan the camera alone.
    Build("CameraManager", nullptr, [](SceneObject& o) {
        SceneObject* cameraObject = SceneObject::Create("Main Camera", &o);
        cameraObject->SetLocalPosition(kCameraPosition);
        cameraObject->SetLocalRotation(CameraRotation());
        auto* camera = cameraObject->AddComponent<Camera>();
        camera->orthographicSize = kCameraOrthographicSize;
        auto* cameras = o.AddComponent<CameraManager>();
        cameras->MainCamera = camera;
        cameras->EventSystem = EventSystem::current;
    });
    // The windows live on one canvas over the world; a later window is drawn above.
    Build("UIManager", nullptr, [](SceneObject& o) {
        o.AddComponent<Canvas>();
        auto* ui = o.AddComponent<UIManager>();
        ui->WindowsContainer = &CreateUiObject("Windows", &o)->Owner();
        ui->WindowsContainer->GetComponent<RectTransform>()->Stretch();
        ui->GameOverlayWindow = Templates::Get("GameOverlayWindow");
        ui->AttackOverlayWindow = Templates::Get("AttackOverlayWindow");
        ui->SceneEnteringWindow = Templates::Get("SceneEnteringWindow");
        ui->BuildersBusyWindow = Templates::Get("BuildersBusyWindow");
        ui->ResultWindow = Templates::Get("ResultWindow");
        ui->ShopWindow = Templates::Get("ShopWindow");
        ui->TrainTroopsWindow = Templates::Get("TrainTroopsWindow");
        ui->ItemOptionsWindow = Templates::Get("ItemOptionsWindow");
        ui->InfoWindow = Templates::Get("InfoWindow");
        ui->ShowBankWindow = Templates::Get("ShowBankWindow");
        ui->NoSpaceWindow = Templates::Get("NoSpaceWindow");
        ui->ConfirmWindow = Templates::Get("ConfirmWindow");
        ui->ToastWindow = Templates::Get("ToastWindow");
        ui->SettingsWindow = Templates::Get("SettingsWindow");
    });
    Build("SoundManager", nullptr, [](SceneObject& o) {
        auto* sound = o.AddComponent<SoundManager>();
        sound->AudioListener = SceneObject::Create("AudioListener", &o);
        sound->BGM = Assets::LoadClip("Sounds/BGM");
        sound->Tap1 = Assets::LoadClip("Sounds/Tap1");
        sound->Tap2 = Assets::LoadClip("Sounds/Tap2");
        sound->TapOnItem = Assets::LoadClip("Sounds/TapOnItem");
        sound->Collect = Assets::LoadClip("Sounds/Collect");
        sound->Yeah = Assets::LoadClip("Sounds/Yeah");
        sound->Sword = Assets::LoadClip("Sounds/Sword");
        sound->Bow = Assets::LoadClip("Sounds/Bow");
    });
    Build("CameraBound", nullptr, [](SceneObject& o) {
        o.SetLocalPosition(kBoundPosition);
        o.SetLocalRotation(CameraRotation());
        o.AddComponent<CameraBoundScript>()->SetBound({0, 0, kBoundWidth, kBoundHeight});
    });
    Build("SceneManager", nullptr, [](SceneObject& o) {
        // The ground: one picture lying flat under the whole field.
        SceneObject* ground = SceneObject::Create("Ground", &o);
        ground->SetLocalPosition({22, 0, 22});
        ground->SetLocalRotation(Quat::Euler(90, 0, 0));
        ground->SetLocalScale({44, 44, 1});
        ground->AddComponent<QuadRenderer>()->material =
            std::make_shared<Material>(Material{LoadTexture("Sprites/Ground"), kGroundQueue});
        // What taps on the ground hit: a slab whose top is the ground plane.
        SceneObject* groundCollider = SceneObject::Create("GroundCollider", &o);
        groundCollider->layer = LayerMask::NameToLayer(CameraManager::kGroundColliderLayer);
        groundCollider->SetLocalPosition({22, -0.5f, 22});
        groundCollider->AddComponent<BoxCollider>()->size = {kGroundColliderSize, 1, kGroundColliderSize};

        auto* scene = o.AddComponent<SceneManager>();
        scene->BaseItem = Templates::Get("BaseItem");
        scene->RenderQuad = Templates::Get("RenderQuad");
        scene->RenderQuadMaterial = std::make_shared<Material>();
        scene->ItemsContainer = SceneObject::Create("Items", &o);
        scene->ParticlesContainer = SceneObject::Create("Particles", &o);
        scene->Grid = SceneObject::Create("Grid", &o);
        scene->Grid->SetActive(false);  // shown for a while when asked for
        // The low-stock warnings hang under the top of the windows' canvas.
        SceneObject* canvas = UIManager::instance ? &UIManager::instance->Owner() : &o;
        scene->massage = BuildLowStockIndicator(canvas, "LowElixirIndicator", "elixir", "Low on elixir!", -84);
        scene->email = BuildLowStockIndicator(canvas, "LowWaterIndicator", "water", "Low on water!", -140);
        scene->numberOfGoldInStorage = kSceneStartingGold;
    });
    Build("FocusPause", nullptr, [](SceneObject& o) {
        o.AddComponent<FocusPauseScript>()->PausedWindow = Templates::Get("PausedWindow");
    });
    BuildServicesScene();
}
