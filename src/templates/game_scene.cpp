// The start-up pass and the templates of items and windows.
#include "templates/game_scene.h"

#include "camera/camera_manager.h"
#include "data/data_base_manager.h"
#include "data/main.h"
#include "ground/ground_manager.h"
#include "host/assets.h"
#include "host/camera.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "items/base_item_script.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "host/event_system.h"
#include "host/ui.h"
#include "templates/item_templates.h"
#include "templates/window_templates.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {
constexpr float kCameraOrthographicSize = 10.0f;
const Vec3 kCameraPosition{-11.74f, 30.0f, -11.74f};  // looking at the base, at (25, 0, 25)
constexpr int kGroundQueue = 1000;                     // under everything

// Creates an object whose components are wired by `build` before any of them wakes,
// as a scene file would.
template <class Builder>
SceneObject* Build(const char* name, SceneObject* parent, Builder build) {
    return CreateInstance(Template{name, build}, parent, true);
}
}  // namespace

void RegisterTemplates() {
    RegisterItemTemplates();
    RegisterWindowTemplates();
}

void BuildGameScene() {
    RegisterTemplates();

    Build("Main", nullptr, [](SceneObject& o) { o.AddComponent<Main>(); });
    Build("DataBaseManager", nullptr, [](SceneObject& o) { o.AddComponent<DataBaseManager>(); });
    Build("GroundManager", nullptr, [](SceneObject& o) { o.AddComponent<GroundManager>(); });
    Build("CameraManager", nullptr, [](SceneObject& o) {
        SceneObject* cameraObject = SceneObject::Create("Main Camera", &o);
        cameraObject->SetLocalPosition(kCameraPosition);
        cameraObject->SetLocalRotation(CameraRotation());
        auto* camera = cameraObject->AddComponent<Camera>();
        camera->orthographicSize = kCameraOrthographicSize;
        o.AddComponent<CameraManager>()->MainCamera = camera;
    });
    Build("EventSystem", nullptr, [](SceneObject& o) { o.AddComponent<EventSystem>(); });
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
    Build("SceneManager", nullptr, [](SceneObject& o) {
        // The ground: one picture lying flat under the whole field.
        SceneObject* ground = SceneObject::Create("Ground", &o);
        ground->SetLocalPosition({22, 0, 22});
        ground->SetLocalRotation(Quat::Euler(90, 0, 0));
        ground->SetLocalScale({44, 44, 1});
        ground->AddComponent<QuadRenderer>()->material =
            std::make_shared<Material>(Material{LoadTexture("Sprites/Ground"), kGroundQueue});

        auto* scene = o.AddComponent<SceneManager>();
        scene->BaseItem = Templates::Get("BaseItem");
        scene->RenderQuad = Templates::Get("RenderQuad");
        scene->RenderQuadMaterial = std::make_shared<Material>();
        scene->ItemsContainer = SceneObject::Create("Items", &o);
        scene->ParticlesContainer = SceneObject::Create("Particles", &o);
        scene->Grid = SceneObject::Create("Grid", &o);
        // The low-stock warnings hang under the top of the windows' canvas.
        SceneObject* canvas = UIManager::instance ? &UIManager::instance->Owner() : &o;
        scene->massage = BuildLowStockIndicator(canvas, "LowElixirIndicator", "elixir", "Low on elixir!", -84);
        scene->email = BuildLowStockIndicator(canvas, "LowWaterIndicator", "water", "Low on water!", -140);
        scene->numberOfGoldInStorage = kSceneStartingGold;
    });
}
