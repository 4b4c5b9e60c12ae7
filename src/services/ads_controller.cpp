// The billboards' ad: asking for it, recording the answer, and showing it in the frame step.
#include "services/ads_controller.h"

#include <algorithm>

#include "host/engine.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "services/services_manager.h"

namespace {
// Fetches one native ad and puts it into the scene, with the provider's answers kept apart from
// the drawing. Awake takes the ids from the settings, and Start then sets the provider up and
// sends the request. The handlers leave their results in nativeAd, nativeAdLoaded and _failures,
// and Update picks them up on the next frame. Boards and ground are looked up by name when
// something is to be shown, so a missing one is just skipped.
constexpr Vec3 kErrorTextOffset{0, 0, -0.25f};

// Tests the object before its children, so a parent wins over a descendant of the same name, and
// an earlier child's whole branch comes before the next child.
SceneObject* FindIn(SceneObject& object, const std::string& name) {
    if (object.name == name) return &object;
    for (size_t i = 0; i < object.ChildCount(); ++i)
        if (SceneObject* found = FindIn(*object.Child(i), name)) return found;
    return nullptr;
}

// "-" in an ad's text marks a line break.
std::string WithLineBreaks(std::string text) {
    for (char& c : text)
        if (c == '-') c = '\n';
    return text;
}
}  // namespace

SceneObject* FindSceneObject(const std::string& name) {
    if (!Engine::HasCurrent()) return nullptr;
    const Engine& engine = Engine::Current();
    for (size_t i = 0; i < engine.RootCount(); ++i)
        if (SceneObject* found = FindIn(*engine.Root(i), name)) return found;
    return nullptr;
}

// Unit and template ids already set on the component win over the settings; the application id
// comes from the settings alone. If the ads are off it stays empty, which is what stops Start.
void AdsController::Awake() {
    const ServicesManager* services = ServicesManager::instance;
    if (!services || !services->settings.ads) return;
    const AdsSettings& ads = *services->settings.ads;
    _applicationId = ads.applicationId;
    if (AdUnitId.empty()) AdUnitId = ads.AdUnitId;
    if (TemplateId.empty()) TemplateId = ads.TemplateId;
}

void AdsController::Start() {
    // With the ads off (the settings said why when they were read) the boards stay blank.
    if (!ServicesManager::instance || _applicationId.empty() || AdUnitId.empty() || TemplateId.empty())
        return;
    ServicesManager::instance->Ads().Initialize(_applicationId);
    // Cleared before the request, not after: a provider may answer inside LoadAd, and a later
    // reset would throw that ad away.
    nativeAdLoaded = false;
    RequestNativeAd();
}

void AdsController::RequestNativeAd() {
    if (!ServicesManager::instance) return;
    // The loader is kept in a member so that it outlives this call and can still answer later; a
    // new request replaces the previous loader.
    _adLoader = ServicesManager::instance->Ads().CreateAdLoader(AdUnitId, {TemplateId});
    if (!_adLoader) return;
    // Both handlers are attached before LoadAd, because an answer given at once would otherwise
    // find no listener.
    _adLoader->OnNativeAdLoaded.Subscribe(this, &AdsController::HandleCustomNativeAdLoaded);
    _adLoader->OnAdFailedToLoad.Subscribe(this, &AdsController::HandleNativeAdFailedToLoad);
    _adLoader->LoadAd(AdRequest{});
}

void AdsController::HandleCustomNativeAdLoaded(AdLoader*, const NativeAdEventArgs& args) {
    nativeAd = args.nativeAd;
    nativeAdLoaded = true;
}

void AdsController::HandleNativeAdFailedToLoad(AdLoader*, const AdFailedEventArgs& args) {
    _failures.push_back(args.Message);
}

void AdsController::Update() {
    // Failures first: an ad that arrived in the same frame takes their texts away again.
    ShowFailures();
    ShowAd();
}

void AdsController::ShowFailures() {
    if (_failures.empty()) return;
    for (const std::string& message : _failures)
        Log::Info("Ad Loader fail event received with message: " + message);
    // Emptied once logged, so each failure is reported once and the following frames return early.
    _failures.clear();
    // Repeated failures do not stack up texts on a board. If the board was not found the result is
    // null, and the next failure tries again.
    if (!errorMessage1)
        errorMessage1 =
            CreateErrorTextOnObject("Ad failed to load", FindSceneObject("Billboard1"), kErrorTextOffset);
    if (!errorMessage2)
        errorMessage2 =
            CreateErrorTextOnObject("Ad failed to load", FindSceneObject("Billboard2"), kErrorTextOffset);
}

void AdsController::ShowAd() {
    if (!nativeAdLoaded) return;
    if (SceneObject* text = errorMessage1.Get()) Destroy(text);
    if (SceneObject* text = errorMessage2.Get()) Destroy(text);
    const auto image1 = nativeAd ? nativeAd->GetImage("Image1") : nullptr;
    const auto image2 = nativeAd ? nativeAd->GetImage("Image2") : nullptr;
    for (int i = 1; i <= kBillboards; ++i) {
        SceneObject* board = FindSceneObject("Billboard" + std::to_string(i));
        auto* quad = board ? board->GetComponent<QuadRenderer>() : nullptr;
        // Odd boards (1, 3, 5) take Image2 and even ones (2, 4, 6) take Image1. An image the ad
        // lacks is null and leaves the board without a texture.
        if (quad && quad->material) quad->material->mainTexture = i % 2 == 1 ? image2 : image1;
    }
    if (SceneObject* ground = FindSceneObject("Ground")) {
        // Placed, turned and sized while it has no parent, then hung on the ground. The 90 degrees
        // about x lay the text flat, and the yaw turns it on the ground.
        SceneObject* text = SceneObject::Create("GroundText");
        text->SetWorldPosition(GroundTextPosition);
        text->SetWorldRotation(Quat::Euler(90, GroundTextYaw, 0));
        text->SetLocalScale({GroundTextScale, GroundTextScale, GroundTextScale});
        text->SetParent(ground, true);
        AddText(*text, WithLineBreaks(nativeAd ? nativeAd->GetText("MainText") : ""), GroundTextMaterial);
    }
    // Marks the ad as shown; without this the boards and the ground text would be set up again
    // every frame.
    nativeAdLoaded = false;
}

SceneObject* AdsController::CreateErrorTextOnObject(const std::string& errorText, SceneObject* parentObject,
                                                    Vec3 offset) {
    if (!parentObject) return nullptr;
    SceneObject* text = SceneObject::Create("ErrorText1", parentObject);
    text->SetLocalPosition(offset);
    // A board is scaled to its face; the text takes that back so its letters keep their shape.
    const Vec3 s = parentObject->LocalScale();
    // A board scaled 4 by 2 by 1 gives its text 0.25, 0.5 and 1, which multiply back to 1. An axis
    // scaled to 0 has no inverse and keeps 1.
    text->SetLocalScale({s.x != 0 ? 1 / s.x : 1, s.y != 0 ? 1 / s.y : 1, s.z != 0 ? 1 / s.z : 1});
    AddText(*text, errorText, ErrorTextMaterial);
    return text;
}

TextMesh* AdsController::AddText(SceneObject& object, const std::string& text,
                                 const std::shared_ptr<Material>& material) const {
    auto* mesh = object.AddComponent<TextMesh>();
    mesh->text = text;
    mesh->anchor = TextMesh::Anchor::CENTER;  // and always centred from top to bottom
    mesh->fontSize = TextFont.atlasPixels;
    mesh->bold = TextFont.bold;
    // Divides the atlas size out again, so a sharper atlas does not enlarge the text. With the
    // defaults this is 8 * 0.045 / 64 = 0.005625, and 64 pixels of it come to 0.36 units. The
    // lower bound of 1 prevents a division by zero.
    mesh->characterSize =
        kFontSize * TextFont.unitsPerSize / static_cast<float>(std::max(1, TextFont.atlasPixels));
    if (material) {
        mesh->color = material->color;
        mesh->renderQueue = material->renderQueue;
    }
    return mesh;
}
