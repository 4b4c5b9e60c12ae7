// The ad on the billboards: one custom native ad is asked for before the first frame; when
// it arrives its two images go on the six billboards (Billboard1 to Billboard6) and its main
// text lies on the ground. When it does not, "Ad failed to load" hangs on the first two.
//
//   auto* ads = corner->AddComponent<AdsController>();
//   ads->GroundTextMaterial = std::make_shared<Material>(Material{nullptr, 1500, {1, 0.95f, 0.8f, 1}});
//   ads->GroundTextPosition = {6, 0.1f, 6};
//
// The loader's handlers only record what arrived; every change to the scene is made in the
// frame step, whenever and wherever the provider calls back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/object.h"
#include "host/render.h"
#include "services/ads_provider.h"

class SceneObject;

// A font for text in the world: the glyphs' size in the atlas, and how tall one unit of a
// label's font size stands in world units.
struct WorldFont {
    int atlasPixels = 64;
    bool bold = true;
    float unitsPerSize = 0.045f;
};

class AdsController : public Component {
public:
    static constexpr int kBillboards = 6;
    static constexpr int kFontSize = 8;

    std::string AdUnitId;    // from the settings
    std::string TemplateId;  // from the settings
    // Set in the scene.
    std::shared_ptr<Material> GroundTextMaterial;  // its colour and draw queue
    std::shared_ptr<Material> ErrorTextMaterial;
    WorldFont TextFont;
    // Set in the scene: where the ad's main text lies on the ground, which way it reads
    // (degrees about the vertical) and how much larger than a billboard's text it is.
    Vec3 GroundTextPosition{0, 0.1f, 0};
    float GroundTextYaw = 0;
    float GroundTextScale = 1;

    bool nativeAdLoaded = false;
    std::shared_ptr<const NativeAd> nativeAd;
    Ref<SceneObject> errorMessage1, errorMessage2;

    void Awake() override;
    void Start() override;
    void Update() override;

    void RequestNativeAd();
    void HandleCustomNativeAdLoaded(AdLoader* sender, const NativeAdEventArgs& args);
    void HandleNativeAdFailedToLoad(AdLoader* sender, const AdFailedEventArgs& args);
    SceneObject* CreateErrorTextOnObject(const std::string& errorText, SceneObject* parentObject,
                                         Vec3 offset);

private:
    void ShowFailures();
    void ShowAd();
    TextMesh* AddText(SceneObject& object, const std::string& text,
                      const std::shared_ptr<Material>& material) const;

    std::string _applicationId;
    std::unique_ptr<AdLoader> _adLoader;
    std::vector<std::string> _failures;  // reported, not yet shown
};

// The first object of that name in the current scene, searched depth first; null when none.
SceneObject* FindSceneObject(const std::string& name);
