// The placed item and what hangs on it. Sizes are in world units at the item's own scale;
// pictures that face the viewer share the camera's rotation.
#include "templates/item_templates.h"

#include "camera/camera_manager.h"
#include "ground/walker_script.h"
#include "host/physics.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "items/base_item_script.h"
#include "economy/production_script.h"
#include "economy/training_script.h"
#include "items/attacker_script.h"
#include "items/defender_script.h"
#include "presentation/base_item_renderer_script.h"
#include "presentation/particles_script.h"
#include "presentation/render_quad_script.h"
#include "presentation/ui_script.h"

namespace {
constexpr float kCameraPitch = 30.0f;
constexpr float kCameraYaw = 45.0f;

// Draw queues of what is not an item sprite: the placement grid comes after the sprites, so
// that its tint shows over the lifted item standing on it; effects and overlays come last.
constexpr int kGridQueue = 3350;
constexpr int kEffectQueue = 3400;
constexpr int kOverlayQueue = 4000;

// The overlays hover this high above the footprint centre, in footprint widths: just over the
// top of the picture, which stands about one footprint width high.
constexpr float kLabelHeight = 1.3f;
constexpr float kBarHeight = 1.05f;
constexpr float kNoticeHeight = 1.35f;

SceneObject* Child(SceneObject& parent, const char* name, Vec3 position = {}, bool facesViewer = false) {
    SceneObject* o = SceneObject::Create(name, &parent);
    o->SetLocalPosition(position);
    if (facesViewer) o->SetLocalRotation(CameraRotation());
    return o;
}

SpriteRenderer* Picture(SceneObject& o, const char* texture, Vec2 size, int queue, Vec2 pivot = {0.5f, 0.5f}) {
    auto* sprite = o.AddComponent<SpriteRenderer>();
    sprite->sprite = LoadTexture(texture);
    sprite->size = size;
    sprite->renderQueue = queue;
    sprite->pivot = pivot;
    return sprite;
}

TextMesh* Label(SceneObject& parent, const char* name, Vec3 position, float height, Color color, bool bold, int queue) {
    SceneObject* o = Child(parent, name, position);
    auto* text = o->AddComponent<TextMesh>();
    text->color = color;
    text->bold = bold;
    text->fontSize = 32;
    text->characterSize = height / 32.0f;
    text->renderQueue = queue;
    return text;
}

// A label with its shadow drawn just under it, a little down and to the right.
std::pair<TextMesh*, TextMesh*> ShadowedLabel(SceneObject& parent, const char* name, Vec3 position, float height) {
    TextMesh* shadow = Label(parent, name, position + Vec3{0.03f, -0.03f, 0.01f}, height, {0.1f, 0.08f, 0.05f, 0.8f},
                             true, kOverlayQueue + 10);
    TextMesh* text = Label(parent, name, position, height, {1, 0.97f, 0.88f, 1}, true, kOverlayQueue + 11);
    return {text, shadow};
}

void BuildEffect(SceneObject& root, const char* texture, int frames) {
    SceneObject* quadObject = Child(root, "Quad", {0, 0.4f, 0}, true);
    quadObject->SetLocalScale({1.6f, 1.6f, 1});
    auto* quad = quadObject->AddComponent<QuadRenderer>();
    static std::map<std::string, std::shared_ptr<Material>> materials;
    auto& material = materials[texture];
    if (!material) material = std::make_shared<Material>(Material{LoadTexture(texture), kEffectQueue});
    quad->material = material;
    auto* renderQuad = quadObject->AddComponent<RenderQuadScript>();
    renderQuad->MeshRenderer = quad;
    auto* animator = quadObject->AddComponent<TextureSheetAnimationScript>();
    animator->RenderQuad = renderQuad;
    animator->SetTextureSheetData(frames, 1, frames, static_cast<float>(frames));
    root.AddComponent<EffectScript>()->seconds = 1.0f;
}

void BuildSelection(SceneObject& root) {
    auto* ui = root.AddComponent<BaseItemSelectionUIScript>();
    // Arrows at the four corners of the footprint's diamond, pointing outward.
    const std::pair<SceneObject**, std::pair<Vec3, float>> arrows[] = {
        {&ui->ArrowTop, {{0.5f, 0, 0.5f}, 0.0f}},
        {&ui->ArrowRight, {{0.5f, 0, -0.5f}, -90.0f}},
        {&ui->ArrowBottom, {{-0.5f, 0, -0.5f}, 180.0f}},
        {&ui->ArrowLeft, {{-0.5f, 0, 0.5f}, 90.0f}},
    };
    for (auto [field, placement] : arrows) {
        SceneObject* arrow = Child(root, "Arrow", placement.first, true);
        arrow->SetLocalRotation(CameraRotation() * Quat::AngleAxis(placement.second, {0, 0, 1}));
        Picture(*arrow, "UI/SelectionArrow", {0.7f, 0.7f}, kOverlayQueue);
        *field = arrow;
    }
    ui->ItemInfoContainer = Child(root, "ItemInfo", {0, kLabelHeight, 0}, true);
    std::tie(ui->NameLabel, ui->NameLabelShadow) = ShadowedLabel(*ui->ItemInfoContainer, "Name", {0, 0.3f, 0}, 0.42f);
    std::tie(ui->LevelLabel, ui->LevelLabelShadow) = ShadowedLabel(*ui->ItemInfoContainer, "Level", {0, -0.15f, 0}, 0.3f);
    // The placement grid lies flat on the ground over the item's cells.
    SceneObject* grid = Child(root, "Grid", {0, 0.01f, 0});
    grid->SetLocalRotation(Quat::Euler(90, 0, 0));
    ui->GridGreen = LoadTexture("UI/GridGreen");
    ui->GridRed = LoadTexture("UI/GridRed");
    ui->Grid = Picture(*grid, "UI/GridGreen", {1, 1}, kGridQueue);
    // Laid over the cells with its middle tiled once a cell, so that the stripes of a blocked
    // place keep their width on any footprint; the rim keeps a tenth of a cell.
    ui->Grid->sliced = true;
    ui->Grid->border = 6;
    ui->Grid->pixelsPerUnit = 64;
    ui->Grid->tile = 1;
}

// A bar with a frame and a filler growing from the left; returns the filler.
SpriteRenderer* Bar(SceneObject& container, Color fill) {
    SceneObject* frame = Child(container, "Frame");
    Picture(*frame, "UI/BarFrame", {1.7f, 0.3f}, kOverlayQueue);
    SceneObject* filler = Child(container, "Filler", {-0.78f, 0, -0.01f});
    SpriteRenderer* bar = Picture(*filler, "UI/BarFill", {1.56f, 0.18f}, kOverlayQueue + 1, {0, 0.5f});
    bar->color = fill;
    return bar;
}

void BuildProgress(SceneObject& root) {
    auto* ui = root.AddComponent<BaseItemProgressUIScript>();
    ui->ProgressContainer = Child(root, "Progress", {0, kBarHeight, 0}, true);
    ui->ProgressFiller = Bar(*ui->ProgressContainer, {0.35f, 0.75f, 1, 1});
    std::tie(ui->TimerLabel, ui->TimerLabelShadow) = ShadowedLabel(*ui->ProgressContainer, "Timer", {0, 0.4f, 0}, 0.34f);
}

void BuildEnergyBar(SceneObject& root) {
    auto* ui = root.AddComponent<BaseItemEnergyBarUIScript>();
    ui->ProgressContainer = Child(root, "Energy", {0, kBarHeight, 0}, true);
    ui->ProgressFiller = Bar(*ui->ProgressContainer, kGreen);
}

void BuildCollectNotice(SceneObject& root) {
    auto* ui = root.AddComponent<BaseItemCollectNotificationUIScript>();
    ui->Container = Child(root, "Notice", {0, kNoticeHeight, 0}, true);
    SceneObject* glow = Child(*ui->Container, "Glow", {0, 0, 0.02f});
    Picture(*glow, "UI/CollectBubble", {1.3f, 1.3f}, kOverlayQueue);
    const std::pair<SceneObject**, const char*> icons[] = {{&ui->GoldIcon, "UI/Icon_gold"},
                                                           {&ui->ElixirIcon, "UI/Icon_elixir"},
                                                           {&ui->watercoolingIcon, "UI/Icon_water"},
                                                           {&ui->moneyIcon, "UI/Icon_money"}};
    for (auto [field, texture] : icons) {
        SceneObject* icon = Child(*ui->Container, "Icon", {0, 0.05f, 0});
        Picture(*icon, texture, {0.75f, 0.75f}, kOverlayQueue + 1);
        icon->SetActive(false);
        *field = icon;
    }
}
}  // namespace

Quat CameraRotation() { return Quat::Euler(kCameraPitch, kCameraYaw, 0); }

void RegisterItemTemplates() {
    Templates::Register("RenderQuad", [](SceneObject& root) {
        auto* quad = root.AddComponent<RenderQuadScript>();
        quad->MeshRenderer = root.AddComponent<QuadRenderer>();
        quad->Animator = root.AddComponent<TextureSheetAnimationScript>();
        quad->Animator->RenderQuad = quad;
    });

    Templates::Register("GoldCollectionParticle", [](SceneObject& r) { BuildEffect(r, "Sprites/Fx_Coins", 8); });
    Templates::Register("ElixirCollectionParticle", [](SceneObject& r) { BuildEffect(r, "Sprites/Fx_Elixir", 8); });
    Templates::Register("WaterCollectionParticle", [](SceneObject& r) { BuildEffect(r, "Sprites/Fx_Water", 8); });
    Templates::Register("MoneyCollectionParticle", [](SceneObject& r) { BuildEffect(r, "Sprites/Fx_Money", 8); });
    Templates::Register("DestructionParticle", [](SceneObject& r) { BuildEffect(r, "Sprites/Fx_Debris", 8); });

    Templates::Register("BaseItemSelectionUI", BuildSelection);
    Templates::Register("BaseItemProgressUI", BuildProgress);
    Templates::Register("BaseItemEnergyBarUI", BuildEnergyBar);
    Templates::Register("BaseItemCollectNotificationUI", BuildCollectNotice);

    LayerMask::Define(CameraManager::kBaseItemColliderLayer);
    Templates::Register("BaseItem", [](SceneObject& root) {
        auto* item = root.AddComponent<BaseItemScript>();
        item->Walker = root.AddComponent<WalkerScript>();

        // A tap picks the item through a box over its footprint, as tall as it is wide (the
        // object is scaled by the footprint), about where its picture stands.
        root.layer = LayerMask::NameToLayer(CameraManager::kBaseItemColliderLayer);
        auto* collider = root.AddComponent<BoxCollider>();
        collider->center = {0.5f, 0.5f, 0.5f};
        collider->size = {1, 1, 1};
        item->BoxCollider = collider;

        // The picture stack stands at the footprint's centre, facing the viewer.
        auto* renderer = root.AddComponent<BaseItemRendererScript>();
        renderer->BaseItem = item;
        renderer->RenderQuadsContainer = Child(root, "RenderQuads", {0.5f, 0, 0.5f}, true);
        item->Renderer = renderer;

        auto* ui = root.AddComponent<UIScript>();
        ui->UIRoot = Child(root, "UIRoot", {0.5f, 0, 0.5f});
        ui->BaseItemSelectionUI = Templates::Get("BaseItemSelectionUI");
        ui->BaseItemProgressUI = Templates::Get("BaseItemProgressUI");
        ui->BaseItemEnergyBarUI = Templates::Get("BaseItemEnergyBarUI");
        ui->BaseItemCollectNotificationUI = Templates::Get("BaseItemCollectNotificationUI");
        item->UI = ui;

        auto* particles = root.AddComponent<ParticlesScript>();
        particles->GoldCollectionParticle = Templates::Get("GoldCollectionParticle");
        particles->ElixirCollectionParticle = Templates::Get("ElixirCollectionParticle");
        particles->WaterCollectionParticle = Templates::Get("WaterCollectionParticle");
        particles->MoneyCollectionParticle = Templates::Get("MoneyCollectionParticle");
        particles->DestructionParticle = Templates::Get("DestructionParticle");
        item->Particles = particles;

        item->Production = root.AddComponent<ProductionScript>();
        item->Training = root.AddComponent<TrainingScript>();
        item->Attacker = root.AddComponent<AttackerScript>();
        item->Defender = root.AddComponent<DefenderScript>();
    });
}
